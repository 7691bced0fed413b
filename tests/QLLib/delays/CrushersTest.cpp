// The Tamo bit crushers: parameter laws, the hold rate and the quantisation of the
// held values, the glides of the second crusher and its untouched start.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QLLib/delays/QLBitCrushTamo.h"
#include "QLLib/delays/QLBitCrushTamo2.h"
#include "QLLib/effects/QLSvfStage.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLBitCrushTamo, ConstructionAndLaws)
{
    TimeBase tb;
    QLBitCrushTamo fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "bitchcrush_c");
    EXPECT_EQ(fxtest::paramName(fx, 0), "bit");
    EXPECT_EQ(fxtest::paramName(fx, 1), "srate");
    EXPECT_EQ(fx.values[1], 0.22f);
    EXPECT_EQ(fx.getDefaultValue(1), 0.5f);
    EXPECT_EQ(fx.mix, 1.0f);
    EXPECT_EQ(fx.phaseStep, 0.2125f);
    EXPECT_FALSE(fx.needsClock());
    EXPECT_TRUE(tb.memory.entries.empty());
    EXPECT_EQ(fxtest::text(fx, 7, 0.3f), "todo");

    struct BitCase {
        float v;
        double step;
    } bits[] = {{1.0f, 0.125}, {0.5f, 0.0625}, {0.0f, (double)1e-6f}, {-1.0f, (double)1e-6f},
                {2.0f, 0.25}, {8.0f, 1.0},   {INFINITY, 1.0},  {-INFINITY, (double)1e-6f},
                {NAN, 0.0625}, {9.0f, 1.0}};
    for (const BitCase& c : bits) {
        fx.setParameter(0, c.v);
        EXPECT_EQ(fx.quantStep, c.step) << c.v;
        EXPECT_EQ(fx.quantInverse, 1.0 / c.step) << c.v;
    }
    // The value is kept as given past the step's end.
    EXPECT_EQ(fx.values[0], 9.0f);
    struct RateCase {
        float v, factor;
    } rates[] = {{1.0f, 1.0f}, {1.5f, 1.0f}, {0.0f, 0.0125f}, {0.02f, 0.0125f}, {0.0375f, 0.0375f},
                 {0.5f, 0.5f}, {0.22f, 0.2125f}, {-3.0f, 0.0125f}};
    for (const RateCase& c : rates) {
        fx.setParameter(1, c.v);
        EXPECT_FLOAT_EQ(fx.phaseStep, c.factor) << c.v;
    }
    // An index past the parameters stores nothing.
    fx.setParameter(2, 0.7f);
    EXPECT_EQ(fx.values[1], -3.0f);

    tb.info.setSampleRate(88200.0f);
    fx.update(false);
    EXPECT_EQ(fx.rateRatio, 0.5f);
    EXPECT_EQ(fx.phaseStep, 0.0125f);
    fx.setParameter(1, 1.0f);
    EXPECT_EQ(fx.phaseStep, 0.5f);
    fx.setdrywet(0.25f);
    EXPECT_EQ(fx.mix, 0.25f);
    EXPECT_EQ(fx.wetGain, 0.70710677f);
    // The share is stored as given, far outside 0..1 too; not a number gives the starting
    // share, and an infinite one or one past 1e30 acts as 1e30 with its sign (the held
    // difference times a share near the float limit would overflow).
    struct MixCase {
        float f, mix;
    } mixes[] = {{2.0f, 2.0f}, {-1.0f, -1.0f}, {1e30f, 1e30f}, {NAN, 1.0f},
                  {-INFINITY, -1e30f}, {INFINITY, 1e30f}, {3e38f, 1e30f}};
    for (const MixCase& c : mixes) {
        fx.setdrywet(c.f);
        EXPECT_EQ(fx.mix, c.mix) << c.f;
    }
}

