// Every filter given any value a caller can send (each index and the mix alone over the
// hostile grid, pairs of them over the hostile pair set): its output stays finite while
// the values are set, and once they are set back it sounds again like a twin that never
// got them, without a reset. Bursts of input samples (not a number, the infinities, loud
// passages) are judged the same way. The direct filter, driven by an engine with a cutoff and a
// resonance per block, is tried through a small effect that hands it its two values.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/effects/RecoveryJudge.h"
#include "tests/QLLib/effects/RecoverySubjects.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using fxtest::RecoveryPlan;
using fxtest::Setting;
using fxtest::Subject;

RecoveryPlan filterPlan()
{
    RecoveryPlan p;
    p.warm = 1024;
    p.hold = 2048;
    p.settle = 4096;
    p.judged = 2048;
    return p;
}

std::vector<Subject> subjects()
{
    std::vector<Subject> s;
    for (int t = 0; t <= 9; ++t)
        for (float vowel : {0.0f, 1.0f}) {
            const float type = 0.1f * (float)t;
            const std::string name = "VYRFilter_type" + std::to_string(t) + "_vowel" + std::to_string((int)vowel);
            RecoveryPlan plan = filterPlan();
            if (t >= 8) {
                // The sample and hold's phase runs at the cutoff's rate, so a cutoff that
                // was elsewhere (or a mix of 0, which stops it) leaves it elsewhere for good:
                // the held samples are other samples of the noise. Its mean over a longer
                // stretch (1.5 s) still tells a wrong level or offset.
                plan.sameSamples = false;
                plan.judged = 65536;
            }
            s.push_back({name, -1000, [](QLSystemInfo& i) { return new QLVYRFilter(1, i, nullptr); }, plan, true,
                         {{2, type}, {3, vowel}}});
        }
    s.push_back({"VYRClassic", -1000, [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); }, filterPlan(),
                 true});
    s.push_back({"AnalogFilter", -1000, [](QLSystemInfo& i) { return new QLAnalogFilter(1, i); }, filterPlan(),
                 true});
    for (int mode = 0; mode <= 4; ++mode)
        s.push_back({"DirectFilter_mode" + std::to_string(mode), -1000,
                     [mode](QLSystemInfo& i) { return new flttest::DirectFilterEffect(i, mode); }, filterPlan(), false});
    return s;
}

class FilterRecovery : public ::testing::TestWithParam<Subject> {};

TEST_P(FilterRecovery, EachIndexAndTheMixAloneOverTheGrid)
{
    EXPECT_TRUE(fxtest::singlesRecover(GetParam()));
}

TEST_P(FilterRecovery, PairsOfIndicesOverThePairSet)
{
    EXPECT_TRUE(fxtest::pairsRecover(GetParam()));
}

TEST_P(FilterRecovery, EveryIndexAtOnce)
{
    EXPECT_TRUE(fxtest::allRecover(GetParam(), fxtest::everyIndexAtOnce(fxtest::indicesOf(GetParam()), 8)));
}

// Bursts of input samples that are not finite, or loud, at seeded values inside 0..1.
TEST_P(FilterRecovery, InputBurstsAtSeededSettings)
{
    EXPECT_TRUE(fxtest::burstsRecover(GetParam(), 4));
}

// The faults the grids found, each as the value that showed it.
TEST(FilterRecoveryFaults, EachFoundFaultRecovers)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The multi-type filter's mix target of infinity or not a number stayed in its wet ramp.
    for (const Subject& s : subjects())
        if (s.name == "VYRFilter_type5_vowel0" || s.name == "VYRFilter_type3_vowel1") {
            for (float mix : {inf, -inf, nan})
                EXPECT_TRUE(fxtest::oneCase(s, {{-1, mix}})) << s.name;
        }
}

INSTANTIATE_TEST_SUITE_P(Library, FilterRecovery, ::testing::ValuesIn(subjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

}  // namespace
