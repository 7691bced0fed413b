// The sixteenth-step delay and the pitch delay: laws, ramps, tempo updates, the
// delay times of impulses (numpy) against tempo arithmetic, the fractional read,
// and the pitch delay's transposition as an FFT peak.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QLLib/delays/QLDelay16.h"
#include "QLLib/delays/QLPitchDelay.h"
#include "QLLib/effects/QLDSPWindow.h"
#include "tests/QLLib/delays/DelayTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLDelay16, ConstructionLawsAndTexts)
{
    TimeBase tb;
    {
        QLDelay16 fx(1, tb.info, nullptr);
        EXPECT_STREQ(fx.effectName, "Delay16");
        EXPECT_EQ(fxtest::paramName(fx, 1), "Delay_Right");
        EXPECT_EQ(fx.getDefaultValue(2), 0.78f);
        EXPECT_EQ(fx.lineLength, 88204u);
        EXPECT_EQ(fx.lineL.getCapacity(), 88205u);
        EXPECT_EQ(fx.delayTimeTargetL, 49612.5);
        EXPECT_EQ(fx.feedbackGain, 0.78f * 0.99f);
        EXPECT_EQ(tb.memory.entries.size(), 2u);
        ASSERT_EQ(tb.tempo.listeners.size(), 1u);
        EXPECT_EQ(fxtest::text(fx, 5, 0.1f), "todo");

        struct Case {
            float v;
            int sixteenths;
        } cases[] = {{0.0f, 1}, {0.0333f, 1}, {0.0334f, 2}, {0.5f, 9}, {0.96f, 15}, {0.97f, 16},
                     {1.0f, 16}, {-2.0f, 1}, {7.0f, 16}, {NAN, 9}};
        for (const Case& c : cases) {
            fx.setParameter(0, c.v);
            EXPECT_EQ(fx.delayTimeTargetL, c.sixteenths * 22050.0 / 4.0) << c.v;
        }
        fx.setParameter(3, 0.2f);  // stores nothing
        EXPECT_EQ(fx.values[0], 0.5f);
    }
    EXPECT_TRUE(tb.memory.entries.empty());
    EXPECT_TRUE(tb.tempo.listeners.empty());
}

TEST(QLDelay16, RampsOverOnePeriodAndTempoUpdates)
{
    TimeBase tb;
    QLDelay16 fx(1, tb.info, nullptr);
    std::vector<float> l(16, 0.0f), r(16, 0.0f);
    fx.clock();
    EXPECT_EQ(fx.glideStep[1], (float)(49612.5 / 16.0));
    fx.blockprocess(l.data(), r.data(), 16);
    EXPECT_FLOAT_EQ(fx.glideValue[1], 49612.5f);
    // A change smaller than 1e-7 x the period snaps at once.
    fx.delayTimeTargetL = (double)fx.glideValue[1] + 1e-6;
    fx.clock();
    EXPECT_EQ(fx.glideStep[1], 0.0f);
    EXPECT_EQ(fx.glideValue[1], (float)fx.delayTimeTargetL);

    // A tempo rise that makes the ring shorter than the write index restarts at 0;
    // a ramp standing beyond the new ring jumps to its new target.
    fx.writePos = 80000;
    fx.glideValue[2] = 60000.0f;
    tb.changeTempo(240.0);
    EXPECT_EQ(fx.lineLength, 44104u);
    EXPECT_EQ(fx.writePos, 0u);
    EXPECT_EQ(fx.glideValue[2], (float)fx.delayTimeTargetR);
    EXPECT_EQ(fx.lineL.getCapacity(), 88205u);
    // A tempo of 0 gives no length: everything stays.
    tb.changeTempo(0.0);
    EXPECT_EQ(fx.lineLength, 44104u);
    EXPECT_EQ(fx.delayTimeTargetR, 9 * 11025.0 / 4.0);
    // A fall beyond the capacity gives fresh silent lines.
    tb.changeTempo(60.0);
    EXPECT_EQ(fx.lineLength, 176404u);
    EXPECT_EQ(fx.lineL.getCapacity(), 176404u);
}

