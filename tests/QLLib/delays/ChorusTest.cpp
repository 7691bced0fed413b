// The two Tamo choruses: laws, glides, idle and untouched blocks, line growth,
// reads outside the lines at low rates, and the synced LFO rates measured from the
// instantaneous frequency of a sine (scipy hilbert) at two tempi.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "QLLib/delays/QLChorusTamo.h"
#include "QLLib/delays/QLChorusTamo2.h"
#include "QLLib/delays/QLFlangerTamo.h"
#include "tests/QLLib/delays/DelayTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLChorusTamo, ConstructionLawsAndTexts)
{
    TimeBase tb;
    {
        QLChorusTamo fx(1, tb.info);
        EXPECT_STREQ(fx.effectName, "chorus");
        EXPECT_EQ(fxtest::paramName(fx, 1), "dpth");
        EXPECT_EQ(fx.getDefaultValue(2), 0.5f);
        EXPECT_EQ(fx.values[2], 0.16f);
        EXPECT_EQ(tb.memory.entries.size(), 8u);
        EXPECT_EQ(fx.lineLengthL1, 2000);
        EXPECT_EQ(fx.rateScale, 0.25f);
        EXPECT_FLOAT_EQ(fx.feedbackGain, 0.072f);
        EXPECT_FLOAT_EQ(fx.widthSamples, 22.05f);
        EXPECT_EQ(fx.secondTapOffset, 128.0f);
        EXPECT_EQ(fxtest::text(fx, 9, 0.0f), "todo");
        struct Case {
            float v, hz;
        } cases[] = {{0.0f, 0.0625f}, {0.5f, 2.0f}, {1.0f, 32.0f}, {-1.0f, 0.0625f}, {5.0f, 32.0f}, {NAN, 2.0f}};
        for (const Case& c : cases) {
            fx.setParameter(0, c.v);
            EXPECT_EQ(fx.lfoHz, c.hz) << c.v;
        }
        fx.setParameter(2, 1.0f);
        EXPECT_EQ(fx.feedbackGain, 0.45f);
        // The wet sum is held to +-3, so any feedback within reach is used as given.
        fx.setParameter(2, 4.0f);
        EXPECT_EQ(fx.feedbackGain, 1.8f);
        fx.setParameter(2, 1.0f);
        fx.setdrywet(0.5f);
        EXPECT_EQ(fx.mixTarget, 0.25f);
        // The share is the square of the value: -2 gives 4; past 1e15 (whose square passes
        // 1e30) a value acts as 1e15 with its sign.
        fx.setdrywet(-2.0f);
        EXPECT_EQ(fx.mixTarget, 4.0f);
        fx.setdrywet(-1e30f);
        EXPECT_EQ(fx.mixTarget, 1e15f * 1e15f);
        fx.setdrywet(0.5f);
        // A tempo change at a constant rate value changes the LFO at once: half the
        // tempo, twice the rate.
        fx.setParameter(0, 0.5f);
        tb.changeTempo(60.0);
        EXPECT_EQ(fx.lfoHz, 4.0f);
    }
    EXPECT_TRUE(tb.memory.entries.empty());
    EXPECT_TRUE(tb.tempo.listeners.empty());
}

// The mix reaches its target at the next tick; the glides restart with a count of
// 661.5 at a period of 16; the output is the input until setdrywet; a wet gain of
// exactly 0 leaves the block and the state alone.
TEST(QLChorusTamo, TicksGlidesAndUntouchedBlocks)
{
    TimeBase tb;
    QLChorusTamo fx(1, tb.info);
    std::vector<float> l = fxtest::noise(64, 1), r = fxtest::noise(64, 2), l0 = l, r0 = r;
    fx.blockprocess(l.data(), r.data(), 64);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    EXPECT_FLOAT_EQ(fx.glideLCount, 661.5f - 1.0f);  // the moving goal restarts it every tick
    fx.setdrywet(1.0f);
    fx.blockprocess(l.data(), r.data(), 16);
    EXPECT_EQ(fx.mixCurrent, 1.0f);
    fx.wetGain = 0.0f;
    const unsigned int counter = fx.clockCounter;
    fx.blockprocess(l0.data(), r0.data(), 64);
    EXPECT_EQ(fx.clockCounter, counter);
    EXPECT_EQ(l0, fxtest::noise(64, 1));
}

