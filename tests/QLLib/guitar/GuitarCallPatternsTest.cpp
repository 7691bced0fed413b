// Whatever the call length, clocking, rate and however often in-range values change, every
// guitar effect and echo reverb stays near the level its steady values give: each value
// alone and all together flipped between 0 and 1 every few calls and control periods, in
// calls of 1 to 4,096 frames with a clock() each or one per control period, the mix among them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/guitar/GuitarFamily.h"

namespace {

class GuitarCallPatterns : public ::testing::TestWithParam<fxtest::Subject> {};

fxtest::CallPatternPlan familyPlan(const fxtest::Subject& s)
{
    fxtest::CallPatternPlan plan;
#if defined(__SANITIZE_ADDRESS__)
    plan.frames = 4096;  // the sanitized build runs a quarter of the frames
#endif
    // The metal amp ramps its drive up while its output level ramps down (and the other
    // way), each in a straight line over one control period: halfway a drive near the top
    // meets a level near the top, and with the bands switched at once, one period peaks at
    // up to 25 times the held level (drive alone: 5 times). The bump is the ramps' law and
    // does not grow; a runaway would pass any bound.
    if (s.name == "QLMetalAmp")
        plan.few = 32.0;
    return plan;
}

TEST_P(GuitarCallPatterns, StayNearTheirSteadyLevel)
{
    EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(GetParam(), familyPlan(GetParam())));
}

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), and with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST_P(GuitarCallPatterns, KeepToTheWholeContract)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), familyPlan(GetParam()), false));
}
#endif

TEST_P(GuitarCallPatterns, DISABLED_KeepToTheWholeContractEachValueAlone)
{
    EXPECT_TRUE(fxtest::keepsToTheWholeContract(GetParam(), familyPlan(GetParam()), true));
}

INSTANTIATE_TEST_SUITE_P(Library, GuitarCallPatterns, ::testing::ValuesIn(guitartest::familySubjects()),
                         [](const ::testing::TestParamInfo<fxtest::Subject>& i) {
                             return guitartest::subjectName(i.param.name);
                         });

// The patterns that ran away before the switches of the wahs were kept from pumping their
// states, each on its own row, for a second: the pedal rocked between the heel and the toe,
// half way or less on every call or control period (it pumped the resonator up about 5,000
// times each tenth of a second, to 1e38; half way to 3e27), and the phase wah's values
// flipped on every 1-frame call (its depth alone, and all of them: to 1.5e38).
TEST(GuitarCallPatternsKnown, RowsThatOnceRanAway)
{
    struct Row {
        const char* name;
        float high;
        std::vector<int> indices;
        std::vector<int> lengths;
    } rows[] = {
        {"QLCryBaby", 1.0f, {0}, {1, 7, 16}},
        {"QLCryBaby", 0.5f, {0}, {1, 16}},
        {"QLCryBaby", 0.4f, {0}, {16}},
        {"QLPhaseWah", 1.0f, {2}, {1}},
        {"QLPhaseWah", 1.0f, {-1, 0, 1, 2}, {1}},
    };
    for (const Row& row : rows)
        for (const fxtest::Subject& s : guitartest::familySubjects()) {
            if (s.name != row.name)
                continue;
            fxtest::CallPatternPlan plan;
            plan.high = row.high;
            plan.indices = row.indices;
            plan.lengths = row.lengths;
            plan.frames = 44100;
            EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(s, plan)) << row.name << " " << row.high;
        }
}

}  // namespace
