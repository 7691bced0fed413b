// Every basic effect given any value a caller can send (each index and the mix alone over
// the hostile grid, pairs of them over the hostile pair set): its output stays finite
// while the values are set, and once they are set back it sounds again like a twin that
// never got them, without a reset. The named rows below are the faults these cases found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
#include "tests/QLLib/effects/RecordingLoop.h"
#include "tests/QLLib/effects/RecoveryJudge.h"
#include "tests/QLLib/effects/RecoverySubjects.h"

namespace {

using fxtest::RecoveryPlan;
using fxtest::Setting;
using fxtest::Subject;
using fxtest::TimeBase;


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
    // The reverbs' Size stays at 0.5 under the seeded settings of the input bursts: a
    // burst of 1000 rings 66 dB over the noise, and at the top Sizes the tank's law takes
    // many seconds to bring that below the twin's tail (about 1.5 s at 0.5).
    s.push_back({"Reverb", -1000, [](QLSystemInfo& i) { return new QLReverb(1, i); }, longPlan(88200), true,
                 {{0, 0.5f}}});
    // A far mix scales the tank's input and its output at once: the output takes the new
    // gain at once, the tank's own build-up to it lasts about a third of a second, which the
    // judge of growth must not take for a loop running away. The tank then holds up to 60 dB
    // over its usual level, which takes about 1.5 s to fall below the twin's tail.
    RecoveryPlan reverb2 = longPlan(88200);
    reverb2.hold = 16384;
    s.push_back({"Reverb2", -1000, [](QLSystemInfo& i) { return new QLReverb2(1, i); }, reverb2, true, {{0, 0.5f}}});
    // The lo-fi draws its noise from the library's shared generator: seeded from the frame
    // at every period, the effect and its twin draw the same noise. Without a hold (SampleRate
    // 0) no hold grid's phase outlives a far SampleRate.
    // A far Noise drives the distorted copy's high-pass stage far, which decays by its own
    // law for about a third of a second.
    RecoveryPlan lofi = longPlan(22050);
    lofi.onPeriod = [](QLEffect&, int frame) { QLLIB::setRandStart(1 + frame); };
    s.push_back({"Lofi", -1000, [](QLSystemInfo& i) { return new QLLofi(1, i); }, lofi, true, {{1, 0.0f}}});
    // A far Resonance (damping 0.01) or a burst of 1000 into a low cutoff rings by the
    // stage's law for a few thousand frames.
    for (int a : {0, 2})
        add("SVFFilter" + std::to_string(a), a, [](QLSystemInfo& i) { return new QL3StateFilter(1, i); },
            longPlan(11025));
    // A far rate moves the LFO phase (and the chorus's LFO stands while its mix is at 0 or
    // below): once set back it sweeps as the twin's does, from another point of its cycle.
    RecoveryPlan lfo = longPlan(8192);
    lfo.sameSamples = false;
    for (int a : {0, 1}) {
        add("Flanger" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLFlanger(1, i); }, lfo);
        add("Chorus" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLChorus(1, i); }, lfo);
        // A far Feedback holds the loop gain at 1, where the all-pass chain (a gain of 1 at
        // every frequency) integrates what it is fed: its level wanders as a random walk
        // does (up to six times between the judged eighths of the hold; over 20 s it
        // wanders between 25 and 200 times the input's level), without running away.
        RecoveryPlan phaser = lfo;
        phaser.growth = 8.0;
        add("Phaser" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLPhaser(1, i, nullptr); }, phaser);
    }
    for (int a : {0, 1, 2}) {
        // A short echo (at 480 bpm 25 ms free, a 1/128 synchronised, a low note) lets what the
        // hostile values left die away within the settle.
        // Free and note times glide: the read position changes speed until it reaches the
        // new distance, which takes the glide to a long time (nearly stopping the read) about
        // 10,000 frames, and the read step keeps its last value once there, so that the echo
        // hunts around its distance for good (its tempo-synchronised time is set at once).
        RecoveryPlan delay = longPlan(22050);
        // From the values at 0.5 to the short echo the read glides for about 3,000 frames
        // in the note mode before it sounds: the hostile values come once the echo plays.
        delay.warm = 4096;
        if (a != 1) {
            delay.hold = 32768;
            delay.sameSamples = false;
        }
        s.push_back({"Delay" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLDelay(1, i); }, delay, true,
                     {{0, a == 1 ? 0.3f : 0.05f}}, 480.0});
        // Direction 1 plays it at full speed. At 480 bpm the loop (882 frames free at Size 0.2, a 1/16 synchronised) wraps while the
        // values are set; it plays what it captured after the trigger, which no value changes.
        // XFade comes again after Size: its length is a share of the loop as it stands then.
        RecoveryPlan loop = shortPlan();
        loop.hold = 6144;
        // The capture that prepare() starts fills two bars (a second at 480 bpm): until it
        // has, a far Direction reads ahead of it into silence that no twin plays.
        loop.warm = 45056;
        // The loop stands while its mix is at 0 or below, and a far Size or Direction moves
        // its read position: once back it plays its loop from another point.
        loop.sameSamples = false;
        s.push_back({"Loop" + std::to_string(a), a, [](QLSystemInfo& i) { return new fxtest::RecordingLoop(i); }, loop, true,
                     {{0, a == 1 ? 0.4f : 0.2f}, {1, 1.0f}, {2, 0.5f}}, 480.0});
    }
    return s;
}

class EffectRecovery : public ::testing::TestWithParam<Subject> {};

TEST_P(EffectRecovery, EachIndexAndTheMixAloneOverTheGrid)
{
    EXPECT_TRUE(fxtest::singlesRecover(GetParam()));
}