// A wet sum beyond +-3 is clamped before it is mixed and fed back; a read at -0.25
// interpolates between the last entry and entry 0.
TEST(QLChorusTamo, ClampAndWrappedRead)
{
    TimeBase tb;
    QLChorusTamo fx(1, tb.info);
    fx.setdrywet(1.0f);
    fx.setParameter(2, 0.0f);
    float l = 0.0f, r = 0.0f;
    fx.blockprocess(&l, &r, 1);  // the first tick
    fx.mixCurrent = 1.0f;
    fx.mixStep = fx.delayLStep = fx.delayRStep = 0.0f;
    fx.secondTapOffset = 0.0f;
    fx.delayL = (float)fx.writePosL1 + 0.25f;
    float* line = fx.lineL1.getData();
    line[1999] = 4.0f;
    line[0] = 0.0f;
    fx.lowCutOutL = fx.lowCutInL = 0.0f;
    l = 0.0f;
    const int p = fx.writePosL1;
    ASSERT_EQ(p, 1);
    fx.delayL = 1.25f;
    fx.lineL2.getData()[1999] = 4.0f;
    fx.blockprocess(&l, &r, 1);
    EXPECT_FLOAT_EQ(fx.tapL1, 4.0f + (line[0] - 4.0f) * 0.75f);
    EXPECT_EQ(fx.wetL, 2.0f);
}

TEST(QLChorusTamo2, ConstructionLawsAndIdle)
{
    TimeBase tb;
    {
        QLChorusTamo2 fx(1, tb.info, nullptr);
        EXPECT_STREQ(fx.effectName, "ql_cr2");
        EXPECT_EQ(fx.getDefaultValue(0), 0.2899f);
        EXPECT_EQ(fx.lineLength, 2200u);
        EXPECT_EQ(tb.memory.entries.size(), 4u);
        EXPECT_EQ(fxtest::text(fx, 1, 0.0f), "todo");
        struct Case {
            float v, beats;
        } cases[] = {{0.0f, 16.0f}, {0.5f, 0.5f}, {0.2899f, 1.5f}, {1.0f, 0.020833f}, {-2.0f, 16.0f}, {3.0f, 0.020833f}};
        for (const Case& c : cases) {
            fx.setParameter(0, c.v);
            EXPECT_FLOAT_EQ(fx.lfoHz, 44100.0f / (c.beats * 22050.0f)) << c.v;
        }
        fx.setParameter(1, 0.0f);
        EXPECT_EQ(fx.centerTarget, 32.0f);
        fx.setParameter(1, 1.0f);
        EXPECT_EQ(fx.centerTarget, 544.0f);
        fx.setParameter(2, 1.0f);
        EXPECT_EQ(fx.feedTarget, 0.8f);
        fx.setdrywet(1.0f);
        EXPECT_EQ(fx.mixTarget, 0.99f);
        // Values far outside 0..1 go to the laws (a mix of 2, a width of 3, a feed gain of
        // -0.8); the feed gain keeps below 1 (the value stays as given), and values that the
        // square laws of "depth" and the mix cannot carry (past 1e15) act as 1e15 with their
        // sign, while the value given is what is stored.
        struct Far {
            int index;  // -1: the mix
            float v;
            const float* field;
            float expected, stored;
        } far[] = {{-1, 2.0f, &fx.mixTarget, 1.98f, 0.0f},         {3, 3.0f, &fx.width, 3.0f, 3.0f},
                   {2, -1.0f, &fx.feedTarget, -0.8f, -1.0f},       {2, 2.0f, &fx.feedTarget, 0.99f, 2.0f},
                   {1, 2.0f, &fx.centerTarget, 2080.0f, 2.0f},
                   {1, -1e30f, &fx.centerTarget, 1e15f * 1e15f * 512.0f + 32.0f, -1e30f},
                   {-1, 1e30f, &fx.mixTarget, 1e15f * 0.99f, 0.0f}};
        for (const Far& c : far) {
            if (c.index < 0)
                fx.setdrywet(c.v);
            else
                fx.setParameter((unsigned int)c.index, c.v);
            EXPECT_EQ(*c.field, c.expected) << c.index << " " << c.v;
            if (c.index >= 0) {
                EXPECT_EQ(fx.values[c.index], c.stored) << c.index << " " << c.v;
            }
        }
        fx.setParameter(2, 0.0f);
        fx.setParameter(3, 0.07f);
        fx.setdrywet(0.0f);

        // Idle: untouched, not even the clock counter moves.
        std::vector<float> l = fxtest::noise(64, 3), r = fxtest::noise(64, 4), l0 = l;
        const unsigned int counter = fx.clockCounter;
        fx.blockprocess(l.data(), r.data(), 64);
        EXPECT_EQ(l, l0);
        EXPECT_EQ(fx.clockCounter, counter);

        // Growth keeps the content.
        fx.lineL1.getData()[2199] = 0.5f;
        tb.info.setSampleRate(48000.0f);
        fx.update(true);
        EXPECT_EQ(fx.lineLength, 2394u);
        EXPECT_EQ(fx.lineL1.getData()[2199], 0.5f);
        EXPECT_EQ(fx.lineL1.getData()[2393], 0.0f);
    }
    EXPECT_TRUE(tb.memory.entries.empty());
}

