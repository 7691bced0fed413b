// The switch guards of the guitar effects, from outside: a switch of an all-pass chain's
// coefficient, or of a damping one-pole's pole, that would read more energy in the same
// memories brings them all back, alike, to the energy they held (plus the credit the loop
// earned); one that reads less leaves them as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/guitar/QLPhaseWah.h"
#include "QLLib/guitar/QLPhaser2.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/effects/HeldLevel.h"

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

// One chain of `m` switched from `from` to `to` by the loop's switch the phasers run, with
// `credit` to spend and nothing left of the allowance beyond it.
void switchChain(std::vector<float>& m, float from, float to, double& credit)
{
    const qlswitch::AllpassChainMove chain{m.data(), from, to};
    qlswitch::AllpassAllowance none(0.0);
    qlswitch::keepAllpassLoopOnAllowance(&chain, 1, (int)m.size() / 2, credit, none);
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
            double none = 0.0;
            switchChain(m, p[0], p[1], none);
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
// nothing. The credit it may spend is held to kAllpassCreditCap times what the chain read
// before it (0.3 -> 0.6 rises by 1.28 times that, 0.3 -> -0.9 by 4.93, past the cap). The
// credit comes from half of what the feedback gain took out of what the chain put out, and
// fades 60 dB in two seconds.
TEST(QLSwitchEnergy, AllpassSwitchSpendsItsCreditAndNoMore)
{
    const std::vector<float> start = fxtest::noise(8, 7);
    const float from = 0.3f;
    for (float to : {0.6f, -0.9f}) {
        const double held = chainEnergy(start, from), rise = chainEnergy(start, to) - held;
        ASSERT_GT(rise, 0.0);
        for (double share : {0.0, 0.5, 0.99, 1.0, 1.01, 3.0, 4.0}) {
            std::vector<float> m = start;
            double credit = share * rise;
            const double given = std::min(credit, qlswitch::kAllpassCreditCap * held);
            switchChain(m, from, to, credit);
            if (given >= rise) {
                EXPECT_EQ(0, std::memcmp(m.data(), start.data(), sizeof(float) * 8))
                    << to << ", credit " << share << " of the rise";
                EXPECT_NEAR(credit, given - rise, 1e-9 * rise) << to << ", " << share;
            } else {
                EXPECT_NEAR(chainEnergy(m, to) / (held + given), 1.0, 1e-5) << to << ", credit " << share << " of the rise";
                EXPECT_EQ(credit, 0.0) << to << ", " << share;
            }
            // Back again: the chain reads less, and the credit stays as it is.
            const std::vector<float> there = m;
            const double left = credit;
            switchChain(m, to, from, credit);
            EXPECT_EQ(0, std::memcmp(m.data(), there.data(), sizeof(float) * 8)) << to << ", " << share;
            EXPECT_EQ(credit, left) << to << ", " << share;
        }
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
    // One kept fade for all rows, as an owner keeps it: each row's count and rate renew it.
    qlswitch::AllpassCredit::Fades fades;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        qlswitch::AllpassCredit c;
        c.credit = rows[i].credit;
        c.heard = rows[i].heard;
        c.frames = rows[i].frames;
        c.settle(0.70710678f, rows[i].rate, fades);
        EXPECT_NEAR(c.credit, expected[i], 1e-6 * expected[i] + 1e-12) << rows[i].rate << " Hz, " << rows[i].frames;
        EXPECT_EQ(c.heard, 0.0);
        EXPECT_EQ(c.frames, 0);
    }
}

// A phase wah or a phaser made ready, fully wet, at `values`.
template <class Fx>
struct WetAt {
    fxtest::TimeBase tb;
    Fx fx;

    WetAt(float rate, const float (&values)[3]) : tb(rate), fx(1, tb.info, nullptr)
    {
        fx.update(false);
        EXPECT_TRUE(fx.prepare());
        fx.setdrywet(1.0f);
        for (unsigned int i = 0; i < 3; ++i)
            fx.setParameter(i, values[i]);
    }
};

// Half-scale noise through a phase wah or a phaser, fully wet, in 7-frame calls cut at
// every 16-frame control period, one clock each; the value at `index` jumps to `to` at
// `jumpAt` seconds. With `law`, every clock finds credit for any switch: the chains play
// the unguarded law. The output.
template <class Fx>
std::vector<float> jumpedOnce(float rate, const float (&values)[3], int index, float to, double jumpAt, bool law)
{
    WetAt<Fx> ready(rate, values);
    Fx& fx = ready.fx;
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

double peakOf(const std::vector<float>& x)
{
    double peak = 0.0;
    for (float v : x)
        peak = std::max(peak, (double)std::fabs(v));
    return peak;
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
                // The law itself keeps no runaway: within twice the louder of both values held
                // (1.03 times at most today).
                float to[3] = {row.values[0], row.values[1], row.values[2]};
                to[row.index] = row.to;
                const double held = std::max(
                    peakOf(row.wah ? jumpedOnce<QLPhaseWah>(rate, row.values, row.index, row.values[row.index], at, true)
                                   : jumpedOnce<QLPhaser2>(rate, row.values, row.index, row.values[row.index], at, true)),
                    peakOf(row.wah ? jumpedOnce<QLPhaseWah>(rate, to, row.index, row.to, at, true)
                                   : jumpedOnce<QLPhaser2>(rate, to, row.index, row.to, at, true)));
                EXPECT_LE(peakOf(law), 2.0 * held) << (row.wah ? "QLPhaseWah" : "QLPhaser2") << " " << rate
                                                   << " Hz, value " << row.index << " to " << row.to << " at " << at << " s";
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
            float none = 0.0f;
            qlswitch::keepOnePoleEnergyOnCredit(state, r.from, r.to, none);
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

// Half-scale noise or a 220 Hz sine at half scale after 1.3 s of silence, through a phaser or
// a phase wah (fully wet), the silence in 16-frame calls and from the onset on in calls of
// `length` frames cut where a control period ends, one clock a period; value `index` stands
// at `from` and is set to `to` at the start of every call from `moveMs` after the onset on
// (-1: never). The output from the onset on, and its peak.
struct OnsetPlay {
    std::vector<float> out;
    double peak;
};

template <class Fx>
OnsetPlay playOnset(float rate, const float (&values)[3], int index, float from, float to, bool sine, int length,
                    double moveMs)
{
    WetAt<Fx> ready(rate, values);
    Fx& fx = ready.fx;
    const int onset = (int)(1.3 * rate), frames = onset + (int)(0.25 * rate);
    const int moveAt = moveMs < 0.0 ? frames : onset + (int)std::lround(moveMs * 1e-3 * rate);
    std::vector<float> l = fxtest::noise((size_t)frames, 0x0a11u), r = fxtest::noise((size_t)frames, 0x0a12u);
    for (int i = 0; i < frames; ++i) {
        const double t = (double)(i - onset) / rate;
        const float x = i < onset ? 0.0f : sine ? (float)(0.5 * std::sin(6.283185307179586 * 220.0 * t)) : 0.5f * l[(size_t)i];
        l[(size_t)i] = x;
        r[(size_t)i] = i < onset ? 0.0f : 0.5f * r[(size_t)i];
    }
    for (int at = 0; at < frames;) {
        const int call = at < onset ? 16 : length;
        const int from0 = at < onset ? 0 : onset;
        if ((at - from0) % call == 0)
            fx.setParameter((unsigned int)index, at >= moveAt ? to : from);
        if (at % 16 == 0)
            fx.clock();
        const int n = std::min({call - (at - from0) % call, 16 - at % 16, (at < onset ? onset : frames) - at});
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        at += n;
    }
    OnsetPlay p{std::vector<float>(l.begin() + onset, l.end()), 0.0};
    for (float x : p.out)
        p.peak = std::max(p.peak, (double)std::fabs(x));
    return p;
}

// A colour or depth move from 0.9 to 0.1 just after an onset that follows 1.3 s of silence,
// and at other moments after it (0 to 100 ms), plays as the chains played before their
// switches had to be paid for: the silence has faded the credit the loop earned, and the
// onset has earned little by the move, but the stay filled the allowance a lone move may
// spend. Both classes at every rate, the other values at their defaults and at 0, over
// half-scale noise and a 220 Hz sine, in calls of 1, 7 and 64 frames: each hash covers the
// 72 runs of one class, rate and value, taken from the classes as they were before
// (with the credit alone, 434 of the 1,152 runs play otherwise, the difference up to 22 % of
// the output's RMS in the phaser and 57 % in the phase wah).
// No run's peak passes twice the louder of both values held (1.55 times at most).
TEST(QLSwitchEnergy, AllpassMoveJustAfterAnOnsetPlaysAsBefore)
{
    struct Row {
        bool wah;
        float rate;
        int index;
        uint64_t hash;
    };
    const Row rows[] = {
        {false, 22050.0f, 1, 0x42f7227862a71131ull}, {false, 22050.0f, 2, 0x8448ea13bdf2c751ull},
        {false, 44100.0f, 1, 0x091f3db24098f307ull}, {false, 44100.0f, 2, 0x087a80dd0b2f8dd2ull},
        {false, 48000.0f, 1, 0x24893b9f1a45f135ull}, {false, 48000.0f, 2, 0xb52b89890faaf6e4ull},
        {false, 96000.0f, 1, 0x633c4114aada1aa1ull}, {false, 96000.0f, 2, 0x7035a93c58dbdc39ull},
        {true, 22050.0f, 1, 0xb7f0bd72ab145028ull},  {true, 22050.0f, 2, 0x78c715908f59ee65ull},
        {true, 44100.0f, 1, 0xad3d252d74d299c7ull},  {true, 44100.0f, 2, 0x25d0ca304ca6edd3ull},
        {true, 48000.0f, 1, 0x220085021c7e38fdull},  {true, 48000.0f, 2, 0x51788762338cf265ull},
        {true, 96000.0f, 1, 0x118dfb15c4ee35bcull},  {true, 96000.0f, 2, 0x620d54a9710f5b1cull},
    };
    const bool print = std::getenv("VYR2_PRINT_PINS") != nullptr;
    for (const Row& row : rows) {
#if defined(__SANITIZE_ADDRESS__)
        if (row.rate != 22050.0f)
            continue;  // the sanitized build plays the lowest rate
#endif
        const float defaults[2][3] = {{0.6299f, 0.4499f, 0.49f}, {0.1299f, 1.0f, 0.3f}};
        uint64_t h = 14695981039346656037ull;
        for (int set = 0; set < 2; ++set)
            for (bool sine : {false, true}) {
                float v[3];
                for (int i = 0; i < 3; ++i)
                    v[i] = set == 0 ? defaults[row.wah][i] : 0.0f;
                const auto play = [&](float from, float to, int length, double ms) {
                    return row.wah ? playOnset<QLPhaseWah>(row.rate, v, row.index, from, to, sine, length, ms)
                                   : playOnset<QLPhaser2>(row.rate, v, row.index, from, to, sine, length, ms);
                };
                const double held = std::max(play(0.9f, 0.9f, 16, -1.0).peak, play(0.1f, 0.1f, 16, -1.0).peak);
                for (int length : {1, 7, 64})
                    for (double ms : {0.0, 1.0, 3.0, 10.0, 30.0, 100.0}) {
                        const OnsetPlay p = play(0.9f, 0.1f, length, ms);
                        h = pins::fnv(h, p.out.data(), (int)p.out.size());
                        EXPECT_LE(p.peak, 2.0 * held) << (row.wah ? "QLPhaseWah" : "QLPhaser2") << " " << row.rate
                                                      << " Hz, value " << row.index << " moved at " << ms << " ms, calls of "
                                                      << length << (sine ? ", sine" : ", noise");
                    }
            }
        if (print)
            std::printf("        {%s, %.1ff, %d, 0x%016llxull},\n", row.wah ? "true" : "false", (double)row.rate, row.index,
                        (unsigned long long)h);
        EXPECT_EQ(row.hash, h) << (row.wah ? "QLPhaseWah" : "QLPhaser2") << " " << row.rate << " Hz, value " << row.index;
    }
}

// The phasers' seeded output pins (OutputPinsTest) keep no runaway: each run's peak stands
// within a few times the loudest set of values it visits, each held over the same input. The
// classes are watched through a twin that notes the mix it is handed.
template <class Fx>
struct MixNoted : Fx {
    float mix = 0.0f;
    MixNoted(int id, QLSystemInfo& info) : Fx(id, info, nullptr) {}
    void setdrywet(float f) override
    {
        mix = f;
        Fx::setdrywet(f);
    }
};

TEST(QLSwitchEnergy, PhasersPinnedRunsStayWithinTheirValuesHeld)
{
    const auto noted = [](QLEffect& fx) {
        if (auto* w = dynamic_cast<MixNoted<QLPhaseWah>*>(&fx))
            return heldlevel::standing(fx, w->mix);
        return heldlevel::standing(fx, dynamic_cast<MixNoted<QLPhaser2>&>(fx).mix);
    };
    const pins::Pin watched[] = {
        {"QLPhaseWah", [](QLSystemInfo& i) { return new MixNoted<QLPhaseWah>(4, i); }},
        {"QLPhaser2", [](QLSystemInfo& i) { return new MixNoted<QLPhaser2>(6, i); }},
    };
    for (const pins::Pin& p : watched)
        heldlevel::expectPinWithinHeld(p, noted);
}

// Values held for a stay, then flipped every clock or every two, fill and spend whatever a
// stay lends: the credit and the allowance. Half-scale noise through a phaser or a phase wah,
// fully wet, the values held at one end for three seconds (in control periods) and then
// flipped to and fro for one, in calls of `length` frames, with one clock a control period
// (the calls cut where a period ends) or a clock each call (`eachCall`): the peak from the
// first flip on.
template <class Fx>
double stayThenBurst(float rate, const float (&first)[3], const float (&second)[3], int every, int length, bool eachCall)
{
    WetAt<Fx> ready(rate, first);
    Fx& fx = ready.fx;
    const int start = (int)(3.0f * rate), frames = start + (int)(1.0f * rate);
    std::vector<float> l = fxtest::noise((size_t)frames, 77), r = fxtest::noise((size_t)frames, 78);
    for (int i = 0; i < frames; ++i) {
        l[(size_t)i] *= 0.5f;
        r[(size_t)i] *= 0.5f;
    }
    double peak = 0.0;
    int clocks = 0;
    for (int at = 0; at < frames;) {
        // The stay runs in control periods, the burst in calls of `length` from its first frame.
        const bool burst = at >= start;
        const int call = burst ? length : 16, into = burst ? (at - start) % length : at % 16;
        if (burst && eachCall ? into == 0 : at % 16 == 0) {
            const bool flipped = every > 0 && burst && (clocks++ / every) % 2 == 0;
            for (unsigned int i = 0; i < 3; ++i)
                fx.setParameter(i, flipped ? second[i] : first[i]);
            fx.clock();
        }
        const int n = std::min({call - into, burst && eachCall ? length : 16 - at % 16, (burst ? frames : start) - at});
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        for (int i = std::max(at, start); i < at + n; ++i)
            peak = std::max(peak, (double)std::fabs(l[(size_t)i]));
        at += n;
    }
    return peak;
}

// Each within four times the louder of both ends held (1.22 times at most today), at every
// rate and call length. Without a switch guard the flips on every clocked 1-frame call pump
// the chains to 1e38.
TEST(QLSwitchEnergy, PhasersStayThenBurstStayNearTheirValuesHeld)
{
    const struct {
        float first[3], second[3];
    } ends[] = {
        {{0.5f, 0.9f, 0.9f}, {0.5f, 0.1f, 0.1f}},
        {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {{0.6299f, 1.0f, 0.0f}, {0.6299f, 0.0f, 1.0f}},
    };
#if defined(__SANITIZE_ADDRESS__)
    const std::vector<float> rates = {22050.0f};  // the sanitized build plays the lowest rate
#else
    const std::vector<float> rates = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
#endif
    for (bool wah : {false, true})
        for (float rate : rates)
            for (const auto& e : ends) {
                const auto play = [&](const float(&a)[3], const float(&b)[3], int every, int length, bool eachCall) {
                    return wah ? stayThenBurst<QLPhaseWah>(rate, a, b, every, length, eachCall)
                               : stayThenBurst<QLPhaser2>(rate, a, b, every, length, eachCall);
                };
                const double held =
                    std::max(play(e.first, e.first, 0, 16, false), play(e.second, e.second, 0, 16, false));
                for (bool eachCall : {false, true})
                    for (int every : {1, 2})
                        for (int length : {1, 7, 16, 64})
                            EXPECT_LE(play(e.first, e.second, every, length, eachCall), 4.0 * held)
                                << (wah ? "QLPhaseWah" : "QLPhaser2") << " " << rate << " Hz, flipped every " << every
                                << (eachCall ? " calls" : " periods") << ", calls of " << length << " frames, held "
                                << held;
            }
}

}  // namespace switchenergytest
