// Every gate-triggered effect plays bit for bit what it played before its guards for
// values inside 0..1, steady and changing (directions, sizes, the gate itself and every
// other index and the mix among them): a short seeded run of each, its gate opened at the
// start, hashes as its row of the table. A guard that fires inside the range changes the
// hash.
// Each run's peak also stays within four times the loudest level of the sets of values it
// visits, each held over the same input (HeldLevel.h), so that no row keeps a runaway.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "tests/QLLib/effects/HeldLevel.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using pins::OutputPins;
using pins::Pin;

// A short bar (240 beats per minute at 22050 Hz) keeps the buffers small; the tape's
// rings hold about 21 seconds at any rate, so it runs at the lowest rate. The looper takes
// the library's default list, "Off" first and entries past a bar.
std::vector<Pin> looperPins()
{
    std::vector<Pin> s;
    for (const looptest::Maker& m : looptest::makers()) {
        const auto make = m.make;
        QLPowerSyncList* list = m.name == "QLLooperX" ? getDefaultPowerSyncList() : nullptr;
        Pin p{m.name, [make, list](QLSystemInfo& i) { return make(i, list); }};
        p.sampleRate = m.name == "QLTapeFingerX" ? 11050.0f : 22050.0f;
        p.bpm = 240.0;
        p.gate = m.gate;
        s.push_back(p);
    }
    return s;
}

// The output of the code before its guards, one row per class.
const pins::Row kLooperPins[] = {
    {"QLLooperX", 0x60800a56ebd4f303ull},  // RMS 0.3085
    {"QLLooperX2", 0xb484175ee17a315cull},  // RMS 0.3531
    {"QLRepeater", 0xc68dfddd0c8f3c20ull},  // RMS 0.2768
    {"QLReverserX", 0xd993850f4e0020ffull},  // RMS 0.2340
    {"QLReverserX2", 0xa9ae045380cd0a00ull},  // RMS 0.2875
    {"QLBeatStretcher", 0x612ce363df5e5328ull},  // RMS 0.4009
    {"QLScratchLooper", 0xa6ccc5871e721637ull},  // RMS 0.2831
    {"QLTapeFingerX", 0x3bcdefcda0025c81ull},  // RMS 0.2454
    {"QLVinyl", 0xecc987e0acddfd70ull},  // RMS 0.2507
};

TEST_P(OutputPins, SeededRunHashesAsPinned)
{
    heldlevel::expectPinnedWithinHeld(GetParam(), kLooperPins);
}

INSTANTIATE_TEST_SUITE_P(Loopers, OutputPins, ::testing::ValuesIn(looperPins()), pins::pinName);

}  // namespace
