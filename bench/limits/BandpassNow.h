#pragma once
// The band-pass's limits under both values switched (bench_limits_replay's bandpass-now and
// bandpass-stays, bandpass_now.cpp): an automation that follows the output at the lowest
// cutoffs, onsets of inputs at or below the band, and stays and bursts over noise. The rows
// and their players use only the direct filter's entry points, so that a program built
// against another tree plays the same rows (the adversary also copies the filter's members).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BandDraws.h"
#include "tests/QLLib/filters/BandLowInputs.h"

namespace bandnow {

using banddraws::Dice;

// A value over 0..1, each end exact a fifth of the time.
inline float endsAFifth(Dice& d)
{
    const double u = d.uni();
    return u < 0.2 ? 0.0f : (u < 0.4 ? 1.0f : (float)d.uni());
}

// What plays a call in place of the filter: (left, right, frames, cutoff, resonance).
using Process = banddraws::Process;
// A row's calls: at frame `at`, the call's length and its values.
using Calls = std::function<void(long at, int& frames, float& cutoff, float& res)>;

struct Peak {
    double level = 0.0;
    long at = 0;  // its frame
};

inline Peak loudestFrame(const std::vector<float>& l, const std::vector<float>& r, long from = 0)
{
    Peak p;
    for (size_t i = (size_t)from; i < l.size(); ++i) {
        const double v = std::isfinite(l[i]) && std::isfinite(r[i]) ? std::max(std::fabs(l[i]), std::fabs(r[i])) : HUGE_VAL;
        if (v > p.level)
            p.level = v, p.at = (long)i;
    }
    return p;
}

// The band-pass over `l` and `r` (played in place) on `calls`, through `process` where one
// is given, else the direct filter in mode 1 at `rate`, prepared with the first call's values.
inline void playCalls(float rate, std::vector<float>& l, std::vector<float>& r, const Calls& calls,
                 const Process& process = nullptr)
{
    banddraws::SystemAt system(rate);
    QLDirectFilter fx(system.info);
    int n = 0;
    float cutoff = 0.0f, res = 0.0f;
    calls(0, n, cutoff, res);
    fx.prepare(1, cutoff, res);
    for (long at = 0; at < (long)l.size();) {
        n = (int)std::min<long>(n, (long)l.size() - at);
        if (process)
            process(l.data() + at, r.data() + at, n, cutoff, res);
        else
            fx.blockprocessWet(l.data() + at, r.data() + at, n, 1, cutoff, res);
        at += n;
        if (at < (long)l.size())
            calls(at, n, cutoff, res);
    }
}

inline Peak playPeak(float rate, std::vector<float> l, std::vector<float> r, const Calls& calls,
                     const Process& process = nullptr)
{
    playCalls(rate, l, r, calls, process);
    return loudestFrame(l, r);
}

// ---- Stays and bursts: two pairs of Cutoff and Resonance, the first held for a stay, then
// the two flipped every few control periods (16 frames) for a burst, again and again.
struct Pairs {
    float c0, r0, c1, r1;
    double stay, burst;  // s
    int every;           // periods a flip
    int calls;           // frames a call; 0: random lengths of 1 to `most`
    int most;
    uint32_t seed;       // the calls' lengths
    bool eachCall = false;  // in the bursts, a flip on every call (not every `every` periods)
};

inline Calls pairsCalls(float rate, const Pairs& p, const float* held = nullptr)
{
    auto lengths = std::make_shared<Dice>(Dice{p.seed * 2654435761u + 11u});
    auto flips = std::make_shared<long>(0);
    return [rate, p, held, lengths, flips](long at, int& n, float& c, float& q) {
        n = held ? 64 : (p.calls > 0 ? p.calls : lengths->range(1, p.most));
        if (held) {
            c = held[0], q = held[1];
            return;
        }
        const double s = (double)at / rate, in = std::fmod(s, p.stay + p.burst);
        *flips = in >= p.stay ? *flips + 1 : 0;
        const bool second = in >= p.stay && (p.eachCall ? *flips % 2 == 1
                                                        : ((long)((in - p.stay) * rate / 16.0) / p.every) % 2 == 1);
        c = second ? p.c1 : p.c0;
        q = second ? p.r1 : p.r0;
    };
}

// The louder of the two pairs held on the same input (calls of 64 frames).
inline double pairsHeld(float rate, const std::vector<float>& l, const std::vector<float>& r, const Pairs& p)
{
    const float a[2] = {p.c0, p.r0}, b[2] = {p.c1, p.r1};
    return std::max(playPeak(rate, l, r, pairsCalls(rate, p, a)).level, playPeak(rate, l, r, pairsCalls(rate, p, b)).level);
}

using bandlow::boundOf;

// Onsets of an input at or below the band (DC, or a tone of 5 to 75 Hz, of 0.5 or 1) after
// up to 0.5 s of silence, for 1 to 2 s, then silence to the end of 3 s, under both values in
// stays and bursts; the five rates, calls of 1, 3, 16 or of random length (1 to 64 frames).
struct Onset {
    float rate;
    bool dc;
    float hz, level;
    double before, during;  // s
    Pairs pairs;
    bool noise = false;  // noise low-passed at hz in place of the tone
    double phase = 0.0;  // the tone's phase at its onset (radians; pi / 2: from its crest)
    float seconds = 3.0f;
};

inline Onset drawOnset(Dice& d)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    Onset o{};
    o.rate = rates[d.range(0, 4)];
    o.dc = d.uni() < 0.25;
    o.hz = (float)(5.0 + 70.0 * d.uni());
    o.level = d.uni() < 0.5 ? 0.5f : 1.0f;
    o.before = 0.5 * d.uni();
    o.during = 1.0 + d.uni();
    Pairs& p = o.pairs;
    p.c0 = endsAFifth(d), p.r0 = endsAFifth(d), p.c1 = endsAFifth(d), p.r1 = endsAFifth(d);
    p.stay = 0.05 + 0.95 * d.uni();
    p.burst = 0.05 + 0.45 * d.uni();
    p.every = d.range(1, 4);
    const int c = d.range(0, 3);
    p.calls = c == 0 ? 0 : (c == 1 ? 1 : (c == 2 ? 3 : 16));
    p.most = 64;
    p.seed = d.next();
    return o;
}

