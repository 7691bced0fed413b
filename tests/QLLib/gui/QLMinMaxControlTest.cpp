// The range control: grabbing ends, range drags within the limits, steps, pushing.
#include "QLLib/gui/QLMinMaxControl.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

class MinMax : public Fixture {
protected:
    QLMinMaxControl* range()
    {
        auto* r = add(new QLMinMaxControl(CRect(100, 100, 200, 110), &listener, 20, 21, frame));
        r->setValue(0.2f);
        r->upperValue = 0.6f;
        return r;
    }
};

TEST_F(MinMax, GrabsEndsAndReportsTheirTags)
{
    QLMinMaxControl* r = range();
    // Mouse handles are 5 wide: x1 = 100 + trunc(0.2 * 90) = 118, x2 = 100 + trunc(0.6 * 90) + 5 = 159.
    down(105, 105);  // left of the lower handle
    EXPECT_EQ(r->grabbedLower, 1);
    EXPECT_EQ(r->getTag(), 20);
    move(150, 105);
    EXPECT_EQ(r->getValue(), 0.5f);
    move(170, 105);
    EXPECT_EQ(r->getValue(), 0.6f);  // stops at the upper end
    up(170, 105);
    r->setValue(0.2f);
    down(190, 105);  // right of the upper handle
    EXPECT_EQ(r->grabbedLower, 0);
    EXPECT_EQ(r->getTag(), 21);
    r->push = 1;
    move(110, 105);
    EXPECT_EQ(r->upperValue, 0.1f);
    EXPECT_EQ(r->getValue(), 0.1f);  // pushed along
    up(110, 105);
    EXPECT_EQ(listener.tags.back(), 21);
}

TEST_F(MinMax, RangeDragsWithAndWithoutSources)
{
    QLMinMaxControl* r = range();
    down(140, 105);  // between the handles: the whole range moves
    EXPECT_EQ(r->rangeDrag, 1);
    move(150, 105);
    EXPECT_FLOAT_EQ(r->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(r->upperValue, 0.7f);
    listener.clear();
    move(190, 105);  // would pass the maximum: nothing moves, nothing is told
    EXPECT_FLOAT_EQ(r->upperValue, 0.7f);
    EXPECT_EQ(listener.count(), 0u);
    up(190, 105);

    float lower = 0.0f, upper = 1.0f;
    r->lowerSource = &lower;
    r->upperSource = &upper;
    r->setValue(0.0f);
    r->upperValue = 1.0f;
    down(130, 105);  // the range spans the track: the nearer end is grabbed
    EXPECT_EQ(r->rangeDrag, 0);
    EXPECT_EQ(r->grabbedLower, 1);
    up(130, 105);

    r->lowerSource = nullptr;
    r->upperSource = nullptr;
    r->steps = 4;
    EXPECT_EQ(r->quantise(0.0f), 0.0f);
    EXPECT_EQ(r->quantise(0.5f), 0.625f);
    EXPECT_EQ(r->quantise(1.0f), 0.875f);
    r->setValue(0.2f);
    r->upperValue = 0.9f;
    down(101, 105);
    move(150, 105);
    EXPECT_EQ(r->getValue(), 0.625f);
    move(0, 105);
    EXPECT_EQ(r->getValue(), 0.0f);
    up(0, 105);
    r->draw(screen());
}

}  // namespace
