#pragma once
// An owner sweeping the classic filter's f as a player's automation does: a sine, a
// sawtooth, a random walk, a ramp or jumps of f set before every call of a fixed length, one
// clock a control period (the calls cut at its boundaries), over half-scale noise, a sine,
// DC or an impulse train; with its guards or playing its law (QLSwitchGuards).
// The verdict compares the peak with the loudest peak of the values the sweep visits, each
// held in 16-frame calls over the same input (heldPeak, HeldLevel.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "QLLib/filters/QLVYRClassic.h"
#include "tests/QLLib/filters/FilterTestSupport.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace classictest {

enum class Shape { Sine, Saw, Walk, Ramp, Jump };
enum class Feed { Noise, Tone, Dc, Impulses };
// The values the sweep moves: f (resonance held at `res`), resonance (f held at `f`), or
// both together (each the sweep's value).
enum class Moves { F, Res, Both };

struct Sweep {
    Shape shape;
    // cycles a second (Sine, Saw), the walk's step a call (Walk), seconds from lo to hi
    // (Ramp, then held) or jumps a second between lo and hi (Jump)
    double rate;
    float lo = 0.0f, hi = 1.0f;
    double phase = 0.0;  // the cycle's start (Sine: 0 is lo, 0.5 hi; Jump: in jumps)
};

struct SweepRow {
    Sweep sweep;
    float sampleRate;
    int call;         // frames per call (f set before each)
    float res, typ;   // held
    Feed feed;
    double seconds;
    // The tone's frequency (0: 220 Hz), DC's level (0: 0.5) or the impulses' spacing in
    // seconds (0: 0.02).
    float feedParam = 0.0f;
    Moves moves = Moves::F;
    float f = 0.85f;  // f held while resonance moves
    // Moves::Both on lanes of their own: resonance set as the sweep stood this many frames
    // before (a jump or a sawtooth; 0: one lane, both set together).
    int resLag = 0;
};

// The values 0 (f) and 2 (resonance) the row sets for the sweep's value `v`.
inline float cutoffAt(const SweepRow& row, float v) { return row.moves == Moves::Res ? row.f : v; }
inline float resonanceAt(const SweepRow& row, float v) { return row.moves == Moves::F ? row.res : v; }

// The row's input: half-scale noise, a 0.5 sine (at 220 Hz or `param`), DC (0.5 or
// `param`) or impulses of 0.5 (every 0.02 s or `param` seconds), both channels.
inline void feedOf(Feed feed, float rate, int frames, std::vector<float>& l, std::vector<float>& r,
                   float param = 0.0f)
{
    if (feed == Feed::Noise) {
        l = flttest::noise((size_t)frames, 0x5e1u);
        r = flttest::noise((size_t)frames, 0x5e2u);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] *= 0.5f;
            r[i] *= 0.5f;
        }
        return;
    }
    l.assign((size_t)frames, feed == Feed::Dc && param != 0.0f ? param : 0.5f);
    if (feed == Feed::Tone) {
        const double hz = param > 0.0f ? param : 220.0;
        for (int i = 0; i < frames; ++i)
            l[(size_t)i] = (float)(0.5 * std::sin(2.0 * 3.14159265358979323846 * hz * i / rate));
    } else if (feed == Feed::Impulses) {
        const int every = std::max(1, (int)std::lround((param > 0.0f ? param : 0.02) * rate));
        for (int i = 0; i < frames; ++i)
            l[(size_t)i] = i % every == 0 ? 0.5f : 0.0f;
    }
    r = l;
}

// The sweep's value for the call starting at frame `at` (Walk: drawn from `walk`).
inline float sweepValue(const Sweep& s, int at, float sampleRate, float& walked, std::mt19937& walk)
{
    const double t = at / (double)sampleRate;
    double u = 0.0;
    switch (s.shape) {
    case Shape::Sine: u = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * (s.rate * t + s.phase)); break;
    case Shape::Saw: u = std::fmod(s.rate * t + s.phase, 1.0); break;
    case Shape::Ramp: u = std::min(1.0, t / s.rate); break;
    case Shape::Jump: u = (long)(s.rate * t + s.phase) % 2 == 0 ? 0.0 : 1.0; break;
    case Shape::Walk: {
        if (at > 0) {
            const float step = (walk() & 1u) ? (float)s.rate : -(float)s.rate;
            walked += step;
            if (walked > s.hi || walked < s.lo)
                walked -= 2.0f * step;
        }
        return walked;
    }
    }
    return s.lo + (s.hi - s.lo) * (float)u;
}

struct SweepVerdict {
    double peak = 0.0, held = 0.0;
    double settling = 0.0;  // the peak with every pair that does not settle refused (if asked)
    float least = 1.0f, most = 0.0f;  // the reach of the value the sweep visited
    uint64_t hash = 0;                // of every output sample's bits
};

