// The two phasers and the tone control: parameters and coefficients, the direction
// table, the feedback limit, and from outside: the phaser against its all-pass chain
// computed in numpy, the endless phaser's shifted spectrum, the tone control against a
// one-pole lfilter; and the all-pass loops (the phaser, the phase wah) at the loudest inputs.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/guitar/QLPhaseWah.h"
#include "QLLib/guitar/QLPhaser2.h"
#include "QLLib/guitar/QLShepherdPhaser.h"
#include "QLLib/guitar/QLTone.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace {

using fxtest::TimeBase;
using guitartest::num;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

double noteHz(double n)
{
    return 1.02197504 * std::pow(1.0594631, n + 36);
}

// The phasers' all-pass coefficient for f, in double precision.
double allpass(double f, double sr)
{
    const double w = f * 3.141593 / sr, t = w + w * w * w * 0.333333 + std::pow(w, 5) * 0.133333;
    return -(1 - t) / (1 + t);
}

TEST(QLPhaser2, ParametersAndTheSweep)
{
    TimeBase tb(44100.0f);
    QLPhaser2 ph(1, tb.info, nullptr);
    EXPECT_STREQ(ph.effectName, "QLPhaser2");
    EXPECT_EQ(fxtest::paramName(ph, 1), "color");
    EXPECT_EQ(ph.getDefaultValue(2), 0.49f);
    EXPECT_NEAR(ph.lfoRate, 2.0, 1e-3);
    EXPECT_NEAR(ph.centerNote - ph.halfDepth, 62.2, 0.01);
    EXPECT_NEAR(ph.centerNote + ph.halfDepth, 97.7, 0.02);
    EXPECT_EQ(ph.coefA, 0.0f);
    EXPECT_EQ(ph.feedbackGain, 0.70710677f);
    EXPECT_NEAR(ph.feedbackSmoothing, 0.0225, 2e-4);
    EXPECT_EQ(ph.dryGain, 0.0f);

    // Every tick moves both coefficients, the second set 3.50995 semitones lower.
    ph.clock();
    const float a = ph.coefA;
    ph.clock();
    EXPECT_NE(ph.coefA, a);
    const double lfo = std::sin(2 * M_PI * ph.lfoPhase);
    const double note = lfo * ph.halfDepth + ph.centerNote;
    EXPECT_NEAR(ph.coefA, allpass(noteHz(note), 44100.0), 2e-4);
    EXPECT_NEAR(ph.coefB, allpass(noteHz(note - 3.50995), 44100.0), 2e-4);

    struct Case {
        float f, color, depth;
        double lowest, highest;  // notes over one LFO cycle
    } cases[] = {{0.5f, 1.0f, 1.0f, 82.0, 127.0}, {0.5f, 0.0f, 0.0f, 46.0, 58.0}};
    for (const Case& c : cases) {
        TimeBase t2(44100.0f);
        QLPhaser2 sweep(1, t2.info, nullptr);
        sweep.setParameter(0, c.f);
        sweep.setParameter(1, c.color);
        sweep.setParameter(2, c.depth);
        double lo = 1e9, hi = -1e9;
        for (int k = 0; k < 3000; ++k) {
            sweep.clock();
            lo = std::min(lo, (double)sweep.coefA);
            hi = std::max(hi, (double)sweep.coefA);
        }
        EXPECT_NEAR(lo, allpass(noteHz(c.lowest), 44100.0), 2e-3) << c.color;
        EXPECT_NEAR(hi, allpass(noteHz(c.highest), 44100.0), 2e-3) << c.color;
    }
    // "F" 0 holds a fresh phaser at the centre note (112 here, 5270 Hz); at 8000 Hz of
    // sample rate that is held at Nyquist.
    TimeBase t3(44100.0f);
    t3.info.sampleRate = 8000.0f;
    QLPhaser2 still(1, t3.info, nullptr);
    still.setParameter(0, 0.0f);
    still.setParameter(1, 1.0f);
    still.setParameter(2, 1.0f);
    still.clock();
    EXPECT_EQ(still.lfoPhase, 0.0f);
    EXPECT_NEAR(still.coefA, allpass(4000.0, 8000.0), 1e-6);
    // A colour that is not a number takes the default colour.
    still.setParameter(1, kNaN);
    still.clock();
    EXPECT_EQ(still.colorNote, still.getDefaultValue(1) * 36.0f + 46.0f);
    EXPECT_NEAR(still.coefA, allpass(noteHz(still.centerNote), 8000.0), 2e-4);
    // A negative rate (8 x (-1)^3 Hz) takes the phase below 0 and runs the sweep
    // backwards: the sine is read where the phase points, wrapped into the table, so each
    // tick's note mirrors, about the centre, the note of a twin running forwards.
    {
        TimeBase tf, tr;
        QLPhaser2 forwards(1, tf.info, nullptr), backwards(2, tr.info, nullptr);
        forwards.setParameter(0, 1.0f);
        backwards.setParameter(0, -1.0f);
        EXPECT_EQ(backwards.values[0], -1.0f);
        EXPECT_EQ(backwards.lfoRate, -8.0f);
        double lo = 1e9, hi = -1e9;
        for (int k = 0; k < 400; ++k) {
            forwards.clock();
            backwards.clock();
            ASSERT_LT(backwards.lfoPhase, 0.0f) << k;
            const double swing = std::sin(2.0 * M_PI * (double)forwards.lfoPhase) * forwards.halfDepth;
            ASSERT_NEAR(backwards.coefA, allpass(noteHz(backwards.centerNote - swing), 44100.0), 2e-4) << k;
            lo = std::min(lo, (double)backwards.coefA);
            hi = std::max(hi, (double)backwards.coefA);
        }
        // It sweeps the whole width, not resting on the centre.
        EXPECT_NEAR(lo, allpass(noteHz(backwards.centerNote - backwards.halfDepth), 44100.0), 2e-3);
        EXPECT_NEAR(hi, allpass(noteHz(backwards.centerNote + backwards.halfDepth), 44100.0), 2e-3);
    }
    still.setParameter(1, 0.5f);
    still.setParameter(0, -1.0f);
    // However far below 0 a rate runs it, the phase stays within a cycle of 0, so the
    // rate set back sweeps again within one of its cycles (from the -7840 that 100
    // ticks at -216 kHz would leave, it would take minutes).
    still.setParameter(0, -30.0f);
    for (int k = 0; k < 100; ++k) {
        still.clock();
        ASSERT_GE(still.lfoPhase, -1.0f) << k;
        ASSERT_LE(still.lfoPhase, 0.0f) << k;
    }
    still.setParameter(0, 1.0f);  // 8 Hz: a cycle in 0.125 s
    const int cycle = (int)(0.125f / t3.info.controlPeriodSeconds) + 2;
    bool swept = false;
    for (int k = 0; k < cycle && !swept; ++k) {
        still.clock();
        swept = still.lfoPhase > 0.01f;
    }
    EXPECT_TRUE(swept);
}

