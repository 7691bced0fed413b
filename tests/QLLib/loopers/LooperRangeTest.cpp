// Values outside 0..1 go through each effect's own law: the parameter keeps the value
// given and the field it feeds follows the law. Only a result that would leave an
// effect non-finite or stuck is limited: the slice looper's speed (where its low-pass
// stays stable), the tape's slope exponent (at 0), the tape's and vinyl's mixes and the
// repeater's gains (at 1e30), the repeat looper's sounding counts (no wrap), the
// scratch's phase (on its turn) and the square roots of an equal-power mix that settled
// just outside 0..1. NaN takes a parameter's default, a NaN mix the effect's start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::TimeBase;

const float kInfinity = std::numeric_limits<float>::infinity();

std::unique_ptr<QLEffect> makeNamed(TimeBase& tb, const std::string& name)
{
    for (const looptest::Maker& m : looptest::makers())
        if (m.name == name)
            return std::unique_ptr<QLEffect>(m.make(tb.info, nullptr));
    ADD_FAILURE() << "no effect " << name;
    return nullptr;
}

// Noise through the effect in control periods; true when every output sample is finite.
bool finiteNoise(QLEffect& fx, int frames, uint32_t seed)
{
    std::vector<float> l = fxtest::noise((size_t)frames, seed), r = fxtest::noise((size_t)frames, seed + 1);
    fxtest::run(fx, l.data(), r.data(), frames);
    return fxtest::allFinite(l) && fxtest::allFinite(r);
}

template <class T>
std::function<float(QLEffect&)> fieldOf(float T::*member)
{
    return [member](QLEffect& fx) { return dynamic_cast<T&>(fx).*member; };
}

float grainSizeOf(QLEffect& fx) { return (float)dynamic_cast<QLBeatStretcher&>(fx).grainSize; }

// A parameter that only its later use reads.
std::function<float(QLEffect&)> storedValue(int index)
{
    return [index](QLEffect& fx) { return fx.values[index]; };
}

