// Every effect driven only through QLEffect: full-scale noise at every parameter
// extreme at 44.1 and 96 kHz (finite output, no subnormal output afterwards), and
// tempo jumps, sample-rate changes and random parameters mid-stream (the sanitized
// build checks that nothing reads or writes outside a buffer).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

#if defined(__SANITIZE_ADDRESS__)
const double kNoiseSeconds = 0.25;  // the sanitizer's build is many times slower
#elif defined(NDEBUG)
// At 96 kHz this makes 960,000 frames, or 60,000 periods of 16, for each of the four extremes.
const double kNoiseSeconds = 10.0;
#else
const double kNoiseSeconds = 1.0;
#endif

// Note frequencies by note number for the looper's note-based size.
std::vector<float> noteTable()
{
    // Notes 0 to 128 inclusive, hence 129 entries. Note 69 gives 440 Hz, and 12 notes lower, at
    // 57, the exponent is -1 and gives 220 Hz.
    std::vector<float> t(129);
    for (int n = 0; n < 129; ++n)
        t[n] = 440.0f * std::pow(2.0f, ((float)n - 69.0f) / 12.0f);
    return t;
}

// The name does more than label failures: the tests compare it with "Amp" to choose that effect's
// handling, and it becomes the suffix of the generated test name, so it must be unique and hold
// only letters, digits and underscores. What make returns belongs to the caller.
struct Maker {
    std::string name;
    int attribute;  // attribute 0 set before the parameters; -1000 for none
    std::function<QLEffect*(QLSystemInfo&)> make;
};

std::vector<Maker> makers()
{
    // Static because the loop makers hand out a raw pointer into it and run long after this
    // function has returned. It also lets those lambdas use the table without a capture.
    static std::vector<float> table = noteTable();
    std::vector<Maker> m = {
        {"Amp", -1000, [](QLSystemInfo& i) { return new QLAmp(1, i); }},
        {"EQ", -1000, [](QLSystemInfo& i) { return new QLEQ(1, i); }},
        {"Pitcher", -1000, [](QLSystemInfo& i) { return new QLPitcher(1, i); }},
        {"Btest", -1000, [](QLSystemInfo& i) { return new QLBtest(1, nullptr, i); }},
        {"Reverb", -1000, [](QLSystemInfo& i) { return new QLReverb(1, i); }},
        {"Reverb2", -1000, [](QLSystemInfo& i) { return new QLReverb2(1, i); }},
        {"Lofi", -1000, [](QLSystemInfo& i) { return new QLLofi(1, i); }},
    };
    for (int a : {0, 2})
        m.push_back({"SVFFilter" + std::to_string(a), a, [](QLSystemInfo& i) { return new QL3StateFilter(1, i); }});
    for (int a : {0, 1}) {
        m.push_back({"Flanger" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLFlanger(1, i); }});
        m.push_back({"Chorus" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLChorus(1, i); }});
        m.push_back({"Phaser" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLPhaser(1, i, nullptr); }});
    }
    for (int a : {0, 1, 2}) {
        m.push_back({"Delay" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLDelay(1, i); }});
        m.push_back({"Loop" + std::to_string(a), a, [](QLSystemInfo& i) { return new QLLoop(1, table.data(), i); }});
    }
    return m;
}

// One control period in place, as an owner drives any effect.
void period(QLEffect& fx, float* l, float* r, int n, bool wet)
{
    // The looper takes this period's input through a call of its own, which has to come first: the
    // process call below works in place on the same buffers.
    if (QLLoop* loop = dynamic_cast<QLLoop*>(&fx))
        loop->blockcontinuescall(l, r, n);
    // Once per period whatever n is, so a short last period gets a whole clock call too.
    if (fx.needsClock())
        fx.clock();
    if (wet)
        fx.blockprocessWet(l, r, n);
    else
        fx.blockprocess(l, r, n);
}

