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

#include "tests/QLLib/filters/FilterSubjects.h"

namespace {

using fxtest::Setting;
using fxtest::Subject;

std::vector<Subject> subjects()
{
    std::vector<Subject> s = flttest::filterSubjects();
    for (Subject& x : s)
        if (x.name.rfind("VYRFilter_type8", 0) == 0 || x.name.rfind("VYRFilter_type9", 0) == 0) {
            // The sample and hold's phase runs at the cutoff's rate, so a cutoff that
            // was elsewhere (or a mix of 0, which stops it) leaves it elsewhere for good:
            // the held samples are other samples of the noise. Its mean over a longer
            // stretch (1.5 s) still tells a wrong level or offset.
            x.plan.sameSamples = false;
            x.plan.judged = 65536;
        }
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
// A burst moves no phase (the sample and hold's) nor glide: once back, every filter plays
// the twin's very samples.
TEST_P(FilterRecovery, InputBurstsAtSeededSettings)
{
    Subject s = GetParam();
    s.plan.sameSamples = true;
    EXPECT_TRUE(fxtest::burstsRecover(s, 4));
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
