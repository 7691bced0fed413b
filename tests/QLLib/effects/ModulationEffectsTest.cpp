// Flanger, chorus and phaser: parameter mappings, ramps and wet states, the
// phaser's gain against freqz of its all-pass chain, and the synchronised LFO
// periods at two tempos measured by numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "QLLib/effects/QLChorus.h"
#include "QLLib/effects/QLFlanger.h"
#include "QLLib/effects/QLPhaser.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

const float kPi = 3.1415927f;

// A sync list of known lengths (beats): Off, 1/4, 1/2, 1/1.
struct TestLists {
    QLSyncList full{4};
    QLPowerSyncList power;
    TestLists()
    {
        full.setEntry(0, 0.0, "Off");
        full.setEntry(1, 1.0, "1/4");
        full.setEntry(2, 2.0, "1/2");
        full.setEntry(3, 4.0, "1/1");
        power.createByFullSyncList(&full);
    }
};

TEST(QLFlanger, ConstructionMappingsAndTexts)
{
    TimeBase tb;
    QLFlanger fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "Flanger");
    EXPECT_EQ(fxtest::paramName(fx, 4), "Width");
    EXPECT_EQ(fx.values[0], 0.2f);
    EXPECT_EQ(fx.values[3], 0.7f);
    EXPECT_EQ(fx.getDefaultValue(0), 0.5f);
    EXPECT_EQ(fx.offset, 180);
    EXPECT_EQ(fx.feedback, 0.693f);
    EXPECT_FALSE(fx.needsClock());
    ASSERT_EQ(tb.memory.entries.size(), 2u);
    EXPECT_EQ(tb.memory.entries[0].block, fx.ringL);
    EXPECT_EQ(tb.memory.entries[1].bytes, 1024);

    struct Case {
        unsigned int index;
        float v;
        int offset;
        float feedback;
    } cases[] = {{3, 0.0f, 8, 0.693f}, {3, 1.0f, 255, 0.693f}, {1, 1.0f, 255, 0.99f}};
    for (const Case& c : cases) {
        fx.setParameter(c.index, c.v);
        EXPECT_EQ(fx.offset, c.offset);
        EXPECT_EQ(fx.feedback, c.feedback);
    }
    fx.phaseL = 0.5f;
    fx.setParameter(4, 1.0f);
    EXPECT_EQ(fx.phaseR, 0.5f + kPi - 6.2831855f);
    fx.setParameter(0, 1.0f);
    EXPECT_NEAR(fx.phaseIncL, 6.2831855 / (44100.0 * 0.0625) * 16.0, 1e-6);  // 16 Hz

    EXPECT_EQ(fxtest::text(fx, 0, 0.5f), "50.00");
    fx.setAttribute(0, 2);  // any non-zero attribute shows the note text...
    EXPECT_EQ(fxtest::text(fx, 0, 0.6f), "1/4");
    fx.setParameter(0, 1.0f);  // ...while the rate stays free
    EXPECT_NEAR(fx.phaseIncL, 6.2831855 / (44100.0 * 0.0625) * 16.0, 1e-6);
    EXPECT_EQ(fxtest::text(fx, 5, 0.5f), "<untouched>");
}

TEST(QLFlanger, SynchronisedRateAndStoppedLfo)
{
    TimeBase tb(44100.0f, 120.0);
    QLFlanger fx(1, tb.info);
    fx.setParameter(0, 1.0f);
    const float running = fx.phaseIncL;
    fx.setAttribute(0, 1);  // alone it changes nothing
    EXPECT_EQ(fx.phaseIncL, running);
    fx.setParameter(0, 9.0f / 15.0f);  // "1/4": one beat
    EXPECT_EQ(fx.phaseIncL, 6.2831855f / (22050.0f * 0.0625f));
    fx.setParameter(0, 0.0f);  // "OFF"
    EXPECT_EQ(fx.phaseIncL, 0.0f);
    // Periods of one and of zero samples both stop the LFO.
    for (double spb : {8.0, 4.0}) {
        tb.info.setBPM(44100.0 * 60.0 / spb);
        fx.setParameter(0, 1.0f);  // 1/32: an eighth of a beat
        EXPECT_EQ(fx.phaseIncL, 0.0f) << spb;
        EXPECT_EQ(fx.phaseIncR, 0.0f);
    }
    // A tempo without a finite length leaves the rate as it was.
    tb.info.setBPM(120.0);
    fx.setParameter(0, 9.0f / 15.0f);
    const float beat = fx.phaseIncL;
    tb.info.setBPM(0.0);
    fx.setParameter(0, 1.0f);
    EXPECT_EQ(fx.phaseIncL, beat);
}