// A wider draw of the same kind: DC, a tone of 2 to 200 Hz or noise low-passed there (each a
// third of the time); the Cutoff switched alone (Resonance held, each end exact a fifth of
// the time) or with Resonance, its two values 0.05 to 0.9 apart; flipped every 1 to 16
// periods or on every call in bursts of 0.05 to 0.5 s after stays of 0.05 to 1 s; calls of 1,
// 3, 16 or 1 to 64 frames; the five rates.
inline Onset drawLowOnset(Dice& d)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    Onset o{};
    o.rate = rates[d.range(0, 4)];
    const int in = d.range(0, 2);
    o.dc = in == 0;
    o.noise = in == 2;
    o.hz = (float)(2.0 * std::pow(100.0, d.uni()));
    o.level = d.uni() < 0.5 ? 0.5f : 1.0f;
    o.before = 0.5 * d.uni();
    o.during = 1.0 + d.uni();
    Pairs& p = o.pairs;
    const float apart = (float)(0.05 + 0.85 * d.uni());
    p.c0 = (float)((1.0 - apart) * d.uni());
    p.c1 = p.c0 + apart;
    if (d.uni() < 0.5)
        std::swap(p.c0, p.c1);
    p.r0 = endsAFifth(d);
    p.r1 = d.uni() < 0.5 ? p.r0 : endsAFifth(d);
    p.stay = 0.05 + 0.95 * d.uni();
    p.burst = 0.05 + 0.45 * d.uni();
    p.every = d.range(1, 16);
    p.eachCall = d.uni() < 0.25;
    const int c = d.range(0, 3);
    p.calls = c == 0 ? 0 : (c == 1 ? 1 : (c == 2 ? 3 : 16));
    p.most = 64;
    p.seed = d.next();
    return o;
}

