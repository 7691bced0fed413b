// Every basic effect given any value a caller can send (each index and the mix alone over
// the hostile grid, pairs of them over the hostile pair set): its output stays finite
// while the values are set, and once they are set back it sounds again like a twin that
// never got them, without a reset. The named rows below are the faults these cases found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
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
#include "QLLib/foundation/QLLIB.h"
#include "tests/QLLib/effects/RecoveryJudge.h"
#include "tests/QLLib/effects/RecoverySubjects.h"

namespace {

using fxtest::RecoveryPlan;
using fxtest::Setting;
using fxtest::Subject;

// The looper as its owner drives it: every block's input goes to its recorder first.
class RecordingLoop : public QLLoop {
public:
    explicit RecordingLoop(QLSystemInfo& info) : QLLoop(1, notes().data(), info) {}
    void blockprocess(float* left, float* right, int n) override
    {
        blockcontinuescall(left, right, n);
        QLLoop::blockprocess(left, right, n);
    }
    static std::vector<float>& notes()
    {
        static std::vector<float> t = [] {
            std::vector<float> v(129);
            for (int n = 0; n < 129; ++n)
                v[(size_t)n] = 440.0f * std::pow(2.0f, ((float)n - 69.0f) / 12.0f);
            return v;
        }();
        return t;
    }
};

// The amp's parameters act per call, like modulation: its owner sets them every period.
void everyPeriod(QLEffect& fx, int)
{
    for (int i = 0; i < fx.numParams; ++i)
        fx.setParameter((unsigned int)i, fx.values[i]);
}

RecoveryPlan shortPlan()
{
    RecoveryPlan p;
    p.warm = 1024;
    p.hold = 2048;
    p.settle = 2048;
    p.judged = 2048;
    return p;
}

RecoveryPlan longPlan(int settle)
{
    RecoveryPlan p = shortPlan();
    p.settle = settle;
    return p;
}

std::vector<Subject> subjects()
{
    std::vector<Subject> s;
    auto add = [&](const std::string& name, int attribute, std::function<QLEffect*(QLSystemInfo&)> make,
                   RecoveryPlan plan) { s.push_back({name, attribute, std::move(make), plan, true}); };
    RecoveryPlan amp = shortPlan();
    amp.onPeriod = everyPeriod;
    // A pan at 1 (a value inside 0..1) silences the right channel by its law.
    amp.silentBlocksAllowed = true;
    add("Amp", -1000, [](QLSystemInfo& i) { return new QLAmp(1, i); }, amp);
    add("EQ", -1000, [](QLSystemInfo& i) { return new QLEQ(1, i); }, shortPlan());
    // A far pitch moves the read offset, which runs on at the same step once set back: the
    // taps read from another point of the span than the twin's for good.
    RecoveryPlan pitcher = shortPlan();
    pitcher.sameSamples = false;
    add("Pitcher", -1000, [](QLSystemInfo& i) { return new QLPitcher(1, i); }, pitcher);
    add("Btest", -1000, [](QLSystemInfo& i) { return new QLBtest(1, nullptr, i); }, shortPlan());
    add("Reverb", -1000, [](QLSystemInfo& i) { return new QLReverb(1, i); }, longPlan(44100));
    // A far mix scales the tank's input and its output at once: the output takes the new
    // gain at once, the tank's own build-up to it lasts about a third of a second, which the
    // judge of growth must not take for a loop running away.
    RecoveryPlan reverb2 = longPlan(44100);
    reverb2.hold = 16384;
    add("Reverb2", -1000, [](QLSystemInfo& i) { return new QLReverb2(1, i); }, reverb2);
    // The lo-fi draws its noise from the library's shared generator: seeded from the frame
    // at every period, the effect and its twin draw the same noise. Without a hold (SampleRate
    // 0) no hold grid's phase outlives a far SampleRate.
    // A far Noise drives the distorted copy's high-pass stage far, which decays by its own
    // law for about a third of a second.
    RecoveryPlan lofi = longPlan(22050);
    lofi.onPeriod = [](QLEffect&, int frame) { QLLIB::setRandStart(1 + frame); };
    s.push_back({"Lofi", -1000, [](QLSystemInfo& i) { return new QLLofi(1, i); }, lofi, true, {{1, 0.0f}}});
    for (int a : {0, 2})
        add("SVFFilter" + std::to_string(a), a, [](QLSystemInfo& i) { return new QL3StateFilter(1, i); }, shortPlan());
    // A far rate moves the LFO phase (and the chorus's LFO stands while its mix is at 0 or
    // below): once set back it sweeps as the twin's does, from another point of its cycle.
    RecoveryPlan lfo = longPlan(8192);
    lfo.sameSamples = false;
    for (int a : {0, 1}) {
        add("Flanger" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLFlanger(1, i); }, lfo);
        add("Chorus" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLChorus(1, i); }, lfo);
        add("Phaser" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLPhaser(1, i, nullptr); }, lfo);
    }
    for (int a : {0, 1, 2}) {
        // A short echo (at 480 bpm 25 ms free, a 1/128 synchronised, a low note) lets what the
        // hostile values left die away within the settle.
        // Free and note times glide: the read position changes speed until it reaches the
        // new distance, which takes the glide to a long time (nearly stopping the read) about
        // 10,000 frames, and the read step keeps its last value once there, so that the echo
        // hunts around its distance for good (its tempo-synchronised time is set at once).
        RecoveryPlan delay = longPlan(22050);
        if (a != 1) {
            delay.hold = 32768;
            delay.sameSamples = false;
        }
        s.push_back({"Delay" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLDelay(1, i); }, delay, true,
                     {{0, a == 1 ? 0.3f : 0.05f}}, 480.0});
        // Direction 1 plays it at full speed. At 480 bpm the loop (882 frames free at Size 0.2, a 1/16 synchronised) wraps while the
        // values are set; it plays what it captured after the trigger, which no value changes.
        RecoveryPlan loop = shortPlan();
        loop.hold = 6144;
        // The loop stands while its mix is at 0 or below, and a far Size or Direction moves
        // its read position: once back it plays its loop from another point.
        loop.sameSamples = false;
        s.push_back({"Loop" + std::to_string(a), a, [](QLSystemInfo& i) { return new RecordingLoop(i); }, loop, true,
                     {{0, a == 1 ? 0.4f : 0.2f}, {1, 1.0f}}, 480.0});
    }
    return s;
}

