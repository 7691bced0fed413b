// The kit's frame, views and controls: routing, invalidation and drawing into pixels.
#include <gtest/gtest.h>

#include "platform/vstgui/vstgui.h"

namespace {

// Fills its whole rectangle with one colour and counts the presses it is offered. A test sets
// answer to decide whether a press is taken here or passed on.
struct Box : CControl {
    explicit Box(const CRect& r, CColor c) : CControl(r), colour(c) {}
    void draw(CDrawContext* context) override
    {
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint&, const long&) override
    {
        ++presses;
        return answer;
    }
    CColor colour;
    int presses = 0;
    CMouseEventResult answer = kMouseEventHandled;
};

// Drops the alpha byte, so only red, green and blue are compared. Nothing checks x and y, which
// must lie inside the frame: (5, 5) in a frame 40 wide reads index 205.
uint32_t at(CFrame& f, int x, int y) { return f.getScreenPixels()[y * f.getWidth() + x] & 0xffffff; }

}  // namespace

TEST(KitFrame, NewFrameIsWhollyInvalidAndIdleDrawsDirtyViews)
{
    CFrame frame(CRect(0, 0, 40, 30), nullptr, nullptr);
    EXPECT_EQ(frame.getInvalidRect(), CRect(0, 0, 40, 30));
    Box* box = new Box(CRect(5, 5, 15, 10), kRedCColor);
    frame.addView(box);
    frame.idle();
    EXPECT_TRUE(frame.getInvalidRect().isEmpty());
    EXPECT_EQ(at(frame, 5, 5), 0xff0000u);
    EXPECT_EQ(at(frame, 14, 9), 0xff0000u);
    // The right edge is exclusive: the box from 5 to 15 covers columns 5 to 14, so column 15 keeps
    // the black background.
    EXPECT_EQ(at(frame, 15, 9), 0u);
    // Writing the plain field tells the kit nothing; the value change after it is what gets the
    // box drawn again.
    box->colour = kGreenCColor;
    box->setValue(0.7f);  // value differs from the recorded one: dirty
    frame.idle();
    EXPECT_EQ(at(frame, 10, 7), 0x00ff00u);
}

TEST(KitFrame, PressFallsThroughDeclinedViews)
{
    CFrame frame(CRect(0, 0, 40, 30), nullptr, nullptr);
    Box* below = new Box(CRect(0, 0, 20, 20), kRedCColor);
    Box* above = new Box(CRect(0, 0, 20, 20), kBlueCColor);
    frame.addView(below);
    // Added last, so it lies on top of the equal rectangle and is offered the press first.
    frame.addView(above);
    above->answer = kMouseEventNotHandled;
    EXPECT_EQ(frame.injectMouseDown(CPoint(3, 3), kLButton), kMouseEventHandled);
    EXPECT_EQ(above->presses, 1);
    EXPECT_EQ(below->presses, 1);
    CPoint where;
    ASSERT_TRUE(frame.getCurrentMouseLocation(where));
    EXPECT_EQ(where, CPoint(3, 3));
    frame.clearMouseLocation();
    EXPECT_FALSE(frame.getCurrentMouseLocation(where));
}

TEST(KitBitmap, MadeBySizeIsTransparentAndCopiesRawPremultiplied)
{
    CFrame frame(CRect(0, 0, 4, 4), nullptr, nullptr);
    CBitmap empty(frame, 3, 2);
    ASSERT_TRUE(empty.isLoaded());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(empty.getPixels()[i], 0u);
    COffscreenContext ctx(&frame, 4, 4, kRedCColor);
    empty.draw(&ctx, CRect(0, 0, 3, 2));
    EXPECT_EQ(ctx.getPixels()[0], 0xffff0000u);  // transparent: nothing changes

    CBitmap b;
    b.setPixels({0x80c86432u, 0xff010203u}, 2, 1);  // red 200, green 100, blue 50 at alpha 128
    uint32_t raw[2] = {1, 1};
    EXPECT_EQ(b.CopyRawData(raw), 1);
    // Each channel is multiplied by alpha: 200 * 128 / 255 gives 100, 100 gives 50 and 50 gives
    // 25. Alpha moves from the highest byte to the lowest.
    EXPECT_EQ(raw[0], (100u << 24) | (50u << 16) | (25u << 8) | 128u);
    EXPECT_EQ(raw[1], 0x010203ffu);
    CBitmap none;
    // Without pixels the copy reports 0 and leaves the caller's buffer as the last copy filled it.
    EXPECT_EQ(none.CopyRawData(raw), 0);
    EXPECT_EQ(raw[1], 0x010203ffu);
}
