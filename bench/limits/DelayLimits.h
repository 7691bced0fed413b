// The note delay (QLDelay in its note time mode) with its note moved while its owner clocks it
// before each call of hundreds to thousands of frames, fewer clocks than one a control period:
// the rows of bench_limits_replay's section `delays`. The rows need only the class and its time
// base (the tests' TimeBase: 120 bpm, the lines four beats, 2 s, long; a control period of 16),
// so that a program built against another tree's library plays the same rows.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "QLLib/effects/QLDelay.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace delaylimits {

// The section: the loudest of a grid of moves against their notes held, two named rows.
void delays();

// One row: the echo alone (mix 1, Width 0, Cutoff 0, Feedback `feedback`), Delay `from` in the
// note time mode from the start, set to `to` before the first call at or after 1 s; 3 s of a
// tone of 0.5 at `hz` (0: white noise of peak 0.5), in calls of `call` frames with a clock
// before each (`period` > 0: a clock every `period` frames instead, the calls cut there).
struct Row {
    float rate = 44100.0f;
    int call = 4096;
    float hz = 440.0f;
    float from = 0.25f, to = 0.625f;
    float feedback = 1.0f;
    int period = 0;
};

// What a row plays from the move on (1 s to 3 s): its peak, the slowest and the fastest its
// read moves (in samples of the line a frame, as the clocks set it), the delay the note asks
// for, and the output's samples, for a program to compare bit for bit.
struct Played {
    double peak = 0.0;
    float slowest = HUGE_VALF, fastest = 0.0f;
    int delay = 0;
    std::vector<float> out;
};

inline Played playRow(const Row& row)
{
    fxtest::TimeBase t(row.rate);
    QLDelay fx(1, t.info);
    fx.setAttribute(0, 2);
    fx.setParameter(0, row.from);
    fx.prepare();
    fx.setdrywet(1.0f);
    fx.setParameter(1, row.feedback);
    fx.setParameter(2, 0.0f);
    fx.setParameter(3, 0.0f);
    const long total = (long)(3.0f * row.rate), move = (long)row.rate;
    const int step = row.period > 0 ? row.period : row.call;
    std::vector<float> l((size_t)row.call), r((size_t)row.call);
    uint32_t seed = 1u;
    bool moved = false;
    Played p;
    for (long at = 0; at < total; at += row.call) {
        if (!moved && at >= move) {
            fx.setParameter(0, row.to);
            moved = true;
            p.delay = fx.delaySamples;
        }
        for (int i = 0; i < row.call; ++i) {
            float x;
            if (row.hz > 0.0f) {
                x = 0.5f * (float)std::sin(2.0 * M_PI * (double)row.hz * (double)(at + i) / (double)row.rate);
            } else {
                seed = seed * 1664525u + 1013904223u;
                x = 0.5f * ((float)(seed >> 8) / 8388608.0f - 1.0f);
            }
            l[(size_t)i] = r[(size_t)i] = x;
        }
        for (int o = 0; o < row.call; o += step) {
            fx.clock();
            if (moved) {
                p.slowest = std::min(p.slowest, fx.readStep);
                p.fastest = std::max(p.fastest, fx.readStep);
            }
            fx.blockprocess(l.data() + o, r.data() + o, std::min(step, row.call - o));
        }
        if (moved)
            for (int i = 0; i < row.call; ++i) {
                p.peak = std::max(p.peak, (double)std::fabs(l[(size_t)i]));
                p.out.push_back(l[(size_t)i]);
                p.out.push_back(r[(size_t)i]);
            }
    }
    return p;
}

// The louder of the row's two notes held (each from the start, on the same input and calls),
// over the same stretch.
inline double held(Row row)
{
    const float from = row.from, to = row.to;
    row.from = row.to = from;
    const double a = playRow(row).peak;
    row.from = row.to = to;
    return std::max(a, playRow(row).peak);
}

}  // namespace delaylimits
