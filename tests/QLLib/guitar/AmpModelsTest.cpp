// The two amps: their coefficients per sample rate and drive, the clipper curves, the
// ramps, and from outside: the amp model's linear path at tiny levels against a scipy
// cascade of its stages, the metal amp's static curve at 2 Hz and its small-signal EQ
// against scipy biquads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "QLLib/guitar/QLMetalAmp.h"
#include "QLLib/guitar/QLModelAmpA.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace {

using fxtest::TimeBase;
using guitartest::num;

// Relative closeness to a reference value given to seven digits.
::testing::AssertionResult near7(const char* a, const char*, float value, double expected)
{
    if (std::fabs(value - expected) <= 2e-6 * std::fabs(expected) + 1e-9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " = " << num(value) << ", expected " << num(expected);
}
#define EXPECT_NEAR7(a, b) EXPECT_PRED_FORMAT2(near7, a, b)

TEST(QLModelAmpA, CoefficientsPerSampleRate)
{
    struct Case {
        float rate;
        float cell, frac;
        double f1, d1, f2, d2;
    } cases[] = {
        {44100.0f, 1.0f, 1.267574, 0.4701087, 0.4730375, 1.327228, 0.6740373},
        {48000.0f, 1.0f, 1.083333, 0.4329777, 0.4769509, 1.235155, 0.7667819},
        {96000.0f, 0.0f, 1.041667, 0.2235906, 0.4992649, 0.722674, 1.282885},
        {22050.0f, 4.0f, 0.5351477, 0.8696402, 0.4105904, 1.5076, 0.493237},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TimeBase tb(c.rate);
        QLModelAmpA amp(1, tb.info, nullptr);
        EXPECT_EQ(amp.rateCell, c.cell);
        EXPECT_NEAR7(amp.rateFrac, c.frac);
        EXPECT_NEAR7(amp.stageOneFreq, c.f1);
        EXPECT_NEAR7(amp.stageOneDamp, c.d1);
        EXPECT_NEAR7(amp.stageTwoFreq, c.f2);
        EXPECT_NEAR7(amp.stageTwoDamp, c.d2);
        // A second update at the same rate reproduces every coefficient bit for bit.
        const float before[4] = {amp.stageOneFreq, amp.stageOneDamp, amp.stageTwoFreq, amp.stageTwoDamp};
        amp.update(false);
        EXPECT_EQ(before[0], amp.stageOneFreq);
        EXPECT_EQ(before[3], amp.stageTwoDamp);
    }
    TimeBase tb(44100.0f);
    QLModelAmpA amp(1, tb.info, nullptr);
    EXPECT_NEAR7(amp.inShelfFreq, 1432.465);
    EXPECT_NEAR7(amp.inShelfT, 0.1024016);
    EXPECT_NEAR7(amp.inShelfMix, -0.7473631);
    EXPECT_NEAR7(amp.ratePos, 2.267574);
    EXPECT_NEAR7(amp.weight10, -0.2675738);
    EXPECT_NEAR7(amp.weight11, 1.267574);
    EXPECT_EQ(amp.weight00, 0.0f);
    EXPECT_EQ(amp.pos00, 34.0f);
    EXPECT_EQ(amp.stageOneFreqCache.pos11Limited, 46.0f);
    EXPECT_NEAR7(amp.outShelfT, 0.0363797);
    EXPECT_NEAR7(amp.outShelfMix, 0.9895349);
    EXPECT_NEAR7(amp.lowpassT, 0.4241689);
    EXPECT_NEAR7(amp.dcCoef, 0.0185219);
    EXPECT_EQ(amp.stageOneInputGain, 0.2777778f);

    // Below about 20408 Hz the position is held at 4.9; the low-pass still takes 5500 Hz.
    TimeBase slow(44100.0f);
    slow.info.sampleRate = 11025.0f;
    QLModelAmpA low(1, slow.info, nullptr);
    EXPECT_EQ(low.ratePos, 4.9f);
    EXPECT_EQ(low.rateCell, 4.0f);
    EXPECT_NEAR7(low.rateFrac, 0.9);
    EXPECT_NEAR7(low.lowpassW, 1.567233);
    EXPECT_NEAR7(low.lowpassT, 15.45724);
}

TEST(QLModelAmpA, DriveLevelsTextAndRamp)
{
    TimeBase tb;
    QLModelAmpA amp(1, tb.info, nullptr);
    EXPECT_STREQ(amp.effectName, "QLModelAmpA");
    EXPECT_EQ(fxtest::paramName(amp, 0), "Drv01");
    EXPECT_EQ(amp.getDefaultValue(0), 0.56f);
    struct Case {
        float v;
        double db, target, levelDb, levelTarget;
    } cases[] = {{0.0f, 6, 3.047913, 1, 0.6346137}, {0.56f, 32.88, 67.29807, -7.4, 0.2412734}, {1.0f, 54, 765.6012, -14, 0.112852}};
    for (const Case& c : cases) {
        amp.setParameter(0, c.v);
        EXPECT_NEAR7(amp.driveDb, c.db);
        EXPECT_NEAR7(amp.driveTarget, c.target);
        EXPECT_NEAR7(amp.levelDb, c.levelDb);
        EXPECT_NEAR7(amp.levelTarget, c.levelTarget);
    }
    EXPECT_EQ(amp.driveNow, 0.0f);  // setParameter moves targets only

    // A ramp spreads over one control period and snaps at the next clock.
    amp.clock();
    EXPECT_EQ(amp.driveStep, (amp.driveTarget - 0.0f) / 16.0f);
    std::vector<float> l(16, 0.0f), r(16, 0.0f);
    amp.blockprocess(l.data(), r.data(), 16);
    amp.clock();
    // The drive (765.6 here) lands within rounding; the level, below 1, snaps exactly.
    EXPECT_NEAR(amp.driveNow, amp.driveTarget, 1e-4f);
    EXPECT_EQ(amp.levelNow, amp.levelTarget);
    EXPECT_EQ(amp.levelStep, 0.0f);
    // A step of exactly 1e-7 does not snap; one just below does.
    amp.levelNow = amp.levelTarget - 1.6e-6f;
    amp.clock();
    EXPECT_NE(amp.levelStep, 0.0f);
    amp.levelNow = amp.levelTarget - 1.5e-6f;
    amp.clock();
    EXPECT_EQ(amp.levelStep, 0.0f);
    EXPECT_EQ(amp.levelNow, amp.levelTarget);
}

TEST(QLModelAmpA, ClipperCurve)
{
    struct Case {
        float u;
        double y;
    } cases[] = {{0.0f, 0.0},        {1.0f, 0.80647},      {-1.0f, -1.29341},     {2.0f, 0.97301},
                 {12.0f, 1.0},       {-10.0f, -2.54266},   {-20.0f, -2.01137},    {-23.74f, -1.84854}};
    for (const Case& c : cases)
        EXPECT_NEAR(QLModelAmpA::shape(c.u), c.y, 1e-5) << c.u;
    // Slope 1.5 at 0, and the dip of the negative side near -7.11.
    EXPECT_NEAR(QLModelAmpA::shape(1e-3f) / 1e-3f, 1.5 * (1.0 - 0.25 * std::sqrt(1e-3)), 2e-3);
    EXPECT_NEAR(QLModelAmpA::shape(-7.11f), -2.6179, 1e-3);
    EXPECT_GT(QLModelAmpA::shape(-7.11f), QLModelAmpA::shape(-7.11f) - 1.0f);
}

TEST(QLModelAmpA, SilentBeforeFirstClockThenBoundedAndDcFree)
{
    TimeBase tb;
    QLModelAmpA amp(1, tb.info, nullptr);
    std::vector<float> l = fxtest::noise(512, 3), r(512, 0.0f);
    amp.blockprocess(l.data(), r.data(), 512);
    for (float v : l)
        ASSERT_EQ(v, 0.0f);
    // A constant input decays to 0 through the DC blocker.
    std::vector<float> dc(44100, 0.5f);
    const std::vector<float> out = guitartest::mono(amp, dc);
    float early = 0.0f;
    for (int n = 0; n < 500; ++n)
        early = std::max(early, std::fabs(out[n]));
    EXPECT_GT(early, 1e-2f);
    EXPECT_LT(std::fabs(out.back()), 1e-6f);
}

// Loud noise, then a second of silence: every state of the amp model is 0 or a normal
// number. The output alone cannot show it: a state resting at a subnormal value (which
// slows every frame down) can leave the output at exact zeros after the DC blocker.
TEST(QLModelAmpA, StatesAfterLoudNoiseAndSilenceAreZeroOrNormal)
{
    for (float drive : {1.0f, 0.56f, 0.0f}) {
        SCOPED_TRACE(drive);
        TimeBase tb;
        QLModelAmpA amp(1, tb.info, nullptr);
        amp.setParameter(0, drive);
        std::vector<float> l = fxtest::noise(44100, 12), r(44100, 0.0f);
        fxtest::run(amp, l.data(), r.data(), 44100);
        std::vector<float> sl(44100, 0.0f), sr(44100, 0.0f);
        fxtest::run(amp, sl.data(), sr.data(), 44100);
        const struct {
            const char* name;
            const float* at;
            int count;
        } states[] = {
            {"preShelfState", &amp.preShelfState, 1},
            {"svf1PrevIn", &amp.svf1PrevIn, 1},
            {"svf1Band", &amp.svf1Band, 1},
            {"svf1Low", &amp.svf1Low, 1},
            {"svf1High", &amp.svf1High, 1},
            {"svf1PrevLow", &amp.svf1PrevLow, 1},
            {"svf2Band", &amp.svf2Band, 1},
            {"svf2Low", &amp.svf2Low, 1},
            {"clipHistory", amp.clipHistory, 3},
            {"quarterPrev", &amp.quarterPrev, 1},
            {"halfHistory", amp.halfHistory, 3},
            {"threeQuarterHistory", amp.threeQuarterHistory, 3},
            {"fullHistory", amp.fullHistory, 3},
            {"postShelfState", &amp.postShelfState, 1},
            {"outLowpassState", &amp.outLowpassState, 1},
            {"dcCorr", amp.dcCorr, 2},
            {"dcPrevOut", &amp.dcPrevOut, 1},
        };
        for (const auto& s : states)
            for (int k = 0; k < s.count; ++k)
                EXPECT_NE(std::fpclassify(s.at[k]), FP_SUBNORMAL) << s.name << "[" << k << "] = " << s.at[k];
    }
}

// The amp model at tiny levels: every stage is linear and the clipper has slope 1.5, so
// an impulse response must match a cascade of the stages' transfer functions.
TEST(QLModelAmpA, TinyLevelsMatchTheLinearCascade)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog =
        "import numpy as np\nfrom scipy.signal import lfilter\n"
        "def shelf(x, N, F, T, M):\n"
        "    return x + M * lfilter([T * N, T * N], [1, N * F], x)\n"
        "def svf(x, f, d, delayed):\n"
        "    b = [0, f * f] if delayed else [f * f]\n"
        "    return lfilter(b, [1, -2 + d * f + f * f, 1 - d * f], x)\n"
        "def fir(x, h):\n"
        "    return np.convolve(x, h)[:len(x)]\n"
        "runs = [\n";
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLModelAmpA amp(1, tb.info, nullptr);
        std::vector<float> warm(64, 0.0f);
        guitartest::mono(amp, warm);
        const float amplitude = 2e-4f / amp.driveNow;
        std::vector<float> out = guitartest::mono(amp, guitartest::impulse(4096, 0, amplitude));
        const std::string file = dir.file("amp" + std::to_string((int)rate) + ".f32");
        guitartest::writeFloats(file, out);
        prog += "  ('" + file + "', " + num(amplitude) + ", [" + num(amp.inShelfNorm) + "," + num(amp.inShelfFb) + "," +
                num(amp.inShelfT) + "," + num(amp.inShelfMix) + "], " + num(amp.stageOneInputGain) + ", " +
                num(amp.stageOneFreq) + ", " + num(amp.stageOneDamp) + ", " + num(amp.stageTwoFreq) + ", " +
                num(amp.stageTwoDamp) + ", " + num(amp.driveNow) + ", " + num(amp.levelNow) + ", [" +
                num(amp.outShelfNorm) + "," + num(amp.outShelfFb) + "," + num(amp.outShelfT) + "," +
                num(amp.outShelfMix) + "], [" + num(amp.lowpassNorm) + "," + num(amp.lowpassFb) + "," +
                num(amp.lowpassT) + "], " + num(amp.dcCoef) + "),\n";
    }
    prog +=
        "]\n"
        "for f, a, sh, g, f1, d1, f2, d2, drive, level, osh, lp, k in runs:\n"
        "    y = np.fromfile(f, np.float32).astype(float)\n"
        "    x = np.zeros(len(y)); x[0] = a\n"
        "    s = shelf(x, *sh)\n"
        "    u = fir(s, [g, g])\n"
        "    l = svf(u, f1, d1, True)\n"
        "    p = fir(l, [0.5, 0.5])\n"
        "    c = svf(p, f2, d2, False) * drive\n"
        "    q1 = fir(c, [-0.023438, 0.226563, 0.867, -0.07]) * 1.5\n"
        "    q2 = fir(c, [-0.0625, 0.5625, 0.5625, -0.0625]) * 1.5\n"
        "    q3 = fir(c, [-0.07, 0.867, 0.226563, -0.023438]) * 1.5\n"
        "    q4 = fir(c, [0, 1]) * 1.5\n"
        "    r = 0.25 * (fir(q1, [0, 1]) + fir(q2, [-0.07, 0.867, 0.226563, -0.023438])\n"
        "               + fir(q3, [-0.0625, 0.5625, 0.5625, -0.0625]) + fir(q4, [-0.023438, 0.226563, 0.867, -0.07]))\n"
        "    e = shelf(r * level, *osh)\n"
        "    w = lfilter([lp[2] * lp[0], lp[2] * lp[0]], [1, lp[0] * lp[1]], e)\n"
        "    ref = lfilter([1, 0, -1], [1, 0, -(1 - k)], w)\n"
        "    print(np.max(np.abs(ref)), np.max(np.abs(y - ref)), np.argmax(np.abs(ref)))\n";
    const std::vector<double> v = guitartest::runJudge(py, prog);
    ASSERT_EQ(v.size(), 6u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(v[3 * k], 0.0);
        // The clipper's slope is 1.5 x (1 - sqrt|u| / 4), about 0.4 % below 1.5 at the
        // level used, and single precision resolves its difference of exponentials to
        // about 1e-3.
        EXPECT_LT(v[3 * k + 1], 0.01 * v[3 * k]) << k;
    }
}