TEST(QLFlanger, FeedbackZeroAveragesTheFarEndAndTicksEvery16Frames)
{
    TimeBase tb;
    QLFlanger fx(1, tb.info);
    fx.setParameter(1, 0.0f);
    fx.setdrywet(0.36f);
    std::vector<float> l(600, 0.0f), r(600, 0.0f);
    l[3] = 1.0f;
    fx.blockprocess(l.data(), r.data(), 600);
    EXPECT_NEAR(l[3], 0.8f, 1e-6);  // dry 0.8
    const float half = 0.6f * 0.5f;
    EXPECT_NEAR(l[3 + 255], half, 1e-6);
    EXPECT_NEAR(l[3 + 256], half, 1e-6);
    EXPECT_NEAR(l[3 + 257], 0.0f, 1e-6);

    // The first tick after prepare() comes after exactly 16 frames, across blocks.
    fx.setParameter(2, 0.0f);  // depth 0: every tick sets the distances to the offset
    fx.prepare();
    fx.delayL = -1;
    for (int frames : {5, 5, 5}) {
        fx.blockprocessWet(l.data(), r.data(), frames);
        EXPECT_EQ(fx.delayL, -1);
    }
    fx.blockprocessWet(l.data(), r.data(), 1);
    EXPECT_EQ(fx.delayL, fx.offset);
    fx.blockprocess(l.data(), r.data(), 0);
    fx.blockprocess(l.data(), r.data(), -3);

    // Depth 1: the distance reaches 256 near the phase pi/2.
    fx.setParameter(2, 1.0f);
    fx.setParameter(3, 0.0f);
    fx.phaseL = 3.1415927f / 2.0f;
    fx.internalUpdate();
    EXPECT_GE(fx.delayL, 255);
    EXPECT_LE(fx.delayL, 256);
}

TEST(QLChorus, WetRampSilentPathAndTaps)
{
    TimeBase tb;
    QLChorus fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "Chorus");
    EXPECT_EQ(fx.values[0], 0.0f);
    EXPECT_EQ(tb.memory.entries[1].bytes, 2048);

    // Wet gain 0 and level 0: audio untouched, silence into the rings, no LFO motion.
    fx.setParameter(0, 0.5f);
    fx.setdrywet(0.0f);
    std::vector<float> l = fxtest::noise(40, 9), r = fxtest::noise(40, 10);
    const std::vector<float> l0 = l;
    fx.ringL[3] = 1.0f;
    fx.blockprocess(l.data(), r.data(), 40);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(fx.writePos, 40);
    EXPECT_EQ(fx.ringL[3], 0.0f);
    EXPECT_EQ(fx.phase, 0.0f);

    // Depth 0: each tap reads the slot written 511 frames earlier.
    fx.setParameter(0, 0.0f);
    fx.setdrywet(1.0f);
    std::vector<float> a(16, 0.0f), b(16, 0.0f);
    fx.blockprocess(a.data(), b.data(), 16);  // fade in: ring input ramps from 1/16
    EXPECT_EQ(fx.wetLevel, 1.0f);
    std::vector<float> x(1200, 0.0f), y(1200, 0.0f);
    x[100] = 1.0f;
    fx.blockprocessWet(x.data(), y.data(), 1200);
    EXPECT_EQ(x[100 + 511], 1.0f);

    // Switching off ramps down within one block, then the silent path.
    fx.setdrywet(0.0f);
    std::vector<float> c(16, 0.5f), d(16, 0.5f);
    fx.blockprocess(c.data(), d.data(), 16);
    EXPECT_EQ(fx.wetLevel, 0.0f);
    EXPECT_FLOAT_EQ(c[15], 0.5f);

    // Free rate: 40 v^3 Hz.
    fx.setParameter(0, 1.0f);
    EXPECT_NEAR(fx.phaseInc, 6.2831855 * 40.0 / 44100.0, 1e-7);
    fx.setAttribute(0, 1);
    fx.setParameter(0, 9.0f / 15.0f);
    EXPECT_EQ(fx.phaseInc, 6.2831855f / 22050.0f);

    // Synchronised periods of one and of zero frames (1/32 at 8 and at 4 samples per
    // beat) stop the LFO instead of dividing by them; the output stays finite.
    for (double spb : {8.0, 4.0}) {
        tb.info.setBPM(44100.0 * 60.0 / spb);
        fx.setParameter(0, 9.0f / 15.0f);
        fx.setParameter(0, 1.0f);
        EXPECT_EQ(fx.phaseInc, 0.0f) << spb;
        const float phase = fx.phase;
        std::vector<float> p = fxtest::noise(64, 11), q = fxtest::noise(64, 12);
        fx.setdrywet(1.0f);
        fx.blockprocess(p.data(), q.data(), 64);
        EXPECT_EQ(fx.phase, phase) << spb;
        EXPECT_TRUE(fxtest::allFinite(p) && fxtest::allFinite(q)) << spb;
    }
}

