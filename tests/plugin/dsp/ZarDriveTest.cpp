// The drive stage: amount, glide and wet ramp, the per-type ramps, the input fade, the
// output notch, the one-pole splits and the seven transfer functions, checked against
// closed forms and against numpy/scipy; every type stays finite under full-scale noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin/dsp/QLZarDrive.h"
#include "plugin/dsp/QLZarLane.h"
#include "tests/support/PythonJudge.h"

namespace {

constexpr int kTicksPerBlock = 16;

float ticksPerMs(float sr) { return sr / 16.0f * 0.001f; }

// Deterministic full-scale white noise in -1 .. 1.
struct Noise {
    uint32_t state = 12345u;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

// A drive set up at `sr` whose amount, glide and ramps have settled at `amount`.
std::unique_ptr<QLZarDrive> settledDrive(int type, float amount, float sr = 44100.0f)
{
    std::unique_ptr<QLZarDrive> d(new QLZarDrive);
    d->setup(sr);
    QLZarDriveModulation mod;
    mod.overdrive = amount;
    float l = 0.0f, r = 0.0f, sl = 0.0f, sr2 = 0.0f;
    for (int t = 0; t < 400; ++t) {
        d->tick(type, mod, ticksPerMs(sr));
        for (int i = 0; i < kTicksPerBlock; ++i) {
            d->process(type, 0.0f, 0.0f, l, r);
            d->outputSection(0.0f, 0.0f, l, r, sl, sr2);
        }
    }
    return d;
}

// Runs `n` samples of the mono signal x through the type (both channels), ticking every
// 16 samples at the given amount; returns the left output.
std::vector<float> run(QLZarDrive& d, int type, float amount, const std::vector<float>& x, float sr = 44100.0f)
{
    QLZarDriveModulation mod;
    mod.overdrive = amount;
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        if (i % kTicksPerBlock == 0)
            d.tick(type, mod, ticksPerMs(sr));
        float r = 0.0f;
        d.process(type, x[i], x[i], y[i], r);
        EXPECT_EQ(r, y[i]) << "channels differ at " << i;
    }
    return y;
}

std::vector<float> sine(int n, float amplitude, int period)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = amplitude * (float)std::sin(2.0 * M_PI * (double)(i % period) / (double)period);
    return x;
}

