// The built-in test signal: the length and layout asked for, finite, below full scale,
// sounding all the way through, with both a low bass and bright drums, and the same on
// every call.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/vyr2-host/io/TestSignal.h"

using namespace vyr2host;

namespace {

TEST(TestSignal, DefaultIsEightSecondsOfStereoThatSoundsThroughout)
{
    AudioBuffer b;
    TestSignal::make(b);
    EXPECT_EQ(b.sampleRate, 44100);
    ASSERT_EQ(b.channelCount(), 2);
    ASSERT_EQ(b.frames(), 8 * 44100);
    float peak = 0.0f;
    for (const auto& ch : b.channels) {
        for (float v : ch) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        // Every half second (a beat at 120 bpm) carries sound.
        for (int64_t start = 0; start < b.frames(); start += 22050) {
            double energy = 0.0;
            for (int64_t i = start; i < start + 22050; ++i)
                energy += double(ch[i]) * ch[i];
            EXPECT_GT(std::sqrt(energy / 22050), 0.02) << "from frame " << start;
        }
    }
    EXPECT_GT(peak, 0.5f);
    EXPECT_LE(peak, 0.7f + 1e-6f);
    EXPECT_NE(b.channels[0], b.channels[1]);  // the hat sits off centre

    AudioBuffer again;
    TestSignal::make(again);
    EXPECT_EQ(again.channels, b.channels);
}

// Share of the signal's energy that passes a second-order high- or low-pass at f.
double energyShare(const std::vector<float>& x, int rate, double f, bool highPass)
{
    const double w = 2.0 * M_PI * f / rate, alpha = std::sin(w) / (2.0 * M_SQRT1_2), c = std::cos(w);
    const double a0 = 1.0 + alpha, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    const double b0 = (highPass ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
    const double b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, passed = 0, total = 0;
    for (float v : x) {
        const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        passed += y * y;
        total += double(v) * v;
    }
    return passed / total;
}

TEST(TestSignal, HoldsLowAndHighContentAtOtherRatesAndInMono)
{
    AudioBuffer b;
    TestSignal::make(b, 48000, 2.0, 90.0, 1);
    EXPECT_EQ(b.sampleRate, 48000);
    ASSERT_EQ(b.channelCount(), 1);
    ASSERT_EQ(b.frames(), 96000);
    // Bass and kick below 200 Hz, hat and snare noise above 5 kHz: a low cutoff has
    // something to take away.
    EXPECT_GT(energyShare(b.channels[0], 48000, 200.0, false), 0.5);
    EXPECT_GT(energyShare(b.channels[0], 48000, 5000.0, true), 0.02);

    TestSignal::make(b, 44100, 0.0);
    EXPECT_EQ(b.channelCount(), 2);
    EXPECT_EQ(b.frames(), 0);
}

}  // namespace
