// The feedback comb (type 21) of the vowel bank at its control tick, on its own record:
// the delay each lane's ramp heads for is the average of the glide's value and its values
// of the three ticks before.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "QLLib/foundation/QLSystemInfo.h"
#include "plugin/dsp/QLZarFilterTypes15to21.h"

namespace {

// A formant pair that changes on every tick restarts the 22 ms glide each time, so every
// value the history holds differs from the others and a history shifted out of order, or
// averaged after its shift, heads the ramp elsewhere. The per-sample step does not run, so
// the delay stays 0 and its increment, times the 16 samples of a tick, is the delay the
// ramp heads for. The history starts at 0.
TEST(ZarCombGlide, VowelDelayHeadsForTheAverageOfTheLastFourGlideValues)
{
    QLSystemInfo si{16, nullptr, nullptr};
    si.sampleRate = 44100.0f;
    si.samplesPerMs = 44.1f;
    si.controlTicksPerMs = 2.75625f;
    QLZarFilterEnv env;
    env.timeBase = &si;
    const QLZarVowelCoeffs coeffs;
    QLZarType21 comb;
    const float f1[] = {500.0f, 800.0f, 350.0f, 1200.0f, 650.0f, 900.0f, 420.0f, 700.0f};
    const float f2[] = {2200.0f, 1500.0f, 2700.0f, 1900.0f, 2400.0f, 1100.0f, 3000.0f, 1700.0f};
    std::vector<std::array<float, 4>> glide;
    for (int t = 0; t < 8; ++t) {
        comb.tickVowel(coeffs, f1[t], f2[t], env);
        glide.push_back({comb.vcombGlide[0], comb.vcombGlide[1], comb.vcombGlide[2], comb.vcombGlide[3]});
        for (int k = 0; k < 4; ++k) {
            auto back = [&](int ticks) { return t >= ticks ? glide[size_t(t - ticks)][size_t(k)] : 0.0f; };
            if (t > 0) {
                ASSERT_NE(back(0), back(1)) << "tick " << t << " lane " << k;
            }
            const float average = (((back(0) + back(1)) + back(2)) + back(3)) * 0.25f;
            EXPECT_EQ(comb.vcombDelay[k], 0.0f);
            EXPECT_EQ(comb.vcombDelayInc[k] * 16.0f, average) << "tick " << t << " lane " << k;
        }
    }
}

}  // namespace
