// The loopers judged from outside with numpy and scipy, at 44.1 and 96 kHz: loop and
// repeat periods by autocorrelation, the repeat looper's onsets and per-repeat speeds,
// reversed slices against numpy's reversal, the stretcher's pitch and click spacing,
// and the speeds of the scratch, the tape stop and the vinyl from the instantaneous
// frequency of a sine (scipy.signal.hilbert).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::TimeBase;

// The phase comes from the sample index in double precision, so no rounding error builds up over a
// long signal. At 1000 Hz and 44100 Hz a cycle takes 44.1 samples.
std::vector<float> sine(size_t n, double hz, double rate, float amp = 0.5f)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amp * (float)std::sin(2.0 * M_PI * hz * (double)i / rate);
    return v;
}

// Instantaneous frequency in Hz of a file of samples, as python source.
const char* kInstFreq =
    "def instfreq(x, sr):\n"
    "    ph = np.unwrap(np.angle(sg.hilbert(x)))\n"
    "    return np.diff(ph) * sr / (2 * np.pi)\n";

// Autocorrelation peak between lo and hi, as python source.
const char* kPeriod =
    "def period(x, lo, hi):\n"
    "    x = x - np.mean(x)\n"
    "    n = 1 << int(np.ceil(np.log2(2 * len(x))))\n"
    "    f = np.fft.rfft(x, n)\n"
    "    ac = np.fft.irfft(f * np.conj(f), n)[:len(x)]\n"
    "    return lo + int(np.argmax(ac[lo:hi]))\n";

// Loop and repeat periods equal the synced lengths at several tempos and rates.
TEST(LooperJudge, LoopAndRepeatPeriods)
{
    testsupport::TempDir dir;
    // The lengths are rate * 60 / bpm / 2, cut to whole samples: 44100 Hz at 90 bpm gives 14700,
    // and 96000 Hz at 140 bpm gives 20571.43, so 20571.
    struct Case {
        float rate;
        double bpm;
        int length;  // "1\8"
    } cases[] = {{44100.0f, 120.0, 11025}, {96000.0f, 120.0, 24000}, {44100.0f, 90.0, 14700},
                 {96000.0f, 140.0, 20571}};
    // All cases add to one script, which judge runs once after the loop. Its printed order
    // therefore fixes the indices used below: looper, then repeater, for each case.
    std::string program = std::string(kPeriod);
    for (size_t c = 0; c < 4; ++c) {
        TimeBase tb(cases[c].rate, cases[c].bpm);
        const int L = cases[c].length;
        const size_t gate = 4096;
        // Noise has no period of its own, so a strong autocorrelation peak has to come from the
        // effect repeating it. The tail leaves four lengths of looper output and, after the
        // recording is cut off, three of repeater output.
        const std::vector<float> in = fxtest::noise(gate + 16 + 4 * (size_t)L, 7 + (uint32_t)c);
        QLLooperX looper(1, tb.info, nullptr);
        looper.setdrywet(1.0f);
        std::vector<float> a = looptest::gated(looper, 4, in, gate);
        QLRepeater repeater(1, tb.info, nullptr);
        repeater.setParameter(0, 6.0f / 15.0f);  // the repeater counts its list upwards
        repeater.setParameter(2, 1.0f);
        std::vector<float> b = looptest::gated(repeater, 4, in, gate);
        a.erase(a.begin(), a.begin() + gate + 16);
        b.erase(b.begin(), b.begin() + gate + 16 + L);  // after the recording
        looptest::writeFloats(dir.file("a" + std::to_string(c)), a);
        looptest::writeFloats(dir.file("b" + std::to_string(c)), b);
        // The lag window from L/2 to 3L/2 shuts out the peak at lag zero and the one at 2L,
        // leaving L as the single multiple inside. For L = 11025 it runs from 5512 up to, but not
        // including, 16537.
        program += "for name in ['a', 'b']:\n"
                   "    x = np.fromfile('" + dir.file("") + "' + name + '" + std::to_string(c) + "', np.float32)\n"
                   "    print(period(x.astype(float), " + std::to_string(L / 2) + ", " + std::to_string(3 * L / 2) + "))\n";
    }
    const std::vector<double> got = looptest::judge(program);
    ASSERT_EQ(got.size(), 8u);
    for (size_t c = 0; c < 4; ++c) {
        // Lags are whole numbers, which a double holds exactly, so an error of one sample fails.
        EXPECT_EQ(got[2 * c], cases[c].length) << "looper " << c;
        EXPECT_EQ(got[2 * c + 1], cases[c].length) << "repeater " << c;
    }
}

