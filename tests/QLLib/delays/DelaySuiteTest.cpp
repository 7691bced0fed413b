// Every delay and Tamo effect driven only through QLEffect: full-scale noise at
// every parameter extreme at 44.1 and 96 kHz (finite output, no subnormal output in
// the silence after), and a tempo jump every control period between 40 and 240
// bpm with sample-rate changes, update calls and random parameters (some outside
// 0..1) between blocks: the sanitized build sees any read or write outside a line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/delays/QLChorusTamo2.h"
#include "QLLib/delays/QLDelay16.h"
#include "QLLib/delays/QLDoubleDelay.h"
#include "QLLib/delays/QLLevelDelay.h"
#include "QLLib/delays/QLPitchDelay.h"
#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

#if defined(__SANITIZE_ADDRESS__)
const double kNoiseSeconds = 0.25;  // the sanitizer's build is many times slower
#elif defined(NDEBUG)
const double kNoiseSeconds = 10.0;
#else
const double kNoiseSeconds = 1.0;
#endif

using delaytest::Maker;

// One control period of frames as an owner hands it over.
void period(QLEffect& fx, float* l, float* r, int n)
{
    if (fx.needsClock())
        fx.clock();
    fx.blockprocess(l, r, n);
}

void setAll(QLEffect& fx, const std::vector<float>& v)
{
    for (int i = 0; i < fx.numParams; ++i)
        fx.setParameter((unsigned int)i, v[(size_t)i]);
}

bool finite16(const float* l, const float* r)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(l[i]) || !std::isfinite(r[i]))
            return false;
    return true;
}

class EveryDelay : public ::testing::TestWithParam<Maker> {};

TEST_P(EveryDelay, FullScaleNoiseAtEveryParameterExtremeBothRates)
{
    const Maker& maker = GetParam();
    for (float sr : {44100.0f, 96000.0f})
        for (int extreme = 0; extreme < 4; ++extreme) {
            TimeBase tb(sr, 120.0);
            std::unique_ptr<QLEffect> fx(maker.make(tb.info));
            std::vector<float> values((size_t)fx->numParams);
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = extreme == 0 ? 0.0f : extreme == 1 ? 1.0f : (float)((i + (size_t)extreme) % 2);
            setAll(*fx, values);
            fx->setdrywet(extreme == 3 ? 0.5f : 1.0f);
            fx->prepare();
            const int total = (int)(kNoiseSeconds * sr);
            const std::vector<float> l = fxtest::noise(4096, 11 + (uint32_t)extreme), r = fxtest::noise(4096, 99);
            float bl[16], br[16];
            bool finite = true;
            for (int at = 0; at < total; at += 16) {
                const size_t o = (size_t)at % 4096;
                std::copy(l.begin() + (long)o, l.begin() + (long)o + 16, bl);
                std::copy(r.begin() + (long)o, r.begin() + (long)o + 16, br);
                period(*fx, bl, br, 16);
                finite = finite && finite16(bl, br);
            }
            ASSERT_TRUE(finite) << maker.name << " " << sr << " extreme " << extreme;
            int subnormal = 0;
            for (int at = 0; at < (int)(sr * 0.5f); at += 16) {
                std::fill(bl, bl + 16, 0.0f);
                std::fill(br, br + 16, 0.0f);
                period(*fx, bl, br, 16);
                finite = finite && finite16(bl, br);
                for (int i = 0; i < 16; ++i)
                    subnormal += std::fpclassify(bl[i]) == FP_SUBNORMAL || std::fpclassify(br[i]) == FP_SUBNORMAL;
            }
            EXPECT_TRUE(finite) << maker.name << " " << sr << " extreme " << extreme;
            EXPECT_EQ(subnormal, 0) << maker.name << " " << sr << " extreme " << extreme;
        }
}

// A small local generator, so the sequence does not depend on other tests.
struct Rng {
    uint32_t s;
    uint32_t next() { return s = s * 1664525u + 1013904223u; }
    float unit() { return (float)(next() >> 8) / 16777216.0f; }
    int below(int n) { return (int)((next() >> 8) % (uint32_t)n); }
};

