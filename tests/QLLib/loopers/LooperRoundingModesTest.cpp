// The gate-triggered effects, each with its gate opened and at two settings of its other values,
// under every rounding mode a host may leave set, with and without flush-to-zero and
// denormals-are-zero, play as they play rounding to nearest: at its level, and ringing on as long
// after the input stops; none cleared after every call by a check of its output that reads a
// finite block as not finite.
#include <gtest/gtest.h>

#include <vector>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "tests/QLLib/effects/RoundingModes.h"
#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

// A bar of 22050 frames (480 beats per minute at 44.1 kHz): every loop and slice is recorded
// and played within the second each run plays.
std::vector<fxtest::Subject> looperSubjects()
{
    std::vector<fxtest::Subject> v;
    for (const looptest::Maker& m : looptest::makers()) {
        QLPowerSyncList* list = m.name == "QLLooperX" ? getDefaultPowerSyncList() : nullptr;
        const auto make = m.make;
        fxtest::Subject s{m.name, -1000, [make, list](QLSystemInfo& i) { return make(i, list); }, {}, true};
        if (m.gate >= 0)
            s.base.push_back({m.gate, 1.0f});
        s.bpm = 480.0;
        v.push_back(s);
    }
    return v;
}

class LooperRoundingModes : public ::testing::TestWithParam<fxtest::Subject> {};

TEST_P(LooperRoundingModes, PlaysAsRoundingToNearest)
{
    EXPECT_TRUE(fxtest::rounding::playAlike(GetParam(), 22050));
}

INSTANTIATE_TEST_SUITE_P(Library, LooperRoundingModes, ::testing::ValuesIn(looperSubjects()),
                         fxtest::rounding::caseName);

}  // namespace
