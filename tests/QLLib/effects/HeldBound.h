#pragma once
// The bound every pinned or searched output keeps, free of the test framework so that the
// bit-for-bit render programs in bench/ judge their renders by it too: a run's peak within
// kFew times the loudest peak of the sets of values it visits, each held over the same
// input. A run may meet a tail its new values would not have built, but not pump it: no pin
// can keep a runaway, however its hash reads. HeldLevel.h holds the ways the tests watch a
// run; this is what they and the renders share.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace heldlevel {

// How many times the loudest held level of its values a run's peak may reach.
constexpr double kFew = 4.0;

// Values by index (-1 the mix), set in order.
using Set = std::vector<std::pair<int, float>>;

// Values on the grid of 1/n that cover lo..hi, with lo and hi themselves.
inline std::vector<float> gridOver(float lo, float hi, int n)
{
    if (hi < lo)
        std::swap(lo, hi);
    std::vector<float> v = {lo, hi};
    for (int k = (int)std::floor(lo * n); k <= (int)std::ceil(hi * n); ++k)
        if (k >= 0 && k <= n)
            v.push_back((float)k / (float)n);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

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

// The loudest held level a verdict met and the set that played it.
struct Loudest {
    double level = 0.0;
    Set at;
};

// The loudest of the sets `visits` holds, each played held by `held` (a set's peak) on what
// `on` names, as far as the verdict "peak within kFew of it" needs: the sets already held
// are read first and the others played only while the peak is past the bound of the loudest
// so far. A bound met so is met by the loudest of all, and a run that passes none plays
// every set (and names the loudest); `every` plays every set all the same (to measure).
template <class Held>
Loudest loudestHeld(double peak, const Visits& visits, Held&& held, Cache& cache, const std::string& on,
                    bool every = false)
{
    Loudest most;
    for (bool known : {true, false})
        for (const Set& s : visits.sets) {
            if (!known && !every && peak <= kFew * most.level)
                break;
            const std::string key = on + " " + describeSet(s);
            const auto it = cache.find(key);
            if ((it != cache.end()) != known)
                continue;
            const double p = known ? it->second : (cache[key] = held(s));
            if (p > most.level) {
                most.level = p;
                most.at = s;
            }
        }
    return most;
}

}  // namespace heldlevel
