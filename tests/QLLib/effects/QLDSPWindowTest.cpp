// Window tables, the window object and the helper functions; the tables, I0 and
// the primes judged by scipy and a numpy sieve.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QLLib/effects/QLDSPWindow.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::numbers;

// The constructor fills the shared tables on first use, so four threads building a window at once
// race for that fill. Which thread does it is not observable here; the test judges the state left
// after all four have finished.
TEST(QLDSPWindow, FirstWindowsFromSeveralThreadsFillTheTablesOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] { QLDSPWindow w(64); (void)w; });
    // Every thread must be joined before the tables are read, or the checks below could overlap a
    // fill still under way.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(PleaseInitalizeWindows.load(), 0);
    for (int type = 0; type < 8; ++type) {
        const float* t = QLDSPWindow::getTable(type);
        for (int i = 0; i < kQLWindowTableSize; ++i)
            ASSERT_TRUE(std::isfinite(t[i])) << type << " " << i;
        // Entry 256 repeats entry 255, so a read that starts at the last real entry has a
        // neighbour to blend with and gets the same value.
        EXPECT_EQ(t[256], t[255]) << type;
    }
    EXPECT_EQ(QLDSPWindow::getTable(8), nullptr);
}

TEST(QLDSPWindow, SpanSelectionAndReading)
{
    // A span of 0 makes the scale 1/0, an infinity, which the window keeps rather than rejects.
    QLDSPWindow w(0);
    EXPECT_EQ(w.table, triwindow);
    EXPECT_EQ(w.start, 0);
    EXPECT_EQ(w.size, 0);
    EXPECT_TRUE(std::isinf(w.scale));
    // 0xFFFFFFF0 is -16 as a signed int: start becomes -16, size stays 0, and the scale is 1 over
    // the 16 between them.
    w.setSize(0xFFFFFFF0u);
    EXPECT_EQ(w.start, -16);
    EXPECT_EQ(w.size, 0);
    EXPECT_EQ(w.scale, 1.0 / 16.0);
    w.setSize(512);
    EXPECT_EQ(w.scale, (double)(1.0f / 512.0f));

    w.setWindowType(kQLWindowHann);
    EXPECT_EQ(w.table, hannwindow);
    // Types 0 to 7 have tables. Type 8 is refused and leaves the Hann table selected, so table
    // never turns null here.
    w.setWindowType((QLDSPWindowTypes)8);
    EXPECT_EQ(w.table, hannwindow);
    w.setWindowType(kQLWindowKaiser);
    EXPECT_EQ(w.table, kaiserwindow);

    // x = 1 reads entry 255; just below it interpolates toward entry 256 (= 255).
    w.setWindowType(kQLWindowConst1);
    EXPECT_EQ(w.read(512.0f), 1.0f);
    EXPECT_EQ(w.read(511.99f), 1.0f);
    w.setWindowType(kQLWindowTriangle);
    EXPECT_EQ(w.read(0.0f), 0.0f);
    // 256 of 512 is x = 0.5, and 0.5 x 255 = 127.5, so the result lies halfway between entries 127
    // and 128.
    EXPECT_EQ(w.read(256.0f), triwindow[127] + (triwindow[128] - triwindow[127]) * 0.5f);
    // Outside the span the nearest end of the table.
    w.setWindowType(kQLWindowTri5Percent);
    EXPECT_EQ(w.read(-5.0f), tri5percent[0]);
    EXPECT_EQ(w.read(1e30f), tri5percent[255]);
}

