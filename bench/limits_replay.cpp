// Plays the rows behind the figures LIMITS.md gives for this tree and prints each figure as the
// text quotes it, one line a figure, labelled with its section:
//
//   bench_limits_replay [SECTION...]     the sections named, in the order listed; none: all
//   bench_limits_replay --help           the sections, what each plays and about how long
//
// An unknown name prints the list on standard error and exits with status 2, before anything
// plays. "Without guards" is the class's law as this tree plays it with its guards off (the
// classic filter's QLSwitchGuards::playLaw, the band-pass's law of DirectBandPassLaw.h, the
// analog filter with its bound lifted, heardGain); figures of other trees are not played here
// (LIMITS.md marks them as recorded). Every input is of peak 0.5 (a sine, or noise; impulses
// of 1) unless a line says otherwise.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BandDraws.h"
#include "bench/limits/BandPassLimits.h"
#include "bench/limits/BandpassNow.h"
#include "bench/limits/ClassicAnalogLimits.h"
#include "bench/limits/DelayLimits.h"
#include "bench/limits/LimitsReplay.h"
#include "bench/limits/ModeLimits.h"
#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/filters/ClassicSweeps.h"
#include "tests/QLLib/filters/FilterSubjects.h"
#include "tests/QLLib/filters/DirectBandPassLaw.h"

