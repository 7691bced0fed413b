#pragma once
// The effect tests' time base and drivers (control period 16, clock before every
// period), plus what the filter checks add: silent settling, registry counts and the
// data files handed to python.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace flttest {

// A seeded draw of the filters' tests: a 32-bit linear congruential generator, its uniform
// values in [0, 1) and ranges, and values over 0..1 with the exact ends.
struct Dice {
    uint32_t s;
    uint32_t next() { return s = s * 1664525u + 1013904223u; }
    double uni() { return (double)(next() >> 8) / 16777216.0; }
    int range(int lo, int hi) { return lo + (int)(uni() * (hi - lo + 1)); }
    // A value over 0..1, the exact ends drawn a sixth of the time each.
    float value()
    {
        const double u = uni();
        return u < 1.0 / 6.0 ? 0.0f : (u < 2.0 / 6.0 ? 1.0f : (float)uni());
    }
};

using fxtest::TimeBase;
using fxtest::noise;
using fxtest::run;
using fxtest::scipyPython;

// Ticks with silent periods, e.g. to let a glide arrive.
inline void settle(QLEffect& fx, int ticks)
{
    std::vector<float> l(16 * (size_t)ticks, 0.0f), r(l.size(), 0.0f);
    run(fx, l.data(), r.data(), (int)l.size());
}

inline int entriesOf(const TimeBase& tb, const void* block)
{
    int n = 0;
    for (const auto& e : tb.memory.entries)
        n += e.block == block ? 1 : 0;
    return n;
}

inline bool finiteAndNormal(float x) { return std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL; }

// One line of floats with enough digits to be read back exactly.
inline void writeFloats(std::ostream& os, const std::vector<float>& v)
{
    os.precision(9);
    for (float x : v)
        os << ' ' << x;
    os << '\n';
}

// The direct filter in one mode as an engine drives it, as an effect: its cutoff and
// resonance are parameters 0 and 1, handed over with every block.
class DirectFilterEffect : public QLEffect {
public:
    DirectFilterEffect(QLSystemInfo& info, int mode) : QLEffect(1, 2, info, nullptr), filter(info), mode(mode) {}
    bool prepare() override
    {
        filter.prepare(mode, values[0], values[1]);
        return true;
    }
    void blockprocess(float* left, float* right, int frames) override
    {
        filter.blockprocessWet(left, right, frames, mode, values[0], values[1]);
    }
    // The filter's output is all wet: both ways in are its wet entry.
    void blockprocessWet(float* left, float* right, int frames) override { blockprocess(left, right, frames); }
    QLDirectFilter filter;
    int mode;
};

}  // namespace flttest