// Each row: the parameter keeps the value given, and the field it feeds holds what the
// law makes of it (or the limit where the law would not stay finite).
TEST(LooperRange, ParametersKeepTheirLawOutsideTheRange)
{
    const float depth = 44100.0f * 0.175f;
    struct Row {
        const char* effect;
        unsigned int index;
        float value;
        float expected;
        std::function<float(QLEffect&)> field;
    } rows[] = {
        {"QLLooperX", 1, -0.5f, -0.5f, fieldOf(&QLLooperX::readStep)},
        {"QLLooperX", 1, 1.1f, 1.1f, fieldOf(&QLLooperX::readStep)},
        {"QLLooperX", 1, 2.0f, 1.2f, fieldOf(&QLLooperX::readStep)},  // the low-pass's limit
        {"QLLooperX", 1, -kInfinity, -1.2f, fieldOf(&QLLooperX::readStep)},
        {"QLLooperX", 2, 1.5f, 1.5f, fieldOf(&QLLooperX::xfadeAmount)},
        {"QLLooperX", 3, -1.0f, -1.0f * 0.97f + 0.03f, fieldOf(&QLLooperX::decayAmount)},
        {"QLLooperX2", 1, 2.0f, 2.0f * 0.899999f + 0.1f, fieldOf(&QLLooperX2::envelopeShare)},
        {"QLLooperX2", 2, -1.0f, -0.5f, fieldOf(&QLLooperX2::sizeFactor)},
        {"QLLooperX2", 3, 2.0f, 1.5f * 0.3f + 1.0f, fieldOf(&QLLooperX2::pitchFactor)},
        {"QLRepeater", 1, -1.0f, -1.0f, storedValue(1)},  // no pass at the next capture
        {"QLRepeater", 2, 3.0f, 3.0f, storedValue(2)},    // each pass 3 times the last
        {"QLRepeater", 3, 2.0f, 2.0f, fieldOf(&QLRepeater::dryGain)},
        {"QLRepeater", 3, kInfinity, 1e30f, fieldOf(&QLRepeater::dryGain)},
        {"QLReverserX", 1, 2.0f, 2.0f, fieldOf(&QLReverserCore::xfade)},
        {"QLReverserX2", 2, -1.0f, (float)(-1.0 * 0.97 + (double)0.03f), fieldOf(&QLReverserCore::decayAmount)},
        {"QLBeatStretcher", 0, 2.0f, 2.0f, fieldOf(&QLBeatStretcher::amount)},
        {"QLBeatStretcher", 0, -0.5f, -0.5f, fieldOf(&QLBeatStretcher::amount)},
        {"QLBeatStretcher", 2, 2.0f, 2.0f * 0.9f + 0.1f, fieldOf(&QLBeatStretcher::crossfade)},
        {"QLBeatStretcher", 1, 1e30f, 5512.0f, grainSizeOf},  // as long as the history, no wrap
        {"QLScratchLooper", 1, -1.0f, -1.0f, fieldOf(&QLScratchLooper::nextFwdSpin)},
        {"QLScratchLooper", 4, 2.0f, 2.0f, fieldOf(&QLScratchLooper::nextBwdSlope)},
        {"QLTapeFingerX", 1, 1.2f, (1.2f * 0.682f + 0.318f) * 2.2f + 0.3f, fieldOf(&QLTapeFingerX::slopeExponent)},
        {"QLTapeFingerX", 1, -0.1f, (float)(-0.1f * 0.636) * 2.2f + 0.3f, fieldOf(&QLTapeFingerX::slopeExponent)},
        {"QLTapeFingerX", 1, -1.0f, 0.0f, fieldOf(&QLTapeFingerX::slopeExponent)},  // held at 0
        {"QLVinyl", 1, 2.0f, 2.0f * depth, fieldOf(&QLVinyl::depthTarget)},
        {"QLVinyl", 2, -1.0f, -1.0f * 0.284f * 3.5f + 0.5f, fieldOf(&QLVinyl::exponentTarget)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.effect) + " index " + std::to_string(row.index) + " value " +
                     std::to_string(row.value));
        TimeBase tb;
        std::unique_ptr<QLEffect> fx = makeNamed(tb, row.effect);
        fx->setParameter(row.index, row.value);
        EXPECT_EQ(fx->values[row.index], row.value);
        EXPECT_EQ(row.field(*fx), row.expected);
    }
}

// The mix is stored as given (the vinyl's times 0.99), carried at most to 1e30 where it
// mixes linearly; NaN gives the effect's starting mix.
TEST(LooperRange, MixKeepsItsLawOutsideTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const looptest::Maker& m : looptest::makers()) {
        const bool linear = m.name == "QLTapeFingerX" || m.name == "QLVinyl";
        const float scale = m.name == "QLVinyl" ? 0.99f : 1.0f;
        const float start = linear ? 0.0f : 0.70710677f;
        const float infinite = linear ? 1e30f * scale : kInfinity;
        const struct {
            float given, stored;
        } cases[] = {{2.0f, 2.0f * scale}, {-0.5f, -0.5f * scale}, {kInfinity, infinite}, {nan, start}};
        for (const auto& c : cases) {
            SCOPED_TRACE(m.name + " mix " + std::to_string(c.given));
            TimeBase tb;
            std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
            fx->setdrywet(c.given);
            EXPECT_EQ(fx->wetGain, c.stored);
            if (m.name == "QLTapeFingerX" || m.name == "QLScratchLooper") {
                EXPECT_EQ(fx->dryGain, 1.0f - c.stored);
            }
        }
    }
}

