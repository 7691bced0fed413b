// Every basic effect, in each attribute it runs in, plays bit for bit what it played
// before its guards for values inside 0..1, steady and changing (the chorus's "Lfo Type",
// the delay's and looper's directions and every other index and the mix among them): a
// short seeded run of each hashes as its row of the table. A guard that fires inside the
// range changes the hash.
// Each run's peak also stays within four times the loudest level of the sets of values it
// visits, each held over the same input (HeldLevel.h), so that no row keeps a runaway.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLBtest.h"
#include "QLLib/effects/QLChorus.h"
#include "QLLib/effects/QLDelay.h"
#include "QLLib/effects/QLEQ.h"
#include "QLLib/effects/QLFlanger.h"
#include "QLLib/effects/QLLofi.h"
#include "QLLib/effects/QLLoop.h"
#include "QLLib/effects/QLPhaser.h"
#include "QLLib/effects/QLPitcher.h"
#include "QLLib/effects/QLReverb.h"
#include "QLLib/effects/QLReverb2.h"
#include "tests/QLLib/effects/RecordingLoop.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace {

using pins::OutputPins;
using pins::Pin;


std::vector<Pin> effectPins()
{
    std::vector<Pin> s;
    Pin amp{"Amp", [](QLSystemInfo& i) { return new QLAmp(1, i); }};
    // The amp's values act per call, like modulation: its owner sets them every period.
    amp.onPeriod = [](QLEffect& fx, int) {
        for (int i = 0; i < fx.numParams; ++i)
            fx.setParameter((unsigned int)i, fx.values[i]);
    };
    s.push_back(amp);
    s.push_back({"EQ", [](QLSystemInfo& i) { return new QLEQ(1, i); }});
    s.push_back({"Pitcher", [](QLSystemInfo& i) { return new QLPitcher(1, i); }});
    s.push_back({"Btest", [](QLSystemInfo& i) { return new QLBtest(1, nullptr, i); }});
    s.push_back({"Reverb", [](QLSystemInfo& i) { return new QLReverb(1, i); }});
    s.push_back({"Reverb2", [](QLSystemInfo& i) { return new QLReverb2(1, i); }});
    s.push_back({"Lofi", [](QLSystemInfo& i) { return new QLLofi(1, i); }});
    for (int a : {0, 2})
        s.push_back({"SVFFilter" + std::to_string(a), [](QLSystemInfo& i) { return new QL3StateFilter(1, i); },
                     {{0, a}}});
    for (int a : {0, 1}) {
        s.push_back({"Flanger" + std::to_string(a), [](QLSystemInfo& i) { return new QLFlanger(1, i); }, {{0, a}}});
        s.push_back({"Chorus" + std::to_string(a), [](QLSystemInfo& i) { return new QLChorus(1, i); }, {{0, a}}});
        s.push_back({"Phaser" + std::to_string(a), [](QLSystemInfo& i) { return new QLPhaser(1, i, nullptr); },
                     {{0, a}}});
    }
    // At 480 bpm the tempo-sized lines stay short.
    for (int a : {0, 1, 2}) {
        Pin delay{"Delay" + std::to_string(a), [](QLSystemInfo& i) { return new QLDelay(1, i); }, {{0, a}}};
        delay.bpm = 480.0;
        s.push_back(delay);
        Pin loop{"Loop" + std::to_string(a), [](QLSystemInfo& i) { return new fxtest::RecordingLoop(i); }, {{0, a}}};
        loop.bpm = 480.0;
        s.push_back(loop);
    }
    // The delay's time changes without a glide.
    for (int a : {0, 1}) {
        Pin delay{"Delay" + std::to_string(a) + "_Abrupt", [](QLSystemInfo& i) { return new QLDelay(1, i); },
                  {{0, a}, {-1, 0}}};
        delay.bpm = 480.0;
        s.push_back(delay);
    }
    return s;
}

// The output of the code before its guards, one row per class.
const pins::Row kEffectPins[] = {
    {"Amp", 0x31a06163447b36d4ull},  // RMS 0.4728
    {"EQ", 0x23d1d34dedbe63c7ull},  // RMS 0.6257
    {"Pitcher", 0xa9a4fa13a8aafd2aull},  // RMS 0.3097
    {"Btest", 0x8e6318ff62a3de34ull},  // RMS 0.3381
    {"Reverb", 0xef44832fa664d75aull},  // RMS 0.2474
    {"Reverb2", 0xff04e9f4a14395f7ull},  // RMS 0.2210
    {"Lofi", 0xd627ae46d4b8fbcaull},  // RMS 0.2917
    {"SVFFilter0", 0xe2a7267ce934a2e2ull},  // RMS 0.4065
    {"SVFFilter2", 0xa730b820603aae9dull},  // RMS 0.3252
    {"Flanger0", 0x8b269b03053464b1ull},  // RMS 0.3058
    {"Chorus0", 0x6049c39524482b0dull},  // RMS 0.2547
    {"Phaser0", 0xb86a30ab96bda997ull},  // RMS 0.3520
    {"Flanger1", 0xabe0c5cd3df76e99ull},  // RMS 0.3405
    {"Chorus1", 0xbb86993dcaa671dcull},  // RMS 0.2428
    {"Phaser1", 0x672dc6f441dbeeddull},  // RMS 0.3372
    {"Delay0", 0x5d4a71e7182c5215ull},  // RMS 0.2757
    {"Loop0", 0x1b303a633923e52bull},  // RMS 0.2601
    {"Delay1", 0x3e0ba1412675db03ull},  // RMS 0.3376
    // Renewed: the 101st frame of each Size jump no longer weighs the old output by -0.01
    // and the new one by 1.01 (before, 0x33cc1714575e4c4e).
    {"Loop1", 0xd98e21e54cea5ac3ull},  // RMS 0.2342
    {"Delay2", 0x6571fbc4c7726c8eull},  // RMS 0.3239
    {"Loop2", 0xe03d8854dd0d3be5ull},  // RMS 0.2667
    {"Delay0_Abrupt", 0x221731a13b306d8aull},  // RMS 0.3007
    {"Delay1_Abrupt", 0xa175bcd5aeb51f3aull},  // RMS 0.4276
};

TEST_P(OutputPins, SeededRunHashesAsPinned)
{
    heldlevel::expectPinnedWithinHeld(GetParam(), kEffectPins);
}

INSTANTIATE_TEST_SUITE_P(Effects, OutputPins, ::testing::ValuesIn(effectPins()), pins::pinName);

// The state-variable filter's pinned runs keep no runaway: each peaks within four times the
// loudest level of the values it visits, held.
TEST(OutputPinsHeld, SVFFilterPeaksNearItsValuesHeld)
{
    for (const Pin& p : effectPins()) {
        if (p.name.rfind("SVFFilter", 0) != 0)
            continue;
        heldlevel::expectPeakWithinHeld(
            p, [](QLSystemInfo& i, const std::shared_ptr<heldlevel::Visited>& record, const std::vector<float>* hold) {
                return new heldlevel::Watched<QL3StateFilter>(record, hold, 1, i);
            });
    }
}

}  // namespace
