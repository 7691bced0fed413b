// The three wahs: the pedal's coefficients and its impulse response judged by scipy,
// the auto wah's control law, its tanh and its resonance measured from outside, and the
// phase wah's tuning, its note range (a control that is not a number included) and its
// dry/wet law.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "QLLib/guitar/QLAutoWah.h"
#include "QLLib/guitar/QLCryBaby.h"
#include "QLLib/guitar/QLPhaseWah.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"

namespace {

using fxtest::TimeBase;
using guitartest::num;

TEST(QLCryBaby, CoefficientsByPedalPosition)
{
    TimeBase tb(44100.0f);
    QLCryBaby wah(1, tb.info, nullptr);
    EXPECT_STREQ(wah.effectName, "QLCryBaby");
    EXPECT_EQ(fxtest::paramName(wah, 0), "wah");
    EXPECT_EQ(wah.values[0], 1.0f);
    EXPECT_EQ(wah.piOverRate, 3.141593f / 44100.0f);
    struct Case {
        float v;
        double f1, f2, g;
    } cases[] = {{1.0f, 1.75107, -0.848363, 0.32}, {0.0f, 1.9799, -0.984036, 0.08}};
    for (const Case& c : cases) {
        wah.setParameter(0, c.v);
        EXPECT_NEAR(wah.feedback1, c.f1, 2e-5) << c.v;
        EXPECT_NEAR(wah.feedback2, c.f2, 2e-6) << c.v;
        EXPECT_NEAR(wah.inputGain, c.g, 1e-7) << c.v;
    }
    // update follows the rate but keeps the tuning until "wah" is set again.
    const float f1 = wah.feedback1;
    tb.info.setSampleRate(96000.0f);
    wah.update(false);
    EXPECT_EQ(wah.piOverRate, 3.141593f / 96000.0f);
    EXPECT_EQ(wah.feedback1, f1);
}

// Outside 0..1 the pedal follows the same law as long as the resonator is stable; past
// the positions where its pole radius would reach -1 (top) or round to 1 (bottom) the
// resonator is tuned to the last stable one, at every sample rate. The pedal is stored
// as given.
TEST(QLCryBaby, PedalOutsideTheRangeFollowsTheLawWhileStable)
{
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        TimeBase tb(rate);
        QLCryBaby wah(1, tb.info, nullptr);
        for (float v : {2.0f, -1.0f}) {
            wah.setParameter(0, v);
            EXPECT_EQ(wah.values[0], v);
            const double w = 450.0 * std::pow(2.0, 2.3 * v) * 3.141593 / rate;
            const double r = 1.0 - w / std::pow(2.0, 2.0 - v);
            EXPECT_NEAR(wah.feedback2, -r * r, 2e-6) << v;
            EXPECT_NEAR(wah.feedback1, 2.0 * r * std::cos(2.0 * w), 2e-5) << v;
            EXPECT_NEAR(wah.inputGain, std::pow(4.0, v) * 0.08, 1e-5) << v;
        }
        // The edges: 1 - r = 450 (pi / rate) 2^(3.3 v - 2) reaches 2 at the top and the
        // step of single precision below 1 at the bottom.
        const double top = (std::log2(2.0 * rate / (450.0 * 3.141593)) + 2.0) / 3.3;
        const double bottom = (std::log2(std::ldexp(1.0, -24) * rate / (450.0 * 3.141593)) + 2.0) / 3.3;
        struct Edge {
            float v;
            double edge;
        } edges[] = {{3.0f, top}, {1e30f, top}, {std::numeric_limits<float>::infinity(), top},
                     {-10.0f, bottom}, {-std::numeric_limits<float>::infinity(), bottom}};
        for (const Edge& e : edges) {
            wah.setParameter(0, e.v);
            EXPECT_EQ(wah.values[0], e.v);
            // The gain 0.08 x 4^v tells the position the resonator took.
            EXPECT_NEAR(std::log(wah.inputGain / 0.08) / std::log(4.0), e.edge, 1e-4) << e.v;
            const float radius2 = -wah.feedback2;
            EXPECT_LT(radius2, 1.0f) << e.v;
            std::vector<float> l = fxtest::noise(44100, 3), r(l.size());
            fxtest::run(wah, l.data(), r.data(), (int)l.size());
            EXPECT_TRUE(fxtest::allFinite(l)) << e.v;
        }
    }
}

