// Building blocks of the filter types checked by an independent computation (scipy):
// the corners of the 27 Hz and 112 Hz one-pole low cuts that the DSP set-up computes for
// the oversampled rate, and the half-band property of the resampler's decimator.
#include <cmath>

#include "tests/plugin/engine/ZarAudioTestSupport.h"
#include "tests/support/PythonJudge.h"

namespace {

using zaraudio::AudioFixture;

class ZarFilterBuildingBlocks : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        py = testsupport::scipyPython();
        if (py.empty())
            GTEST_FAIL() << "python3 with numpy and scipy is not installed (the test command installs it)";
    }
    std::string py;
};

// y = A (x + x1) + B y1 is 3 dB down at its corner, at the processing rate of the
// oversampled types (twice the rate below 88.2 kHz).
TEST_F(ZarFilterBuildingBlocks, LowCutOnePolesHaveTheirCorners)
{
    const std::string script =
        "import sys, numpy as np, scipy.signal as s\n"
        "A, B, f, r = map(float, sys.argv[1:5])\n"
        "w, h = s.freqz([A, A], [1.0, -B], worN=[f, 0.0], fs=r)\n"
        "print(abs(h[0]), abs(h[1]))\n";
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        std::unique_ptr<QLZarOvodiv> fx = make(rate);
        const float osr = rate < 88200.0f ? 2.0f * rate : rate;
        struct Case {
            float A, B, f;
        };
        for (const Case& c : {Case{fx->lowCut27A, fx->lowCut27B, 27.0f}, Case{fx->lowCut112A, fx->lowCut112B, 112.0f}}) {
            const std::vector<double> h = testsupport::pythonNumbers(py, script, {c.A, c.B, c.f, osr});
            ASSERT_EQ(h.size(), 2u);
            EXPECT_NEAR(h[0], std::sqrt(0.5), 1e-4) << c.f << " Hz at " << rate;
            EXPECT_NEAR(h[1], 1.0, 1e-4) << "DC gain, " << c.f << " Hz at " << rate;
        }
    }
}

// The 11-tap decimator, read back from its impulse response, is a half-band filter:
// every second tap away from the centre is zero, so H(w) + H(pi - w) is the same (twice
// the centre tap) at every frequency, and the band above three quarters of the high rate's
// Nyquist frequency is held down.
TEST_F(ZarFilterBuildingBlocks, DecimatorIsHalfBand)
{
    QLZarResampler rs;
    std::vector<double> taps;
    for (int k = 0; k < 11; ++k) {
        rs.push(laneSet(k == 0 ? 1.0f : 0.0f));
        taps.push_back(laneGet(rs.decimate(1.0f), 0));
    }
    for (int k : {1, 3, 7, 9})
        EXPECT_EQ(taps[(size_t)k], 0.0) << k;
    const std::string script =
        "import sys, numpy as np, scipy.signal as s\n"
        "h = np.array([float(v) for v in sys.argv[1:]])\n"
        "w, H = s.freqz(h, worN=np.linspace(0.0, np.pi, 513))\n"
        "H = np.real(H * np.exp(1j * w * 5))\n"  // zero-phase response about the centre tap
        "mirror = H + H[::-1]\n"
        "print(mirror.min(), mirror.max(), 2 * h[5], np.abs(H[w >= 0.75 * np.pi]).max(), H[0])\n";
    const std::vector<double> r = testsupport::pythonNumbers(py, script, taps);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_NEAR(r[0], r[2], 1e-6);
    EXPECT_NEAR(r[1], r[2], 1e-6);
    EXPECT_LT(r[3], 0.06);
    EXPECT_NEAR(r[4], 0.98, 0.01);  // the taps sum to 0.9816: the decimated path is 0.16 dB down
}

}  // namespace