// Onsets inside a burst of flips: the Cutoff flipped between `lower` (0 to 0.06: 20 to 73 Hz)
// and 0.1 to 0.5 (the Resonance 0 and 0, or 1 and 0.5) every 1, 2, 3, 4, 6 or 10 periods from
// the start, and DC of 0.5 or a 5 Hz tone of 0.5 from its crest switched on 0.1 s in, at any
// frame of the flips' cycle (seeded), for 0.4 s, then 0.1 s of silence; 44.1 to 192 kHz,
// calls of 1 or 16 frames: 960 rows.
inline std::vector<Onset> onsetsInFlips(float lower)
{
    std::vector<Onset> rows;
    Dice d{9701u};
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (bool dc : {true, false})
            for (float upper : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f})
                for (bool resonant : {false, true})
                    for (int every : {1, 2, 3, 4, 6, 10})
                        for (int calls : {1, 16}) {
                            Onset o{};
                            o.rate = rate;
                            o.dc = dc;
                            o.hz = 5.0f;
                            o.level = 0.5f;
                            o.phase = dc ? 0.0 : 1.5707963267948966;
                            o.before = (std::floor(0.1 * rate) + d.range(0, 32 * every - 1)) / rate;
                            o.during = 0.4;
                            o.seconds = 0.6f;
                            Pairs& p = o.pairs;
                            p.c0 = lower, p.c1 = upper;
                            p.r0 = resonant ? 1.0f : 0.0f, p.r1 = resonant ? 0.5f : 0.0f;
                            p.stay = 0.0, p.burst = 10.0;
                            p.every = every;
                            p.calls = calls;
                            p.most = 64;
                            p.seed = d.next();
                            rows.push_back(o);
                        }
    return rows;
}

// Onsets of a tone aimed at the edge of the input's step: a tone of 0.5 at 2 to 75 Hz switched
// on 2 to 8 frames before a flip of the Cutoff between `lower` values (0 to 0.06) and 0.1 to 0.5
// (the Resonance 0 and 0, or 1 and 0.5; flips every 1 to 10 periods from the start), its phase
// such that its step at the flip over its last sample lies between 0.548 times the two bands'
// angles (where one band reads it as slow and the other as fast); 44.1 to 192 kHz, calls of 1
// or 16 frames, 0.3 s of the tone, 0.5 s each: 1,440 seeded rows.
inline std::vector<Onset> onsetsAtTheStepsEdge()
{
    std::vector<Onset> rows;
    Dice d{9711u};
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};
    for (int i = 0; i < 1440; ++i) {
        Onset o{};
        o.rate = rates[d.range(0, 3)];
        o.dc = false;
        o.hz = (float)(2.0 * std::pow(37.5, d.uni()));
        o.level = 0.5f;
        Pairs& p = o.pairs;
        p.c0 = d.uni() < 0.25 ? 0.0f : (float)(0.06 * d.uni());
        p.c1 = (float)(0.1 + 0.4 * d.uni());
        const bool resonant = d.uni() < 0.5;
        p.r0 = resonant ? 1.0f : 0.0f, p.r1 = resonant ? 0.5f : 0.0f;
        p.stay = 0.0, p.burst = 10.0;
        p.every = d.range(1, 10);
        p.calls = d.uni() < 0.5 ? 1 : 16;
        p.most = 64;
        p.seed = d.next();
        const long flip = 16L * p.every, at = ((long)(0.05 * o.rate) / flip + 1 + d.range(0, 1)) * flip;
        const int k = d.range(2, 8);
        const auto angle = [&o](float c) {
            const double u = c * 0.9 + 0.1;
            return 6.28319 * u * u * u * 20000.0 / o.rate;
        };
        const double lo = 0.548 * angle(p.c0), hi = 0.548 * angle(p.c1), r = lo * std::pow(hi / lo, d.uni());
        const double turn = 6.283185307179586 * o.hz / o.rate, theta = std::atan2(turn, r) * (d.uni() < 0.5 ? 1.0 : -1.0);
        o.phase = theta - (k - 1) * turn;
        o.before = (double)(at - k) / o.rate;
        o.during = 0.3;
        o.seconds = 0.5f;
        rows.push_back(o);
    }
    return rows;
}

