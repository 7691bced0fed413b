// The spring reverb at two settings of its values under every rounding mode a host may leave set,
// with and without flush-to-zero and denormals-are-zero, plays as it plays rounding to nearest: at
// its level, and ringing on as long after the input stops; never cleared after every call by a
// check of its output that reads a finite block as not finite.
#include <gtest/gtest.h>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/RoundingModes.h"

namespace {

TEST(SpringRoundingModes, PlaysAsRoundingToNearest)
{
    const fxtest::Subject s{"QLSpringTime", -1000, [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); },
                            {}, true};
    EXPECT_TRUE(fxtest::rounding::playAlike(s, 22050));
}

}  // namespace