TEST(QLChorus, ShapeChangeKeepsTheLfoValue)
{
    TimeBase tb;
    QLChorus fx(1, tb.info);
    fx.setParameter(2, 0.1f);
    fx.phase = 3.1415927f / 4.0f;
    fx.setParameter(2, 0.2f);  // still the sine: nothing moves
    EXPECT_EQ(fx.phase, 3.1415927f / 4.0f);
    fx.setParameter(2, 0.3f);
    EXPECT_FLOAT_EQ(fx.phase, sinf(3.1415927f / 4.0f) * 1.5707964f);
    // In every quarter, every change of shape keeps the value within the root's rounding.
    const float shapes[] = {0.1f, 0.3f, 0.6f, 0.9f};
    for (float p0 : {0.3f, 2.0f, 3.6f, 5.5f})
        for (float from : shapes)
            for (float to : shapes) {
                if (from == to)
                    continue;
                fx.setParameter(2, from);
                fx.phase = p0;
                const float before = fx.lfoShape(fx.phase);
                fx.setParameter(2, to);
                EXPECT_NEAR(fx.lfoShape(fx.phase), before, 2e-3) << p0 << " " << from << " " << to;
            }
    // The fourth quarter into the triangle lands between 3 pi / 2 and 2 pi.
    fx.setParameter(2, 0.1f);
    fx.phase = 5.5f;
    fx.setParameter(2, 0.3f);
    EXPECT_GT(fx.phase, 4.712389f);
    EXPECT_LT(fx.phase, 6.2831855f);

    struct Case {
        unsigned int index;
        float v;
        const char* text;
    } cases[] = {{2, 0.25f, "SINE"}, {2, 0.26f, "TRI"}, {2, 0.6f, "CUBIC"}, {2, 0.76f, "CUBIC1"},
                 {3, 0.5f, "90.000000"}, {1, 0.5f, "50.00"}, {4, 0.5f, "<untouched>"}};
    for (const Case& c : cases)
        EXPECT_EQ(fxtest::text(fx, c.index, c.v), c.text);
    const QLChorus::Shape cubic2 = QLChorus::cubic2Shape();
    EXPECT_FLOAT_EQ(cubic2(0.0f), -0.75f);
    EXPECT_FLOAT_EQ(cubic2(1.5707964f), 1.0f);
    EXPECT_FLOAT_EQ(cubic2(4.712389f), -1.0f);
}