// Plays the row: its peak, with `settling` the peak where no pair that does not settle may
// run (the unsettled credit held at 0, so that every such f has its reading completed at
// once), with `law` the peak of the filter's law (its guards off).
inline SweepVerdict playSweep(const SweepRow& row, bool settling = false, bool law = false)
{
    const int frames = (int)std::lround(row.seconds * row.sampleRate);
    std::vector<float> l, r;
    feedOf(row.feed, row.sampleRate, frames, l, r, row.feedParam);
    flttest::TimeBase tb(row.sampleRate);
    QLVYRClassic fx(1, tb.info, nullptr);
    fx.prepare();
    fx.guards.playLaw = law;
    std::mt19937 walk(0x3a1u);
    // A walk starts high in its reach, where the pairs that do not settle lie.
    float walked = row.sweep.lo + 0.85f * (row.sweep.hi - row.sweep.lo);
    const float first = sweepValue(row.sweep, 0, row.sampleRate, walked, walk);
    fx.setParameter(0, cutoffAt(row, first));
    fx.setParameter(1, row.typ);
    fx.setParameter(2, resonanceAt(row, first));
    fx.setdrywet(1.0f);
    SweepVerdict v;
    for (int at = 0; at < frames;) {
        if (at % row.call == 0) {
            const float value = sweepValue(row.sweep, at, row.sampleRate, walked, walk);
            if (row.moves != Moves::Res)
                fx.setParameter(0, value);
            if (row.moves == Moves::Both && row.resLag > 0)
                fx.setParameter(2, sweepValue(row.sweep, std::max(0, at - row.resLag), row.sampleRate, walked, walk));
            else if (row.moves != Moves::F)
                fx.setParameter(2, value);
            v.least = std::min(v.least, value);
            v.most = std::max(v.most, value);
        }
        if (at % 16 == 0)
            fx.clock();
        const int n = std::min({frames - at, row.call - at % row.call, 16 - at % 16});
        if (settling)
            fx.settleCredit = 0.0;
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        at += n;
    }
    v.peak = fxtest::peakOf(l, r);
    uint64_t h = 1469598103934665603ull;
    for (const std::vector<float>* side : {&l, &r})
        for (float x : *side) {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
    v.hash = h;
    return v;
}

// The row's verdict: its peak, and the loudest held level of the f it visited (on a grid
// of 1/`steps` over its reach, the reach's own ends among them: a tone under full resonance
// asks a fine one, its peak sharp in f). With `enough`, the held levels are played only until
// enough(peak, the loudest so far) holds (the highest f first): a verdict that passes once the
// held level is high enough reads the same.
inline SweepVerdict judgeSweep(const SweepRow& row, heldlevel::HeldCache& cache,
                               const std::function<bool(double peak, double held)>& enough = nullptr,
                               int steps = 16)
{
    SweepVerdict v = playSweep(row);
    const int frames = (int)std::lround(row.seconds * row.sampleRate);
    std::vector<float> inL, inR;
    feedOf(row.feed, row.sampleRate, frames, inL, inR, row.feedParam);
    const heldlevel::Maker make = [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); };
    std::vector<heldlevel::Set> sets;
    const std::vector<float> grid = heldlevel::gridOver(v.least, v.most, steps);
    for (auto at = grid.rbegin(); at != grid.rend(); ++at) {
        if (row.resLag == 0) {
            sets.push_back({{-1, 1.0f}, {0, cutoffAt(row, *at)}, {1, row.typ}, {2, resonanceAt(row, *at)}});
            continue;
        }
        // Lanes of their own: every pair of the two reaches.
        for (auto res = grid.rbegin(); res != grid.rend(); ++res)
            sets.push_back({{-1, 1.0f}, {0, *at}, {1, row.typ}, {2, *res}});
    }
    // The input is named by its kind and parameter.
    uint32_t feed = (uint32_t)row.feed;
    uint32_t param;
    std::memcpy(&param, &row.feedParam, sizeof param);
    feed = feed * 2654435761u ^ param;
    if (enough)
        v.held = cache.loudestAsNeeded(make, row.sampleRate, sets, inL, inR, feed,
                                       [&](double held) { return enough(v.peak, held); });
    else
        v.held = cache.loudest(make, row.sampleRate, sets, inL, inR, feed);
    return v;
}

// A row judged against the law: its peak, the law's and the loudest held level.
struct LawVerdict {
    double peak, law, held;
};

inline LawVerdict judgeByLaw(const SweepRow& row, heldlevel::HeldCache& cache)
{
    // Lanes of their own are held over every pair of the two reaches, on a grid of 1/16.
    const SweepVerdict v = judgeSweep(row, cache, nullptr, row.resLag > 0 ? 16 : 64);
    return {v.peak, playSweep(row, false, true).peak, v.held};
}

// The row with its jumps (or a sawtooth's) played `frames` later.
inline SweepRow jumpsLater(const SweepRow& row, int frames)
{
    SweepRow later = row;
    // A sawtooth's phase is kept above 0, where it reads as the same cycle.
    later.sweep.phase += (row.sweep.shape == Shape::Saw ? 1.0 : 0.0) - (double)frames * row.sweep.rate / row.sampleRate;
    return later;
}

// The loudest of a row of jumps (or a sawtooth's), with the guards and as the law plays it,
// over the jumps played 0 to 15 frames later (the sweeps' control period).
inline LawVerdict loudestOverTheJumpsFrames(const SweepRow& row, const LawVerdict& asPlayed)
{
    LawVerdict v = asPlayed;
    for (int frames = 1; frames < 16; ++frames) {
        const SweepRow later = jumpsLater(row, frames);
        v.peak = std::max(v.peak, playSweep(later).peak);
        v.law = std::max(v.law, playSweep(later, false, true).peak);
    }
    return v;
}

// What the law plays with the row's jumps on the clocks: on calls of a period, the jumps
// played 0 to 31 frames later.
inline double lawOnTheClocks(const SweepRow& row)
{
    SweepRow onClocks = row;
    onClocks.call = 16;
    double law = 0.0;
    for (int frames = 0; frames < 32; ++frames)
        law = std::max(law, playSweep(jumpsLater(onClocks, frames), false, true).peak);
    return law;
}

}  // namespace classictest
