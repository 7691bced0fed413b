// The classic filter's f swept as a player's automation sweeps it (sines, sawtooths, random
// walks, set before every call, one clock a control period): an f set between clocks meets
// the dampings the last clock read, a pair that may not settle, and the stages' growth
// until the clock lifts the output no further than four times the loudest level of the
// values the sweep visits held, at every rate, call length and response, over noise, a
// tone and DC.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/QLLib/filters/ClassicSweeps.h"

namespace {

using classictest::Feed;
using classictest::Shape;
using classictest::SweepRow;

// The row's peak stays within four times the loudest held level of the f it visits. Where
// the same sweep with every pair that does not settle refused already passes that (a tone's
// or DC's low-pass content read as energy by the switch keep of settling pairs, which
// scales it with the ringing), the pairs that do not settle lift it by no more than a
// quarter.
void expectNearHeld(const SweepRow& row, heldlevel::HeldCache& cache)
{
    // The held levels are played only as far as the bound needs them (all of them to print).
    const auto within = [](double peak, double held) { return peak <= heldlevel::kFew * held + 0.05; };
    classictest::SweepVerdict v =
        std::getenv("VYR2_PRINT_SWEEPS") ? classictest::judgeSweep(row, cache) : classictest::judgeSweep(row, cache, within);
    const double bound = heldlevel::kFew * v.held + 0.05;
    if (v.peak > bound)
        v.settling = classictest::playSweep(row, true).peak;
    if (std::getenv("VYR2_PRINT_SWEEPS"))
        std::printf("shape %d %.3f, %.0f Hz, %d-frame calls, res %.1f, typ10 %.1f, feed %d: peak %.2f, held %.2f "
                    "(%.2fx), f %.3f..%.3f, settling %.2f\n",
                    (int)row.sweep.shape, row.sweep.rate, row.sampleRate, row.call, row.res, row.typ, (int)row.feed,
                    v.peak, v.held, v.peak / v.held, v.least, v.most, v.settling);
    EXPECT_TRUE(v.peak <= bound || (v.settling > bound && v.peak <= 1.25 * v.settling))
        << "shape " << (int)row.sweep.shape << " at " << row.sweep.rate << ", " << row.sampleRate << " Hz, "
        << row.call << "-frame calls, res " << row.res << ", typ10 " << row.typ << ", feed " << (int)row.feed
        << ": peak " << v.peak << " against " << v.held << " held (f " << v.least << ".." << v.most
        << "), with no unsettled pair " << v.settling;
}

// Sweeps that once ran away (an allowance of 16 nats for the pair's growth): at 22.05 kHz,
// res 1, typ10 0.5, over half-scale noise, the loudest f held peaks at 78.8, while a 3 Hz
// sine of f in 1- and 7-frame calls peaked at 15,728 and 10,447, a 0.5 Hz sine at 1,840 and
// 2,580, random walks of 0.002 and 0.004 a call at 31,187 and 11,380, and the 3 Hz sine at
// typ10 0 at 1,811.
TEST(ClassicSweeps, SweepsThatRanAwayStayNearTheirHeldLevel)
{
    heldlevel::HeldCache cache;
    const SweepRow rows[] = {
        {{Shape::Sine, 3.0}, 22050.0f, 1, 1.0f, 0.5f, Feed::Noise, 1.25},
        {{Shape::Sine, 3.0}, 22050.0f, 7, 1.0f, 0.5f, Feed::Noise, 1.25},
        {{Shape::Sine, 0.5, 0.0f, 1.0f, 0.3}, 22050.0f, 1, 1.0f, 0.5f, Feed::Noise, 1.25},
        {{Shape::Sine, 0.5, 0.0f, 1.0f, 0.3}, 22050.0f, 7, 1.0f, 0.5f, Feed::Noise, 1.25},
        {{Shape::Walk, 0.002, 0.3f, 1.0f}, 22050.0f, 1, 1.0f, 0.5f, Feed::Noise, 1.25},
        {{Shape::Walk, 0.004, 0.3f, 1.0f}, 22050.0f, 1, 1.0f, 0.5f, Feed::Noise, 1.25},
        {{Shape::Sine, 3.0}, 22050.0f, 1, 1.0f, 0.0f, Feed::Noise, 1.25},
        // Faster than a player: each run short, but its growth read by the spectral radius
        // alone, which a run's first frames pass many times over (6.2 and 5.5 times held).
        {{Shape::Sine, 15.0, 0.0f, 1.0f, 0.4}, 22050.0f, 7, 1.0f, 0.5f, Feed::Noise, 0.5},
        {{Shape::Walk, 0.015, 0.3f, 1.0f}, 22050.0f, 7, 1.0f, 0.5f, Feed::Noise, 1.0},
    };
    for (const SweepRow& row : rows)
        expectNearHeld(row, cache);
}

}  // namespace

namespace {

// The grid: sines of f (0.1 to 5 Hz), sawtooths and random walks, at res 0.8 and 1, typ10
// 0, 0.5 and 1, the four rates, in calls of 1, 7, 16 and 64 frames, over noise, a tone
// and DC in turn, for 0.4 s each (the sines and sawtooths start high in the range, where
// the pairs that do not settle lie).
std::vector<SweepRow> sweepGrid()
{
    const classictest::Sweep sweeps[] = {
        {Shape::Sine, 0.1, 0.0f, 1.0f, 0.4}, {Shape::Sine, 0.5, 0.0f, 1.0f, 0.4}, {Shape::Sine, 1.0, 0.0f, 1.0f, 0.4},
        {Shape::Sine, 3.0, 0.0f, 1.0f, 0.4}, {Shape::Sine, 5.0, 0.0f, 1.0f, 0.4}, {Shape::Saw, 0.5, 0.0f, 1.0f, 0.6},
        {Shape::Saw, 2.0, 0.0f, 1.0f, 0.6},  {Shape::Walk, 0.002, 0.3f, 1.0f}, {Shape::Walk, 0.004, 0.3f, 1.0f},
    };
    const Feed feeds[] = {Feed::Noise, Feed::Tone, Feed::Dc};
    std::vector<SweepRow> rows;
    for (const classictest::Sweep& s : sweeps)
        for (float res : {0.8f, 1.0f})
            for (float typ : {0.0f, 0.5f, 1.0f})
                for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
                    for (int call : {1, 7, 16, 64})
                        rows.push_back({s, rate, call, res, typ, feeds[rows.size() % 3], 0.4});
    return rows;
}

// The plain build plays the whole grid; the sanitized build a seeded eighth of it.
TEST(ClassicSweeps, SweepsOverTheGridStayNearTheirHeldLevel)
{
    heldlevel::HeldCache cache;
    std::mt19937 draw(0x6a1du);
    for (const SweepRow& row : sweepGrid()) {
#if defined(__SANITIZE_ADDRESS__)
        if (draw() % 8u != 0)
            continue;
#endif
        expectNearHeld(row, cache);
    }
}

}  // namespace
