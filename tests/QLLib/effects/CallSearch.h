#pragma once
// A seeded search of the calling contract, for patterns the enumerated plans of
// CallPatterns.h step over. Each draw picks a rate (22.05, 44.1, 48 or 96 kHz), the owner's
// call lengths (fixed, two in turn, or random in 1..64 or 1..4096), its clocking (one clock a
// control period at the period's start, the calls cut there, or a clock before every call),
// a first call of a few frames that puts the owner's periods out of phase with the class's
// own tick, and how the values move: several together on one schedule, a few each on its
// own, or stepped ramps on short calls. A value flips between two values drawn in 0..1,
// held some calls or periods at one and some at the other (an unequal duty as often as not);
// a ramp walks up and down in quarter or eighth steps, one step per call or period.
// Now and then a draw also plays another input (onsets after silence, an impulse train, a
// tone, silence), takes its ends anywhere in 0..1 (off the grid of 1/64, a narrow pair as
// often as a wide one), walks its values at random, or rests long enough to fill a credit
// cap and then moves in dense bursts.
// The verdict: each twentieth of a second may peak at most plan.few times (on a tone or an
// impulse train, plan.fewOnTone or plan.fewOnImpulses where the plan gives one) the largest
// held peak of the value sets that played in it or within plan.ringsOn before it (16-frame calls,
// a clock each, the same rate and input, as long a run; each set also at the wettest mix the
// draw visits; for a class whose line feeds back, also each set with the line's length or
// feedback of another set, held as long as the line takes to fill: plan.loop) plus slack,
// no sample may be other than a number, and a run of three seconds
// (one draw in three) may not end on a second louder than plan.growth times every second
// before it, nor rise second after second by more than kSlowGrowth, unless the draw run on
// to four times its length ends on a second that is not so loud, or whose seconds do not
// rise along a line of more than kSlowGrowth a second (where only its last second lifts the
// line, or on onsets, the run on four times as long again decides).
// Every failure is one row that reproduces it: its seed and draw number, the pattern in
// words, and the pattern as a literal a test can paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/QLLib/effects/CallPatterns.h"

