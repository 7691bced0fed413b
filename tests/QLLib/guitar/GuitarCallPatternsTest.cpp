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
    // way), each in a straight line over one control period, and switches its bands at
    // once: halfway a drive near the top meets a level near the top, and the low band rings
    // on with what the last values put in it, heard at the new level once the ramps end.
    // One jump of all values peaks at up to 16 times the held level; flipped every few calls
    // or periods, a flip finds the band still ringing from the one before: up to 28 times at
    // 22.05 kHz, 27 at 44.1, 28 at 48 and 32.4 at 96 kHz (drive alone: 5.7). The peak is
    // about 20 at every rate; the held level falls with the rate, as more of the same white
    // noise lies above the amp's bands and its 4.5 kHz low-pass. The bump is the law and
    // does not grow; a runaway would pass any bound.
    if (s.name == "QLMetalAmp")
        plan.few = 36.0;
    // The wah's pedal jumped from the toe to the heel: the heel's narrow resonator reads the
    // toe's quick ring as one of up to five times its amplitude and rings it out slowly. One
    // such jump at a player's pace peaks at up to 5.5 times the held level (96 kHz); rocked
    // every few periods, up to 4.8 times at 22.05 kHz, 5.1 at 44.1, 4.6 at 48 and 4.4 at
    // 96 kHz, where the switch guard lets through no more than the plain switch gives. The
    // bump is the resonator's law and does not grow; the guard keeps faster rocking from
    // pumping it.
    if (s.name == "QLCryBaby")
        plan.few = 6.0;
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
            fxtest::CallPatternPlan plan = familyPlan(s);
            plan.high = row.high;
            plan.indices = row.indices;
            plan.lengths = row.lengths;
            plan.frames = 44100;
            EXPECT_TRUE(fxtest::staysBoundedUnderCallPatterns(s, plan)) << row.name << " " << row.high;
        }
}

}  // namespace
