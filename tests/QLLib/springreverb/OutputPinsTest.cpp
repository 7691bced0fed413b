// The spring reverb plays bit for bit what it played before its guards for values inside
// 0..1, steady and changing (every index and the mix): a short seeded run hashes as its
// row of the table. A guard that fires inside the range changes the hash.
#include <gtest/gtest.h>

#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/OutputPins.h"

namespace {

using pins::OutputPins;
using pins::Pin;

std::vector<Pin> springPins()
{
    // Index 4 of setParameter hands its value to setdrywet: the mix is set that way only.
    return {{"QLSpringTime", [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); }}};
}

// The output of the code before its guards.
const pins::Row kSpringPins[] = {
    {"QLSpringTime", 0xfdfb945ffd6dca22ull},  // RMS 0.1822
};

TEST_P(OutputPins, SeededRunHashesAsPinned)
{
    pins::expectPinned(GetParam(), kSpringPins);
}

INSTANTIATE_TEST_SUITE_P(SpringReverb, OutputPins, ::testing::ValuesIn(springPins()), pins::pinName);

}  // namespace