namespace {

using limitsreplay::fmt;
using limitsreplay::say;
using limitsreplay::searchedLastSecond;
using limitsreplay::subjectOf;
using limitsreplay::lastSecond;
using classictest::Feed;
using classictest::Moves;
using classictest::Shape;
using classictest::SweepRow;
using classictest::playSweep;

// f and resonance jumped together between `lo` and `hi`, `perSecond` jumps a second (a
// jump on every multiple of 1/perSecond s, `phase` of a jump's spacing later), over a tone.
SweepRow jumpsRow(float rate, int call, float typ, float hz, double perSecond, float lo = 0.0f, float hi = 1.0f,
                  double phase = 0.0, double seconds = 1.0)
{
    SweepRow row{{Shape::Jump, perSecond, lo, hi, phase}, rate, call, 1.0f, typ, Feed::Tone, seconds, hz, Moves::Both};
    return row;
}

// The loudest of the row with its jumps played 0 to 15 frames later (with the guards, or
// without them), each jump set before the call it lands in.
double overTheOffsets(const SweepRow& row, bool law)
{
    double peak = 0.0;
    for (int frames = 0; frames < 16; ++frames)
        peak = std::max(peak, playSweep(classictest::jumpsLater(row, frames), false, law).peak);
    return peak;
}

// With the guards, against the filter without guards with each jump landing at its own clock
// or the next: for each offset of the jumps (0 to 15 frames later), the row as played against
// the same jumps on calls of a control period (each set at the clock at or after it); the
// offset where the ratio is the largest.
struct AtClock {
    double peak = 0.0, law = 1.0;
    int offset = 0;
};

AtClock againstItsClock(const SweepRow& row)
{
    SweepRow onClocks = row;
    onClocks.call = 16;
    AtClock worst;
    for (int frames = 0; frames < 16; ++frames) {
        const double peak = playSweep(classictest::jumpsLater(row, frames)).peak;
        const double law = playSweep(classictest::jumpsLater(onClocks, frames), false, true).peak;
        if (peak / law > worst.peak / worst.law)
            worst = {peak, law, frames};
    }
    return worst;
}

// The louder of the row's two ends held (16-frame calls).
double endsHeld(const SweepRow& row)
{
    double held = 0.0;
    for (float v : {row.sweep.lo, row.sweep.hi}) {
        SweepRow still = row;
        still.sweep = {Shape::Jump, 0.0, v, v, 0.0};
        still.call = 16;
        held = std::max(held, playSweep(still).peak);
    }
    return held;
}

std::string typName(float typ) { return fmt("%g", typ); }

// ---- The classic filter: f and resonance jumped together between 0 and 1 ----------------

void classicOwnKind()
{
    const char* s = "classic: jumped together between 0 and 1";
    // 48 kHz, typ10 0, ten jumps a second over 2 kHz, each call length of 1 to 15 frames.
    for (int call : {1, 2, 8}) {
        const SweepRow row = jumpsRow(48000.0f, call, 0.0f, 2000.0f, 10.0);
        const AtClock w = againstItsClock(row);
        say(s, fmt("48 kHz, typ10 0, 1 <-> 0 ten times a second over 2 kHz, %d-frame calls: %.2f times without "
                   "guards with each jump at its own clock or the next (%.2f against %.2f, the jumps %d frames "
                   "after the multiples of 0.1 s); over every offset %.2f",
                   call, w.peak / w.law, w.peak, w.law, w.offset, overTheOffsets(row, false)));
    }
}

// The filter without guards with the same jumps on the clocks over tones 1 to 7 Hz either
// side of a row's own: the loudest, against the same at the row's tone.
void classicNearTones(const SweepRow& row, const char* name)
{
    const char* s = "classic: jumped together between 0 and 1, tones nearby";
    double most = 0.0;
    float at = row.feedParam;
    for (int d = -7; d <= 7; ++d) {
        if (d == 0)
            continue;
        SweepRow near = row;
        near.feedParam = row.feedParam + (float)d;
        const double law = classictest::lawOnTheClocks(near);
        if (law > most)
            most = law, at = near.feedParam;
    }
    say(s, fmt("%s: with the guards %.3g; without guards, the same jumps on the clocks %.3g over the row's tone and "
               "up to %.3g over %g Hz",
               name, overTheOffsets(row, false), classictest::lawOnTheClocks(row), most, at));
}

// f and resonance on lanes of their own in the band-pass mix (typ10 0.5): jumps between 0.2
// and 0.9 four times a second, or a sawtooth from 0.4 to 1 twice a second, with resonance 3,
// 5, 7 or 9 frames behind f, over 0.5 tones of 55 Hz, 220 Hz and 1 kHz, calls of 1 to 16
// frames, the four rates, 1 s each: each row's loudest over its jumps' offsets against the
// loudest the filter without guards plays over them.
void classicLanes()
{
    const char* s = "classic: f and resonance on lanes of their own";
    heldlevel::HeldCache cache;
    const std::vector<std::pair<const char*, classictest::Sweep>> sweeps = {
        {"0.2 and 0.9 four times a second", {Shape::Jump, 4.0, 0.2f, 0.9f, 0.5}},
        {"a sawtooth 0.4 to 1 twice a second", {Shape::Saw, 2.0, 0.4f, 1.0f, 0.25}},
    };
    int rows = 0, past = 0;
    double worst = 0.0;
    std::string row;
    for (const auto& sweep : sweeps)
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
            for (float hz : {55.0f, 220.0f, 1000.0f})
                for (int lag : {3, 5, 7, 9})
                    for (int call = 1; call <= 16; ++call) {
                        const SweepRow r{sweep.second, rate, call, 1.0f, 0.5f, Feed::Tone, 1.0, hz, Moves::Both,
                                         0.85f, lag};
                        classictest::LawVerdict v = classictest::judgeByLaw(r, cache);
                        v = classictest::loudestOverTheJumpsFrames(r, v);
                        ++rows;
                        if (v.peak > 1.15 * v.law + 0.001)
                            ++past;
                        if (v.peak / v.law > worst) {
                            worst = v.peak / v.law;
                            row = fmt("%s over %g Hz at %g kHz, %d-frame calls, resonance %d frames behind: %.3g "
                                      "against %.3g, %.3g on the clocks, %.3g held",
                                      sweep.first, hz, rate / 1000.0f, call, lag, v.peak, v.law,
                                      classictest::lawOnTheClocks(r), v.held);
                        }
                    }
    say(s, fmt("%d of %d rows past 1.15 times the filter without guards over the same offsets (+ 0.001), up to "
               "%.2f times (%s)",
               past, rows, worst, row.c_str()));
}

// The grid of rows the section counts: tones of 220 Hz, 1 kHz and 5 kHz, typ10 0, 0.25, 0.5
// and 0.75, calls of 1 to 15 frames, the four rates (720 rows), ten jumps a second on the
// multiples of 0.1 s (and half-way between them at 44.1 kHz), 1 s each. Each row is judged by
// its loudest over the jumps played 0 to 15 frames later against 1.15 times what the filter
// without guards plays with the same jumps on the clocks (+ 0.001).
void classicGrid(double phase, const std::vector<float>& rates, const char* what)
{
    const char* s = "classic: jumped together between 0 and 1, the grid";
    heldlevel::HeldCache cache;
    int rows = 0, past = 0;
    double worst = 0.0, worstHeld = 0.0, worstOwn[2] = {0.0, 0.0};
    std::string worstRow, heldRow, ownRow[2];
    struct Past {
        SweepRow row;
        double peak, onClocks;
    };
    std::vector<Past> pastRows;
    for (float rate : rates)
        for (float hz : {220.0f, 1000.0f, 5000.0f})
            for (float typ : {0.0f, 0.25f, 0.5f, 0.75f})
                for (int call = 1; call <= 15; ++call) {
                    const SweepRow row = jumpsRow(rate, call, typ, hz, 10.0, 0.0f, 1.0f, phase);
                    ++rows;
                    const double peak = overTheOffsets(row, false);
                    const double onClocks = classictest::lawOnTheClocks(row);
                    const double held = classictest::judgeSweep(row, cache).held;
                    const std::string name = fmt("%g kHz, %g Hz, typ10 %s, %d-frame calls", rate / 1000.0f, hz,
                                                 typName(typ).c_str(), call);
                    if (peak > 1.15 * onClocks + 0.001) {
                        ++past;
                        pastRows.push_back({row, peak, onClocks});
                    }
                    if (peak / onClocks > worst) {
                        worst = peak / onClocks;
                        worstRow = fmt("%s: %.3g against %.3g", name.c_str(), peak, onClocks);
                    }
                    if (peak / held > worstHeld) {
                        worstHeld = peak / held;
                        heldRow = fmt("%s: %.3g against %.3g held", name.c_str(), peak, held);
                    }
                    const AtClock own = againstItsClock(row);
                    const int longer = call > 5 ? 1 : 0;
                    if (own.peak / own.law > worstOwn[longer]) {
                        worstOwn[longer] = own.peak / own.law;
                        ownRow[longer] = fmt("%s, the jumps %d frames late: %.3g against %.3g", name.c_str(),
                                             own.offset, own.peak, own.law);
                    }
                }
    say(s, fmt("%s: %d of %d rows past 1.15 times the filter without guards with the same jumps on the clocks "
               "(+ 0.001), up to %.2f times (%s)",
               what, past, rows, worst, worstRow.c_str()));
    say(s, fmt("%s: up to %.1f times the values held (%s)", what, worstHeld, heldRow.c_str()));
    for (int longer = 0; longer < 2; ++longer)
        say(s, fmt("%s: calls of %s frames up to %.2f times the filter without guards with each jump at its own "
                   "clock or the next (%s)",
                   what, longer ? "6 to 15" : "1 to 5", worstOwn[longer], ownRow[longer].c_str()));
    // The rows past the bound against the filter without guards with the same jumps on the
    // clocks over tones 1 to 7 Hz either side, or with the jumps 1 % faster or slower.
    int within = 0;
    std::vector<double> nearer;
    for (const Past& p : pastRows) {
        double nearTones = 0.0, paces = 0.0;
        for (int d = -7; d <= 7; ++d)
            if (d != 0) {
                SweepRow near = p.row;
                near.feedParam += (float)d;
                nearTones = std::max(nearTones, classictest::lawOnTheClocks(near));
            }
        for (double pace : {1.01, 0.99}) {
            SweepRow other = p.row;
            other.sweep.rate *= pace;
            paces = std::max(paces, classictest::lawOnTheClocks(other));
        }
        within += p.peak <= 1.15 * std::max(nearTones, paces) + 0.001 ? 1 : 0;
        nearer.push_back(nearTones / p.onClocks);
    }
    std::sort(nearer.begin(), nearer.end());
    if (!nearer.empty())
        say(s, fmt("%s: of the %d rows past the bound, %d within 1.15 times (+ 0.001) the filter without guards with "
                   "the same jumps on the clocks over tones 1 to 7 Hz either side or with the jumps 1 %% faster or "
                   "slower; over those tones it plays %.2g to %.3g times what it plays over the row's own (median "
                   "%.2g)",
                   what, (int)pastRows.size(), within, nearer.front(), nearer.back(), nearer[nearer.size() / 2]));
}

// Over a low tone: the same jumps over 63 Hz at 48 kHz, typ10 0, calls of 1 to 15 frames.
void classicLowTone()
{
    const char* s = "classic: jumped together between 0 and 1, a low tone";
    heldlevel::HeldCache cache;
    double worst = 0.0;
    std::string row;
    for (float typ : {0.0f, 0.25f, 0.5f, 0.75f})
        for (int call = 1; call <= 15; ++call) {
            const SweepRow r = jumpsRow(48000.0f, call, typ, 63.0f, 10.0);
            const double peak = overTheOffsets(r, false), held = classictest::judgeSweep(r, cache).held;
            if (peak / held > worst) {
                worst = peak / held;
                row = fmt("typ10 %s, %d-frame calls: %.3g against %.3g held, %.3g without guards over the same "
                          "offsets",
                          typName(typ).c_str(), call, peak, held, overTheOffsets(r, true));
            }
        }
    say(s, fmt("48 kHz, 1 <-> 0 ten times a second over 63 Hz: up to %.0f times the values held (%s)", worst,
               row.c_str()));
}

// f and resonance flipped together between 0.99 and 0.27 on every 7-frame call (the jumps set
// half-way through a call's length so that each call sets the other value), 146 Hz,
// 22.05 kHz, typ10 1.
void classicFlips()
{
    const char* s = "classic: flipped between 0.99 and 0.27 on every call";
    const SweepRow row = jumpsRow(22050.0f, 7, 1.0f, 146.0f, 22050.0 / 7.0, 0.99f, 0.27f, 0.5, 3.0);
    say(s, fmt("22.05 kHz, typ10 1, 146 Hz, 7-frame calls from 0.99, 3 s: %.3f, without guards %.3f, the two settings "
               "held %.4f",
               playSweep(row).peak, playSweep(row, false, true).peak, endsHeld(row)));
}

// ---- The classic filter: lone jumps and jumps between clocks -------------------------------

// A lone jump half a second in (set at a clock, 16-frame calls), resonance 1 (or with it),
// over 0.5 tones, from every tenth of f to every other (f from 0.1: below it the stages
// stand still), typ10 0, 0.5 and 1, the four rates, 1 s each: the loudest against the louder
// of its two values held, and what the filter without guards plays.
void classicLoneJumps()
{
    const char* s = "classic: a lone jump at full resonance";
    for (Moves moves : {Moves::F, Moves::Both}) {
        const std::vector<float> tones = moves == Moves::F ? std::vector<float>{55.0f, 110.0f, 220.0f}
                                                           : std::vector<float>{55.0f, 220.0f, 1000.0f};
        for (float typ : {0.0f, 0.5f, 1.0f}) {
            double worst = 0.0;
            std::string row;
            for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
                for (float hz : tones)
                    for (int a = 1; a <= 10; ++a)
                        for (int b = 1; b <= 10; ++b) {
                            if (a == b)
                                continue;
                            SweepRow r = jumpsRow(rate, 16, typ, hz, 2.0, 0.1f * (float)a, 0.1f * (float)b);
                            r.moves = moves;
                            const double peak = playSweep(r).peak, held = endsHeld(r);
                            if (peak / held > worst) {
                                worst = peak / held;
                                row = fmt("%g kHz, %g Hz, %g -> %g: %.3g against %.3g held, %.3g without guards",
                                          rate / 1000.0f, hz, 0.1 * a, 0.1 * b, peak, held,
                                          playSweep(r, false, true).peak);
                            }
                        }
            say(s, fmt("%s jumped, typ10 %s: up to %.1f times the louder value held (%s)",
                       moves == Moves::F ? "f" : "f and resonance", typName(typ).c_str(), worst, row.c_str()));
        }
    }
}

// f and resonance jumped together between clocks: 0.2 to 1 ten times a second, 0.2 and 0.9
// in turn four times a second, and a sawtooth from 0.4 to 1 twice a second (its reset the
// jump), over 0.5 tones of 55 Hz, 220 Hz and 1 kHz, typ10 0, 0.5 and 1, calls of 1 to 16
// frames, the four rates, 1 s each, each row played with its jumps 0 to 15 frames later.
// Where the filter without guards stays within 64 times the values held over the same
// offsets, the loudest against its loudest; where it runs away, against what it plays with
// the same jumps on the clocks.
void classicBetweenClocks()
{
    const char* s = "classic: f and resonance jumped together between clocks";
    heldlevel::HeldCache cache;
    double worstSound = 0.0, mostSound = 0.0, heldSound = 0.0, worstAway = 0.0, heldAway = 0.0, lawMost = 0.0;
    std::string soundRow, heldSoundRow, awayRow, heldAwayRow;
    const std::vector<std::pair<const char*, classictest::Sweep>> sweeps = {
        {"0.2 to 1 ten times a second", {Shape::Jump, 20.0, 0.2f, 1.0f, 0.5}},
        {"0.2 and 0.9 four times a second", {Shape::Jump, 4.0, 0.2f, 0.9f, 0.5}},
        {"a sawtooth 0.4 to 1 twice a second", {Shape::Saw, 2.0, 0.4f, 1.0f, 0.25}},
    };
    for (const auto& sweep : sweeps)
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
            for (float hz : {55.0f, 220.0f, 1000.0f})
                for (float typ : {0.0f, 0.5f, 1.0f})
                    for (int call = 1; call <= 16; ++call) {
                        SweepRow row{sweep.second, rate, call, 1.0f, typ, Feed::Tone, 1.0, hz, Moves::Both};
                        classictest::LawVerdict v = classictest::judgeByLaw(row, cache);
                        v = classictest::loudestOverTheJumpsFrames(row, v);
                        const std::string name = fmt("%s, %g kHz, %g Hz, typ10 %s, %d-frame calls", sweep.first,
                                                     rate / 1000.0f, hz, typName(typ).c_str(), call);
                        lawMost = std::max(lawMost, v.law);
                        if (v.law <= 64.0 * v.held) {
                            if (v.peak / v.law > worstSound) {
                                worstSound = v.peak / v.law;
                                soundRow = fmt("%s: %.3g against %.3g", name.c_str(), v.peak, v.law);
                            }
                            mostSound = std::max(mostSound, v.peak);
                            if (v.peak / v.held > heldSound) {
                                heldSound = v.peak / v.held;
                                heldSoundRow = fmt("%s: %.3g against %.3g held", name.c_str(), v.peak, v.held);
                            }
                        } else {
                            const double onClocks = classictest::lawOnTheClocks(row);
                            if (v.peak / onClocks > worstAway) {
                                worstAway = v.peak / onClocks;
                                awayRow = fmt("%s: %.3g against %.3g", name.c_str(), v.peak, onClocks);
                            }
                            if (v.peak / v.held > heldAway) {
                                heldAway = v.peak / v.held;
                                heldAwayRow = fmt("%s: %.3g against %.3g held", name.c_str(), v.peak, v.held);
                            }
                        }
                    }
    say(s, fmt("where the filter without guards stays within 64 times held: within %.2f times the loudest it plays "
               "over the same offsets (%s); up to %.3g, up to %.0f times held (%s)",
               worstSound, soundRow.c_str(), mostSound, heldSound, heldSoundRow.c_str()));
    say(s, fmt("where it runs away (up to %.2g): within %.2f times what it plays with the same jumps on the clocks "
               "(%s); up to %.0f times held (%s)",
               lawMost, worstAway, awayRow.c_str(), heldAway, heldAwayRow.c_str()));
}

// ---- The classic filter: walks and flips faster than a player ----------------------------

// f walked at random by 0.002 or 0.004 a frame on 1-frame calls (a clock a period), resonance
// 1, over tones of 55 Hz, 220 Hz and 1 kHz, typ10 0, 0.5 and 1, the four rates, 1 s each: the
// most against the filter without guards and against the values held over the walk's reach.
void classicWalks()
{
    const char* s = "classic: a random walk of f";
    heldlevel::HeldCache cache;
    double worstLaw = 0.0, worstHeld = 0.0, worstAway = 0.0, mostFast = 0.0;
    std::string lawRow, heldRow, awayRow;
    int rows = 0, pastLaw = 0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (float hz : {55.0f, 220.0f, 1000.0f})
            for (float typ : {0.0f, 0.5f, 1.0f})
                for (double step : {0.002, 0.004}) {
                    const SweepRow row{{Shape::Walk, step, 0.0f, 1.0f}, rate, 1, 1.0f, typ, Feed::Tone, 1.0, hz};
                    const classictest::SweepVerdict v = classictest::judgeSweep(row, cache);
                    const double law = playSweep(row, false, true).peak;
                    const std::string name = fmt("%g kHz, %g Hz, typ10 %s, %g a frame", rate / 1000.0f, hz,
                                                 typName(typ).c_str(), step);
                    ++rows;
                    const bool away = law > 64.0 * v.held;
                    if (!away && v.peak > 1.15 * law)
                        ++pastLaw;
                    if (!away && v.peak / law > worstLaw) {
                        worstLaw = v.peak / law;
                        lawRow = fmt("%s: %.3g against %.3g", name.c_str(), v.peak, law);
                    }
                    if (!away && v.peak / v.held > worstHeld) {
                        worstHeld = v.peak / v.held;
                        heldRow = fmt("%s: %.3g against %.3g held, %.3g without guards", name.c_str(), v.peak, v.held,
                                      law);
                    }
                    if (away && v.peak / v.held > worstAway) {
                        worstAway = v.peak / v.held;
                        awayRow = fmt("%s: %.3g against %.3g held, %.3g without guards", name.c_str(), v.peak, v.held,
                                      law);
                    }
                    if (rate >= 44100.0f)
                        mostFast = std::max(mostFast, v.peak / v.held);
                }
    say(s, fmt("%d rows: up to %.2f times the filter without guards (%s), %d past 1.15 times it", rows, worstLaw,
               lawRow.c_str(), pastLaw));
    say(s, fmt("up to %.2f times the values held (%s)", worstHeld, heldRow.c_str()));
    say(s, fmt("where the filter without guards grows past 64 times held: up to %.2f times held (%s)", worstAway,
               awayRow.c_str()));
    say(s, fmt("at 44.1 kHz and above: within %.2f times the values held", mostFast));
}

// The louder of f and resonance each held at 0 or 1 (the four pairs), typ10 `typ`.
double fourPairsHeld(float rate, float hz, float typ)
{
    double held = 0.0;
    for (float f : {0.0f, 1.0f})
        for (float q : {0.0f, 1.0f}) {
            const SweepRow still{{Shape::Jump, 0.0, f, f}, rate, 16, q, typ, Feed::Tone, 1.0, hz, Moves::F};
            held = std::max(held, playSweep(still).peak);
        }
    return held;
}

// f and resonance flipped together between 0 and 1 every `every` frames (calls of 1 or 7
// frames, a clock a period), over tones of 55 Hz, 220 Hz and 1 kHz, 1 s each, by response and
// rate: the loudest, against the four pairs held and the filter without guards.
void classicFlipsEvery(const std::vector<int>& everies, const char* what)
{
    const char* s = "classic: f and resonance flipped together between 0 and 1";
    for (float typ : {0.0f, 0.5f, 1.0f})
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
            double most = 0.0, times = 0.0, law = 0.0;
            std::string row;
            for (float hz : {55.0f, 220.0f, 1000.0f}) {
                const double held = fourPairsHeld(rate, hz, typ);
                for (int every : everies)
                    for (int call : {1, 7}) {
                        const SweepRow r = jumpsRow(rate, call, typ, hz, rate / every, 0.0f, 1.0f, 0.5);
                        const double peak = playSweep(r).peak;
                        law = std::max(law, playSweep(r, false, true).peak);
                        times = std::max(times, peak / held);
                        if (peak > most) {
                            most = peak;
                            row = fmt("%g Hz, every %d frames, %d-frame calls", hz, every, call);
                        }
                    }
            }
            say(s, fmt("%s, typ10 %s, %g kHz: up to %.3g (%s), up to %.0f times the four pairs held; without guards "
                       "up to %.2g",
                       what, typName(typ).c_str(), rate / 1000.0f, most, row.c_str(), times, law));
        }
}

