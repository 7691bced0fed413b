// Shapes under a clip and bitmap blits (plain, at several alphas, with a colour key, from
// film-strip offsets), drawn into an off-screen picture, written as PNG and compared by
// PIL and numpy with pixels computed from the drawing rules.
#include "tests/QLLib/gui/GuiTestSupport.h"

namespace {

// The test bitmap: 6 x 5, alpha rising to the right, one colour-keyed column.
uint32_t testPixel(int x, int y)
{
    // This column is opaque green with the row number in blue, so only its top pixel equals the
    // key exactly and rows 1 to 4 just miss it.
    if (x == 2)
        return 0xff00ff00u | uint32_t(y);  // keyed when y == 0 (key is 0x00ff00)
    // Steps of 51 run from 0 at x = 0, fully transparent, to 255 at x = 5, opaque.
    const uint32_t a = uint32_t(x * 51);
    // No channel leaves its byte: red peaks at 170, green falls to 50 and blue peaks at 97. The
    // script's pixel() repeats these formulas, so both have to change together.
    return (a << 24) | (uint32_t(40 * y + 10) << 16) | (uint32_t(200 - 30 * x) << 8) | uint32_t(17 * x + 3 * y);
}

// Repeats the drawing calls of the test below in the same order, since later shapes cover or blend
// with earlier ones. Rectangles include their left and top edges and exclude right and bottom. The
// first line printed is the number of differing pixels, followed by up to ten of them. Any change
// to a shape, colour or size in the test needs the same change here.
const char* kCheck = R"PY(
import sys
import numpy as np
from PIL import Image
f32 = np.float32
got = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(np.int64)
H, W = 48, 64
img = np.zeros((H, W, 3), np.int64)
clip = (4, 4, 60, 44)

def inside(x, y, c):
    return c[0] <= x < c[2] and c[1] <= y < c[3]

def put(x, y, col, c):
    if inside(x, y, c) and 0 <= x < W and 0 <= y < H:
        img[y, x] = col

def rect(l, t, r, b, col, c):
    for y in range(t, b):
        for x in range(l, r):
            put(x, y, col, c)

def frame(l, t, r, b, lw, col, c):
    rect(l, t, r, min(b, t + lw), col, c)
    rect(l, max(t, b - lw), r, b, col, c)
    rect(l, t, min(r, l + lw), b, col, c)
    rect(max(l, r - lw), t, r, b, col, c)

def line(p1, p2, col, c):
    dx, dy = p1[0] - p2[0], p1[1] - p2[1]
    if abs(dy) < abs(dx):
        L, R = (p1, p2) if p1[0] < p2[0] else (p2, p1)
        s = f32(f32(R[1] - L[1]) / f32(abs(dx)))
        acc = f32(f32(L[1]) + f32(0.5))
        for k in range(abs(dx)):
            put(L[0] + k, int(np.trunc(acc)), col, c)
            acc = f32(acc + s)
    elif dy != 0:
        T, B = (p1, p2) if p1[1] < p2[1] else (p2, p1)
        s = f32(f32(B[0] - T[0]) / f32(abs(dy)))
        acc = f32(f32(T[0]) + f32(0.5))
        for k in range(abs(dy)):
            put(int(np.trunc(acc)), T[1] + k, col, c)
            acc = f32(acc + s)

def in_ellipse(r, x, y):
    w, h = r[2] - r[0], r[3] - r[1]
    ex, ey = 2 * x + 1 - (r[0] + r[2]), 2 * y + 1 - (r[1] + r[3])
    return ex * ex * h * h + ey * ey * w * w <= w * w * h * h

def ellipse(r, col, stroke, c):
    for y in range(r[1], r[3]):
        for x in range(r[0], r[2]):
            if not in_ellipse(r, x, y):
                continue
            border = not (in_ellipse(r, x - 1, y) and in_ellipse(r, x + 1, y) and in_ellipse(r, x, y - 1) and in_ellipse(r, x, y + 1))
            if stroke and border:
                put(x, y, col, c)
            elif not stroke:
                put(x, y, col, c)

def polygon(pts, col, c):
    ys = [p[1] for p in pts]
    for y in range(min(ys), max(ys)):
        yc = y + 0.5
        xs = []
        for i in range(len(pts)):
            a, b = pts[i], pts[(i + 1) % len(pts)]
            if (a[1] <= yc) == (b[1] <= yc):
                continue
            xs.append(a[0] + (yc - a[1]) * (b[0] - a[0]) / (b[1] - a[1]))
        xs.sort()
        for i in range(0, len(xs) - 1, 2):
            for x in range(int(np.ceil(xs[i] - 0.5)), int(np.ceil(xs[i + 1] - 0.5))):
                put(x, y, col, c)

def pixel(x, y):
    if x == 2:
        return (255, 0, 255, y)
    return (x * 51, 40 * y + 10, 200 - 30 * x, 17 * x + 3 * y)

def blit(dest, off, mode, alpha, key, c):
    for y in range(dest[1], dest[3]):
        for x in range(dest[0], dest[2]):
            sx, sy = off[0] + x - dest[0], off[1] + y - dest[1]
            if not (0 <= sx < 6 and 0 <= sy < 5) or not inside(x, y, c):
                continue
            a, r, g, b = pixel(sx, sy)
            if mode == 'key' and (r, g, b) == key:
                continue
            if mode == 'alpha':
                a = (a * alpha + 127) // 255
            if a == 0:
                continue
            d = img[y, x]
            img[y, x] = [(s * a + dd * (255 - a) + 127) // 255 for s, dd in zip((r, g, b), d)]

rect(0, 0, 30, 20, (255, 0, 0), clip)
frame(10, 10, 50, 40, 2, (0, 255, 0), clip)
line((2, 45), (62, 3), (0, 0, 255), clip)
line((33, 2), (36, 47), (255, 0, 255), clip)
ellipse((20, 15, 45, 35), (255, 255, 0), False, clip)
ellipse((30, 5, 58, 25), (255, 255, 255), True, clip)
polygon([(5, 40), (25, 20), (40, 42)], (0, 255, 255), clip)
full = (0, 0, W, H)
blit((40, 30, 46, 35), (0, 0), 'plain', 255, None, full)
blit((47, 30, 53, 35), (0, 0), 'alpha', 77, None, full)
blit((54, 30, 60, 35), (0, 0), 'alpha', 200, None, full)
blit((40, 38, 46, 43), (0, 0), 'plain', 255, None, full)
blit((40, 38, 46, 43), (0, 0), 'key', 255, (0, 255, 0), full)
blit((47, 38, 53, 48), (0, 2), 'plain', 255, None, full)
blit((55, 40, 70, 50), (-2, -1), 'key', 255, (0, 255, 0), full)
bad = np.argwhere(np.any(got != img, axis=2))
print(len(bad))
for y, x in bad[:10]:
    print('pixel', x, y, 'got', got[y, x], 'expected', img[y, x])
)PY";

}  // namespace

