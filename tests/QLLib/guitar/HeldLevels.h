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

inline double peakOf(const float* x, int n, double peak)
{
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, (double)std::fabs(x[i]));
    return peak;
}

inline std::string describe(const Set& s)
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
        const std::string key = on + " " + describe(s);
        const auto known = cache.find(key);
        const double p = known != cache.end() ? known->second : (cache[key] = held(s));
        if (p > loudest) {
            loudest = p;
            at = s;
        }
    }
    EXPECT_LE(peak, kFactor * loudest) << what << ": peak " << peak << " against " << loudest << " held at "
                                       << describe(at) << "(" << visits.sets.size() << " sets visited)";
}

// A seeded output pin's run (pins::runPinned) within kFactor of the loudest set of values
// it visits, each held from the first period over the same input; `values` reads the set an
// effect stands at (its parameters and mix).
inline void expectPinWithinHeld(const pins::Pin& p, const std::function<Set(QLEffect&)>& values)
{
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

// The set an effect stands at: its parameters, and the mix `mix` reads.
inline Set standing(QLEffect& fx, float mix)
{
    Set s{{-1, mix}};
    for (int i = 0; i < fx.numParams; ++i)
        s.push_back({i, fx.values[i]});
    return s;
}

}  // namespace heldlevels