TEST(QLPhaser, ConstructionStagesWetStatesAndMenus)
{
    TimeBase tb;
    TestLists lists;
    QLPhaser fx(1, tb.info, &lists.power);
    EXPECT_STREQ(fx.effectName, "Phaser");
    EXPECT_EQ(fx.values[0], 0.2f);
    EXPECT_EQ(fx.numStages, 5);
    EXPECT_FLOAT_EQ(fx.feedback, 0.595f);
    EXPECT_EQ(fx.phaseInc, 0.0f);
    EXPECT_EQ(fx.wetGain, 0.0f);
    ASSERT_EQ(tb.memory.entries.size(), 6u);
    EXPECT_EQ(tb.memory.entries[4].block, &fx.lastOutL);
    ASSERT_EQ(tb.tempo.listeners.size(), 1u);

    // Off: clock and block do nothing.
    fx.setParameter(0, 0.5f);
    fx.clock();
    EXPECT_EQ(fx.phase, 0.0f);
    std::vector<float> l = fxtest::noise(32, 1), r = fxtest::noise(32, 2);
    const std::vector<float> l0 = l;
    fx.blockprocess(l.data(), r.data(), 32);
    EXPECT_EQ(l, l0);

    struct Stage {
        float v;
        int n;
    } stages[] = {{0.0f, 1}, {1.0f, 7}, {0.5f, 4}};
    for (const Stage& s : stages) {
        fx.setParameter(3, s.v);
        EXPECT_EQ(fx.numStages, s.n);
    }
    EXPECT_EQ(fxtest::text(fx, 3, 1.0f), "7 Stages");
    EXPECT_EQ(fx.getNumSteps(3), 8.0f);
    std::vector<std::string> menu;
    fx.fillParamMenu(3, menu);
    ASSERT_EQ(menu.size(), 8u);
    EXPECT_EQ(menu[7], "8 Stage");
    menu.clear();
    fx.fillParamMenu(0, menu);
    EXPECT_EQ(menu, (std::vector<std::string>{"Off", "1/4", "1/2", "1/1"}));
    EXPECT_EQ(fx.getNumSteps(0), 4.0f);
    EXPECT_EQ(fxtest::text(fx, 0, 0.5f), "50.00");
    EXPECT_EQ(fxtest::text(fx, 1, 0.5f), "50.00 %");

    // Rate: free 0 gives a period of 1.0001 s; free 1 is capped at pi per tick.
    fx.setParameter(0, 0.0f);
    EXPECT_FLOAT_EQ(fx.phaseInc, 6.2831855f / (1.0001f * 44100.0f / 16.0f));
    fx.setParameter(0, 1.0f);
    EXPECT_EQ(fx.phaseInc, kPi);
    fx.setAttribute(0, 1);
    fx.setParameter(0, 0.0f);  // "Off": length 0 stops the LFO
    EXPECT_EQ(fx.phaseInc, 0.0f);
    EXPECT_EQ(fxtest::text(fx, 0, 1.0f), "1/1");

    // Fading in clears the chain; running; setdrywet(0) ramps down and switches off.
    fx.setdrywet(0.3f);
    EXPECT_EQ(fx.wetGain, 0.3f);
    EXPECT_EQ(fx.dryGain, 0.70710677f);
    fx.clock();
    EXPECT_NE(fx.wetStep, 0.0f);
    fx.stateL[0] = 5.0f;
    fx.blockprocess(l.data(), r.data(), 0);
    EXPECT_EQ(fx.stateL[0], 0.0f);
    fxtest::run(fx, l.data(), r.data(), 32);
    EXPECT_EQ(fx.wetLevel, 0.3f);
    fx.setdrywet(0.0f);
    for (int i = 0; i < 3; ++i)
        fxtest::run(fx, l.data(), r.data(), 16);
    EXPECT_EQ(fx.wetLevel, 0.0f);
    EXPECT_EQ(fx.wetStep, 0.0f);

    // Depth 0 at full wet: 0.75 x (input + 1e-10).
    fx.setParameter(2, 0.0f);
    fx.setdrywet(1.0f);
    for (int i = 0; i < 3; ++i)
        fxtest::run(fx, l.data(), r.data(), 16);
    std::vector<float> a(16, 0.4f), b(16, 0.4f);
    fxtest::run(fx, a.data(), b.data(), 16);
    EXPECT_EQ(a[5], 0.75f * (0.4f + 1e-10f));
}