// The resonator of the pedal's law, run beside the pedal on its own coefficients (read
// after each set): what the pedal must play wherever no switch could pump it.
struct PlainResonator {
    float lastIn = 0.0f, y1 = 0.0f, y2 = 0.0f;

    void run(const QLCryBaby& wah, const float* x, float* out, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            const float y = wah.inputGain * (x[i] - lastIn) + wah.feedback1 * y1 + wah.feedback2 * y2 + 1e-18f;
            out[i] = y1;
            lastIn = x[i];
            y2 = y1;
            y1 = y;
        }
    }
};

// A steady pedal, pedals swept at a player's pace (heel to toe and back twenty times a
// second or slower, set on every call of 1, 16 or 64 frames) and a pedal that jumps between
// heel and toe every quarter of a second play the plain resonator's very samples: no switch
// of theirs is scaled. (A jump from the toe to the heel rings up to five times louder than
// either position held: the resonator's law.)
TEST(QLCryBaby, SteadyAndSweptPedalsPlayTheirLawBitForBit)
{
    struct Case {
        float seconds;  // one sweep heel to toe and back; 0 for a pedal held at 0.3
        int call;
        bool jumps;     // at the heel for the first half of each sweep, at the toe for the second
    } cases[] = {{0.0f, 16, false}, {0.05f, 1, false}, {0.05f, 16, false}, {0.05f, 64, false},
                 {1.0f, 16, false}, {0.5f, 16, true},  {0.5f, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s, calls of " + std::to_string(c.call) + (c.jumps ? ", jumps" : ""));
        TimeBase tb;
        QLCryBaby wah(1, tb.info, nullptr);
        PlainResonator plain;
        const int total = 44096;  // whole calls of every length
        std::vector<float> l = fxtest::noise(total, 11), r(l.size()), expected(l.size());
        const float period = c.seconds * 44100.0f;
        for (int at = 0; at < total; at += c.call) {
            float v = 0.3f;
            if (c.seconds > 0.0f) {
                const float phase = std::fmod((float)at, period) / period;
                v = c.jumps ? (phase < 0.5f ? 0.0f : 1.0f) : phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
            }
            wah.setParameter(0, v);
            plain.run(wah, &l[(size_t)at], &expected[(size_t)at], c.call);
            wah.clock();
            wah.blockprocess(&l[(size_t)at], &r[(size_t)at], c.call);
        }
        int differ = 0;
        for (int i = 0; i < total; ++i)
            differ += l[(size_t)i] != expected[(size_t)i];
        EXPECT_EQ(differ, 0);
    }
}

// An input near the float limit can still overflow the resonator (here its states are
// set to the limit); the state that is no longer finite is cleared, so the wah sounds
// again.
TEST(QLCryBaby, AStateThatOverflowsSoundsAgain)
{
    TimeBase tb;
    QLCryBaby wah(1, tb.info, nullptr);
    wah.newestOutput = wah.feedbackOutput = 3e38f;
    wah.delayedOutput = -3e38f;
    std::vector<float> l = fxtest::noise(44100, 4), r(l.size());
    fxtest::run(wah, l.data(), r.data(), (int)l.size());
    EXPECT_TRUE(fxtest::allFinite(l));
    double energy = 0.0;
    for (size_t n = l.size() / 2; n < l.size(); ++n)
        energy += (double)l[n] * l[n];
    EXPECT_GT(std::sqrt(energy / (double)(l.size() / 2)), 1e-3);
}

TEST(QLCryBaby, ImpulseIsHeardOneSampleLateWhateverTheMix)
{
    TimeBase tb;
    QLCryBaby wah(1, tb.info, nullptr);
    wah.setdrywet(0.0f);
    const std::vector<float> y = guitartest::mono(wah, guitartest::impulse(8, 0, 1.0f));
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], wah.inputGain + 1e-18f);
    EXPECT_NE(y[2], 0.0f);
}