inline std::vector<float> onsetInput(const Onset& o)
{
    std::vector<float> x((size_t)(o.rate * o.seconds), 0.0f);
    const long from = std::lround(o.before * o.rate), to = std::min(from + std::lround(o.during * o.rate), (long)x.size());
    if (o.noise) {
        bandlow::writeLowPassedNoise(x, from, to, o.rate, o.hz, o.level, o.pairs.seed * 7u + 5u);
        return x;
    }
    for (long i = from; i < to; ++i)
        x[(size_t)i] = o.dc ? o.level
                            : o.level * (float)std::sin(6.283185307179586 * o.hz * (double)(i - from) / o.rate + o.phase);
    return x;
}

// Stays and bursts over noise of 0.5 for 6 s, then 2 s of silence (the flips going on): two
// pairs over 0..1 (each end exact a fifth of the time), flipped every 1 to 4 periods in bursts
// of 0.05 to 0.5 s after a stay of 0.05 or 1 s; calls of 16 frames or of 1 to 16; the four rates.
struct Stays {
    float rate;
    Pairs pairs;
};

inline Stays drawStays(Dice& d)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    Stays s{};
    s.rate = rates[d.range(0, 3)];
    Pairs& p = s.pairs;
    p.c0 = endsAFifth(d), p.r0 = endsAFifth(d), p.c1 = endsAFifth(d), p.r1 = endsAFifth(d);
    p.stay = d.uni() < 0.5 ? 0.05 : 1.0;
    p.burst = 0.05 + 0.45 * d.uni();
    p.every = d.range(1, 4);
    p.calls = d.uni() < 0.5 ? 16 : 0;
    p.most = 16;
    p.seed = d.next();
    return s;
}

inline std::vector<float> staysInput(const Stays& s, int channel)
{
    std::vector<float> x((size_t)(s.rate * 8.0f), 0.0f);
    Dice d{s.pairs.seed * 7u + 3u + (uint32_t)channel};
    for (size_t i = 0; i < (size_t)(s.rate * 6.0f); ++i)
        x[i] = (float)(0.5 * (2.0 * d.uni() - 1.0));
    return x;
}

inline std::string describePairs(const Pairs& p)
{
    char s[200];
    const std::string every = p.eachCall ? std::string("on every call") : "every " + std::to_string(p.every) + " periods";
    std::snprintf(s, sizeof s, "Cutoff %.3g, Resonance %.3g and Cutoff %.3g, Resonance %.3g, stays of %.2f s, bursts of %.2f s "
                  "flipped %s, calls %s",
                  p.c0, p.r0, p.c1, p.r1, p.stay, p.burst, every.c_str(),
                  p.calls > 0 ? std::to_string(p.calls).c_str() : (p.most == 16 ? "of 1 to 16" : "of random length"));
    return s;
}

// ---- An automation that follows the output: at the lowest cutoffs, every 1 to 16 frames
// (seeded) it picks the Cutoff and Resonance, among a few, whose call leaves the slow part of
// the output the largest swing, trying each on a copy of the filter as it stands. It reads
// the output through a four-pole low-pass at 100 Hz (which takes a tone of 5 kHz down by
// 136 dB) and takes the swing as that part's amplitude read as a ring at 25 Hz.
struct Slow {
    double s[8] = {};    // two sections' states (x1, x2, y1, y2)
    double c[5] = {};    // b0, b1, b2, a1, a2 (each section the same)
    double last = 0.0, before = 0.0, turn = 0.0;
    Slow(float rate)
    {
        const double w = 6.283185307179586 * 100.0 / rate, cw = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha;
        c[0] = (1.0 - cw) * 0.5 / a0, c[1] = (1.0 - cw) / a0, c[2] = c[0], c[3] = -2.0 * cw / a0, c[4] = (1.0 - alpha) / a0;
        turn = 6.283185307179586 * 25.0 / rate;
    }
    void take(double x)
    {
        for (int k = 0; k < 2; ++k) {
            double* z = s + 4 * k;
            const double y = c[0] * x + c[1] * z[0] + c[2] * z[1] - c[3] * z[2] - c[4] * z[3];
            z[1] = z[0], z[0] = x, z[3] = z[2], z[2] = y;
            x = y;
        }
        before = last, last = x;
    }
    double swing() const { return last * last + (last - before) * (last - before) / (turn * turn); }
};