// ---- The classic filter: f moved to 0 ----------------------------------------------------

// 1 s of 0.5 noise at f `from`, resonance 1, typ10 `typ`, then f set to 0 at a clock and the
// noise going on for 1 s more (16-frame calls): the peak of that second, and of the one before.
double offsetAtZero(float rate, float typ, float from, double* before)
{
    const int second = (int)rate / 16 * 16;
    flttest::TimeBase tb(rate);
    QLVYRClassic fx(1, tb.info, nullptr);
    fx.prepare();
    fx.setParameter(0, from);
    fx.setParameter(1, typ);
    fx.setParameter(2, 1.0f);
    fx.setdrywet(1.0f);
    std::vector<float> l, r;
    classictest::feedOf(Feed::Noise, rate, 2 * second, l, r);
    for (int at = 0; at < 2 * second; at += 16) {
        if (at == second)
            fx.setParameter(0, 0.0f);
        fx.clock();
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], 16);
    }
    *before = fxtest::peakOf(std::vector<float>(l.begin(), l.begin() + second),
                             std::vector<float>(r.begin(), r.begin() + second));
    return fxtest::peakOf(std::vector<float>(l.begin() + second, l.end()), std::vector<float>(r.begin() + second, r.end()));
}

void classicOffsetAtZero()
{
    const char* s = "classic: f at 0, an offset held";
    double most = 0.0;
    std::string row;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (float typ : {0.0f, 0.5f, 1.0f})
            for (float from : {0.5f, 0.78f, 1.0f}) {
                double before = 0.0;
                const double held = offsetAtZero(rate, typ, from, &before);
                if (held > most) {
                    most = held;
                    row = fmt("%g kHz, typ10 %s, f %g before, which played %.3g", rate / 1000.0f, typName(typ).c_str(),
                              from, before);
                }
            }
    say(s, fmt("noise of 0.5, resonance 1, f set to 0 after 1 s: up to %.3g in the second after (%s)", most,
               row.c_str()));
}