TEST(QLDSPWindow, TableShapes)
{
    // Filling the tables explicitly lets this test run alone, without a window having been built
    // by an earlier one.
    QLDSPWindow::initTables();
    // 127/128 = 0.9921875 is exact in a float, hence the exact compare. With 256 entries the peak
    // falls between 127 and 128, so those two are equal and neither reaches 1.
    EXPECT_EQ(triwindow[127], 0.9921875f);
    EXPECT_EQ(triwindow[128], 0.9921875f);
    EXPECT_EQ(triwindow[0], 0.0f);
    EXPECT_EQ(triwindow[256], 0.0f);
    EXPECT_NEAR(hannwindow[127], 0.99996, 1e-5);
    EXPECT_EQ(hannwindow[255], hannwindow[0]);
    // Half of the Tukey window is taper, a quarter at each end: 0.25 x 255 = 63.75 entries, so 64
    // to 191 lie on the flat part.
    for (int i = 64; i < 192; ++i)
        EXPECT_EQ(tukeywindow[i], 1.0f);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(tri5percent[i], tri5percent[255 - i]);
        // The ramp takes 24 steps: entry 12 is 0.5 and entry 24 is already 1. The mirror check
        // above carries this over to the upper half.
        EXPECT_EQ(tri5percent[i], i < 25 ? (float)i / 24.0f : 1.0f);
    }
    EXPECT_EQ(sinewindow[0], 0.0f);
    EXPECT_NEAR(sinewindow[127], 1.0, 1e-4);
    EXPECT_EQ(const1window[200], 1.0f);
    // The ends are 1 / I0(16 pi), about 2.6e-21: tiny but not 0, so the bound is checked from both
    // sides.
    EXPECT_GT(kaiserwindow[0], 0.0f);
    EXPECT_LT(kaiserwindow[0], 1e-20f);
    EXPECT_NEAR(kaiserwindow[127], 1.0, 1e-3);
}

TEST(QLDSPWindow, TablesMatchScipyWindows)
{
    const std::string py = fxtest::scipyPython();
    // Without Python the test fails instead of skipping, so a run without the reference cannot
    // pass unnoticed.
    if (py.empty())
        GTEST_FAIL() << "python3 with scipy is not available (the test command installs it)";
    std::string out;
    // repr prints enough digits to give back the same double. The order of the windows in the
    // tuple has to match tables[] below, because window t is found at t x 256 in one flat list.
    ASSERT_EQ(fxtest::runPython(py,
                                "import numpy as np\n"
                                "from scipy.signal import windows as w\n"
                                "for a in (w.hann(256), w.tukey(256, 0.5), w.nuttall(256), w.kaiser(256, 16*np.pi)):\n"
                                "    print(' '.join(repr(float(x)) for x in a))\n",
                                out),
              0);
    const std::vector<double> ref = numbers(out);
    // A short output must stop the test here, since the loop indexes ref without further checks.
    ASSERT_EQ(ref.size(), 4u * 256u);
    QLDSPWindow::initTables();
    // blackmanharriswindow is judged against scipy's nuttall, whose coefficients differ from those
    // of scipy's own blackmanharris.
    const float* tables[] = {hannwindow, tukeywindow, blackmanharriswindow, kaiserwindow};
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 256; ++k) {
            // The Kaiser ends are near 1e-21, where an absolute 2e-6 would accept almost anything;
            // hence its relative bound, with 1e-30 as a floor.
            const double r = ref[t * 256 + k];
            // single-precision cosines: a few ulps of 1; the Kaiser table relatively
            EXPECT_NEAR(tables[t][k], r, t == 3 ? 1e-5 * r + 1e-30 : 2e-6) << t << " " << k;
        }
}

