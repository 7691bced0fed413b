#pragma once
// Rows of the direct filter leaving a mode and coming back to it: legs of one mode at one pair
// of values each, played over an input on calls of a control period (a clock before each,
// cut at each leg's end), and the input they are played over. Shared by the mode returns'
// tests and the limits replay; it uses only the filter's processing call, so that the same
// rows play on older trees of the library too.
#include <algorithm>
#include <cmath>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace dmrows {

// A stretch of a row in one mode at one pair of values.
struct Leg {
    int mode;
    float cutoff, res;
    long frames;
};

inline long framesOf(const std::vector<Leg>& legs)
{
    long n = 0;
    for (const Leg& l : legs)
        n += l.frames;
    return n;
}

// A sine of `amp` at `hz` from frame 0, silent from frame `stop` on (never, if negative).
inline std::vector<float> sineUntil(float rate, double hz, float amp, long frames, long stop = -1)
{
    std::vector<float> x((size_t)frames, 0.0f);
    for (long i = 0; i < frames && (stop < 0 || i < stop); ++i)
        x[(size_t)i] = amp * (float)std::sin(2.0 * M_PI * hz * (double)i / (double)rate);
    return x;
}

// The legs played over `in` (both channels) on calls of `call` frames cut at each leg's end,
// the filter prepared in the first leg's mode and values; the left channel's output.
inline std::vector<float> playLegs(float rate, const std::vector<Leg>& legs, const std::vector<float>& in,
                                   int call = 16)
{
    fxtest::TimeBase host(rate);
    QLDirectFilter fx(host.info);
    fx.prepare(legs[0].mode, legs[0].cutoff, legs[0].res);
    std::vector<float> l(in), r(in);
    long at = 0;
    for (const Leg& leg : legs)
        for (long end = at + leg.frames; at < end;) {
            const int n = (int)std::min<long>(call, end - at);
            fx.blockprocessWet(l.data() + at, r.data() + at, n, leg.mode, leg.cutoff, leg.res);
            at += n;
        }
    return l;
}

}  // namespace dmrows
