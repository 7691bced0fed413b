// The scope view and the ring resampling beneath it.
#include <cmath>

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
