#pragma once
// An owner driving the classic filter as a host's automation can: its values flipped
// between 0 and 1 before every call of a repeating list of lengths (or of seeded random
// lengths), or held `dutyHigh` periods at 1 and `dutyLow` at 0, one clock at every control
// period's boundary with the calls cut there, or a clock before every call; over half-scale
// noise, from the start or after a stay of the first values (`stay`). The verdict compares
// the peak with the larger peak of the values held at 0 and at 1 (16-frame calls) and each
// second with the one before.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "QLLib/filters/QLVYRClassic.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace classictest {

struct OwnerPattern {
    float rate;
    std::vector<int> calls;     // the owner's call lengths in turn; empty: random 1..randomMax
    bool clockEveryCall;        // a clock before every call instead of one a period
    std::vector<int> indices;   // the values flipped (-1 the mix)
    double seconds;
    int randomMax = 64;
    uint32_t seed = 1u;
    int firstCall = 0;             // a first call of this length (0: as the list has it)
    int dutyHigh = 0, dutyLow = 0; // periods at 1 and at 0 in turn (0: flipped every call)
    double stay = 0.0;             // seconds the first values are held (16-frame calls) before the flips
};

struct Verdict {
    double peak = 0.0, held = 0.0, grew = 0.0;
    int where = 0;
};

using fxtest::setValue;

// Plays the pattern (flipping when `flip`), returning the peak and the peak of each second.
inline Verdict playOwner(const OwnerPattern& p, bool flip, float held, std::vector<double>& seconds)
{
    flttest::TimeBase tb(p.rate);
    QLVYRClassic fx(1, tb.info, nullptr);
    fx.prepare();
    for (int i = 0; i < 3; ++i)
        fx.setParameter((unsigned int)i, 0.5f);
    fx.setdrywet(1.0f);
    const int frames = (int)std::lround(p.seconds * p.rate);
    std::vector<float> l = flttest::noise((size_t)frames, 0xca11u), r = flttest::noise((size_t)frames, 0xca12u);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.5f;
        r[i] *= 0.5f;
    }
    float value = flip ? 0.0f : held;
    for (int i : p.indices)
        setValue(fx, i, value);
    std::mt19937 draw(p.seed);
    std::uniform_int_distribution<int> length(1, p.randomMax);
    int at = 0;
    if (flip)
        for (const int stay = (int)std::lround(p.stay * p.rate) / 16 * 16; at < stay; at += 16) {
            fx.clock();
            fx.blockprocess(&l[(size_t)at], &r[(size_t)at], 16);
        }
    for (int k = 0; at < frames; ++k) {
        int call = flip ? (p.calls.empty() ? length(draw) : p.calls[(size_t)k % p.calls.size()]) : 16;
        if (flip && k == 0 && p.firstCall > 0)
            call = p.firstCall;
        if (flip && p.dutyHigh > 0) {
            value = (at / 16) % (p.dutyHigh + p.dutyLow) < p.dutyHigh ? 1.0f : 0.0f;
            for (int i : p.indices)
                setValue(fx, i, value);
        } else if (flip && k > 0) {
            value = 1.0f - value;
            for (int i : p.indices)
                setValue(fx, i, value);
        }
        const int end = std::min(frames, at + call);
        if (p.clockEveryCall || !flip)
            fx.clock();
        while (at < end) {
            if (!p.clockEveryCall && flip && at % 16 == 0)
                fx.clock();
            const int n = p.clockEveryCall ? end - at : std::min(end - at, 16 - at % 16);
            fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
            at += n;
        }
    }
    Verdict v;
    double inSecond = 0.0;
    const int second = (int)p.rate;
    for (int i = 0; i < frames; ++i) {
        const double m = std::max(std::fabs((double)l[(size_t)i]), std::fabs((double)r[(size_t)i]));
        const double a = std::isnan(m) ? HUGE_VAL : m;
        if (a > v.peak) {
            v.peak = a;
            v.where = i;
        }
        inSecond = std::max(inSecond, a);
        if ((i + 1) % second == 0) {
            seconds.push_back(inSecond);
            inSecond = 0.0;
        }
    }
    return v;
}

// The held peaks a test has played, by what decides them: the rate, the length, the values
// held and the value they are held at (the calls, clocks and stay of a pattern play no part).
using HeldRuns = std::map<std::tuple<float, double, std::vector<int>, float>, double>;

inline Verdict judge(const OwnerPattern& p, HeldRuns* heldRuns = nullptr)
{
    std::vector<double> s;
    double held = 0.0;
    for (float h : {0.0f, 1.0f}) {
        const auto key = std::make_tuple(p.rate, p.seconds, p.indices, h);
        if (heldRuns && heldRuns->count(key)) {
            held = std::max(held, (*heldRuns)[key]);
            continue;
        }
        const double peak = playOwner(p, false, h, s).peak;
        if (heldRuns)
            (*heldRuns)[key] = peak;
        held = std::max(held, peak);
    }
    s.clear();
    Verdict v = playOwner(p, true, 0.0f, s);
    v.held = held;
    const size_t n = s.size();
    v.grew = n >= 2 ? s[n - 1] / (std::max(s[n - 2], held) + 0.05) : 0.0;
    return v;
}

}  // namespace classictest