TEST(QLMetalAmp, CoefficientsAtDefaultsAndAtZero)
{
    TimeBase tb(44100.0f);
    QLMetalAmp amp(1, tb.info, nullptr);
    EXPECT_STREQ(amp.effectName, "QLMetalAmp");
    EXPECT_EQ(fxtest::paramName(amp, 3), "T");
    EXPECT_EQ(amp.getDefaultValue(1), 0.1799f);
    EXPECT_NEAR7(amp.inShelfFreq, 253.8916);
    EXPECT_NEAR7(amp.inShelfT, 0.0180887);
    EXPECT_NEAR7(amp.inShelfMix, -0.49737);
    EXPECT_NEAR7(amp.midT, 0.0534794);
    EXPECT_NEAR7(amp.trebleCutT, 0.2622268);
    EXPECT_NEAR7(amp.lowT, 0.0170988);
    EXPECT_NEAR7(amp.lowpassW, 0.3205704);
    EXPECT_NEAR7(amp.lowpassT, 0.3360655);
    EXPECT_EQ(amp.midBwSq, 1.4142135f * 1.4142135f);
    EXPECT_NEAR7(amp.lowQNum, 2.9999995);
    EXPECT_EQ(amp.shaperExponent, 0.4f);

    EXPECT_NEAR7(amp.driveDb, 48);
    EXPECT_NEAR7(amp.driveTarget, 251.1887);
    EXPECT_NEAR7(amp.levelDbRaw, -38);
    EXPECT_EQ(amp.levelDbDrive, -14.0f);
    EXPECT_NEAR7(amp.lowDb, -6.603);
    EXPECT_NEAR7(amp.levelLowComp, -2.6412);
    EXPECT_NEAR7(amp.levelDb, -11.3588);
    EXPECT_NEAR7(amp.levelGain, 0.2704332);
    EXPECT_NEAR7(amp.levelTarget, 0.3786065);
    EXPECT_NEAR7(amp.midDb, 3.596399);
    EXPECT_NEAR7(amp.midGain, 1.229998);
    EXPECT_NEAR7(amp.midQ, 0.5748844);
    EXPECT_NEAR7(amp.midMix, 0.2948557);
    EXPECT_NEAR7(amp.trebleGain, 3.980736);
    EXPECT_NEAR7(amp.trebleFreq, 5573.03);
    EXPECT_NEAR7(amp.trebleMix, 14.84626);
    EXPECT_NEAR7(amp.trebleCutGain, 0.7943394);
    EXPECT_NEAR7(amp.trebleCutQ, 0.8901821);
    EXPECT_NEAR7(amp.trebleCutMix, -0.3284993);
    EXPECT_NEAR7(amp.lowGain, 0.6838095);
    EXPECT_NEAR7(amp.lowQ, 2.193593);
    EXPECT_NEAR7(amp.lowMix, -1.167879);

    for (unsigned int i = 0; i < 4; ++i)
        amp.setParameter(i, 0.0f);
    EXPECT_NEAR7(amp.driveTarget, 0.2511886);
    EXPECT_NEAR7(amp.levelDb, 14.8);
    EXPECT_NEAR7(amp.levelTarget, 7.693573);
    EXPECT_NEAR7(amp.midQ, 1.992771);
    EXPECT_NEAR7(amp.midMix, -1.741864);
    EXPECT_EQ(amp.trebleFreq, 1400.0f);
    EXPECT_EQ(amp.trebleMix, 0.0f);
    EXPECT_NEAR7(amp.trebleCutQ, 0.7071067);
    EXPECT_EQ(amp.trebleCutMix, 0.0f);
    EXPECT_NEAR7(amp.lowQ, 2.992767);
    EXPECT_NEAR7(amp.lowMix, -2.240954);

    // Drive 0.5 reaches the level limit exactly; "L" alone moves the level.
    amp.setParameter(0, 0.5f);
    EXPECT_EQ(amp.levelDbRaw, -14.0f);
    const float level = amp.levelTarget;
    amp.setParameter(1, 1.0f);
    EXPECT_NE(amp.levelTarget, level);
}