// Sends every parameter in index order, so v must hold at least numParams values.
void setAll(QLEffect& fx, const std::vector<float>& v)
{
    for (int i = 0; i < fx.numParams; ++i)
        fx.setParameter((unsigned int)i, v[(size_t)i]);
}

class EveryEffect : public ::testing::TestWithParam<Maker> {};

TEST_P(EveryEffect, FullScaleNoiseAtEveryParameterExtremeBothRates)
{
    const Maker& maker = GetParam();
    const int kExtremes = 4;
    for (float sr : {44100.0f, 96000.0f})
        for (int extreme = 0; extreme < kExtremes; ++extreme) {
            // Declared before the effect, which is built on tb.info, so that it is destroyed after
            // it.
            TimeBase tb(sr, 120.0);
            std::unique_ptr<QLEffect> fx(maker.make(tb.info));
            if (maker.attribute != -1000)
                fx->setAttribute(0, maker.attribute);
            std::vector<float> values((size_t)fx->numParams);
            // Extreme 0 sets all values to 0 and extreme 1 all to 1. The other two alternate by
            // index: extreme 2 gives 0, 1, 0, 1 and extreme 3 gives 1, 0, 1, 0, so neighbouring
            // parameters also meet at opposite ends.
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = extreme == 0 ? 0.0f : extreme == 1 ? 1.0f : (float)((i + (size_t)extreme) % 2);
            fx->setdrywet(extreme == 3 ? 1.0f : 0.5f);
            setAll(*fx, values);
            fx->prepare();
            const bool amp = maker.name == "Amp";
            const int total = (int)(kNoiseSeconds * sr);
            std::vector<float> l = fxtest::noise(4096, 11 + (uint32_t)extreme), r = fxtest::noise(4096, 99);
            std::vector<float> bl(16), br(16);
            bool finite = true;
            for (int at = 0; at < total; at += 16) {
                // 4096 is a multiple of 16, so the noise repeats after 256 periods and a copy of
                // 16 frames never runs past its end.
                const size_t o = (size_t)at % 4096;
                std::copy(l.begin() + (long)o, l.begin() + (long)o + 16, bl.begin());
                std::copy(r.begin() + (long)o, r.begin() + (long)o + 16, br.begin());
                if (amp)
                    setAll(*fx, values);  // its parameters act per call, like modulation
                // Odd periods go through the wet call and even ones through the plain call, so
                // both paths work on the same running state.
                period(*fx, bl.data(), br.data(), 16, (at / 16) % 2 == 1);
                for (int i = 0; i < 16; ++i)
                    finite = finite && std::isfinite(bl[i]) && std::isfinite(br[i]);
            }
            // The flag stays false once a bad sample has been seen, so one check after the loop
            // covers the whole run. A failure here ends the test for the remaining extremes and
            // rates as well.
            ASSERT_TRUE(finite) << maker.name << " " << sr << " extreme " << extreme;
            // Silence afterwards: the output holds no subnormal numbers.
            int subnormal = 0;
            // One second of silence at either rate, fed to the same effect without a reset, so
            // what it plays comes from the state the noise left.
            for (int at = 0; at < (int)sr; at += 16) {
                std::fill(bl.begin(), bl.end(), 0.0f);
                std::fill(br.begin(), br.end(), 0.0f);
                if (amp)
                    setAll(*fx, values);
                period(*fx, bl.data(), br.data(), 16, false);
                for (int i = 0; i < 16; ++i) {
                    // Counts frames, not samples: a frame with both channels subnormal adds one.
                    subnormal += std::fpclassify(bl[i]) == FP_SUBNORMAL || std::fpclassify(br[i]) == FP_SUBNORMAL;
                    finite = finite && std::isfinite(bl[i]) && std::isfinite(br[i]);
                }
            }
            EXPECT_TRUE(finite) << maker.name << " " << sr << " extreme " << extreme;
            EXPECT_EQ(subnormal, 0) << maker.name << " " << sr << " extreme " << extreme;
        }
}

