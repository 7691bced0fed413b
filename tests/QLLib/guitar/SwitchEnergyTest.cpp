// The switch guards of the guitar effects, from outside: a switch of an all-pass chain's
// coefficient, or of a damping one-pole's pole, that would read more energy in the same
// memories brings them all back, alike, to the energy they held (plus the credit the loop
// earned); one that reads less leaves them as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/guitar/QLPhaseWah.h"
#include "QLLib/guitar/QLPhaser2.h"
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

// A switch on credit: one that raises the chain's energy by no more than the credit spends
// that much and leaves the memories bit for bit; one that raises it further brings the
// chain to its old energy plus the credit and leaves none; one that reads less spends
// nothing. The credit comes from half of what the feedback gain took out of what the chain
// put out, and fades 60 dB in two seconds.
TEST(QLSwitchEnergy, AllpassSwitchSpendsItsCreditAndNoMore)
{
    const std::vector<float> start = fxtest::noise(8, 7);
    const float from = 0.3f, to = -0.9f;
    const double held = chainEnergy(start, from), rise = chainEnergy(start, to) - held;
    ASSERT_GT(rise, 0.0);
    for (double share : {0.0, 0.5, 0.99, 1.0, 1.01, 3.0}) {
        std::vector<float> m = start;
        double credit = share * rise;
        qlswitch::keepAllpassEnergyOnCredit(m.data(), 4, from, to, credit);
        if (share >= 1.0) {
            EXPECT_EQ(0, std::memcmp(m.data(), start.data(), sizeof(float) * 8)) << "credit " << share << " of the rise";
            EXPECT_NEAR(credit, (share - 1.0) * rise, 1e-9 * rise) << share;
        } else {
            EXPECT_NEAR(chainEnergy(m, to) / (held + share * rise), 1.0, 1e-5) << "credit " << share << " of the rise";
            EXPECT_EQ(credit, 0.0) << share;
        }
        // Back again: the chain reads less, and the credit stays as it is.
        const std::vector<float> there = m;
        const double left = credit;
        qlswitch::keepAllpassEnergyOnCredit(m.data(), 4, to, from, credit);
        EXPECT_EQ(0, std::memcmp(m.data(), there.data(), sizeof(float) * 8)) << share;
        EXPECT_EQ(credit, left) << share;
    }

    const struct {
        float rate;
        int frames;
        double heard, credit;
    } rows[] = {
        {44100.0f, 0, 8.0, 2.0},         // 2 + 8 / 2 / 2
        {48000.0f, 96000, 0.0, 1000.0},  // two seconds: 60 dB
        {22050.0f, 22050, 4.0, 1000.0},  // one second: 30 dB, and 1
        {96000.0f, 16, HUGE_VAL, 5.0},   // an infinite sample earns nothing, and clears the rest
    };
    const double expected[] = {4.0, 1.0, 1000.0 / std::sqrt(1000.0) + 1.0, 0.0};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        qlswitch::AllpassCredit c;
        c.credit = rows[i].credit;
        c.heard = rows[i].heard;
        c.frames = rows[i].frames;
        c.settle(0.70710678f, rows[i].rate);
        EXPECT_NEAR(c.credit, expected[i], 1e-6 * expected[i] + 1e-12) << rows[i].rate << " Hz, " << rows[i].frames;
        EXPECT_EQ(c.heard, 0.0);
        EXPECT_EQ(c.frames, 0);
    }
}

// Half-scale noise through a phase wah or a phaser, fully wet, in 7-frame calls cut at
// every 16-frame control period, one clock each; the value at `index` jumps to `to` at
// `jumpAt` seconds. With `law`, every clock finds credit for any switch: the chains play
// the unguarded law. The output.
template <class Fx>
std::vector<float> jumpedOnce(float rate, const float (&values)[3], int index, float to, double jumpAt, bool law)
{
    fxtest::TimeBase tb(rate);
    Fx fx(1, tb.info, nullptr);
    fx.update(false);
    EXPECT_TRUE(fx.prepare());
    fx.setdrywet(1.0f);
    for (unsigned int i = 0; i < 3; ++i)
        fx.setParameter(i, values[i]);
    const int frames = (int)(rate * (jumpAt + 0.25)), jumpFrame = (int)(rate * jumpAt);
    std::vector<float> l = fxtest::noise((size_t)frames, 31), r = fxtest::noise((size_t)frames, 32);
    for (int i = 0; i < frames; ++i) {
        l[(size_t)i] *= 0.5f;
        r[(size_t)i] *= 0.5f;
    }
    bool jumped = false;
    for (int at = 0; at < frames;) {
        if (!jumped && at >= jumpFrame) {
            fx.setParameter((unsigned int)index, to);
            jumped = true;
        }
        if (at % 16 == 0) {
            if (law)
                fx.allpassCredit.credit = 1e300;
            fx.clock();
        }
        const int n = std::min({7, 16 - at % 16, frames - at});
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        at += n;
    }
    return l;
}