TEST(QLPhaser2, MixDelayAndFeedbackLimit)
{
    TimeBase tb;
    QLPhaser2 ph(1, tb.info, nullptr);
    EXPECT_EQ(guitartest::mono(ph, guitartest::impulse(16, 0, 1.0f)), std::vector<float>(16, 0.0f));
    ph.setdrywet(0.0f);
    EXPECT_EQ(ph.dryGain, 1.0f);
    EXPECT_EQ(ph.wetGain, 0.0f);
    ph.setdrywet(1.0f);
    EXPECT_NEAR(ph.dryGain, 0.70710678, 1e-6);
    EXPECT_EQ(ph.dryGain, ph.wetGain);

    // Before the first clock each stage passes its previous input: the wet path is the
    // negated input eight frames late.
    TimeBase tb2;
    QLPhaser2 fresh(1, tb2.info, nullptr);
    fresh.setdrywet(1.0f);
    std::vector<float> l = guitartest::impulse(12, 0, 1.0f), r(12, 0.0f);
    fresh.blockprocess(l.data(), r.data(), 12);
    EXPECT_FLOAT_EQ(l[0], fresh.dryGain);
    EXPECT_NEAR(l[8], -fresh.wetGain, 1e-6f);
    // A high-passed feedback beyond 2 enters the chain as exactly 2.
    fresh.apStateLow[7] = 100.0f;
    std::vector<float> z(1, 0.0f), zr(1, 0.0f);
    fresh.blockprocess(z.data(), zr.data(), 1);
    EXPECT_EQ(fresh.apStateHigh[0], -2.0f);
}