// ---- The classic filter: f jumped below 1 Hz as the input stops ---------------------------

// 0.5 noise, a 55 Hz or 1 kHz tone or DC for 1 s at f `from`, resonance `res`, typ10 `typ`,
// then f jumped to `to` at the clock where the input stops, 16-frame calls: the peak of each
// second of the `silent` seconds of silence, and the peak before the stop.
std::vector<double> ringsDown(float rate, Feed feed, float hz, float typ, float res, float from, float to,
                              int silent, double* before, bool law = false)
{
    flttest::TimeBase tb(rate);
    QLVYRClassic fx(1, tb.info, nullptr);
    fx.prepare();
    fx.guards.playLaw = law;
    fx.setParameter(0, from);
    fx.setParameter(1, typ);
    fx.setParameter(2, res);
    fx.setdrywet(1.0f);
    const int second = (int)rate / 16 * 16;
    std::vector<float> l, r;
    classictest::feedOf(feed, rate, second, l, r, hz);
    l.resize((size_t)second * (size_t)(1 + silent), 0.0f);
    r.resize(l.size(), 0.0f);
    for (int at = 0; at < (int)l.size(); at += 16) {
        if (at == second)
            fx.setParameter(0, to);
        fx.clock();
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], 16);
    }
    *before = fxtest::peakOf(std::vector<float>(l.begin(), l.begin() + second),
                             std::vector<float>(r.begin(), r.begin() + second));
    std::vector<double> seconds;
    for (int k = 1; k <= silent; ++k)
        seconds.push_back(fxtest::peakOf(std::vector<float>(l.begin() + k * second, l.begin() + (k + 1) * second),
                                         std::vector<float>(r.begin() + k * second, r.begin() + (k + 1) * second)));
    return seconds;
}

void classicBelow1Hz()
{
    const char* s = "classic: f jumped below 1 Hz as the input stops";
    struct Input {
        Feed feed;
        float hz;
        const char* name;
    };
    const Input inputs[] = {{Feed::Noise, 0.0f, "noise"}, {Feed::Tone, 55.0f, "55 Hz"}, {Feed::Tone, 1000.0f, "1 kHz"},
                            {Feed::Dc, 0.0f, "DC"}};
    int runs = 0, differ = 0;
    for (float res : {1.0f, 0.0f}) {
        double first = 0.0, tenth = 0.0, thirtieth = 0.0;
        std::string firstRow;
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
            for (const Input& in : inputs)
                for (float typ : {0.0f, 0.5f, 1.0f})
                    for (float from : {0.5f, 0.78f, 1.0f})
                        for (float to : {0.016f, 0.02f, 0.027f}) {
                            double before = 0.0;
                            const bool longRun = in.feed == Feed::Noise && from == 0.78f;
                            const std::vector<double> sec =
                                ringsDown(rate, in.feed, in.hz, typ, res, from, to, longRun ? 30 : 1, &before);
                            double lawBefore = 0.0;
                            ++runs;
                            if (ringsDown(rate, in.feed, in.hz, typ, res, from, to, longRun ? 30 : 1, &lawBefore,
                                          true) != sec ||
                                lawBefore != before)
                                ++differ;
                            if (sec[0] > first) {
                                first = sec[0];
                                firstRow = fmt("%s at f %g, %g kHz, typ10 %s, to f %g, which played %.3g", in.name,
                                               from, rate / 1000.0f, typName(typ).c_str(), to, before);
                            }
                            if (longRun) {
                                tenth = std::max(tenth, sec[9]);
                                thirtieth = std::max(thirtieth, sec[29]);
                            }
                        }
        say(s, fmt("resonance %g: up to %.3g in the first second of silence (after %s); after noise at f 0.78 up to "
                   "%.3g in the tenth and %.3g in the thirtieth",
                   res, first, firstRow.c_str(), tenth, thirtieth));
    }
    say(s, fmt("%d of %d runs play other peaks without guards (in any second)", differ, runs));
}

// f and resonance flipped together on the clock every 16, 32 or 64 frames on 1-frame calls,
// over tones of 55 Hz, 220 Hz and 1 kHz, typ10 0, 0.5 and 1, at 44.1 and 48 kHz, 1 s each: the
// filter without guards against the four pairs held, and the guarded filter against it.
void classicFlipsOnTheClock()
{
    const char* s = "classic: f and resonance flipped together between 0 and 1";
    double lawTimes = 0.0, least = HUGE_VAL, most = 0.0;
    for (float rate : {44100.0f, 48000.0f})
        for (float typ : {0.0f, 0.5f, 1.0f})
            for (float hz : {55.0f, 220.0f, 1000.0f}) {
                const double held = fourPairsHeld(rate, hz, typ);
                for (int every : {16, 32, 64}) {
                    const SweepRow r = jumpsRow(rate, 1, typ, hz, rate / every, 0.0f, 1.0f, 1e-6);
                    const double peak = playSweep(r).peak, law = playSweep(r, false, true).peak;
                    lawTimes = std::max(lawTimes, law / held);
                    least = std::min(least, peak / law);
                    most = std::max(most, peak / law);
                }
            }
    say(s, fmt("on the clock every 16, 32 and 64 frames on 1-frame calls at 44.1 and 48 kHz: without guards up to "
               "%.0f times the four pairs held; with the guards %.2f to %.2f times what it plays",
               lawTimes, least, most));
}

// The same at resonance 1, 22.05 and 44.1 kHz, for 180 s of silence (216 runs): the sixtieth
// and the 180th second.
void classicBelow1HzLong()
{
    const char* s = "classic: f jumped below 1 Hz as the input stops";
    struct Input {
        Feed feed;
        float hz;
    };
    const Input inputs[] = {{Feed::Noise, 0.0f}, {Feed::Tone, 55.0f}, {Feed::Tone, 1000.0f}, {Feed::Dc, 0.0f}};
    double sixtieth = 0.0, last = 0.0;
    int runs = 0, still = 0;
    for (float rate : {22050.0f, 44100.0f})
        for (const Input& in : inputs)
            for (float typ : {0.0f, 0.5f, 1.0f})
                for (float from : {0.5f, 0.78f, 1.0f})
                    for (float to : {0.016f, 0.02f, 0.027f}) {
                        double before = 0.0;
                        const std::vector<double> sec = ringsDown(rate, in.feed, in.hz, typ, 1.0f, from, to, 180, &before);
                        ++runs;
                        sixtieth = std::max(sixtieth, sec[59]);
                        last = std::max(last, sec[179]);
                        still += sec[179] > 0.001 ? 1 : 0;
                    }
    say(s, fmt("resonance 1 at 22.05 and 44.1 kHz: up to %.2g in the sixtieth second of silence and %.2g in the "
               "180th, %d of %d runs still past 0.001 there",
               sixtieth, last, still, runs));
}

// ---- The classic filter: an offset through silence ---------------------------------------

// Seeded rows of f, resonance, typ10 and the mix each flipped between 0 and 1 every control
// period (each starting at 0 or 1 as drawn) over whole seconds (1 to 3) of noise or of onsets
// (noise after 50 to 1,000 ms of silence, for a third as long), then 2 s of silence with the
// flips going on: calls of a drawn length of 1 to 16 frames, a clock a period or before every
// call, or random lengths of 1 to 64 with a clock a period (so that every period sets its
// values), a first call of 0 to 15 frames; with the guards or without (the same row).
fxtest::search::Draw silenceRow(float rate, uint32_t seed, fxtest::search::Pace pace)
{
    using namespace fxtest::search;
    flttest::Dice d{seed * 2654435761u + 17u};
    const int call = d.range(0, 16);
    Draw w{rate, call > 0 ? Lengths::Fixed : Lengths::Random64, std::max(call, 1), std::max(call, 1), d.range(0, 15),
           call > 0 && d.uni() < 0.5, d.range(1, 3) * 44100, d.next(), {}};
    for (int index : {0, 1, 2, -1}) {
        const bool high = d.uni() < 0.5;
        w.lanes.push_back({index, Move::Flip, pace, high ? 1.0f : 0.0f, high ? 0.0f : 1.0f, 1, 1});
    }
    if (d.uni() < 0.5)
        w.input = Input::Onsets, w.inputParam = d.range(50, 1000);
    w.quiet = 2 * 44100;
    w.frames += w.quiet;
    return w;
}

double silenceRowLast(const fxtest::search::Draw& w, bool law, double* held = nullptr)
{
    const fxtest::Subject s = subjectOf("VYRClassic", law);
    return lastSecond(s, w, flttest::searchPlan(s), held);
}