TEST(QLDSPWindow, I0MatchesScipy)
{
    const std::string py = fxtest::scipyPython();
    if (py.empty())
        GTEST_FAIL() << "python3 with scipy is not available (the test command installs it)";
    // 50.265484 is 16 pi, the Kaiser window's parameter. At 80 the result is about 2.5e33, large
    // but still within a float.
    const std::vector<float> xs = {0.0f, 1e-4f, 0.002f, 0.5f, 1.0f, 3.0f, 10.0f, 25.0f, 50.265484f, 80.0f};
    std::string prog = "from scipy.special import i0\nimport numpy as np\nfor x in [";
    // to_string keeps six decimals, enough for np.float32 to recover each of these floats. A new
    // value below 5e-7 would be printed as 0.
    for (float x : xs)
        prog += std::to_string((double)x) + ",";
    prog += "]:\n    print(repr(float(i0(np.float64(np.float32(x))))))\n";
    std::string out;
    ASSERT_EQ(fxtest::runPython(py, prog, out), 0);
    const std::vector<double> ref = numbers(out);
    ASSERT_EQ(ref.size(), xs.size());
    EXPECT_EQ(I0(0.0f), 1.0f);
    for (size_t i = 0; i < xs.size(); ++i) {
        const float v = I0(xs[i]);
        ASSERT_TRUE(std::isfinite(v));
        // the series stops at a term of 1e-6: absolute near 1, relative above
        EXPECT_NEAR(v, ref[i], 2e-6 * ref[i]) << xs[i];
    }
}

TEST(QLDSPWindow, PrimeTablesMatchASieve)
{
    const std::string py = testsupport::systemPython();
    if (py.empty())
        GTEST_FAIL() << "python3 with numpy is not available (the test command installs it)";
    std::string out;
    // searchsorted counts the primes up to and including n, and less 1 that is the index of the
    // largest: n = 10 has 2, 3, 5, 7, so index 3. For 0 and 1 the -1 is raised to 0.
    ASSERT_EQ(fxtest::runPython(py,
                                "import numpy as np\n"
                                "n = 50000\n"
                                "s = np.ones(n, bool); s[:2] = False\n"
                                "for i in range(2, int(n ** 0.5) + 1):\n"
                                "    if s[i]: s[i*i::i] = False\n"
                                "p = np.nonzero(s)[0][:4590]\n"
                                "below = np.maximum(np.searchsorted(p, np.arange(44100), side='right') - 1, 0)\n"
                                "print(' '.join(map(str, p)))\n"
                                "print(' '.join(map(str, below)))\n",
                                out),
              0);
    const std::vector<double> ref = numbers(out);
    ASSERT_EQ(ref.size(), 4590u + 44100u);
    const float* primes = getPrime4590();
    const float* below = getPrime44100();
    for (int i = 0; i < 4590; ++i)
        ASSERT_EQ(primes[i], (float)ref[i]) << i;
    for (int n = 0; n < 44100; ++n)
        ASSERT_EQ(below[n], (float)ref[4590 + n]) << n;
    // 44101 is the first prime past the second table's range, so that table ends at index 4588. It
    // holds indices into the first table, not primes, which is why the last check looks one up
    // through the other.
    EXPECT_EQ(primes[4589], 44101.0f);
    EXPECT_EQ(below[44099], 4588.0f);
    EXPECT_EQ(primes[(int)below[44099]], 44089.0f);
}

TEST(DSPHelpers, ClipperAndShaper)
{
    float b[] = {0.999f, 1.0f, -2.0f, 0.5f, -0.999f, 3.0f};
    // The limit is 0.999 on both sides, and a sample exactly on it passes unchanged. The count of
    // 5 leaves the sixth sample out.
    clipBuffer(b, 5);
    EXPECT_EQ(b[0], 0.999f);
    EXPECT_EQ(b[1], 0.999f);
    EXPECT_EQ(b[2], -0.999f);
    EXPECT_EQ(b[3], 0.5f);
    EXPECT_EQ(b[4], -0.999f);
    EXPECT_EQ(b[5], 3.0f);  // past the count
    clipBuffer(b, 0);
    // From -10 to 10, both included, the cases fit 1 - x|x|/4: 2 gives 0 and 10 gives -24. At 10.5
    // and -10.5 the result is 15 and -15 instead, so the curve jumps at its edges.
    struct Case {
        float x, y;
    } cases[] = {{2.0f, 0.0f}, {0.0f, 1.0f}, {10.5f, 15.0f}, {-10.0f, 26.0f}, {-10.5f, -15.0f}, {10.0f, -24.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(processShaped(c.x), c.y) << c.x;
}

}  // namespace