// "F" 0 freezes the sweep: the impulse response is then that of eight fixed first-order
// all-pass stages (c + z^-1)/(1 + c z^-1) inside a high-passed feedback loop, run here
// in double precision by numpy, section by section (a single high-order recursion would
// lose the clustered poles).
TEST(QLPhaser2, FrozenSweepMatchesItsAllpassChain)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog =
        "import numpy as np\n"
        "def phaser(x, c, g, s):\n"
        "    xs, ys = np.zeros(8), np.zeros(8)\n"
        "    low, out = 0.0, np.zeros(len(x))\n"
        "    for n in range(len(x)):\n"
        "        fb = g * ys[7]\n"
        "        low += s * (fb - low)\n"
        "        v = -(x[n] + (fb - low))\n"
        "        for k in range(8):\n"
        "            y = c[k] * v + xs[k] - c[k] * ys[k]\n"
        "            xs[k], ys[k], v = v, y, y\n"
        "        out[n] = v\n"
        "    return out\n"
        "runs = [\n";
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLPhaser2 ph(1, tb.info, nullptr);
        ph.setParameter(0, 0.0f);
        ph.setdrywet(1.0f);
        ph.clock();
        std::vector<float> l = guitartest::impulse(4096, 0, 0.5f), r(4096, 0.0f);
        ph.blockprocess(l.data(), r.data(), 4096);  // no further clock: the stages stay put
        const std::string file = dir.file("ph" + std::to_string((int)rate) + ".f32");
        guitartest::writeFloats(file, l);
        prog += "  ('" + file + "', " + num(ph.coefA) + ", " + num(ph.coefB) + ", " + num(ph.feedbackGain) + ", " +
                num(ph.feedbackSmoothing) + ", " + num(ph.dryGain) + ", " + num(ph.wetGain) + "),\n";
    }
    prog +=
        "]\n"
        "for f, ca, cb, g, s, dry, wet in runs:\n"
        "    y = np.fromfile(f, np.float32).astype(float)\n"
        "    x = np.zeros(len(y)); x[0] = 0.5\n"
        "    ref = dry * x + wet * phaser(x, [ca] * 4 + [cb] * 4, g, s)\n"
        "    print(np.max(np.abs(ref)), np.max(np.abs(y - ref)))\n";
    const std::vector<double> v = guitartest::runJudge(py, prog);
    ASSERT_EQ(v.size(), 4u);
    for (int k = 0; k < 2; ++k)
        EXPECT_LT(v[2 * k + 1], 1e-5 * v[2 * k]) << k;
}

