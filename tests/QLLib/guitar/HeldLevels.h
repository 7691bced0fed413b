#pragma once
// A pinned run judged before its bits are taken as law: its loudest output sample against
// the loudest of the value sets it visits, each held from the start over the same input.
// A pin that kept a runaway (a loop pumped up by values that move) fails here however its
// hash reads. Shared by the echo reverbs' and the spring reverb's pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/QLLib/effects/OutputPins.h"

namespace heldlevels {

// How far above the loudest of its held sets a run's peak may stand: a move may meet a tail
// the new values would not have built (a longer decay over what a shorter one left, a mix
// swung to the wet side), but not pump it.
constexpr double kFactor = 4.0;

// One set of values: (index, value) pairs, -1 for the mix.
using Set = std::vector<std::pair<int, float>>;

// The distinct sets a run visits. A value that moves on every call (a ramp, a sine, a
// sawtooth) or jumps to drawn values is noted by the quarters of the range around it (every
// value at the quarter below, then every one at the quarter above), so that a sweep's sets
// are a handful and the loudest still encloses every value it passed.
struct Visits {
    std::vector<Set> sets;
    Set last;  // the set noted last, as given

    void note(const Set& s)
    {
        if (std::find(sets.begin(), sets.end(), s) == sets.end())
            sets.push_back(s);
    }
    void noteSwept(const Set& s)
    {
        if (s == last)
            return;
        last = s;
        Set low = s, high = s;
        for (size_t k = 0; k < s.size(); ++k) {
            low[k].second = std::floor(s[k].second * 4.0f) / 4.0f;
            high[k].second = std::ceil(s[k].second * 4.0f) / 4.0f;
        }
        note(low);
        note(high);
    }
};

inline std::string describeSet(const Set& s)
{
    std::string t;
    for (const auto& v : s)
        t += (v.first < 0 ? std::string("mix") : std::to_string(v.first)) + "=" + std::to_string(v.second) + " ";
    return t;
}

// Held levels already played, by what they were played on (`on`) and the set.
using Cache = std::map<std::string, double>;

// The run's peak within kFactor of the loudest set it visited, each played held by `held`
// (a set's peak) on what `on` names; `what` names the run in a failure.
template <class Held>
void expectWithinHeld(double peak, const Visits& visits, Held&& held, const std::string& what, Cache& cache,
                      const std::string& on)
{
    double loudest = 0.0;
    Set at;
    for (const Set& s : visits.sets) {
        const std::string key = on + " " + describeSet(s);
        const auto known = cache.find(key);
        const double p = known != cache.end() ? known->second : (cache[key] = held(s));
        if (p > loudest) {
            loudest = p;
            at = s;
        }
    }
    EXPECT_LE(peak, kFactor * loudest) << what << ": peak " << peak << " against " << loudest << " held at "
                                       << describeSet(at) << "(" << visits.sets.size() << " sets visited)";
}

// A seeded output pin's run (pins::runPinned) within kFactor of the loudest set of values
// it visits, each held from the first period over the same input; `values` reads the set an
// effect stands at (its parameters and mix).
inline void expectPinWithinHeld(const pins::Pin& p, const std::function<Set(QLEffect&)>& values)
{
#if defined(__SANITIZE_ADDRESS__)
    // Two hundred held runs a class: the plain build judges them.
    (void)p;
    (void)values;
    return;
#endif
    Visits visits;
    pins::Pin watched = p;
    watched.onPeriod = [&](QLEffect& fx, int frame) {
        if (p.onPeriod)
            p.onPeriod(fx, frame);
        visits.note(values(fx));
    };
    const pins::Played played = pins::runPinned(watched);
    Cache cache;
    expectWithinHeld(
        played.peak, visits,
        [&](const Set& set) {
            pins::Pin held = p;
            held.changing = false;
            held.onPeriod = [&](QLEffect& fx, int frame) {
                if (p.onPeriod)
                    p.onPeriod(fx, frame);
                if (frame == 0)
                    for (const auto& v : set)
                        pins::set(fx, v.first, v.second);
            };
            return pins::runPinned(held).peak;
        },
        p.name, cache, p.name);
}

// A stay and a burst: set `stay` held for `staySeconds` of half-scale noise, then flipped
// between `other` and `stay` at the start of every `every` control periods of 16 frames for
// `burstSeconds`, in calls of `call` frames (a clock at each period's start; calls of 16
// frames or more are periods of their own). The burst's peak, and (`held`) the louder of the
// two sets held over the same input (kept in `cache`).
struct Burst {
    double peak = 0.0, held = 0.0;
};

inline Burst stayAndBurst(const std::function<QLEffect*(QLSystemInfo&)>& make, float rate, int call, int every,
                          const Set& stay, const Set& other, double staySeconds, double burstSeconds, Cache& cache)
{
    const int stayFrames = (int)(staySeconds * rate), frames = stayFrames + (int)(burstSeconds * rate);
    const std::vector<float> inL = fxtest::noise((size_t)frames, 0xb057u), inR = fxtest::noise((size_t)frames, 0xb058u);
    const auto play = [&](const Set* flipTo, const Set& first, double* peak) {
        *peak = 0.0;
        fxtest::TimeBase tb(rate);
        std::unique_ptr<QLEffect> fx(make(tb.info));
        fx->update(false);
        fx->prepare();
        for (const auto& v : first)
            pins::set(*fx, v.first, v.second);
        std::vector<float> l(inL), r(inR);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] *= 0.5f;
            r[i] *= 0.5f;
        }
        int period = 0;
        bool flipped = false;
        for (int at = 0; at < frames;) {
            const bool starts = call >= 16 || at % 16 == 0;
            int n = std::min(call, frames - at);
            if (call < 16)
                n = std::min(n, 16 - at % 16);
            if (starts) {
                if (flipTo && at >= stayFrames && period % every == 0) {
                    flipped = !flipped;
                    for (const auto& v : flipped ? *flipTo : first)
                        pins::set(*fx, v.first, v.second);
                }
                ++period;
                fx->clock();
            }
            fx->blockprocess(l.data() + at, r.data() + at, n);
            if (!flipTo || at >= stayFrames)
                *peak = fxtest::peakOf(l.data() + at, n, fxtest::peakOf(r.data() + at, n, *peak));
            at += n;
        }
    };
    Burst b;
    play(&other, stay, &b.peak);
    for (const Set* s : {&stay, &other}) {
        const std::string key = std::to_string(rate) + " " + std::to_string(frames) + " " + describeSet(*s);
        if (cache.find(key) == cache.end())
            play(nullptr, *s, &cache[key]);
        b.held = std::max(b.held, cache[key]);
    }
    return b;
}

