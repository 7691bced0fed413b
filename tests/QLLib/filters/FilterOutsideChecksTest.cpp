// Further checks by tools nobody here wrote: numpy's FFT finds the combs' peaks at the
// odd multiples of their tuning, numpy scans every table reading the filters can reach
// for stable poles, and sox's biquad runs the direct filter's band-pass coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

// Per case (rate, tuning in Hz, impulse response): the spectrum's peaks below 6 kHz
// (prominence above 5 % of the largest) must be the odd harmonics of the first, which
// lies a little below the tuning (the loop adds a sample and its damping low-pass to the
// half period). Prints the largest distance of a peak from its odd multiple (in first
// peaks), the first peak over the tuning, and the number of peaks.
const char* kCombProgram = R"PY(
import sys
import numpy as np
from scipy.signal import find_peaks
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
for r in rows:
    rate, fc = float(r[0]), float(r[1])
    h = np.array([float(v) for v in r[2:]])
    n = 1 << 17
    mag = np.abs(np.fft.rfft(h, n))
    hz = np.arange(len(mag)) * rate / n
    peaks, _ = find_peaks(mag, prominence=0.05 * mag.max())
    f = hz[peaks][hz[peaks] < 6000.0]
    odd = 2 * np.arange(len(f)) + 1
    print(np.max(np.abs(f / f[0] - odd)), f[0] / fc, len(f))
)PY";

TEST(FilterOutsideChecks, CombPeaksLieAtOddMultiplesOfTheTuning)
{
    const std::string py = flttest::scipyPython();
    if (py.empty())
        GTEST_FAIL() << "/usr/bin/python3 with numpy and scipy is not available (the test command installs it)";
    std::ostringstream data;
    data.precision(9);
    int cases = 0;
    for (float rate : {44100.0f, 96000.0f}) {
        {
            TimeBase tb(rate);
            QLVYRFilter fx(0, tb.info, nullptr);
            fx.setParameter(2, 0.65f);
            fx.setParameter(1, 0.9f);
            fx.setParameter(0, 0.25f);
            flttest::settle(fx, 300);
            std::vector<float> l(8192, 0.0f), r(8192, 0.0f);
            l[0] = r[0] = 0.01f;
            flttest::run(fx, l.data(), r.data(), (int)l.size());
            data << rate << ' ' << fx.comb.combFrequency;
            flttest::writeFloats(data, l);
            ++cases;
        }
        for (float hz : {578.5f, 1234.0f}) {
            TimeBase tb(rate);
            QLDirectFilter fx(tb.info);
            fx.prepare(3, hz, 0.9f);
            std::vector<float> l(8192, 0.0f), r(8192, 0.0f);
            l[0] = r[0] = 0.01f;
            fx.blockprocessWet(l.data(), r.data(), (int)l.size(), 3, hz, 0.9f);
            data << rate << ' ' << hz;
            flttest::writeFloats(data, l);
            ++cases;
        }
    }
    testsupport::TempDir dir(false);
    const std::string file = dir.file("combs.txt");
    std::ofstream(file) << data.str();
    int status = 0;
    const std::vector<double> out = testsupport::pythonNumbers(py, kCombProgram, {file}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(out.size(), 3u * cases);
    for (int c = 0; c < cases; ++c) {
        EXPECT_LT(out[3 * c], 0.1) << "case " << c;  // 1, 3, 5, 7 ... times the first: no even ones
        EXPECT_GT(out[3 * c + 1], 0.85) << "case " << c;
        EXPECT_LE(out[3 * c + 1], 1.0) << "case " << c;
        EXPECT_GE(out[3 * c + 2], 3.0) << "case " << c;
    }
}

// The poles of a Chamberlin stage with coefficients f and q are the roots of
// z^2 + (f^2 + q f - 2) z + (1 - q f); per class the largest magnitude over its pairs.
// A stage tuned to 0 Hz (f = 0, the classic filter's "f" at 0) only holds its state:
// its double pole at 1 is left out.
const char* kScanProgram = R"PY(
import sys
import numpy as np
raw = np.fromfile(sys.argv[1], dtype=np.float32)
counts = [int(c) for c in open(sys.argv[1] + '.counts').read().split()]
at = 0
for n in counts:
    f = raw[at:at + 2 * n:2].astype(np.float64)
    q = raw[at + 1:at + 2 * n:2].astype(np.float64)
    at += 2 * n
    keep = f != 0.0
    f, q = f[keep], q[keep]
    b = f * f + q * f - 2.0
    c = 1.0 - q * f
    d = np.sqrt((b * b - 4.0 * c).astype(np.complex128))
    r = np.maximum(np.abs((-b + d) / 2.0), np.abs((-b - d) / 2.0))
    k = int(np.argmax(r))
    print(r[k], f[k], q[k])
)PY";

struct Pairs {
    std::vector<float> fq;
    void add(float f, float q)
    {
        fq.push_back(f);
        fq.push_back(q);
    }
};