// The all-pass loops hand out no sample past the largest float, whatever the input: runs
// of the largest floats (the loop's output joins the input in the mix and their sum passes
// it) and of samples just inside half of it, of one sign, alternating or a tone that the
// chain turns round in phase as far as the input's own, in calls of 16 frames and of 5
// frames, at both ends of the mix.
TEST(AllpassLoops, LoudestInputsHandOutFiniteSamples)
{
    struct Make {
        const char* name;
        QLEffect* (*make)(QLSystemInfo&);
    } const makes[] = {
        {"QLPhaser2", [](QLSystemInfo& info) -> QLEffect* { return new QLPhaser2(1, info, nullptr); }},
        {"QLPhaseWah", [](QLSystemInfo& info) -> QLEffect* { return new QLPhaseWah(1, info, nullptr); }},
    };
    struct Case {
        float loud, mix;
        int period;
        int shape;  // 0 one sign, 1 alternating, 2 a tone of a tenth of the rate
    };
    std::vector<Case> cases;
    for (float loud : {FLT_MAX, 0.999f * FLT_MAX, 0.4999f * FLT_MAX})
        for (float mix : {1.0f, 0.5f})
            for (int period : {16, 5})
                for (int shape : {0, 1, 2})
                    cases.push_back({loud, mix, period, shape});
    for (const Make& m : makes) {
        int overflowed = 0;
        for (const Case& c : cases) {
            TimeBase tb;
            std::unique_ptr<QLEffect> fx(m.make(tb.info));
            fx->setdrywet(c.mix);
            std::vector<float> l = fxtest::noise(4096, 3), r = fxtest::noise(4096, 4);
            for (int i = 1024; i < 1088; ++i) {
                const float tone = (float)std::sin(0.6283185307179586 * i);
                l[(size_t)i] = r[(size_t)i] =
                    c.shape == 2 ? c.loud * tone : (c.shape == 1 && (i & 1) ? -c.loud : c.loud);
            }
            fxtest::run(*fx, l.data(), r.data(), 4096, false, c.period);
            for (size_t i = 0; i < l.size(); ++i) {
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]))
                    << m.name << " " << c.loud << " " << c.mix << " " << c.period << " " << c.shape << " at " << i;
                // A run that passed the largest float leaves its samples silent.
                overflowed += i >= 1024 && i < 1088 && l[i] == 0.0f;
            }
        }
        // The runs of the largest floats do pass it: the guard has something to hold.
        EXPECT_GT(overflowed, 0) << m.name;
    }
}

TEST(QLShepherdPhaser, DesignRateAndDirection)
{
    TimeBase tb(44100.0f);
    QLShepherdPhaser ph(1, tb.info, nullptr);
    EXPECT_STREQ(ph.effectName, "QLShepherdPhaser_");
    EXPECT_EQ(fxtest::paramName(ph, 1), "Dir");
    EXPECT_EQ(ph.feedbackGain, 0.6929647f);
    EXPECT_NEAR(ph.feedbackSmoothing, 0.01695, 1e-4);
    EXPECT_NEAR(ph.chainACoeff[5], 0.0568, 2e-4);
    EXPECT_NEAR(ph.chainBCoeff[5], 0.9534, 2e-4);
    EXPECT_NEAR(ph.commonCoeff, allpass(900.0, 44100.0), 1e-6);
    EXPECT_EQ(ph.oscStep, 1.0f / (44100.0f / 2.05f));
    EXPECT_EQ(ph.directionTerm, &ph.sineProductNegative);
    EXPECT_EQ(ph.dryGain, 0.0f);
    ph.setParameter(0, 0.0f);
    EXPECT_EQ(ph.oscStep, 1.0f / (44100.0f / 0.05f));

    struct Case {
        float dir;
        float* expected;
    } cases[] = {
        {0.0f, &ph.sineProductPositive},  {0.49f, &ph.sineProductPositive}, {0.5f, &ph.sineProductNegative},
        {1.0f, &ph.sineProductNegative},  {1.7f, &ph.sineProductNegative},  {-0.7f, &ph.sineProductPositive},
        // Past the table's end and below it: its nearest end; not a number: the default (1).
        {2.7f, &ph.sineProductNegative},  {1e9f, &ph.sineProductNegative},  {-5.0f, &ph.sineProductPositive},
        {kNaN, &ph.sineProductNegative},
    };
    for (const Case& c : cases) {
        ph.setParameter(1, c.dir);
        EXPECT_EQ(ph.directionTerm, c.expected) << c.dir;
    }

    // After a change of rate the step stays until "F" is set again.
    tb.info.setSampleRate(96000.0f);
    ph.update(false);
    EXPECT_EQ(ph.oscStep, 1.0f / (44100.0f / 0.05f));
    // A rate whose half lies below 900 Hz designs the shifter stages at half the rate.
    TimeBase slow(44100.0f);
    slow.info.sampleRate = 1600.0f;
    QLShepherdPhaser low(1, slow.info, nullptr);
    EXPECT_NEAR(low.commonCoeff, allpass(800.0, 1600.0), 1e-6);
    EXPECT_NEAR(low.chainACoeff[4], allpass(800.0, 1600.0), 1e-6);
}