// Held values step multiples of the step truncated toward zero, held 80/k samples.
TEST(QLBitCrushTamo, HoldsTruncatedMultiples)
{
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLBitCrushTamo fx(1, tb.info);
        fx.setParameter(0, 1.0f);  // step 0.125
        const int levels = 8;      // srate 0.1 -> factor 0.1 -> hold 10 samples at 44.1 kHz
        fx.setParameter(1, levels * 0.0125f);
        std::vector<float> in = fxtest::noise(4000, 7), l = in, r = in;
        for (float& x : r)
            x = -x;
        fx.blockprocess(l.data(), r.data(), (int)l.size());
        int changes = 0;
        for (size_t k = 0; k < l.size(); ++k) {
            const double q = l[k] / 0.125;
            ASSERT_EQ(q, std::trunc(q)) << k;
            ASSERT_LE(std::fabs(l[k]), std::fabs(in[k]) + 1.0f);
            ASSERT_EQ(r[k], -l[k]) << k;
            if (k > 0 && l[k] != l[k - 1])
                ++changes;
        }
        // New values about 44100 x factor times a second, whatever the rate.
        const double expected = 4000.0 * (levels * 0.0125) * 44100.0 / rate;
        EXPECT_NEAR(changes, expected, expected * 0.15 + 2) << rate;
    }
    // At 44.1 kHz the first four frames are silent, the fifth holds its input.
    TimeBase tb;
    QLBitCrushTamo fx(1, tb.info);
    float l[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.3f, 0.2f}, r[6] = {0, 0, 0, 0, 0, 0};
    fx.blockprocess(l, r, 6);
    EXPECT_EQ(l[3], 0.0f);
    EXPECT_NEAR(l[4], 0.3f, 1e-6f);
    EXPECT_NEAR(l[5], 0.3f, 1e-6f);
}

TEST(QLBitCrushTamo2, StartsUntouchedAndGlides)
{
    TimeBase tb;
    const size_t before = tb.memory.entries.size();
    {
        QLBitCrushTamo2 fx(1, tb.info);
        EXPECT_EQ(tb.memory.entries.size(), before + 16);
        EXPECT_EQ(fxtest::paramName(fx, 2), "dist");
        EXPECT_EQ(fx.values[2], 0.22f);
        EXPECT_EQ(fx.wetGain, 0.0f);
        EXPECT_TRUE(fx.needsClock());
        EXPECT_EQ(fxtest::text(fx, 0, 0.4f), "<untouched>");
        std::vector<float> l = fxtest::noise(64, 3), r = fxtest::noise(64, 4), l0 = l, r0 = r;
        fxtest::run(fx, l.data(), r.data(), 64);
        EXPECT_EQ(l, l0);
        EXPECT_EQ(r, r0);
        EXPECT_EQ(fx.holdPhase, 0.0f);

        fx.setdrywet(1.0f);
        fx.clock();
        EXPECT_EQ(fx.mixStep, 0.0625f);
        fx.blockprocess(l.data(), r.data(), 16);
        EXPECT_EQ(fx.mix, 1.0f);
        fx.clock();
        EXPECT_EQ(fx.mixStep, 0.0f);

        fx.heldLeft = 0.3f;
        fx.heldRight = -0.3f;
        fx.setParameter(0, 1.0f);
        EXPECT_EQ(fx.quantStep, 0.125f);
        EXPECT_EQ(fx.quantLeft, 0.25f);
        EXPECT_EQ(fx.quantRight, -0.25f);
        fx.setParameter(2, 1.5f);
        EXPECT_EQ(fx.distTarget, 1.5f);
        fx.setParameter(3, 9.0f);
        EXPECT_EQ(fx.values[2], 1.5f);
        // "bit" 9 and infinity give a step of 1.0; the mix target is used as given.
        fx.setParameter(0, INFINITY);
        EXPECT_EQ(fx.quantStep, 1.0f);
        fx.setParameter(0, 9.0f);
        EXPECT_EQ(fx.quantStep, 1.0f);
        EXPECT_EQ(fx.values[0], 9.0f);
        fx.setdrywet(2.0f);
        EXPECT_EQ(fx.wetGain, 2.0f);

        fx.reset();
        EXPECT_EQ(fx.highPassLeft->frequency, (double)0.011859f);
        EXPECT_EQ(fx.lowPassRight->frequency, (double)0.38f);
        EXPECT_EQ(fx.highPassLeft->band, 0.0);
    }
    EXPECT_EQ(tb.memory.entries.size(), before);
}