// What values outside 0..1 sound like, by the effects' laws.
TEST(LooperRange, ValuesOutsideTheRangeSoundByTheirLaw)
{
    // The tape after its stop, at mix 2: the dry share 1 - 2 turns the input over.
    {
        TimeBase tb;
        QLTapeFingerX tape(1, tb.info, nullptr);  // Time 0: a stop of 459 samples
        tape.setdrywet(2.0f);
        tape.setParameter(2, 1.0f);
        ASSERT_TRUE(finiteNoise(tape, 4096, 3));
        ASSERT_EQ(tape.stopped, 1);
        const std::vector<float> in = fxtest::noise(64, 9);
        std::vector<float> l = in, r = in;
        fxtest::run(tape, l.data(), r.data(), 64);
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_EQ(l[i], -in[i]) << i;
    }
    // The repeater at "Dry" 2 and "Feedback" 2: the input doubled while the slice records,
    // then each pass twice as loud as the one before.
    {
        TimeBase tb;
        QLRepeater rep(1, tb.info, nullptr);
        rep.setParameter(0, 1.0f);  // "1\128T": 459 samples
        rep.setParameter(2, 2.0f);
        rep.setParameter(3, 2.0f);
        rep.setParameter(4, 1.0f);
        const std::vector<float> in = fxtest::noise(464, 4);
        std::vector<float> l = in, r = in;
        fxtest::run(rep, l.data(), r.data(), 464);  // the slice ends in the last block
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(l[i], 2.0f * in[i]) << i;
        std::vector<float> quiet(2 * 459, 0.0f), q2 = quiet;
        fxtest::run(rep, quiet.data(), q2.data(), (int)quiet.size());
        for (size_t j = 0; j < 459; ++j) {
            EXPECT_EQ(quiet[j], in[j]) << j;
            EXPECT_EQ(quiet[459 + j], 2.0f * in[j]) << j;
        }
    }
    // The vinyl at "size" 0 and mix 2: 1.98 of the input one frame late less 0.98 of it.
    {
        TimeBase tb;
        QLVinyl vinyl(1, tb.info, nullptr);
        vinyl.setParameter(1, 0.0f);
        vinyl.setdrywet(2.0f);
        ASSERT_TRUE(finiteNoise(vinyl, 256, 5));
        const std::vector<float> in = fxtest::noise(65, 6);
        std::vector<float> l(in.begin() + 1, in.end()), r = l;
        std::vector<float> first(1, in[0]), f2 = first;
        vinyl.clock();
        vinyl.blockprocess(first.data(), f2.data(), 1);
        fxtest::run(vinyl, l.data(), r.data(), 64);
        const float w = 2.0f * 0.99f;
        EXPECT_EQ(vinyl.wetLevel, w);
        for (size_t k = 0; k < l.size(); ++k)
            EXPECT_NEAR(l[k], w * in[k] + (1.0f - w) * in[k + 1], 1e-6f) << k;
    }
    // The repeat looper at "Env" 2: each repeat sounds on past its length.
    {
        TimeBase tb;
        QLLooperX2 looper(1, tb.info, nullptr);
        looper.setParameter(1, 2.0f);
        looper.setParameter(4, 1.0f);
        EXPECT_EQ(looper.envelopeEnd, (unsigned int)((float)(looper.loopLength - 40) * looper.envelopeShare) + 40u);
        EXPECT_GT(looper.envelopeEnd, looper.loopLength);
    }
}

// The repeat looper's sounding count for a share below 0 or far above 1: no more than
// the fades, or saturated, never wrapped round the 32-bit count.
TEST(LooperRange, RepeatLooperSoundingCountsNeverWrap)
{
    TimeBase tb;
    QLLooperX2 low(1, tb.info, nullptr);
    low.setdrywet(1.0f);
    low.setParameter(1, -1.0f);
    low.setParameter(4, 1.0f);
    EXPECT_EQ(low.envelopeEnd, 40u);
    ASSERT_TRUE(finiteNoise(low, 11200, 1));  // past the second repeat's start
    EXPECT_EQ(low.readRate, 1.0f);
    EXPECT_EQ(low.envelopeEnd, 80u);
    EXPECT_LT(low.repeatPosition, 200u);

    QLLooperX2 high(1, tb.info, nullptr);
    high.setdrywet(1.0f);
    high.setParameter(1, 1e30f);
    high.setParameter(4, 1.0f);
    EXPECT_EQ(high.envelopeEnd, UINT32_MAX);
    EXPECT_TRUE(finiteNoise(high, 4096, 2));
    EXPECT_EQ(high.sustaining, 1);
}

