// Every guitar effect and echo reverb plays bit for bit what it played before its guards
// for values inside 0..1, steady and changing (every index and the mix): a short seeded
// run of each hashes as its row of the table. A guard that fires inside the range changes
// the hash.
// Each run's peak also stays within four times the loudest level of the sets of values it
// visits, each held over the same input (HeldLevel.h), so that no row keeps a runaway.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace {

using pins::OutputPins;
using pins::Pin;

std::vector<Pin> guitarPins()
{
    std::vector<Pin> s;
    for (const guitartest::Kind& k : guitartest::allKinds())
        s.push_back({k.name, k.make});
    s.push_back({"RevPelkarEco", [](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); }});
    s.push_back({"RevPelkarEcoShot", [](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); }});
    return s;
}

// The output of the code before its guards, one row per class. The wah pedal's row was
// renewed when its switches were kept from pumping the resonator: the run's values jump
// every few control periods, and a jump that would raise the ring by more than the pedal
// allows is scaled down (steady pedals and sweeps keep their bits, see WahsTest). The first
// echo reverb's row was renewed when a lane whose damping reaches 1 (a short decay with a
// low reflectivity, which the run's values reach) let its state fade instead of holding it
// for good, and again when a switch of the damping had to be paid for by what the lanes
// lost: the run's values jump every few control periods into and out of those lanes.
const pins::Row kGuitarPins[] = {
    {"QLModelAmpA", 0x089e2cf0a644471bull},  // RMS 0.3106
    {"QLMetalAmp", 0xbd8ee7d153064afbull},  // RMS 0.4131
    {"QLAutoWah", 0xf53cbd9a2a6c708bull},  // RMS 0.2889
    {"QLPhaseWah", 0x4d82c4f627ad9ad7ull},  // RMS 0.4064
    {"QLCryBaby", 0xa3514eae982f2533ull},  // RMS 0.2181
    {"QLPhaser2", 0xf12853f351676507ull},  // RMS 0.3440
    {"QLShepherdPhaser_", 0x57f1f0ceaba0a12full},  // RMS 0.3410
    {"QLTone", 0x95595c13fe0d1827ull},  // RMS 0.3263
    {"QLChorusX", 0x5ad1852e8dc48c08ull},  // RMS 0.3907
    {"QLChorusXStereo", 0x728c2db7b59752c5ull},  // RMS 0.3393
    {"RevPelkarEco", 0x83c1c23b1b09eef2ull},  // RMS 0.2356
    {"RevPelkarEcoShot", 0x6254e58c29e55c5aull},  // RMS 0.2150
};

TEST_P(OutputPins, SeededRunHashesAsPinned)
{
    heldlevel::expectPinnedWithinHeld(GetParam(), kGuitarPins);
}

// The echo reverbs' pinned runs keep no runaway: each peak stands within a few times the
// loudest set of values the run visits, held.
TEST(OutputPinsHeld, EchoReverbRunsStayWithinTheirValuesHeld)
{
    const auto mixOf = [](QLEffect& fx) {
        if (RevPelkarEco* e = dynamic_cast<RevPelkarEco*>(&fx))
            return e->net.drywetValue;
        return dynamic_cast<RevPelkarEcoShot&>(fx).net.drywetValue;
    };
    for (const Pin& p : guitarPins())
        if (p.name.rfind("RevPelkarEco", 0) == 0)
            heldlevel::expectPinWithinHeld(p, [&](QLEffect& fx) { return heldlevel::standing(fx, mixOf(fx)); });
}

INSTANTIATE_TEST_SUITE_P(Guitar, OutputPins, ::testing::ValuesIn(guitarPins()), pins::pinName);

}  // namespace