// The pedal's impulse response against scipy's lfilter of the same two-pole recursion,
// and the peak of its spectrum at 450 x 2^(2.3 v) Hz.
TEST(QLCryBaby, ImpulseResponseAndPeakMatchScipy)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog = "import numpy as np\nfrom scipy.signal import lfilter\nruns = [\n";
    for (float rate : {44100.0f, 96000.0f})
        for (float v : {0.0f, 0.5f, 1.0f}) {
            TimeBase tb(rate);
            QLCryBaby wah(1, tb.info, nullptr);
            wah.setParameter(0, v);
            const std::vector<float> y = guitartest::mono(wah, guitartest::impulse(16384, 0, 1.0f));
            const std::string file = dir.file(std::to_string((int)rate) + "_" + std::to_string((int)(v * 10)) + ".f32");
            guitartest::writeFloats(file, y);
            prog += "  ('" + file + "', " + num(rate) + ", " + num(v) + ", " + num(wah.inputGain) + ", " +
                    num(wah.feedback1) + ", " + num(wah.feedback2) + "),\n";
        }
    prog +=
        "]\n"
        "for f, sr, v, g, a1, a2 in runs:\n"
        "    y = np.fromfile(f, np.float32).astype(float)\n"
        "    x = np.zeros(len(y)); x[0] = 1\n"
        "    ref = np.concatenate(([0.0], lfilter([g, -g], [1, -a1, -a2], x)[:-1]))\n"
        "    spectrum = np.abs(np.fft.rfft(y, 1 << 20))\n"
        "    peak = np.argmax(spectrum) * sr / (1 << 20)\n"
        "    print(np.max(np.abs(y - ref)) / np.max(np.abs(ref)), peak / (450 * 2 ** (2.3 * v)))\n";
    const std::vector<double> v = guitartest::runJudge(py, prog);
    ASSERT_EQ(v.size(), 12u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_LT(v[2 * k], 1e-5) << k;
        // The zero at DC pulls the peak up, most at the wide toe position: 0.8 % at the
        // heel, 1.6 % half way, 3.4 % at the toe.
        EXPECT_NEAR(v[2 * k + 1], 1.0, k % 3 == 2 ? 0.035 : 0.02) << k;
    }
}

TEST(QLAutoWah, ParametersAndTheirRanges)
{
    TimeBase tb(44100.0f);
    QLAutoWah wah(1, tb.info, nullptr);
    EXPECT_STREQ(wah.effectName, "QLAutoWah");
    EXPECT_EQ(fxtest::paramName(wah, 2), "depth");
    EXPECT_EQ(wah.getDefaultValue(0), 0.4899f);
    EXPECT_FLOAT_EQ(wah.baseFrequency, 537.0f);
    EXPECT_NEAR(wah.depthGain, 68.03, 0.01);
    EXPECT_NEAR(wah.sweepOctaves, std::log2(2700.0 / 537.0), 1e-5);
    EXPECT_EQ(wah.dryGain, 0.0f);
    EXPECT_EQ(wah.wetGain, 0.0f);
    EXPECT_NEAR(wah.decibelsPerOctave, 6.0206, 1e-4);
    EXPECT_EQ(wah.svfGrid.rowFraction, 0.01f);
    struct Case {
        float v;
        double base, octaves;
    } cases[] = {{1.0f, 1200.0, std::log2(2700.0 / 1200.0)}, {0.0f, 350.0, std::log2(2700.0 / 350.0)}};
    for (const Case& c : cases) {
        wah.setParameter(1, c.v);
        EXPECT_FLOAT_EQ(wah.baseFrequency, (float)c.base);
        EXPECT_NEAR(wah.sweepOctaves, c.octaves, 1e-5);
    }
    // "attack" 1 reads the grid at column 0.00045, 0 at 0.009 (a gain of -26 dB).
    wah.setParameter(0, 0.0f);
    const float slow = wah.svfGrid.frequencyCoefficient;
    wah.setParameter(0, 1.0f);
    EXPECT_NEAR(wah.svfGrid.frequencyCoefficient / slow, std::pow(10.0, -26.0 / 20.0), 1e-3);
    struct Mix {
        float d;
        double dry, wet;
    } mixes[] = {{0.0f, 1.0, 0.0}, {1.0f, 0.0, 1.0}, {0.5f, 0.70710678, 0.70710678}};
    for (const Mix& m : mixes) {
        wah.setdrywet(m.d);
        EXPECT_NEAR(wah.dryGain, m.dry, 1e-6);
        EXPECT_NEAR(wah.wetGain, m.wet, 1e-6);
    }
}