// Before setdrywet the output is the input; a line sample is x (1 - |x| / 4) + 1e-18.
TEST(QLDelay16, DryStartAndSaturatedWrites)
{
    TimeBase tb;
    QLDelay16 fx(1, tb.info, nullptr);
    std::vector<float> l = fxtest::noise(64, 5), r = fxtest::noise(64, 6), l0 = l, r0 = r;
    l[0] = 2.0f;
    l0[0] = 2.0f;
    fxtest::run(fx, l.data(), r.data(), 64);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    EXPECT_EQ(fx.lineL.getData()[0], 1.0f);
}

// A delay of d + g outputs (1 - g) x the sample written d + 1 earlier + g x the one
// written d earlier; a whole delay d the sample written d - 1 earlier.
TEST(QLDelay16, FractionalReadWeightsTheLaterSampleByOneMinusF)
{
    struct Case {
        double delay;
        int from;
        float weight;  // of the sample written `from` earlier; the rest is one later
    } cases[] = {{10.25, 11, 0.75f}, {10.0, 9, 1.0f}, {10.5, 11, 0.5f}};
    for (const Case& c : cases) {
        TimeBase tb;
        QLDelay16 fx(1, tb.info, nullptr);
        fx.setParameter(2, 0.0f);
        fx.setdrywet(1.0f);
        fx.glideValue[0] = 1.0f;
        fx.glideValue[1] = fx.glideValue[2] = (float)c.delay;
        fx.delayTimeTargetL = fx.delayTimeTargetR = c.delay;
        std::vector<float> l(64, 0.0f), r(64, 0.0f);
        l[20] = 1.0f;
        fxtest::run(fx, l.data(), r.data(), 64);
        EXPECT_FLOAT_EQ(l[20 + c.from], 0.75f * c.weight) << c.delay;
        if (c.weight < 1.0f) {
            EXPECT_FLOAT_EQ(l[20 + c.from - 1], 0.75f * (1.0f - c.weight)) << c.delay;
        }
    }
}

// A read wrapped once that rounds to exactly the ring's length reads inside the
// ring: the element past the ring (here poisoned with NaN) is never read.
TEST(SyncedDelays, ReadRoundingToTheRingLengthStaysInside)
{
    TimeBase tb;
    {
        QLDelay16 fx(1, tb.info, nullptr);
        fx.setdrywet(1.0f);
        const unsigned int n = fx.lineLength;
        ASSERT_EQ(0.0f - 1e-4f + (float)n, (float)n);
        fx.writePos = 0;
        fx.glideValue[0] = 1.0f;
        fx.glideValue[1] = fx.glideValue[2] = 1e-4f;
        fx.lineL.getData()[n] = NAN;
        fx.lineR.getData()[n] = NAN;
        float l = 0.5f, r = 0.5f;
        fx.blockprocess(&l, &r, 1);
        EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
    }
    {
        QLPitchDelay fx(1, tb.info, nullptr);
        fx.setdrywet(1.0f);
        fx.mix = 1.0;
        const unsigned int n = fx.lineLength;
        ASSERT_EQ(0.0f - 1e-4f + (float)n, (float)n);
        fx.writePos = 0;
        fx.headA = fx.headB = 1e-4f;
        fx.lineL.getData()[n] = NAN;
        fx.lineR.getData()[n] = NAN;
        float l = 0.5f, r = 0.5f;
        fx.blockprocess(&l, &r, 1);
        EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
    }
}