TEST(Drawing, ShapesUnderAClipAndBlitsMatchNumpy)
{
    const std::string py = guitest::pythonWithPil();
    if (py.empty())
        GTEST_FAIL() << "python3 with numpy and PIL is not available (the test command installs it)";
    // Size and black background must match H, W and the zeroed array in the script.
    COffscreenContext ctx(nullptr, 64, 48, kBlackCColor);
    ctx.setClipRect(CRect(4, 4, 60, 44));
    ctx.setFillColor(MakeCColor(255, 0, 0, 0));  // alpha 0 is ignored by fills
    ctx.drawRect(CRect(0, 0, 30, 20), kDrawFilled);
    ctx.setFrameColor(MakeCColor(0, 255, 0, 0));
    // The frame grows inwards: its top covers rows 10 and 11, its bottom rows 38 and 39.
    ctx.setLineWidth(2);
    ctx.drawRect(CRect(10, 10, 50, 40), kDrawStroked);
    ctx.setLineWidth(1);
    ctx.setFrameColor(kBlueCColor);
    ctx.moveTo(CPoint(2, 45));
    // 60 columns against 42 rows, so it steps by column: y starts at 45.5, falls by 0.7 a step and
    // is truncated. The end point is not drawn, and the first columns, left of 4, are clipped.
    ctx.lineTo(CPoint(62, 3));
    ctx.setFrameColor(kMagentaCColor);
    // Steeper than wide, so this one steps by row: 45 rows, with x moving by 3/45 each.
    ctx.drawLine(CPoint(33, 2), CPoint(36, 47));
    ctx.setFillColor(kYellowCColor);
    ctx.drawEllipse(CRect(20, 15, 45, 35), kDrawFilled);
    ctx.setFrameColor(kWhiteCColor);
    // The outline is made of the pixels inside the ellipse that have at least one of their four
    // neighbours outside, so it never leaves the rectangle.
    ctx.drawEllipse(CRect(30, 5, 58, 25), kDrawStroked);
    ctx.setFillColor(kCyanCColor);
    const CPoint tri[3] = {CPoint(5, 40), CPoint(25, 20), CPoint(40, 42)};
    // The last corner joins the first. A pixel is filled when its centre lies between two edge
    // crossings of its row, which gives rows 20 to 41.
    ctx.drawPolygon(tri, 3, kDrawFilled);
    // Needed for the blits: the last one covers x 57 to 62 and y 41 to 45, beyond the old clip's
    // edges at 60 and 44.
    ctx.resetClipRect();

    CBitmap* bmp = guitest::makeBitmap(6, 5, testPixel);
    bmp->draw(&ctx, CRect(40, 30, 46, 35));
    // The given alpha scales each pixel's own, rounded: at x = 3 it is (153 * 77 + 127) / 255 =
    // 46. That result then weights the colour against the background.
    bmp->drawAlphaBlend(&ctx, CRect(47, 30, 53, 35), CPoint(0, 0), 77);
    bmp->drawAlphaBlend(&ctx, CRect(54, 30, 60, 35), CPoint(0, 0), 200);
    bmp->drawTransparent(&ctx, CRect(40, 38, 46, 43));  // no key set yet: same as draw
    bmp->setTransparentColor(kGreenCColor);
    // Same place as the draw before, so half-transparent pixels are blended a second time over
    // their first result.
    bmp->drawTransparent(&ctx, CRect(40, 38, 46, 43));
    bmp->draw(&ctx, CRect(47, 38, 53, 48), CPoint(0, 2));  // strip offset: 3 rows left
    // A negative offset moves the picture into the rectangle: source pixel (0, 0) lands on (57,
    // 41), and the area before it stays as it was.
    bmp->drawTransparent(&ctx, CRect(55, 40, 70, 50), CPoint(-2, -1));
    // Gives back the reference that makeBitmap handed over; the bitmap must not be used after
    // this.
    bmp->forget();

    testsupport::TempDir dir;
    ASSERT_TRUE(ctx.writePNG(dir.file("shapes.png")));
    std::string out;
    // The exit status tells only that the script ran through. Differing pixels do not change it;
    // they are judged from the output.
    ASSERT_EQ(guitest::runPython(py, kCheck, out, {dir.file("shapes.png")}), 0);
    EXPECT_EQ(out.substr(0, out.find('\n')), "0") << out;
}