class EffectRecovery : public ::testing::TestWithParam<Subject> {};

TEST_P(EffectRecovery, EachIndexAndTheMixAloneOverTheGrid)
{
    EXPECT_TRUE(fxtest::singlesRecover(GetParam()));
}

TEST_P(EffectRecovery, PairsOfIndicesOverThePairSet)
{
    EXPECT_TRUE(fxtest::pairsRecover(GetParam()));
}

TEST_P(EffectRecovery, EveryIndexAtOnce)
{
    EXPECT_TRUE(fxtest::allRecover(GetParam(), fxtest::everyIndexAtOnce(fxtest::indicesOf(GetParam()), 8)));
}

// Bursts of input samples (not a number, the infinities, loud finite passages) at four
// seeded settings inside 0..1: nothing that is not finite is handed out, the burst's ring
// never grows and, once the input is ordinary again, the effect plays as its twin does.
TEST_P(EffectRecovery, InputBursts)
{
    EXPECT_TRUE(fxtest::burstsRecover(GetParam(), 4));
}

// How many distinct values a sweep takes over a second of noise once a far Rate (held for
// a second) is set back to 0.5: an LFO whose phase a far rate took out of its cycle, where
// its single wrap never brings it back, stands still for good.
template <class Effect, class Read>
size_t sweepAfterFarRate(float farRate, Read read)
{
    TimeBase tb;
    Effect fx(1, tb.info, nullptr);
    fx.prepare();
    for (int i = 0; i < fx.numParams; ++i)
        fx.setParameter((unsigned int)i, 0.5f);
    fx.setdrywet(1.0f);
    std::vector<float> l = fxtest::noise(44100, 7u), r = fxtest::noise(44100, 8u);
    fx.setParameter(0, farRate);
    std::vector<float> a = l, b = r;
    fxtest::run(fx, a.data(), b.data(), 44100);
    fx.setParameter(0, 0.5f);
    std::vector<float> seen;
    for (int at = 0; at + 16 <= 44100; at += 16) {
        fxtest::run(fx, l.data() + at, r.data() + at, 16);
        seen.push_back(read(fx));
    }
    std::sort(seen.begin(), seen.end());
    return (size_t)(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// The flanger's constructor takes no sync list: the same signature through a wrapper.
struct FlangerUnderTest : QLFlanger {
    FlangerUnderTest(int id, QLSystemInfo& info, QLPowerSyncList*) : QLFlanger(id, info) {}
};

TEST(EffectRecoveryFaults, LfosSweepAgainOnceAFarRateIsSetBack)
{
    // Rate 1e30: the flanger's phase stood at 2e28, where its sine is not a number.
    EXPECT_GT(sweepAfterFarRate<FlangerUnderTest>(1e30f, [](QLFlanger& f) { return (float)f.delayL; }), 20u);
    // Rate 1.0001: a period just below 0 s stepped the phaser's phase far below -pi, where
    // no wrap brought it back.
    EXPECT_GT(sweepAfterFarRate<QLPhaser>(1.0001f, [](QLPhaser& p) { return p.coefL[0]; }), 20u);
}

INSTANTIATE_TEST_SUITE_P(Library, EffectRecovery, ::testing::ValuesIn(subjects()),
                         [](const ::testing::TestParamInfo<Subject>& info) { return info.param.name; });

// The faults the grids found, each as the value (or pair) that showed it.
struct Fault {
    const char* what;
    const char* subject;
    std::vector<Setting> hostile;
    int hold;  // frames the values stay set (0: the subject's own plan)
};

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(EffectRecoveryFaults, EachFoundFaultRecovers)
{
    const std::vector<Fault> faults = {
        {"a mix above 1 gave a dry gain that is not a number", "EQ", {{-1, 1.5f}}, 0},
        {"a mix below 0 gave a wet gain that is not a number", "Pitcher", {{-1, -0.25f}}, 0},
        {"the amp's level ran to infinity and stayed not a number", "Amp", {{0, kInf}}, 0},
        {"a pan outside 0..1 gave a channel gain that is not a number", "Amp", {{1, -1.0f}}, 0},
        {"an equaliser gain of 1e30 overflowed the second stage", "EQ", {{1, 1e30f}}, 0},
        {"the reverb's Size past 1.07 drove its combs past a loop gain of 1", "Reverb", {{0, 1e18f}}, 0},
        {"the reverb's Damp past 2.5 put the comb's low-pass pole outside the circle", "Reverb", {{2, 3.0f}}, 0},
        {"a reverb Strength not a number stayed in the high-pass", "Reverb", {{1, kNaN}}, 0},
        {"the second reverb's wet gain of 1e18 filled the tank for many seconds", "Reverb2", {{-1, 1e18f}}, 0},
        {"the second reverb's wet gain not a number stayed in its ramp", "Reverb2", {{-1, kNaN}}, 0},
        {"a lo-fi step of infinity quantised to not a number", "Lofi", {{0, kInf}}, 0},
        {"the lo-fi's noise of 1e30 overflowed", "Lofi", {{2, 1e30f}}, 0},
        {"the filter's Cutoff 1.5 gave a step outside the stable region", "SVFFilter0", {{0, 1.5f}}, 0},
        {"the filter's Resonance not a number gave a damping that is not a number", "SVFFilter2", {{1, kNaN}}, 0},
        {"the flanger's Feedback 25 drove its loop past a gain of 1", "Flanger0", {{1, 25.0f}}, 0},
        {"the chorus's Rate of 1e18 took the LFO phase to infinity", "Chorus0", {{0, 1e18f}}, 0},
        {"the chorus's Width of infinity read the shape at not a number", "Chorus1", {{3, kInf}}, 0},
        {"the phaser's Feedback 2 drove its loop past a gain of 1", "Phaser0", {{1, 2.0f}}, 0},
        {"the phaser's mix not a number stayed in its wet ramp", "Phaser1", {{-1, kNaN}}, 0},
        {"the delay's Feedback not a number stayed in the line", "Delay0", {{1, kNaN}}, 0},
        {"the delay's Width of infinity mixed the echoes to not a number", "Delay2", {{2, kInf}}, 0},
        {"the looper's Direction of -infinity read the crossfade at infinity", "Loop1", {{1, -kInf}}, 0},
        // Seen by the sanitized build: sums past the int range.
        {"the lo-fi's SampleRate of -1e30 counted its hold down from the bottom of the int range", "Lofi", {{1, -1e30f}}, 0},
        {"the flanger's Depth of 1e30 added its swing to the offset past the int range", "Flanger0", {{2, 1e30f}}, 0},
        {"the looper's Size of 1e30 added one to the top of the int range", "Loop0", {{0, 1e30f}}, 0},
        {"the looper's Direction of 1e30 left the read position far outside the loop", "Loop0", {{1, 1e30f}}, 0},
    };
    const std::vector<Subject> all = subjects();
    for (const Fault& f : faults) {
        for (const Subject& s : all) {
            if (s.name != f.subject)
                continue;
            Subject run = s;
            if (f.hold > 0)
                run.plan.hold = f.hold;
            EXPECT_TRUE(fxtest::oneCase(run, f.hostile)) << f.what;
        }
    }
}


}  // namespace