// A lone jump a player makes after a stay (colour or depth across the whole range, 30 ms
// or a quarter of a second into the noise) has earned more than it asks and plays the
// chains' law bit for bit, at every rate (with no credit, 46 of the 56 would be held back).
TEST(QLSwitchEnergy, AllpassJumpAfterAStayPlaysTheLaw)
{
    const struct {
        bool wah;
        float values[3];
        int index;
        float to;
    } rows[] = {
        {true, {0.1299f, 1.0f, 1.0f}, 1, 0.0f},  {true, {0.1299f, 0.0f, 1.0f}, 1, 1.0f},
        {true, {0.1299f, 1.0f, 0.0f}, 2, 1.0f},  {true, {0.1299f, 0.5f, 1.0f}, 1, 0.0f},
        {false, {0.6299f, 1.0f, 0.0f}, 1, 0.0f}, {false, {0.6299f, 0.0f, 0.49f}, 1, 1.0f},
        {false, {0.0f, 1.0f, 1.0f}, 1, 0.0f},
    };
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (const auto& row : rows)
            for (double at : {0.03, 0.25}) {
                const std::vector<float> got =
                    row.wah ? jumpedOnce<QLPhaseWah>(rate, row.values, row.index, row.to, at, false)
                            : jumpedOnce<QLPhaser2>(rate, row.values, row.index, row.to, at, false);
                const std::vector<float> law =
                    row.wah ? jumpedOnce<QLPhaseWah>(rate, row.values, row.index, row.to, at, true)
                            : jumpedOnce<QLPhaser2>(rate, row.values, row.index, row.to, at, true);
                EXPECT_TRUE(got == law) << (row.wah ? "QLPhaseWah" : "QLPhaser2") << " " << rate << " Hz, value "
                                        << row.index << " to " << row.to << " at " << at << " s";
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


// The phaser's colour flipped between 0.4 and 0.6 on every 1-frame call, each clocked, at
// 22.05 kHz: each flip moves the sections by a few semitones in the prewarped frequency,
// more than a sweep's step, and the guard brings the chains back to the energy they held:
// the peak (about 1.00 over two seconds of half-scale noise) stays below what either colour
// gives held (1.32). A guard that let these moves pass (its least move read against
// 1 + a a', or twelve semitones taken for four) lets the flips pump the chains to 1.41.
double phaserPeak(bool flipped, float held)
{
    fxtest::TimeBase tb(22050.0f);
    QLPhaser2 fx(1, tb.info, nullptr);
    fx.update(false);
    EXPECT_TRUE(fx.prepare());
    fx.setdrywet(1.0f);
    fx.setParameter(1, held);
    const int frames = 22050 * 2;
    std::vector<float> l = fxtest::noise((size_t)frames, 21), r = fxtest::noise((size_t)frames, 22);
    for (int i = 0; i < frames; ++i) {
        l[(size_t)i] *= 0.5f;
        r[(size_t)i] *= 0.5f;
    }
    double peak = 0.0;
    for (int at = 0; at < frames; ++at) {
        if (flipped)
            fx.setParameter(1, at % 2 == 0 ? 0.4f : 0.6f);
        fx.clock();
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], 1);
        peak = std::max({peak, (double)std::fabs(l[(size_t)at]), (double)std::fabs(r[(size_t)at])});
    }
    return peak;
}

TEST(QLSwitchEnergy, PhaserColourFlippedOnEveryClockedFrameStaysAtItsHeldPeak)
{
    const double held = std::max(phaserPeak(false, 0.4f), phaserPeak(false, 0.6f));
    const double flipped = phaserPeak(true, 0.4f);
    EXPECT_LE(flipped, held) << "held " << held;
}

}  // namespace switchenergytest