TEST(QLAutoWah, ClockTurnsTheControlIntoTheLadder)
{
    TimeBase tb(44100.0f);
    QLAutoWah wah(1, tb.info, nullptr);
    struct Case {
        float control;
        double cutoff, resonance;
    } cases[] = {{0.0f, 537.0, 0.75}, {1.0f, 2700.0, 0.5}, {-3.0f, 537.0, 0.75}};
    for (const Case& c : cases) {
        wah.controlSignal = c.control;
        wah.clock();
        const double n = c.cutoff * 0.5 / 44100.0, h = n / 2;
        const double a = h * 1.8409 - 3.9346 * h * h + 0.9968;
        const double k = -0.649 * h + 0.4955 * h * h + 1.873 * h * h * h + 0.9988;
        const double p = std::pow(2.781282, -6.283186 * k * n);
        EXPECT_NEAR(wah.ladderCoefficient, 1 - p, 2e-6) << c.control;
        EXPECT_NEAR(wah.ladderFeedback, 2 * a * c.resonance, 2e-6) << c.control;
        EXPECT_NEAR(wah.ladderInputGain, 0.5 * a + 0.18, 2e-6) << c.control;
        EXPECT_NEAR(wah.ladderTune, 1.22 * (1 - p), 2e-6) << c.control;
    }
    // At 4000 Hz of sample rate the cutoff is held at 0.4 x the rate.
    TimeBase slow(44100.0f);
    slow.info.sampleRate = 4000.0f;
    QLAutoWah low(1, slow.info, nullptr);
    low.controlSignal = 1.0f;
    low.clock();
    EXPECT_NEAR(low.ladderCoefficient, 1 - std::pow(2.781282, -6.283186 * 0.2 * (1 - 0.649 * 0.1 + 0.4955 * 0.01 + 1.873 * 0.001 - 0.0012)), 1e-5);
}

// tanh through the quotient of exponentials; where 2.718282^(-2v) overflows the limit
// -1 instead of a result that is not a number.
TEST(QLAutoWah, SaturationKeepsItsLimits)
{
    struct Case {
        float v;
        double y;
    } cases[] = {{0.0f, 0.0}, {0.5f, std::tanh(0.5 * std::log(2.718282) / 1.0)}, {-2.0f, std::tanh(-2.0)},
                 {40.0f, 1.0},  {-43.0f, -1.0}, {-45.0f, -1.0}, {-1e6f, -1.0}, {1e6f, 1.0}};
    for (const Case& c : cases) {
        const float y = QLAutoWah::saturate(c.v);
        EXPECT_NEAR(y, c.y, 2e-6) << c.v;
        EXPECT_LE(std::fabs(y), 1.0f) << c.v;
    }
    // Driven hard negative, the ladder's stages pass the overflow and the output stays finite.
    TimeBase tb;
    QLAutoWah wah(1, tb.info, nullptr);
    wah.setdrywet(1.0f);
    wah.setParameter(2, 0.0f);
    std::vector<float> x(4096, -2000.0f);
    const std::vector<float> y = guitartest::mono(wah, x);
    EXPECT_LT(wah.ladderStates[QLAutoWah::kStage3] * wah.ladderThermal, -45.0f);
    EXPECT_TRUE(fxtest::allFinite(y));
}

