// Every filter on each of its ways in: a burst of input samples that are not finite is
// taken as silence through blockprocess at the filter's own values, at a mix of 0 (where
// the multi-type filter and the classic hand their input out as it came) and through the
// direct filter's wet entry, so that the filter plays as a twin given zeros in their place
// does, bit for bit, from the first frame to the last: a network cleared for the burst
// rings on otherwise than the twin's.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/effects/InputPaths.h"
#include "tests/QLLib/filters/FilterSubjects.h"

namespace {

using fxtest::Entry;
using fxtest::Setting;
using fxtest::Subject;

// Frames judged after the burst: the filters ring out well within them.
constexpr int kAfter = 4096;

class FilterInputPath : public ::testing::TestWithParam<Subject> {};

// Every filter, the direct filter through the effect that hands it its values.
TEST_P(FilterInputPath, BurstsThroughBlockprocessPlayAsTwinGivenZeros)
{
    EXPECT_TRUE(fxtest::burstsPlayAsTwinGivenZeros(GetParam(), Entry::Mixed, kAfter));
}

// The analog filter has no mix (it takes every value and plays fully wet): its one way in
// is blockprocess, which the recovery test's bursts judge.
TEST_P(FilterInputPath, BurstsAtAMixOfZeroPlayAsTwinGivenZeros)
{
    if (GetParam().mix && GetParam().name != "AnalogFilter") {
        EXPECT_TRUE(fxtest::burstsPlayAsTwinGivenZeros(GetParam(), Entry::Bypassed, kAfter));
    }
}

// The direct filter's only way in is its wet entry; the effects have none of their own.
TEST_P(FilterInputPath, BurstsThroughBlockprocessWetPlayAsTwinGivenZeros)
{
    if (GetParam().name.rfind("DirectFilter", 0) == 0) {
        EXPECT_TRUE(fxtest::burstsPlayAsTwinGivenZeros(GetParam(), Entry::WetOnly, kAfter));
    }
}

INSTANTIATE_TEST_SUITE_P(Library, FilterInputPath, ::testing::ValuesIn(flttest::filterSubjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

}  // namespace