// Two sets a stay and its burst flip between.
struct BurstPair {
    const char* name;
    Set stay, other;
};

// Each pair stayed two seconds and flipped for one, every period or every second one, at
// the four rates in calls of 1, 7, 16 and 64 frames in turn (the sanitized build: 44.1 kHz):
// the burst within kFactor of the louder set held.
inline void expectBurstsWithinHeld(const std::function<QLEffect*(QLSystemInfo&)>& make, const std::string& name,
                                   const std::vector<BurstPair>& pairs)
{
    const int calls[] = {1, 7, 16, 64};
    Cache cache;
    int row = 0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (const BurstPair& p : pairs)
            for (int every : {1, 2}) {
                const int call = calls[row++ % 4];
#if defined(__SANITIZE_ADDRESS__)
                if (rate != 44100.0f)
                    continue;
#endif
                const Burst b = stayAndBurst(make, rate, call, every, p.stay, p.other, 2.0, 1.0, cache);
                EXPECT_LE(b.peak, kFactor * b.held) << name << " at " << rate << " Hz, " << p.name << ", flipped every "
                                                    << every << " periods in calls of " << call;
            }
}

// The set an effect stands at: its parameters, and the mix `mix` reads.
inline Set standing(QLEffect& fx, float mix)
{
    Set s{{-1, mix}};
    for (int i = 0; i < fx.numParams; ++i)
        s.push_back({i, fx.values[i]});
    return s;
}

}  // namespace heldlevels