TEST(QLAutoWah, ImpulseReachesTheOutputThroughTheMidpointFirst)
{
    TimeBase tb;
    QLAutoWah wah(1, tb.info, nullptr);
    std::vector<float> silent(16, 0.0f);
    EXPECT_EQ(guitartest::mono(wah, silent), silent);  // no setdrywet yet: silence
    wah.setdrywet(1.0f);
    wah.clock();
    std::vector<float> l = guitartest::impulse(16, 0, 1.0f), r(16, 0.0f);
    wah.blockprocess(l.data(), r.data(), 16);
    EXPECT_LT(l[0], 0.0f);
    EXPECT_GT(std::fabs(l[2]), std::fabs(l[0]));
}

// The resonance measured from outside: the envelope is brought to a state by a signal
// at a low or a high level, one clock fixes the ladder, and a small impulse then shows
// the ladder's peak.
TEST(QLAutoWah, ResonanceMovesFromTheBaseTowards2700HzWithLevel)
{
    const std::string py = testsupport::requireScipyPython();
    ASSERT_FALSE(py.empty());
    testsupport::TempDir dir;
    std::string prog = "import numpy as np\nfor f, sr in [\n";
    for (const float rate : {44100.0f, 96000.0f}) {
        for (const float level : {1e-4f, 0.25f, 1.0f}) {
        // 200 ms of silence, then noise at the level: the ladder is fixed at the control
        // period where the envelope peaks.
        const int half = (int)(rate * 0.2f);
        std::vector<float> drive(2 * half, 0.0f);
        const std::vector<float> burst = fxtest::noise(half, 7);
        for (size_t n = 0; n < burst.size(); ++n)
            drive[half + n] = level * burst[n];
        int best = 0;
        float highest = -1.0f;
        {
            TimeBase tb(rate);
            QLAutoWah probe(1, tb.info, nullptr);
            for (int p = 0; p < 2 * half / 16; ++p) {
                std::vector<float> block(drive.begin() + 16 * p, drive.begin() + 16 * (p + 1));
                guitartest::mono(probe, block);
                if (probe.controlSignal > highest) {
                    highest = probe.controlSignal;
                    best = p;
                }
            }
        }
        TimeBase tb(rate);
        QLAutoWah wah(1, tb.info, nullptr);
        wah.setdrywet(1.0f);
        guitartest::mono(wah, std::vector<float>(drive.begin(), drive.begin() + 16 * (best + 1)));
        wah.clock();
        std::vector<float> l = guitartest::impulse(8192, 0, 1e-3f), r(8192, 0.0f);
        wah.blockprocess(l.data(), r.data(), 8192);
        const std::string file = dir.file("wah" + std::to_string((int)rate) + std::to_string(level) + ".f32");
        guitartest::writeFloats(file, l);
        prog += "  ('" + file + "', " + num(rate) + "),\n";
        }
    }
    prog +=
        "]:\n"
        "    y = np.fromfile(f, np.float32).astype(float)\n"
        "    s = np.abs(np.fft.rfft(y, 1 << 18))\n"
        "    print(np.argmax(s) * sr / (1 << 18))\n";
    const std::vector<double> peaks = guitartest::runJudge(py, prog);
    ASSERT_EQ(peaks.size(), 6u);
    for (int r = 0; r < 2; ++r) {
        const double* p = &peaks[3 * r];
        EXPECT_NEAR(p[0], 537.0, 0.1 * 537.0) << r;
        EXPECT_GT(p[1], 1.2 * p[0]) << r;
        EXPECT_GT(p[2], p[1]) << r;
        EXPECT_NEAR(p[2], 2700.0, 0.15 * 2700.0) << r;
    }
}

