// Whatever the call length (1 to 4096 frames, a clock() per call or per control period where
// the class asks for one), the rate and however often an owner changes its values (each
// alone and all at once, the mix among them, every few calls and control periods), every delay and Tamo effect stays
// near the level its steady values give: no ramp runs on past its target in a long call
// and no coefficient switch pumps a loop or a filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/CallSearch.h"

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
// together (the plain build), or with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST_P(DelayCallPatterns, KeepsToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), plan()));
}
#endif

// The patterns that rang past the held level, each on the rate and flip interval that
// showed it: the filter delay's values and mix flipped together between 0 and 1 on every
// 1-frame call or every second one. The tick then always reads the same values, and the
// stages ran each flip's frequency with the damping of the values before it, a pair near
// the edge that rang at 3 to 5 times the held level once the 16-beat echo came back. The
// class runs its own tick, so a clock() per call and one per period play alike: one
// clocking stands for both.
TEST(DelayCallPatternsKnownRows, FilterDelayFlippedOnEveryShortCall)
{
    struct Row {
        const char* subject;
        float rate;
        int everyCalls;
    };
    const Row rows[] = {
        {"FilterDelay", 22050.0f, 1}, {"FilterDelay", 22050.0f, 2}, {"FilterDelay", 44100.0f, 1},
        {"FilterDelay", 44100.0f, 2}, {"FilterDelay", 48000.0f, 1}, {"FilterDelay", 48000.0f, 2},
        {"FilterDelaySynced", 22050.0f, 1}, {"FilterDelaySynced", 22050.0f, 2},
    };
    const std::vector<fxtest::Subject> all = subjects();
    for (const Row& row : rows) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitized build runs the rows of the lowest rate, the cheapest to run.
        if (row.rate != 22050.0f)
            continue;
#endif
        const auto s = std::find_if(all.begin(), all.end(),
                                    [&row](const fxtest::Subject& x) { return x.name == row.subject; });
        ASSERT_NE(s, all.end()) << row.subject;
        fxtest::CallPatternPlan plan;
        // Three seconds: the longest echo (16 beats at the subject's tempo) comes back after two.
        plan.frames = 3 * 44100;
        plan.rates = {row.rate};
        plan.lengths = {1};
        plan.clockings = {fxtest::Clocking::EveryPeriod};
        plan.everyCalls = {row.everyCalls};
        plan.everyPeriods = {};
        plan.singles = false;
        EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(*s, plan)) << row.rate << " Hz, every " << row.everyCalls;
    }
}

// Seeded draws of the whole contract: call lengths fixed, in turn and random, a clock a
// period or a call, the owner's periods out of phase with a class's own tick, values on
// their own paces and duties, stepped ramps, at every rate (CallSearch.h).
TEST_P(DelayCallPatterns, SearchedPatternsStayNearTheHeldLevel)
{
    EXPECT_TRUE(fxtest::search::searchesClean(GetParam(), plan()));
}

INSTANTIATE_TEST_SUITE_P(Library, DelayCallPatterns, ::testing::ValuesIn(subjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) { return i.param.name; });

}  // namespace delaycallpatterns