void classicSilence()
{
    const char* s = "classic: an offset held through silence";
    using fxtest::search::Pace;
    for (Pace pace : {Pace::Periods, Pace::Calls})
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
            double most = 0.0, lawMost = 0.0;
            uint32_t at = 0;
            for (uint32_t seed = 0; seed < 500; ++seed) {
                const fxtest::search::Draw row = silenceRow(rate, seed, pace);
                const double peak = silenceRowLast(row, false);
                lawMost = std::max(lawMost, silenceRowLast(row, true));
                if (peak > most)
                    most = peak, at = seed;
            }
            const fxtest::search::Draw w = silenceRow(rate, at, pace);
            double held = 0.0;
            silenceRowLast(w, false, &held);
            say(s, fmt("f, resonance, typ10 and the mix flipped between 0 and 1 every %s, 500 seeded rows at %g kHz: "
                       "the last second of silence up to %.2f, without guards %.2f, its value sets held %.2g (row %u: "
                       "%s); over the 500 rows without guards up to %.2g",
                       pace == Pace::Calls ? "call" : "period", rate / 1000.0f, most, silenceRowLast(w, true), held, at,
                       fxtest::search::describeDraw(w).c_str(), lawMost));
        }
    for (const auto& d : {std::make_pair(752u, 872), std::make_pair(79u, 569), std::make_pair(80u, 263),
                          std::make_pair(17102u, 469), std::make_pair(17102u, 184)}) {
        std::string words;
        double held = 0.0;
        const double peak = searchedLastSecond("VYRClassic", d.first, d.second, false, &words, &held);
        say(s, fmt("the call search's seed %u draw %d (%s): the last second %.2f, without guards %.2f, its value sets "
                   "held %.2g",
                   d.first, d.second, words.c_str(), peak,
                   searchedLastSecond("VYRClassic", d.first, d.second, true, nullptr), held));
    }
}

// ---- The direct filter --------------------------------------------------------------------

// The direct filter in `mode` at `rate` over a 0.5 tone, the values (c0, r0) held for `stay`
// seconds on 1-frame calls, then flipped with (c1, r1) every `every` frames for `flips`
// seconds; a clock before each call.
double directFlips(int mode, float rate, float hz, float c0, float r0, float c1, float r1, double stay, int every,
                   double flips)
{
    flttest::TimeBase tb(rate);
    QLDirectFilter fx(tb.info);
    const long quiet = std::lround(stay * rate), frames = quiet + std::lround(flips * rate);
    std::vector<float> l((size_t)frames), r((size_t)frames);
    for (long i = 0; i < frames; ++i)
        l[(size_t)i] = r[(size_t)i] = 0.5f * (float)std::sin(6.283185307179586 * hz * (double)i / rate);
    fx.prepare(mode, c0, r0);
    for (long at = 0; at < frames; ++at) {
        const bool other = at >= quiet && ((at - quiet) / every) % 2 == 1;
        fx.blockprocessWet(&l[(size_t)at], &r[(size_t)at], 1, mode, other ? c1 : c0, other ? r1 : r0);
    }
    return fxtest::peakOf(l, r);
}

void direct()
{
    const char* s = "direct: high-pass flipped every 2 frames";
    const double peak = directFlips(0, 48000.0f, 227.0f, 1.0f, 1.0f, 0.37f, 0.08f, 1.0, 2, 2.0);
    const double a = directFlips(0, 48000.0f, 227.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0, 2, 2.0);
    const double b = directFlips(0, 48000.0f, 227.0f, 0.37f, 0.08f, 0.37f, 0.08f, 1.0, 2, 2.0);
    say(s, fmt("48 kHz, 227 Hz, Cutoff 1 <-> 0.37 with Resonance 1 <-> 0.08 every 2 frames on 1-frame calls for 2 s "
               "after 1 s at 1 and 1: %.2f, the settings held %.3f and %.3f",
               peak, a, b));
}

// A lone Cutoff jump over DC 0.5 at Resonance 1 after 0.5 s (from and to every tenth), then
// 0.5 s more, on calls of `call` frames, a clock before each call: the click, the most the
// output moves from where it settles after the jump (the high-pass settles at 0).
double dcJump(int mode, float rate, float from, float to, int call)
{
    flttest::TimeBase tb(rate);
    QLDirectFilter fx(tb.info);
    const long half = std::lround(0.5 * rate) / call * call, frames = 2 * half;
    std::vector<float> l((size_t)frames, 0.5f), r((size_t)frames, 0.5f);
    fx.prepare(mode, from, 1.0f);
    for (long at = 0; at < frames; at += call)
        fx.blockprocessWet(&l[(size_t)at], &r[(size_t)at], (int)std::min<long>(call, frames - at), mode,
                           at < half ? from : to, 1.0f);
    double click = 0.0;
    for (long i = half; i < frames; ++i)
        click = std::max({click, std::fabs((double)l[(size_t)i] - l.back()), std::fabs((double)r[(size_t)i] - r.back())});
    return click;
}

// The ladder held at `cutoff` and `res` over 1 s of noise, then 10 s of silence (64-frame
// calls): the peak of each second of the silence.
std::vector<double> ladderSeconds(float rate, float cutoff, float res)
{
    flttest::TimeBase tb(rate);
    QLDirectFilter fx(tb.info);
    const long loud = std::lround(rate), frames = 11 * loud;
    std::vector<float> l = flttest::noise((size_t)frames, 0x1adu), r = flttest::noise((size_t)frames, 0x1aeu);
    for (long i = 0; i < frames; ++i) {
        l[(size_t)i] = i < loud ? 0.5f * l[(size_t)i] : 0.0f;
        r[(size_t)i] = i < loud ? 0.5f * r[(size_t)i] : 0.0f;
    }
    fx.prepare(4, cutoff, res);
    for (long at = 0; at < frames; at += 64)
        fx.blockprocessWet(&l[(size_t)at], &r[(size_t)at], (int)std::min<long>(64, frames - at), 4, cutoff, res);
    std::vector<double> seconds;
    for (long k = 1; k <= 10; ++k)
        seconds.push_back(fxtest::peakOf(std::vector<float>(l.begin() + k * loud, l.begin() + (k + 1) * loud),
                                         std::vector<float>(r.begin() + k * loud, r.begin() + (k + 1) * loud)));
    return seconds;
}

// The peak of the tenth second of silence.
double ladderRings(float rate, float cutoff, float res) { return ladderSeconds(rate, cutoff, res).back(); }

// Whether the ladder rings on by itself: past 0.01 in the tenth second of silence and no
// quieter than 0.9 times the fifth.
bool ladderRingsOn(float rate, float cutoff, float res, double* level)
{
    const std::vector<double> sec = ladderSeconds(rate, cutoff, res);
    *level = sec.back();
    return sec.back() > 0.01 && sec.back() >= 0.9 * sec[4];
}

// Cutoff and Resonance flipped together between 0 and 1 on every call of a seeded random
// length of 1 to 64 frames over a 2,376 Hz tone at 48 kHz, 3 s, a clock before each call.
double directRandomFlips(int mode)
{
    flttest::TimeBase tb(48000.0f);
    QLDirectFilter fx(tb.info);
    const long frames = 3 * 48000;
    std::vector<float> l((size_t)frames), r((size_t)frames);
    for (long i = 0; i < frames; ++i)
        l[(size_t)i] = r[(size_t)i] = 0.5f * (float)std::sin(6.283185307179586 * 2376.0 * (double)i / 48000.0);
    flttest::Dice calls{2376u};
    fx.prepare(mode, 0.0f, 0.0f);
    float v = 0.0f;
    for (long at = 0; at < frames; v = 1.0f - v) {
        const int n = (int)std::min<long>(calls.range(1, 64), frames - at);
        fx.blockprocessWet(&l[(size_t)at], &r[(size_t)at], n, mode, v, v);
        at += n;
    }
    return fxtest::peakOf(l, r);
}

