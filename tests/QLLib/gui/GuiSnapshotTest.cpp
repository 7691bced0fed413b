// Pictures of the library's drawing, written as PNG and compared by PIL and numpy with
// pixels computed from the drawing rules: shadows, a container, the dialog, moved and
// tiled images, bitmap-font text, pixel-buffer lines and blends, fading frames, and the
// three graph renderers against a numpy version of their algorithm. One python run.
#include <cmath>

#include "QLLib/gui/QLBufferDraw.h"
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLOffScreenContainer.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLRawBlit.h"
#include "QLLib/gui/QLViewContainer.h"
#include "tests/QLLib/gui/GuiFixture.h"

using guitest::GuiFixture;
using guitest::Probe;

namespace {

// Every scene that blends starts from this grey, because on black a wrong shadow alpha would not
// show. The checker's grey() must use the same 100, 100, 100; the zero alpha does not matter
// there, since it loads each picture as RGB.
void fillGrey(COffscreenContext& ctx)
{
    ctx.setFillColor(MakeCColor(100, 100, 100, 0));
    ctx.drawRect(CRect(0, 0, ctx.getWidth(), ctx.getHeight()), kDrawFilled);
}

// Strip pixel of the image scene: 10 x 30, alpha varying by row.
uint32_t stripPixel(int x, int y) { return (uint32_t(255 - 8 * y) << 24) | uint32_t(x * 20) << 16 | uint32_t(y * 8) << 8 | 77u; }

// Glyph sheet of the font scene: 8 x (95 * 6); glyph g's band coloured by g, alpha by column.
uint32_t glyphPixel(int x, int y)
{
    // Six rows a glyph, so 95 glyphs fill rows 0 to 569 and g runs from 0 to 94. The colour terms
    // then stay within a byte: g * 2 is at most 188 and 255 - g at least 161.
    const int g = y / 6;
    if (x == 7)
        return 0xffffffffu;  // the transparent colour, never inside a glyph's width
    // Column 0 gets alpha 0 and leaves the ground as it was; column 6 gets 216. The checker's
    // glyph() repeats this formula, so both must change together.
    return (uint32_t(x * 36) << 24) | uint32_t(g * 2) << 16 | uint32_t(255 - g) << 8 | uint32_t((y % 6) * 40);
}

// Widths run from 3 to 7, which keeps column 7 of the sheet out of every glyph. The checker has
// the same rule as gw.
int glyphWidth(int g) { return 3 + g % 5; }

// Rebuilds each picture from the drawing rules and asks for equality in every pixel, with no
// tolerance, so rounding matters. Bitmap blends round to nearest: black at alpha 128 over 100
// gives (100 * 127 + 127) // 255 = 50. Weighted pixel-buffer blends work in float32 and truncate,
// which is why each step is wrapped in f32. The script prints the number of failed pictures on its
// first line and one line for each failure after it.
const char* kCheck = R"PY(
import sys, os
import numpy as np
from PIL import Image
f32 = np.float32
d = sys.argv[1]
failures = []

def load(name):
    return np.asarray(Image.open(os.path.join(d, name)).convert('RGB')).astype(np.int64)

def compare(name, exp):
    got = load(name)
    bad = np.argwhere(np.any(got != exp, axis=2))
    if len(bad):
        y, x = bad[0]
        failures.append('%s: %d pixels differ, first (%d, %d) got %s expected %s' % (name, len(bad), x, y, got[y, x], exp[y, x]))

def blend(img, x, y, rgb, a):
    if a == 0 or not (0 <= y < img.shape[0] and 0 <= x < img.shape[1]):
        return
    img[y, x] = [(s * a + dd * (255 - a) + 127) // 255 for s, dd in zip(rgb, img[y, x])]

def shadow(img, L, T, R, B, size=5, alpha=128, step=-20):
    a = alpha & 255
    for x in range(R, R + size):
        for y in range(T + 1, B + 1):
            blend(img, x, y, (0, 0, 0), a)
        a = (a + step) & 255
    a = alpha & 255
    for y in range(B, B + size):
        for x in range(L + 1, R):
            blend(img, x, y, (0, 0, 0), a)
        a = (a + step) & 255

def grey(w, h):
    img = np.zeros((h, w, 3), np.int64)
    img[:, :] = (100, 100, 100)
    return img

# Shadow of (5, 5, 20, 15) with the defaults, and of a shifted rectangle with other settings.
img = grey(40, 30)
shadow(img, 5, 5, 20, 15)
shadow(img, 2, 20, 10, 24, size=3, alpha=300, step=100)
compare('shadow.png', img)

# Container: filled, shadowed, two children.
img = grey(80, 50)
img[5:35, 10:60] = (20, 40, 60)
shadow(img, 10, 5, 60, 35)
img[10:20, 15:25] = (255, 0, 0)
img[15:30, 20:40] = (0, 0, 255)
compare('container.png', img)

# Dialog: green, framed in red, with its one child.
img = grey(40, 30)
img[5:25, 5:35] = (0, 255, 0)
img[5, 5:35] = img[24, 5:35] = (255, 0, 0)
img[5:25, 5] = img[5:25, 34] = (255, 0, 0)
img[10:14, 10:14] = (255, 255, 0)
compare('dialog.png', img)

# Images.
def strip(x, y):
    return (255 - 8 * y, (x * 20) & 255, (y * 8) & 255, 77)
img = grey(60, 40)
for y in range(20):  # moved by (10.7, 2.2), source y 10: rows 10..29 of the strip
    for x in range(10):
        a, r, g, b = strip(x, y + 10)
        blend(img, 10 + x, 2 + y, (r, g, b), a)
for y in range(10):  # alpha-blended with opacity 100.9
    for x in range(10):
        a, r, g, b = strip(x, y)
        blend(img, 30 + x, 5 + y, (r, g, b), (a * 100 + 127) // 255)
cap = lambda: None
for x0, x1, col in [(0, 10, (255, 0, 0))] + [(10 + 15 * k, min(25 + 15 * k, 50), (0, 255, 0)) for k in range(3)] + [(50, 60, (0, 0, 255))]:
    img[30:35, x0:x1] = col
compare('image.png', img)

# Bitmap-font text.
def glyph(x, y):
    g = y // 6
    if x == 7:
        return (255, 255, 255, 255)
    return ((x * 36) & 255, (g * 2) & 255, (255 - g) & 255, (y % 6) * 40)
gw = lambda g: 3 + g % 5
def text(img, s, x, top, spacing, mode, alpha=255):
    right = x
    for ch in s:
        c = ord(ch)
        g = c - 32 if 32 <= c <= 126 else 63
        left = right + spacing
        right = left + gw(g)
        for yy in range(6):
            for xx in range(right - left):
                a, r, gg, b = glyph(xx, g * 6 + yy)
                if mode == 'alpha':
                    a = (a * alpha + 127) // 255
                blend(img, left + xx, top + yy, (r, gg, b), a)
def width(s, spacing):
    return sum(gw(ord(c) - 32 if 32 <= ord(c) <= 126 else 63) for c in s) + len(s) * spacing
img = grey(90, 60)
text(img, 'Ab~', 2, 2, 0, 'plain')
w = width('Wob', 1)
text(img, 'Wob', 10 + (60 - w) // 2, 10 + (20 - 6) // 2, 1, 'plain')
text(img, 'Wob', 10, 32, 1, 'plain')  # align 2, exactly as wide: from the left edge
text(img, 'q\xe9', 60, 32, 0, 'plain')
text(img, 'Mix', 2 + (40 - width('Mix', 0)) // 2, 45, 0, 'alpha', 140)
compare('font.png', img)

# Pixel-buffer primitives (stride 32 for width 30), copied whole.
def word(r, g, b):
    return np.array((r, g, b), np.int64)
buf = np.zeros((20, 32, 3), np.int64)
buf[:, :] = (10, 20, 30)
def wblend(px, c, w):
    w = f32(w)
    keep = f32(f32(1) - w)
    return [int(np.trunc(f32(f32(o) * keep) + f32(f32(cc) * w))) & 255 for o, cc in zip(px, c)]
def steps(p1, p2):
    dx, dy = p1[0] - p2[0], p1[1] - p2[1]
    pts = []
    if abs(dy) < abs(dx):
        L, R = (p1, p2) if p1[0] < p2[0] else (p2, p1)
        s = f32(f32(R[1] - L[1]) / f32(abs(dx)))
        acc = f32(f32(L[1]) + f32(0.5))
        for k in range(abs(dx)):
            pts.append((L[0] + k, int(np.trunc(acc))))
            acc = f32(acc + s)
    elif dy != 0:
        T, B = (p1, p2) if p1[1] < p2[1] else (p2, p1)
        s = f32(f32(B[0] - T[0]) / f32(abs(dy)))
        acc = f32(f32(T[0]) + f32(0.5))
        for k in range(abs(dy)):
            pts.append((int(np.trunc(acc)), T[1] + k))
            acc = f32(acc + s)
    return pts
for x, y in steps((0, 0), (4, 2)) + steps((29, 1), (3, 18)) + steps((5, 19), (6, 0)):
    buf[y, x] = (255, 255, 0)
for x, y in steps((0, 10), (31, 13)):
    buf[y, x] = wblend(buf[y, x], (0, 0, 255), 0.3)
buf[15, 2:5] = (0, 255, 0)
buf[3:7, 30] = (255, 0, 255)
buf[1, 20] = wblend(buf[1, 20], (250, 250, 250), 0.75)
compare('lines.png', buf)

# Fading frame of three rings on a 13 x 9 buffer (stride 16), then a colour fade.
buf = np.zeros((9, 16, 3), np.int64)
buf[:, :] = (10, 20, 30)
n = 3
step = f32(f32(1) / f32(n + 1))
w = f32(1)
S, H = 16, 9
for i in range(n):
    w = f32(w - step)
    if i + 1 < S - i - 1:
        for x in range(i + 1, S - i - 1):
            buf[i, x] = wblend(buf[i, x], (200, 100, 50), w)
            buf[H - 1 - i, x] = wblend(buf[H - 1 - i, x], (200, 100, 50), w)
    if i < H - i:
        for y in range(i, H - i):
            buf[y, i] = wblend(buf[y, i], (200, 100, 50), w)
            buf[y, S - 1 - i] = wblend(buf[y, S - 1 - i], (200, 100, 50), w)
fw = f32(0.25)
k = [int(np.trunc(f32(f32(c) * fw))) for c in (0, 90, 255)]
keep = f32(f32(1) - fw)
for y in range(H):
    for x in range(S):
        buf[y, x] = [int(np.trunc(f32(f32(o) * keep) + f32(kk))) & 255 for o, kk in zip(buf[y, x], k)]
compare('fading.png', buf)

# Graph renderers.
def ramp(line, to):
    out = []
    for i in range(256):
        kk = f32(f32(1) - f32(f32(i) * f32(0.00390625)))
        out.append(tuple((l + int(np.trunc(f32(f32(t - l) * kk)))) & 255 for l, t in zip(line, to)))
    return out
def render(kind, vals, W, H, line, back, fill, first=0):
    stride = (W & ~3) + 4
    img = np.zeros((H, stride, 3), np.int64)
    img[:, :] = back
    Bm, Fm = ramp(line, back), ramp(line, fill)
    M = (H - 2) - int((H - 4) / 2)
    def row(v):
        Y = f32(f32(H - 2) - f32(f32(v) * f32(H - 4)))
        r = int(np.trunc(Y))
        return r, f32(Y - f32(r))
    def put(x, y, c):
        if 0 <= y < H:
            img[y, x] = c
    def idx(w):
        return min(255, max(0, int(np.trunc(f32(f32(w) * f32(255))))))
    prev = 0
    for x in range(first, W):
        if x == first:
            cur, f = row(vals[x]); prev = nxt = cur
        else:
            cur, f = row(vals[x - 1]); nxt, _ = row(vals[x])
        if kind == 'below':
            for y in range(cur, H): put(x, y, fill)
        elif kind == 'above':
            for y in range(0, cur): put(x, y, fill)
        else:
            for y in (range(M, cur) if cur > M else range(cur, M)): put(x, y, fill)
        mono = (cur < prev) == (nxt < cur)
        target = prev
        if not mono and abs(prev - cur) <= abs(nxt - cur):
            target = nxt
        if target != cur:
            stp = 1 if prev <= cur else -1
            dd = f32(f32(1) / f32(abs(target - cur) + 1))
            w = f32(0); r = target; j = 0
            while r != cur:
                w = f32(w + dd)
                if kind == 'below': rp = Fm if cur < prev else Bm
                elif kind == 'above': rp = Bm if cur < prev else Fm
                else: rp = Fm if (r > M) != (cur < prev) else Bm
                put(x, r, rp[idx(w)])
                r += stp
        if mono:
            stp = 1 if cur < nxt else -1
            dec = f32(f32(1) / f32(abs(nxt - cur) + 1))
            w = f32(1)
            for j in range(abs(nxt - cur) + 1):
                r = cur + j * stp
                if kind == 'below': rp = Fm if nxt >= cur else Bm
                elif kind == 'above': rp = Fm if nxt < cur else Bm
                else: rp = Fm if (nxt < cur) != (r < M) else Bm
                put(x, r, rp[idx(w)])
                w = f32(w - dec)
        else:
            put(x, cur, line)
        if abs(cur - prev) <= 1:
            if cur - 1 <= nxt:
                rp = Bm if kind == 'below' else Fm if kind == 'above' else (Fm if cur - 1 > M else Bm)
                put(x, cur - 1, rp[idx(f32(f32(1) - f))])
            if nxt <= cur + 1:
                rp = Fm if kind == 'below' else Bm if kind == 'above' else (Fm if cur + 1 < M else Bm)
                put(x, cur + 1, rp[idx(f)])
        prev = cur
    if kind == 'bipolar':
        for x in range(W): put(x, M, line)
    return img
W, H = 41, 24
vals = [f32(0.5 + 0.45 * np.sin(i * 0.4)) for i in range(W)]
vals[12] = f32(1.0); vals[13] = f32(0.0); vals[20] = f32(0.25); vals[30] = f32(0.9); vals[31] = f32(0.1); vals[32] = f32(0.9)
vals.append(f32(0))
line, back, fill = (255, 128, 128), (0, 0, 0), (255, 255, 255)
exp = np.zeros((H * 3, 44, 3), np.int64)
exp[0:H] = render('below', vals, W, H, line, back, fill)
exp[H:2 * H] = render('above', vals, W, H, (169, 169, 169), (118, 118, 118), (109, 130, 109))
exp[2 * H:] = render('bipolar', vals, W, H, (10, 200, 30), (40, 0, 60), (250, 240, 0), 0)
exp[:, W:] = 0  # only the graph's own width is copied; the spare columns stay in the buffer
compare('graphs.png', exp)
const = [f32(0.5)] * 49
exp = np.zeros((48, 52, 3), np.int64)
exp[:, :48] = render('below', const, 48, 48, line, back, fill)[:, :48]
compare('constant.png', exp)

print(len(failures))
for f in failures:
    print(f)
)PY";

}  // namespace

// Each block draws one scene into its own offscreen context and writes a PNG; the single python
// run at the end judges them all. The file names, sizes, colours and positions here are repeated
// in kCheck, so a change to a scene needs the same change there.
TEST_F(GuiFixture, PicturesMatchNumpy)
{
    const std::string py = guitest::pythonWithPil();
    if (py.empty())
        GTEST_FAIL() << "python3 with numpy and PIL is not available (the test command installs it)";
    testsupport::TempDir dir;
    // One opaque black pixel serves as the shadow colour for all scenes. It has to stay alive
    // until the last block is done, because the frame keeps pointing at it.
    CBitmap* black = guitest::makeBitmap(1, 1, [](int, int) { return 0xff000000u; });
    frame->shadowBitmap = black;

    {  // Shadows.
        COffscreenContext ctx(frame, 40, 30);
        fillGrey(ctx);
        Probe c(CRect(0, 0, 1, 1), frame);
        CRect r(5, 5, 20, 15);
        // With the default settings the right strip covers columns 20 to 24 and rows 6 to 15, with
        // alphas 128, 108, 88, 68 and 48. The bottom strip covers rows 15 to 19 and columns 6 to
        // 19, fading the same way. Both start one pixel in from the corner.
        c.drawShadow(&ctx, &r);
        c.shadowSize = 3;
        // Alpha wraps at a byte instead of clamping: 300 & 255 is 44, and the step of 100 then
        // gives 144 and 244 for the other two lines.
        c.shadowAlpha = 300;
        c.shadowAlphaStep = 100;
        CRect r2(2, 20, 10, 24);
        c.drawShadow(&ctx, &r2);
        // The checker draws two shadows, so a null rectangle must add no pixel.
        c.drawShadow(&ctx, nullptr);
        ASSERT_TRUE(ctx.writePNG(dir.file("shadow.png")));
    }
    {  // A container with fill, shadow and two children.
        COffscreenContext ctx(frame, 80, 50);
        fillGrey(ctx);
        QLViewContainer box(CRect(10, 5, 60, 35), nullptr, 1, frame);
        box.flags = kDrawFill | kDrawShadow;
        box.fillColor = MakeCColor(20, 40, 60, 0);
        // Child positions count from the container's corner: offset 5, 5 in a box at 10, 5 puts
        // this one at 15, 10. The second child lands at 20, 15 and, being added later, covers the
        // red one where they overlap.
        box.addControl(new Probe(CRect(0, 0, 10, 10), frame, 2, kRedCColor), 5, 5);
        box.addControl(new Probe(CRect(0, 0, 20, 15), frame, 3, kBlueCColor), 10, 10);
        box.draw(&ctx);
        ASSERT_TRUE(ctx.writePNG(dir.file("container.png")));
    }
    {  // The dialog.
        COffscreenContext ctx(frame, 40, 30);
        fillGrey(ctx);
        CRect r(5, 5, 35, 25);
        QLDialog dialog(r, nullptr, 1, frame);
        Probe child(CRect(10, 10, 14, 14), frame, 2, kYellowCColor);
        // The empty first slot is deliberate: drawing and hit testing must both step over a null
        // entry and still reach the child in slot 1.
        QLControl* children[2] = {nullptr, &child};
        dialog.controls = children;
        dialog.controlCount = 2;
        dialog.draw(&ctx);
        // The first point is inside the child, the second inside the dialog but on no child. A
        // press on the dialog's bare area therefore counts as not handled.
        CPoint p(12, 12), away(30, 20);
        EXPECT_EQ(dialog.onMouseDown(p, kLButton), kMouseEventHandled);
        EXPECT_EQ(dialog.onMouseDown(away, kLButton), kMouseEventNotHandled);
        ASSERT_TRUE(ctx.writePNG(dir.file("dialog.png")));
    }
    {  // Moved and alpha-blended images, a capped bar.
        COffscreenContext ctx(frame, 60, 40);
        fillGrey(ctx);
        CBitmap* stripBmp = guitest::makeBitmap(10, 30, stripPixel);
        QLImage moved(CRect(0, 0, 10, 20), nullptr, 1, frame, stripBmp, nullptr);
        // Fractions are cut off, not rounded: 10.7 moves the image by 10 and 2.2 by 2. The source
        // row 10 then shows rows 10 to 29 of the 30-row strip.
        float ox = 10.7f, oy = 2.2f, sy = 10.0f;
        moved.offsetX = &ox;
        moved.offsetY = &oy;
        moved.sourceY = &sy;
        // The offsets are read through the pointers here and change the view's rectangle, so this
        // has to run before the size check and the draw.
        moved.update(nullptr);
        EXPECT_EQ(moved.getViewSize(), CRect(10, 2, 20, 22));
        moved.draw(&ctx);
        QLImage faded(CRect(30, 5, 40, 15), nullptr, 2, frame, nullptr, stripBmp);  // hover bitmap only
        // Opacity is cut to 100 and then scales each pixel's own alpha with rounding: row 1 of the
        // strip has alpha 247, so it is blended with (247 * 100 + 127) // 255 = 97.
        float opacity = 100.9f;
        faded.useAlpha = true;
        faded.opacity = &opacity;
        faded.draw(&ctx);
        CBitmap* left = guitest::makeBitmap(10, 5, [](int, int) { return 0xffff0000u; });
        CBitmap* middle = guitest::makeBitmap(15, 5, [](int, int) { return 0xff00ff00u; });
        CBitmap* right = guitest::makeBitmap(10, 5, [](int, int) { return 0xff0000ffu; });
        // The caps take columns 0 to 9 and 50 to 59. The 15-pixel middle repeats from 10, 25 and
        // 40, and the last tile is cut at 50 so that it does not run under the right cap.
        drawLeftMiddleRight(&ctx, left, middle, right, CRect(0, 30, 60, 35));
        ASSERT_TRUE(ctx.writePNG(dir.file("image.png")));
        for (CBitmap* b : {stripBmp, left, middle, right})
            b->forget();
    }
    {  // Bitmap-font text.
        COffscreenContext ctx(frame, 90, 60);
        fillGrey(ctx);
        CBitmap* sheet = guitest::makeBitmap(8, 95 * 6, glyphPixel);
        // White matches column 7 of the sheet. If a glyph were copied wider than its entry in
        // widths, that column would come into play.
        sheet->setTransparentColor(kWhiteCColor);
        QLPictureFont font;
        font.bitmap = sheet;
        font.height = 6;
        for (int g = 0; g < 95; ++g)
            font.widths[g] = uint8_t(glyphWidth(g));
        // The tilde is the last glyph, index 126 - 32 = 94, so this also covers the end of the
        // sheet. The glyphs are 6, 4 and 7 wide and follow each other from column 2.
        font.draw(&ctx, CRect(2, 2, 80, 8), "Ab~", 0, false, false);
        font.spacing = 1;
        font.transparent = 1;
        // Spacing is added before each glyph and counts in the width: 3 + 7 + 4 plus 3 gaps is 17.
        // Centred in 60 columns the text starts at 10 + 21 = 31, so its first glyph stands at 32;
        // the top is 10 + (20 - 6) / 2 = 17.
        font.draw(&ctx, CRect(10, 10, 70, 30), "Wob", 1, true, false);
        // The rectangle is made exactly as wide as the text, so right alignment must leave no
        // slack and begin at the left edge. That also ties getStringWidth to the width that draw
        // uses.
        const CCoord w = CCoord(font.getStringWidth("Wob"));
        font.draw(&ctx, CRect(10, 32, 10 + w, 40), "Wob", 2, false, false);
        font.spacing = 0;
        // The byte 0xE9 lies outside 32 to 126 and is drawn as glyph 63. Together the glyphs need
        // 10 columns where 2 are given; centring must then start at the left edge, not at a
        // negative offset.
        font.draw(&ctx, CRect(60, 32, 62, 40), "q\xe9", 1, false, false);  // too wide, not shortened
        // The text is 15 wide and centred in 40, so it starts at 2 + 12 = 14. The value 140 scales
        // the alpha of each glyph pixel: 36 in column 1 becomes (36 * 140 + 127) // 255 = 20.
        font.drawAlphaBlend(&ctx, CRect(2, 45, 42, 50), "Mix", 140, true, false);
        ASSERT_TRUE(ctx.writePNG(dir.file("font.png")));
        sheet->forget();
    }
    {  // Pixel-buffer lines, blends and spans.
        QLRawBlit blit(30, 20);
        // The checker's row length is (width & ~3) + 4, giving 32 for 30. A width that is already
        // a multiple of 4 still gains four columns, as with the 48-wide graph below, whose rows
        // are 52 long.
        EXPECT_EQ(blit.stride, 32u);
        COffscreenContext ctx(frame, 32, 20);
        // A first draw gives the blit its pixels; the assertion below checks them before anything
        // is written into them.
        blit.draw(&ctx, CRect(0, 0, 32, 20), CPoint(0, 0));
        ASSERT_NE(blit.pixels, nullptr);
        blit.fill(MakeCColor(10, 20, 30, 0));
        const CColor yellow = MakeCColor(255, 255, 0, 9);
        CPoint a(0, 0), b(4, 2), c(29, 1), d(3, 18), e(5, 19), f(6, 0), g(0, 10), h(31, 13);
        // The end with the larger coordinate is left out. From 0, 0 to 4, 2 the row starts at 0.5
        // and grows by 0.5 a column, which sets 0, 0 then 1, 1 then 2, 1 then 3, 2, but not 4, 2.
        blit.drawLine(a, b, yellow);
        blit.drawLine(d, c, yellow);
        // A steep line steps by rows from its upper end, whichever point is passed first. Here x
        // starts at 6.5 and loses 1/19 a row, so rows 0 to 9 use column 6 and rows 10 to 18 use
        // column 5.
        blit.drawLine(e, f, yellow);
        blit.drawLineBlended(g, h, MakeCColor(0, 0, 255, 0), 0.3f);
        blit.horizLine(15, 2, 5, kGreenCColor);
        // Spans exclude their end, so 5 to 5 is empty and no red pixel may appear; the green span
        // above covers columns 2 to 4.
        blit.horizLine(15, 5, 5, kRedCColor);
        // Column 30 is past the nominal width of 30 but within the row length of 32, and the
        // picture is 32 wide so that such pixels are compared too.
        blit.vertLine(30, 3, 7, kMagentaCColor);
        // Weight 0.75 over 10, 20, 30 gives 190, 192.5 and 195, stored as 190, 192 and 195.
        blit.drawPixel(20, 1, MakeCColor(250, 250, 250, 0), 0.75f);
        blit.draw(&ctx, CRect(0, 0, 32, 20), CPoint(0, 0));
        ASSERT_TRUE(ctx.writePNG(dir.file("lines.png")));
    }
    {  // Fading frame and colour fade.
        QLRawBlit blit(13, 9);
        COffscreenContext ctx(frame, 16, 9);
        blit.draw(&ctx, CRect(0, 0, 16, 9), CPoint(0, 0));
        blit.fill(MakeCColor(10, 20, 30, 255));
        // Three rings get weights 0.75, 0.5 and 0.25 from the outside in. They are laid out on the
        // full row length of 16, not on the width of 13. Each corner belongs to the side columns
        // alone, so it is blended once.
        blit.drawFadingFrame(MakeCColor(200, 100, 50, 0), 3);
        // Zero rings must leave the buffer as it is.
        blit.drawFadingFrame(kWhiteCColor, 0);
        // The colour's share is truncated before it is added: 90 * 0.25 becomes 22 and 255 * 0.25
        // becomes 63. Over the untouched 10, 20, 30 that gives 7, 37 and 85.
        blit.fadeWithColor(MakeCColor(0, 90, 255, 0), 0.25f);
        blit.draw(&ctx, CRect(0, 0, 16, 9), CPoint(0, 0));
        ASSERT_TRUE(ctx.writePNG(dir.file("fading.png")));
        // This pixel lies inside all three rings, so the colour fade alone has changed it, and
        // that fade was given alpha 0.
        EXPECT_EQ(blit.getpixelColor(5, 5).alpha, 255);  // blends keep alpha
    }
    {  // The three renderers.
        const int W = 41, H = 24;
        // A graph 41 wide has rows of 44. The checker expects the three spare columns to stay
        // black, which shows that they are not copied out. The graphs stand in bands of 24 rows.
        COffscreenContext ctx(frame, 44, H * 3);
        QLBufferDraw below(CRect(0, 0, W, H));
        QLBufferDraw above(CRect(0, H, W, 2 * H));
        QLBufferDraw bipolar(CRect(0, 2 * H, W, 3 * H));
        above.lineColor = MakeCColor(169, 169, 169, 255);
        above.backColor = MakeCColor(118, 118, 118, 255);
        above.fillColor = MakeCColor(109, 130, 109, 255);
        bipolar.lineColor = MakeCColor(10, 200, 30, 0);
        bipolar.backColor = MakeCColor(40, 0, 60, 0);
        bipolar.fillColor = MakeCColor(250, 240, 0, 0);
        for (QLBufferDraw* g : {&below, &above, &bipolar}) {
            // Comes after the colours are set, because the checker mixes each graph's ramps from
            // them. Entry 0 is the full back or fill colour and entry 255 nearly the line colour:
            // from 255 down to 0, entry 128 is 255 - 127 = 128.
            g->preCacheColorFade();
            for (int i = 0; i < W; ++i)
                g->values[i] = float(0.5 + 0.45 * std::sin(i * 0.4));
            // These samples force the hard cases. A value v stands at row 22 - 20 * v, so 1 and 0
            // are rows 2 and 22 and make the longest jump; 0.25 is exactly row 17 with no
            // fraction; 0.9, 0.1, 0.9 makes a sharp turn.
            g->values[12] = 1.0f;
            g->values[13] = 0.0f;
            g->values[20] = 0.25f;
            g->values[30] = 0.9f;
            g->values[31] = 0.1f;
            g->values[32] = 0.9f;
        }
        below.bufferDrawFill(&ctx);  // the first call only makes the surface
        below.bufferDrawFill(&ctx);
        above.bufferDrawFillInvert(&ctx);
        above.bufferDrawFillInvert(&ctx);
        // The bipolar graph fills from row 12, where 0.5 stands, towards the curve, and its line
        // colour along that row is put on last, over the curve.
        bipolar.bufferDrawFillBipolar(&ctx);
        bipolar.bufferDrawFillBipolar(&ctx);
        ASSERT_TRUE(ctx.writePNG(dir.file("graphs.png")));

        COffscreenContext flat(frame, 52, 48);
        QLBufferDraw constant(CRect(0, 0, 48, 48));
        constant.preCacheColorFade();
        for (int i = 0; i <= 48; ++i)
            constant.values[i] = 0.5f;
        constant.bufferDrawFill(&flat);
        constant.bufferDrawFill(&flat);
        ASSERT_TRUE(flat.writePNG(dir.file("constant.png")));
        // Rows 23 and 24 carry the line colour, 25 the fill colour.
        EXPECT_EQ(constant.blit->getpixelColor(7, 23), constant.lineColor);
        // A value of 0.5 in 48 rows stands at 46 - 22 = 24 with no fraction. The smoothing gives
        // the row above the full weight 1 - 0, hence the line colour at 23, and the row below
        // weight 0, hence the plain fill at 25.
        EXPECT_EQ(constant.blit->getpixelColor(7, 24), constant.lineColor);
        EXPECT_EQ(constant.blit->getpixelColor(7, 25), constant.fillColor);
        EXPECT_EQ(constant.blit->getpixelColor(7, 22), constant.backColor);
    }
    black->forget();
    // Clears the pointer so that the frame, deleted later in TearDown, does not keep one to a
    // bitmap the test has given up.
    frame->shadowBitmap = nullptr;

    std::string out;
    // Exit code 0 says that the script ran to its end, not that the pictures match; a picture that
    // cannot be loaded stops it here. Mismatches show in the count on the first line, checked
    // next.
    ASSERT_EQ(guitest::runPython(py, kCheck, out, {dir.path()}), 0) << out;
    EXPECT_EQ(out.substr(0, out.find('\n')), "0") << out;
}