TEST(QLMetalAmp, UpdateRenewsOnlyTheRateHalf)
{
    TimeBase tb(44100.0f);
    QLMetalAmp amp(1, tb.info, nullptr);
    const float q = amp.midQ, norm = amp.midNorm, mix = amp.midMix, trebleT = amp.trebleT, t = amp.midT;
    tb.info.setSampleRate(96000.0f);
    amp.update(false);
    EXPECT_EQ(amp.midQ, q);
    EXPECT_EQ(amp.midNorm, norm);
    EXPECT_EQ(amp.midMix, mix);
    EXPECT_EQ(amp.trebleT, trebleT);
    EXPECT_NE(amp.midT, t);
    EXPECT_EQ(amp.midT2Plus1, amp.midT * amp.midT + 1.0f);
    EXPECT_EQ(amp.midFb1, (amp.midT * amp.midT - 1.0f) * 2.0f);

    // Below 5573 Hz of sample rate the treble shelf's corner is held at the rate.
    TimeBase slow(44100.0f);
    slow.info.sampleRate = 5000.0f;
    QLMetalAmp low(1, slow.info, nullptr);
    EXPECT_EQ(low.trebleFreq, 5000.0f);
}

// Settings whose three bands and treble shelf are flat: at 2 Hz only the input shelf's
// DC gain, the drive, the clipper and the output level shape the signal.
TEST(QLMetalAmp, StaticCurveAtTwoHertz)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog =
        "import numpy as np\nfrom scipy.signal import freqz\n"
        "for f, sr, N, F, T, M, drive, level in [\n";
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLMetalAmp amp(1, tb.info, nullptr);
        amp.setParameter(0, 0.5f);  // +18 dB
        amp.setParameter(1, 0.4f);  // low band 0 dB
        amp.setParameter(2, 0.5f);  // mid band 0 dB
        amp.setParameter(3, 0.0f);  // treble shelf and cut 0 dB
        EXPECT_EQ(amp.lowMix, 0.0f);
        EXPECT_EQ(amp.midMix, 0.0f);
        EXPECT_EQ(amp.trebleMix, 0.0f);
        EXPECT_EQ(amp.trebleCutMix, 0.0f);
        std::vector<float> in((size_t)rate);
        for (size_t n = 0; n < in.size(); ++n)
            in[n] = (float)std::sin(2.0 * M_PI * 2.0 * (double)n / (double)rate);
        const std::string file = dir.file("out" + std::to_string((int)rate) + ".f32");
        guitartest::writeFloats(file, guitartest::mono(amp, in));
        prog += "  ('" + file + "', " + num(rate) + ", " + num(amp.inShelfNorm) + ", " + num(amp.inShelfFb) + ", " +
                num(amp.inShelfT) + ", " + num(amp.inShelfMix) + ", " + num(amp.driveTarget) + ", " +
                num(amp.levelTarget) + "),\n";
    }
    prog +=
        "]:\n"
        "    # The first-order input shelf on a pure 2 Hz sine: about its DC gain, and a small phase.\n"
        "    _, h = freqz([1 + M * T * N, N * F + M * T * N], [1, N * F], [2.0], fs=sr)\n"
        "    y = np.fromfile(f, np.float32).astype(float)\n"
        "    n = np.arange(len(y))[len(y) // 4:]\n"
        "    u = drive * np.abs(h[0]) * np.sin(2 * np.pi * 2 * n / sr + np.angle(h[0]))\n"
        "    ref = level * u / (1 + np.abs(u) ** 2.5) ** 0.4\n"
        "    print(np.max(np.abs(ref)), np.max(np.abs(y[len(y) // 4:] - ref)))\n";
    const std::vector<double> v = guitartest::runJudge(py, prog);
    ASSERT_EQ(v.size(), 4u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(v[2 * k], 0.1);
        EXPECT_LT(v[2 * k + 1], 0.01 * v[2 * k]) << k;
    }
}