// The first block after the mix leaves 0 restarts the filters, taps and phase; a
// depth change glides over 36 ms (99.225 ticks at 44.1 kHz and 16 frames).
TEST(QLChorusTamo2, RestartAndGlides)
{
    TimeBase tb;
    QLChorusTamo2 fx(1, tb.info, nullptr);
    fx.tapL1 = 0.3f;
    fx.lfoPhase = 0.4f;
    fx.setdrywet(1.0f);
    std::vector<float> l(16, 0.0f), r(16, 0.0f);
    fx.blockprocess(l.data(), r.data(), 0);
    EXPECT_EQ(fx.tapL1, 0.0f);
    EXPECT_EQ(fx.lfoPhase, 0.0f);
    EXPECT_EQ(fx.clockCounter, 16u);
    fx.blockprocess(l.data(), r.data(), 1);
    EXPECT_FLOAT_EQ(fx.centerCount, 99.225f - 1.0f);
    for (int t = 0; t < 100; ++t)
        fx.internalclock();
    EXPECT_EQ(fx.center, fx.centerTarget);
    EXPECT_EQ(fx.centerStep, 0.0f);
    // Width 0.5: no right modulation, the first right delay 2 x center + 8.
    fx.setParameter(3, 0.5f);
    for (int t = 0; t < 101; ++t)
        fx.internalclock();
    EXPECT_NEAR(fx.lfoRight, 0.0f, 1e-6f);
    EXPECT_NEAR(fx.delayR1Target, 2.0f * fx.center + 8.0f, 1e-3f);
}

// Below 18.5 kHz (chorus) and 37.1 kHz (chorus 2) the longest second taps pass the
// lines after a rate fall, and the flanger's lines shrink too: every read and write
// stays inside the new lengths. The slots past them (still allocated from 44.1 kHz)
// are guarded with NaN, so a read there breaks the output and a write there shows.
TEST(TamoChoruses, ReadsStayInsideAtLowRates)
{
    using delaytest::guardTail;
    using delaytest::tailWrites;
    for (float sr : {11050.0f, 16000.0f, 22050.0f}) {
        TimeBase tb(44100.0f);
        QLChorusTamo c1(1, tb.info);
        QLChorusTamo2 c2(2, tb.info, nullptr);
        QLFlangerTamo fl(3, tb.info);
        for (QLEffect* fx : {(QLEffect*)&c1, (QLEffect*)&c2}) {
            fx->setParameter(1, 1.0f);
            fx->setParameter(3, 1.0f);
            fx->setdrywet(1.0f);
        }
        fl.setParameter(0, 1.0f);
        fl.setParameter(3, 1.0f);
        fl.setParameter(4, 1.0f);
        fl.setdrywet(1.0f);
        std::vector<float> l = fxtest::noise(20000, 5), r = fxtest::noise(20000, 6);
        fxtest::run(c1, l.data(), r.data(), 20000);
        fxtest::run(c2, l.data(), r.data(), 20000);
        fxtest::run(fl, l.data(), r.data(), 20000);
        tb.info.setSampleRate(sr);
        c1.update(true);
        c2.update(true);
        fl.update(true);
        struct Guard {
            QLDSPBuffer* line;
            unsigned int from;
        } guards[] = {{&c1.lineL1, (unsigned int)c1.lineLengthL1}, {&c1.lineL2, (unsigned int)c1.lineLengthL2},
                      {&c1.lineR1, (unsigned int)c1.lineLengthR1}, {&c1.lineR2, (unsigned int)c1.lineLengthR2},
                      {&c2.lineL1, c2.lineLength},  {&c2.lineL2, c2.lineLength},
                      {&c2.lineR1, c2.lineLength},  {&c2.lineR2, c2.lineLength},
                      // The flanger reads one slot past a length that is not whole.
                      {&fl.lineL, (unsigned int)ceilf(fl.lineLengthL)}, {&fl.lineR, (unsigned int)ceilf(fl.lineLengthR)}};
        for (const Guard& g : guards) {
            ASSERT_LT(g.from, g.line->getCapacity()) << sr;
            guardTail(*g.line, g.from);
        }
        for (QLEffect* fx : {(QLEffect*)&c1, (QLEffect*)&c2, (QLEffect*)&fl}) {
            std::vector<float> a = fxtest::noise(20000, 7), b = fxtest::noise(20000, 8);
            fxtest::run(*fx, a.data(), b.data(), 20000);
            EXPECT_TRUE(fxtest::allFinite(a) && fxtest::allFinite(b)) << fx->effectName << " " << sr;
        }
        for (const Guard& g : guards)
            EXPECT_EQ(tailWrites(*g.line, g.from), 0) << sr;
    }
}