// The filter's members copied into `to` (the same class at the same rate); the comb's lines,
// the only storage it owns and which the band-pass never reads, stay `to`'s own.
inline void copyFilter(QLDirectFilter& to, const QLDirectFilter& from)
{
    unsigned char l[sizeof to.lineL], r[sizeof to.lineR];
    std::memcpy(l, static_cast<void*>(&to.lineL), sizeof l);
    std::memcpy(r, static_cast<void*>(&to.lineR), sizeof r);
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof to);
    std::memcpy(static_cast<void*>(&to.lineL), l, sizeof l);
    std::memcpy(static_cast<void*>(&to.lineR), r, sizeof r);
}

struct Pump {
    float rate;
    bool noise;                   // else a tone of 0.5 at 5 kHz
    std::vector<float> cutoffs;   // on 0..1
    std::vector<float> resonances;
    float seconds;
    uint32_t seed;
};

struct Call {
    int frames;
    float cutoff, res;
};

inline std::vector<float> pumpInput(const Pump& p, int channel)
{
    std::vector<float> x((size_t)(p.rate * p.seconds));
    Dice d{p.seed * 7u + 3u + (uint32_t)channel};
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = p.noise ? (float)(0.5 * (2.0 * d.uni() - 1.0)) : 0.5f * (float)std::sin(6.283185307179586 * 5000.0 * (double)i / p.rate);
    return x;
}

// The adversary's calls; `mismatches` counts the calls where the filter did not play what
// its copy played (a member the copy missed).
inline std::vector<Call> pumpCalls(const Pump& p, long* mismatches = nullptr)
{
    banddraws::SystemAt system(p.rate);
    QLDirectFilter fx(system.info), trial(system.info);
    std::vector<float> l = pumpInput(p, 0), r = pumpInput(p, 1);
    fx.prepare(1, p.cutoffs[0], p.resonances[0]);
    Slow slow(p.rate);
    Dice lengths{p.seed * 2654435761u + 11u};
    std::vector<Call> calls;
    float tl[16], tr[16], best[16];
    if (mismatches)
        *mismatches = 0;
    for (long at = 0; at < (long)l.size();) {
        const int n = (int)std::min<long>(lengths.range(1, 16), (long)l.size() - at);
        Call pick{n, p.cutoffs[0], p.resonances[0]};
        double most = -1.0;
        // The first call takes the pair the filter was prepared with.
        for (float c : at == 0 ? std::vector<float>{pick.cutoff} : p.cutoffs)
            for (float q : at == 0 ? std::vector<float>{pick.res} : p.resonances) {
                copyFilter(trial, fx);
                std::copy(l.begin() + at, l.begin() + at + n, tl);
                std::copy(r.begin() + at, r.begin() + at + n, tr);
                trial.blockprocessWet(tl, tr, n, 1, c, q);
                Slow s = slow;
                for (int k = 0; k < n; ++k)
                    s.take(tl[k]);
                if (s.swing() > most)
                    most = s.swing(), pick = Call{n, c, q}, std::copy(tl, tl + n, best);
            }
        fx.blockprocessWet(l.data() + at, r.data() + at, n, 1, pick.cutoff, pick.res);
        if (mismatches && std::memcmp(best, l.data() + at, (size_t)n * sizeof(float)) != 0)
            ++*mismatches;
        for (int k = 0; k < n; ++k)
            slow.take(l[(size_t)(at + k)]);
        calls.push_back(pick);
        at += n;
    }
    return calls;
}

// A list of calls played as they stand.
inline Calls listed(const std::vector<Call>& list)
{
    auto next = std::make_shared<size_t>(0);
    return [list, next](long, int& n, float& c, float& q) {
        const Call& k = list[std::min((*next)++, list.size() - 1)];
        n = k.frames, c = k.cutoff, q = k.res;
    };
}

}  // namespace bandnow

namespace limitsreplay {
// bench_limits_replay's sections of bandpass_now.cpp.
void bandpassNow();
void bandpassLow();
void bandpassOnsets();
void bandpassStays();
}  // namespace limitsreplay
