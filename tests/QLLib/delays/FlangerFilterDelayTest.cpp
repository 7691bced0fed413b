// The Tamo flanger and filter delay: parameter laws, the coefficient grid, texts,
// menus and steps with and without a sync list, dry starts, the cross-fades, the
// line lengths at odd sample rates, and delay times and LFO rates measured by
// numpy and scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "QLLib/delays/QLFilterDelayTamo.h"
#include "QLLib/delays/QLFlangerTamo.h"
#include "QLLib/foundation/QLPowerSyncList.h"
#include "QLLib/foundation/QLSyncList.h"
#include "tests/QLLib/delays/DelayTestSupport.h"

namespace {

using fxtest::TimeBase;

// A sync list of known lengths in beats.
struct TestLists {
    QLSyncList full{4};
    QLPowerSyncList power;
    TestLists()
    {
        full.setEntry(0, 4.0, "1/1");
        full.setEntry(1, 2.0, "1/2");
        full.setEntry(2, 1.0, "1/4");
        full.setEntry(3, 0.5, "1/8");
        power.createByFullSyncList(&full);
    }
};

TEST(QLFlangerTamo, ConstructionAndLaws)
{
    TimeBase tb;
    {
        QLFlangerTamo fx(1, tb.info);
        EXPECT_STREQ(fx.effectName, "flanger");
        EXPECT_EQ(fxtest::paramName(fx, 3), "offs");
        EXPECT_EQ(fx.getDefaultValue(0), 0.5f);
        EXPECT_EQ(fx.values[4], 0.4899f);
        EXPECT_EQ(tb.memory.entries.size(), 4u);
        EXPECT_EQ(fx.writePosL, 1u);
        EXPECT_EQ(fx.lineLengthL, 44100.0f);
        EXPECT_EQ(fx.lineL.getCapacity(), 88200u);
        EXPECT_NEAR(fx.offsetSamples, 74.088f, 1e-3f);
        EXPECT_NEAR(fx.depthSamples, 51.9964f, 1e-3f);
        EXPECT_NEAR(fx.widthSamples, 10.8023f, 1e-3f);
        EXPECT_NEAR(fx.feedTarget, 0.504206f, 1e-6f);
        EXPECT_EQ(fx.lfoHz, 2.0f);
        EXPECT_EQ(fxtest::text(fx, 0, 0.5f), "<untouched>");
        struct Case {
            unsigned int index;
            float v;
            float* field;
            float expected;
        } cases[] = {
            {2, 0.0f, &fx.lfoHz, 0.0625f}, {2, 0.0333f, &fx.lfoHz, 0.0625f}, {2, 1.0f, &fx.lfoHz, 32.0f},
            {2, 7.0f, &fx.lfoHz, 32.0f},   {2, -7.0f, &fx.lfoHz, 0.0625f},   {1, 1.0f, &fx.feedTarget, 0.97f},
            {1, 1.1f, &fx.feedTarget, 1.0f}, {1, -0.5f, &fx.feedTarget, 0.0f},
            {1, INFINITY, &fx.feedTarget, 1.0f}, {1, -INFINITY, &fx.feedTarget, 0.0f},
            {3, 0.0f, &fx.offsetSamples, 17.64f}, {3, 1.0f, &fx.offsetSamples, 194.04f},
            {4, 1.0f, &fx.widthSamples, 22.05f},
        };
        for (const Case& c : cases) {
            fx.setParameter(c.index, c.v);
            EXPECT_FLOAT_EQ(*c.field, c.expected) << c.index << " " << c.v;
        }
        fx.setParameter(5, 1.0f);  // stores nothing
    }
    EXPECT_TRUE(tb.memory.entries.empty());
}

// Dry until setdrywet (the stored 1.0 notwithstanding); before the first clock the
// wet signal is the input itself; setdrywet(0.25) mixes 0.75 dry + 0.25 delayed.
TEST(QLFlangerTamo, CrossfadeAndStart)
{
    TimeBase tb;
    QLFlangerTamo fx(1, tb.info);
    std::vector<float> l = fxtest::noise(32, 1), r = fxtest::noise(32, 2), l0 = l;
    fx.blockprocess(l.data(), r.data(), 32);
    EXPECT_EQ(l, l0);
    fx.setdrywet(1.0f);
    l = l0;
    fx.blockprocess(l.data(), r.data(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(l[i], l0[i] + 1e-18f);
    fx.setdrywet(0.25f);
    EXPECT_EQ(fx.mixSelectorL.fraction, 0.25f);
    EXPECT_EQ(fx.mixSelectorL.from, &fx.inputL);
    EXPECT_EQ(fx.mixSelectorL.to, &fx.lastDelayedL);
    fx.setdrywet(0.9999995f);
    EXPECT_EQ(fx.mixSelectorL.from, &fx.lastDelayedL);
    fx.setdrywet(1.0f - 17.0f * 0x1p-24f);
    EXPECT_EQ(fx.mixSelectorL.from, &fx.inputL);
}

// Where sample rate / 44100 x 44100 is not whole, the reads and writes reach the
// element at the truncated length: the lines hold it. Nothing past it is touched: an
// effect built at 192 kHz and moved to the rate keeps its larger lines, whose slots
// past that element are guarded with NaN (a read there breaks the output, a write
// there shows, in any build).
TEST(QLFlangerTamo, FractionalLengthElementIsHeld)
{
    for (float sr : {96000.5f, 100001.0f, 150000.7f}) {
        TimeBase tb(sr);
        QLFlangerTamo fx(1, tb.info);
        ASSERT_NE(fx.lineLengthL, truncf(fx.lineLengthL)) << sr;
        EXPECT_GE((float)fx.lineL.getCapacity(), ceilf(fx.lineLengthL));
        EXPECT_GE((float)fx.lineR.getCapacity(), ceilf(fx.lineLengthR));
        fx.setdrywet(0.5f);
        std::vector<float> l = fxtest::noise(8192, 3), r = fxtest::noise(8192, 4);
        fx.writePosL = fx.writePosR = (unsigned int)fx.lineLengthL - 100;
        fxtest::run(fx, l.data(), r.data(), 8192);
        EXPECT_TRUE(fxtest::allFinite(l));

        TimeBase fast(192000.0f);
        QLFlangerTamo moved(2, fast.info);
        fast.info.setSampleRate(sr);
        moved.update(true);
        const unsigned int held = (unsigned int)ceilf(moved.lineLengthL);
        ASSERT_LT(held, moved.lineL.getCapacity()) << sr;
        delaytest::guardTail(moved.lineL, held);
        delaytest::guardTail(moved.lineR, held);
        moved.setdrywet(0.5f);
        moved.writePosL = moved.writePosR = (unsigned int)moved.lineLengthL - 100;
        l = fxtest::noise(8192, 3);
        r = fxtest::noise(8192, 4);
        fxtest::run(moved, l.data(), r.data(), 8192);
        EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << sr;
        EXPECT_EQ(delaytest::tailWrites(moved.lineL, held) + delaytest::tailWrites(moved.lineR, held), 0) << sr;
    }
}

TEST(QLFilterDelayTamo, ConstructionGridAndLaws)
{
    TimeBase tb;
    {
        QLFilterDelayTamo fx(1, tb.info, nullptr);
        EXPECT_STREQ(fx.effectName, "filterdelay");
        EXPECT_EQ(fxtest::paramName(fx, 3), "Resonance");
        EXPECT_EQ(fx.getDefaultValue(1), 0.5f);
        EXPECT_EQ(tb.memory.entries.size(), 10u);
        EXPECT_EQ(fx.lineL.getCapacity(), 641457u);
        EXPECT_EQ(fx.targetDelay, 14700.0f);
        EXPECT_NEAR(fx.feedbackGain, 0.62082f, 1e-6f);
        EXPECT_EQ(fx.cell00, 66.0f);
        EXPECT_EQ(fx.cell11, 78.0f);
        EXPECT_NEAR(fx.frequencyCoeff, 0.153435f, 1e-5f);
        float l = 0.0f, r = 0.0f;
        fx.blockprocess(&l, &r, 1);
        EXPECT_NEAR(fx.damping, 0.643435f, 1e-5f);

        struct Grid {
            float tone, res, f, q;
        } grids[] = {{0.0f, 0.0f, 0.028179f, 1.971821f}, {1.0f, 1.0f, 1.30675f, 0.67061f}};
        for (const Grid& g : grids) {
            fx.setParameter(2, g.tone);
            fx.setParameter(3, g.res);
            fx.internalclock();
            EXPECT_NEAR(fx.frequencyCoeff, g.f, 1e-4f) << g.tone;
            EXPECT_NEAR(fx.damping, g.q, 1e-4f) << g.tone;
        }
        // Values outside 0..1 never read outside the tables.
        for (float v : {-5.0f, 7.0f, NAN, 1e30f}) {
            fx.setParameter(2, v);
            fx.setParameter(3, v);
            fx.setParameter(0, v);
            fx.internalclock();
        }
        // "Tone" is used as given (2 gives a curve of 6.4) until its cube passes 1e30: 1e30
        // acts as 1e10, -1e30 as -1e10. The feedback keeps below a gain of 1, the
        // unsaturated loop's limit.
        struct Far {
            unsigned int index;
            float v;
            float* field;
            float expected;
        } far[] = {{2, 2.0f, &fx.toneCurve, 6.4f},         {2, 1e30f, &fx.toneCurve, 8e29f},
                   {2, -1e30f, &fx.toneCurve, -8e29f},
                   {1, -1.0f, &fx.feedbackGain, -0.9f},    {1, 1.1f, &fx.feedbackGain, 0.99f},
                   {1, -1e30f, &fx.feedbackGain, -0.99f}};
        for (const Far& c : far) {
            fx.setParameter(c.index, c.v);
            EXPECT_FLOAT_EQ(*c.field, c.expected) << c.index << " " << c.v;
        }
        EXPECT_EQ(fx.values[1], -1e30f);
        struct Size {
            float v, beats;
        } sizes[] = {{0.0f, 16.0f}, {1.0f, 1.0f / 32.0f}, {1.0f / 15.0f, 4.0f / 0.3f}, {-3.0f, 16.0f}, {9.0f, 1.0f / 32.0f}};
        for (const Size& s : sizes) {
            fx.setParameter(0, s.v);
            EXPECT_FLOAT_EQ(fx.targetDelay, 22050.0f * s.beats) << s.v;
        }
        // Without a list: 16 steps named by the bar divisions.
        EXPECT_EQ(fx.getNumSteps(0), 16.0f);
        EXPECT_EQ(fx.getNumSteps(2), 0.0f);
        std::vector<std::string> menu{"x"};
        fx.fillParamMenu(0, menu);
        ASSERT_EQ(menu.size(), 17u);
        EXPECT_EQ(menu[16], "1/128");
        EXPECT_EQ(fxtest::text(fx, 0, 0.4799f), "1/6");
        EXPECT_EQ(fxtest::text(fx, 1, 0.6898f), "68.98 %");
        EXPECT_EQ(fxtest::text(fx, 5, 0.5f), "<untouched>");
    }
    EXPECT_TRUE(tb.memory.entries.empty());

    TimeBase hi(96000.0f);
    QLFilterDelayTamo fx96(1, hi.info, nullptr);
    fx96.setParameter(2, 1.0f);
    fx96.setParameter(3, 0.0f);
    fx96.internalclock();
    EXPECT_EQ(fx96.frequencyCoeff, 1.0f);
    EXPECT_EQ(fx96.damping, 1.0f);
}

TEST(QLFilterDelayTamo, SyncListStepsTextsAndEmptyList)
{
    TimeBase tb;
    TestLists lists;
    QLFilterDelayTamo fx(1, tb.info, &lists.power);
    EXPECT_EQ(fx.getNumSteps(0), 4.0f);
    fx.setParameter(0, 0.0f);
    EXPECT_EQ(fx.targetDelay, 4.0f * 22050.0f);
    fx.setParameter(0, 1.0f);
    EXPECT_EQ(fx.targetDelay, 0.5f * 22050.0f);
    EXPECT_EQ(fxtest::text(fx, 0, 0.34f), "1/2");
    std::vector<std::string> menu;
    fx.fillParamMenu(0, menu);
    EXPECT_EQ(menu, (std::vector<std::string>{"1/1", "1/2", "1/4", "1/8"}));
    // An empty list changes nothing and names nothing.
    QLSyncList empty(0);
    QLPowerSyncList none;
    none.lists[0] = &empty;
    QLFilterDelayTamo fe(2, tb.info, &none);
    const float before = fe.targetDelay;
    fe.setParameter(0, 0.3f);
    fe.internalclock();
    EXPECT_EQ(fe.targetDelay, before);
    EXPECT_EQ(fxtest::text(fe, 0, 0.3f), "<untouched>");
    EXPECT_EQ(fe.getNumSteps(0), 0.0f);
    none.lists[0] = nullptr;
}

// The read after the write: a position between -1 and 0 wraps like any negative one
// (the last entry and entry 0), and one at or past the line length while the write
// position stands past a shortened line reads one length earlier.
TEST(QLFilterDelayTamo, ReadsNearTheLineEnds)
{
    TimeBase tb;
    QLFilterDelayTamo fx(1, tb.info, nullptr);
    fx.setParameter(1, 0.0f);
    tb.info.setSampleRate(48000.0f);
    fx.update(false);
    tb.info.setSampleRate(44100.0f);
    fx.update(true);
    ASSERT_EQ(fx.lineLength, 641456u);
    ASSERT_GT(fx.lineL.getCapacity(), 641462u);
    float* line = fx.lineL.getData();
    line[641455] = 0.5f;
    line[2] = 0.25f;
    line[3] = 0.75f;
    struct Case {
        unsigned int writePos;
        float delay, input, read;
    } cases[] = {
        {0u, 0.25f, 1.0f, 0.875f},       // 641455.75: 0.5 and the 1.0 just written at 0
        {641461u, 2.25f, 0.0f, 0.625f},  // 641458.75 reads 2.75
    };
    for (const Case& c : cases) {
        fx.writePos = c.writePos;
        fx.currentDelay = c.delay;
        fx.delayStep = 0.0f;
        fx.clockCounter = 0;
        float l = c.input, r = 0.0f;
        fx.blockprocess(&l, &r, 1);
        EXPECT_EQ(line[c.writePos], c.input) << c.writePos;
        EXPECT_FLOAT_EQ(fx.lastDelayedL, c.read) << c.writePos;
        EXPECT_EQ(fx.writePos, c.writePos + 1 >= 641456u ? 0u : c.writePos + 1) << c.writePos;
    }
}

// Dry until setdrywet; setdrywet(1) gives the tone output, 0.5 the mean.
TEST(QLFilterDelayTamo, DryStartAndCrossfade)
{
    TimeBase tb;
    QLFilterDelayTamo fx(1, tb.info, nullptr);
    std::vector<float> l = fxtest::noise(64, 1), r = fxtest::noise(64, 2), l0 = l;
    fx.blockprocess(l.data(), r.data(), 64);
    EXPECT_EQ(l, l0);
    fx.setdrywet(1.0f);
    l = l0;
    fx.blockprocess(l.data(), r.data(), 1);
    EXPECT_EQ(l[0], fx.wetL);
    fx.setdrywet(0.5f);
    l = l0;
    fx.blockprocess(l.data(), r.data(), 1);
    EXPECT_FLOAT_EQ(l[0], 0.5f * (l0[0] + fx.wetL));
    // Within 0.000001 of 1 the tone output alone, on both sides; the small constant
    // is added in double, so 1 - 17 x 2^-24 (whose float sum rounds to 1) stays dry.
    fx.setdrywet(0.9999995f);
    EXPECT_EQ(fx.mixSelectorL.from, &fx.wetL);
    EXPECT_EQ(fx.mixSelectorR.from, &fx.wetR);
    fx.setdrywet(1.0f - 17.0f * 0x1p-24f);
    EXPECT_EQ(fx.mixSelectorL.from, &fx.inputL);
    EXPECT_EQ(fx.mixSelectorR.from, &fx.inputR);
}

// Delay times from impulse positions (numpy) at four tempi: the filter delay's
// loop (feedback 0) of one beat from the sync list; the recirculation is read after
// the same frame's write, so the echo comes exactly d samples later.
TEST(QLFilterDelayTamo, DelayTimesFromImpulsePositions)
{
    testsupport::TempDir dir(false);
    TestLists lists;
    std::string prog;
    std::vector<double> expected;
    for (float sr : {44100.0f, 96000.0f})
        for (double bpm : {60.0, 120.0, 137.0, 174.0}) {
            TimeBase tb(sr, bpm);
            QLFilterDelayTamo fx(1, tb.info, &lists.power);
            fx.setParameter(0, 2.0f / 3.0f);  // one beat
            fx.setParameter(1, 0.0f);
            fx.setParameter(2, 0.0f);
            fx.setParameter(3, 0.0f);
            fx.setdrywet(1.0f);
            const double d = (double)(float)((double)tb.info.samplesPerBeat * 1.0);
            std::vector<float> l((size_t)d + 600, 0.0f), r(l.size(), 0.0f);
            l[100] = 0.5f;
            fxtest::run(fx, l.data(), r.data(), (int)l.size());
            const std::string file = dir.file("f" + std::to_string(expected.size()) + ".raw");
            std::vector<float> tail(l.begin() + 120, l.end());
            delaytest::writeRaw(file, tail);
            // The low-pass at Tone 0 smears the echo; its peak stands within a few samples.
            prog += "x = np.abs(np.fromfile('" + file + "', np.float32).astype(float))\n"
                    "print(repr(float(np.argmax(x) + 120)))\n";
            expected.push_back(100.0 + d);
        }
    const std::vector<double> got = delaytest::judge(prog);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 40.0) << i;
}

// The flanger's LFO from the instantaneous frequency of a sine at two tempi: 2 Hz
// at 120 bpm and 4 Hz at 60 ("rate" 0.5198 picks factor 8 of half a beat).
TEST(QLFlangerTamo, SyncedLfoRateFromInstantaneousFrequency)
{
    struct Case {
        float sr;
        double bpm, expected;
    } cases[] = {{44100.0f, 120.0, 2.0}, {96000.0f, 60.0, 4.0}};
    std::vector<std::function<std::vector<float>()>> runs;
    for (const Case& c : cases)
        runs.push_back([c]() {
            TimeBase tb(c.sr, c.bpm);
            QLFlangerTamo fx(1, tb.info);
            fx.setParameter(1, 0.0f);
            fx.setParameter(0, 1.0f);
            fx.setParameter(3, 1.0f);
            fx.setdrywet(1.0f);
            const int total = (int)(3.5 * c.sr);
            std::vector<float> l(total), r(total);
            for (int i = 0; i < total; ++i)
                l[i] = r[i] = 0.5f * (float)std::sin(2.0 * M_PI * 1000.0 * i / c.sr);
            fxtest::run(fx, l.data(), r.data(), total);
            std::vector<float> out(1, c.sr);
            out.insert(out.end(), l.begin() + (long)(0.5 * c.sr), l.end());
            return out;
        });
    const std::vector<double> got = delaytest::lfoRates(runs);
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], cases[i].expected, 0.03 * cases[i].expected) << i;
}

}  // namespace