TEST(QLShepherdPhaser, FirstFrameAndPhaseWrap)
{
    TimeBase tb;
    QLShepherdPhaser ph(1, tb.info, nullptr);
    std::vector<float> silent(4, 0.0f);
    EXPECT_EQ(guitartest::mono(ph, std::vector<float>{1.0f, 0.5f, 0.25f, 0.0f}), silent);  // silent before setdrywet
    EXPECT_NEAR(ph.gainB, std::cos(2 * M_PI * ph.oscPhase), 1e-6);
    ph.oscPhase = 0.75f;
    ph.oscStep = 0.25f;
    std::vector<float> l(1, 0.0f), r(1, 0.0f);
    ph.blockprocess(l.data(), r.data(), 1);
    EXPECT_EQ(ph.oscPhase, 0.0f);
    struct Mix {
        float v;
        double dry, wet;
    } mixes[] = {{0.0f, 1.0, 0.0}, {1.0f, 0.70710678, 0.70710678}, {0.25f, 0.92388, 0.382683}};
    for (const Mix& m : mixes) {
        ph.setdrywet(m.v);
        EXPECT_NEAR(ph.dryGain, m.dry, 1e-5);
        EXPECT_NEAR(ph.wetGain, m.wet, 1e-5);
    }
}

// A 1 kHz sine comes out of the wet path shifted by the rate (2.05 Hz): up for "Dir" 0,
// down for "Dir" 1, with the 1 kHz component itself at least 25 dB down.
TEST(QLShepherdPhaser, ShiftsASineByTheRate)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog = "import numpy as np\nruns = [\n";
    for (float rate : {44100.0f, 96000.0f})
        for (float direction : {0.0f, 1.0f}) {
            TimeBase tb(rate);
            QLShepherdPhaser ph(1, tb.info, nullptr);
            ph.setParameter(1, direction);
            ph.setdrywet(1.0f);
            const int settle = (int)(0.5f * rate), frames = (int)(2.5f * rate);
            std::vector<float> wet;
            wet.reserve(frames);
            for (int n = 0; n < settle + frames; ++n) {
                float l = (float)std::sin(2.0 * M_PI * 1000.0 * (double)n / (double)rate), r = 0.0f;
                if (n % 16 == 0)
                    ph.clock();
                ph.blockprocess(&l, &r, 1);
                if (n >= settle)
                    wet.push_back(ph.lastOutput);
            }
            const std::string file = dir.file("sh" + std::to_string((int)rate) + std::to_string((int)direction) + ".f32");
            guitartest::writeFloats(file, wet);
            prog += "  ('" + file + "', " + num(rate) + "),\n";
        }
    prog +=
        "]\n"
        "for f, sr in runs:\n"
        "    y = np.fromfile(f, np.float32).astype(float)\n"
        "    n = 1 << 22\n"
        "    s = np.abs(np.fft.rfft(y * np.hanning(len(y)), n))\n"
        "    hz = np.arange(len(s)) * sr / n\n"
        "    band = (hz > 990) & (hz < 1010)\n"
        "    peak = hz[band][np.argmax(s[band])]\n"
        "    at1k = s[np.argmin(np.abs(hz - 1000))]\n"
        "    print(peak - 1000, 20 * np.log10(np.max(s[band]) / at1k))\n";
    const std::vector<double> v = guitartest::runJudge(py, prog);
    ASSERT_EQ(v.size(), 8u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[2 * k], k % 2 == 0 ? 2.05 : -2.05, 0.1) << k;
        EXPECT_GT(v[2 * k + 1], 25.0) << k;
    }
}