// At small levels the clipper is the identity: the path is shelf, three peaking bands
// around a first-order shelf, and a one-pole low-pass, each a textbook biquad.
TEST(QLMetalAmp, SmallSignalEqMatchesBiquads)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog =
        "import numpy as np\nfrom scipy.signal import lfilter\n"
        "def band(x, t, n, fb1, fb2, mix):\n"
        "    b = np.array([1, n * fb1, n * fb2]) + mix * n * t * np.array([1, 0, -1])\n"
        "    return lfilter(b, [1, n * fb1, n * fb2], x)\n"
        "runs = [\n";
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLMetalAmp amp(1, tb.info, nullptr);
        std::vector<float> warm(64, 0.0f);
        guitartest::mono(amp, warm);
        const float amplitude = 1e-6f;
        std::vector<float> out = guitartest::mono(amp, guitartest::impulse(8192, 0, amplitude));
        const std::string file = dir.file("metal" + std::to_string((int)rate) + ".f32");
        guitartest::writeFloats(file, out);
        auto band = [](float t, float n, float fb1, float fb2, float mix) {
            return "[" + num(t) + "," + num(n) + "," + num(fb1) + "," + num(fb2) + "," + num(mix) + "]";
        };
        prog += "  ('" + file + "', " + num(amplitude * amp.driveNow) + ", [" + num(amp.inShelfNorm) + "," +
                num(amp.inShelfFb) + "," + num(amp.inShelfT) + "," + num(amp.inShelfMix) + "], " +
                band(amp.midT, amp.midNorm, amp.midFb1, amp.midFb2, amp.midMix) + ", [" + num(amp.trebleNorm) + "," +
                num(amp.trebleFb) + "," + num(amp.trebleMix) + "], " +
                band(amp.trebleCutT, amp.trebleCutNorm, amp.trebleCutFb1, amp.trebleCutFb2, amp.trebleCutMix) + ", " +
                band(amp.lowT, amp.lowNorm, amp.lowFb1, amp.lowFb2, amp.lowMix) + ", " + num(amp.levelNow) + ", [" +
                num(amp.lowpassNorm) + "," + num(amp.lowpassFb) + "," + num(amp.lowpassT) + "]),\n";
    }
    prog +=
        "]\n"
        "for f, a, sh, mid, tr, cut, low, level, lp in runs:\n"
        "    y = np.fromfile(f, np.float32).astype(float)\n"
        "    x = np.zeros(len(y)); x[0] = a\n"
        "    N, F, T, M = sh\n"
        "    u = x + M * lfilter([T * N, T * N], [1, N * F], x)\n"
        "    u = band(u, *mid)\n"
        "    n, fb, m = tr\n"
        "    u = u + m * lfilter([n, -n], [1, n * fb], u)\n"
        "    u = band(band(u, *cut), *low) * level\n"
        "    ref = lfilter([lp[2] * lp[0], lp[2] * lp[0]], [1, lp[0] * lp[1]], u)\n"
        "    print(np.max(np.abs(ref)), np.max(np.abs(y - ref)))\n";
    const std::vector<double> v = guitartest::runJudge(py, prog);
    ASSERT_EQ(v.size(), 4u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(v[2 * k], 0.0);
        EXPECT_LT(v[2 * k + 1], 1e-4 * v[2 * k]) << k;
    }
}

