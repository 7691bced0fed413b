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
// The verdict is the one of CallPatterns.h: the peak may be at most plan.few times the
// largest peak of the value sets the draw visits held steady (16-frame calls, a clock each,
// the same rate, as long a run; each set also at the wettest mix the draw visits) plus
// slack, no sample may be other than a number, and a run of three seconds (one draw in
// three) may not end on a second louder than plan.growth times every second before it, nor
// do so again when run on to four times its length.
// Every failure is one row that reproduces it: its seed and draw number, the pattern in
// words, and the pattern as a literal a test can paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
enum class Move { Flip, Ramp };
enum class Pace { Calls, Periods };

// One value's schedule, counted in the owner's calls or in its control periods. A flip is
// held `first` units at `low`, then `second` at `high`, again and again; a ramp walks from
// `low` to `high` and back in `first` steps each way, a step every `second` units.
struct Lane {
    int index;  // -1 for the mix
    Move move;
    Pace pace;
    float low, high;
    int first, second;
};

// One drawn pattern. `frames` counts at 44.1 kHz (as many seconds at other rates); `lead`
// is the length of a first call (0: none) that puts the owner's periods that many frames
// after the class's own tick; `callSeed` draws random lengths.
struct Draw {
    float rate;
    Lengths lengths;
    int a, b;
    int lead;
    bool clockEveryCall;
    int frames;
    uint32_t callSeed;
    std::vector<Lane> lanes;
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
    return w;
}

// The value of a lane in its unit `u` (a call or a period counted from 0).
inline float valueOf(const Lane& l, int u)
{
    if (l.move == Move::Flip)
        return u % (l.first + l.second) < l.first ? l.low : l.high;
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
            o << " ramped " << l.low << " -> " << l.high << " and back in " << l.first << " steps, one every "
              << l.second << " " << detail::paceName(l.pace) << "(s);";
    }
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
        o << (i ? ", " : "") << "{" << l.index << ", Move::" << (l.move == Move::Flip ? "Flip" : "Ramp")
          << ", Pace::" << (l.pace == Pace::Calls ? "Calls" : "Periods") << ", " << floatLiteral(l.low) << ", "
          << floatLiteral(l.high) << ", " << l.first << ", " << l.second << "}";
    }
    o << "}}";
    return o.str();
}

namespace detail {

using ValueSet = std::vector<float>;

// Plays a draw over half-scale noise. `visited` gathers the values of the lanes after each move.
inline fxtest::detail::Outcome runDraw(const Subject& s, const Draw& w, const CallPatternPlan& plan, std::set<ValueSet>* visited)
{
    TimeBase tb(w.rate, s.bpm);
    std::unique_ptr<QLEffect> fx = fxtest::detail::readiedAtBase(s, tb.info);
    const int frames = (int)std::lround((double)w.frames * w.rate / 44100.0);
    std::vector<float> l = fxtest::detail::halfNoise(frames, 0xca11u), r = fxtest::detail::halfNoise(frames, 0xca12u);
    ValueSet now(w.lanes.size());
    for (size_t i = 0; i < w.lanes.size(); ++i) {
        now[i] = valueOf(w.lanes[i], 0);
        apply(*fx, {w.lanes[i].index, now[i]});
    }
    if (visited)
        visited->insert(now);
    const bool clocked = fx->needsClock();
    eachPiece(w, frames, [&](int at, int n, int call, int period, bool clock) {
        bool moved = false;
        for (size_t i = 0; i < w.lanes.size(); ++i) {
            const float v = valueOf(w.lanes[i], w.lanes[i].pace == Pace::Calls ? call : period);
            if (v != now[i]) {
                now[i] = v;
                apply(*fx, {w.lanes[i].index, v});
                moved = true;
            }
        }
        if (moved && visited)
            visited->insert(now);
        if (plan.onCall)
            plan.onCall(*fx, at);
        if (clocked && clock)
            fx->clock();
        fx->blockprocess(l.data() + at, r.data() + at, n);
    });
    return fxtest::detail::outcomeOf(l, r, w.rate);
}

// The held peak of one set of values: 16-frame calls with a clock each, at the draw's rate
// and for as long as the draw (a reverb held steady builds up for seconds, a vinyl's
// crackle crests now and then: a second of it is not its level over three).
inline double heldPeak(const Subject& s, const Draw& w, const ValueSet& values, const CallPatternPlan& plan)
{
    Draw held{w.rate, Lengths::Fixed, 16, 16, 0, true, w.frames, 0u, {}};
    for (size_t i = 0; i < w.lanes.size(); ++i)
        held.lanes.push_back({w.lanes[i].index, Move::Flip, Pace::Calls, values[i], values[i], 1, 1});
    return runDraw(s, held, plan, nullptr).peak;
}

}  // namespace detail

