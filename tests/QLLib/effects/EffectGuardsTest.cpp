// The basic effects' behaviour at values outside 0..1 and after samples that are not
// finite, each where a guard gives it: a far cutoff plays as the top of the range, a
// clear after a bad block forgets both channels, a far hold is cut once set back while a
// hold of the range runs out as it started, feedback holds at +-1, and the phaser's LFO
// phase stays in its cycle.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLDelay.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLFlanger.h"
#include "QLLib/effects/QLLofi.h"
#include "QLLib/effects/QLPhaser.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/effects/RoundingModes.h"

namespace {

using fxtest::TimeBase;

const float kPhaseBound = 3.1415927f;

double rmsOf(const std::vector<float>& v)
{
    double s = 0.0;
    for (float x : v)
        s += (double)x * x;
    return std::sqrt(s / (double)v.size());
}

// One second of noise through the filter at the given cutoff (free mode, Resonance 0.5,
// fully wet): the RMS of the left channel.
double filterLevel(float cutoff, float type)
{
    TimeBase tb;
    QL3StateFilter f(1, tb.info);
    f.setParameter(0, cutoff);
    f.setParameter(1, 0.5f);
    f.setParameter(2, type);
    f.setdrywet(1.0f);
    std::vector<float> l = fxtest::noise(44100, 11u), r = fxtest::noise(44100, 12u);
    fxtest::run(f, l.data(), r.data(), 44100);
    return rmsOf(l);
}

TEST(QL3StateFilter, FarCutoffPlaysAtTheLevelOfTheTopOfTheRange)
{
    // Low, band and high: past the stable edge the step is the top of the range's, so the
    // level is that of Cutoff 1 (a step just inside the edge rang at 8 times it).
    for (float type : {0.0f, 0.5f, 1.0f}) {
        const double top = filterLevel(1.0f, type);
        ASSERT_GT(top, 0.05);
        for (float cutoff : {1.5f, 25.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
            const double far = filterLevel(cutoff, type);
            EXPECT_NEAR(far / top, 1.0, 1e-6) << "type " << type << " cutoff " << cutoff;
        }
    }
}

TEST(QL3StateFilter, ASampleThatIsNotFiniteIsTakenAsSilence)
{
    // Not a number on the left alone: both channels play on as a filter given silence in
    // its place does, sample for sample (no stage is cleared for it).
    TimeBase ta, tb;
    QL3StateFilter f(1, ta.info), twin(1, tb.info);
    for (QL3StateFilter* x : {&f, &twin}) {
        x->setParameter(0, 0.3f);
        x->setParameter(1, 0.8f);
        x->setParameter(2, 0.3f);
        x->setdrywet(1.0f);
    }
    std::vector<float> l = fxtest::noise(4096, 3u), r = fxtest::noise(4096, 4u);
    std::vector<float> tl = l, tr = r;
    l[2048 + 5] = std::numeric_limits<float>::quiet_NaN();
    tl[2048 + 5] = 0.0f;
    fxtest::run(f, l.data(), r.data(), 4096);
    fxtest::run(twin, tl.data(), tr.data(), 4096);
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_EQ(l[i], tl[i]) << "left frame " << i;
        ASSERT_EQ(r[i], tr[i]) << "right frame " << i;
    }
}

TEST(QL3StateFilter, EveryCallLengthPlaysAsOneFrameAtATime)
{
    // Values held, a call's frames run four, two or one at a time as its length allows,
    // each sample the same whichever: calls of every length from 1 to 19 and a long one
    // against the filter fed one frame at a time. Samples that are not finite sit at every
    // place of a four-frame step on either channel (and a whole step of them), taken as
    // silence: the twin is fed 0 there. Dry and wet mixed, and wet alone.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    const int frames = 1024;
    std::vector<float> l = fxtest::noise(frames, 31u), r = fxtest::noise(frames, 32u);
    std::vector<float> zl = l, zr = r;
    for (int k = 0; k < 8; ++k) {
        const int at = 300 + 40 * k + k % 4;  // every place in a step of four, on both channels
        std::vector<float>& side = k < 4 ? l : r;
        std::vector<float>& zero = k < 4 ? zl : zr;
        side[(size_t)at] = bad[k % 3];
        zero[(size_t)at] = 0.0f;
    }
    for (int i = 800; i < 804; ++i) {
        l[(size_t)i] = r[(size_t)i] = bad[i % 3];
        zl[(size_t)i] = zr[(size_t)i] = 0.0f;
    }
    for (const bool wet : {false, true}) {
        const auto play = [wet](const std::vector<float>& inL, const std::vector<float>& inR, int call,
                                 std::vector<float>& outL, std::vector<float>& outR) {
            TimeBase tb;
            QL3StateFilter f(1, tb.info);
            const float values[] = {0.4f, 0.9f, 0.35f};  // Cutoff, Resonance, Filter type
            for (unsigned i = 0; i < 3; ++i)
                f.setParameter(i, values[i]);
            f.setdrywet(0.6f);
            outL = inL;
            outR = inR;
            fxtest::run(f, outL.data(), outR.data(), frames, wet, call);
        };
        std::vector<float> refL, refR;
        play(zl, zr, 1, refL, refR);
        ASSERT_TRUE(fxtest::allFinite(refL) && fxtest::allFinite(refR));
        std::vector<int> calls;
        for (int n = 1; n <= 19; ++n)
            calls.push_back(n);
        calls.push_back(frames);
        for (const int call : calls) {
            std::vector<float> outL, outR;
            play(l, r, call, outL, outR);
            for (size_t i = 0; i < (size_t)frames; ++i) {
                ASSERT_EQ(outL[i], refL[i]) << "left frame " << i << ", calls of " << call << (wet ? ", wet" : "");
                ASSERT_EQ(outR[i], refR[i]) << "right frame " << i << ", calls of " << call << (wet ? ", wet" : "");
            }
        }
    }
}

TEST(QL3StateFilter, ABlockThatOverflowsClearsEveryStateOfBothChannels)
{
    // The same noise on both channels, so that the two stages run alike throughout. A mix
    // and a mode far outside 0..1 for one period overflow the output: the stage starts
    // over on both channels, and once the values are set back the channels agree again
    // sample for sample, as they would not if a state of one survived the clear.
    TimeBase tb;
    QL3StateFilter f(1, tb.info);
    const auto set = [&f](float mix, float mode) {
        f.setParameter(0, 0.3f);
        f.setParameter(1, 0.8f);
        f.setParameter(2, mode);
        f.setdrywet(mix);
    };
    set(1.0f, 0.3f);
    std::vector<float> l = fxtest::noise(4096, 21u), r = l;
    fxtest::run(f, l.data(), r.data(), 4096);
    ASSERT_NE(f.bandRight, 0.0);
    ASSERT_NE(f.lowRight, 0.0);

    set(1e30f, -1e30f);
    std::vector<float> bl = fxtest::noise(16, 22u), br = bl;
    fxtest::run(f, bl.data(), br.data(), 16);
    EXPECT_TRUE(fxtest::allFinite(bl) && fxtest::allFinite(br));
    const struct {
        const char* name;
        double value;
    } states[] = {{"low left", f.lowLeft},   {"band left", f.bandLeft},   {"high left", f.highLeft},
                  {"low right", f.lowRight}, {"band right", f.bandRight}, {"high right", f.highRight}};
    for (const auto& s : states)
        EXPECT_EQ(s.value, 0.0) << s.name;

    set(1.0f, 0.3f);
    l = fxtest::noise(8192, 23u);
    r = l;
    fxtest::run(f, l.data(), r.data(), 8192);
    EXPECT_GT(rmsOf(l), 0.05);
    int unlike = 0;
    float apart = 0.0f;
    for (size_t i = 0; i < l.size(); ++i) {
        unlike += l[i] != r[i];
        apart = std::fmax(apart, std::fabs(l[i] - r[i]));
    }
    EXPECT_EQ(unlike, 0) << "frames after the overflow where the channels differ, by up to " << apart;
}

// The lo-fi as a plain sample-and-hold: no noise, no quantiser, no distorted copy, fully
// wet, so that its output is the held input.
struct HoldOnly {
    TimeBase tb;
    QLLofi fx{1, tb.info};
    int frame = 0;
    HoldOnly(float sampleRate)
    {
        fx.setParameter(0, 0.0f);
        fx.setParameter(1, sampleRate);
        fx.setParameter(2, 0.0f);
        fx.setParameter(3, 0.0f);
        fx.setdrywet(1.0f);
    }
    // The output of n frames of a rising ramp (each input sample differs from the last).
    std::vector<float> play(int n)
    {
        std::vector<float> l((size_t)n), r((size_t)n);
        for (int i = 0; i < n; ++i)
            l[(size_t)i] = r[(size_t)i] = 1e-4f * (float)(frame + i);
        frame += n;
        fxtest::run(fx, l.data(), r.data(), n);
        return l;
    }
};

// Frames until the output first changes (the held run's remaining length).
int heldFor(const std::vector<float>& v)
{
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] != v[0])
            return (int)i;
    return (int)v.size();
}

