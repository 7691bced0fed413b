// The spring reverb plays bit for bit what it played before its guards for values inside
// 0..1, steady and changing (every index and the mix): a short seeded run hashes as its
// row of the table, and the same run with its first values held throughout as another. A
// guard that fires inside the range changes the hash.
#include <gtest/gtest.h>

#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace {

using pins::OutputPins;
using pins::Pin;

std::vector<Pin> springPins()
{
    // Index 4 of setParameter hands its value to setdrywet: the mix is set that way only.
    const auto make = [](QLSystemInfo& i) { return (QLEffect*)new QLSpringTime(1, i, nullptr); };
    pins::Pin steady{"QLSpringTimeSteady", make};
    steady.changing = false;
    return {{"QLSpringTime", make}, steady};
}

// The output of the code before its guards but for the changing run, whose values change
// every few control periods: there "Len" comes back from a fall faster than the fall's swing
// in a trip round the loop, which clears what the lines would read again, and "LoCut" falls
// further than the frames since its last fall have earned, which takes from the low cut's
// state (it hashed 0xfdfb945ffd6dca22, RMS 0.1822, with neither). It was renewed again
// (from 0x5b34d98d777c6d31) when the low cut's credit came to be held to what one fall
// over LoCut's whole range asks (it was 12 nats): its falls come a few periods apart.
// Steady values play as they always did.
const pins::Row kSpringPins[] = {
    {"QLSpringTime", 0xf4ad7fc69e669588ull},        // RMS 0.1630
    {"QLSpringTimeSteady", 0xde670df839bc52cfull},  // RMS 0.1964
};

TEST_P(OutputPins, SeededRunHashesAsPinned)
{
    pins::expectPinned(GetParam(), kSpringPins);
}

// The pinned runs keep no runaway: each peak stands within a few times the loudest set of
// values the run visits, held.
TEST(OutputPinsHeld, SpringRunsStayWithinTheirValuesHeld)
{
    for (const Pin& p : springPins())
        heldlevel::expectPinWithinHeld(
            p, [](QLEffect& fx) { return heldlevel::standing(fx, static_cast<QLSpringTime&>(fx).mixValue); });
}

INSTANTIATE_TEST_SUITE_P(SpringReverb, OutputPins, ::testing::ValuesIn(springPins()), pins::pinName);

}  // namespace