// The envelope answers changes of level, not a level: negative input never raises it,
// a step up raises the control and the drift tracker then draws it back; the phase
// wah's hold starts at half the capture.
template <class Wah>
void envelopeChecks(const char* name)
{
    SCOPED_TRACE(name);
    TimeBase tb;
    Wah wah(1, tb.info, nullptr);
    guitartest::mono(wah, std::vector<float>(4410, -0.5f));
    EXPECT_EQ(wah.envelopePeak, 0.0f);
    EXPECT_LT(std::fabs(wah.controlSignal), 1e-12f);
    wah.setParameter(0, 0.0f);  // the fastest smoothing
    float highest = 0.0f;
    for (int p = 0; p < 2 * 44100 / 16; ++p) {
        guitartest::mono(wah, std::vector<float>(16, 0.5f));
        highest = std::max(highest, wah.controlSignal);
    }
    EXPECT_GT(highest, 0.05f);
    EXPECT_LT(std::fabs(wah.controlSignal), 0.01f * highest);
    EXPECT_NEAR(wah.envelopePeak, 0.5f, 0.5f * 44.1f * wah.envelopeRelease + 1e-6f);
}

TEST(QLAutoWah, EnvelopeAnswersChangesOfLevel)
{
    envelopeChecks<QLAutoWah>("QLAutoWah");
    envelopeChecks<QLPhaseWah>("QLPhaseWah");
    TimeBase tb;
    QLPhaseWah wah(1, tb.info, nullptr);
    wah.trackerDifference = 0.0f;
    wah.smootherLow = 0.0f;
    wah.trackerOutput = -0.4f;  // the next difference is 0.4 above the empty hold
    std::vector<float> x(1, 0.0f), r(1, 0.0f);
    wah.blockprocess(x.data(), r.data(), 1);
    EXPECT_NEAR(wah.controlPeak, 0.5f * wah.trackerDifference, 1e-6f);
    EXPECT_NEAR(wah.controlSignal, 1.5f * wah.trackerDifference, 1e-6f);
    EXPECT_NEAR(wah.controlStep, wah.trackerDifference * wah.controlRelease, 1e-9f);
}

// A ladder state that is no longer finite (an input near the float limit can overflow
// one) is cleared, and so is the rest of the ladder it reaches within the frame, but the
// envelope and its smoothing, which it does not reach, keep what they hold: bit for bit
// what a twin whose ladder never broke holds, so the sweep goes on where it was instead of
// starting again from silence for seconds.
TEST(QLAutoWah, AStateThatIsNoNumberIsClearedAlone)
{
    TimeBase ta, tb;
    QLAutoWah wah(1, ta.info, nullptr), twin(1, tb.info, nullptr);
    for (QLAutoWah* w : {&wah, &twin})
        w->setdrywet(1.0f);
    std::vector<float> l = fxtest::noise(4096, 21), r(l.size()), tl = l, tr = r;
    fxtest::run(wah, l.data(), r.data(), 4096);
    fxtest::run(twin, tl.data(), tr.data(), 4096);
    wah.ladderStates[QLAutoWah::kStage4FirstHalf] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> x(16, 0.25f), y(16), tx = x, ty = y;
    wah.clock();
    twin.clock();
    wah.blockprocess(x.data(), y.data(), 16);
    twin.blockprocess(tx.data(), ty.data(), 16);
    EXPECT_TRUE(fxtest::allFinite(x));
    for (float s : wah.ladderStates)
        EXPECT_TRUE(std::isfinite(s));
    const float kept[] = {wah.envelopePeak, wah.envelopeStep, wah.previousEnvelope, wah.smootherBand,
                          wah.smootherLow, wah.smootherHigh, wah.trackerOutput, wah.trackerDifference,
                          wah.controlPeak, wah.controlSignal};
    const float twins[] = {twin.envelopePeak, twin.envelopeStep, twin.previousEnvelope, twin.smootherBand,
                           twin.smootherLow, twin.smootherHigh, twin.trackerOutput, twin.trackerDifference,
                           twin.controlPeak, twin.controlSignal};
    for (size_t k = 0; k < sizeof kept / sizeof kept[0]; ++k) {
        EXPECT_NE(kept[k], 0.0f) << k;
        EXPECT_EQ(kept[k], twins[k]) << k;
    }
}