// A read wrapped once that rounds to exactly the line's length reads inside the
// line: the element past it (left from a higher rate, poisoned with NaN) is never read.
TEST(TamoChoruses, ReadRoundingToTheLineLengthStaysInside)
{
    TimeBase tb(48000.0f);
    QLChorusTamo c1(1, tb.info);
    QLChorusTamo2 c2(2, tb.info, nullptr);
    tb.info.setSampleRate(44100.0f);
    c1.update(true);
    c2.update(true);
    ASSERT_EQ(c1.lineLengthL1, 2000);
    ASSERT_EQ(c2.lineLength, 2200u);
    ASSERT_EQ(0.0f - 1e-5f + 2000.0f, 2000.0f);
    ASSERT_EQ(0.0f - 1e-5f + 2200.0f, 2200.0f);

    c1.setdrywet(1.0f);
    c1.clockCounter = 0;
    c1.mixCurrent = 1.0f;
    c1.writePosL1 = c1.writePosL2 = 0;
    c1.delayL = 1e-5f;
    c1.secondTapOffset = 0.0f;
    c1.lineL1.getData()[2000] = NAN;
    c1.lineL2.getData()[2000] = NAN;
    float l = 0.5f, r = 0.5f;
    c1.blockprocess(&l, &r, 1);
    EXPECT_TRUE(std::isfinite(c1.tapL1) && std::isfinite(l));

    c2.setdrywet(1.0f);
    c2.mixCurrent = c2.mixTarget;
    c2.clockCounter = 0;
    c2.writePos = 0;
    c2.delayL1 = c2.delayL2 = 1e-5f;
    c2.delayL1Step = c2.delayL2Step = 0.0f;
    c2.lineL1.getData()[2200] = NAN;
    c2.lineL2.getData()[2200] = NAN;
    l = r = 0.5f;
    c2.blockprocess(&l, &r, 1);
    EXPECT_TRUE(std::isfinite(c2.tapL1) && std::isfinite(l));
}


// Drives an effect fully wet with a 1 kHz sine; returns the sample rate followed by
// the output after `settle` seconds.
std::vector<float> sineThrough(QLEffect& fx, float sr, double seconds, double settle)
{
    const int total = (int)((seconds + settle) * sr);
    std::vector<float> l(total), r(total);
    for (int i = 0; i < total; ++i)
        l[i] = r[i] = 0.5f * (float)std::sin(2.0 * M_PI * 1000.0 * i / sr);
    fxtest::run(fx, l.data(), r.data(), total);
    std::vector<float> out(1, sr);
    out.insert(out.end(), l.begin() + (long)(settle * sr), l.end());
    return out;
}

TEST(TamoChoruses, SyncedLfoRatesFromInstantaneousFrequency)
{
    struct Case {
        int kind;
        float sr;
        double bpm, expected;
    };
    std::vector<Case> cases = {
        // "rat" 0.5 picks 8 x half a beat in seconds: 2 Hz at 120 bpm, 4 Hz at 60.
        {1, 44100.0f, 120.0, 2.0}, {1, 96000.0f, 60.0, 4.0},
        // "rate" 10/26 picks one beat: 2 Hz at 120 bpm, 1.5 Hz at 90.
        {2, 44100.0f, 120.0, 2.0}, {2, 96000.0f, 90.0, 1.5},
    };
    std::vector<std::function<std::vector<float>()>> runs;
    for (const Case& c : cases)
        runs.push_back([c]() {
            TimeBase tb(c.sr, c.bpm);
            std::unique_ptr<QLEffect> fx;
            if (c.kind == 1) {
                fx.reset(new QLChorusTamo(1, tb.info));
                fx->setParameter(0, 0.5f);
                fx->setParameter(2, 0.0f);
            } else {
                fx.reset(new QLChorusTamo2(1, tb.info, nullptr));
                fx->setParameter(0, 10.0f / 26.0f);
                fx->setParameter(1, 1.0f);
            }
            fx->setdrywet(1.0f);
            return sineThrough(*fx, c.sr, 3.0, 0.6);
        });
    const std::vector<double> got = delaytest::lfoRates(runs);
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], cases[i].expected, 0.03 * cases[i].expected) << i << " " << got[i];
}

}  // namespace
