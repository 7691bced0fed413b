// The classic filter's f swept as a player's automation sweeps it (sines, sawtooths, random
// walks, set before every call, one clock a control period): an f set between clocks meets
// the dampings the last clock read, a pair that may not settle, and the stages' growth
// until the clock lifts the output no further than four times the loudest level of the
// values the sweep visits held, at every rate, call length and response, over noise, a
// tone and DC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "QLLib/effects/QLSwitchEnergy.h"
#include "tests/QLLib/effects/CallPatterns.h"

#include "tests/QLLib/filters/ClassicSweeps.h"

namespace {

using classictest::Feed;
using classictest::Shape;
using classictest::SweepRow;
using classictest::LawVerdict;
using classictest::judgeByLaw;
using classictest::jumpsLater;
using classictest::lawOnTheClocks;
using classictest::loudestOverTheJumpsFrames;

// The row's peak stays within four times the loudest held level of the f it visits (with
// a small slack where that level is near silence), whatever the input: a tone's or DC's part
// in the stages is no energy a switch adds, so no keep scales it (it once let a sweep over a
// tone ring 20 times its values held).
void expectNearHeld(const SweepRow& row, heldlevel::HeldCache& cache)
{
    // The held levels are played only as far as the bound needs them (all of them to print).
    const auto within = [](double peak, double held) { return peak <= heldlevel::kFew * held + 0.05; };
    // A tone's held level peaks sharply in f under full resonance: read on a fine grid.
    const int steps = row.feed == Feed::Tone ? 64 : 16;
    const classictest::SweepVerdict v = classictest::judgeSweep(
        row, cache, std::getenv("VYR2_PRINT_SWEEPS") ? nullptr : std::function<bool(double, double)>(within), steps);
    const double bound = heldlevel::kFew * v.held + 0.05;
    if (std::getenv("VYR2_PRINT_SWEEPS"))
        std::printf("shape %d %.3f, %.0f Hz, %d-frame calls, res %.1f, typ10 %.1f, feed %d: peak %.2f, held %.2f "
                    "(%.2fx), f %.3f..%.3f\n",
                    (int)row.sweep.shape, row.sweep.rate, row.sampleRate, row.call, row.res, row.typ, (int)row.feed,
                    v.peak, v.held, v.peak / v.held, v.least, v.most);
    EXPECT_LE(v.peak, bound) << "shape " << (int)row.sweep.shape << " at " << row.sweep.rate << ", " << row.sampleRate
                             << " Hz, " << row.call << "-frame calls, res " << row.res << ", typ10 " << row.typ
                             << ", feed " << (int)row.feed << ": peak " << v.peak << " against " << v.held
                             << " held (f " << v.least << ".." << v.most << ")";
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

namespace {

// A player's patterns of f, of resonance and of both played with the guards and as the law
// plays them (guards off), over noise, tones across the band, DC and impulses: where the law
// stays within four times the loudest of the values it visits held, the guards play no
// louder than the law (the peak of a run whose switches the guards kept may fall a little
// either side of the law's: within a seventh) and within that bound; where the law runs
// away, within four times that. Jumps are a lone move each (a quarter or a tenth of a second
// apart), and a sawtooth's reset is one: a jump's click over a tone depends on the tone's
// phase at the jump and on where in the control period it lands, and a jump whose pair would
// not settle or would stand next to the edge keeps the pair the stages run until the clock,
// so that it lands up to a period late. Every such row is judged by the loudest of its jumps
// played 0 to 15 frames later, with the guards and without: within a seventh of the law's
// loudest (+0.001) where the law stays within 64 times held (its clicks as the cutoff drops
// under full resonance over a low tone reach 17.5 times), else within a seventh of what the
// law plays with the same jumps on the clocks (on calls of a period, the jumps played 0 to
// 31 frames later: the clock a kept jump lands at among them) or four times held, the larger.
// Where the row's calls never land a jump on the clock, the law with the jumps on the clocks
// is the law's at that offset, and counts among them where it stays within 64 times held.
// (f and resonance jumped together on calls shorter than a period, their reading completed
// at once, played up to 4 times the law over its offsets, and where the law runs away up to
// 1.6 times what it plays with the jumps on the clocks.)
void expectNoLouderThanTheLaw(const SweepRow& row, heldlevel::HeldCache& cache, bool clockAmongOffsets = true)
{
    LawVerdict v = judgeByLaw(row, cache);
    const double bound = heldlevel::kFew * v.held + 0.05;
    // A sawtooth's reset is a jump.
    const bool jump = row.sweep.shape == Shape::Jump || row.sweep.shape == Shape::Saw;
    if (jump)
        v = loudestOverTheJumpsFrames(row, v);
    // Walks faster than a player (more than 0.02 a control period: 0.002 and 0.004 a frame on
    // 1-frame calls), whose switches within a period add no energy where the stages do not
    // follow their input (the pace keep), are held to the bound of their values held or to
    // the law's, the larger: 1 of the grid's 1,050 plays past 1.15 times the law, 1.33 times
    // (a walk of 0.004 at 22.05 kHz, res 1, typ10 1 over 55 Hz: 0.0629 against 0.0475), within
    // 0.39 times its values held. Every other row plays no louder than the law: its sines,
    // walks and ramps within 1.0 times, its jumps and sawtooths within 1.07 times (over the
    // jumps' frames).
    const bool fastWalk = row.sweep.shape == Shape::Walk && row.sweep.rate * 16.0 / std::min(row.call, 16) > 0.02;
    const bool lawRunsAway = jump && v.law > 64.0 * v.held;
    double onClocks = lawRunsAway ? lawOnTheClocks(row) : 0.0;
    if (std::getenv("VYR2_PRINT_SWEEPS"))
        std::printf("shape %d %.4f, moves %d (lag %d), %.0f Hz, %d-frame calls, res %.1f, f %.2f, typ10 %.1f, feed %d "
                    "%.0f: peak %.4g, law %.4g, held %.4g, on the clocks %.4g%s\n",
                    (int)row.sweep.shape, row.sweep.rate, (int)row.moves, row.resLag, row.sampleRate, row.call,
                    row.res, row.f, row.typ, (int)row.feed, row.feedParam, v.peak, v.law, v.held, onClocks,
                    fastWalk ? " (fast walk)" : "");
    const auto what = [&] {
        std::ostringstream o;
        o << "shape " << (int)row.sweep.shape << " at " << row.sweep.rate << " over " << row.sweep.lo << ".."
          << row.sweep.hi << " (phase " << row.sweep.phase << "), moves " << (int)row.moves << " (resonance "
          << row.resLag << " frames behind), " << row.sampleRate << " Hz, " << row.call << "-frame calls, res "
          << row.res << ", f " << row.f << ", typ10 " << row.typ << ", feed " << (int)row.feed << " "
          << row.feedParam << ", " << row.seconds << " s: peak " << v.peak << ", law " << v.law << ", held "
          << v.held << ", the law with the jumps on the clocks " << onClocks;
        return o.str();
    };
    const double law = 1.15 * v.law + 1e-3;
    if (fastWalk) {
        EXPECT_LE(v.peak, std::max(bound, law)) << what();
    } else if (jump) {
        double sound = law;
        // A kept jump lands on the clock, an offset the row's own calls may never land it at
        // (calls of 15 frames land a jump a frame before a clock): there the law plays what
        // it plays with the same jumps on the clocks, which counts among its offsets where it
        // stays within 64 times held too. It can only raise the bound, so it is played only
        // where the row's own offsets do not already pass.
        if (!lawRunsAway && clockAmongOffsets && v.peak > law) {
            onClocks = lawOnTheClocks(row);
            if (onClocks <= 64.0 * v.held)
                sound = std::max(law, 1.15 * onClocks + 1e-3);
        }
        EXPECT_LE(v.peak, lawRunsAway ? std::max(1.15 * onClocks + 1e-3, bound) : sound) << what();
    } else {
        if (v.law <= bound) {
            EXPECT_LE(v.peak, law) << what();
        }
        EXPECT_LE(v.peak, bound) << what();
    }
}

// The grid: sines (0.1 to 5 Hz over 0..1, 0.5 to 5 Hz over 0.4..1), sawtooths, walks, ramps
// up and down and jumps, of f (at res 0.8 and 1), of resonance (at f 0.5 and 0.85) and of
// both, at typ10 0, 0.5 and 1, over noise, tones of 55 Hz to 10 kHz, DC of 0.5 and -0.25 and
// impulses, at the four rates in calls of 1, 7, 16 and 64 frames and of a length of 2 to 15
// drawn for each row, a second each.
std::vector<SweepRow> lawGrid()
{
    const classictest::Sweep sweeps[] = {
        {Shape::Sine, 0.1, 0.0f, 1.0f, 0.4}, {Shape::Sine, 0.5, 0.0f, 1.0f, 0.4}, {Shape::Sine, 1.0, 0.0f, 1.0f, 0.4},
        {Shape::Sine, 3.0, 0.0f, 1.0f, 0.4}, {Shape::Sine, 5.0, 0.0f, 1.0f, 0.4}, {Shape::Sine, 0.5, 0.4f, 1.0f},
        {Shape::Sine, 2.0, 0.4f, 1.0f},      {Shape::Sine, 5.0, 0.4f, 1.0f},      {Shape::Saw, 0.5, 0.0f, 1.0f, 0.6},
        {Shape::Saw, 2.0, 0.4f, 1.0f},       {Shape::Saw, 2.0, 1.0f, 0.4f},      {Shape::Walk, 0.0005, 0.3f, 1.0f},
        {Shape::Walk, 0.002, 0.3f, 1.0f},
        {Shape::Walk, 0.004, 0.3f, 1.0f},    {Shape::Walk, 0.0005, 0.4f, 1.0f},  {Shape::Ramp, 1.0, 0.0f, 1.0f},
        {Shape::Ramp, 1.0, 1.0f, 0.0f},      {Shape::Ramp, 0.5, 0.4f, 1.0f},     {Shape::Jump, 4.0, 0.2f, 0.9f},
        {Shape::Jump, 10.0, 0.4f, 1.0f},
    };
    const struct {
        Feed feed;
        float param;
    } feeds[] = {{Feed::Noise, 0.0f}, {Feed::Tone, 55.0f},   {Feed::Tone, 220.0f}, {Feed::Tone, 1000.0f},
                 {Feed::Tone, 4000.0f}, {Feed::Tone, 10000.0f}, {Feed::Dc, 0.5f},    {Feed::Dc, -0.25f},
                 {Feed::Impulses, 0.02f}};
    // What the sweep moves: f at res 0.8 and 1, resonance at f 0.5 and 0.85, or both.
    const struct {
        classictest::Moves moves;
        float res, f;
    } moved[] = {{classictest::Moves::F, 0.8f, 1.0f},
                 {classictest::Moves::F, 1.0f, 1.0f},
                 {classictest::Moves::Res, 1.0f, 0.5f},
                 {classictest::Moves::Res, 1.0f, 0.85f},
                 {classictest::Moves::Both, 1.0f, 1.0f}};
    std::vector<SweepRow> rows;
    for (const classictest::Sweep& s : sweeps)
        for (const auto& feed : feeds)
            for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
                for (int call : {1, 7, 0, 16, 64})
                    for (const auto& m : moved)
                        for (float typ : {0.0f, 0.5f, 1.0f})
                            if (feed.feed != Feed::Tone || feed.param < 0.45f * rate) {
                                // 0: a length of 2 to 15 frames drawn for the row.
                                const int length = call > 0 ? call : 2 + (int)((rows.size() * 2654435761u >> 7) % 14u);
                                rows.push_back({s, rate, length, m.res, typ, feed.feed, 1.0, feed.param, m.moves, m.f});
                            }
    return rows;
}

// The rows a sweep once rang loud on: the keep for f moved within a period scaled the
// states that held a tone or DC (0.5 and 2 Hz sines over 0.4..1 on a 220 Hz tone peaked at
// 22 times the loudest f held, 22.05 kHz, typ10 1, 7-frame calls, where the law plays 1.0
// times; a walk on DC and a 5 Hz sine on DC rang up to 6.2 and 9.5), now the law's own peak.
// Then a seeded draw of the grid (the whole grid with VYR2_CALL_PATTERNS=alone, as
// scripts/call-patterns.sh runs it), and a seeded few of its rows for 20 s.
TEST(ClassicSweeps, APlayersPatternsOnAnyInputPlayNoLouderThanTheLawWholeContract)
{
    heldlevel::HeldCache cache;
    const SweepRow known[] = {
        {{Shape::Sine, 0.5, 0.4f, 1.0f}, 22050.0f, 7, 1.0f, 1.0f, Feed::Tone, 1.0},
        {{Shape::Sine, 2.0, 0.4f, 1.0f}, 22050.0f, 7, 1.0f, 1.0f, Feed::Tone, 1.0},
        {{Shape::Sine, 0.5, 0.4f, 1.0f}, 22050.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0},
        {{Shape::Sine, 2.0, 0.4f, 1.0f}, 22050.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0},
        {{Shape::Walk, 0.0005, 0.4f, 1.0f}, 44100.0f, 7, 1.0f, 0.5f, Feed::Tone, 1.0},
        {{Shape::Walk, 0.0005, 0.4f, 1.0f}, 44100.0f, 7, 1.0f, 0.5f, Feed::Dc, 1.0},
        {{Shape::Sine, 5.0, 0.4f, 1.0f}, 44100.0f, 7, 1.0f, 0.5f, Feed::Dc, 1.0},
        {{Shape::Sine, 5.0, 0.4f, 1.0f}, 22050.0f, 7, 1.0f, 0.5f, Feed::Dc, 1.0},
    };
    for (const SweepRow& row : known) {
        const LawVerdict v = judgeByLaw(row, cache);
        EXPECT_LE(v.peak, 1.01 * v.law + 1e-3) << "shape " << (int)row.sweep.shape << " at " << row.sweep.rate << ", "
                                               << row.sampleRate << " Hz, " << row.call << "-frame calls, feed "
                                               << (int)row.feed << ": peak " << v.peak << ", law " << v.law
                                               << ", held " << v.held;
        expectNoLouderThanTheLaw(row, cache);
    }
    const std::vector<SweepRow> grid = lawGrid();
    const bool whole = fxtest::eachValueAlone();
    std::mt19937 draw(0x1a3du);
    // The sanitized build plays a quarter of the draws.
#if defined(__SANITIZE_ADDRESS__)
    const size_t drawn = 100, drawnLong = 2;
#else
    const size_t drawn = 400, drawnLong = 8;
#endif
    for (size_t k = 0; k < (whole ? grid.size() : drawn); ++k)
        expectNoLouderThanTheLaw(whole ? grid[k] : grid[draw() % grid.size()], cache);
    // Rows played for 20 s, where a slow sine's loudest part comes late (of 600 seeded rows
    // of the grid's kinds played so, 74 peaked past 1.2 times their first second's peak, up
    // to 168 times; the guards within 1.002 times the law throughout).
    std::mt19937 longDraw(0x20u);
    for (size_t k = 0; k < drawnLong; ++k) {
        SweepRow row = grid[longDraw() % grid.size()];
        row.seconds = 20.0;
        expectNoLouderThanTheLaw(row, cache);
    }
}

}  // namespace

namespace {

// Where the reach of f passes the point where the law's own f jumps (f 0.833 at 22.05 kHz,
// 0.725 to 1 at res 1), and where resonance jumps between 0 and 1 at a high f, the
// coefficients' first frame runs the new f with the damping before. Over a tone that frame
// is the stage following its input; the new damping formed into `high` for it threw the
// stages off the tone and rang them at full resonance: a 6 Hz sine of f over 0.4..1 on a
// 110 Hz tone (typ10 0.75, 64-frame calls, f set at the clock) peaked at 0.549 against the
// law's 0.192 and 0.123 held, the loudest late in its 20 s; resonance jumped every 0.1 s at
// f 0.85 over tones at 44.1 and 48 kHz played 1.16 to 1.55 times the law, and f and
// resonance jumped together between 0.4 and 1 over a 110 Hz tone at 48 kHz 10.8 times.
TEST(ClassicSweeps, TheFirstFrameOfASwitchOverAToneFollowsTheLaw)
{
    heldlevel::HeldCache cache;
    std::vector<SweepRow> rows = {
        {{Shape::Sine, 6.0, 0.4f, 1.0f}, 22050.0f, 64, 1.0f, 0.75f, Feed::Tone, 20.0, 110.0f},
        {{Shape::Sine, 3.0, 0.4f, 1.0f}, 22050.0f, 16, 1.0f, 1.0f, Feed::Tone, 2.0, 220.0f},
        {{Shape::Sine, 8.0, 0.4f, 1.0f}, 22050.0f, 32, 1.0f, 0.5f, Feed::Tone, 2.0, 110.0f},
        {{Shape::Jump, 10.0, 0.4f, 1.0f}, 48000.0f, 16, 1.0f, 0.5f, Feed::Tone, 1.0, 110.0f, classictest::Moves::Both},
    };
    for (float rate : {44100.0f, 48000.0f})
        for (float tone : {110.0f, 220.0f, 1000.0f, 12282.0f})  // the last at the cutoff, 20000 x 0.85^3
            for (float typ : {0.5f, 1.0f})
                for (int call : {1, 7, 16, 64})
                    rows.push_back({{Shape::Jump, 10.0, 0.0f, 1.0f}, rate, call, 1.0f, typ, Feed::Tone, 1.0, tone,
                                    classictest::Moves::Res, 0.85f});
    for (const SweepRow& row : rows)
        expectNoLouderThanTheLaw(row, cache);
}

}  // namespace

namespace {

// A player's moves set on calls shorter than a control period switch the stages within a
// period of the switch before. Such switches were all kept from adding energy (read about
// the input's part), which over a tone scales the band the tone drives and rings the stages:
// walks of f across the point where the law's f jumps, at 22.05 kHz on 1- and 7-frame calls,
// played up to 2.7 times the law, and a sawtooth's reset, a sine or a walk of f, of
// resonance or of both over tones at 44.1 to 96 kHz 1.2 to 2.8 times. Only values flipped (a
// jump after a jump) or moved faster than a player are kept so now, the latter only where the
// stages do not follow their input; the rest spend the credit and play the law. A move whose pair would not settle and whose growth until the
// clock the credit cannot pay had its reading completed at once, its damping ahead of the
// law's (the first walk at typ10 1: 2.61 against the law's 2.20; the 5 Hz sine over noise:
// 114 against 93.4); it keeps the f the stages ran until the clock now.
TEST(ClassicSweeps, APlayersMovesOnShortCallsPlayTheLaw)
{
    using classictest::Moves;
    heldlevel::HeldCache cache;
    const SweepRow rows[] = {
        {{Shape::Walk, 0.0005, 0.3f, 1.0f}, 22050.0f, 1, 1.0f, 0.5f, Feed::Tone, 1.0, 4000.0f},
        {{Shape::Walk, 0.0005, 0.3f, 1.0f}, 22050.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0, 4000.0f},
        {{Shape::Walk, 0.004, 0.3f, 1.0f}, 22050.0f, 7, 1.0f, 1.0f, Feed::Tone, 1.0, 1000.0f},
        {{Shape::Walk, 0.002, 0.0f, 1.0f}, 22050.0f, 7, 1.0f, 1.0f, Feed::Tone, 1.0, 1000.0f},
        {{Shape::Sine, 8.0, 0.4f, 1.0f}, 22050.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0, 110.0f},
        {{Shape::Sine, 5.0, 0.4f, 1.0f}, 22050.0f, 7, 1.0f, 1.0f, Feed::Noise, 1.0},
        {{Shape::Sine, 6.0, 0.4f, 1.0f}, 44100.0f, 1, 1.0f, 0.75f, Feed::Tone, 1.0, 10000.0f, Moves::Res, 1.0f},
        {{Shape::Saw, 0.5, 1.0f, 0.0f, 0.6}, 44100.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0, 4000.0f, Moves::Res, 1.0f},
        {{Shape::Saw, 2.0, 1.0f, 0.4f}, 48000.0f, 7, 0.8f, 1.0f, Feed::Tone, 1.0, 220.0f, Moves::Res, 0.95f},
        {{Shape::Sine, 0.5, 0.0f, 1.0f, 0.4}, 44100.0f, 7, 0.8f, 0.25f, Feed::Tone, 1.0, 4000.0f, Moves::Both},
        {{Shape::Saw, 2.0, 1.0f, 0.4f}, 48000.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0, 55.0f, Moves::Both},
        {{Shape::Saw, 2.0, 1.0f, 0.4f}, 48000.0f, 1, 1.0f, 0.75f, Feed::Tone, 1.0, 220.0f, Moves::Both},
        {{Shape::Saw, 2.0, 1.0f, 0.4f}, 44100.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0, 55.0f, Moves::Both},
        {{Shape::Saw, 2.0, 1.0f, 0.4f}, 96000.0f, 1, 1.0f, 0.75f, Feed::Tone, 1.0, 220.0f, Moves::Both},
        // f and resonance jumped together at the clock over a low tone: `high` kept for the
        // first frame, as the law plays it.
        {{Shape::Jump, 4.0, 0.2f, 0.9f}, 44100.0f, 16, 1.0f, 0.5f, Feed::Tone, 1.0, 55.0f, Moves::Both},
        {{Shape::Jump, 4.0, 0.2f, 0.9f}, 44100.0f, 64, 1.0f, 1.0f, Feed::Tone, 1.0, 55.0f, Moves::Both},
        // f and resonance jumped together (their pair completed at once).
        {{Shape::Jump, 10.0, 0.0f, 1.0f}, 22050.0f, 7, 1.0f, 1.0f, Feed::Tone, 1.0, 1000.0f, Moves::Both},
        {{Shape::Jump, 10.0, 0.0f, 1.0f}, 22050.0f, 7, 1.0f, 1.0f, Feed::Tone, 1.0, 220.0f, Moves::Both},
        {{Shape::Jump, 4.0, 0.2f, 0.9f}, 22050.0f, 7, 1.0f, 1.0f, Feed::Tone, 1.0, 4000.0f, Moves::Both},
    };
    for (const SweepRow& row : rows)
        expectNoLouderThanTheLaw(row, cache);
    // Walks faster than a player (0.002 a frame): where the stages follow a tone, the keep
    // leaves them as the law plays them (kept, 0.403 against the law's 0.167 over 220 Hz and
    // 1.81 against 0.759 over 1 kHz).
    const SweepRow fast[] = {
        {{Shape::Walk, 0.002, 0.3f, 1.0f}, 22050.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0, 220.0f},
        {{Shape::Walk, 0.002, 0.3f, 1.0f}, 22050.0f, 1, 1.0f, 1.0f, Feed::Tone, 1.0, 1000.0f},
    };
    for (const SweepRow& row : fast) {
        const LawVerdict v = judgeByLaw(row, cache);
        EXPECT_LE(v.peak, 1.15 * v.law + 1e-3) << "a walk of " << row.sweep.rate << " over " << row.feedParam
                                               << " Hz: peak " << v.peak << ", law " << v.law;
    }
}

}  // namespace

namespace {

// `drawn` of the rows drawn from `seed` (the sanitized build a fifth of them), every row with
// VYR2_CALL_PATTERNS=alone, each held to expectNoLouderThanTheLaw.
void expectDrawnRowsNoLouderThanTheLaw(const std::vector<SweepRow>& rows, uint32_t seed, size_t drawn,
                                       heldlevel::HeldCache& cache)
{
#if defined(__SANITIZE_ADDRESS__)
    drawn /= 5;
#endif
    const bool whole = fxtest::eachValueAlone();
    std::mt19937 draw(seed);
    for (size_t k = 0; k < (whole ? rows.size() : drawn); ++k)
        expectNoLouderThanTheLaw(whole ? rows[k] : rows[draw() % rows.size()], cache);
}

// f and resonance jumped together on calls of every length, alone, repeated or as a sawtooth's
// reset, also in the first control
// period after the filter starts (the sawtooth's first reset, a jump out of the starting
// values), over tones across the band, at the four rates: every row judged by its jumps at
// every offset from the clock against the law (expectNoLouderThanTheLaw). Their reading
// completed at once, such jumps played up to 4 times the law over the offsets (a sawtooth
// 1 -> 0.4 at 2 Hz over 220 Hz at 44.1 kHz on 14-frame calls: 2.53 against 0.620), and
// where the law runs away up to 1.6 times what it plays with the jumps on the clocks (the
// same over 1 kHz on 1-frame calls: 7.57 against 4.64); a jump in the first period after a
// start, from a credit of nothing, 1.76 times the law on calls of a period (over 220 Hz at
// 48 kHz: 1.36 against 0.773). The plain build plays a seeded draw (the sanitized build a
// fifth of it), scripts/call-patterns.sh every row.
TEST(ClassicSweeps, JumpsBetweenClocksPlayNoLouderThanTheLawAtEveryOffsetWholeContract)
{
    using classictest::Moves;
    heldlevel::HeldCache cache;
    const classictest::Sweep sweeps[] = {
        {Shape::Jump, 10.0, 0.2f, 1.0f}, {Shape::Jump, 4.0, 0.2f, 0.9f}, {Shape::Saw, 2.0, 1.0f, 0.4f},
        // Out of the starting values within the first period.
        {Shape::Jump, 4.0, 0.2f, 0.9f, 1.0},
    };
    std::vector<SweepRow> rows;
    for (const classictest::Sweep& s : sweeps)
        for (float typ : {0.5f, 1.0f})
            for (float tone : {55.0f, 220.0f, 1000.0f})
                for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
                    for (int call = 1; call <= 16; ++call)
                        rows.push_back({s, rate, call, 1.0f, typ, Feed::Tone, 1.0, tone, Moves::Both, 1.0f});
    expectDrawnRowsNoLouderThanTheLaw(rows, 0x79u, 120, cache);
}

// f flipped by a little more than a jump (0.05 to 0.06) 200 to 1,000 times a second on calls
// of 1 to 7 frames, where the pairs settle: the guards play the law bit for bit (the flips'
// pairs stand far from the edge and the credit pays them). Switches read as jumps only past
// four times kPacedMove lost the law's bits on such rows (65 of 1,024). At 22.05 kHz an f of
// 0.74 to 0.87 meets the point where the law's own f jumps, whose pairs do not settle: those
// reaches are drawn again.
TEST(ClassicSweeps, FlipsOfFJustPastAJumpPlayTheLawBitForBit)
{
    std::mt19937 draw(0xf11bu);
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const Feed feeds[] = {Feed::Noise, Feed::Tone, Feed::Dc};
    const float tones[] = {55.0f, 220.0f, 1000.0f, 4000.0f};
#if defined(__SANITIZE_ADDRESS__)
    const int count = 40;
#else
    const int count = 200;
#endif
    for (int k = 0; k < count;) {
        const float lo = 0.1f + 0.85f * (float)(draw() % 1000u) / 1000.0f;
        const float hi = std::min(1.0f, lo + 0.05f + 0.01f * (float)(draw() % 100u) / 100.0f);
        SweepRow row{{Shape::Jump, 200.0 + (double)(draw() % 801u), lo, hi}, rates[draw() % 4u],
                     1 + (int)(draw() % 7u), (draw() & 1u) ? 1.0f : 0.8f, 0.25f * (float)(draw() % 5u),
                     feeds[draw() % 3u], 0.5, 0.0f};
        if (row.feed == Feed::Tone)
            row.feedParam = tones[draw() % 4u];
        if (row.sampleRate == 22050.0f && hi > 0.74f && lo < 0.87f)
            continue;
        ++k;
        const classictest::SweepVerdict guarded = classictest::playSweep(row), law = classictest::playSweep(row, false, true);
        EXPECT_EQ(guarded.hash, law.hash) << "f flipped " << lo << " <-> " << hi << " " << row.sweep.rate
                                          << " times a second, " << row.sampleRate << " Hz, " << row.call
                                          << "-frame calls, res " << row.res << ", typ10 " << row.typ << ", feed "
                                          << (int)row.feed << " " << row.feedParam << ": peak " << guarded.peak
                                          << ", law " << law.peak;
    }
}

}  // namespace

namespace {

// f and resonance on lanes of their own, resonance 3 to 9 frames behind f (drawn per row):
// jumps, and sawtooths from their start and from mid-cycle, on calls of every length, in the
// band-pass mix and the high-pass over tones, held over every pair of the two reaches. A jump
// of one value within a control period of a jump of the other was kept from adding energy as
// values flipped are (where the sawtooth, moving on, took the other value back by a hair): the
// stages scaled over a tone clicked, up to 8.6 times the law (a sawtooth 1 -> 0.4 at 2 Hz over
// 220 Hz at 44.1 kHz on 15-frame calls, resonance 8 frames behind: 2.09 against 0.241); 187
// of the 768 high-pass rows below played past the bound so, 127 with a jump kept until the
// clock. A flip turns a value back that the jump before moved past kPacedMove now. A jump
// whose pair stands next to the edge a frame before a clock runs it, as the law does: kept
// until the clock instead, the sawtooths' resets on 15-frame calls at 96 kHz in the band-pass
// mix clicked at twice the law over the offsets their calls land them at (over 1 kHz,
// resonance 4 frames behind: 1.68 against 0.77), as loud as the law with the jumps on the
// clocks. A jump kept until the clock further off plays there what the law plays with the
// same jumps on the clocks, in the band-pass mix up to 2.3 times the law over the offsets its
// calls land it at (0.282 against 0.123 over 55 Hz at 48 kHz on 8-frame calls, resonance 9
// frames behind).
TEST(ClassicSweeps, JumpsOnLanesOfTheirOwnPlayNoLouderThanTheLawAtEveryOffsetWholeContract)
{
    using classictest::Moves;
    heldlevel::HeldCache cache;
    const classictest::Sweep sweeps[] = {
        {Shape::Jump, 10.0, 0.2f, 1.0f},
        {Shape::Jump, 4.0, 0.2f, 0.9f},
        {Shape::Saw, 2.0, 1.0f, 0.4f},
        {Shape::Saw, 2.0, 1.0f, 0.4f, 0.5},
    };
    std::vector<SweepRow> rows;
    std::mt19937 lags(11u);
    for (const classictest::Sweep& s : sweeps)
        for (float typ : {1.0f, 0.5f})
            for (float tone : {55.0f, 220.0f, 1000.0f})
                for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
                    for (int call = 1; call <= 16; ++call) {
                        SweepRow row{s, rate, call, 1.0f, typ, Feed::Tone, 1.0, tone, Moves::Both, 1.0f};
                        row.resLag = 3 + (int)(lags() % 7u);
                        rows.push_back(row);
                    }
    // The row that clicked loudest.
    SweepRow known{{Shape::Saw, 2.0, 1.0f, 0.4f, 0.5}, 44100.0f, 15, 1.0f, 1.0f, Feed::Tone, 1.0, 220.0f, Moves::Both, 1.0f};
    known.resLag = 8;
    expectNoLouderThanTheLaw(known, cache);
    // Resets a frame before a clock, judged by the offsets their own calls land them at.
    const struct {
        float tone;
        int lag;
    } resets[] = {{55.0f, 4}, {220.0f, 3}, {1000.0f, 4}};
    for (const auto& r : resets) {
        SweepRow row{{Shape::Saw, 2.0, 1.0f, 0.4f}, 96000.0f, 15, 1.0f, 0.5f, Feed::Tone, 1.0, r.tone, Moves::Both, 1.0f};
        row.resLag = r.lag;
        expectNoLouderThanTheLaw(row, cache, false);
    }
    expectDrawnRowsNoLouderThanTheLaw(rows, 0x1a9eu, 100, cache);
}

}  // namespace

namespace {

// Resonance flipped between two high values every 11 to 22 frames at a high f, on calls of a
// few frames, over low tones: each flip is a jump whose pair stands next to the edge, and a
// call of a frame or two ends long before the clock. Judged by its own frames, such a pair
// passed as quiet and ran on through the calls after it until the clock, ringing at the
// Nyquist frequency: res 0.90 <-> 1.0 at f 0.734 every 11 frames over 120 Hz at 22.05 kHz on
// 3-frame calls played 0.444 against the law's 0.223 (the guards 0.172), res 0.918 <-> 1.0 at
// f 0.746 every 20 frames over 106 Hz on 1-frame calls 0.425 against 0.268 (the guards 0.241),
// over the flips played 0 to 15 frames later. On calls of 5 and 8 frames both play the same.
TEST(ClassicSweeps, ResonanceFlippedNextToTheEdgeOnShortCallsPlaysNoLouderThanTheLaw)
{
    using classictest::Moves;
    heldlevel::HeldCache cache;
    const struct {
        int every;  // frames between flips
        float lo, hi, f, typ, tone;
    } flips[] = {{11, 0.9011f, 0.9982f, 0.734f, 0.378f, 119.9f}, {20, 1.0f, 0.9178f, 0.7464f, 0.261f, 106.2f}};
    for (const auto& fl : flips)
        for (int call : {1, 3, 5, 8}) {
            const SweepRow row{{Shape::Jump, 22050.0 / fl.every, fl.lo, fl.hi}, 22050.0f, call, 1.0f, fl.typ,
                               Feed::Tone, 0.25, fl.tone, Moves::Res, fl.f};
            expectNoLouderThanTheLaw(row, cache);
        }
}

}  // namespace

namespace {

// f and resonance on lanes of their own (resonance 5 to 12 frames behind) jumped by a little
// more than a player's pace (0.04 to 0.07 each: squares, flips and a sawtooth's reset) near
// the top of both reaches, in the high-pass, over tones and noise: each jump's pair would not
// settle or would stand next to the edge, and is kept until the clock. Read as jumps only past
// four times kPacedMove, such jumps had their reading completed at once and played past the
// law over their offsets: 0.980 against the law's 0.583 (0.921 <-> 0.99 at 48 kHz on 5-frame
// calls over 4,965 Hz), 0.991 against 0.473 (flips 1,500 times a second at 22.05 kHz on
// 13-frame calls over 3,005 Hz), a sawtooth's reset 0.95 -> 1 2.61 against 1.74 (44.1 kHz,
// 1-frame calls, over 9.4 kHz), 0.781 against 0.651 (44.1 kHz, 10-frame calls, over 6.88 kHz)
// and 19.2 against 15.2 over noise (22.05 kHz, 3-frame calls).
TEST(ClassicSweeps, JumpsJustPastAPlayersPaceOnLanesOfTheirOwnPlayNoLouderThanTheLaw)
{
    using classictest::Moves;
    heldlevel::HeldCache cache;
    const struct {
        classictest::Sweep sweep;
        float sampleRate;
        int call, lag;
        Feed feed;
        float tone;
    } jumps[] = {
        {{Shape::Jump, 302.65, 0.921f, 0.99f, 0.025}, 48000.0f, 5, 10, Feed::Tone, 4965.0f},
        {{Shape::Jump, 1500.0, 0.843f, 0.788f, 0.18}, 22050.0f, 13, 7, Feed::Tone, 3005.0f},
        {{Shape::Saw, 4.77, 1.0f, 0.95f, 0.88}, 44100.0f, 1, 5, Feed::Tone, 9400.0f},
        {{Shape::Jump, 1313.0, 0.875f, 0.946f, 0.96}, 44100.0f, 10, 10, Feed::Tone, 6880.0f},
        {{Shape::Jump, 25.3, 0.785f, 0.827f, 0.756}, 22050.0f, 3, 12, Feed::Noise, 0.0f},
    };
    for (const auto& j : jumps) {
        SweepRow row{j.sweep, j.sampleRate, j.call, 1.0f, 1.0f, j.feed, 0.25, j.tone, Moves::Both, 1.0f};
        row.resLag = j.lag;
        expectNoLouderThanTheLaw(row, cache);
    }
}

}  // namespace

namespace {

// f and resonance on lanes of their own (resonance 5 frames behind) reset from a low value to
// a high one at 96 kHz in the low-pass and band-pass mix, over tones, on calls that land the
// resets a few frames before a clock: each reset's pair stands next to the edge, and where its
// ringing cannot build over the frames left until the clock the guards run it as the law does.
// Its ringing judged over one frame more than are left, such resets were kept until the clock
// and clicked there: a sawtooth 1 -> 0.39 at 3.3 Hz on 15-frame calls over 1,187 Hz played
// 2.07 against the law's 0.939, jumps 0.968 <-> 0.305 on 3-frame calls over 742.5 Hz 0.479
// against 0.397. Judged by the offsets the rows' own calls land the resets at.
TEST(ClassicSweeps, ResetsNextToTheEdgeJustBeforeAClockPlayNoLouderThanTheLaw)
{
    using classictest::Moves;
    heldlevel::HeldCache cache;
    const struct {
        classictest::Sweep sweep;
        int call;
        float tone;
    } resets[] = {
        {{Shape::Saw, 3.3, 1.0f, 0.39f, 0.8265}, 15, 1187.0f},
        {{Shape::Jump, 18.61, 0.968f, 0.305f, 0.0974}, 3, 742.5f},
    };
    for (const auto& r : resets) {
        SweepRow row{r.sweep, 96000.0f, r.call, 1.0f, 0.25f, Feed::Tone, 0.25, r.tone, Moves::Both, 1.0f};
        row.resLag = 5;
        expectNoLouderThanTheLaw(row, cache, false);
    }
}

}  // namespace

namespace {

// Values flipped between two settings on every call (of 1 and of 3 frames), over a tone,
// after a stay of half a second and at once: each flip turns back the jump before it within
// a control period, and adds no energy to the stages. Taken for a jump that moves on instead
// (spending the credit as a player's move does), the flips rang the stages: f flipped
// 0.9088 <-> 0.7137 at full resonance over 1.1 kHz at 48 kHz (the law runs away, to 5e37)
// played 3.47 against 0.461 held, and f 0.594 <-> 0.819 with resonance 0.957 <-> 0.943 over
// 8 kHz at 44.1 kHz 9.17 (the law's own) against 1.84. Each stays within four times the
// louder setting held (1.05 and 5.61).
TEST(ClassicSweeps, ValuesFlippedOnEveryCallStayNearTheirSettingsHeld)
{
    const struct {
        float rate;
        int call;
        double stay;  // seconds at the first setting before the flips
        float f[2], res[2], typ, tone;
    } rows[] = {
        {48000.0f, 1, 0.5, {0.9088f, 0.7137f}, {1.0f, 1.0f}, 0.187f, 1103.6f},
        {44100.0f, 3, 0.0, {0.594f, 0.8193f}, {0.9573f, 0.9432f}, 0.0f, 7982.8f},
    };
    const heldlevel::Maker make = [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); };
    for (const auto& row : rows) {
        const int stay = (int)std::lround(row.stay * row.rate), frames = stay + (int)std::lround(0.5 * row.rate);
        std::vector<float> inL, inR;
        classictest::feedOf(Feed::Tone, row.rate, frames, inL, inR, row.tone);
        std::vector<float> l = inL, r = inR;
        flttest::TimeBase tb(row.rate);
        QLVYRClassic fx(1, tb.info, nullptr);
        fx.prepare();
        fx.setParameter(1, row.typ);
        fx.setdrywet(1.0f);
        for (int at = 0; at < frames;) {
            if (at % row.call == 0) {
                const int side = at < stay ? 0 : (at - stay) / row.call % 2;
                fx.setParameter(0, row.f[side]);
                fx.setParameter(2, row.res[side]);
            }
            if (at % 16 == 0)
                fx.clock();
            const int n = std::min({frames - at, row.call - at % row.call, 16 - at % 16});
            fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
            at += n;
        }
        const double peak = fxtest::peakOf(l, r);
        double held = 0.0;
        for (int side : {0, 1})
            held = std::max(held, heldlevel::heldLevelOf(make, row.rate,
                                                         {{-1, 1.0f}, {0, row.f[side]}, {1, row.typ}, {2, row.res[side]}},
                                                         inL, inR));
        EXPECT_LE(peak, heldlevel::kFew * held + 0.05)
            << "f " << row.f[0] << " <-> " << row.f[1] << ", resonance " << row.res[0] << " <-> " << row.res[1]
            << " on " << row.call << "-frame calls at " << row.rate << " Hz over " << row.tone << " Hz: peak " << peak
            << ", held " << held;
        if (std::getenv("VYR2_PRINT_SWEEPS"))
            std::printf("flips at %.0f Hz: peak %.4g held %.4g\n", row.rate, peak, held);
    }
}

}  // namespace