// What one draw gave, and whether the judge passes it.
struct Verdict {
    bool passes = true;
    std::string why;
};

// How many times its own length a draw whose last second grows is run on, to tell a loop
// that grows from a crest its moves bring once.
constexpr int kGrowthRuns = 4;

// Judges one draw. `heldCache` keeps the held peaks of a search's value sets by rate.
inline Verdict verdictOf(const Subject& s, const Draw& w, const CallPatternPlan& plan,
                     std::map<std::pair<float, detail::ValueSet>, double>* heldCache = nullptr)
{
    std::map<std::pair<float, detail::ValueSet>, double> own;
    std::map<std::pair<float, detail::ValueSet>, double>& cache = heldCache ? *heldCache : own;
    std::set<detail::ValueSet> visited;
    const fxtest::detail::Outcome o = detail::runDraw(s, w, plan, &visited);
    // The wet path runs on the other values whatever the mix: what it builds while the mix
    // hides it is heard once the mix turns up, and never louder than at the wettest mix the
    // draw visits. So each value set is also held at that mix.
    for (size_t m = 0; m < w.lanes.size(); ++m) {
        if (w.lanes[m].index >= 0)
            continue;
        float wettest = 0.0f;
        for (const detail::ValueSet& v : visited)
            wettest = std::max(wettest, v[m]);
        std::set<detail::ValueSet> heard = visited;
        for (detail::ValueSet v : visited) {
            v[m] = wettest;
            heard.insert(v);
        }
        visited.swap(heard);
    }
    // The held peak of every set visited and of the plan's further references, each held as
    // long as `run`. The lanes' indices and the run's length in the cache key: two draws
    // moving other values, or running longer, differ.
    auto heldOver = [&](const Draw& run) {
        double held = 0.0;
        for (const detail::ValueSet& v : visited) {
            detail::ValueSet key = v;
            for (const Lane& l : run.lanes)
                key.push_back((float)l.index);
            key.push_back((float)run.frames);
            auto it = cache.find({run.rate, key});
            if (it == cache.end())
                it = cache.emplace(std::make_pair(run.rate, key), detail::heldPeak(s, run, v, plan)).first;
            held = std::max(held, it->second);
        }
        for (size_t i = 0; i < plan.alsoHeld.size(); ++i) {
            const detail::ValueSet key = {-1000.0f, (float)i, (float)run.frames};
            auto it = cache.find({run.rate, key});
            if (it == cache.end()) {
                Subject steady = s;
                steady.base.insert(steady.base.end(), plan.alsoHeld[i].begin(), plan.alsoHeld[i].end());
                const Draw still{run.rate, Lengths::Fixed, 16, 16, 0, true, run.frames, 0u, {}};
                it = cache.emplace(std::make_pair(run.rate, key), detail::heldPeak(steady, still, {}, plan)).first;
            }
            held = std::max(held, it->second);
        }
        return held;
    };
    double held = heldOver(w);
    double bound = plan.few * held + plan.slack;
    fxtest::detail::Outcome judged = o;
    double grew = fxtest::detail::lastSecondGrowth(o.seconds, held, plan.slack);
    if (!(grew <= plan.growth) && o.peak <= bound) {
        // Calls of random length bring fast stretches of moves now and then, and one may
        // crest in the last second of a short run. A loop that grows keeps setting new highs:
        // the same draw run on to kGrowthRuns times its length must still end on its
        // loudest second, and stay within the bound of its values held as long.
        Draw longer = w;
        longer.frames = kGrowthRuns * w.frames;
        judged = detail::runDraw(s, longer, plan, nullptr);
        held = heldOver(longer);
        bound = plan.few * held + plan.slack;
        grew = fxtest::detail::lastSecondGrowth(judged.seconds, held, plan.slack);
    }
    Verdict v;
    const bool runsAway = !(judged.peak <= bound), grows = !(grew <= plan.growth);
    if (!runsAway && !grows)
        return v;
    v.passes = false;
    std::ostringstream t;
    if (judged.peak == HUGE_VAL)
        t << "a sample that is no number at frame " << judged.where;
    else
        t << "peak " << judged.peak << " at frame " << judged.where;
    if (judged.seconds.size() > o.seconds.size())
        t << " of the draw run on for " << judged.seconds.size() << " s";
    if (grows)
        t << ", the last second " << grew << " times the loudest before it";
    t << ", held steady " << held;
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
        const Draw w = shortestCalls(drawNumber(s, idx, b.seed, number), plan);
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
