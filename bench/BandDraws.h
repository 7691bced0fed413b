#pragma once
// The band-pass draws of bench_band_draws (band_draws.cpp describes the rows), shared with
// bench_limits_replay. Built against this tree's QLDirectFilter or another's with the same
// entry points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace banddraws {


// The filters' tests' seeded draw (tests/QLLib/filters/FilterTestSupport.h), kept here so that
// the program builds against trees whose tests are not those of this one.
struct Dice {
    uint32_t s;
    uint32_t next() { return s = s * 1664525u + 1013904223u; }
    double uni() { return (double)(next() >> 8) / 16777216.0; }
    int range(int lo, int hi) { return lo + (int)(uni() * (hi - lo + 1)); }
    float value()
    {
        const double u = uni();
        return u < 1.0 / 6.0 ? 0.0f : (u < 2.0 / 6.0 ? 1.0f : (float)uni());
    }
};

enum In { kTone, kNoise, kImpulses };

struct Row {
    int kind;
    float rate;
    float c0, c1;       // Cutoff's range (a value in Hz where above 1)
    double cPeriod;     // kind 0: the sine's period in s; kind 3: 0 for jumps, else the sweep's
    float r0, r1;       // Resonance's two values
    double stay, burst; // kind 0: s
    int flipEvery;      // kind 0: periods; kind 1: frames (0 for a sweep); kind 3: periods a jump
    double sweep;       // kind 1: s a way
    In in;
    float hz;           // a tone's frequency, or the frames between impulses
    int calls;          // frames a call; 0: random 1..64
    uint32_t seed;
};

inline std::string describe(const Row& r)
{
    char s[320];
    std::snprintf(s, sizeof s,
                  "kind %d, %g Hz, Cutoff %g..%g (period %g s), Resonance %g/%g (stay %g s, burst %g s, every %d, sweep "
                  "%g s), input %d %g, calls %d",
                  r.kind, r.rate, r.c0, r.c1, r.cPeriod, r.r0, r.r1, r.stay, r.burst, r.flipEvery, r.sweep, (int)r.in,
                  r.hz, r.calls);
    return s;
}

inline float lowCutoff(Dice& d, float rate)
{
    const double least = rate / 24576.0;
    return d.uni() < 0.5 ? (float)(0.15 * d.uni() * d.uni())
                         : (float)std::max(1.0001, least * std::pow(40.0 / least, d.uni()));
}

inline Row draw(Dice& d, int index)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    Row r{};
    r.kind = index % 4;
    r.rate = rates[d.range(0, 4)];
    r.c0 = lowCutoff(d, r.rate);
    r.c1 = r.c0 > 1.0f ? (float)(r.c0 * (1.0 + 3.0 * d.uni())) : (float)(r.c0 + 0.1 * d.uni());
    r.cPeriod = 0.3 + 5.7 * d.uni();
    r.r0 = d.value();
    r.r1 = d.value();
    r.stay = 0.05 + 0.95 * d.uni();
    r.burst = 0.05 + 0.45 * d.uni();
    r.flipEvery = d.range(1, 4);
    r.sweep = 0.3 + 1.7 * d.uni();
    r.in = (In)d.range(0, 2);
    r.hz = r.in == kTone ? (float)(5000.0 + 4000.0 * d.uni()) : (float)d.range(200, 8000);
    const int c = d.range(0, 3);
    r.calls = c == 0 ? 0 : (c == 1 ? 1 : (c == 2 ? 3 : 16));
    r.seed = d.next();
    switch (r.kind) {
    case 1:
        r.flipEvery = d.uni() < 0.5 ? 0 : d.range(1, 400);
        if (r.in == kTone)
            r.hz = d.uni() < 0.5 ? 55.0f : (float)(100.0 * std::pow(100.0, d.uni()));
        break;
    case 2:
        r.in = kImpulses;
        r.c1 = r.c0;
        break;
    case 3:
        r.c0 = 0.0f, r.c1 = 1.0f;
        r.cPeriod = d.uni() < 0.5 ? 0.0 : 0.3 + 1.7 * d.uni();
        r.flipEvery = d.range(1, 64);
        if (r.in == kTone)
            r.hz = (float)(100.0 * std::pow(100.0, d.uni()));
        break;
    default:
        break;
    }
    return r;
}