void directHeld()
{
    for (int mode : {0, 2})
        say("direct: flipped on calls of random length",
            fmt("mode %d, Cutoff and Resonance 0 <-> 1 on every call of 1 to 64 frames (seed 2376) over 2,376 Hz at "
                "48 kHz, 3 s: %.2f",
                mode, directRandomFlips(mode)));
    const char* s = "direct: a lone Cutoff jump over DC";
    for (int mode : {0, 2}) {
        double most = 0.0;
        for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
            for (int call : {1, 2, 7, 15, 16})
                for (int from = 0; from <= 10; ++from)
                    for (int to = 0; to <= 10; ++to)
                        if (from != to)
                            most = std::max(most, dcJump(mode, rate, 0.1f * (float)from, 0.1f * (float)to, call));
        say(s, fmt("mode %d (%s), DC 0.5, Resonance 1, every jump between tenths after 0.5 s, calls of 1, 2, 7, 15 "
                   "and 16 frames, the four rates: at most %.2g",
                   mode, mode == 0 ? "high-pass" : "low-pass", most));
    }
    const char* l = "direct: the ladder rings by itself";
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
        say(l, fmt("held at Cutoff 1 and Resonance 1, %g kHz, after 1 s of noise: %.3f in the tenth second of silence",
                   rate / 1000.0f, ladderRings(rate, 1.0f, 1.0f)));
    // Where it starts to: the lowest Resonance (on a grid of 0.01) at which a Cutoff of 0.5 to 0.9
    // (in tenths) rings on, and at Resonance 1 the lowest Cutoff (in twentieths); the loudest
    // such ring over those grids.
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        double loudest = 0.0;
        int leastRes = 101, leastCutoff = 21;
        for (int q = 80; q <= 100; ++q)
            for (int c = 5; c <= 9; ++c) {
                double ring = 0.0;
                if (ladderRingsOn(rate, 0.1f * (float)c, 0.01f * (float)q, &ring)) {
                    leastRes = std::min(leastRes, q);
                    loudest = std::max(loudest, ring);
                }
            }
        for (int c = 0; c <= 20; ++c) {
            double ring = 0.0;
            if (ladderRingsOn(rate, 0.05f * (float)c, 1.0f, &ring)) {
                leastCutoff = std::min(leastCutoff, c);
                loudest = std::max(loudest, ring);
            }
        }
        say(l, fmt("%g kHz, after 1 s of noise: rings on (past 0.01 in the tenth second of silence, at least 0.9 "
                   "times the fifth) from Resonance %.2f (a Cutoff of 0.5 to 0.9) and at Resonance 1 from a Cutoff "
                   "of %.2f, up to %.2f",
                   rate / 1000.0f, 0.01 * leastRes, 0.05 * leastCutoff, loudest));
    }
    for (float res : {1.0f, 0.0f}) {
        double most = 0.0;
        for (float cutoff : {0.8f, 0.9f, 1.0f})
            most = std::max(most, ladderRings(22050.0f, cutoff, res));
        say(l, fmt("held at Cutoff 0.8, 0.9 or 1 and Resonance %g, 22.05 kHz, after 1 s of noise: up to %.3f in the "
                   "tenth second of silence",
                   res, most));
    }
}

// ---- The analog filter ---------------------------------------------------------------------

// The analog filter held at `frequency` (resonance 0.7), 1 s of noise of 0.5 then `silent`
// seconds of silence, 16-frame calls with a clock each; with `bare`, its loop unbounded (the
// guard off). Returns the peak of each 10 ms, from the start.
std::vector<double> analogRings(float rate, float frequency, int silent, bool bare)
{
    flttest::TimeBase tb(rate);
    QLAnalogFilter fx(0, tb.info);
    if (bare)
        fx.heardGain = HUGE_VALF;
    fx.prepare();
    fx.setParameter(0, frequency);
    fx.setParameter(1, 0.7f);
    const int second = (int)rate / 16 * 16, frames = second * (1 + silent);
    std::vector<float> l((size_t)frames, 0.0f), r = flttest::noise((size_t)frames, 0xa1u);
    for (int i = 0; i < frames; ++i)
        r[(size_t)i] = i < second ? 0.5f * r[(size_t)i] : 0.0f;
    for (int at = 0; at < frames; at += 16) {
        fx.clock();
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], 16);
    }
    const int stretch = (int)(rate / 100.0f);
    std::vector<double> peaks;
    for (int at = 0; at + stretch <= frames; at += stretch) {
        double p = 0.0;
        for (int i = at; i < at + stretch; ++i)
            p = std::max({p, (double)std::fabs(l[(size_t)i]), (double)std::fabs(r[(size_t)i])});
        peaks.push_back(p);
    }
    return peaks;
}

void analog()
{
    const char* s = "analog: rings by itself near the top of its Frequency";
    // Where it starts to: the lowest Frequency (on a grid of 0.001, by halving) from which the
    // loop unbounded still plays past 0.1 in the fourth second of silence.
    for (float rate : {88200.0f, 96000.0f, 192000.0f}) {
        int lo = 500, hi = 1000;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            const std::vector<double> bare = analogRings(rate, (float)mid / 1000.0f, 4, true);
            (*std::max_element(bare.end() - 100, bare.end()) > 0.1 ? hi : lo) = mid;
        }
        say(s, fmt("%g kHz: from Frequency %.3f", rate / 1000.0f, (float)hi / 1000.0f));
    }
    for (float rate : {88200.0f, 96000.0f, 192000.0f})
        for (float frequency : {0.9f, 0.95f, 1.0f}) {
            const std::vector<double> p = analogRings(rate, frequency, 4, false);
            const double playing = *std::max_element(p.begin() + 90, p.begin() + 100);  // the input's last 0.1 s
            double at60 = -1.0, at120 = -1.0;
            for (size_t k = 100; k < p.size(); ++k) {
                const bool below60 = std::all_of(p.begin() + (long)k, p.end(), [&](double x) { return x < 1e-3 * playing; });
                const bool below120 = std::all_of(p.begin() + (long)k, p.end(), [&](double x) { return x < 1e-6 * playing; });
                if (below60 && at60 < 0.0)
                    at60 = (double)(k - 100) / 100.0;
                if (below120 && at120 < 0.0)
                    at120 = (double)(k - 100) / 100.0;
            }
            const std::vector<double> bare = analogRings(rate, frequency, 4, true);
            say(s, fmt("%g kHz, Frequency %g: %.3g as the input ends, 60 dB down %.2f s after it, 120 dB down %.2f s "
                       "after it; the loop unbounded %.3g in the fourth second of silence",
                       rate / 1000.0f, frequency, playing, at60, at120,
                       *std::max_element(bare.end() - 100, bare.end())));
        }
}

void comb()
{
    const char* s = "direct: comb through silence";
    for (const auto& d : {std::make_pair(79u, 954), std::make_pair(79u, 2583), std::make_pair(80u, 1570)}) {
        std::string words;
        double held = 0.0;
        const double peak = searchedLastSecond("DirectFilter_mode3", d.first, d.second, false, &words, &held);
        say(s, fmt("the call search's seed %u draw %d (%s): the last second %.2f, its value sets held %.2g", d.first,
                   d.second, words.c_str(), peak, held));
    }
}

// ---- The direct filter's band-pass --------------------------------------------------------

