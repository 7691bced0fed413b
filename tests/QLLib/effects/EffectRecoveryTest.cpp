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
#include "tests/QLLib/effects/EffectSubjects.h"
#include "tests/QLLib/effects/RecordingLoop.h"
#include "tests/QLLib/effects/RecoveryJudge.h"
#include "tests/QLLib/effects/RecoverySubjects.h"

namespace {

using fxtest::RecoveryPlan;
using fxtest::Setting;
using fxtest::Subject;
using fxtest::TimeBase;

class EffectRecovery : public ::testing::TestWithParam<Subject> {};

TEST_P(EffectRecovery, EachIndexAndTheMixAloneOverTheGrid)
{
    EXPECT_TRUE(fxtest::singlesRecover(GetParam()));
}

// The indices whose law multiplies the output by the value (a weight or gain of the wet
// path, an amount that scales a part of it) in each subject that has them.
std::vector<int> outputWeights(const std::string& name)
{
    if (name == "EQ")
        return {0, 1, 2};
    if (name == "Lofi")
        return {2, 3};
    if (name.rfind("SVFFilter", 0) == 0 || name.rfind("Delay", 0) == 0 || name.rfind("Phaser", 0) == 0)
        return {2};
    if (name == "Reverb" || name == "Reverb2")
        return {1, 3};
    return {};
}

// Whether a case sets two of the factors that multiply the output (the mix, whose wet gain
// is its square root, and the output weights) far past the range: their product leaves the
// float range, so the law itself is not finite and the output is silence wherever it
// overflows, or finite but as loud as that product. Such a case is judged finite while set
// and as its twin once back, but not for growth, silenced blocks or its peak while set.
bool pastTheFloats(const std::string& name, const std::vector<Setting>& c)
{
    int far = 0;
    for (const Setting& x : c) {
        bool factor = x.index < 0;
        for (int w : outputWeights(name))
            factor = factor || x.index == w;
        far += factor && !(std::fabs(x.value) < 1e15f) && x.value == x.value;
    }
    return far >= 2;
}

// The cases that stay within the floats, judged in full, and those past them, judged
// loosely (pastTheFloats).
::testing::AssertionResult recoverSplit(const Subject& s, const std::vector<std::vector<Setting>>& cases)
{
    std::vector<std::vector<Setting>> finite, overflowing;
    for (const std::vector<Setting>& c : cases)
        (pastTheFloats(s.name, c) ? overflowing : finite).push_back(c);
    const ::testing::AssertionResult inRange = fxtest::allRecover(s, finite);
    if (!inRange)
        return inRange;
    Subject loose = s;
    loose.plan.silentBlocksAllowed = true;
    loose.plan.growth = std::numeric_limits<double>::infinity();
    loose.plan.farPeakOverTwin = std::numeric_limits<double>::infinity();
    return fxtest::allRecover(loose, overflowing);
}

TEST_P(EffectRecovery, PairsOfIndicesOverThePairSet)
{
    const Subject& s = GetParam();
    // The shared pairs (fxtest::pairsRecover), split by whether their law stays finite.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float mixed[][2] = {{inf, -inf}, {-inf, inf}, {nan, 1e30f}, {1e30f, -4.0f}, {-4.0f, -1e30f}, {4.0f, inf}};
    const std::vector<int> idx = fxtest::indicesOf(s);
    std::vector<std::vector<Setting>> cases;
    for (size_t a = 0; a < idx.size(); ++a)
        for (size_t b = a + 1; b < idx.size(); ++b) {
            for (float v : fxtest::hostilePairSet())
                cases.push_back({{idx[a], v}, {idx[b], v}});
            for (const auto& m : mixed)
                cases.push_back({{idx[a], m[0]}, {idx[b], m[1]}});
        }
    EXPECT_TRUE(recoverSplit(s, cases));
}

TEST_P(EffectRecovery, EveryIndexAtOnce)
{
    EXPECT_TRUE(recoverSplit(GetParam(), fxtest::everyIndexAtOnce(fxtest::indicesOf(GetParam()), 8)));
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

INSTANTIATE_TEST_SUITE_P(Library, EffectRecovery, ::testing::ValuesIn(fxtest::effects::subjects()),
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
    const std::vector<Subject> all = fxtest::effects::subjects();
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