// The repeat looper's onsets (a click recorded 40 frames after the gate) and, with
// P.Chng at 1.0, the speed of each repeat from the slope of a recorded ramp.
TEST(LooperJudge, RepeatLooperOnsetsAndSpeeds)
{
    testsupport::TempDir dir;
    TimeBase tb;
    QLLooperX2 clicks(1, tb.info, nullptr);
    clicks.setdrywet(1.0f);
    std::vector<float> in(40000, 0.0f);
    // One click stands out as a peak each time the recording is played, so the peaks mark the
    // repeats. Taking 40 off each position makes the first onset 0.
    in[40] = 1.0f;
    looptest::writeFloats(dir.file("clicks"), looptest::gated(clicks, 4, in, 0));
    QLLooperX2 pitch(1, tb.info, nullptr);
    pitch.setdrywet(1.0f);
    pitch.setParameter(3, 1.0f);
    looptest::writeFloats(dir.file("ramp"), looptest::gated(pitch, 4, looptest::ramp(66000), 0));
    // A ramp read at speed s rises s times as fast, so its slope over 1e-5 gives the speed. The
    // zeros around the rise flags give a run that touches either end of the output both its edges.
    // Runs of 1000 samples or fewer are dropped, and the first 60 samples of a run are left out of
    // the median.
    const std::vector<double> got = looptest::judge(
        "x = np.fromfile('" + dir.file("clicks") + "', np.float32)\n"
        "print(*(sg.find_peaks(x, height=0.5)[0] - 40))\n"
        "y = np.fromfile('" + dir.file("ramp") + "', np.float32).astype(float)\n"
        "d = np.diff(y)\n"
        "up = np.concatenate(([0], (d > 0).astype(int), [0]))\n"
        "edges = np.diff(up)\n"
        "for a, b in zip(np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]):\n"
        "    if b - a > 1000:\n"
        "        print(np.median(d[a + 60:b]) / 1e-5)\n");
    // The speeds are read from index 4, so the clicks must yield exactly four onsets. The last is
    // at 33152; one more step of 11064 would put a fifth click at sample 44256, past the 40000
    // samples of input.
    ASSERT_GE(got.size(), 4u + 4u);
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 4), (std::vector<double>{0, 11024, 22088, 33152}));
    // The expected speeds grow by a factor, not a fixed step: 1, 1.15, 1.3225, 1.520875. The
    // tolerance grows with them.
    double rate = 1.0;
    for (size_t k = 0; k < 4; ++k, rate *= 1.15)
        EXPECT_NEAR(got[4 + k], rate, 1e-3 * rate) << k;
}

// Reversed slices equal numpy's reversal of the input, for both reversers and rates.
TEST(LooperJudge, ReversedSlicesAgainstNumpy)
{
    testsupport::TempDir dir;
    std::string program;
    int checks = 0;
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate, 120.0);
        const size_t L = (size_t)(rate / 2.0f), G = L + 8000;  // "1\4"; the ring holds a slice before G
        const std::vector<float> in = fxtest::noise(G + 4 * L, 21);
        const std::string tag = std::to_string((int)rate);
        looptest::writeFloats(dir.file("in" + tag), in);
        for (int second = 0; second < 2; ++second) {
            // The casts give both branches of the conditional one pointer type, so the rest of the
            // loop can treat the two reversers alike.
            std::unique_ptr<QLReverserCore> fx(second ? (QLReverserCore*)new QLReverserX2(1, tb.info, nullptr)
                                                      : (QLReverserCore*)new QLReverserX(1, tb.info, nullptr));
            fx->setdrywet(1.0f);
            // This list is counted from its end, so entry 4 is reached by 1 - 4/15, where the
            // vinyl below uses 4/15 itself.
            fx->setParameter(0, 1.0f - 4.0f / 15.0f);
            fx->setParameter(2, 1.0f);
            const std::string name = "out" + tag + "_" + std::to_string(second);
            looptest::writeFloats(dir.file(name), looptest::gated(*fx, 3, in, G, 0.6f));
            // Slice k should play the L input samples that end just before G + k * L - 1, newest
            // first. At 44.1 kHz G is 30050 and L 22050, so slice 0 is x[7999:30049] reversed. Its
            // first 16 samples are skipped in both arrays. The second reverser is compared from
            // slice 1 on.
            program += "x = np.fromfile('" + dir.file("in" + tag) + "', np.float32)\n"
                       "y = np.fromfile('" + dir.file(name) + "', np.float32)\n"
                       "G, L = " + std::to_string(G) + ", " + std::to_string(L) + "\n"
                       "for k in range(" + std::to_string(second) + ", 3):\n"
                       "    a = G + k * L + (16 if k == 0 else 0)\n"
                       "    want = np.flip(x[G + k * L - 1 - L:G + k * L - 1])[a - G - k * L:]\n"
                       "    print(int(np.array_equal(y[a:G + (k + 1) * L], want)))\n";
            checks += 3 - second;
        }
    }
    const std::vector<double> got = looptest::judge(program);
    // Comparing whole vectors also checks the count: three slices for one reverser and two for the
    // other make five per rate, ten in all.
    EXPECT_EQ(got, std::vector<double>((size_t)checks, 1.0));
}