void bandpass()
{
    const char* s = "direct: band-pass";
    using bandlaw::In;
    // The rows of ResonanceMovesAlonePlayTheLawBitForBit the section names: Resonance moved
    // alone at Cutoff 0 (20 Hz).
    const std::vector<std::pair<const char*, bandlaw::Row>> rows = {
        {"96 kHz, Cutoff 0, Resonance toggled 0 <-> 1 one frame after each impulse (of 1) of a train every 441 "
         "frames, 1-frame calls, 2 s",
         {96000.0f, 0.0f, {0.0f, 1.0f, 441, 441, 1}, In::Impulses, 1.0f, 441.0f, 1, true, false, 2.0f, 5u}},
        {"96 kHz, Cutoff 0, Resonance 1 <-> 0.26 every 11 frames over 8.8 kHz, 16-frame calls (the value read "
         "each period), 1 s",
         {96000.0f, 0.0f, {1.0f, 0.26f, 11, 11}, In::Tone, 0.5f, 8800.0f, 16, false, false, 1.0f, 5u}},
        {"96 kHz, Cutoff 0, Resonance 0 <-> 1 on every 1-frame call over 7 kHz, 2 s",
         {96000.0f, 0.0f, {0.0f, 1.0f, 1, 1}, In::Tone, 0.5f, 7000.0f, 1, true, false, 2.0f, 5u}},
        {"192 kHz, Cutoff 0, Resonance 0 <-> 1 on every 1-frame call over 7 kHz, 1 s",
         {192000.0f, 0.0f, {0.0f, 1.0f, 1, 1}, In::Tone, 0.5f, 7000.0f, 1, true, false, 1.0f, 5u}},
    };
    for (const auto& row : rows)
        bandpasslimits::sayAgainstLaw(s, row.first, row.second);
    bandpasslimits::resonanceAloneRows(s);
    // Where the band lies at the lowest cutoffs: the centre of the pair's cosine term in single
    // precision, the term the filter without guards reads too.
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        float hz = std::max(1.01f, rate / 24576.0f + 0.01f);  // in Hz (Cutoffs of 1 and less are on 0..1)
        while (bandlaw::LawPair(rate, hz, 0.0f).precise)
            hz += 0.01f;
        say(s, fmt("%g kHz: double precision below %.0f Hz (Cutoff 0, 20 Hz, %s)", rate / 1000.0f, hz,
                   bandlaw::LawPair(rate, 0.0f, 0.0f).precise ? "among them" : "above them"));
    }
    const bandlaw::LawPair eight(192000.0f, 8.0f, 0.0f);
    say(s, fmt("192 kHz, a Cutoff of 8 Hz: the band at %.1f Hz", std::acos((double)eight.cs) * 192000.0 / 6.283185307179586));
    // The adversary of the resonance at the lowest cutoffs (AnAdversaryOfTheResonancePumps-
    // NoRingAtAnyCutoff): its two named runs and the loudest of its 30 seeded ones.
    for (const bandlaw::Adversary& a : {bandlaw::Adversary{192000.0f, 0.0f, 0.9f, 1.0f, 11, 20.0f, 1u},
                                        bandlaw::Adversary{48000.0f, 2.0f, 0.99f, 1.0f, 2, 20.0f, 2u}}) {
        const std::vector<double> played = bandlaw::adversaryRun(a, false).seconds;
        say(s, fmt("the adversary, %s, after one impulse of 1: the filter without guards %.4g in the last second, "
                   "this filter %.3g at most (%.3g in the last second), the resonances held %.3g",
                   bandlaw::describe(a).c_str(), bandlaw::adversaryRun(a, true).seconds.back(),
                   *std::max_element(played.begin(), played.end()), played.back(), bandlaw::heldOf(a)));
    }
    {
        const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
        const float los[] = {0.0f, 0.5f, 0.9f, 0.97f, 0.99f};
        bandlaw::Dice d{91001u};
        double worst = 0.0;
        std::string row;
        for (int i = 0; i < 30; ++i) {
            bandlaw::Adversary a{};
            a.rate = rates[d.range(0, 4)];
            const double least = a.rate / 24576.0;
            const int kind = d.range(0, 3);
            a.cutoff = kind == 0 ? 0.0f
                                 : (kind == 1 ? (float)std::max(1.0001, least)
                                              : (float)std::max(1.0001, least * std::pow(300.0 / least, d.uni())));
            a.lo = los[d.range(0, 4)];
            a.hi = d.uni() < 0.7 ? 1.0f : a.lo + (1.0f - a.lo) * (float)d.uni();
            a.steps = d.range(2, 11);
            a.seconds = 6.0f;
            a.seed = d.next();
            const std::vector<double> played = bandlaw::adversaryRun(a, false).seconds;
            const double loudest = *std::max_element(played.begin(), played.end()), held = bandlaw::heldOf(a);
            if (loudest / held > worst) {
                worst = loudest / held;
                row = fmt("%s: %.3g against %.3g", bandlaw::describe(a).c_str(), loudest, held);
            }
        }
        say(s, fmt("the adversary's 30 seeded runs of 6 s: the loudest %.2f times its resonances held (%s)", worst,
                   row.c_str()));
    }
    bandpasslimits::account(s);
    // A debt paid over the frames (ADebtIsPaidWithoutARingOverAForcedResponse, its first row).
    const bandlaw::Bursts debt{96000.0f, 13.3579f, 25.1346f, 5.98676, 1.0f, 0.0f, 0.638901, 0.384543, 3, 8592.63f, 16};
    say(s, fmt("a sine of Cutoff between 13.4 and 25.1 Hz over 5.99 s, Resonance 1 and 0 in stays of 0.64 s and "
               "bursts of 0.38 s (flipped every 3 periods), over 8,593 Hz at 96 kHz, 16-frame calls: %.4f, without "
               "guards %.4f",
               bandlaw::burstsPeak(debt, false), bandlaw::burstsPeak(debt, true)));
    // The cutoff's own switches over a tone far above the band, read about the input's part
    // (TheCutoffsSwitchesReadTheStatesAboutTheInputsPart, its first row), and a jump from the
    // lowest cutoffs to the top over a tone below the top's band.
    const bandlaw::Bursts own{44100.0f, 2.46914f, 6.28295f, 0.485767, 1.0f, 0.0f, 0.631155, 0.0608251, 3, 5112.84f, 3};
    say(s, fmt("a sine of Cutoff between 2.47 and 6.28 Hz over 0.49 s, Resonance 1 and 0 in stays of 0.63 s and "
               "bursts of 0.06 s (flipped every 3 periods), over 5,113 Hz at 44.1 kHz, 3-frame calls: %.4f, without "
               "guards %.4f",
               bandlaw::burstsPeak(own, false), bandlaw::burstsPeak(own, true)));
    {
        const std::vector<float> in = bandlaw::toneOf(48000.0f, 141.767f, 2.0f);
        const auto values = [](long t, float& c, float& q) {
            const bool top = t >= 72000;
            c = top ? 1.0f : 0.013866f, q = top ? 1.0f : 0.007263f;
        };
        say(s, fmt("Cutoff 0.0139 and Resonance 0.0073 for 1.5 s, then 1 and 1, over 142 Hz at 48 kHz, 16-frame calls: "
                   "%.4f, without guards %.4f",
                   bandlaw::scheduledPeak(48000.0f, in, 16, values, false),
                   bandlaw::scheduledPeak(48000.0f, in, 16, values, true)));
    }
    // A switch from a wide band back to a narrow one: Cutoff 0 and Resonance 1 held (16-frame
    // calls) over noise of 0.5 for `stay` s, one 4,096-frame call at Cutoff 1 and Resonance 0,
    // then the narrow band again for 1 s, at 22.05 kHz; against the narrow band held throughout.
    for (double stay : {0.1, 0.5, 1.0}) {
        const auto run = [stay](bool wide, bool law) {
            flttest::TimeBase tb(22050.0f);
            QLDirectFilter fx(tb.info);
            bandlaw::LawBand band;
            const long before = std::lround(stay * 22050.0) / 16 * 16, frames = before + 4096 + 22050;
            std::vector<float> l = flttest::noise((size_t)frames, 0xb1u), r = flttest::noise((size_t)frames, 0xb2u);
            for (long i = 0; i < frames; ++i)
                l[(size_t)i] *= 0.5f, r[(size_t)i] *= 0.5f;
            fx.prepare(1, 0.0f, 1.0f);
            for (long at = 0; at < frames;) {
                const bool open = wide && at == before;
                const int n = (int)std::min<long>(open ? 4096 : 16, frames - at);
                const float cutoff = open ? 1.0f : 0.0f, res = open ? 0.0f : 1.0f;
                if (law) {
                    const bandlaw::LawPair pair(22050.0f, cutoff, res);
                    band.run(pair, &l[(size_t)at], 0, n, true);
                    band.run(pair, &r[(size_t)at], 1, n, true);
                } else {
                    fx.blockprocessWet(&l[(size_t)at], &r[(size_t)at], n, 1, cutoff, res);
                }
                at += n;
            }
            const long from = before + 4096;
            return fxtest::peakOf(std::vector<float>(l.begin() + from, l.end()), std::vector<float>(r.begin() + from, r.end()));
        };
        say(s, fmt("a wide band for one 4,096-frame call after %g s of the narrow one (Cutoff 0, Resonance 1), 22.05 kHz, "
                   "noise: %.3f after it, where the narrow band held plays %.3f and the filter without guards %.3g",
                   stay, run(true, false), run(false, false), run(true, true)));
    }
    // The call search's seed 8502, draw 6174: the loudest twentieth of a second, against the
    // loudest of the value sets it played, each held on the same input.
    {
        using namespace fxtest::search;
        const fxtest::Subject& sub = flttest::familySubject("DirectFilter_mode1");
        const fxtest::CallPatternPlan plan = flttest::searchPlan(sub);
        const std::vector<int> idx = plan.indices.empty() ? fxtest::indicesOf(sub) : plan.indices;
        Draw w = shortestCalls(drawNumber(sub, idx, 8502u, 6174), plan);
        SeededDice quiet(seedFor(sub, 8502u) + 6174ull * 0x632be59bd9b4e019ull + 1u);
        detail::drawQuiet(quiet, w, plan);
        const detail::Played p = detail::runDraw(sub, w, plan, true);
        // The stretches where only the narrow band (Cutoff 0) plays: the loudest against its held
        // level.
        size_t cutoffLane = 0;
        for (size_t i = 0; i < w.lanes.size(); ++i)
            if (w.lanes[i].index == 0)
                cutoffLane = i;
        std::map<int, double> held;
        double worst = 0.0;
        size_t at = 0;
        double heldThere = 0.0;
        for (size_t k = 0; k < p.peaks.size(); ++k) {
            bool narrow = !p.playing[k].empty();
            double h = 0.0;
            for (int set : p.playing[k]) {
                narrow = narrow && p.sets[(size_t)set][cutoffLane] == 0.0f;
                if (!held.count(set))
                    held[set] = detail::heldPeak(sub, w, p.sets[(size_t)set], plan);
                h = std::max(h, held[set]);
            }
            if (narrow && p.peaks[k] / h > worst)
                worst = p.peaks[k] / h, at = k, heldThere = h;
        }
        say(s, fmt("the call search's seed 8502, draw 6174 (%s): where only the narrow band plays, up to %.3f at %.2f s, "
                   "%.1f times its value sets held (%.3g)",
                   describeDraw(w).c_str(), p.peaks[at], (double)p.at[at] / w.rate, worst, heldThere));
    }
    bandpasslimits::searches(s);
    // The call search's seed 91302, draw 99850, as the search printed it: the cutoff flipped
    // on every call across the edge of the lowest cutoffs, Resonance every period, over a tone.
    {
        using namespace fxtest::search;
        const fxtest::Subject& sub = flttest::familySubject("DirectFilter_mode1");
        const Draw w{96000.0f, Lengths::Random64, 2, 64, 0, false, 132300, 1230766239u,
                     {{0, Move::Flip, Pace::Calls, 0.0261234455f, 0.0688487068f, 1, 1},
                      {1, Move::Flip, Pace::Periods, 0.261707485f, 0.276768148f, 1, 1}},
                     Input::Tone, 4451, 0, 0, 0, 88200};
        const fxtest::CallPatternPlan plan = flttest::searchPlan(sub);
        const Verdict v = verdictOf(sub, w, plan);
        const detail::Played p = detail::runDraw(sub, w, plan, true);
        double held = 0.0;
        for (const auto& set : p.sets)
            held = std::max(held, detail::heldPeak(sub, w, set, plan));
        say(s, fmt("the call search's seed 91302, draw 99850 (%s): %s, its peak %.4f, its value sets held %.4f",
                   describeDraw(w).c_str(), v.passes ? "within the search's plan" : v.why.c_str(),
                   *std::max_element(p.peaks.begin(), p.peaks.end()), held));
    }
    bandpasslimits::silence(s);
}