TEST(QLPhaser, ChainGainMatchesFreqzAtBothRates)
{
    const std::string py = fxtest::scipyPython();
    if (py.empty())
        GTEST_FAIL() << "python3 with scipy is not available (the test command installs it)";
    std::string prog = "import numpy as np\nfrom scipy.signal import freqz\nP = np.polynomial.polynomial\n"
                       "for a, n, depth in [";
    std::vector<std::vector<float>> responses;
    for (float sr : {44100.0f, 96000.0f}) {
        TimeBase tb(sr);
        QLPhaser fx(1, tb.info, nullptr);
        fx.setParameter(1, 0.0f);  // feedback 0
        fx.setParameter(2, 0.6f);
        fx.setParameter(3, 0.5f);  // 4 stages
        fx.prepare();              // rate 0: the LFO stands at phase 0
        fx.setdrywet(1.0f);
        fx.clock();
        std::vector<float> h(8192, 0.0f), other(8192, 0.0f);
        h[0] = 1.0f;
        fx.blockprocessWet(h.data(), other.data(), (int)h.size());
        responses.push_back(h);
        char line[128];
        std::snprintf(line, sizeof line, "(%.9g, %d, %.9g),", (double)fx.coefL[0], fx.numStages, (double)fx.depth);
        prog += line;
    }
    prog += "]:\n"
            "    b = P.polypow([-a, 1], n)\n"
            "    d = P.polypow([1, -a], n)\n"
            "    b = P.polyadd(depth * b, 0.75 * d)\n"
            "    w, h = freqz(b, d, worN=np.array(" + fxtest::probeList() + "))\n"
            "    print(' '.join(repr(float(x)) for x in np.abs(h)))\n";
    std::string out;
    ASSERT_EQ(fxtest::runPython(py, prog, out), 0);
    const std::vector<double> ref = fxtest::numbers(out);
    const std::vector<double> ws = fxtest::probeFrequencies();
    ASSERT_EQ(ref.size(), 2 * ws.size());
    for (size_t k = 0; k < 2 * ws.size(); ++k)
        EXPECT_NEAR(fxtest::dftGain(responses[k / ws.size()], ws[k % ws.size()]), ref[k], 1e-4 * ref[k])
            << k;
}

// Records a modulation trace (one value per step frames) and its expected period.
struct Trace {
    std::string name;
    double bpm;
    int step;
    double expected;
    std::vector<float> values;
};

TEST(SyncedLfos, PeriodsAt120And137BpmMeasuredByNumpy)
{
    const std::string py = testsupport::systemPython();
    if (py.empty())
        GTEST_FAIL() << "python3 with numpy is not available (the test command installs it)";
    std::vector<Trace> traces;
    for (double bpm : {120.0, 137.0}) {
        TimeBase tb(44100.0f, bpm);
        const double spb = tb.info.samplesPerBeat;
        std::vector<float> l(16, 0.1f), r(16, 0.1f);
        {
            QLFlanger fx(1, tb.info);
            fx.setAttribute(0, 1);
            fx.setParameter(0, 11.0f / 15.0f);  // 1/8: half a beat
            fx.setParameter(2, 1.0f);
            fx.setParameter(3, 0.0f);
            Trace t{"flanger", bpm, 16, (double)(unsigned)(spb * 0.5), {}};
            for (int tick = 0; tick < 12 * 700; ++tick) {
                fx.blockprocessWet(l.data(), r.data(), 16);
                t.values.push_back((float)fx.delayL);
            }
            traces.push_back(t);
        }
        {
            QLChorus fx(1, tb.info);
            fx.setAttribute(0, 1);
            fx.setParameter(0, 11.0f / 15.0f);
            Trace t{"chorus", bpm, 1, (double)(unsigned)(spb * 0.5), {}};
            for (int i = 0; i < 8 * 11100; ++i) {
                fx.blockprocessWet(l.data(), r.data(), 1);
                t.values.push_back(sinf(fx.phase));
            }
            traces.push_back(t);
        }
        {
            TestLists lists;
            QLPhaser fx(1, tb.info, &lists.power);
            fx.setAttribute(0, 1);
            fx.setParameter(0, 1.0f / 3.0f);  // entry 1: one beat
            fx.setdrywet(1.0f);
            Trace t{"phaser", bpm, 16, (double)(unsigned)spb, {}};
            for (int tick = 0; tick < 8 * 1400; ++tick) {
                fxtest::run(fx, l.data(), r.data(), 16);
                t.values.push_back(fx.coefL[0]);
            }
            traces.push_back(t);
        }
    }
    testsupport::TempDir dir(false);
    const std::string file = dir.file("traces.txt");
    {
        std::ofstream out(file);
        for (const Trace& t : traces) {
            out << t.step;
            for (float v : t.values)
                out << ' ' << v;
            out << '\n';
        }
    }
    std::string out;
    ASSERT_EQ(fxtest::runPython(py,
                                "import numpy as np\n"
                                "for line in open('" + file + "'):\n"
                                "    v = np.array(line.split(), float)\n"
                                "    step, x = v[0], v[1:]\n"
                                "    x = x - (x.max() + x.min()) / 2\n"
                                "    i = np.nonzero((x[:-1] < 0) & (x[1:] >= 0))[0]\n"
                                "    t = i + (-x[i]) / (x[i + 1] - x[i])\n"
                                "    print(repr(float(np.mean(np.diff(t)) * step)))\n",
                                out),
              0);
    const std::vector<double> periods = fxtest::numbers(out);
    ASSERT_EQ(periods.size(), traces.size());
    for (size_t i = 0; i < traces.size(); ++i)
        EXPECT_NEAR(periods[i], traces[i].expected, 0.003 * traces[i].expected)
            << traces[i].name << " at " << traces[i].bpm;
}