// The indices whose law multiplies the output by the value (a weight or gain of the wet
// path) in each subject that has them.
std::vector<int> outputWeights(const std::string& name)
{
    if (name == "EQ")
        return {0, 1, 2};
    if (name == "Lofi")
        return {3};
    if (name.rfind("SVFFilter", 0) == 0)
        return {2};
    return {};
}

// Whether a case sets the mix and an output weight both at the values' reach: the wet
// gain and the weight multiply past the float range, so the law itself is not finite and
// the output is silence wherever it overflows. Such a case is judged finite while set and
// as its twin once back, but not for growth or silenced blocks while set.
bool pastTheFloats(const std::string& name, const std::vector<Setting>& c)
{
    bool mix = false, weight = false;
    for (const Setting& x : c) {
        const bool far = !(std::fabs(x.value) < 1e30f);
        if (x.index < 0)
            mix = mix || (far && x.value == x.value);
        for (int w : outputWeights(name))
            weight = weight || (x.index == w && far && x.value == x.value);
    }
    return mix && weight;
}

TEST_P(EffectRecovery, PairsOfIndicesOverThePairSet)
{
    const Subject& s = GetParam();
    if (outputWeights(s.name).empty()) {
        EXPECT_TRUE(fxtest::pairsRecover(s));
        return;
    }
    // The shared pairs (fxtest::pairsRecover), split by whether their law stays finite.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float mixed[][2] = {{inf, -inf}, {-inf, inf}, {nan, 1e30f}, {1e30f, -4.0f}, {-4.0f, -1e30f}, {4.0f, inf}};
    const std::vector<int> idx = fxtest::indicesOf(s);
    std::vector<std::vector<Setting>> finite, overflowing;
    for (size_t a = 0; a < idx.size(); ++a)
        for (size_t b = a + 1; b < idx.size(); ++b) {
            std::vector<std::vector<Setting>> cases;
            for (float v : fxtest::hostilePairSet())
                cases.push_back({{idx[a], v}, {idx[b], v}});
            for (const auto& m : mixed)
                cases.push_back({{idx[a], m[0]}, {idx[b], m[1]}});
            for (const std::vector<Setting>& c : cases)
                (pastTheFloats(s.name, c) ? overflowing : finite).push_back(c);
        }
    EXPECT_TRUE(fxtest::allRecover(s, finite));
    Subject loose = s;
    loose.plan.silentBlocksAllowed = true;
    loose.plan.growth = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(fxtest::allRecover(loose, overflowing));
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
    const Subject& s = GetParam();
    if (s.name != "Btest") {
        EXPECT_TRUE(fxtest::burstsRecover(s, 4));
        return;
    }
    // The test effect touches no sample: it hands back every burst bit for bit.
    for (const fxtest::Burst& b : fxtest::hostileBursts()) {
        TimeBase t;
        std::unique_ptr<QLEffect> fx = fxtest::readied(s, t.info);
        std::vector<float> l = fxtest::noise(256, 1u), r = fxtest::noise(256, 2u);
        for (int i = 64; i < 64 + b.length; ++i) {
            if (b.channel != 1)
                l[(size_t)i] = b.value;
            if (b.channel != 0)
                r[(size_t)i] = b.value;
        }
        std::vector<float> inL = l, inR = r;
        fxtest::run(*fx, l.data(), r.data(), 256);
        EXPECT_EQ(std::memcmp(l.data(), inL.data(), l.size() * 4), 0) << fxtest::describe(b);
        EXPECT_EQ(std::memcmp(r.data(), inR.data(), r.size() * 4), 0) << fxtest::describe(b);
    }
}

// A second of noise, then silence: from the second second of silence on no output sample
// is subnormal (every tail decays to 0 or keeps an offset above the subnormal range).
TEST_P(EffectRecovery, SilenceAfterASignalMakesNoSubnormalOutput)
{
    const Subject& s = GetParam();
    TimeBase t(44100.0f, s.bpm);
    std::unique_ptr<QLEffect> fx = fxtest::readied(s, t.info);
    std::vector<Setting> base = fxtest::middleSettings(*fx, s.mix);
    base.insert(base.end(), s.base.begin(), s.base.end());
    for (const Setting& b : base)
        fxtest::apply(*fx, b);
    const int frames = 4 * 44100;
    std::vector<float> l = fxtest::noise((size_t)frames, 21u), r = fxtest::noise((size_t)frames, 22u);
    std::fill(l.begin() + 44100, l.end(), 0.0f);
    std::fill(r.begin() + 44100, r.end(), 0.0f);
    int frame = 0;
    fxtest::detail::runPlanned(*fx, l, r, 0, frames, frame, s.plan);
    int subnormal = 0, first = -1;
    for (int i = 2 * 44100; i < frames; ++i)
        for (float x : {l[(size_t)i], r[(size_t)i]})
            if (std::fpclassify(x) == FP_SUBNORMAL && subnormal++ == 0)
                first = i;
    EXPECT_EQ(subnormal, 0) << s.name << ": the first at frame " << first;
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

// A stored far value (values are kept as given) is shown in the room a caller gives for a
// display text and no further: the bytes after it stay as they were.
TEST_P(EffectRecovery, DisplayTextsOfFarValuesKeepToTheirRoom)
{
    const float inf = std::numeric_limits<float>::infinity(), big = std::numeric_limits<float>::max();
    fxtest::TimeBase t;
    std::unique_ptr<QLEffect> fx = fxtest::readied(GetParam(), t.info);
    for (int index = 0; index < fx->numParams; ++index)
        for (float v : {1e30f, -1e30f, big, -big, inf, -inf, std::numeric_limits<float>::quiet_NaN(), -1e9f})
            EXPECT_TRUE(fxtest::textKeepsToItsRoom(*fx, (unsigned int)index, v));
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
