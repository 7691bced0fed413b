// Every delay and Tamo effect plays bit for bit what it played before its guards for
// values inside 0..1, steady and changing (window types, directions and every other index
// and the mix among them): a short seeded run of each hashes as its row of the table. A
// guard that fires inside the range changes the hash.
// Each run's peak also stays within four times the loudest level of the sets of values it
// visits, each held over the same input (HeldLevel.h), so that no row keeps a runaway.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace {

using pins::OutputPins;
using pins::Pin;

std::vector<Pin> delayPins()
{
    std::vector<Pin> s;
    for (const delaytest::Maker& m : delaytest::everyDelay()) {
        Pin p{m.name, m.make};
        // A "Cutoff" of 0 closes the tonal delay's filter, which now lets go of what it
        // held where it kept it before: that change is meant, so the run keeps it open.
        if (m.name == "TonalDelay")
            p.avoid = [](int index, float value) { return index == 3 && value == 0.0f; };
        s.push_back(p);
    }
    return s;
}

// The output of the code before its guards, one row per class.
const pins::Row kDelayPins[] = {
    {"Delay16", 0xec12174e77e4f791ull},  // RMS 0.2474
    {"PitchDelay", 0xf0124b5a72a6fa8eull},  // RMS 0.2229
    {"DoubleDelay", 0xdbadb1a0571bbbcfull},  // RMS 0.2543
    {"LevelDelay", 0xf37a5625f0ea336bull},  // RMS 0.2034
    {"TonalDelay", 0x1a291d2b84f1bff1ull},  // RMS 0.2114
    {"ReverseDelay", 0x4ccd75474ad2ba89ull},  // RMS 0.2629
    {"FilterDelay", 0x733d5b96c1f66e70ull},  // RMS 0.2574
    {"FilterDelaySynced", 0x97251f6595a66e6aull},  // RMS 0.1839
    {"Flanger", 0x07782decbccd7adfull},  // RMS 0.3186
    {"Chorus", 0x7b470ffc5d7bc14cull},  // RMS 0.3432
    {"Chorus2", 0xd314075429c219f2ull},  // RMS 0.2841
    {"BitCrush", 0xe3674f4d285a795eull},  // RMS 0.3027
    {"BitCrush2", 0xa6418f4dfa40513aull},  // RMS 0.2650
};

TEST_P(OutputPins, SeededRunHashesAsPinned)
{
    heldlevel::expectPinnedWithinHeld(GetParam(), kDelayPins);
}

INSTANTIATE_TEST_SUITE_P(Delays, OutputPins, ::testing::ValuesIn(delayPins()), pins::pinName);

// The filter delay's pinned runs keep no runaway: each peaks within four times the loudest
// level of the values it visits, held.
TEST(OutputPinsHeld, FilterDelayPeaksNearItsValuesHeld)
{
    static delaytest::Lists lists;
    for (const Pin& p : delayPins()) {
        if (p.name != "FilterDelay" && p.name != "FilterDelaySynced")
            continue;
        QLPowerSyncList* list = p.name == "FilterDelay" ? nullptr : &lists.power;
        heldlevel::expectPeakWithinHeld(p, [list](QLSystemInfo& i, const std::shared_ptr<heldlevel::Visited>& record,
                                             const std::vector<float>* hold) {
            return new heldlevel::Watched<QLFilterDelayTamo>(record, hold, 1, i, list);
        });
    }
}

}  // namespace
