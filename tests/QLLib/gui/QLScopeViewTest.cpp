// The scope view, the ring resampling beneath it, and the graph drawn in two line colours.
#include <cmath>
#include <vector>

#include "QLLib/gui/QLScopeView.h"
#include "tests/QLLib/gui/GuiFixture.h"

using guitest::GuiFixture;

TEST(QLBufferDrawAutoTest, ResamplesTheRingOldestFirst)
{
    std::vector<float> ring(5120);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = float(i) / 5120.0f;
    unsigned int write = 100;
    QLBufferDrawAuto a(CRect(0, 0, 255, 48), ring.data(), &write, 5120);
    a.prepareDraw();
    EXPECT_EQ(a.graph.values[0], ring[120]);
    EXPECT_EQ(a.graph.lineColor, MakeCColor(169, 169, 169, 255));

    std::vector<float> shortRing = {0.1f, 0.2f, 1.5f, -0.1f, std::nanf("")};
    unsigned int w2 = 3;
    QLBufferDrawAuto b(CRect(0, 0, 12, 48), shortRing.data(), &w2, 5);
    b.prepareDraw();
    EXPECT_EQ(b.graph.values[0], 0.1f);  // fewer values than columns: from entry 0
    EXPECT_EQ(b.graph.values[1], 0.1f);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(b.graph.values[i] == 0.0f || b.graph.values[i] == 0.1f || b.graph.values[i] == 0.2f) << i;

    // A write position out of range or missing pointers never read outside the ring.
    w2 = 4000000000u;
    b.prepareDraw();
    QLBufferDrawAuto none(CRect(0, 0, 12, 48), nullptr, nullptr, 0);
    none.prepareDraw();
    QLBufferDrawAuto empty(CRect(0, 0, 0, 48), shortRing.data(), &w2, 5);
    empty.prepareDraw();
    EXPECT_EQ(empty.graph.values, nullptr);
}

TEST_F(GuiFixture, ScopeRendersOncePerDrawnFrame)
{
    std::vector<float> ring(512, 0.5f);
    unsigned int write = 0;
    QLScopeView* scope = new QLScopeView(CRect(10, 10, 74, 58), nullptr, 1, frame);
    scope->autoGraph.source = ring.data();
    scope->autoGraph.writePosition = &write;
    scope->autoGraph.length = 512;
    scope->fillMode = 2;
    frame->addView(scope);
    frame->idle();  // the tick finds no surface; the first draw makes it
    EXPECT_EQ(scope->firstDrawDone, 1);
    EXPECT_EQ(scope->rendered, 0);
    frame->idle();  // the next tick renders, the frame copies
    // The bipolar middle row carries the line colour over the whole width.
    EXPECT_EQ(screen(10, 10 + 24), 0xa9a9a9u);
    EXPECT_EQ(screen(73, 10 + 24), 0xa9a9a9u);

    scope->update(nullptr);
    EXPECT_EQ(scope->rendered, 1);
    ring[0] = 1.0f;
    scope->update(nullptr);  // waiting to be drawn: no second render
    EXPECT_EQ(scope->autoGraph.graph.values[63], 0.5f);
    frame->idle();
    EXPECT_EQ(scope->rendered, 0);
    EXPECT_TRUE(screenEqualsFullRedraw());

    scope->visible = false;
    scope->update(nullptr);
    EXPECT_EQ(scope->rendered, 0);
    scope->visible = true;

    CPoint p(20, 20);
    EXPECT_EQ(scope->onMouseDown(p, kLButton), kMouseEventNotHandled);

    const CColor line = MakeCColor(1, 2, 3, 0), back = MakeCColor(4, 5, 6, 0), fill = MakeCColor(7, 8, 9, 0);
    scope->setColors(line, back, fill);
    EXPECT_EQ(scope->autoGraph.graph.backRamp[0], back);
    scope->autoGraph.graph.backRamp[0] = kRedCColor;
    scope->setColors(line, back, fill);  // unchanged: the ramps are not rebuilt
    EXPECT_EQ(scope->autoGraph.graph.backRamp[0], kRedCColor);

    scope->autoGraph.graph.values[5] = 0.7f;
    scope->setViewSize(CRect(10, 10, 74, 58));  // same size: the surface and values stay
    EXPECT_NE(scope->autoGraph.graph.blit->pixels, nullptr);
    EXPECT_EQ(scope->autoGraph.graph.values[5], 0.7f);
    scope->setViewSize(CRect(20, 10, 120, 58));
    EXPECT_EQ(scope->autoGraph.graph.blit->pixels, nullptr);
    EXPECT_EQ(scope->autoGraph.graph.values[5], 0.0f);
    frame->invalid();
    frame->idle();
    frame->idle();
    frame->idle();
    EXPECT_TRUE(screenEqualsFullRedraw());
    // Drawn before any tick, the first draw renders itself: a complete picture at once.
    QLScopeView direct(CRect(0, 0, 64, 48), nullptr, 2, frame);
    direct.autoGraph.source = ring.data();
    direct.autoGraph.writePosition = &write;
    direct.autoGraph.length = 512;
    direct.fillMode = 2;
    COffscreenContext ctx(frame, 64, 48, kWhiteCColor);
    direct.draw(&ctx);
    EXPECT_EQ(ctx.getPixels()[24 * 64 + 30] & 0xffffff, 0xa9a9a9u);

    scope->fillMode = 7;  // nothing rendered, still marked for drawing
    scope->update(nullptr);
    frame->idle();
}

