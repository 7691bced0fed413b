// Whatever values a caller gives the spring reverb, on one index, two or all of them and
// the mix: the output stays finite while they are set, and once
// they are set back the reverb sounds again as a twin that never got them does.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/guitar/GuitarRecoverySupport.h"

namespace {

recoverytest::Subject spring()
{
    const fxtest::RecoveryPlan plan = recoverytest::shortPlan(44100);
    // The mix through setdrywet; index 4 of setParameter hands its value to the same
    // setdrywet, and the judge reads the stored value of each index it is given, which
    // the mix has none of.
    return {"QLSpringTime", {-1, 0, 1, 2, 3}, [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); },
            {{-1, 0.5f}}, plan};
}

TEST(QLSpringTimeRecovery, EachIndexAloneOverTheGrid)
{
    const recoverytest::Subject s = spring();
    recoverytest::judgeCases(s, recoverytest::singleCases(s));
}

TEST(QLSpringTimeRecovery, PairsOfIndices)
{
    const recoverytest::Subject s = spring();
    recoverytest::judgeCases(s, recoverytest::pairCases(s));
}

TEST(QLSpringTimeRecovery, EveryIndexAtOnce)
{
    const recoverytest::Subject s = spring();
    recoverytest::judgeCases(s, recoverytest::allAtOnceCases(s), 1);
}

TEST(QLSpringTimeRecovery, AStateThatOverflowedIsCleared)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {inf, -inf, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(recoverytest::recoversFromOneBadSample(spring(), bad)) << bad;
}

}  // namespace
