// The switch guards of the guitar effects, from outside: a switch of an all-pass chain's
// coefficient, or of a damping one-pole's pole, that would read more energy in the same
// memories brings them all back, alike, to the energy they held; one that reads less
// leaves them as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "QLLib/effects/QLSwitchEnergy.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace switchenergytest {

// The energy a chain of first-order all-passes ({previous input, previous output} of each
// stage) holds as coefficient a reads it: each stage's state x1 - a y1, squared, over 1 - a^2.
double chainEnergy(const std::vector<float>& m, double a)
{
    double e = 0.0;
    for (size_t s = 0; s < m.size(); s += 2) {
        const double u = (double)m[s] - a * (double)m[s + 1];
        e += u * u;
    }
    return e / (1.0 - a * a);
}

// Every memory of the chain is scaled, and by one factor: a guard that scales only some of
// them (the inputs, the outputs, all but a stage) leaves the new coefficient reading more
// than the old one did, and the phase wah's values flipped every 4 frames pump it to 1e38.
TEST(QLSwitchEnergy, AllpassSwitchBringsTheWholeChainBackToItsEnergy)
{
    // Coefficients of the phase wah's and the phaser's sections, far apart and near.
    const float pairs[][2] = {{-0.99f, 0.5f}, {0.5f, -0.99f}, {-0.2f, 0.2f}, {0.9f, 0.95f},
                              {-0.95f, -0.9f}, {0.0f, 0.7f}, {-0.7f, 0.0f}};
    for (const auto& p : pairs)
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            const std::vector<float> before = fxtest::noise(8, seed);
            std::vector<float> m = before;
            qlswitch::keepAllpassEnergy(m.data(), 4, p[0], p[1]);
            const double held = chainEnergy(before, p[0]), read = chainEnergy(before, p[1]);
            if (!(read > held)) {
                EXPECT_EQ(0, std::memcmp(m.data(), before.data(), sizeof(float) * 8))
                    << p[0] << " -> " << p[1] << " seed " << seed << ": a switch that reads less moved the chain";
                continue;
            }
            EXPECT_NEAR(chainEnergy(m, p[1]) / held, 1.0, 1e-5) << p[0] << " -> " << p[1] << " seed " << seed;
            const double k = (double)m[0] / (double)before[0];
            EXPECT_LT(k, 1.0);
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR((double)m[i], k * (double)before[i], 1e-6 * std::fabs((double)before[i]) + 1e-12)
                    << p[0] << " -> " << p[1] << " seed " << seed << ": memory " << i << " scaled apart";
        }
}

// The damping one-pole's state holds |p| / (1 - |p|) y1^2; a pole moved outwards scales it
// back to that, to nothing from a pole of 0 (a straight gain holds nothing) or into a pole
// of 1 (a hold, which would give back for ever), and a pole moved inwards leaves it.
TEST(QLSwitchEnergy, OnePoleSwitchOutwardsKeepsTheEnergyItsStateHeld)
{
    const struct {
        float from, to, factor;
    } rows[] = {
        {0.5f, 0.8f, 0.5f},  {0.2f, 0.5f, 0.5f}, {0.0f, 0.3f, 0.0f},  {0.9f, 1.0f, 0.0f},  {0.0f, 1.0f, 0.0f},
        {0.8f, 0.5f, 1.0f},  {1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f},  {0.3f, 0.3f, 1.0f},  {-0.8f, 0.5f, 1.0f},
        {0.5f, -0.8f, 0.5f},
    };
    for (const auto& r : rows)
        for (float y : {0.37f, -1.5f}) {
            float state = y;
            qlswitch::keepOnePoleEnergy(state, r.from, r.to);
            EXPECT_NEAR(state, y * r.factor, 1e-6f) << r.from << " -> " << r.to;
            if (r.factor == 1.0f) {
                EXPECT_EQ(state, y) << r.from << " -> " << r.to << ": an inward move changed the state";
            }
        }
}

}  // namespace switchenergytest
