// The filters (the multi-type filter in each type and vowel mode, the classic, the analog, the
// direct filter in each mode) at two settings of their values under every rounding mode a host may
// leave set, with and without flush-to-zero and denormals-are-zero, play as they play rounding to
// nearest: at its level, and ringing on as long after the input stops; none silenced or cleared
// after every call by a check of its output that reads a finite block as not finite.
#include <gtest/gtest.h>

#include "tests/QLLib/filters/FilterSubjects.h"
#include "tests/QLLib/effects/RoundingModes.h"

namespace {

class FilterRoundingModes : public ::testing::TestWithParam<fxtest::Subject> {};

TEST_P(FilterRoundingModes, PlaysAsRoundingToNearest)
{
    EXPECT_TRUE(fxtest::rounding::playAlike(GetParam(), 22050));
}

INSTANTIATE_TEST_SUITE_P(Library, FilterRoundingModes, ::testing::ValuesIn(flttest::filterSubjects()),
                         fxtest::rounding::caseName);

}  // namespace
