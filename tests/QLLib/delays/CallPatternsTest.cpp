// Whatever the call length (1 to 4096 frames, a clock() per call or per control period where
// the class asks for one), the rate and however often an owner changes its values (each
// alone and all at once, the mix among them, every few calls and control periods), every delay and Tamo effect stays
// near the level its steady values give: no ramp runs on past its target in a long call
// and no coefficient switch pumps a loop or a filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/CallPatterns.h"

namespace delaycallpatterns {

std::vector<fxtest::Subject> subjects()
{
    std::vector<fxtest::Subject> v;
    for (const delaytest::Maker& m : delaytest::everyDelay()) {
        fxtest::Subject s{m.name, -1000, m.make, {}, true};
        // A fast tempo keeps the synchronised lines short, so that echoes (and whatever a
        // flip fed into them) come round several times within the frames judged.
        s.bpm = 480.0;
        v.push_back(s);
    }
    return v;
}

class DelayCallPatterns : public ::testing::TestWithParam<fxtest::Subject> {};

fxtest::CallPatternPlan plan()
{
    fxtest::CallPatternPlan plan;
    // The sanitized build runs half the frames (the 4096-frame calls still come twice).
    plan.frames = fxtest::kGridStride > 1 ? 8192 : 16384;
    return plan;
}

TEST_P(DelayCallPatterns, PeakStaysNearTheHeldLevel)
{
    EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(GetParam(), plan()));
}

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), and with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST_P(DelayCallPatterns, KeepsToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), plan(), false));
}
#endif

TEST_P(DelayCallPatterns, DISABLED_KeepsToTheWholeContractEachValueAlone)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), plan(), true));
}

INSTANTIATE_TEST_SUITE_P(Library, DelayCallPatterns, ::testing::ValuesIn(subjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) { return i.param.name; });

}  // namespace delaycallpatterns