TEST(ZarDrive, AmountAndWetRamp)
{
    struct Case {
        float overdrive;
        float wet;
    };
    // At or below 0.05 the drive is off.
    const Case cases[] = {{0.0f, 0.0f}, {0.05f, 0.0f}, {0.0501f, 1.0f}, {0.7f, 1.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        for (int type = 0; type < QLZarDrive::kNumTypes; ++type) {
            auto d = settledDrive(type, c.overdrive);
            EXPECT_EQ(d->driveAmount, c.overdrive) << type;
            EXPECT_EQ(d->driveWet, c.wet) << c.overdrive;
            EXPECT_EQ(d->driveWetStep, 0.0f);
            if (c.wet == 0.0f) {
                // Off: the stage output is the drive input, whatever the type makes of it.
                float sl, sr;
                d->outputSection(0.3f, -0.6f, 0.9f, 0.1f, sl, sr);
                EXPECT_EQ(sl, 0.3f);
                EXPECT_EQ(sr, -0.6f);
            }
        }
    }
}

TEST(ZarDrive, ModulationSumIsClamped)
{
    struct Case {
        float overdrive, seqTerm, efDepth, efOut, lfoDepth, lfoOut, wblDepth, wblOut, amount;
    };
    const Case cases[] = {
        {0.25f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f},
        {0.25f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f},
        {0.5f, 0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f},  // below 0: 0
        {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f},   // above 1: 1
    };
    for (const Case& c : cases) {
        QLZarDrive d;
        d.setup(44100.0f);
        QLZarDriveModulation mod;
        mod.overdrive = c.overdrive;
        mod.odSeqTerm = c.seqTerm;
        mod.odEfDepth = c.efDepth;
        mod.efOutput = c.efOut;
        mod.odLfoDepth = c.lfoDepth;
        mod.lfoOutput = c.lfoOut;
        mod.odWblDepth = c.wblDepth;
        mod.wblOutput = c.wblOut;
        for (int t = 0; t < 100; ++t)
            d.tick(0, mod, ticksPerMs(44100.0f));
        EXPECT_FLOAT_EQ(d.driveAmount, c.amount) << c.overdrive;
    }
}

TEST(ZarDrive, OverdriveGlidesOver22Ms)
{
    // 44100 Hz: 2.75625 ticks per ms, so the glide needs 61 ticks.
    auto d = settledDrive(3, 0.0f);
    QLZarDriveModulation mod;
    mod.overdrive = 1.0f;
    float last = 0.0f;
    for (int t = 1; t <= 61; ++t) {
        d->amountTick(mod, ticksPerMs(44100.0f));
        if (t < 61) {
            EXPECT_GT(d->overdriveGlided, last) << t;
            EXPECT_LT(d->overdriveGlided, 1.0f) << t;
        }
        last = d->overdriveGlided;
    }
    EXPECT_EQ(d->overdriveGlided, 1.0f);
    EXPECT_NEAR(d->overdriveGlideStep, 0.0f, 0.0f);
}

TEST(ZarDrive, TypeRampsReachTheirTargets)
{
    // a = 0 and a = 1 for every ramped value. A ramp stops one step short of a large
    // target when a sixteenth of the remaining distance no longer moves the value.
    const auto EXPECT_REACHED = [](float value, float target) { EXPECT_NEAR(value, target, 2e-6f * target); };
    for (float a : {0.0f, 1.0f}) {
        auto p = settledDrive(QLZarDrive::kParabolic, a);
        EXPECT_EQ(p->parabolicMix, a);
        EXPECT_EQ(p->parabolicDryWeight, a);
        EXPECT_REACHED(p->parabolicGain1, 12.0f * a + 1.0f);
        EXPECT_EQ(p->parabolicSquare, -0.5f * a);
        EXPECT_REACHED(p->parabolicGain2, 36.0f * a + 1.0f);
        EXPECT_EQ(p->parabolicOffset2, -0.25f * a);
        auto h = settledDrive(QLZarDrive::kHyperbolic, a);
        EXPECT_REACHED(h->hyperbolicGain, 38.0f * a + 1.0f);
        EXPECT_EQ(h->hyperbolicOffset, -0.05f * a);
        EXPECT_REACHED(settledDrive(QLZarDrive::kDiabolic, a)->diabolicGain, 47.0f * a + 1.0f);
        EXPECT_REACHED(settledDrive(QLZarDrive::kSine, a)->sineGain, 24.0f * a + 1.0f);
        EXPECT_EQ(settledDrive(QLZarDrive::kOneBit, a)->oneBitMix, a);
        auto c = settledDrive(QLZarDrive::kCrush, a);
        EXPECT_REACHED(c->crushLevels, a == 0.0f ? 130.0f : 2.0f);
        EXPECT_EQ(c->crushStep, a == 0.0f ? 1.0f / 130.0f : 0.5f);
        EXPECT_EQ(settledDrive(QLZarDrive::kDigitize, a)->digitizeRate, a == 0.0f ? 1.01f : 0.01f);
    }
    // A quarter of full drive already gives the Parabolic type its whole dry weight.
    EXPECT_EQ(settledDrive(QLZarDrive::kParabolic, 0.25f)->parabolicDryWeight, 1.0f);
}

TEST(ZarDrive, InputFadeRunsOutOverOneMillisecond)
{
    const float spm = 44.1f;
    int count = (int)(spm - 1.0f);
    ASSERT_EQ(count, 43);
    float last = 1.0f;
    for (int i = 0; i < 43; ++i) {
        float l = 0.0f, r = 0.5f;
        QLZarDrive::inputFade(count, 1.0f, -0.5f, spm, l, r);
        EXPECT_LT(l, last) << i;
        EXPECT_FLOAT_EQ(r, 0.5f + (l - 0.0f) * (-0.5f - 0.5f)) << i;
        last = l;
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(last, 0.0f);  // the last counted sample has weight 0
    float l = 0.25f, r = 0.75f;
    QLZarDrive::inputFade(count, 1.0f, 1.0f, spm, l, r);
    EXPECT_EQ(l, 0.25f);
    EXPECT_EQ(r, 0.75f);
}

TEST(ZarDrive, CrushQuantisesExactly)
{
    struct Case {
        float amount, x, y;
    };
    const Case cases[] = {
        {1.0f, 0.9999f, 0.5f},  {1.0f, -0.9999f, -0.5f}, {1.0f, 0.4999f, 0.0f},
        {1.0f, -0.4999f, 0.0f}, {1.0f, 1.0f, 1.0f},      {0.0f, 0.5f, truncf(130.0f * 0.5f) * (1.0f / 130.0f)},
        {0.0f, -0.0123f, -1.0f / 130.0f}, {0.0f, 0.00769f, 0.0f},
    };
    for (const Case& c : cases) {
        auto d = settledDrive(QLZarDrive::kCrush, c.amount);
        float l = 0.0f, r = 0.0f;
        d->process(QLZarDrive::kCrush, c.x, -c.x, l, r);
        EXPECT_EQ(l, c.y) << c.amount << " " << c.x;
        EXPECT_EQ(r, -c.y) << c.amount << " " << c.x;
    }
}

TEST(ZarDrive, DigitizeHoldsTheInput)
{
    std::vector<float> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float)i;

    // No drive: refreshed every sample.
    auto d0 = settledDrive(QLZarDrive::kDigitize, 0.0f);
    EXPECT_EQ(run(*d0, QLZarDrive::kDigitize, 0.0f, ramp), ramp);

    // Full drive: refreshed about every 100 samples, holding the input of that sample.
    auto d1 = settledDrive(QLZarDrive::kDigitize, 1.0f);
    const std::vector<float> y = run(*d1, QLZarDrive::kDigitize, 1.0f, ramp);
    std::vector<size_t> refresh;
    for (size_t i = 1; i < y.size(); ++i) {
        if (y[i] != y[i - 1]) {
            EXPECT_EQ(y[i], ramp[i]);
            refresh.push_back(i);
        }
    }
    ASSERT_GE(refresh.size(), 15u);
    for (size_t k = 1; k < refresh.size(); ++k) {
        EXPECT_GE(refresh[k] - refresh[k - 1], 99u);
        EXPECT_LE(refresh[k] - refresh[k - 1], 101u);
    }
}

TEST(ZarDrive, HyperbolicOversamplesBelow88200Hz)
{
    // A small impulse through Hyperbolic without drive (the saturators nearly linear):
    // two sub-samples per sample put the half-band decimator's centre tap on the
    // interpolated peak at sample 4; one sub-sample per sample, at sample 7. The rates are
    // the ends of the range the time base takes and the floats either side of 88200 Hz.
    struct Case {
        float rate;
        bool oversampled;
    };
    const Case cases[] = {{11050.0f, true},
                          {std::nextafter(88200.0f, 0.0f), true},
                          {88200.0f, false},
                          {std::nextafter(88200.0f, 1e6f), false},
                          {196000.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        auto d = settledDrive(QLZarDrive::kHyperbolic, 0.0f, c.rate);
        EXPECT_EQ(d->hyperbolicRate, c.oversampled ? 2.0f * c.rate : c.rate);
        std::vector<float> x(16, 0.0f);
        x[0] = 0.01f;
        const std::vector<float> y = run(*d, QLZarDrive::kHyperbolic, 0.0f, x, c.rate);
        size_t peak = 0;
        for (size_t i = 1; i < y.size(); ++i)
            if (std::fabs(y[i]) > std::fabs(y[peak]))
                peak = i;
        EXPECT_EQ(peak, c.oversampled ? 4u : 7u);
    }
}

TEST(ZarDrive, KneeAndPolynomialClippers)
{
    QLZarDrive d;
    d.setup(44100.0f);
    // The knee passes small values, is continuous at its threshold, odd, and reaches 1
    // at threshold + range, flat beyond.
    EXPECT_EQ(d.kneeClip(0.5f), 0.5f);
    EXPECT_EQ(d.kneeClip(-0.501187027f), -0.501187027f);
    EXPECT_NEAR(d.kneeClip(0.501188f), 0.501188f, 1e-6f);
    EXPECT_NEAR(d.kneeClip(0.501187027f + 0.997626007f), 1.0f, 1e-6f);
    EXPECT_EQ(d.kneeClip(5.0f), d.kneeClip(0.501187027f + 0.997626007f));
    for (float p : {0.6f, 1.0f, 1.4f, 3.0f})
        EXPECT_EQ(d.kneeClip(-p), -d.kneeClip(p)) << p;
    // The four-lane knee and polynomial give kneeClip's and hyperbolicShape's bits for every
    // kind of float (a strided sweep of bit patterns: both signs, zeros, denormals, the
    // thresholds' neighbourhood, NaN).
    int wrong = 0;
    for (uint64_t b = 0; b < (1ull << 32); b += 65521) {
        alignas(16) float x[4], y[4], h[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t bits = (uint32_t)b + (uint32_t)k * 0x3f000000u;
            std::memcpy(&x[k], &bits, 4);
        }
        _mm_store_ps(y, d.kneeClip4(_mm_load_ps(x)));
        _mm_store_ps(h, d.hyperbolicShape4(_mm_load_ps(x)));
        for (int k = 0; k < 4; ++k) {
            const float want = d.kneeClip(x[k]);
            if (std::memcmp(&y[k], &want, 4) != 0 && ++wrong <= 3)
                ADD_FAILURE() << "kneeClip4 differs at " << x[k];
            const float wantH = d.hyperbolicShape(x[k]);
            if (std::memcmp(&h[k], &wantH, 4) != 0 && ++wrong <= 3)
                ADD_FAILURE() << "hyperbolicShape4 differs at " << x[k];
        }
    }
    for (float p : {0.501187027f, 0.501187086f, 1.49881303f, 1.49881315f, 1e-40f, 1.87499988f, 1.875f, 1.87500012f}) {
        for (float v : {p, -p}) {
            alignas(16) float y[4], h[4];
            _mm_store_ps(y, d.kneeClip4(_mm_set1_ps(v)));
            _mm_store_ps(h, d.hyperbolicShape4(_mm_set1_ps(v)));
            const float want = d.kneeClip(v);
            const float wantH = d.hyperbolicShape(v);
            EXPECT_EQ(std::memcmp(&y[0], &want, 4), 0) << v;
            EXPECT_EQ(std::memcmp(&h[0], &wantH, 4), 0) << v;
        }
    }
    EXPECT_EQ(wrong, 0);
    // H meets +-1 with zero slope at +-1.875.
    EXPECT_NEAR(d.hyperbolicShape(1.875f), 1.0f, 1e-5f);
    EXPECT_NEAR(d.hyperbolicShape(1.87f), 1.0f, 1e-4f);
    EXPECT_EQ(d.hyperbolicShape(1.876f), 1.0f);
    EXPECT_EQ(d.hyperbolicShape(-1.875f), -1.0f);
    // The Parabolic soft clip: 0.98 p / (|p| + 0.98).
    for (float p : {-3.0f, -0.5f, 0.25f, 1.0f, 10.0f})
        EXPECT_NEAR(QLZarDrive::parabolicShape(p, 0.960400045f), 0.98f * p / (std::fabs(p) + 0.98f), 1e-6f) << p;
}

// While the Parabolic's dry weight and mix rest at 0 its paths are left out and their
// last inputs replayed when they are heard again: the outputs must be bit for bit those
// of a drive that runs the paths throughout, across many rest/active changes.
TEST(ZarDrive, ParabolicRestingPathsResumeExactly)
{
    QLZarDrive lean, full;
    lean.setup(44100.0f);
    full.setup(44100.0f);
    Noise noise;
    QLZarDriveModulation mod;
    int restingTicks = 0, resumes = 0;
    bool wasResting = false;
    for (int t = 0; t < 2400; ++t) {
        // Overdrive alternates between 0 and a few amounts, each held for longer than
        // its 22 ms glide, the last one only briefly.
        const int phase = (t / 80) % 6;
        mod.overdrive = phase == 1 ? 0.3f : phase == 3 ? 0.8f : phase == 5 && t % 80 < 3 ? 0.5f : 0.0f;
        lean.tick(QLZarDrive::kParabolic, mod, ticksPerMs(44100.0f));
        full.tick(QLZarDrive::kParabolic, mod, ticksPerMs(44100.0f));
        const QLZarDrive::RunPlan plan = lean.beginRun(QLZarDrive::kParabolic);
        const bool resting = plan.pathsResting;
        restingTicks += resting ? 1 : 0;
        resumes += wasResting && !resting ? 1 : 0;
        wasResting = resting;
        for (int i = 0; i < kTicksPerBlock; ++i) {
            const float xl = 0.7f * noise.next(), xr = 0.4f * noise.next();
            float ll = 0, lr = 0, fl = 0, fr = 0;
            lean.process(QLZarDrive::kParabolic, xl, xr, ll, lr, plan);
            full.process(QLZarDrive::kParabolic, xl, xr, fl, fr);
            ASSERT_EQ(ll, fl) << "tick " << t << " sample " << i;
            ASSERT_EQ(lr, fr) << "tick " << t << " sample " << i;
        }
        lean.endRun(plan, kTicksPerBlock);
    }
    EXPECT_GT(restingTicks, 600);
    EXPECT_GE(resumes, 10);
}

TEST(ZarDrive, TwoChannelOversamplersGiveEachChannelsBits)
{
    // The oversamplers that carry both channels in the lanes of one vector run, lane by
    // lane, the arithmetic of the one-channel oversampler: each channel's bits.
    auto shape = [](__m128 p) {
        alignas(16) float x[4];
        _mm_store_ps(x, p);
        for (float& v : x)
            v = std::sin(3.0f * v);
        return _mm_load_ps(x);
    };
    QLZarOversampledShape left, right;
    QLZarOversampledShapeStereo stereo;
    QLZarOversampledShapePair pair;
    Noise noise;
    int differing = 0;
    for (int i = 0; i < 5000; ++i) {
        const float l = 2.0f * noise.next(), r = noise.next();
        const float wantL = left.run(l, shape), wantR = right.run(r, shape);
        alignas(16) float s[4], p[4];
        _mm_store_ps(s, stereo.run(_mm_setr_ps(l, r, l, r), shape));
        _mm_store_ps(p, pair.run(_mm_setr_ps(l, r, l, r), shape));
        for (const float* got : {s, p})
            differing += std::memcmp(&got[0], &wantL, 4) != 0 || std::memcmp(&got[1], &wantR, 4) != 0;
    }
    EXPECT_EQ(differing, 0);
}

TEST(ZarDrive, RunsOfEveryTypeMatchTheSampleBySampleDrive)
{
    // Runs of 1 to 40 samples (across the run types' inner chunks) with moving drive amounts
    // give the bits of process and outputSection sample by sample.
    for (int type = 0; type < QLZarDrive::kNumTypes; ++type) {
        std::unique_ptr<QLZarDrive> run(new QLZarDrive), each(new QLZarDrive);
        run->setup(44100.0f);
        each->setup(44100.0f);
        Noise noise;
        QLZarDriveModulation mod;
        int differing = 0;
        for (int t = 0; t < 300; ++t) {
            mod.overdrive = 0.5f + 0.5f * noise.next();
            run->tick(type, mod, ticksPerMs(44100.0f));
            each->tick(type, mod, ticksPerMs(44100.0f));
            const int n = 1 + t % 40;
            std::vector<float> xl(n), xr(n), rl(n), rr(n);
            for (int i = 0; i < n; ++i) {
                xl[i] = 1.5f * noise.next();
                xr[i] = noise.next();
            }
            const QLZarDrive::RunPlan plan = run->beginRun(type);
            float outL = 0.0f, outR = 0.0f;
            run->processRun(type, plan, xl.data(), xr.data(), rl.data(), rr.data(), n, outL, outR);
            run->endRun(plan, n);
            const QLZarDrive::RunPlan plain = each->beginRun(type);
            for (int i = 0; i < n; ++i) {
                float yl = 0.0f, yr = 0.0f, sl = 0.0f, sr = 0.0f;
                each->process(type, xl[i], xr[i], yl, yr, plain);
                each->outputSection(xl[i], xr[i], yl, yr, sl, sr);
                differing += std::memcmp(&sl, &rl[i], 4) != 0 || std::memcmp(&sr, &rr[i], 4) != 0;
            }
            each->endRun(plain, n);
        }
        EXPECT_EQ(differing, 0) << "drive type " << type;
    }
}

TEST(ZarDrive, DiabolicRunWovenWithOtherWorkMatchesTheSampleBySampleDrive)
{
    // Runs of 1 to 40 samples: the same bits as process and outputSection sample by sample,
    // and beside(i) comes once per sample, in order, with the outputs of the samples before
    // it already written.
    const int type = QLZarDrive::kDiabolic;
    std::unique_ptr<QLZarDrive> run(new QLZarDrive), each(new QLZarDrive);
    run->setup(44100.0f);
    each->setup(44100.0f);
    Noise noise;
    QLZarDriveModulation mod;
    int differing = 0, misplaced = 0;
    for (int t = 0; t < 300; ++t) {
        mod.overdrive = 0.5f + 0.5f * noise.next();
        run->tick(type, mod, ticksPerMs(44100.0f));
        each->tick(type, mod, ticksPerMs(44100.0f));
        const int n = 1 + t % 40;
        std::vector<float> xl(n), xr(n), rl(n, -7.0f), rr(n, -7.0f), el(n), er(n);
        for (int i = 0; i < n; ++i) {
            xl[i] = 1.5f * noise.next();
            xr[i] = noise.next();
        }
        const QLZarDrive::RunPlan plain = each->beginRun(type);
        for (int i = 0; i < n; ++i) {
            float yl = 0.0f, yr = 0.0f;
            each->process(type, xl[i], xr[i], yl, yr, plain);
            each->outputSection(xl[i], xr[i], yl, yr, el[i], er[i]);
        }
        each->endRun(plain, n);

        const QLZarDrive::RunPlan plan = run->beginRun(type);
        float outL = 0.0f, outR = 0.0f;
        int next = 0;
        run->runDiabolicBeside(xl.data(), xr.data(), rl.data(), rr.data(), n, outL, outR, [&](int i) {
            misplaced += i != next++;
            misplaced += i > 0 && (std::memcmp(&rl[i - 1], &el[i - 1], 4) != 0 || rr[i - 1] != er[i - 1]);
        });
        run->endRun(plan, n);
        misplaced += next != n;
        for (int i = 0; i < n; ++i)
            differing += std::memcmp(&rl[i], &el[i], 4) != 0 || std::memcmp(&rr[i], &er[i], 4) != 0;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(misplaced, 0);
}

// ---------------------------------------------------------------------------------------
// Checks from outside, with numpy and scipy.

class ZarDriveScipy : public ::testing::Test {
protected:
    void SetUp() override
    {
        py = testsupport::scipyPython();
        if (py.empty())
            GTEST_FAIL() << "/usr/bin/python3 with numpy and scipy is not available (the test command installs it)";
    }
    std::string py;
};

TEST_F(ZarDriveScipy, OnePoleSplitsHaveTheirCorners)
{
    // |H| of y = b (x + x1) + a y1 at its corner frequency.
    const std::string script =
        "import sys, numpy as np, scipy.signal as s\n"
        "b, a, f, r = map(float, sys.argv[1:5])\n"
        "w, h = s.freqz([b, b], [1.0, -a], worN=[f], fs=r)\n"
        "print(abs(h[0]))\n";
    for (float sr : {44100.0f, 96000.0f}) {
        QLZarDrive d;
        d.setup(sr);
        struct Case {
            float b, a, f, rate;
        };
        const Case cases[] = {{d.parabolicSplitB, d.parabolicSplitA, 220.0f, sr},
                              {d.hyperbolicSplitB, d.hyperbolicSplitA, 500.0f, d.hyperbolicRate},
                              {d.diabolicSplitB, d.diabolicSplitA, 880.0f, sr}};
        for (const Case& c : cases) {
            const std::vector<double> h = testsupport::pythonNumbers(py, script, {c.b, c.a, c.f, c.rate});
            ASSERT_EQ(h.size(), 1u);
            EXPECT_NEAR(h[0], std::sqrt(0.5), 1e-4) << c.f << " Hz at " << sr;
        }
    }
}

TEST_F(ZarDriveScipy, OutputNotchMatchesItsTransferFunction)
{
    QLZarDrive d;
    d.setup(44100.0f);
    const float c = d.outputNotchC;
    // Drive fully on so that the stage output is the notch output.
    auto on = settledDrive(3, 1.0f);
    std::vector<double> args{c};
    std::vector<float> y;
    for (int i = 0; i < 300; ++i) {
        float l, r;
        on->outputSection(0.0f, 0.0f, i == 0 ? 1.0f : 0.0f, 0.0f, l, r);
        y.push_back(l);
    }
    const std::vector<double> ref = testsupport::pythonNumbers(py,
                                                   "import sys, numpy as np, scipy.signal as s\n"
                                                   "c = float(sys.argv[1])\n"
                                                   "x = np.zeros(300); x[0] = 1\n"
                                                   "print(*s.lfilter([1, 0, -1], [1, 0, -(1 - c)], x))\n",
                                                   args);
    ASSERT_EQ(ref.size(), y.size());
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR(y[i], ref[i], 2e-6) << i;
}

// Harmonic amplitudes 1..9 of a drive's output for a sine of 100-sample period, from
// numpy's FFT over 44 whole periods after the type has settled.
std::vector<double> harmonics(const std::string& py, const std::vector<float>& y)
{
    std::vector<double> tail(y.end() - 4400, y.end());
    return testsupport::pythonNumbers(py,
                          "import sys, numpy as np\n"
                          "y = np.array(sys.argv[1:], dtype=float)\n"
                          "m = np.abs(np.fft.rfft(y)) * 2 / len(y)\n"
                          "print(*[m[44 * k] for k in range(1, 10)])\n",
                          tail);
}

TEST_F(ZarDriveScipy, SineDriveHarmonicsAreBesselValues)
{
    // sin(beta sin t) = 2 sum over odd k of J_k(beta) sin(k t).
    const float amplitude = 0.1f;
    auto d = settledDrive(QLZarDrive::kSine, 1.0f);
    const float beta = d->sineGain * amplitude;
    ASSERT_NEAR(d->sineGain, 25.0f, 1e-4f);
    const std::vector<double> m = harmonics(py, run(*d, QLZarDrive::kSine, 1.0f, sine(8000, amplitude, 100)));
    const std::vector<double> j = testsupport::pythonNumbers(py,
                                                 "import sys, scipy.special as sp\n"
                                                 "b = float(sys.argv[1])\n"
                                                 "print(*[abs(2 * sp.jv(k, b)) if k % 2 else 0.0 for k in range(1, 10)])\n",
                                                 {beta});
    ASSERT_EQ(m.size(), 9u);
    ASSERT_EQ(j.size(), 9u);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(m[k], j[k], 0.01) << "harmonic " << k + 1;
}

TEST_F(ZarDriveScipy, OneBitAtFullDriveIsASquareWave)
{
    // Square wave: 4 / (pi k) at odd k, nothing at even k.
    auto d = settledDrive(QLZarDrive::kOneBit, 1.0f);
    ASSERT_EQ(d->oneBitMix, 1.0f);
    const std::vector<double> m = harmonics(py, run(*d, QLZarDrive::kOneBit, 1.0f, sine(8000, 0.5f, 100)));
    ASSERT_EQ(m.size(), 9u);
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(m[k - 1], k % 2 ? 4.0 / (M_PI * k) : 0.0, 0.02) << "harmonic " << k;
}

// ---------------------------------------------------------------------------------------

TEST(ZarDriveStability, FullScaleNoiseAtFullDriveStaysFinite)
{
    // Ten seconds of full-scale noise at full drive, then silence: every output finite and
    // bounded. Denormals are flushed as in the audio callback, so no output can be
    // subnormal here; the whole plug-in's silence test checks the callback's flush.
    QLZarDenormalGuard guard;
    for (float sr : {44100.0f, 96000.0f}) {
        for (int type = 0; type < QLZarDrive::kNumTypes; ++type) {
            auto d = settledDrive(type, 1.0f, sr);
            QLZarDriveModulation mod;
            mod.overdrive = 1.0f;
            Noise noise;
            const int n = (int)(10.0f * sr);
            const int silence = (int)(2.0f * sr);
            float peak = 0.0f;
            bool finite = true;
            for (int i = 0; i < n + silence; ++i) {
                if (i % kTicksPerBlock == 0)
                    d->tick(type, mod, ticksPerMs(sr));
                const float x = i < n ? noise.next() : 0.0f;
                float l = 0.0f, r = 0.0f, sl = 0.0f, sr2 = 0.0f;
                d->process(type, x, -x, l, r);
                d->outputSection(x, -x, l, r, sl, sr2);
                finite = finite && std::isfinite(l) && std::isfinite(r) && std::isfinite(sl) && std::isfinite(sr2);
                peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
            }
            EXPECT_TRUE(finite) << "type " << type << " at " << sr;
            EXPECT_LT(peak, 4.0f) << "type " << type << " at " << sr;
        }
    }
}

}  // namespace