// A small local generator, so the sequence does not depend on other tests.
struct Rng {
    // A linear congruential generator that relies on unsigned wrap at 2^32. The low bits of such a
    // sequence repeat after short cycles, so both helpers drop the lowest eight. unit() divides a
    // 24-bit value by 2^24 and stays below 1; below(n) needs a positive n and gives 0 to n - 1.
    uint32_t s;
    uint32_t next() { return s = s * 1664525u + 1013904223u; }
    float unit() { return (float)(next() >> 8) / 16777216.0f; }
    int below(int n) { return (int)(next() >> 8) % n; }
};

TEST_P(EveryEffect, TempoJumpsRateChangesAndRandomParametersMidStream)
{
    const Maker& maker = GetParam();
    const double tempos[] = {40.0, 300.0, 0.0, 137.0, 41.5, 299.0, 0.0, 90.0, 250.0, 60.0};
    const float rates[] = {44100.0f, 96000.0f, 22050.0f, 48000.0f};
    TimeBase tb(44100.0f, 120.0);
    std::unique_ptr<QLEffect> fx(maker.make(tb.info));
    if (maker.attribute != -1000)
        fx->setAttribute(0, maker.attribute);
    fx->setdrywet(0.7f);
    // The sum wraps for a negative attribute: -1000 gives seed 234, and attribute 2 gives 1236.
    // The sequence is therefore the same on every run.
    Rng rng{1234u + (uint32_t)maker.attribute};
    std::vector<float> values((size_t)fx->numParams, 0.5f);
    setAll(*fx, values);
    fx->prepare();
    std::vector<float> l(600), r(600);
    const int rounds =
#if defined(__SANITIZE_ADDRESS__)
        120;
#else
        400;
#endif
    for (int round = 0; round < rounds; ++round) {
        // Of the ten draws, 0 to 3 set new parameters, 4 and 5 change the tempo, 6 the sample
        // rate, and 7 updates and prepares again. An 8 resets only one time in four; otherwise,
        // and on a 9, the effect plays on undisturbed.
        const int what = rng.below(10);
        if (what < 4) {
            for (float& v : values)
                v = rng.unit();
            setAll(*fx, values);
        } else if (what < 6) {
            tb.changeTempo(tempos[rng.below(10)]);
        } else if (what == 6) {
            // The rate changes in the shared info first, and update() follows before more audio is
            // played. The current values are then sent again under the new rate.
            tb.info.setSampleRate(rates[rng.below(4)]);
            fx->update(rng.below(2) == 1);
            setAll(*fx, values);
        } else if (what == 7) {
            fx->update(true);
            fx->prepare();
        } else if (what == 8 && rng.below(4) == 0) {
            // The values vector is not sent again here, so except for the Amp the effect plays on
            // from its own reset state until a later round sets parameters.
            fx->reset();
            fx->resetParameter();
        }
        // From 1 to 600 frames, which the buffers of 600 just hold.
        const int frames = 1 + rng.below(600);
        const std::vector<float> src = fxtest::noise((size_t)frames, (uint32_t)round);
        std::copy(src.begin(), src.end(), l.begin());
        // The right channel is the same noise played backwards, so the two channels differ without
        // a second source.
        std::copy(src.rbegin(), src.rend(), r.begin());
        for (int at = 0; at < frames; at += 16) {
            if (maker.name == "Amp")
                setAll(*fx, values);  // its amplitude step is never cleared: set every period
            // The last period takes what is left: 35 frames run as 16, 16 and 3. About one period
            // in three uses the wet call, and each period's draw also moves the generator on for
            // the rounds that follow.
            period(*fx, l.data() + at, r.data() + at, std::min(16, frames - at), rng.below(3) == 0);
        }
        for (int i = 0; i < frames; ++i)
            ASSERT_TRUE(std::isfinite(l[(size_t)i]) && std::isfinite(r[(size_t)i])) << maker.name << " round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Library, EveryEffect, ::testing::ValuesIn(makers()),
                         [](const ::testing::TestParamInfo<Maker>& info) { return info.param.name; });

}  // namespace