TEST(QLLofi, AHoldOfTheRangeRunsOutAsItStartedAndAFarOneIsCutOnceSetBack)
{
    {
        // SampleRate 1 holds 80 frames; a change to 0.1 (8 frames) 16 frames in leaves the
        // running hold as it was: 80 frames of one value, then holds of 8.
        HoldOnly h(1.0f);
        std::vector<float> a = h.play(16);
        EXPECT_EQ(heldFor(a), 16);
        h.fx.setParameter(1, 0.1f);
        std::vector<float> b = h.play(160);
        EXPECT_EQ(b[0], a[0]);
        EXPECT_EQ(heldFor(b), 80 - 16);
        EXPECT_EQ(heldFor(std::vector<float>(b.begin() + 64, b.end())), 8);
    }
    {
        // A far SampleRate starts a hold of hours; set back to 0.5 (40 frames) it ends
        // within 40 frames instead of playing one sample on.
        HoldOnly h(0.5f);
        h.play(40);
        h.fx.setParameter(1, 1e6f);
        std::vector<float> held = h.play(4096);
        EXPECT_EQ(heldFor(held), 4096);
        h.fx.setParameter(1, 0.5f);
        std::vector<float> back = h.play(160);
        EXPECT_EQ(back[0], held[0]);
        EXPECT_LE(heldFor(back), 40);
        EXPECT_GT(heldFor(back), 0);
    }
}