// The stretcher keeps the pitch of a sine (FFT peak) while the spacing of clicks grows
// by 1 / Amount.
TEST(LooperJudge, StretcherKeepsPitchAndStretchesTime)
{
    testsupport::TempDir dir;
    // A click can sound in several grains, so peaks within gap of the last kept one count as the
    // same click. The first click is dropped, and the slope of a line through the rest is their
    // mean spacing.
    std::string program = "def firsts(x, gap):\n"
                          "    p = sg.find_peaks(x, height=0.05)[0]\n"
                          "    g = [p[0]]\n"
                          "    for q in p[1:]:\n"
                          "        if q - g[-1] > gap: g.append(q)\n"
                          "    g = np.array(g[1:12], float)\n"
                          "    return np.polyfit(np.arange(len(g)), g, 1)[0]\n";
    std::vector<double> expectStretch;
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate, 120.0);
        const std::string tag = std::to_string((int)rate);
        const size_t G = 8000;
        QLBeatStretcher tone(1, tb.info, nullptr);
        tone.setdrywet(1.0f);
        tone.setParameter(0, 0.5f);
        // Dropping G + 8000 samples leaves 72000, enough for the 65536-point FFT. Its bins are
        // 0.67 Hz wide at 44.1 kHz and 1.46 Hz at 96 kHz, well inside the 8 Hz tolerance.
        std::vector<float> t = looptest::gated(tone, 3, sine(G + 80000, 1000.0, rate), G);
        looptest::writeFloats(dir.file("tone" + tag), std::vector<float>(t.begin() + G + 8000, t.end()));
        program += "x = np.fromfile('" + dir.file("tone" + tag) + "', np.float32)[:65536].astype(float)\n"
                   "s = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
                   "print(np.argmax(s) * " + tag + ".0 / len(x))\n";
        const size_t spacing = (size_t)(rate / 10.0f);
        for (float amount : {0.5f, 0.25f}) {
            QLBeatStretcher fx(1, tb.info, nullptr);
            fx.setdrywet(1.0f);
            fx.setParameter(0, amount);
            fx.setParameter(1, 0.0f);  // 1760-sample grains
            std::vector<float> in(G + 16 * spacing, 0.0f);
            for (size_t i = G + 100; i < in.size(); i += spacing)
                in[i] = 1.0f;
            std::vector<float> out = looptest::gated(fx, 3, in, G);
            const std::string name = "clicks" + tag + "_" + std::to_string((int)(amount * 100));
            looptest::writeFloats(dir.file(name), std::vector<float>(out.begin() + G, out.end()));
            // The gap is half the expected stretched spacing. At 44.1 kHz clicks are 4410 apart;
            // Amount 0.25 should spread them to 17640, so the gap is 8820 and the printed ratio
            // should be 4.
            program += "print(firsts(np.fromfile('" + dir.file(name) + "', np.float32), " +
                       std::to_string((double)spacing / amount / 2.0) + ") / " + std::to_string(spacing) + ")\n";
            expectStretch.push_back(1.0 / amount);
        }
    }
    const std::vector<double> got = looptest::judge(program);
    ASSERT_EQ(got.size(), 6u);
    // Grains of 5512 samples shape the spectrum, so the peak may move by a grain rate.
    EXPECT_NEAR(got[0], 1000.0, 8.0);
    EXPECT_NEAR(got[3], 1000.0, 8.0);
    // Each rate prints the tone first and then two ratios, while expectStretch holds the ratios
    // alone, so the indices drift apart: got[4] belongs to expectStretch[2].
    EXPECT_NEAR(got[1], expectStretch[0], 0.03 * expectStretch[0]);
    EXPECT_NEAR(got[2], expectStretch[1], 0.03 * expectStretch[1]);
    EXPECT_NEAR(got[4], expectStretch[2], 0.03 * expectStretch[2]);
    EXPECT_NEAR(got[5], expectStretch[3], 0.03 * expectStretch[3]);
}