TEST(FilterOutsideChecks, EveryReachableTableReadingIsStable)
{
    const std::string py = testsupport::systemPython();
    if (py.empty())
        GTEST_FAIL() << "/usr/bin/python3 with numpy is not available (the test command installs it)";
    std::vector<Pairs> classes(5);
    std::vector<std::string> names = {"multi-type, normal rows", "multi-type, vowel rows", "classic",
                                      "direct modes 0 and 2", "analog sections"};
    {
        // The cutoff reaches every column at some rate (up to 15.2 kHz against 11.05 kHz);
        // the formants reach 3840 Hz, column 6.95 at the lowest rate.
        TimeBase tb;
        QLVYRFilter fx(0, tb.info, nullptr);
        for (int vowel = 0; vowel < 2; ++vowel) {
            const float xMax = vowel ? 6.96f : 11.0f, yMax = vowel ? 9.8f : 9.4f;
            for (float x = 0.0f; x <= xMax; x += 0.01f) {
                for (float y = 0.0f; y <= yMax + 1e-4f; y += 0.02f) {
                    QLVYRFilter::CoeffLookup l;
                    l.setColumn(x, 1.0f);
                    l.setRow(y > yMax ? yMax : y);
                    l.readTop(fx.frequencyTable, fx.dampingTable);
                    l.completeDamping(fx.dampingTable);
                    classes[vowel].add(l.frequencyCoeff, l.dampingCoeff);
                }
            }
        }
    }
    for (float rate : {11050.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f}) {
        TimeBase tb(rate);
        QLVYRClassic classic(0, tb.info, nullptr);
        for (int i = 0; i <= 200; ++i) {
            classic.setParameter(0, i / 200.0f);
            for (int j = 0; j <= 100; ++j) {
                classic.setParameter(2, j / 100.0f);
                classic.clock();
                classes[2].add(classic.frequencyCoeff, classic.lowpassDamping);
                const float f1 = classic.frequencyCoeff;
                classes[2].add(f1 < QLVYRClassic::kFirstLowPassMaxF ? f1 : QLVYRClassic::kFirstLowPassMaxF, 0.45f);
            }
        }
        QLDirectFilter direct(tb.info);
        for (int i = 0; i <= 300; ++i) {
            // Normalised cutoffs, then cutoffs in Hz up to 100 kHz.
            const float cutoff = i <= 200 ? i / 200.0f : std::pow(10.0f, 0.05f * (float)(i - 200));
            for (int j = 0; j <= 50; ++j) {
                direct.prepare(0, cutoff, j / 50.0f);
                classes[3].add(direct.svfTarget[0], direct.svfTarget[1]);
                direct.prepare(2, cutoff, j / 50.0f);
                classes[3].add(direct.lp4Target[0], direct.lp4Target[1]);
            }
        }
    }
    for (float rate = 11050.0f; rate <= 196000.0f; rate += 925.0f) {
        TimeBase tb(rate);
        QLAnalogFilter analog(0, tb.info);
        for (const auto* s : {&analog.instance[0].inputHighPass, &analog.instance[0].feedbackHighPass})
            classes[4].add(s->g, s->k);
    }

    testsupport::TempDir dir(false);
    const std::string file = dir.file("pairs.f32");
    {
        std::ofstream bin(file, std::ios::binary);
        std::ofstream counts(file + ".counts");
        for (const Pairs& p : classes) {
            bin.write(reinterpret_cast<const char*>(p.fq.data()), (std::streamsize)(p.fq.size() * sizeof(float)));
            counts << p.fq.size() / 2 << ' ';
        }
    }
    int status = 0;
    const std::vector<double> out = testsupport::pythonNumbers(py, kScanProgram, {file}, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(out.size(), 3 * classes.size());
    for (size_t c = 0; c < classes.size(); ++c)
        EXPECT_LT(out[3 * c], 1.0) << names[c] << ": f " << out[3 * c + 1] << ", q " << out[3 * c + 2];
}

// Direct mode 1 is the band-pass y = b0 x + b1 x[n-1] + a1 y[n-1] + a2 y[n-2] with
// b1 = -b0: sox's biquad with b0 -b0 0 1 -a1 -a2 gives the same samples for the same file.
TEST(FilterOutsideChecks, DirectBandPassEqualsSoxBiquad)
{
    if (testsupport::runCommand({"sox", "--version"}) != 0)
        GTEST_FAIL() << "sox is not available (the test command installs it)";
    testsupport::TempDir dir(false);
    for (float rate : {44100.0f, 96000.0f}) {
        TimeBase tb(rate);
        QLDirectFilter fx(tb.info);
        fx.prepare(1, 1500.0f, 0.5f);
        std::vector<float> in = flttest::noise(8192, 77u);
        for (float& x : in)
            x *= 0.25f;
        std::vector<float> l = in, r = in;
        fx.blockprocessWet(l.data(), r.data(), (int)l.size(), 1, 1500.0f, 0.5f);

        const std::string src = dir.file("in.f32"), dst = dir.file("out.f32");
        std::ofstream(src, std::ios::binary)
            .write(reinterpret_cast<const char*>(in.data()), (std::streamsize)(in.size() * sizeof(float)));
        auto num = [](float v) {
            char b[32];
            std::snprintf(b, sizeof b, "%.9g", (double)v);
            return std::string(b);
        };
        const float* c = fx.resoSection;
        ASSERT_EQ(testsupport::runCommand({"sox", "-t", "f32", "-r", std::to_string((int)rate), "-c", "1", src, "-t",
                                           "f32", dst, "biquad", num(c[QLDirectFilter::kB0]),
                                           num(c[QLDirectFilter::kB1]), "0", "1", num(-c[QLDirectFilter::kA1]),
                                           num(-c[QLDirectFilter::kA2])}),
                  0);
        const std::vector<unsigned char> bytes = testsupport::readFile(dst);
        ASSERT_EQ(bytes.size(), in.size() * sizeof(float));
        std::vector<float> sox(in.size());
        std::memcpy(sox.data(), bytes.data(), bytes.size());
        double worst = 0.0;
        for (size_t i = 0; i < sox.size(); ++i)
            worst = std::fmax(worst, std::fabs((double)sox[i] - (double)l[i]));
        EXPECT_LT(worst, 2e-6) << rate;
        EXPECT_EQ(l, r);
    }
}

}  // namespace