TEST(EffectFeedback, ValuesOutsideTheRangeHoldTheLoopGainAtOne)
{
    // value, then the loop gain of the flanger (x 0.99), the delay (x 0.98) and the phaser
    // (x 0.85): inside the range the law, outside it the law up to a gain of 1.
    struct Row {
        float value, flanger, delay, phaser;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Row rows[] = {
        {0.5f, 0.5f * 0.99f, 0.5f * 0.98f, 0.5f * 0.85f},
        {1.0f, 0.99f, 0.98f, 0.85f},
        {1.01f, 1.01f * 0.99f, 1.01f * 0.98f, 1.01f * 0.85f},
        {1.1f, 1.0f, 1.0f, 1.1f * 0.85f},
        {1.2f, 1.0f, 1.0f, 1.0f},
        {-0.5f, -0.5f * 0.99f, -0.5f * 0.98f, -0.5f * 0.85f},
        {-5.0f, -1.0f, -1.0f, -1.0f},
        {25.0f, 1.0f, 1.0f, 1.0f},
        {inf, 1.0f, 1.0f, 1.0f},
        {-inf, -1.0f, -1.0f, -1.0f},
        {1e30f, 1.0f, 1.0f, 1.0f},
    };
    TimeBase tb;
    QLFlanger flanger(1, tb.info);
    QLDelay delay(1, tb.info);
    QLPhaser phaser(1, tb.info, nullptr);
    for (const Row& r : rows) {
        flanger.setParameter(1, r.value);
        delay.setParameter(1, r.value);
        phaser.setParameter(1, r.value);
        EXPECT_EQ(flanger.feedback, r.flanger) << r.value;
        EXPECT_EQ(delay.feedback, r.delay) << r.value;
        EXPECT_EQ(phaser.feedback, r.phaser) << r.value;
    }
}

TEST(QLPhaser, FarRatesAndWidthsKeepTheLfoPhaseInItsCycle)
{
    // Rates just past 1 give periods just below 0 s (a step far below -pi per tick), far
    // ones a step of the reach; widths far outside 0..1 lead the right channel by many
    // cycles. After every tick the phase is within -pi..pi and the stages' coefficients
    // are those of the sweep (inside -1..1).
    const float inf = std::numeric_limits<float>::infinity();
    for (int sync : {0, 1})
        for (float rate : {1.00005f, 1.0001f, 1.3f, 2.0f, 25.0f, 1e30f, -1e30f, inf, -inf})
            for (float width : {0.5f, 5.0f, -7.25f, 1e30f}) {
                TimeBase tb;
                QLPhaser p(1, tb.info, nullptr);
                p.setAttribute(0, sync);
                p.setdrywet(1.0f);
                for (unsigned int i = 0; i < 5; ++i)
                    p.setParameter(i, 0.5f);
                p.setParameter(4, width);
                p.setParameter(0, rate);
                for (int tick = 0; tick < 2000; ++tick) {
                    p.clock();
                    ASSERT_TRUE(p.phase >= -kPhaseBound && p.phase <= kPhaseBound)
                        << "sync " << sync << " rate " << rate << " width " << width << " tick " << tick << ": "
                        << p.phase;
                    ASSERT_TRUE(std::fabs(p.coefL[0]) < 1.0f && std::fabs(p.coefR[0]) < 1.0f)
                        << "sync " << sync << " rate " << rate << " width " << width << " tick " << tick;
                }
            }
}

}  // namespace

