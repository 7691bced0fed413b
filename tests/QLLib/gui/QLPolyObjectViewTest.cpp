// The poly-object view: objects drawn directly and composed in software (both
// pictured and recomputed by numpy), change detection by whole pixels, the hit
// rule, mouse reports, colour mode and the sinks.
#include <vector>

#include "QLLib/gui/QLPolyObjectView.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

// Object sprites: pixel (x, y) is (x * 10, y * 20, 77), opaque.
CBitmap* spriteSheet(int w, int h)
{
    // Coding the position into the colour lets a drawn pixel tell which sheet pixel it came from.
    // At 24 by 12 the highest values are 230 and 220, so nothing wraps and no two pixels are
    // alike. The caller lets go of the bitmap with forget().
    std::vector<uint32_t> pixels((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[(size_t)y * w + x] = 0xFF000000u | (uint32_t)((x * 10) & 255) << 16 | (uint32_t)((y * 20) & 255) << 8 | 77u;
    auto* b = new CBitmap();
    b->setPixels(pixels, w, h);
    return b;
}

// One array per attribute: object i is entry i of v[0] to v[9], in the order x, y, width, height,
// alpha, source x, source y, red, green, blue.
struct Objects {
    float count = 0.0f;
    std::vector<float> v[10];
    void add(std::initializer_list<float> values)
    {
        // Takes exactly ten values: fewer would leave the arrays with different lengths, more
        // would run past v[9].
        int k = 0;
        for (float x : values)
            v[k++].push_back(x);
        count += 1.0f;
    }
    void bind(QLPolyObjectView* view)
    {
        // The view gets raw pointers into the vectors, so after an add() that makes them grow,
        // bind() has to run again.
        view->setObjectSources(&count, v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data(),
                               v[6].data(), v[7].data(), v[8].data(), v[9].data());
        view->saveLocal();
    }
};

class PolyObjectView : public Fixture {};

TEST_F(PolyObjectView, BothWaysPictured)
{
    testsupport::TempDir tmp;
    CBitmap* sheet = spriteSheet(24, 12);
    Objects direct;
    //            x     y     w      h     alpha sx    sy    r g b
    direct.add({10.0f, 5.0f, 20.0f, 15.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0});
    // y counts up from the bottom edge, and a negative height hangs the object below it: rows 50 -
    // 30 = 20 to 39. The sheet part starts at row 3 of 12, so it gives out after 9 rows and the
    // rest stays white.
    direct.add({50.0f, 30.0f, 10.0f, -20.0f, 0.0f, 5.0f, 3.0f, 0, 0, 0});
    direct.add({80.0f, 0.0f, -10.0f, 10.0f, 0.0f, 1.0f, 1.0f, 0, 0, 0});
    auto* d = add(new QLPolyObjectView(CRect(0, 0, 100, 50), nullptr, 0, frame));
    d->objectBitmap = sheet;
    direct.bind(d);

    Objects composed;
    composed.add({10.0f, 5.0f, 20.0f, 15.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0});
    // Reaches to column 110 and is cut at 100. Alpha 0.5 gives the weight (1 - 0.5) * 250 = 125.
    // Source pixels are taken by flat index from 1 * 24 + 2 = 26, so a row wider than the sheet
    // runs on into the next sheet row.
    composed.add({60.0f, 20.0f, 50.0f, 10.0f, 0.5f, 2.0f, 1.0f, 0, 0, 0});
    // Taken as unsigned, the left edge -1 lies far beyond the right edge, so the object is left
    // out whole, not clipped to columns 0 to 3.
    composed.add({-1.0f, 0.0f, 5.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0});
    // Alpha 1 gives weight 0: this one leaves no trace.
    composed.add({30.0f, 30.0f, 5.0f, 5.0f, 1.0f, 0.0f, 0.0f, 0, 0, 0});
    composed.add({40.0f, 0.0f, 30.0f, 30.0f, 0.2f, 20.0f, 10.0f, 0, 0, 0});  // runs past the sheet
    auto* c = add(new QLPolyObjectView(CRect(0, 100, 100, 150), nullptr, 0, frame));
    c->objectBitmap = sheet;
    composed.bind(c);
    c->setupSuperBlit();

    // The expected picture is zero outside the two views, so the screen has to start out cleared.
    clearScreen();
    d->draw(screen());
    c->draw(screen());  // the first draw makes the buffer's surface
    // Composes into the surface made by the draw above; the draw below then copies the result to
    // the screen.
    c->DrawSuperBlit();
    c->draw(screen());
    std::string png = tmp.file("objects.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
exp = np.zeros_like(img)
bw, bh = 24, 12
sheet = np.zeros((bh, bw, 4), dtype=np.int64)
for y in range(bh):
    for x in range(bw):
        sheet[y, x] = ((x * 10) & 255, (y * 20) & 255, 77, 255)
# direct: white background, then each object as the sheet part from its source offset
L, T, R, B = 0, 0, 100, 50
exp[T:B, L:R] = 255
for x, y, w, h, sx, sy in [(10, 5, 20, 15, 0, 0), (50, 30, 10, -20, 5, 3), (80, 0, -10, 10, 1, 1)]:
    left, right = sorted((L + x, L + x + w))
    top, bottom = sorted((B - y, B - y - h))
    for yy in range(top, bottom):
        for xx in range(left, right):
            qx, qy = sx + xx - left, sy + yy - top
            if 0 <= qx < bw and 0 <= qy < bh:
                exp[yy, xx] = sheet[qy, qx, :3]
# composed: buffer background (0, 200, 50), objects blended with integer arithmetic
W, H = 100, 50
buf = np.zeros((H, W, 3), dtype=np.int64)
buf[:, :] = (0, 200, 50)
flat = sheet.reshape(-1, 4)
f32 = np.float32
for x, y, w, h, alpha, sx, sy in [(10, 5, 20, 15, 0.0, 0, 0), (60, 20, 50, 10, 0.5, 2, 1), (-1, 0, 5, 5, 0.0, 0, 0),
                                  (30, 30, 5, 5, 1.0, 0, 0), (40, 0, 30, 30, 0.2, 20, 10)]:
    c0, c1 = x & 0xffffffff, min((x + w) & 0xffffffff, W)
    r0, r1 = (H - y - h) & 0xffffffff, min((H - y) & 0xffffffff, H)
    if c0 >= c1 or r0 >= r1: continue
    a = int(max(0.0, float(np.trunc((f32(1) - f32(alpha)) * f32(250)))))
    s0 = int(np.trunc(f32(sy) * f32(bw) + f32(int(sx))))
    for r in range(r0, r1):
        for c in range(c0, c1):
            i = s0 + (r - r0) * bw + (c - c0)
            if i >= len(flat): continue
            A = flat[i, 3]
            k = (a * A) >> 8
            if k == 0: continue
            buf[r, c] = (((255 - k) * buf[r, c] + a * flat[i, :3]) >> 8) & 255
exp[100:150, 0:100] = buf
same(img, exp)
)",
                        png);
    sheet->forget();
}

TEST_F(PolyObjectView, RedrawsOnWholePixelsAndHitsHangingObjects)
{
    CBitmap* sheet = spriteSheet(24, 12);
    Objects o;
    o.add({10.0f, 20.0f, 20.0f, 10.0f, 0.0f, 3.1f, 0.0f, 0, 0, 0});
    auto* v = add(new QLPolyObjectView(CRect(0, 376, 256, 440), &listener, 0, frame));
    v->objectBitmap = sheet;
    o.bind(v);
    // The bottom is 440 - 20 = 420 and the top 10 rows higher.
    EXPECT_EQ(v->objectRect(0), CRect(10, 410, 30, 420));
    v->setDirty(false);
    // v[5] is the source x. Both 3.1 and 3.9 fall on whole pixel 3, so no redraw is due until it
    // reaches 4.0.
    o.v[5][0] = 3.9f;
    v->update(nullptr);
    EXPECT_FALSE(v->isDirty());
    o.v[5][0] = 4.0f;
    v->update(nullptr);
    EXPECT_TRUE(v->isDirty());

    EXPECT_EQ(down(15, 415), kMouseEventNotHandled);  // positive heights are never hit
    o.v[3][0] = -10.0f;
    v->saveLocal();
    EXPECT_EQ(v->objectRect(0), CRect(10, 420, 30, 430));
    EXPECT_EQ(down(15, 425, kRButton), kMouseEventHandled);
    EXPECT_EQ(v->heldObject, 0);
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(v->mouseEvent[1], 1.0f);
    move(18, 421, kRButton);
    // The first delta counts from the last miss, (15, 415).
    EXPECT_EQ(v->mouseEvent[3], 3.0f);
    // 421 - 415 = 6; counted from the press at 425 it would be -4.
    EXPECT_EQ(v->mouseEvent[4], 6.0f);
    up(18, 421);
    EXPECT_EQ(v->heldObject, -1);
    EXPECT_EQ(v->mouseEvent[0], 0.0f);
    CPoint hit(20, 425);
    EXPECT_EQ(v->mouseToObjectIndex(hit), 0);

    // More objects than the last copy: the next draw takes them.
    o.add({40.0f, 0.0f, 5.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0});
    o.bind(v);  // the arrays moved when they grew
    o.count = 2.0f;
    v->draw(screen());
    EXPECT_EQ(v->localCount, 2);
    o.count = 1.0f;
    v->draw(screen());
    EXPECT_EQ(v->localCount, 1);
    sheet->forget();
}

TEST_F(PolyObjectView, ColourModeBindingAndSinks)
{
    Objects o;
    o.add({0.0f, 0.0f, 4.0f, 4.0f, 0.0f, 0.0f, 0.0f, 300.0f, 2.0f, 3.0f});
    auto* v = add(new QLPolyObjectView(CRect(100, 100, 180, 101), nullptr, 0, frame));
    o.bind(v);  // no bitmap and no colour mode: unbound
    EXPECT_EQ(v->countSource, nullptr);
    v->colourMode = 1;
    o.bind(v);
    ASSERT_NE(v->countSource, nullptr);
    v->setViewSize(CRect(100, 100, 180, 150));
    clearScreen();
    v->draw(screen());
    // The object covers columns 100 to 103 and the bottom rows 146 to 149, so this pixel lies
    // inside it; 300 - 256 = 44.
    EXPECT_EQ(pixel(101, 148), 0xFF000000u | 44u << 16 | 2u << 8 | 3u);  // red 300 keeps its low byte
    float w = 0.0f, h = 0.0f;
    v->widthSink = &w;
    v->heightSink = &h;
    v->setViewSize(CRect(0, 0, 80, 1));
    EXPECT_EQ(w, 80.0f);
    EXPECT_EQ(h, 1.0f);
    v->setupSuperBlit();  // no object bitmap: stays direct
    EXPECT_EQ(v->superBlit, nullptr);
}

}  // namespace