// A mix step of exactly 1e-7 stays; half of it snaps.
TEST(QLBitCrushTamo2, SnapThreshold)
{
    TimeBase tb;
    QLBitCrushTamo2 fx(1, tb.info);
    fx.setdrywet(1e-7f * 16.0f);
    fx.clock();
    EXPECT_EQ(fx.mixStep, 1e-7f);
    fx.setdrywet(0.5e-7f * 16.0f);
    fx.mix = 0.0f;
    fx.clock();
    EXPECT_EQ(fx.mixStep, 0.0f);
    EXPECT_EQ(fx.mix, 0.5e-7f * 16.0f);
}

// Every hold quantises the blend of input and distorted copy to the step, truncated
// toward zero; with "dist" 0 the held value is the input itself.
TEST(QLBitCrushTamo2, QuantisesTheHeldBlend)
{
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLBitCrushTamo2 fx(1, tb.info);
        fx.setParameter(0, 0.8f);  // step 0.1
        fx.setParameter(1, 0.25f);
        fx.setParameter(2, 0.0f);
        fx.setdrywet(1.0f);
        fx.clock();
        fx.distAmount = 0.0f;
        fx.distStep = 0.0f;
        std::vector<float> in = fxtest::noise(2048, 11), l = in, r = in;
        fxtest::run(fx, l.data(), r.data(), 16);  // the mix ramp
        fxtest::run(fx, l.data() + 16, r.data() + 16, 2032);
        int holdStart = -1;
        for (int k = 16; k < 2048; ++k) {
            const float q = truncf(in[k] / 0.1f) * 0.1f;
            if (l[k] != l[k - 1])
                holdStart = k;
            if (holdStart == k) {
                ASSERT_EQ(l[k], q) << k;
            }
        }
        EXPECT_GT(holdStart, 0);
    }
}

}  // namespace

// Held values whose quotient by the step passes the range of an int (1e6 x 3000)
// are truncated as numbers, not converted: both crushers hold them at the finest step.
TEST(TamoCrushers, HeldValuesBeyondTheIntRange)
{
    TimeBase tb;
    for (float x : {3000.3f, -5000.7f, 2.5e7f}) {
        QLBitCrushTamo one(1, tb.info);
        float l[6] = {x, x, x, x, x, x}, r[6] = {-x, -x, -x, -x, -x, -x};
        one.blockprocess(l, r, 6);
        EXPECT_NEAR(l[5], x, std::fabs(x) * 1e-6f) << x;
        EXPECT_NEAR(r[5], -x, std::fabs(x) * 1e-6f) << x;

        QLBitCrushTamo2 two(1, tb.info);
        two.setParameter(1, 1.0f);
        two.setParameter(2, 0.0f);
        two.setdrywet(1.0f);
        two.clock();
        two.distAmount = 0.0f;
        two.distStep = 0.0f;
        std::vector<float> l2(32, x), r2(32, -x);
        fxtest::run(two, l2.data(), r2.data(), 32);
        EXPECT_NEAR(l2[31], x, std::fabs(x) * 1e-6f) << x;
        EXPECT_NEAR(r2[31], -x, std::fabs(x) * 1e-6f) << x;
        // A new step quantises the held values again, as numbers too.
        two.quantLeft = two.quantRight = 0.0f;
        two.setParameter(0, 0.0f);
        EXPECT_NEAR(two.quantLeft, x, std::fabs(x) * 1e-6f) << x;
        EXPECT_NEAR(two.quantRight, -x, std::fabs(x) * 1e-6f) << x;
    }
}