// Speeds from a sine's instantaneous frequency: the scratch swings back at the recorded
// speed and forward at 4.25 times it (Fwd Spin 1); the tape stop follows
// f0 (1 - (t/T)^e); the vinyl's pitch wobbles once per sync entry.
TEST(LooperJudge, ScratchTapeAndVinylSpeeds)
{
    testsupport::TempDir dir;
    std::string program = std::string(kInstFreq) + kPeriod;
    // Counts the values the script will print, and must grow with every print added below: 2 for
    // the scratch, 12 for the tape and 1 for the vinyl, 15 per rate.
    size_t expected = 0;
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate, 120.0);
        const std::string tag = std::to_string((int)rate);
        const size_t W = (size_t)rate;  // two beats at 120 bpm
        // The gate opens after one and a half W of sine, so the backward swing has more than W
        // recorded samples behind it.
        const size_t G = 3 * W / 2;
        QLScratchLooper scratch(1, tb.info, nullptr);
        scratch.setdrywet(1.0f);
        scratch.setParameter(1, 1.0f);
        std::vector<float> s = looptest::gated(scratch, 5, sine(G + 2 * W, 100.0, rate), G);
        looptest::writeFloats(dir.file("scratch" + tag), std::vector<float>(s.begin() + G, s.end()));
        // The first window keeps W/20 away from both ends of the backward swing. At 4.25 times the
        // speed, W samples pass in about 0.235 W, so the second window closes at 0.2 W, before the
        // forward swing would run out.
        program += "f = instfreq(np.fromfile('" + dir.file("scratch" + tag) + "', np.float32).astype(float), " +
                   tag + ")\n"
                   "W = " + std::to_string(W) + "\n"
                   "print(np.median(np.abs(f[W // 20:W - W // 20])) / 100)\n"
                   "print(np.median(np.abs(f[W + W // 40:W + W // 5])) / 100)\n";
        expected += 2;

        for (float slope : {0.5f, 1.0f}) {
            QLTapeFingerX tape(1, tb.info, nullptr);
            tape.setParameter(0, 1.0f);  // "bar": two seconds
            tape.setParameter(1, slope);
            tape.setdrywet(1.0f);
            const size_t T = 2 * (size_t)rate;
            std::vector<float> t = looptest::gated(tape, 2, sine(1600 + T, 500.0, rate), 1600);
            const std::string name = "tape" + tag + "_" + std::to_string((int)(slope * 10));
            looptest::writeFloats(dir.file(name), std::vector<float>(t.begin() + 1600, t.end()));
            // Each line prints measured over expected frequency, so 1 is a perfect match. With e =
            // 2.5 and u = 0.5 the expected value is 500 * (1 - 0.1768), about 411.6 Hz. Stopping
            // at u = 0.6 keeps the divisor well above zero.
            program += "f = instfreq(np.fromfile('" + dir.file(name) + "', np.float32).astype(float), " + tag + ")\n"
                       "T = " + std::to_string(T) + "\n"
                       "e = " + (slope == 0.5f ? "0.9996" : "2.5") + "\n"
                       "for u in [0.1, 0.2, 0.3, 0.4, 0.5, 0.6]:\n"
                       "    n = int(u * T)\n"
                       "    print(np.median(f[n - 200:n + 200]) / (500 * (1 - u ** e)))\n";
            expected += 6;
        }

        QLVinyl vinyl(1, tb.info, nullptr);
        vinyl.setParameter(0, 4.0f / 15.0f);  // "1\4": one beat
        vinyl.setParameter(1, 0.05f);
        vinyl.setdrywet(1.0f);
        const size_t beat = W / 2;
        std::vector<float> v = looptest::gated(vinyl, 3, sine(6 * beat, 1000.0, rate), 16, 0.95f);
        looptest::writeFloats(dir.file("vinyl" + tag), std::vector<float>(v.begin() + beat, v.end()));
        // The period is sought in the frequency track, not in the audio, whose own period is just
        // 1 ms. Dividing the lag by the beat makes 1 the target at both rates.
        program += "f = instfreq(np.fromfile('" + dir.file("vinyl" + tag) + "', np.float32).astype(float), " + tag +
                   ")\n"
                   "print(period(f, " + std::to_string(beat / 2) + ", " + std::to_string(3 * beat / 2) + ") / " +
                   std::to_string(beat) + ")\n";
        expected += 1;
    }
    const std::vector<double> got = looptest::judge(program);
    ASSERT_EQ(got.size(), expected);
    for (size_t r = 0; r < 2; ++r) {
        // The stride of 15 and the offsets follow the print order: 0 and 1 scratch, 2 to 7 tape at
        // slope 0.5, 8 to 13 tape at slope 1, 14 vinyl.
        const double* g = got.data() + r * 15;
        EXPECT_NEAR(g[0], 1.0, 0.01) << "scratch back " << r;
        EXPECT_NEAR(g[1], 4.25, 0.04) << "scratch forward " << r;
        for (int i = 2; i < 14; ++i)
            EXPECT_NEAR(g[i], 1.0, 0.02) << "tape " << r << " " << i;
        EXPECT_NEAR(g[14], 1.0, 0.01) << "vinyl " << r;
    }
}

}  // namespace