// Impulse positions measured by numpy against tempo arithmetic.
TEST(QLDelay16, DelayTimesFromImpulsePositions)
{
    testsupport::TempDir dir(false);
    struct Run {
        std::string file;
        double expected;
    };
    std::vector<Run> runs;
    for (float sr : {44100.0f, 96000.0f})
        for (double bpm : {60.0, 120.0, 137.0, 174.0}) {
            TimeBase tb(sr, bpm);
            QLDelay16 fx(1, tb.info, nullptr);
            fx.setParameter(0, 0.0f);        // one sixteenth
            fx.setParameter(1, 2.0f / 15);   // three sixteenths
            fx.setParameter(2, 0.0f);
            fx.setdrywet(1.0f);
            const int at = 100;
            const float spb = tb.info.samplesPerBeat;
            const double dR = (double)(3.0f * 0.25f * spb);
            const int len = at + (int)dR + 200;
            std::vector<float> l(len, 0.0f), r(len, 0.0f);
            l[at] = 0.5f;
            r[at] = 0.5f;
            fxtest::run(fx, l.data(), r.data(), len);
            for (int ch = 0; ch < 2; ++ch) {
                const double d = ch == 0 ? (double)(1.0f * 0.25f * spb) : dR;
                const double whole = std::floor(d), g = d - whole;
                const double expect = at + (g == 0.0 ? whole - 1.0 : whole + 1.0 - g);
                const std::string file = dir.file("d" + std::to_string(runs.size()) + ".raw");
                delaytest::writeRaw(file, ch == 0 ? l : r);
                runs.push_back({file, expect});
            }
        }
    std::string prog;
    for (const Run& run : runs)
        prog += delaytest::centroidsProgram(run.file, 0.05, 3);
    const std::vector<double> got = delaytest::judge(prog);
    ASSERT_EQ(got.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_NEAR(got[i], runs[i].expected, 0.01) << runs[i].file;  // positions in single precision
}

TEST(QLPitchDelay, ConstructionLawsAndTempo)
{
    TimeBase tb;
    QLPitchDelay fx(1, tb.info, nullptr);
    EXPECT_STREQ(fx.effectName, "Delay16");
    EXPECT_EQ(fx.lineLength, 2756u);
    EXPECT_EQ(fx.lineL.getCapacity(), 5513u);
    EXPECT_EQ(fx.headA, 2755.0f);
    EXPECT_EQ(fx.headB, 1378.0f);
    EXPECT_EQ(fx.pitchRate, (double)(0.5f * -1.9f + 0.9f));
    EXPECT_EQ(fx.feedbackGain, 0.97f * 0.78f);
    EXPECT_EQ(fx.window.table, hannwindow);
    EXPECT_EQ(fxtest::text(fx, 0, 0.0f), "todo");

    // A value whose k is not 0..3 (1, -3, 2, the infinities, not a number) leaves the
    // window as it was.
    struct Case {
        float v;
        const float* table;
    } cases[] = {{0.0f, tukeywindow}, {0.24f, tukeywindow}, {0.25f, sinewindow}, {0.5f, hannwindow},
                 {0.75f, triwindow}, {0.99f, triwindow}, {1.0f, triwindow}, {-3.0f, triwindow},
                 {2.0f, triwindow},  {INFINITY, triwindow}, {0.3f, sinewindow}, {9.0f, sinewindow},
                 {-INFINITY, sinewindow}, {0.75f, triwindow}, {NAN, triwindow}};
    for (const Case& c : cases) {
        fx.setParameter(1, c.v);
        EXPECT_EQ(fx.window.table, c.table) << c.v;
    }
    // Not a number keeps the stored value too, so that a re-application (all values, or
    // the one a tempo change makes) selects the window it left, not the default's Hann.
    EXPECT_EQ(fx.values[1], 0.75f);
    fx.resetParameter();
    EXPECT_EQ(fx.window.table, triwindow);
    fx.setParameter(0, 0.0f);
    EXPECT_FLOAT_EQ((float)fx.pitchRate, 0.9f);
    fx.setParameter(0, 1.0f);
    EXPECT_FLOAT_EQ((float)fx.pitchRate, -1.0f);

    tb.changeTempo(240.0);
    EXPECT_EQ(fx.window.table, triwindow);
    EXPECT_EQ(fx.lineLength, 1378u);
    EXPECT_EQ(fx.lineL.getCapacity(), 5513u);
    EXPECT_EQ(fx.headA, 1377.0f);
    EXPECT_EQ(fx.window.size, 1378);
    // The cycle never falls below two samples, whatever the tempo.
    tb.info.samplesPerBeat = 9.0f;
    fx.update(true);
    EXPECT_EQ(fx.lineLength, 2u);
    EXPECT_EQ(fx.headA, 1.0f);
    std::vector<float> l = fxtest::noise(256, 2), r = fxtest::noise(256, 3);
    fx.setdrywet(1.0f);
    fxtest::run(fx, l.data(), r.data(), 256);
    EXPECT_TRUE(fxtest::allFinite(l));
    tb.info.samplesPerBeat = INFINITY;
    fx.update(true);
    EXPECT_EQ(fx.lineLength, 2u);
}

// Heads wrap dropping the overshoot: at rate 0.9 a head at N - 0.5 moves to 0, at
// rate -1 a head at 0.5 moves to N - 1.
TEST(QLPitchDelay, HeadWrapAndDryStart)
{
    TimeBase tb;
    QLPitchDelay fx(1, tb.info, nullptr);
    std::vector<float> l = fxtest::noise(32, 8), r = fxtest::noise(32, 9), l0 = l;
    fxtest::run(fx, l.data(), r.data(), 32);
    EXPECT_EQ(l, l0);
    const float n = (float)fx.lineLength;
    fx.setParameter(0, 0.0f);
    fx.headA = n - 0.5f;
    fx.headB = 0.5f;
    float a = 0.0f, b = 0.0f;
    fx.blockprocess(&a, &b, 1);
    EXPECT_EQ(fx.headA, 0.0f);
    fx.setParameter(0, 1.0f);
    fx.headA = 0.5f;
    fx.blockprocess(&a, &b, 1);
    EXPECT_EQ(fx.headA, n - 1.0f);
}

// The wet signal of a sine is the sine transposed by 1 - rate: its FFT peak.
TEST(QLPitchDelay, TranspositionAsAnFftPeak)
{
    testsupport::TempDir dir(false);
    struct Case {
        float v;
        float sr;
    } cases[] = {{1.4f / 1.9f, 44100.0f}, {0.9f / 1.9f, 96000.0f}, {0.4f / 1.9f, 44100.0f}, {1.0f, 96000.0f}};
    std::string prog;
    std::vector<double> expected, grainRate;
    for (const Case& c : cases) {
        TimeBase tb(c.sr);
        QLPitchDelay fx(1, tb.info, nullptr);
        fx.setParameter(0, c.v);
        fx.setParameter(1, 0.5f);
        fx.setParameter(2, 0.0f);
        fx.setdrywet(1.0f);
        const int len = (int)c.sr;
        std::vector<float> l(len), r(len);
        for (int i = 0; i < len; ++i)
            l[i] = r[i] = 0.5f * std::sin(2.0 * M_PI * 400.0 * i / c.sr);
        fxtest::run(fx, l.data(), r.data(), len);
        const std::string file = dir.file("p" + std::to_string(expected.size()) + ".raw");
        delaytest::writeRaw(file, l);
        prog += "x = np.fromfile('" + file + "', np.float32).astype(float)[" + std::to_string(len / 4) + ":]\n"
                "s = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
                "print(repr(float(np.argmax(s) * " + std::to_string(c.sr) + " / len(x))))\n";
        expected.push_back(400.0 * (1.0 - fx.pitchRate));
        // The grains' rate: the spectrum is a comb of it around the transposed tone.
        grainRate.push_back(std::fabs(fx.pitchRate) * c.sr / fx.lineLength);
    }
    const std::vector<double> got = delaytest::judge(prog);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], grainRate[i] + 1.5) << i;
}

}  // namespace
