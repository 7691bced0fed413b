// The guitar effects and echo reverbs at two settings of their values under every rounding mode a
// host may leave set, with and without flush-to-zero and denormals-are-zero, play as they play
// rounding to nearest: at its level, and ringing on as long after the input stops; none silenced or
// cleared after every call by a check of its output that reads a finite block as not finite.
#include <gtest/gtest.h>

#include "tests/QLLib/guitar/GuitarFamily.h"
#include "tests/QLLib/effects/RoundingModes.h"

namespace {

class GuitarRoundingModes : public ::testing::TestWithParam<fxtest::Subject> {};

TEST_P(GuitarRoundingModes, PlaysAsRoundingToNearest)
{
    EXPECT_TRUE(fxtest::rounding::playAlike(GetParam(), 22050));
}

INSTANTIATE_TEST_SUITE_P(Library, GuitarRoundingModes, ::testing::ValuesIn(guitartest::guitarSubjects()),
                         fxtest::rounding::caseName);

}  // namespace