namespace fxtest {
namespace search {

enum class Lengths { Fixed, InTurn, Random64, Random4096 };
enum class Move { Flip, Ramp, Walk };
enum class Pace { Calls, Periods };

// What the draw plays into the class: half-scale noise, onsets (noise after `inputParam` ms
// of silence, for a third as long, again and again), an impulse of 0.5 every `inputParam`
// frames, a half-scale tone of `inputParam` Hz, or silence. A reference (never a draw) also
// plays a half-scale tone swept from 20 Hz to 0.45 times the rate over the run, evenly in
// octaves.
enum class Input { Noise, Onsets, Impulses, Tone, Silence, Sweep };

// One value's schedule, counted in the owner's calls or in its control periods. A flip is
// held `first` units at `low`, then `second` at `high`, again and again; a ramp walks from
// `low` to `high` and back in `first` steps each way, a step every `second` units; a walk
// takes a step of (high - low) / first up or down at random every `second` units, within
// `low` and `high` (every walking value of a draw on the same path, from its `callSeed`).
struct Lane {
    int index;  // -1 for the mix
    Move move;
    Pace pace;
    float low, high;
    int first, second;
};

// One drawn pattern. `frames` counts at 44.1 kHz (as many seconds at other rates); `lead`
// is the length of a first call (0: none) that puts the owner's periods that many frames
// after the class's own tick; `callSeed` draws random lengths and the walks' paths. With a
// `stay` (frames at 44.1 kHz, as `frames`), the values rest that long, then move as the
// lanes say for `burst` frames (0: to the end), again and again: a stay that fills a credit
// cap, then a dense burst that spends it.
struct Draw {
    float rate;
    Lengths lengths;
    int a, b;
    int lead;
    bool clockEveryCall;
    int frames;
    uint32_t callSeed;
    std::vector<Lane> lanes;
    Input input = Input::Noise;
    int inputParam = 0;
    int stay = 0, burst = 0;
    // The impulse train's first impulse (a reference held at every phase of the train; a
    // draw's train starts at frame 0).
    int inputShift = 0;
    // Frames at 44.1 kHz (as `frames`) at the end of the draw in which the input is silence
    // while the values move on: what the moves leave sounding once the input stops.
    int quiet = 0;
};

// Where a draw's numbers come from: a seed, or the bytes of a fuzzer's input.
class Dice {
public:
    virtual ~Dice() = default;
    virtual uint32_t next() = 0;
    uint32_t below(uint32_t n) { return n <= 1 ? 0u : next() % n; }
};

class SeededDice : public Dice {
public:
    explicit SeededDice(uint64_t seed) : state(seed) {}
    uint32_t next() override
    {
        // splitmix64: every seed, even 0, starts a well-mixed stream.
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return (uint32_t)((z ^ (z >> 31)) >> 32);
    }

private:
    uint64_t state;
};

class ByteDice : public Dice {
public:
    ByteDice(const uint8_t* d, size_t n) : data(d), size(n) {}
    uint32_t next() override
    {
        uint32_t v = 0;
        for (int i = 0; i < 2; ++i)
            v = v << 8 | (at < size ? data[at++] : 0u);
        return v;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

namespace detail {

inline int pickLength(Dice& d)
{
    static const int usual[] = {16, 17, 64, 512, 4096};
    switch (d.below(3)) {
    case 0:
        return 1 + (int)d.below(4);
    case 1:
        return 1 + (int)d.below(64);
    default:
        return usual[d.below(5)];
    }
}

// Units held at the low and at the high value: both 1, both drawn, or one 1 and the other long.
inline void pickHolds(Dice& d, int& low, int& high)
{
    switch (d.below(3)) {
    case 0:
        low = high = 1;
        break;
    case 1:
        low = 1 + (int)d.below(8);
        high = 1 + (int)d.below(8);
        break;
    default:
        low = 1;
        high = 2 + (int)d.below(11);
        if (d.below(2) != 0)
            std::swap(low, high);
    }
}

// A value in 0..1 on a grid of 1/64, so that a row prints it exactly.
inline float pickValue(Dice& d) { return (float)d.below(65) / 64.0f; }

inline void pickEnds(Dice& d, float& low, float& high)
{
    if (d.below(2) == 0) {
        low = 0.0f;
        high = 1.0f;
    } else {
        low = pickValue(d);
        // A fuzzer's bytes run out and then read as zeros for ever: after a few equal picks the
        // high end is the next value on the grid (a seeded dice never comes near that many).
        int tries = 0;
        do
            high = pickValue(d);
        while (high == low && ++tries < 64);
        if (high == low)
            high = low < 1.0f ? low + 1.0f / 64.0f : 0.0f;
    }
    if (d.below(2) != 0)
        std::swap(low, high);
}

// A value anywhere in 0..1, off the grid: 16 bits of the dice (a fuzzer's word).
inline float pickOffGrid(Dice& d) { return (float)(d.next() & 0xffffu) / 65535.0f; }

// A draw's moves at their densest: its flips every call or period, on calls no longer than
// 64 frames.
inline void densest(Draw& w)
{
    for (Lane& l : w.lanes)
        if (l.move == Move::Flip)
            l.first = l.second = 1;
    if (w.lengths == Lengths::Random4096)
        w.lengths = Lengths::Random64;
    w.a = std::min(w.a, 64);
    w.b = std::min(w.b, 64);
    if (w.lengths == Lengths::InTurn && w.b == w.a)
        w.b = w.a == 1 ? 2 : w.a - 1;
}

// The axes drawn after the rest of a draw (so that a seed's draws keep the patterns they had
// without them and gain one now and then): an input other than noise; ends off the grid,
// some of them a narrow pair; the moving values walked at random on one path; a stay that
// fills a credit cap, then dense bursts.
inline void drawFurtherAxes(Dice& d, Draw& w, uint32_t kind)
{
    if (d.below(3) == 1) {
        w.input = (Input)(1 + d.below(4));
        switch (w.input) {
        case Input::Onsets:
            w.inputParam = 200 + (int)d.below(1101);
            break;
        case Input::Impulses:
            w.inputParam = 16 + (int)d.below(4081);
            break;
        case Input::Tone:
            w.inputParam = 20 + (int)d.below(8000);
            break;
        default:
            break;
        }
    }
    if (d.below(3) == 1)
        for (Lane& l : w.lanes) {
            l.low = pickOffGrid(d);
            // A narrow pair as often as a wide one: small moves near any value.
            if (d.below(2) == 0)
                l.high = std::min(1.0f, l.low + (float)(1 + d.below(3276)) / 65535.0f);
            else
                l.high = pickOffGrid(d);
            if (l.high == l.low)
                l.high = l.low < 0.5f ? l.low + 0.25f : l.low - 0.25f;
        }
    if (kind != 2 && d.below(4) == 1) {
        // A walk over 5 to 16 steps: few enough value sets that each is held for reference.
        const int steps = 5 + (int)d.below(12), every = 1 + (int)d.below(4);
        const Pace pace = d.below(2) == 0 ? Pace::Calls : Pace::Periods;
        for (Lane& l : w.lanes) {
            l.move = Move::Walk;
            l.pace = pace;
            l.first = steps;
            l.second = every;
        }
    }
    if (d.below(5) == 1) {
        // The stay fills half to four fifths of the draw; the burst flips every call or
        // period, on calls no longer than 64 frames.
        w.stay = w.frames / 2 + (int)d.below((uint32_t)(w.frames * 3 / 10));
        w.burst = d.below(2) == 0 ? 0 : 64 * (1 + (int)d.below(128));
        densest(w);
    }
}

// For a class that falls silent (plan.fallsSilent), one draw in two ends in two seconds of
// silence after whole seconds of its input, the values moving on: a stage the moves pump
// plays on through them where its values held fall silent. Such a draw leaves the values of
// plan.wakes where they start (none moving but those: no silence). Decided by a dice of its
// own, so that the other draws keep their patterns.
inline void drawQuiet(Dice& d, Draw& w, const CallPatternPlan& plan)
{
    if (!plan.fallsSilent || w.input == Input::Silence || d.below(2) != 1)
        return;
    std::vector<Lane> kept;
    for (const Lane& l : w.lanes)
        if (std::find(plan.wakes.begin(), plan.wakes.end(), l.index) == plan.wakes.end())
            kept.push_back(l);
    if (kept.empty())
        return;
    for (const Lane& l : w.lanes)
        if (std::find(plan.wakes.begin(), plan.wakes.end(), l.index) != plan.wakes.end())
            kept.push_back({l.index, Move::Flip, l.pace, l.low, l.low, 1, 1});
    w.lanes = kept;
    if (d.below(2) == 0) {
        // Half of them at their densest, as a burst after a stay, half of those on a call
        // every frame.
        densest(w);
        if (d.below(2) == 0) {
            w.lengths = Lengths::Fixed;
            w.a = w.b = 1;
        }
    }
    w.quiet = 2 * 44100;
    w.frames = (w.frames + 44099) / 44100 * 44100 + w.quiet;
}

}  // namespace detail

// A draw for a subject whose movable values are `indices`.
inline Draw drawOf(Dice& d, const std::vector<int>& indices)
{
    static const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    Draw w{};
    w.rate = rates[d.below(4)];
    w.clockEveryCall = d.below(3) == 0;
    w.lead = d.below(2) == 0 ? 0 : (int)(d.below(2) == 0 ? 1 + d.below(3) : 1 + d.below(15));
    w.frames = d.below(3) == 0 ? 3 * 44100 : 44100;
    w.callSeed = d.next();
    // 0: values together on one schedule, 1: a few each on its own, 2: stepped ramps.
    const uint32_t kind = d.below(3);
    if (kind == 2) {
        w.lengths = Lengths::Fixed;
        w.a = d.below(2) == 0 ? 1 : 1 + (int)d.below(8);
    } else {
        w.lengths = (Lengths)d.below(4);
        w.a = detail::pickLength(d);
        w.b = detail::pickLength(d);
        if (w.lengths == Lengths::InTurn && w.b == w.a)
            w.b = w.a == 1 ? 2 : w.a - 1;
    }
    // The values that move: a random choice of them, all of them as often.
    std::vector<int> pool = indices;
    for (size_t i = pool.size(); i > 1; --i)
        std::swap(pool[i - 1], pool[d.below((uint32_t)i)]);
    size_t count = pool.size();
    if (kind == 1)
        count = std::min<size_t>(count, 2 + d.below(2));
    else if (d.below(2) == 0)
        count = 1 + d.below((uint32_t)pool.size());
    Lane shared{0, kind == 2 ? Move::Ramp : Move::Flip, Pace::Calls, 0.0f, 1.0f, 1, 1};
    detail::pickEnds(d, shared.low, shared.high);
    const bool ownEnds = d.below(kind == 2 ? 4 : 2) == 0;
    for (size_t i = 0; i < count; ++i) {
        Lane l = shared;
        l.index = pool[i];
        if (ownEnds)
            detail::pickEnds(d, l.low, l.high);
        if (i == 0 || kind == 1) {
            if (kind == 2) {
                l.pace = d.below(4) == 0 ? Pace::Periods : Pace::Calls;
                l.first = d.below(2) == 0 ? 4 : 8;
                l.second = d.below(4) != 0 ? 1 : 1 + (int)d.below(4);
            } else {
                l.pace = d.below(2) == 0 ? Pace::Calls : Pace::Periods;
                detail::pickHolds(d, l.first, l.second);
            }
            if (i == 0) {
                shared.pace = l.pace;
                shared.first = l.first;
                shared.second = l.second;
            }
        }
        w.lanes.push_back(l);
    }
    detail::drawFurtherAxes(d, w, kind);
    return w;
}

// The path every walking value of a draw takes: its position (0..steps) after each step,
// from the middle, a step up or down at random, turned back at either end.
class WalkPath {
public:
    WalkPath(uint32_t seed, int steps) : state(seed ^ 0x3a1c5e9du), steps(std::max(1, steps)) { at.push_back(this->steps / 2); }
    int position(int k)
    {
        while ((int)at.size() <= k) {
            state = state * 1664525u + 1013904223u;
            int p = at.back() + ((state >> 16 & 1u) != 0 ? 1 : -1);
            if (p < 0 || p > steps)
                p = at.back() + (p < 0 ? 1 : -1);
            at.push_back(std::max(0, std::min(steps, p)));
        }
        return at[(size_t)k];
    }

private:
    uint32_t state;
    int steps;
    std::vector<int> at;
};

// The value of a lane in its unit `u` (a call or a period counted from 0); a walk reads the
// draw's path.
inline float valueOf(const Lane& l, int u, WalkPath* path = nullptr)
{
    if (l.move == Move::Flip)
        return u % (l.first + l.second) < l.first ? l.low : l.high;
    if (l.move == Move::Walk) {
        const int at = path ? path->position(u / l.second) : l.first / 2;
        return l.low + (l.high - l.low) * (float)at / (float)l.first;
    }
    const int step = (u / l.second) % (2 * l.first);
    const int at = step <= l.first ? step : 2 * l.first - step;
    return l.low + (l.high - l.low) * (float)at / (float)l.first;
}

namespace detail {

// The owner's control period of frame f: the first call (when there is a lead) is a short
// period of its own.
inline int periodOf(const Draw& w, int f) { return w.lead > 0 ? (f < w.lead ? 0 : 1 + (f - w.lead) / 16) : f / 16; }

inline int nextBoundary(const Draw& w, int f)
{
    if (w.lead > 0 && f < w.lead)
        return w.lead;
    const int base = w.lead > 0 ? w.lead : 0;
    return base + ((f - base) / 16 + 1) * 16;
}

// Walks the pieces the owner hands over: f(at, n, call, period, clock) for each, the owner's
// calls cut at its period boundaries when it clocks once a period.
template <class F>
void eachPiece(const Draw& w, int frames, F&& f)
{
    uint32_t lcg = w.callSeed;
    for (int at = 0, k = 0; at < frames; ++k) {
        int n;
        if (k == 0 && w.lead > 0) {
            n = w.lead;
        } else {
            const int j = k - (w.lead > 0 ? 1 : 0);
            lcg = lcg * 1664525u + 1013904223u;
            switch (w.lengths) {
            case Lengths::Fixed:
                n = w.a;
                break;
            case Lengths::InTurn:
                n = j % 2 == 0 ? w.a : w.b;
                break;
            case Lengths::Random64:
                n = 1 + (int)((lcg >> 8) % 64u);
                break;
            default:
                n = 1 + (int)((lcg >> 8) % 4096u);
            }
        }
        n = std::min(n, frames - at);
        for (int done = 0; done < n;) {
            const int p = at + done;
            int m = n - done;
            bool clock = done == 0;
            if (!w.clockEveryCall) {
                m = std::min(m, nextBoundary(w, p) - p);
                clock = p == 0 || periodOf(w, p) != periodOf(w, p - 1);
            }
            f(p, m, k, periodOf(w, p), clock);
            done += m;
        }
        at += n;
    }
}

inline const char* paceName(Pace p) { return p == Pace::Calls ? "call" : "period"; }

}  // namespace detail

// The pattern in words.
inline std::string describeDraw(const Draw& w)
{
    std::ostringstream o;
    o << w.rate << " Hz, ";
    switch (w.lengths) {
    case Lengths::Fixed:
        o << w.a << "-frame calls";
        break;
    case Lengths::InTurn:
        o << "calls of " << w.a << " and " << w.b << " frames in turn";
        break;
    case Lengths::Random64:
        o << "calls of random length 1..64 (seed " << w.callSeed << ")";
        break;
    default:
        o << "calls of random length 1..4096 (seed " << w.callSeed << ")";
    }
    if (w.lead > 0)
        o << " after a first call of " << w.lead << " frame(s)";
    o << (w.clockEveryCall ? ", a clock before every call" : ", one clock a period at its start");
    o << ", " << w.frames / 44100 << " s;";
    for (const Lane& l : w.lanes) {
        o << " " << (l.index < 0 ? std::string("mix") : "index " + std::to_string(l.index));
        if (l.move == Move::Flip)
            o << " " << l.low << " for " << l.first << " and " << l.high << " for " << l.second << " "
              << detail::paceName(l.pace) << "(s);";
        else
            o << (l.move == Move::Ramp ? " ramped " : " walked at random between ") << l.low << " -> " << l.high
              << (l.move == Move::Ramp ? " and back" : "") << " in " << l.first << " steps, one every " << l.second
              << " " << detail::paceName(l.pace) << "(s);";
    }
    switch (w.input) {
    case Input::Onsets:
        o << " onsets of noise after " << w.inputParam << " ms of silence;";
        break;
    case Input::Impulses:
        o << " an impulse every " << w.inputParam << " frames;";
        break;
    case Input::Tone:
        o << " a tone of " << w.inputParam << " Hz;";
        break;
    case Input::Silence:
        o << " silence;";
        break;
    default:
        break;
    }
    if (w.stay > 0)
        o << " the values rest " << w.stay << " frames, then move for " << w.burst << " frames"
          << (w.burst > 0 ? ", again and again;" : " (to the end);");
    if (w.quiet > 0)
        o << " the input silent for the last " << w.quiet << " frames, the values moving on;";
    return o.str();
}

// A float as a literal: 1.0f, 0.25f.
inline std::string floatLiteral(float v)
{
    std::ostringstream o;
    o.precision(9);
    o << v;
    std::string t = o.str();
    if (t.find_first_of(".e") == std::string::npos)
        t += ".0";
    return t + "f";
}

// The pattern as a literal a test can paste (in namespace fxtest::search).
inline std::string literal(const Draw& w)
{
    static const char* lengths[] = {"Fixed", "InTurn", "Random64", "Random4096"};
    std::ostringstream o;
    o << "{" << floatLiteral(w.rate) << ", Lengths::" << lengths[(int)w.lengths] << ", " << w.a << ", " << w.b << ", "
      << w.lead << ", " << (w.clockEveryCall ? "true" : "false") << ", " << w.frames << ", " << w.callSeed
      << "u, {";
    for (size_t i = 0; i < w.lanes.size(); ++i) {
        const Lane& l = w.lanes[i];
        o << (i ? ", " : "") << "{" << l.index << ", Move::"
          << (l.move == Move::Flip ? "Flip" : l.move == Move::Ramp ? "Ramp" : "Walk")
          << ", Pace::" << (l.pace == Pace::Calls ? "Calls" : "Periods") << ", " << floatLiteral(l.low) << ", "
          << floatLiteral(l.high) << ", " << l.first << ", " << l.second << "}";
    }
    o << "}";
    static const char* inputs[] = {"Noise", "Onsets", "Impulses", "Tone", "Silence", "Sweep"};
    if (w.input != Input::Noise || w.stay > 0 || w.quiet > 0)
        o << ", Input::" << inputs[(int)w.input] << ", " << w.inputParam;
    if (w.stay > 0 || w.quiet > 0)
        o << ", " << w.stay << ", " << w.burst;
    if (w.quiet > 0)
        o << ", " << w.inputShift << ", " << w.quiet;
    o << "}";
    return o.str();
}

namespace detail {

using ValueSet = std::vector<float>;

// A tone or a sweep on both channels, as the draw's input gives it, `frames` long.
inline void waveOf(Input input, int hz, float rate, int frames, std::vector<float>& l, std::vector<float>& r)
{
    l.resize((size_t)frames);
    r.resize((size_t)frames);
    if (input == Input::Tone) {
        for (int i = 0; i < frames; ++i) {
            const double phase = 2.0 * M_PI * hz * (double)i / rate;
            l[(size_t)i] = (float)(0.5 * std::sin(phase));
            r[(size_t)i] = (float)(0.5 * std::cos(phase));
        }
        return;
    }
    double phase = 0.0;
    const double low = 20.0, span = std::log(0.45 * rate / low);
    for (int i = 0; i < frames; ++i) {
        phase += 2.0 * M_PI * low * std::exp(span * (double)i / (double)frames) / rate;
        l[(size_t)i] = (float)(0.5 * std::sin(phase));
        r[(size_t)i] = (float)(0.5 * std::cos(phase));
    }
}

// The tones and sweeps played last, each worked out once: a draw's held runs play its input
// again for every set it visits. A tone's start is the same whatever its length; a sweep
// spans its whole length.
inline void keptWave(Input input, int hz, float rate, int frames, std::vector<float>& l, std::vector<float>& r)
{
    struct Kept {
        Input input;
        int hz;
        float rate;
        int frames;
        std::vector<float> l, r;
    };
    thread_local std::vector<Kept> kept;  // the most recent last
    auto fits = [&](const Kept& k) {
        return k.input == input && k.rate == rate &&
               (input == Input::Tone ? k.hz == hz && k.frames >= frames : k.frames == frames);
    };
    auto it = std::find_if(kept.begin(), kept.end(), fits);
    if (it == kept.end()) {
        if (kept.size() >= 4)
            kept.erase(kept.begin());
        Kept k{input, hz, rate, frames, {}, {}};
        waveOf(input, hz, rate, frames, k.l, k.r);
        kept.push_back(std::move(k));
        it = kept.end() - 1;
    }
    l.assign(it->l.begin(), it->l.begin() + frames);
    r.assign(it->r.begin(), it->r.begin() + frames);
}

// The draw's input on both channels, `frames` long.
inline void inputOf(const Draw& w, int frames, std::vector<float>& l, std::vector<float>& r)
{
    const int quiet = std::min(frames, (int)std::lround((double)w.quiet * w.rate / 44100.0));
    if (w.input == Input::Tone || w.input == Input::Sweep) {
        keptWave(w.input, w.inputParam, w.rate, frames, l, r);
        std::fill(l.end() - quiet, l.end(), 0.0f);
        std::fill(r.end() - quiet, r.end(), 0.0f);
        return;
    }
    l = fxtest::detail::halfNoise(frames, 0xca11u);
    r = fxtest::detail::halfNoise(frames, 0xca12u);
    switch (w.input) {
    case Input::Onsets: {
        const int gap = std::max(1, (int)std::lround(w.inputParam * 1e-3 * w.rate)), on = std::max(1, gap / 3);
        for (int i = 0; i < frames; ++i)
            if (i % (gap + on) < gap)
                l[(size_t)i] = r[(size_t)i] = 0.0f;
        break;
    }
    case Input::Impulses:
        for (int i = 0; i < frames; ++i)
            l[(size_t)i] = r[(size_t)i] =
                i >= w.inputShift && (i - w.inputShift) % std::max(1, w.inputParam) == 0 ? 0.5f : 0.0f;
        break;
    case Input::Silence:
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        break;
    default:
        break;
    }
    std::fill(l.end() - quiet, l.end(), 0.0f);
    std::fill(r.end() - quiet, r.end(), 0.0f);
}

// What a draw played: its outcome, the value sets it played (in the order it first played
// them), and for each stretch of a twentieth of a second its peak (HUGE_VAL where a sample
// is no number) and the sets that played in it.
struct Played {
    fxtest::detail::Outcome outcome;
    std::vector<ValueSet> sets;
    int stretch = 1;
    std::vector<double> peaks;
    std::vector<int> at;  // the frame of each stretch's peak
    std::vector<std::vector<int>> playing;
};

// Plays a draw over its input; `track` keeps the sets and stretches.
inline Played runDraw(const Subject& s, const Draw& w, const CallPatternPlan& plan, bool track)
{
    TimeBase tb(w.rate, s.bpm);
    std::unique_ptr<QLEffect> fx = fxtest::detail::readiedAtBase(s, tb.info);
    auto atRate = [&w](int f) { return (int)std::lround((double)f * w.rate / 44100.0); };
    const int frames = atRate(w.frames), stay = atRate(w.stay), burst = atRate(w.burst);
    std::vector<float> l, r;
    inputOf(w, frames, l, r);
    int steps = 1;
    for (const Lane& lane : w.lanes)
        if (lane.move == Move::Walk)
            steps = lane.first;
    WalkPath path(w.callSeed, steps);
    Played p;
    p.stretch = std::max(1, (int)(w.rate / 20.0f));
    if (track)
        p.playing.resize((size_t)((frames + p.stretch - 1) / p.stretch));
    std::map<ValueSet, int> ids;
    int current = 0;
    ValueSet now(w.lanes.size());
    auto note = [&] {
        if (!track)
            return;
        auto it = ids.find(now);
        if (it == ids.end()) {
            it = ids.emplace(now, (int)p.sets.size()).first;
            p.sets.push_back(now);
        }
        current = it->second;
    };
    for (size_t i = 0; i < w.lanes.size(); ++i) {
        now[i] = valueOf(w.lanes[i], 0, &path);
        apply(*fx, {w.lanes[i].index, now[i]});
    }
    note();
    const bool clocked = fx->needsClock();
    eachPiece(w, frames, [&](int at, int n, int call, int period, bool clock) {
        const bool moving = stay == 0 || (burst == 0 ? at >= stay : at % (stay + burst) >= stay);
        bool moved = false;
        for (size_t i = 0; i < w.lanes.size() && moving; ++i) {
            const float v = valueOf(w.lanes[i], w.lanes[i].pace == Pace::Calls ? call : period, &path);
            if (v != now[i]) {
                now[i] = v;
                apply(*fx, {w.lanes[i].index, v});
                moved = true;
            }
        }
        if (moved)
            note();
        if (track)
            for (int k = at / p.stretch; k <= (at + n - 1) / p.stretch; ++k) {
                std::vector<int>& in = p.playing[(size_t)k];
                if (std::find(in.begin(), in.end(), current) == in.end())
                    in.push_back(current);
            }
        if (plan.onCall)
            plan.onCall(*fx, at);
        if (clocked && clock)
            fx->clock();
        fx->blockprocess(l.data() + at, r.data() + at, n);
    });
    p.outcome = fxtest::detail::outcomeOf(l, r, w.rate);
    if (track) {
        p.peaks.assign(p.playing.size(), -1.0);
        p.at.assign(p.playing.size(), 0);
        // Stretch by stretch, in float (|x| and the larger of two floats are exact).
        for (size_t k = 0; k < p.peaks.size(); ++k) {
            const int end = std::min(frames, (int)(k + 1) * p.stretch);
            double& peak = p.peaks[k];
            for (int i = (int)k * p.stretch; i < end; ++i) {
                const float a = std::fabs(l[(size_t)i]), b = std::fabs(r[(size_t)i]);
                const double m = std::isnan(a) || std::isnan(b) ? HUGE_VAL : (double)(a < b ? b : a);
                if (m > peak) {
                    peak = m;
                    p.at[k] = i;
                }
            }
        }
    }
    return p;
}

// Runs already played, for verdicts of one subject that share them: the peak of each held
// run, and each draw's own run, by the subject's name and values and the run's literal.
// Two subjects that share a name (a test's gains that differ only in their fault) or plans
// that differ in onCall must not share one.
struct RunMemo {
    std::map<std::string, double> peaks;
    std::map<std::string, Played> played;
};

inline std::string runKey(const Subject& s, const Draw& w)
{
    std::ostringstream o;
    o.precision(9);
    o << s.name << " " << s.attribute << " " << s.mix << " " << s.bpm;
    for (const Setting& b : s.base)
        o << " " << b.index << "=" << b.value;
    o << " " << literal(w) << " " << (int)w.input << " " << w.inputParam << " " << w.inputShift << " " << w.stay << " "
      << w.burst << " " << w.quiet;
    return o.str();
}

// The peak of a held run (runDraw untracked), from `memo` where it was played before.
inline double heldRunPeak(const Subject& s, const Draw& w, const CallPatternPlan& plan, RunMemo* memo)
{
    if (!memo)
        return runDraw(s, w, plan, false).outcome.peak;
    const std::string key = runKey(s, w);
    const auto it = memo->peaks.find(key);
    if (it != memo->peaks.end())
        return it->second;
    return memo->peaks[key] = runDraw(s, w, plan, false).outcome.peak;
}

// A draw's own run (runDraw tracked), from `memo` where it was played before.
inline Played trackedRun(const Subject& s, const Draw& w, const CallPatternPlan& plan, RunMemo* memo)
{
    if (!memo)
        return runDraw(s, w, plan, true);
    const std::string key = runKey(s, w);
    const auto it = memo->played.find(key);
    if (it != memo->played.end())
        return it->second;
    return memo->played[key] = runDraw(s, w, plan, true);
}

// The held peak of one set of values: 16-frame calls with a clock each, on the draw's input
// at its rate and for as long as the draw (a reverb held steady builds up for seconds, a
// vinyl's crackle crests now and then: a second of it is not its level over three). Onsets
// are also held on steady noise: a loop or a line whose moves read elsewhere in what it
// took in may play a burst where the held values play the silence before it; so are a tone
// and an impulse train for a class whose switches hear them as a step (plan.stepsOnSwitch),
// and for a class that spreads its input (plan.spreadsItsInput), whose tone is
// also held swept over the band: what the moves carry of it may land on the set's
// resonance, where a tone plays the set's greatest gain, well above its level on noise.
// A class that samples and holds (plan.holdsSamplesFor) has an impulse train also held at
// every phase of its holds.
// One set of values held as a draw plays it: 16-frame calls with a clock each, on the draw's
// input at its rate and as long (plan.heldWith in place of the values it names).
inline Draw heldDrawOf(const Draw& w, const ValueSet& values, const CallPatternPlan& plan)
{
    Draw held{w.rate, Lengths::Fixed, 16, 16, 0, true, w.frames, 0u, {}, w.input, w.inputParam};
    for (size_t i = 0; i < w.lanes.size(); ++i) {
        float v = values[i];
        for (const Setting& with : plan.heldWith)
            if (with.index == w.lanes[i].index)
                v = with.value;
        held.lanes.push_back({w.lanes[i].index, Move::Flip, Pace::Calls, v, v, 1, 1});
    }
    return held;
}

inline double heldPeak(const Subject& s, const Draw& w, const ValueSet& values, const CallPatternPlan& plan,
                       RunMemo* memo = nullptr)
{
    Draw held = heldDrawOf(w, values, plan);
    double peak = heldRunPeak(s, held, plan, memo);
    if (plan.holdsSamplesFor > 0 && w.input == Input::Impulses) {
        // A sample-and-hold at every phase of its holds: the train moved by each frame of
        // the longest hold (no further than its own period).
        const int span = std::min(std::max(1, w.inputParam),
                                  (int)std::ceil((double)plan.holdsSamplesFor * w.rate / 44100.0));
        for (int k = 1; k < span; ++k) {
            held.inputShift = k;
            peak = std::max(peak, heldRunPeak(s, held, plan, memo));
        }
        held.inputShift = 0;
    }
    const bool spread = plan.spreadsItsInput && (w.input == Input::Tone || w.input == Input::Impulses);
    const bool steps = plan.stepsOnSwitch && (w.input == Input::Tone || w.input == Input::Impulses);
    if (w.input == Input::Onsets || spread || steps) {
        held.input = Input::Noise;
        peak = std::max(peak, heldRunPeak(s, held, plan, memo));
    }
    if (spread && w.input == Input::Tone) {
        held.input = Input::Sweep;
        peak = std::max(peak, heldRunPeak(s, held, plan, memo));
    }
    return peak;
}

// The peak of the last second of one set of values held (16-frame calls with a clock each) on
// the draw's input, its quiet end included: how far the set has rung down once the input
// stopped.
inline double heldQuietPeak(const Subject& s, const Draw& w, const ValueSet& values, const CallPatternPlan& plan)
{
    Draw held = heldDrawOf(w, values, plan);
    held.quiet = w.quiet;
    const fxtest::detail::Outcome o = runDraw(s, held, plan, false).outcome;
    return o.seconds.empty() ? o.peak : o.seconds.back();
}

// The held peak of the reading a move from `from` to `to` plays until the clock, for a class
// that completes at its clock what it reads of some values (plan.crosses): the values of
// `from` set and read by a clock, then those of `to` set, and no clock after, so that the
// class plays what it takes at once of `to` with what the clock read of `from`; 16-frame
// calls on the draw's input, at its rate and for as long.
inline double crossedPeak(const Subject& s, const Draw& w, const ValueSet& from, const ValueSet& to)
{
    TimeBase tb(w.rate, s.bpm);
    std::unique_ptr<QLEffect> fx = fxtest::detail::readiedAtBase(s, tb.info);
    const int frames = (int)std::lround((double)w.frames * w.rate / 44100.0);
    std::vector<float> l, r;
    inputOf(w, frames, l, r);
    for (size_t i = 0; i < w.lanes.size(); ++i)
        apply(*fx, {w.lanes[i].index, from[i]});
    fx->clock();
    for (size_t i = 0; i < w.lanes.size(); ++i)
        apply(*fx, {w.lanes[i].index, to[i]});
    for (int at = 0; at < frames; at += 16)
        fx->blockprocess(l.data() + at, r.data() + at, std::min(16, frames - at));
    return fxtest::detail::outcomeOf(l, r, w.rate).peak;
}

// The growth a second of the line that fits the logarithm of each second's peak (plus
// slack) from second `from` on (before second `to`), least squares: 1 for fewer than two
// seconds.
inline double trendOf(const std::vector<double>& seconds, size_t from, double slack, size_t to = SIZE_MAX)
{
    to = std::min(to, seconds.size());
    if (to < from + 2)
        return 1.0;
    double n = 0.0, st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double t = (double)i, y = std::log(std::min(seconds[i], 1e30) + slack);
        n += 1.0;
        st += t;
        sy += y;
        stt += t * t;
        sty += t * y;
    }
    return std::exp((n * sty - st * sy) / (n * stt - st * st));
}

}  // namespace detail

using detail::RunMemo;

// What one draw gave, and whether the judge passes it.
struct Verdict {
    bool passes = true;
    std::string why;
};

// How many times its own length a draw whose last second grows is run on, to tell a loop
// that grows from a crest its moves bring once.
constexpr int kGrowthRuns = 4;

// Growth slower than the plan's: a draw of three seconds or more whose every second peaks
// more than kSlowGrowth times the one before is run on as well,
// and grows when the run on rises so over its last three quarters and ends on its loudest
// second, kSlowRise times louder than its held level and every second of its first quarter
// (a level that builds up and stays, or onsets that leave whole seconds silent, do not).
constexpr double kSlowGrowth = 1.1;
constexpr double kSlowRise = 1.5;

// The points on the way between two value sets that a class gliding between them is held at.
constexpr int kGlideSteps = 8;

// How many times its held level a stretch of a draw on `input` may peak.
inline double boundFor(const CallPatternPlan& plan, Input input)
{
    if (input == Input::Tone && plan.fewOnTone > 0.0)
        return plan.fewOnTone;
    if (input == Input::Impulses && plan.fewOnImpulses > 0.0)
        return plan.fewOnImpulses;
    return plan.few;
}

// Judges one draw. `heldCache` keeps the held peaks of a search's value sets by rate.
// Each stretch of a twentieth of a second is bounded by plan.few times the held peak of the
// value sets that played in it or within plan.ringsOn before it (a filter, a loop, a reverb
// rings on with the values it had), and of the plan's further references, plus slack.
// `memo` (RunMemo) lends the runs other verdicts of the subject played: held peaks that a
// plan of other bounds or references also plays, the draw's own run.
inline Verdict verdictOf(const Subject& s, const Draw& w, const CallPatternPlan& plan,
                         std::map<std::pair<float, detail::ValueSet>, double>* heldCache = nullptr,
                         detail::RunMemo* memo = nullptr)
{
    std::map<std::pair<float, detail::ValueSet>, double> own;
    std::map<std::pair<float, detail::ValueSet>, double>& cache = heldCache ? *heldCache : own;
    // The held peak of a set held as long as `run`, on its input. The lanes' indices, the
    // run's length and its input in the cache key: two draws moving other values, running
    // longer or on another input, differ.
    auto heldOf = [&](const Draw& run, const detail::ValueSet& v) {
        detail::ValueSet key = v;
        for (const Lane& l : run.lanes)
            key.push_back((float)l.index);
        key.push_back((float)run.frames);
        key.push_back((float)run.input);
        key.push_back((float)run.inputParam);
        auto it = cache.find({run.rate, key});
        if (it == cache.end())
            it = cache.emplace(std::make_pair(run.rate, key), detail::heldPeak(s, run, v, plan, memo)).first;
        return it->second;
    };
    // The plan's further references, held as long as `run`.
    auto alsoOf = [&](const Draw& run) {
        double also = 0.0;
        for (size_t i = 0; i < plan.alsoHeld.size(); ++i) {
            const detail::ValueSet key = {-1000.0f, (float)i, (float)run.frames, (float)run.input, (float)run.inputParam};
            auto it = cache.find({run.rate, key});
            if (it == cache.end()) {
                Subject steady = s;
                steady.base.insert(steady.base.end(), plan.alsoHeld[i].begin(), plan.alsoHeld[i].end());
                const Draw still{run.rate, Lengths::Fixed, 16, 16, 0, true, run.frames, 0u, {}, run.input, run.inputParam};
                it = cache.emplace(std::make_pair(run.rate, key), detail::heldPeak(steady, still, {}, plan, memo)).first;
            }
            also = std::max(also, it->second);
        }
        return also;
    };
    struct Judged {
        detail::Played played;
        double held = 0.0;       // the loudest set's held peak (and the further references')
        double worst = 0.0;      // the stretch that passes its bound furthest: its peak ...
        double worstHeld = 0.0;  // ... and its held level
        // The loudest level a stretch was bounded by (a held set's, or a reading a move
        // plays until the clock, a glide's): what the moves may play at any time.
        double reference = 0.0;
        int where = 0;
        bool runsAway = false;
    };
    auto judge = [&](const Draw& run, bool everySet) {
        const double few = boundFor(plan, run.input);
        Judged j;
        j.played = detail::trackedRun(s, run, plan, memo);
        const detail::Played& p = j.played;
        const std::vector<detail::ValueSet>& sets = p.sets;
        // The loudest of set i held, on `held`'s run, with each value of `named` taken from
        // every set the draw visits (at the wettest mix as well).
        auto pickedFrom = [&](const Draw& held, size_t i, const std::vector<int>& named) {
            double most = 0.0;
            for (size_t m = 0; m < run.lanes.size(); ++m) {
                if (std::find(named.begin(), named.end(), run.lanes[m].index) == named.end())
                    continue;
                for (const detail::ValueSet& v : sets) {
                    detail::ValueSet picked = sets[i];
                    picked[m] = v[m];
                    most = std::max(most, heldOf(held, picked));
                    for (size_t x = 0; x < run.lanes.size(); ++x)
                        if (run.lanes[x].index < 0)
                            for (const detail::ValueSet& u : sets)
                                picked[x] = std::max(picked[x], u[x]);
                    most = std::max(most, heldOf(held, picked));
                }
            }
            return most;
        };
        // The wet path runs on the other values whatever the mix: what it builds while the
        // mix hides it is heard once the mix turns up, and never louder than at the wettest
        // mix the draw visits. So each value set is also held at that mix.
        std::vector<double> level(sets.size(), -1.0);
        auto levelOf = [&](size_t i) {
            if (level[i] >= 0.0)
                return level[i];
            level[i] = heldOf(run, sets[i]);
            for (size_t m = 0; m < run.lanes.size(); ++m) {
                if (run.lanes[m].index >= 0)
                    continue;
                float wettest = 0.0f;
                for (const detail::ValueSet& v : sets)
                    wettest = std::max(wettest, v[m]);
                detail::ValueSet wet = sets[i];
                wet[m] = wettest;
                level[i] = std::max(level[i], heldOf(run, wet));
            }
            // A path the draw's values hide runs on all the same: each set is also held at
            // every value the draw visits of a value that picks the path heard.
            level[i] = std::max(level[i], pickedFrom(run, i, plan.paths));
            return level[i];
        };
        // A set held with either loop value of every set the draw visits, as long as the
        // line takes to fill (plan.loop, plan.fillsFor), once a set.
        std::vector<double> filled(sets.size(), -1.0);
        auto filledOf = [&](size_t i) {
            if (filled[i] >= 0.0)
                return filled[i];
            Draw fills = run;
            fills.frames = std::max(run.frames, (int)std::lround(plan.fillsFor * 44100.0));
            filled[i] = pickedFrom(fills, i, plan.loop);
            return filled[i];
        };
        // How many stretches back a set's values ring on (plan.ringsOnAt), once a set.
        std::vector<size_t> ringOf(sets.size(), 0);
        std::vector<bool> ringKnown(sets.size(), false);
        auto ringsBack = [&](int id) {
            if (!ringKnown[(size_t)id]) {
                TimeBase tb(run.rate, s.bpm);
                std::unique_ptr<QLEffect> fx = fxtest::detail::readiedAtBase(s, tb.info);
                for (size_t m = 0; m < run.lanes.size(); ++m)
                    apply(*fx, {run.lanes[m].index, sets[(size_t)id][m]});
                const double seconds = plan.ringsOnAt(*fx), many = 1e9;
                const double count = std::ceil(seconds * run.rate / (double)p.stretch);
                ringOf[(size_t)id] = (size_t)(count < many ? count : many);
                ringKnown[(size_t)id] = true;
            }
            return ringOf[(size_t)id];
        };
        // The values on the way between two sets, for a class that glides between them.
        auto between = [&](size_t x, size_t y, int step) {
            detail::ValueSet v = sets[x];
            for (size_t m = 0; m < v.size(); ++m)
                v[m] = sets[x][m] + (sets[y][m] - sets[x][m]) * (float)step / (float)kGlideSteps;
            return heldOf(run, v);
        };
        // The reading a move from one set to another plays until the clock, for a class that
        // completes its reading there.
        auto crossed = [&](size_t x, size_t y) {
            detail::ValueSet key = sets[x];
            key.insert(key.end(), sets[y].begin(), sets[y].end());
            for (const Lane& l : run.lanes)
                key.push_back((float)l.index);
            key.push_back(-2000.0f);
            key.push_back((float)run.frames);
            key.push_back((float)run.input);
            key.push_back((float)run.inputParam);
            auto it = cache.find({run.rate, key});
            if (it == cache.end())
                it = cache.emplace(std::make_pair(run.rate, key), detail::crossedPeak(s, run, sets[x], sets[y])).first;
            return it->second;
        };
        const double also = alsoOf(run);
        const size_t back = (size_t)std::ceil(plan.ringsOn * run.rate / (double)p.stretch);
        // The stretches from the loudest down, each against the sets that played in it and
        // shortly before; a set is held only when the stretch needs it (the sets held so far
        // leave it above its bound), so a draw whose loud sets bound every stretch holds no
        // other.
        std::vector<size_t> order(p.peaks.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&p](size_t x, size_t y) { return p.peaks[x] > p.peaks[y]; });
        double worstRatio = 0.0;
        std::vector<int> window;
        for (size_t k : order) {
            window.clear();
            // The first stretch whose sets still ring in this one: ringsOn back, and further
            // while a set that played since rings on longer.
            size_t first = k >= back ? k - back : 0;
            if (plan.ringsOnAt) {
                size_t reach = back;
                for (size_t b = k + 1; b-- > 0 && k - b <= reach;) {
                    first = b;
                    for (int id : p.playing[b])
                        reach = std::max(reach, ringsBack(id));
                }
            }
            for (size_t b = first; b <= k; ++b)
                for (int id : p.playing[b])
                    if (std::find(window.begin(), window.end(), id) == window.end())
                        window.push_back(id);
            const double peak = p.peaks[k];
            double held = also;
            for (int id : window)
                if (level[(size_t)id] >= 0.0)
                    held = std::max(held, level[(size_t)id]);
            for (size_t w = 0; w < window.size() && !(peak <= few * held + plan.slack); ++w)
                held = std::max(held, levelOf((size_t)window[w]));
            if (!plan.loop.empty())
                for (size_t w = 0; w < window.size() && !(peak <= few * held + plan.slack); ++w)
                    held = std::max(held, filledOf((size_t)window[w]));
            if (plan.glides)
                for (size_t x = 0; x < window.size(); ++x)
                    for (size_t y = x + 1; y < window.size(); ++y)
                        for (int step = 1; step < kGlideSteps && !(peak <= few * held + plan.slack); ++step)
                            held = std::max(held, between((size_t)window[x], (size_t)window[y], step));
            if (plan.crosses)
                for (size_t x = 0; x < window.size(); ++x)
                    for (size_t y = 0; y < window.size() && !(peak <= few * held + plan.slack); ++y)
                        if (x != y)
                            held = std::max(held, crossed((size_t)window[x], (size_t)window[y]));
            const double bound = few * held + plan.slack;
            j.reference = std::max(j.reference, held);
            const double ratio = peak == HUGE_VAL ? HUGE_VAL : peak / bound;
            if (!(peak <= bound) && !(ratio <= worstRatio)) {
                j.runsAway = true;
                worstRatio = ratio;
                j.worst = peak;
                j.worstHeld = held;
                j.where = p.at[k];
            }
        }
        // The loudest set held, for the growth of the last second: only when the run may grow
        // (a last second louder than plan.growth times every second before and the sets held
        // so far), or on a run on, is every set held.
        // A crest no louder than the levels the stretches were bounded by is none of growth.
        j.held = std::max(also, j.reference);
        for (double v : level)
            j.held = std::max(j.held, v);
        if (everySet || !(fxtest::detail::lastSecondGrowth(p.outcome.seconds, j.held, plan.slack) <= plan.growth))
            for (size_t i = 0; i < sets.size(); ++i) {
                j.held = std::max(j.held, levelOf(i));
                if (!plan.loop.empty())
                    j.held = std::max(j.held, filledOf(i));
            }
        return j;
    };
    Judged j = judge(w, false);
    // A draw that ends in silence falls silent as its values held do: its last second may
    // peak no more than plan.few times the loudest of them there, plus slack.
    double quietPeak = 0.0, quietHeld = 0.0;
    bool staysLoud = false;
    if (w.quiet > 0 && !j.runsAway && !j.played.outcome.seconds.empty()) {
        quietPeak = j.played.outcome.seconds.back();
        for (const detail::ValueSet& set : j.played.sets)
            quietHeld = std::max(quietHeld, detail::heldQuietPeak(s, w, set, plan));
        staysLoud = !(quietPeak <= plan.few * quietHeld + plan.slack);
    }
    double grew = fxtest::detail::lastSecondGrowth(j.played.outcome.seconds, j.held, plan.slack);
    // A slow loop rises second after second from the first: each second more than
    // kSlowGrowth times the one before.
    bool rising = j.played.outcome.seconds.size() >= 3;
    for (size_t i = 1; i < j.played.outcome.seconds.size() && rising; ++i)
        rising = j.played.outcome.seconds[i] > kSlowGrowth * j.played.outcome.seconds[i - 1];
    bool slowly = false;
    const size_t shortSeconds = j.played.outcome.seconds.size();
    if ((!(grew <= plan.growth) || rising) && !j.runsAway) {
        // Calls of random length bring fast stretches of moves now and then, and one may
        // crest in the last second of a short run. A loop that grows keeps setting new highs:
        // the same draw run on to kGrowthRuns times its length must still end on its
        // loudest second, and stay within the bound of its values held as long. A loop that
        // grows slowly keeps rising along its line.
        const auto weigh = [&](const Draw& d) {
            j = judge(d, true);
            const std::vector<double>& sec = j.played.outcome.seconds;
            grew = fxtest::detail::lastSecondGrowth(sec, j.held, plan.slack);
            // A loop that grows rises along a line over the run on; a crest of the moves that
            // happens to fall on its last second does not.
            const bool rises = detail::trendOf(sec, sec.size() / 4, plan.slack) > kSlowGrowth;
            if (!rises)
                grew = std::min(grew, plan.growth);
            double early = j.held;
            for (size_t i = 0; i < sec.size() / 4; ++i)
                early = std::max(early, sec[i]);
            slowly = rises && fxtest::detail::lastSecondGrowth(sec, 0.0, 0.0) >= 1.0 &&
                     sec.back() > kSlowRise * (early + plan.slack);
            // Whether the line rises only by its last second: without it, it would not.
            return rises && !(detail::trendOf(sec, sec.size() / 4, plan.slack, sec.size() - 1) > kSlowGrowth);
        };
        Draw longer = w;
        longer.frames = kGrowthRuns * w.frames;
        // A crest on the run on's last second alone can lift the line through a few seconds,
        // and on onsets whole seconds swing with the input: a loop that grows still rises,
        // and ends on its loudest second, run on as far again.
        const bool crestOnly = weigh(longer);
        if ((crestOnly || w.input == Input::Onsets) && (slowly || !(grew <= plan.growth)) && !j.runsAway) {
            longer.frames *= kGrowthRuns;
            weigh(longer);
        }
    }
    Verdict v;
    const bool grows = !(grew <= plan.growth) || slowly;
    if (!j.runsAway && !grows && !staysLoud)
        return v;
    v.passes = false;
    std::ostringstream t;
    const fxtest::detail::Outcome& o = j.played.outcome;
    if (j.runsAway && j.worst == HUGE_VAL)
        t << "a sample that is no number at frame " << j.where;
    else if (j.runsAway)
        t << "peak " << j.worst << " at frame " << j.where;
    else
        t << "peak " << o.peak << " at frame " << o.where;
    if (o.seconds.size() > shortSeconds)
        t << " of the draw run on for " << o.seconds.size() << " s";
    if (!(grew <= plan.growth))
        t << ", the last second " << grew << " times the loudest before it";
    if (slowly)
        t << ", its seconds rising " << detail::trendOf(o.seconds, o.seconds.size() / 4, plan.slack)
          << " times a second";
    t << ", held steady " << (j.runsAway ? j.worstHeld : j.held);
    if (staysLoud)
        t << "; its last second of silence peaks " << quietPeak << ", its sets held " << quietHeld;
    v.why = t.str();
    return v;
}

// How long a search runs: `draws` draws from `seed` (mixed with the subject's name, so that
// each class gets draws of its own), or, with `seconds` above 0, draws from `seed` on until
// that much time has passed (the search script), or only draw `only` when it is 0 or more.
struct Budget {
    uint32_t seed = 1;
    int draws = 0;
    double seconds = 0.0;
    int only = -1;
};

// The budget a test gives, unless the search script sets VYR2_SEARCH_SEED,
// VYR2_SEARCH_SECONDS or VYR2_SEARCH_DRAW.
inline Budget budgetFromEnvironment(Budget b)
{
    if (const char* v = std::getenv("VYR2_SEARCH_SEED"))
        b.seed = (uint32_t)std::strtoul(v, nullptr, 0);
    if (const char* v = std::getenv("VYR2_SEARCH_SECONDS"))
        b.seconds = std::atof(v);
    if (const char* v = std::getenv("VYR2_SEARCH_DRAW"))
        b.only = std::atoi(v);
    return b;
}

inline uint64_t seedFor(const Subject& s, uint32_t seed)
{
    uint64_t h = 1469598103934665603ull;
    for (char c : s.name)
        h = (h ^ (uint8_t)c) * 1099511628211ull;
    return h ^ ((uint64_t)seed << 32 | seed);
}

// The draw `number` of a search of `s` from `seed`.
inline Draw drawNumber(const Subject& s, const std::vector<int>& indices, uint32_t seed, int number)
{
    SeededDice d(seedFor(s, seed) + (uint64_t)number * 0x632be59bd9b4e019ull);
    return drawOf(d, indices);
}

// A draw whose fixed or alternating calls are no shorter than the plan's shortest call (a
// class whose every move costs a pass over a long line keeps its 1-frame calls to the
// enumerated tests, as its whole-contract test does). Random lengths stay as drawn.
inline Draw shortestCalls(Draw w, const CallPatternPlan& plan)
{
    if (plan.lengths.empty())
        return w;
    const int least = *std::min_element(plan.lengths.begin(), plan.lengths.end());
    w.a = std::max(w.a, least);
    if (w.lengths == Lengths::InTurn) {
        w.b = std::max(w.b, least);
        if (w.b == w.a)
            w.b = w.a + 1;
    }
    return w;
}

// Searches the subject's calling contract within the budget and reports every draw that
// fails as a row: the seed and draw number (the script's --seed and --draw run it again),
// the pattern in words and as a literal.
inline ::testing::AssertionResult searchCallPatterns(const Subject& s, const CallPatternPlan& plan, Budget b)
{
    const std::vector<int> idx = plan.indices.empty() ? indicesOf(s) : plan.indices;
    std::map<std::pair<float, detail::ValueSet>, double> cache;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::string failures;
    int failed = 0, number = b.only >= 0 ? b.only : 0;
    int ran = 0;
    for (;; ++number, ++ran) {
        if (b.only >= 0 ? ran == 1 : (b.seconds > 0.0 ? elapsed() >= b.seconds : number >= b.draws))
            break;
        Draw w = shortestCalls(drawNumber(s, idx, b.seed, number), plan);
        SeededDice quietDice(seedFor(s, b.seed) + (uint64_t)number * 0x632be59bd9b4e019ull + 1u);
        detail::drawQuiet(quietDice, w, plan);
        const Verdict v = verdictOf(s, w, plan, &cache);
        if (b.only >= 0 && v.passes) {
            // A draw replayed on its own says what it played, even when it passes.
            std::printf("%s seed %u draw %d: %s passes\n    %s\n", s.name.c_str(), b.seed, number, describeDraw(w).c_str(),
                        literal(w).c_str());
            std::fflush(stdout);
        }
        if (v.passes)
            continue;
        std::ostringstream row;
        row << s.name << " seed " << b.seed << " draw " << number << ": " << describeDraw(w) << " " << v.why
            << "\n    " << literal(w);
        if (b.seconds > 0.0) {
            // The script reports each row as it is found, with the time it took.
            std::printf("after %.1f s: %s\n", elapsed(), row.str().c_str());
            std::fflush(stdout);
        }
        if (++failed <= 20 && b.seconds <= 0.0)
            failures += "\n  " + row.str();
    }
    if (b.seconds > 0.0) {
        std::printf("%s: %d draws in %.1f s, %d failed\n", s.name.c_str(), ran, elapsed(), failed);
        std::fflush(stdout);
    }
    if (failed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.name << ": " << failed << " of " << ran << " draws run away"
                                         << (b.seconds > 0.0 ? " (the rows above)" : failures);
}

// The draws of every class's search in the test command: about a second of CPU for most
// classes in the plain build.
constexpr int kTestDraws = 24;

// A test's search: `draws` draws in the plain build, a tenth of them in the sanitized build
// (each about ten times dearer there), or what the search script asks for.
inline ::testing::AssertionResult searchesClean(const Subject& s, const CallPatternPlan& plan,
                                                int draws = kTestDraws, uint32_t seed = 1)
{
    Budget b;
    b.seed = seed;
    b.draws = std::max(1, draws / (kGridStride > 1 ? 10 : 1));
    return searchCallPatterns(s, plan, budgetFromEnvironment(b));
}

}  // namespace search
}  // namespace fxtest