TEST(Drawing, TextIsCentredVerticallyClippedToItsRectangleAndRecorded)
{
    COffscreenContext ctx(nullptr, 120, 40, kBlackCColor);
    std::vector<CDrawContext::DrawnText> texts;
    // The recorder is shared by all contexts and points at a local vector, so it has to be taken
    // away again before this test ends.
    CDrawContext::setTextRecorder(&texts);
    ctx.setFont(kNormalFont, 14, kBoldFace);
    ctx.setFontColor(kWhiteCColor);
    const CRect r(10, 10, 50, 30);
    const CCoord w = ctx.getStringWidth("Wobble Wobble");
    EXPECT_GT(w, r.width());  // wider than its rectangle: cut at its edge
    ctx.drawString("Wobble Wobble", r, false, kLeftText);
    CDrawContext::setTextRecorder(nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Wobble Wobble");
    EXPECT_EQ(texts[0].rect, r);
    EXPECT_EQ(texts[0].fontSize, 14);
    EXPECT_EQ(texts[0].fontStyle, kBoldFace);

    // Start values outside the 40 rows. If nothing were drawn they would stay and fail the
    // centring check as well.
    int inside = 0, outside = 0, top = 99, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            // Masks off alpha, because the background is black but need not be zero in its top
            // byte. Whatever colour is left belongs to the text.
            if ((ctx.getPixels()[y * 120 + x] & 0xffffff) == 0)
                continue;
            if (r.pointInside(CPoint(x, y))) {
                ++inside;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else {
                ++outside;
            }
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    // Capital letters sit about the middle of the 20-pixel rectangle.
    EXPECT_LE(std::abs((top - r.top) - (r.bottom - 1 - bottom)), 4);
    // Bold is wider than regular at the same size.
    ctx.setFont(kNormalFont, 14, 0);
    EXPECT_LT(ctx.getStringWidth("Wobble Wobble"), w);
    EXPECT_EQ(ctx.getStringWidth(""), 0);
}