// The repeater's passes at a feedback far beyond 1 stay finite, at most 1e30 loud.
TEST(LooperRange, RepeaterGainStaysFinite)
{
    for (float feedback : {1e30f, kInfinity, -kInfinity}) {
        TimeBase tb;
        QLRepeater rep(1, tb.info, nullptr);
        rep.setParameter(0, 1.0f);   // 459 samples
        rep.setParameter(1, 1e30f);  // as many passes as there are
        rep.setParameter(2, feedback);
        rep.setParameter(3, 1.0f);
        rep.setParameter(4, 1.0f);
        EXPECT_TRUE(finiteNoise(rep, 8 * 459, 3)) << feedback;
        EXPECT_EQ(std::fabs(rep.repeatGain), 1e30f) << feedback;
    }
}

// Spins far outside 0..1 keep the scratch's phase on its turn, so the swing moves again
// as soon as they are set back.
TEST(LooperRange, ScratchPhaseStaysOnItsTurn)
{
    for (float spin : {-1.0f, -3.0f, 1e30f, -1e30f, kInfinity}) {
        SCOPED_TRACE(spin);
        TimeBase tb;
        QLScratchLooper sc(1, tb.info, nullptr);
        sc.setdrywet(1.0f);
        sc.setParameter(1, spin);
        sc.setParameter(3, spin);
        sc.setParameter(5, 1.0f);
        for (int block = 0; block < 64; ++block) {
            ASSERT_TRUE(finiteNoise(sc, 64, 10 + block));
            ASSERT_TRUE(sc.phase >= 0.0f && sc.phase < 6.2831855f) << sc.phase;
        }
        sc.setParameter(1, 0.5f);
        sc.setParameter(3, 0.5f);
        ASSERT_TRUE(finiteNoise(sc, 2048, 5));
        const float before = sc.phase;
        ASSERT_TRUE(finiteNoise(sc, 64, 6));
        EXPECT_NE(sc.phase, before);
        EXPECT_TRUE(sc.phase >= 0.0f && sc.phase < 6.2831855f) << sc.phase;
    }
}

// A mix target just above 1 or below 0 puts the smoothed share there once the clock's
// step is too small; the equal-power gains stay real.
TEST(LooperRange, EqualPowerMixJustOutsideTheRange)
{
    for (const looptest::Maker& m : looptest::makers()) {
        if (m.name == "QLTapeFingerX" || m.name == "QLVinyl" || m.name == "QLRepeater")
            continue;  // linear mixes, or none
        for (float mix : {1.0000001f, -1e-7f}) {
            SCOPED_TRACE(m.name + " mix " + std::to_string(mix));
            TimeBase tb;
            std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
            ASSERT_TRUE(finiteNoise(*fx, 1024, 1));
            fx->setdrywet(mix);
            fx->setParameter((unsigned int)m.gate, 1.0f);
            EXPECT_TRUE(finiteNoise(*fx, 2048, 2));
        }
    }
}

// An infinite "size" or "slope" on the vinyl, then a value in range again: the depth or
// the exponent, not finite meanwhile, glides back onto its target.
TEST(LooperRange, VinylGlidesComeBackFromInfinity)
{
    for (unsigned int index : {1u, 2u})
        for (float value : {kInfinity, -kInfinity}) {
            SCOPED_TRACE(std::to_string(index) + " " + std::to_string(value));
            TimeBase tb;
            QLVinyl vinyl(1, tb.info, nullptr);
            vinyl.setdrywet(1.0f);
            vinyl.setParameter(index, value);
            ASSERT_TRUE(finiteNoise(vinyl, 4096, 1));
            vinyl.setParameter(index, 0.5f);
            ASSERT_TRUE(finiteNoise(vinyl, 8192, 2));
            // The per-sample step can fall below the depth's rounding a hair off its target.
            if (index == 1) {
                EXPECT_NEAR(vinyl.depth, vinyl.depthTarget, 1e-6f * vinyl.depthTarget);
            } else {
                EXPECT_FLOAT_EQ(vinyl.exponent, vinyl.exponentTarget);
            }
        }
}

}  // namespace