TEST(QLBufferDrawTest, BadValuesAndSizesNeverWriteOutsideTheBuffer)
{
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f, 2.0f, -1.0f, 0.5f};
    COffscreenContext screen(nullptr, 80, 80);
    for (int h : {0, 1, 2, 3, 4, 5, 48}) {
        QLBufferDraw g(CRect(0, 0, 37, h));
        g.preCacheColorFade();
        g.bufferDrawFill(&screen);  // makes the surface (when there is one)
        for (int i = 0; i <= 37; ++i)
            g.values[i] = bad[(i * 5 + h) % 8];
        g.bufferDrawFillRaw(0);
        g.bufferDrawFillRaw(3);
        g.bufferDrawFillRaw(500);
        g.bufferDrawFillInvertRaw();
        g.bufferDrawFillBipolarRaw();
        g.setWidthHeight(12, unsigned(h + 1));
        g.bufferDrawFill(&screen);
        g.bufferDrawFill(&screen);
        g.setSize(CRect(5, 5, 3, 9));  // inverted: no values, no pixels
        g.bufferDrawFillBipolar(&screen);
    }
    QLBufferDraw zero(CRect(0, 0, 0, 0));
    EXPECT_EQ(zero.values, nullptr);
    zero.bufferDrawFill(&screen);
    zero.bufferDrawFill(&screen);
}

// Each column of a split render is the column of a whole render in its own line colour:
// the columns before the split as drawn with the graph's line colour, the rest as drawn
// with the second colour, the spare columns in the background. The graph keeps its width,
// colours and ramps.
TEST(QLBufferDrawTest, SplitRenderDrawsEachPartInItsLineColour)
{
    const int W = 41, H = 24;
    COffscreenContext screen(nullptr, 64, 64);
    QLBufferDraw g(CRect(3, 5, 3 + W, 5 + H));
    g.lineColor = MakeCColor(250, 60, 20, 255);
    g.backColor = MakeCColor(0, 0, 40, 255);
    g.fillColor = MakeCColor(200, 220, 200, 255);
    g.preCacheColorFade();
    g.bufferDrawFillRawSplit(3, kRedCColor);  // no surface yet: nothing drawn, nothing read
    g.bufferDrawFill(&screen);                // makes the surface
    for (int i = 0; i <= W; ++i)
        g.values[i] = float(0.5 + 0.45 * std::sin(i * 0.4));
    g.values[12] = 1.0f;  // a peak and a trough: single pixels of the line colour
    g.values[13] = 0.0f;
    const CColor second = MakeCColor(10, 200, 30, 255);
    const CColor line = g.lineColor;
    const std::vector<CColor> backRamp(g.backRamp, g.backRamp + 256), fillRamp(g.fillRamp, g.fillRamp + 256);
    auto picture = [&] {
        const size_t n = size_t(g.blit->stride) * size_t(g.blit->height);
        return std::vector<uint32_t>(g.blit->pixels, g.blit->pixels + n);
    };
    g.bufferDrawFillRaw(0);
    const std::vector<uint32_t> first = picture();
    g.lineColor = second;
    g.preCacheColorFade();
    g.bufferDrawFillRaw(0);
    const std::vector<uint32_t> rest = picture();
    g.lineColor = line;
    g.preCacheColorFade();
    const uint32_t back = QLRawBlit::charToIntCol(g.backColor.red, g.backColor.green, g.backColor.blue,
                                                  g.backColor.alpha);

    for (unsigned split : {0u, 1u, 13u, 20u, unsigned(W - 1), unsigned(W), unsigned(W + 1), 100000u}) {
        SCOPED_TRACE(split);
        std::fill(g.blit->pixels, g.blit->pixels + first.size(), 0x12345678u);
        g.bufferDrawFillRawSplit(split, second);
        const std::vector<uint32_t> got = picture();
        int fromFirst = 0, fromRest = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < int(g.blit->stride); ++x) {
                const size_t at = size_t(y) * g.blit->stride + size_t(x);
                if (x >= W) {
                    ASSERT_EQ(got[at], back) << x << "," << y;
                } else if (unsigned(x) < split) {
                    ASSERT_EQ(got[at], first[at]) << x << "," << y;
                    fromFirst += first[at] != rest[at];
                } else {
                    ASSERT_EQ(got[at], rest[at]) << x << "," << y;
                    fromRest += first[at] != rest[at];
                }
            }
        // Both colours show wherever their part has columns.
        EXPECT_EQ(fromFirst > 0, split > 0);
        EXPECT_EQ(fromRest > 0, split < unsigned(W));
        EXPECT_TRUE(g.lineColor == line);
        EXPECT_TRUE(g.bounds == CRect(3, 5, 3 + W, 5 + H));
        EXPECT_EQ(g.valueCount, size_t(W + 1));
        EXPECT_TRUE(std::equal(backRamp.begin(), backRamp.end(), g.backRamp));
        EXPECT_TRUE(std::equal(fillRamp.begin(), fillRamp.end(), g.fillRamp));
    }
    // A constant 0.5 on 48 rows: rows 23 and 24 carry the line colour of their part.
    QLBufferDraw flat(CRect(0, 0, 48, 48));
    flat.preCacheColorFade();
    flat.bufferDrawFill(&screen);
    for (int i = 0; i <= 48; ++i)
        flat.values[i] = 0.5f;
    flat.bufferDrawFillRawSplit(30, second);
    for (unsigned x : {0u, 29u, 30u, 47u})
        for (unsigned y : {23u, 24u}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(flat.blit->getpixelColor(x, y), x < 30 ? flat.lineColor : second);
        }
    EXPECT_EQ(flat.blit->getpixelColor(31, 25), flat.fillColor);
    EXPECT_EQ(flat.blit->getpixelColor(31, 22), flat.backColor);
}