namespace {

TEST(QLAmp, TheGatesLevelFollowerComesToRestAtZeroInSilence)
{
    // The owner's level falls to 0 and stays there: the follower decays to 0 itself
    // (by 0.81 a step it would stop at the smallest subnormal number for good).
    TimeBase tb;
    float level = 1.0f;
    QLAmp amp(1, level, tb.info);
    for (int i = 0; i < 100; ++i)
        amp.setParameter(2, 0.5f);
    level = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        amp.setParameter(2, 0.5f);
        ASSERT_NE(std::fpclassify(amp.levelSmoothed), FP_SUBNORMAL) << "step " << i;
    }
    EXPECT_EQ(amp.levelSmoothed, 0.0f);
}

// The block checks of the input and of what a block has written find a sample that is no
// number or an infinity at any place of either channel, whatever the block's length (the
// four-at-a-time part and the rest alike), and pass every finite one, the largest and the
// subnormal among them, under every rounding mode a host may leave set, with and without
// flush-to-zero and denormals-are-zero (rounding down, x - x of a finite x is -0).
TEST(EffectBlockChecks, FindEveryNonFiniteSample)
{
    for (const fxtest::rounding::FloatMode& mode : fxtest::rounding::everyMode()) {
        SCOPED_TRACE(mode.name);
        fxtest::rounding::ScopedFloatMode scoped(mode);
        const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
        const float good[] = {0.0f, -0.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                              1e-45f, -0.5f};
        for (int n = 1; n <= 19; ++n) {
            std::vector<float> l((size_t)n), r((size_t)n);
            for (int k = 0; k < n; ++k) {
                l[(size_t)k] = good[k % 6];
                r[(size_t)k] = good[(k + 3) % 6];
            }
            EXPECT_TRUE(qlEffectPairFinite(l.data(), r.data(), n)) << n;
            EXPECT_TRUE(qlEffectWrittenPairFinite(l.data(), r.data(), n)) << n;
            EXPECT_TRUE(qlEffectFinite(l.data(), n) && qlEffectWrittenFinite(r.data(), n)) << n;
            EXPECT_TRUE(qlEffectWrittenRunsFinite(n, l.data(), r.data(), r.data(), l.data())) << n;
            for (int at = 0; at < n; ++at)
                for (float b : bad)
                    for (int side = 0; side < 2; ++side) {
                        std::vector<float> tl = l, tr = r;
                        (side ? tr : tl)[(size_t)at] = b;
                        EXPECT_FALSE(qlEffectPairFinite(tl.data(), tr.data(), n)) << n << " " << at << " " << side;
                        EXPECT_FALSE(qlEffectWrittenPairFinite(tl.data(), tr.data(), n)) << n << " " << at << " " << side;
                        const std::vector<float>& hit = side ? tr : tl;
                        EXPECT_FALSE(qlEffectFinite(hit.data(), n)) << n << " " << at;
                        EXPECT_FALSE(qlEffectWrittenFinite(hit.data(), n)) << n << " " << at;
                        // The run with the sample in each of the four places, the others finite.
                        for (int place = 0; place < 4; ++place) {
                            const float* runs[4] = {l.data(), r.data(), r.data(), l.data()};
                            runs[place] = hit.data();
                            EXPECT_FALSE(qlEffectWrittenRunsFinite(n, runs[0], runs[1], runs[2], runs[3]))
                                << n << " " << at << " " << place;
                        }
                    }
        }
    }
}

// The one-test check of scalar states finds a float or a double that is no number or an
// infinity at any place among the others, and passes the largest finite ones.
TEST(EffectBlockChecks, ScalarChecksFindEveryNonFiniteState)
{
    const double dmax = std::numeric_limits<double>::max();
    EXPECT_TRUE(qlEffectScalarsFinite(0.0f, -0.0, FLT_MAX, -dmax, 1e-45f, 4.9e-324));
    for (int at = 0; at < 4; ++at)
        for (int kind = 0; kind < 3; ++kind) {
            const double bad = kind == 0 ? std::numeric_limits<double>::quiet_NaN()
                                         : (kind == 1 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
            float f[2] = {FLT_MAX, -1.0f};
            double d[2] = {dmax, 0.5};
            if (at < 2)
                f[at] = (float)bad;
            else
                d[at - 2] = bad;
            EXPECT_FALSE(qlEffectScalarsFinite(f[0], d[0], f[1], d[1])) << at << " " << kind;
        }
}

}  // namespace