TEST_P(EveryDelay, TempoJumpsEveryPeriodRateChangesAndRandomParameters)
{
    const Maker& maker = GetParam();
    const float rates[] = {44100.0f, 96000.0f, 22050.0f, 48000.0f, 11050.0f};
    TimeBase tb(44100.0f, 120.0);
    std::unique_ptr<QLEffect> fx(maker.make(tb.info));
    fx->setdrywet(0.8f);
    Rng rng{4321u};
    std::vector<float> values((size_t)fx->numParams, 0.5f);
    setAll(*fx, values);
    float l[16], r[16];
    const int periods =
#if defined(__SANITIZE_ADDRESS__)
        3000;
#else
        12000;
#endif
    for (int p = 0; p < periods; ++p) {
        tb.changeTempo(40.0 + 200.0 * rng.unit());
        const int what = rng.below(64);
        if (what < 3) {
            for (float& v : values)
                v = rng.below(8) == 0 ? 3.0f * rng.unit() - 1.0f : rng.unit();
            setAll(*fx, values);
        } else if (what == 3) {
            tb.info.setSampleRate(rates[rng.below(5)]);
            fx->update(rng.below(2) == 1);
            setAll(*fx, values);
        } else if (what == 4) {
            fx->update(true);
        } else if (what == 5) {
            fx->setdrywet(rng.unit());
        }
        const std::vector<float> src = fxtest::noise(16, (uint32_t)p);
        std::copy(src.begin(), src.end(), l);
        std::copy(src.rbegin(), src.rend(), r);
        const int n = 1 + rng.below(16);
        period(*fx, l, r, n);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << maker.name << " period " << p << " frame " << i;
    }
}

// Host tempos far outside music (a hundred-millionth of a beat per minute, a billion
// beats per minute) give every effect a block that ends, with finite output.
TEST_P(EveryDelay, AbsurdTemposStillProcess)
{
    const Maker& maker = GetParam();
    for (double bpm : {1e-8, 1e9}) {
        TimeBase tb(44100.0f, 120.0);
        std::unique_ptr<QLEffect> fx(maker.make(tb.info));
        fx->setdrywet(1.0f);
        tb.changeTempo(bpm);
        std::vector<float> values((size_t)fx->numParams, 1.0f);
        setAll(*fx, values);
        std::vector<float> l = fxtest::noise(256, 5), r = fxtest::noise(256, 6);
        fxtest::run(*fx, l.data(), r.data(), 256);
        EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << maker.name << " " << bpm;
    }
}

// A slow host tempo sizes the synced delays' lines as at 20 bpm (a beat of 132300
// samples at 44.1 kHz), whether the effect is built at it or the tempo arrives as a
// change. 10 bpm is slow enough to show the bound and small enough that, were the
// bound gone, the lines would take a few megabytes and the test fail at once.
TEST(TempoLengths, SyncedDelayLinesStopAtTheLengthsOf20Bpm)
{
    struct Case {
        const char* name;
        std::function<QLEffect*(QLSystemInfo&)> make;
        std::function<unsigned int(QLEffect&)> length, capacity;
        unsigned int expected, mostCapacity;
    } cases[] = {
        {"Delay16", [](QLSystemInfo& i) { return new QLDelay16(1, i, nullptr); },
         [](QLEffect& e) { return static_cast<QLDelay16&>(e).lineLength; },
         [](QLEffect& e) { return static_cast<QLDelay16&>(e).lineL.getCapacity(); }, 4u * 132300u + 4u,
         4u * 132300u + 5u},
        {"LevelDelay", [](QLSystemInfo& i) { return new QLLevelDelay(1, i, nullptr); },
         [](QLEffect& e) { return static_cast<QLLevelDelay&>(e).lineLength; },
         [](QLEffect& e) { return static_cast<QLLevelDelay&>(e).lineL.getCapacity(); }, 4u * 132300u + 65u,
         6u * 132300u},
        {"PitchDelay", [](QLSystemInfo& i) { return new QLPitchDelay(1, i, nullptr); },
         [](QLEffect& e) { return static_cast<QLPitchDelay&>(e).lineLength; },
         [](QLEffect& e) { return static_cast<QLPitchDelay&>(e).lineL.getCapacity(); }, 132300u / 8u,
         132300u / 4u + 1u},
    };
    for (const Case& c : cases)
        for (bool asChange : {false, true}) {
            TimeBase tb(44100.0f, asChange ? 120.0 : 10.0);
            std::unique_ptr<QLEffect> fx(c.make(tb.info));
            if (asChange)
                tb.changeTempo(10.0);
            ASSERT_EQ(c.length(*fx), c.expected) << c.name << (asChange ? " after a change" : " built");
            ASSERT_LE(c.capacity(*fx), c.mostCapacity) << c.name << (asChange ? " after a change" : " built");
        }
}