TEST(QLPhaseWah, TuningByColorAndControl)
{
    TimeBase tb(44100.0f);
    QLPhaseWah wah(1, tb.info, nullptr);
    EXPECT_STREQ(wah.effectName, "QLPhaseWah");
    EXPECT_EQ(fxtest::paramName(wah, 1), "color");
    EXPECT_EQ(wah.colorNote, 82.0f);
    EXPECT_NEAR(wah.depthGain, 3.236, 1e-3);
    EXPECT_EQ(wah.svfGrid.rowFraction, 0.1f);
    EXPECT_EQ(wah.smootherInputGain, 25.0f / 51.0f);
    EXPECT_EQ(wah.dryGain, 0.0f);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto coefficient = [](double f, double sr) {
        const double w = f * 3.141593 / sr, t = w + w * w * w / 3 + 0.133333 * std::pow(w, 5);
        return (t - 1) / (t + 1);
    };
    auto note = [](double n) { return 1.02197504 * std::pow(1.0594631, n + 36); };
    struct Case {
        float color, control;
        double frequency;
    } cases[] = {
        {0.0f, 0.0f, 116.54},                 // note 46
        {1.0f, 0.0f, 932.33},                 // note 82
        {1.0f, 10.0f, note(127)},             // above 127: note 127 exactly
        {0.0f, -10.0f, note(4)},              // below 4: note 4
        {1.0f, (float)nan, note(4)},          // a control that is not a number: note 4
    };
    for (const Case& c : cases) {
        wah.setParameter(1, c.color);
        wah.controlSignal = c.control;
        wah.clock();
        EXPECT_NEAR(wah.allpassCoefficient, coefficient(c.frequency, 44100.0), 2e-4) << c.color << " " << c.control;
    }
    TimeBase slow(22050.0f);
    QLPhaseWah low(1, slow.info, nullptr);
    low.controlSignal = 100.0f;
    low.clock();
    EXPECT_NEAR(low.allpassCoefficient, coefficient(11025.0, 22050.0), 1e-6);
}

TEST(QLPhaseWah, DryWetLawAndTheChainBeforeTheFirstClock)
{
    TimeBase tb;
    QLPhaseWah wah(1, tb.info, nullptr);
    std::vector<float> x = guitartest::impulse(8, 0, 1.0f);
    EXPECT_EQ(guitartest::mono(wah, x), std::vector<float>(8, 0.0f));  // silent before setdrywet
    wah.setdrywet(0.0f);
    EXPECT_EQ(wah.dryGain, 1.0f);
    EXPECT_EQ(wah.wetGain, 0.0f);
    wah.setdrywet(1.0f);
    EXPECT_NEAR(wah.dryGain, 0.70710678, 1e-6);
    EXPECT_EQ(wah.dryGain, wah.wetGain);

    // Before the first clock every all-pass stage is a one-sample delay.
    TimeBase tb2;
    QLPhaseWah fresh(1, tb2.info, nullptr);
    fresh.setdrywet(1.0f);
    std::vector<float> l = guitartest::impulse(8, 0, 1.0f), r(8, 0.0f);
    fresh.blockprocess(l.data(), r.data(), 8);
    EXPECT_FLOAT_EQ(l[0], fresh.dryGain);
    EXPECT_NEAR(l[2], 0.0f, 1e-12f);
    EXPECT_FLOAT_EQ(l[4], fresh.wetGain);
}

}  // namespace