void bandpassDraws()
{
    const char* s = "direct: band-pass draws";
    // bench_band_draws' rows, judged as band_draws_compare.py judges them, against the law
    // in single precision (the filter before any guard).
    for (uint32_t seed : {9101u, 9202u, 9303u}) {
        banddraws::Dice d{seed};
        int past = 0, pastSine = 0, pastBelow40 = 0;
        double worst = 0.0;
        std::string row;
        for (int i = 0; i < 2000; ++i) {
            const banddraws::Row r = banddraws::draw(d, i);
            bandlaw::LawBand band;
            const double law = banddraws::play(r, nullptr, [&](float* l, float* rr, int n, float cutoff, float res) {
                const bandlaw::LawPair pair(r.rate, cutoff, res);
                band.run(pair, l, 0, n, true);
                band.run(pair, rr, 1, n, true);
            });
            const double peak = banddraws::play(r), held = banddraws::heldOf(r);
            const double bound = law <= 4.0 * held ? 1.15 * law + 0.001 : std::max(1.15 * law + 0.001, 4.0 * held + 0.05);
            if (peak > bound) {
                ++past;
                const auto hz = [&r](float c) {
                    const double u = std::min(std::max(c, 0.0f), 1.0f) * 0.9 + 0.1;
                    return c > 1.0f ? (double)c : u * u * u * 20000.0;
                };
                pastSine += r.kind == 0 && r.in == banddraws::kTone ? 1 : 0;
                pastBelow40 += std::max(hz(r.c0), hz(r.c1)) < 40.0 ? 1 : 0;
                if (peak / bound > worst) {
                    worst = peak / bound;
                    row = fmt("row %d, %s: %.3f, without guards %.4f, the settings held %.5f", i,
                              banddraws::describe(r).c_str(), peak, law, held);
                }
            }
        }
        say(s, fmt("bench_band_draws seed %u, 2,000 rows: %d past the bound (%d of them a slow sine of the Cutoff over "
                   "a tone, %d with the Cutoff below 40 Hz throughout), the loudest %.1f times it (%s)",
                   seed, past, pastSine, pastBelow40, worst, row.c_str()));
    }
}

// A section of the replay: its name, what it plays, about how long it takes (in the test
// command's plain build, on one core), and the function that plays it.
struct Section {
    const char* name;
    const char* plays;
    const char* time;
    std::function<void()> run;
};

const std::vector<Section>& sections()
{
    static const std::vector<Section> all = {
        {"classic", "the classic filter: its own kind of click, tones nearby, a low tone, flips", "about 10 s", [] {
             classicOwnKind();
             classicNearTones(jumpsRow(96000.0f, 1, 0.5f, 5000.0f, 10.0), "96 kHz, 5 kHz, typ10 0.5, 1-frame calls");
             classicNearTones(jumpsRow(48000.0f, 13, 0.75f, 1000.0f, 10.0), "48 kHz, 1 kHz, typ10 0.75, 13-frame calls");
             classicLowTone();
             classicFlips();
         }},
        {"classic-grid", "the classic filter: f and resonance jumped between 0 and 1 on the grid of 720 rows",
         "about 5 minutes", [] {
             classicGrid(0.0, {22050.0f, 44100.0f, 48000.0f, 96000.0f}, "jumps on multiples of 0.1 s");
             classicGrid(0.5, {44100.0f}, "jumps half-way between multiples of 0.1 s");
         }},
        {"classic-jumps", "the classic filter: lone jumps, jumps between clocks, f and resonance on lanes of their own",
         "about 8 minutes", [] {
             classicLoneJumps();
             classicBetweenClocks();
             classicLanes();
         }},
        {"classic-flips", "the classic filter: random walks of f, flips every 2 to 250 frames and on the clock",
         "about 15 s", [] {
             classicWalks();
             classicFlipsEvery({2, 3, 4, 8, 16, 32, 64}, "every 2 to 64 frames");
             classicFlipsEvery({150, 200, 250}, "every 150 to 250 frames");
             classicFlipsOnTheClock();
         }},
        {"classic-long", "the classic filter: f below 1 Hz ringing down to the 180th second", "about a minute",
         classicBelow1HzLong},
        {"classic-silence", "the classic filter: an offset held at f 0, through silence, f jumped below 1 Hz",
         "about 2 minutes", [] {
             classicOffsetAtZero();
             classicanaloglimits::impulseThenZero("classic: f at 0, an offset held");
             classicSilence();
             classicBelow1Hz();
         }},
        {"direct", "the direct filter's high-pass and low-pass, and its ladder held", "about 10 s", [] {
             direct();
             directHeld();
         }},
        {"analog", "the analog filter: its bits against its loop without the guard up to 48 kHz, its own ring above",
         "a few seconds", [] {
             classicanaloglimits::analogBits("analog: held and swept at 48 kHz and below");
             analog();
         }},
        {"comb", "the direct filter's comb through silence", "a few seconds", comb},
        {"modes", "the direct filter's mode changes (returns ringing out, stepping, taking a moved cutoff), the "
         "multi-type filter's types coming back", "about a minute", modelimits::modes},
        {"bandpass", "the direct filter's band-pass: named rows, the lowest cutoffs, the adversary, switches, the "
         "account, searched draws, through silence", "about 7 s", bandpass},
        {"bandpass-draws", "the direct filter's band-pass: three seeds of 2,000 drawn rows judged against the bound",
         "10 to 20 minutes", bandpassDraws},
        {"bandpass-now", "the direct filter's band-pass: an automation following its output (Cutoffs to 0.1, and in Hz below "
         "20 Hz, each from 24 seeds), onsets below the band",
         "about 3 minutes", limitsreplay::bandpassNow},
        {"bandpass-low", "the direct filter's band-pass: 2,000 drawn cutoff switches over inputs at or below the band",
         "about a minute", limitsreplay::bandpassLow},
        {"bandpass-onsets", "the direct filter's band-pass: 3,840 onsets of DC or a low tone inside fast flips of the "
         "Cutoff from a low band, 1,440 aimed at the edge of the input's step", "about half a minute",
         limitsreplay::bandpassOnsets},
        {"bandpass-stays", "the direct filter's band-pass: 2,200 seeded stays and bursts over noise, then silence",
         "about 2.5 minutes", limitsreplay::bandpassStays},
        {"delays", "the note delay: its note moved while clocked before each call of 256 to 4,096 frames",
         "about 1.5 minutes", delaylimits::delays},
    };
    return all;
}

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: bench_limits_replay [SECTION...]\n"
                 "       bench_limits_replay --help\n"
                 "Plays the rows behind LIMITS.md's figures of this tree and prints each figure, one line\n"
                 "each, labelled with its section. With no SECTION, plays all of them in this order:\n");
    for (const Section& s : sections())
        std::fprintf(to, "  %-16s %-18s %s\n", s.name, s.time, s.plays);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<bool> chosen(sections().size(), argc < 2);
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--help") == 0 || std::strcmp(argv[a], "-h") == 0) {
            usage(stdout);
            return 0;
        }
        size_t k = 0;
        while (k < sections().size() && sections()[k].name != std::string(argv[a]))
            ++k;
        if (k == sections().size()) {
            std::fprintf(stderr, "bench_limits_replay: no section named \"%s\"\n", argv[a]);
            usage(stderr);
            return 2;
        }
        chosen[k] = true;
    }
    for (size_t k = 0; k < sections().size(); ++k)
        if (chosen[k])
            sections()[k].run();
    return 0;
}
