// Scroll bars over a scrolled view and on their own, and the two-axis drag pad.
#include "QLLib/gui/QLScrollbar.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

// A view of 98 pixels whose content is `content` pixels high.
class TallView : public QLControl {
public:
    TallView(QLFrame* frame, int content) : QLControl(CRect(0, 0, 50, 98), nullptr, 0, frame, nullptr), content(content)
    {
    }
    // The field is read at call time, so a test that changes content changes the thumb on the
    // bar's next query. With 280 the visible share gives 98 * 98 / 280 = 34.3, expected as 34
    // pixels.
    int getVirtualHeight() override { return content; }
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        (void)buttons;
        // The point and distance are kept for the test to compare. The answer is false on purpose:
        // the bar must still return true, which shows that its result is not this one passed back.
        wheelAt = where;
        wheelDistance = distance;
        return false;
    }
    int content;
    CPoint wheelAt;
    float wheelDistance = 0.0f;
};

class Scrollbar : public Fixture {
protected:
    // The bars are built on these two variables and write them, so a test sets the start value
    // here and reads the outcome of a click here.
    float zoom = 0.0f;
    float position = 0.0f;
};

TEST_F(Scrollbar, ThumbOverAScrolledView)
{
    TallView view(frame, 280);
    auto* bar = add(new QLScrollbarX(CRect(100, 0, 110, 98), &listener, 1, frame, zoom, position));
    bar->scrolledView = &view;
    EXPECT_EQ(bar->getScrollBarHeight(), 34);
    CBitmap* cap = controltest::solidBitmap(8, 4, 0xFFFFFFFFu);
    CBitmap* middle = controltest::solidBitmap(8, 1, 0xFFFFFFFFu);
    // One 4 pixel bitmap serves as both caps. The length must stay 34, so it depends on the
    // content height and not on the heights of the bitmaps.
    bar->thumbTopBitmap = cap;
    bar->thumbMiddleBitmap = middle;
    bar->thumbBottomBitmap = cap;
    EXPECT_EQ(bar->getScrollBarHeight(), 34);
    view.content = 20;
    EXPECT_EQ(bar->getScrollBarHeight(), 98);  // everything fits
    // The thumb now fills the bar, so there is nowhere to drag it: the press is consumed, but the
    // frame is told to send no moves or release.
    EXPECT_EQ(down(105, 50), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    view.content = 280;

    // Paging above the thumb from 0.2 ends at 0; the thumb itself starts a drag.
    position = 0.2f;
    clearScreen();
    bar->draw(screen());
    EXPECT_EQ(bar->thumbTop, 12);  // trunc((98 - 34) * 0.2)
    EXPECT_EQ(down(105, 90), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_NEAR(position, 0.2f + 34.0f / 98.0f, 1e-6);
    // The page down left the position at 0.547, and one page up from there would land on 0.2
    // again. Starting from 0.2 makes the step go below 0 and reach the stop.
    position = 0.2f;
    EXPECT_EQ(down(105, 2), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(position, 0.0f);
    // Nothing was drawn since the position became 0, yet 10 must hit the thumb, now at 0 to 34.
    // The hit test has to follow the position and not the thumb last drawn at 12.
    EXPECT_EQ(down(105, 10), kMouseEventHandled);
    move(105, 42);
    EXPECT_FLOAT_EQ(position, 32.0f / (98 - 34));
    up(105, 42);
    EXPECT_TRUE(bar->onWheel(CPoint(105, 50), 2.0f, kShift));
    // The view gets a point inside its own rectangle, since the real 105, 50 lies to the right of
    // its 50 pixels. The distance passes through unchanged.
    EXPECT_EQ(view.wheelAt, CPoint(1, 1));
    EXPECT_EQ(view.wheelDistance, 2.0f);
    EXPECT_FALSE(bar->onWheel(CPoint(300, 50), 2.0f, 0));
    cap->forget();
    middle->forget();
}

// A click beside the thumb pages by T / H = 34 / 98 and stops at the ends: near
// the end the position becomes 1 and the thumb's bottom the bar's bottom, near the
// start 0 and the bar's top; nothing is drawn outside the bar.
TEST_F(Scrollbar, PagingStopsAtTheEnds)
{
    TallView view(frame, 280);
    auto* x = add(new QLScrollbarX(CRect(100, 0, 110, 98), &listener, 1, frame, zoom, position));
    // Both bars work on the same position. That is fine because each case sets it first and then
    // presses one bar, chosen by an x that the other does not cover.
    auto* y = add(new QLScrollbarY(CRect(120, 0, 130, 98), &listener, 2, frame, zoom, position));
    x->scrolledView = &view;
    y->scrolledView = &view;
    const float page = 34.0f / 98.0f;
    // From 0.7 the thumb spans 44 to 78, so 90 is below it and 0.7 + 0.347 is cut to 1. From 0.6
    // the same step gives 0.947, short of the end, and the thumb's top becomes 60.
    const struct {
        float from;
        int clickY;  // below the thumb when greater than its top
        float expected;
    } cases[] = {
        {0.9f, 95, 1.0f}, {0.7f, 90, 1.0f}, {0.6f, 85, 0.6f + page}, {0.5f, 80, 0.5f + page},
        {0.1f, 2, 0.0f},  {0.3f, 5, 0.0f},  {0.4f, 10, 0.4f - page}, {0.5f, 10, 0.5f - page},
    };
    for (QLControl* bar : {static_cast<QLControl*>(x), static_cast<QLControl*>(y)}) {
        const int cx = bar == x ? 105 : 125;
        for (const auto& c : cases) {
            position = c.from;
            EXPECT_EQ(down(cx, c.clickY), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
            EXPECT_NEAR(position, c.expected, 1e-6f) << cx << " from " << c.from;
            clearScreen();
            bar->draw(screen());
            const int top = bar == x ? x->thumbTop : y->thumbTop;
            const int bottom = bar == x ? x->thumbBottom : y->thumbBottom;
            EXPECT_EQ(top, (int)((98 - 34) * c.expected)) << cx << " from " << c.from;
            EXPECT_EQ(bottom, top + 34);
            EXPECT_GE(top, 0);
            EXPECT_LE(bottom, 98) << cx << " from " << c.from;
            EXPECT_EQ(pixel(cx, top + 1), 0xFFFFFFFFu);  // the thumb is drawn in white
            bool outside = false;
            // Without the stop, 0.7 would become 1.047 and the thumb would span 67 to 101, leaving
            // white pixels in the rows from 98 on.
            for (int py = 98; py < 140; ++py)
                outside = outside || pixel(cx, py) == 0xFFFFFFFFu;
            EXPECT_FALSE(outside) << cx << " from " << c.from;
        }
    }
}

TEST_F(Scrollbar, BarsWithoutAView)
{
    auto* x = add(new QLScrollbarX(CRect(0, 200, 100, 210), &listener, 1, frame, zoom, position));
    x->zoomMax = 0.9f;
    // Inside the 98 pixel track the thumb shrinks from 98 pixels at zoom 0 to 5 at zoom 1. At 0.5
    // it is 98 - 46.5, cut to 51; half of the remaining 47 is 23, plus the 1 pixel border gives
    // 24. Zoom 1 is still drawn in full although zoomMax is 0.9.
    const struct {
        float zoom;
        float position;
        int left;
        int width;
    } cases[] = {{0.0f, 0.0f, 1, 98}, {1.0f, 0.0f, 1, 5}, {1.0f, 1.0f, 94, 5}, {0.5f, 0.5f, 24, 51}};
    const uint32_t fill = 0xFF000000u | 60u << 16 | 60u << 8 | 60u;  // colour table entry 10
    for (const auto& c : cases) {
        zoom = c.zoom;
        position = c.position;
        clearScreen();
        x->draw(screen());
        int found = -1;
        int width = 0;
        for (int px = 1; px < 99; ++px) {
            if (pixel(px, 205) == fill) {
                found = found < 0 ? px : found;
                ++width;
            }
        }
        EXPECT_EQ(found, c.left) << c.zoom << " " << c.position;
        EXPECT_EQ(width, c.width);
    }
    EXPECT_FALSE(x->onWheel(CPoint(50, 205), 1.0f, 0));
    zoom = 0.5f;
    position = 0.5f;
    down(50, 205);
    // One drag changes both values: sideways moves the position, upwards lowers the zoom and
    // downwards raises it.
    move(150, 105);
    EXPECT_EQ(zoom, 0.0f);
    EXPECT_EQ(position, 1.0f);
    move(150, 405);
    EXPECT_EQ(zoom, 0.9f);  // limited to zoomMax
    up(150, 405);

    // The vertical twin swaps the axes and reports only changes.
    auto* y = add(new QLScrollbarY(CRect(300, 0, 310, 100), &listener, 2, frame, zoom, position));
    zoom = 0.5f;
    position = 0.5f;
    listener.clear();
    down(305, 50);
    move(325, 50);
    // 20 pixels across the bar add 0.1 to the zoom, and the unchanged y leaves the position alone.
    EXPECT_FLOAT_EQ(zoom, 0.6f);
    EXPECT_EQ(position, 0.5f);
    move(325, 50);
    EXPECT_EQ(listener.count(), 1u);
    up(325, 50);
    y->draw(screen());
}

TEST_F(Scrollbar, DragPadAndItsShiftPair)
{
    float xv = 0.5f, yv = 0.5f, xs = 0.5f, ys = 0.5f;
    auto* pad = add(new QLScrollXY(CRect(0, 0, 50, 50), &listener, 3, frame, xv, yv, xs, ys));
    pad->xShiftMax = 0.8f;
    down(10, 10);
    move(210, 10);
    EXPECT_EQ(xv, 1.0f);
    EXPECT_EQ(xs, 0.5f);
    // Going back to the press point with Shift held must not pull xv back from 1. The next move
    // then adds 20 / 200 = 0.1 to ys, while xs stops at xShiftMax.
    move(10, 10, kLButton | kShift);
    move(210, 30, kLButton | kShift);
    EXPECT_EQ(xs, 0.8f);
    EXPECT_FLOAT_EQ(ys, 0.6f);
    EXPECT_EQ(xv, 1.0f);  // Shift moves only the second pair
    up(210, 30);
    EXPECT_GE(listener.count(), 3u);
    pad->draw(screen());
}

}  // namespace