// Past the top of its range the drive keeps its law up to 600 dB, where the clipper's power
// overflows: there the curve gives its limit, +-1, as it tends to it, not the 0 of a finite
// input over an infinite power (nor inf / inf). The output level stays at its floor, so
// the amp plays about as loud as at the top of its range.
TEST(QLMetalAmp, TheHighestDrivesClipToTheLimit)
{
    const auto rmsAt = [](float drive) {
        TimeBase tb;
        QLMetalAmp amp(1, tb.info, nullptr);
        amp.prepare();
        amp.setParameter(0, drive);
        std::vector<float> l = fxtest::noise(16384, 5), r = l;
        fxtest::run(amp, l.data(), r.data(), (int)l.size());
        double s = 0.0;
        for (size_t i = 4096; i < l.size(); ++i)
            s += (double)l[i] * l[i];
        return std::sqrt(s / (double)(l.size() - 4096));
    };
    const double top = rmsAt(1.0f);
    ASSERT_GT(top, 0.1);
    for (float drive : {10.0f, 25.0f, 1e30f, FLT_MAX, std::numeric_limits<float>::infinity()}) {
        const double r = rmsAt(drive);
        EXPECT_GT(r, top * 0.7) << drive;  // within 3 dB
        EXPECT_LT(r, top * 1.42) << drive;
    }
}

}  // namespace