// The values at frame t.
inline void valuesAt(const Row& r, long t, Dice& jumps, float& cutoff, float& res, float& lastC, float& lastR)
{
    const double s = (double)t / r.rate;
    const double turn = 6.283185307179586;
    switch (r.kind) {
    case 0: {
        const double w = 0.5 - 0.5 * std::cos(turn * s / r.cPeriod);
        cutoff = (float)(r.c0 + (r.c1 - r.c0) * w);
        const double cycle = r.stay + r.burst, at = std::fmod(s, cycle);
        if (at < r.stay)
            res = r.r0;
        else {
            const long periods = (long)((at - r.stay) * r.rate / 16.0);
            res = (periods / r.flipEvery) % 2 ? r.r1 : r.r0;
        }
        break;
    }
    case 1:
        cutoff = r.c0;
        if (r.flipEvery > 0)
            res = (t / r.flipEvery) % 2 ? r.r1 : r.r0;
        else {
            const double w = std::fmod(s / r.sweep, 2.0);
            res = (float)(r.r0 + (r.r1 - r.r0) * (w < 1.0 ? w : 2.0 - w));
        }
        break;
    case 2: {
        cutoff = r.c0;
        const long every = (long)r.hz;
        res = t % every >= 1 && (t / every) % 2 ? r.r1 : r.r0;
        break;
    }
    default:
        if (r.cPeriod > 0.0) {
            const double w = 0.5 - 0.5 * std::cos(turn * s / r.cPeriod);
            cutoff = (float)w;
            res = (float)(r.r0 + (r.r1 - r.r0) * w);
        } else {
            if (t % (16L * r.flipEvery) == 0) {
                lastC = jumps.value();
                lastR = jumps.value();
            }
            cutoff = lastC, res = lastR;
        }
        break;
    }
}

inline std::vector<float> inputOf(const Row& r, long frames, int channel)
{
    std::vector<float> v((size_t)frames, 0.0f);
    Dice d{r.seed * 7u + 3u + (uint32_t)channel};
    for (long i = 0; i < frames; ++i)
        v[(size_t)i] = r.in == kTone     ? 0.5f * (float)std::sin(6.283185307179586 * r.hz * (double)i / r.rate)
                       : r.in == kNoise ? (float)(0.5 * (2.0 * d.uni() - 1.0))
                                         : (i % (long)r.hz == 0 ? 1.0f : 0.0f);
    return v;
}

// What plays a call in place of the filter: (left, right, frames, cutoff, resonance).
using Process = std::function<void(float*, float*, int, float, float)>;

// A system at a rate, clocked every 16 frames, for the filters a row plays.
struct SystemAt {
    QLMemoryManager memory;
    QLSystemInfo info;
    explicit SystemAt(float rate) : info(16, &memory, nullptr)
    {
        info.controlPeriod = 16.0f;
        info.controlPeriodInt = 16;
        info.invControlPeriod = 1.0f / 16.0f;
        info.setSampleRate(rate);
    }
};

// The row's peak, or with `held` set the pair it points to held on calls of 64; through
// `process` where one is given (another filter on the same calls), else the direct filter.
inline double play(const Row& r, const float* held = nullptr, const Process& process = nullptr)
{
    SystemAt system(r.rate);
    QLDirectFilter fx(system.info);
    const long frames = (long)(r.rate * 3.0f);
    std::vector<float> l = inputOf(r, frames, 0), rr = inputOf(r, frames, 1);
    Dice jumps{r.seed ^ 0x9e3779b9u}, calls{r.seed * 2654435761u + 11u};
    float cutoff = 0.0f, res = 0.0f, lastC = 0.0f, lastR = 0.0f;
    if (held)
        cutoff = held[0], res = held[1];
    else
        valuesAt(r, 0, jumps, cutoff, res, lastC, lastR);
    fx.prepare(1, cutoff, res);
    double peak = 0.0;
    for (long at = 0; at < frames;) {
        long n = held ? 64 : (r.calls > 0 ? r.calls : calls.range(1, 64));
        n = std::min(n, frames - at);
        if (!held)
            valuesAt(r, at, jumps, cutoff, res, lastC, lastR);
        if (process)
            process(l.data() + at, rr.data() + at, (int)n, cutoff, res);
        else
            fx.blockprocessWet(l.data() + at, rr.data() + at, (int)n, 1, cutoff, res);
        for (long i = at; i < at + n; ++i)
            peak = std::isfinite(l[(size_t)i]) && std::isfinite(rr[(size_t)i])
                       ? std::max(peak, (double)std::max(std::fabs(l[(size_t)i]), std::fabs(rr[(size_t)i])))
                       : HUGE_VAL;
        at += n;
    }
    return peak;
}

inline double heldOf(const Row& r)
{
    std::vector<float> cutoffs, resonances = {r.r0, r.r1};
    if (r.kind == 3) {
        cutoffs = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
        resonances = {0.0f, 0.5f, 1.0f, r.r0, r.r1};
    } else {
        for (int i = 0; i <= 4; ++i)
            cutoffs.push_back(r.c0 + (r.c1 - r.c0) * (float)i / 4.0f);
    }
    double held = 0.0;
    for (float c : cutoffs)
        for (float q : resonances) {
            const float pair[2] = {c, q};
            held = std::max(held, play(r, pair));
        }
    return held;
}

}  // namespace banddraws