TEST(WetRamps, SnapWindowsOfPhaserAndChorus)
{
    // The phaser snaps when its step lies in (-1e-7, 1e-8): lopsided around zero.
    struct Case {
        float delta;  // wetGain - wetLevel
        bool snaps;
    } cases[] = {{16.0f * 5e-9f, true}, {16.0f * 5e-8f, false}, {-16.0f * 5e-8f, true}, {-16.0f * 2e-7f, false}};
    for (const Case& c : cases) {
        TimeBase tb;
        QLPhaser fx(1, tb.info, nullptr);
        fx.wetLevel = 0.5f;
        fx.setdrywet(0.5f + c.delta);
        fx.clock();
        EXPECT_EQ(fx.wetStep == 0.0f, c.snaps) << c.delta;
        EXPECT_EQ(fx.wetLevel == fx.wetGain, c.snaps) << c.delta;
    }
    // The chorus jumps straight to a target whose step is within 1e-10 per frame.
    // With the ring full of ones and a silent input, each output is the wet share r.
    for (float delta : {16.0f * 5e-11f, 16.0f * 5e-9f}) {
        TimeBase tb;
        QLChorus fx(1, tb.info);
        fx.setParameter(1, 0.5f);
        std::fill(fx.ringL, fx.ringL + 512, 1.0f);
        fx.wetLevel = 0.001f;
        fx.wetGain = 0.001f + delta;
        std::vector<float> l(16, 0.0f), r(16, 0.0f);
        fx.blockprocess(l.data(), r.data(), 16);
        const float step = (fx.wetGain - 0.001f) * (1.0f / 16.0f);
        const bool snaps = step < 1e-10f;
        EXPECT_EQ(l[0], snaps ? fx.wetGain : 0.001f + step) << delta;
        EXPECT_EQ(snaps, delta < 1e-8f);
    }
}

TEST(QLPhaser, TempoChangeReappliesTheRate)
{
    TimeBase tb(44100.0f, 120.0);
    TestLists lists;
    QLPhaser fx(1, tb.info, &lists.power);
    fx.setAttribute(0, 1);
    fx.setParameter(0, 1.0f / 3.0f);
    const float at120 = fx.phaseInc;
    tb.changeTempo(60.0);
    EXPECT_FLOAT_EQ(fx.phaseInc, at120 / 2.0f);
    tb.changeTempo(0.0);  // no finite length: the rate stays
    EXPECT_FLOAT_EQ(fx.phaseInc, at120 / 2.0f);
}

}  // namespace
