#pragma once
// What the band-pass's tests and bench_limits_replay share for switches over inputs at or
// below the band: the noise low-passed under it and the bound drawn rows are judged by. Kept
// apart from the filter's headers, so that the limits' rows build against other trees.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bandlow {

// White noise (the seeded draw of the filters' tests) through two one-pole low-passes at hz,
// written over x[from, to) and scaled to a peak of `level` there.
inline void writeLowPassedNoise(std::vector<float>& x, long from, long to, float rate, float hz, float level,
                                uint32_t seed)
{
    const double k = 1.0 - std::exp(-6.283185307179586 * hz / rate);
    double a = 0.0, b = 0.0, peak = 0.0;
    for (long i = from; i < to; ++i) {
        seed = seed * 1664525u + 1013904223u;
        a += k * ((2.0 * ((double)(seed >> 8) / 16777216.0) - 1.0) - a);
        b += k * (a - b);
        x[(size_t)i] = (float)b;
        peak = std::max(peak, std::fabs(b));
    }
    for (long i = from; i < to && peak > 0.0; ++i)
        x[(size_t)i] = (float)(level * x[(size_t)i] / peak);
}

// The bound the band-pass's drawn rows are judged by: 1.15 times the filter without guards
// + 0.001, or where that plays past four times the settings held, the larger of that and
// four times held + 0.05.
inline double boundOf(double law, double held)
{
    const double b = 1.15 * law + 0.001;
    return law <= 4.0 * held ? b : std::max(b, 4.0 * held + 0.05);
}

}  // namespace bandlow