TEST(QLTone, PartsByToneValue)
{
    TimeBase tb(44100.0f);
    QLTone tone(1, tb.info, nullptr);
    EXPECT_STREQ(tone.effectName, "QLTone");
    EXPECT_EQ(fxtest::paramName(tone, 0), "tone");
    EXPECT_NEAR(tone.lowCoefficient, 0.1520, 1e-4);
    EXPECT_EQ(tone.firstPart, &tone.high);
    struct Case {
        float v;
        float* first;
        float* second;
    } cases[] = {
        {0.0f, &tone.low, &tone.low},    {0.5f, &tone.low, &tone.high},  {1.0f, &tone.high, &tone.high},
        {-0.5f, &tone.low, &tone.low},   {1.5f, &tone.high, &tone.high},
        // Beyond (-1, 2): the table's nearest end; not a number: the default (1).
        {2.5f, &tone.high, &tone.high},  {1e9f, &tone.high, &tone.high}, {-3.0f, &tone.low, &tone.low},
        {kNaN, &tone.high, &tone.high},
    };
    for (const Case& c : cases) {
        tone.setParameter(0, c.v);
        EXPECT_EQ(tone.firstPart, c.first) << c.v;
        EXPECT_EQ(tone.secondPart, c.second) << c.v;
    }
    tone.setParameter(0, 0.25f);
    EXPECT_EQ(tone.fraction, 0.25f);
}

TEST(QLTone, DcAndTheMiddleSetting)
{
    TimeBase tb;
    QLTone tone(1, tb.info, nullptr);
    tone.setdrywet(0.0f);  // ignored
    std::vector<float> dc(4096, 0.5f);
    EXPECT_LT(std::fabs(guitartest::mono(tone, dc).back()), 1e-6f);
    tone.setParameter(0, 0.0f);
    EXPECT_NEAR(guitartest::mono(tone, dc).back(), 0.8f, 1e-6f);
    tone.setParameter(0, 0.5f);
    const std::vector<float> x = fxtest::noise(256, 11);
    const std::vector<float> y = guitartest::mono(tone, x);
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(y[n], 0.8f * x[n], 1e-6f) << n;
}

// The low part against scipy's one-pole lfilter, 3 dB down at 1160 Hz.
TEST(QLTone, LowPartIsAOnePoleAt1160Hz)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog = "import numpy as np\nfrom scipy.signal import lfilter, freqz\nruns = [\n";
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLTone tone(1, tb.info, nullptr);
        tone.setParameter(0, 0.0f);
        const std::vector<float> y = guitartest::mono(tone, guitartest::impulse(16384, 0, 1.0f));
        const std::string file = dir.file("tone" + std::to_string((int)rate) + ".f32");
        guitartest::writeFloats(file, y);
        prog += "  ('" + file + "', " + num(rate) + ", " + num(tone.lowCoefficient) + "),\n";
    }
    prog +=
        "]\n"
        "for f, sr, a in runs:\n"
        "    y = np.fromfile(f, np.float32).astype(float) / 1.6\n"
        "    x = np.zeros(len(y)); x[0] = 1\n"
        "    ref = lfilter([a], [1, -(1 - a)], x)\n"
        "    _, h = freqz(y, [1], [0.0, 1160.0], fs=sr)\n"
        "    print(np.max(np.abs(y - ref)), 20 * np.log10(np.abs(h[1]) / np.abs(h[0])))\n";
    const std::vector<double> v = guitartest::runJudge(py, prog);
    ASSERT_EQ(v.size(), 4u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_LT(v[2 * k], 1e-6) << k;
        EXPECT_NEAR(v[2 * k + 1], -3.01, 0.05) << k;
    }
}

}  // namespace