// The snap thresholds below the common 1e-7: a control tick ends a ramp whose
// per-sample step lies strictly inside the class's own threshold and keeps one just
// outside it (1e-10 for the double delay's mix and both delays and for the synced
// chorus's right lines, 1e-8 for the pitch delay's mix). Control period 16.
TEST(SnapThresholds, EndRampsOnlyInsideTheirOwnThreshold)
{
    struct Probe {
        const char* name;
        double threshold;
        // Sets a ramp whose next step is `step`, runs one tick, returns the step.
        std::function<double(TimeBase&, float step)> tick;
    };
    const Probe probes[] = {
        {"double delay mix", (double)1e-10f,
         [](TimeBase& tb, float step) {
             QLDoubleDelay fx(1, tb.info, nullptr);
             fx.mix = 0.0f;
             fx.mixTarget = step * 16.0f;
             fx.clock();
             return (double)fx.mixStep;
         }},
        {"double delay right line", (double)1e-10f,
         [](TimeBase& tb, float step) {
             QLDoubleDelay fx(1, tb.info, nullptr);
             fx.timeA = fx.timeTargetA = fx.timeGoalA = step * 16.0f;
             fx.delayA = 0.0f;
             fx.clock();
             return (double)fx.delayStepA;
         }},
        {"double delay left line", (double)1e-10f,
         [](TimeBase& tb, float step) {
             QLDoubleDelay fx(1, tb.info, nullptr);
             fx.timeB = fx.timeTargetB = fx.timeGoalB = step * 16.0f;
             fx.delayB = 0.0;
             fx.clock();
             return fx.delayStepB;
         }},
        {"pitch delay mix", (double)1e-8f,
         [](TimeBase& tb, float step) {
             QLPitchDelay fx(1, tb.info, nullptr);
             fx.mix = 0.0;
             fx.mixTarget = step * 16.0f;
             fx.clock();
             return fx.mixStep;
         }},
        {"synced chorus right lines", (double)1e-10f,
         [](TimeBase& tb, float step) {
             QLChorusTamo2 fx(1, tb.info, nullptr);
             // Depth, width and LFO at rest, so both right targets are 0.
             fx.center = fx.centerTarget = fx.centerGoal = 0.0f;
             fx.width = fx.widthCurrent = fx.widthGoal = fx.widthOffset = 0.0f;
             fx.lfoHz = 0.0f;
             fx.delayR1 = fx.delayR2 = -step * 16.0f;
             fx.internalclock();
             EXPECT_EQ(fx.delayR1Step, fx.delayR2Step);
             return (double)fx.delayR1Step;
         }},
    };
    TimeBase tb;
    for (const Probe& p : probes) {
        const float outside = (float)(p.threshold * 2.0), inside = (float)(p.threshold * 0.5);
        EXPECT_NEAR(p.tick(tb, outside), outside, outside * 1e-3) << p.name;
        EXPECT_EQ(p.tick(tb, inside), 0.0) << p.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, EveryDelay, ::testing::ValuesIn(delaytest::everyDelay()), delaytest::makerName);

}  // namespace
