#pragma once
// The direct filter's band-pass against its law, shared by its tests and the limits' replay:
// the rows of moves, the law as the filter before its guards computed it (single or double
// precision), the adversary of the resonance and the bursts of a debt.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "tests/QLLib/filters/BandLowInputs.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace bandlaw {

using flttest::Dice;
using flttest::TimeBase;

enum class In { Tone, Noise, DC, Impulses, Silence };

// The resonance's schedule in frames: `a` for `forA` frames and `b` for `forB`, in turn,
// from frame `from` (before it, `b`); a ramp from a to b over forA frames instead when
// `ramp` is set (a sawtooth).
struct Moves {
    float a, b;
    int forA, forB;
    int from = 0;
    bool ramp = false;
    float at(long t) const
    {
        if (t < from)
            return b;
        t -= from;
        if (ramp)
            return a + (b - a) * (float)(t % forA) / (float)forA;
        return t % ((long)forA + forB) < forA ? a : b;
    }
};

struct Row {
    float rate;
    float cutoff;  // held
    Moves res;
    In in;
    float level, param;  // a tone's Hz, or the frames between impulses
    int calls;           // frames a call; 0: random lengths of 1 to 64, -1: of 1 to 4,096
    bool eachCall;       // the values read at each call's start, else at each period's (the calls cut there)
    bool cutAtMoves;     // a call ends where the resonance moves
    float seconds;
    uint32_t seed;
};

inline std::string describe(const Row& r)
{
    char s[256];
    std::snprintf(s, sizeof s,
                  "%g Hz, Cutoff %g, Resonance %g/%g for %d/%d from %d%s, input %d (%g, %g), calls %d%s%s, seed %u",
                  r.rate, r.cutoff, r.res.a, r.res.b, r.res.forA, r.res.forB, r.res.from, r.res.ramp ? " ramped" : "",
                  (int)r.in, r.level, r.param, r.calls, r.eachCall ? ", a value a call" : ", a value a period",
                  r.cutAtMoves ? ", cut at the moves" : "", r.seed);
    return s;
}

inline std::vector<float> inputOf(const Row& r, int channel, long frames)
{
    std::vector<float> v((size_t)frames, 0.0f);
    Dice d{r.seed * 7u + 3u + (uint32_t)channel};
    for (long i = 0; i < frames; ++i)
        switch (r.in) {
        case In::Tone:
            v[(size_t)i] = r.level * (float)std::sin(6.283185307179586 * r.param * (double)i / r.rate);
            break;
        case In::Noise:
            v[(size_t)i] = (float)(r.level * (2.0 * d.uni() - 1.0));
            break;
        case In::DC:
            v[(size_t)i] = r.level;
            break;
        case In::Impulses:
            v[(size_t)i] = i % (long)r.param == 0 ? r.level : 0.0f;
            break;
        default:
            break;
        }
    return v;
}

// The law's pair for a cutoff and a resonance at a rate, as the filter before any switch
// guard computed it in single precision, and the pair in double precision the filter runs in
// its place at the lowest cutoffs (where the cosine term lies within 2^-16 of 1), worked out
// from the same sine, cosine term and damping.
struct LawPair {
    float b0, b1, a1, a2, cs;
    bool precise;
    double d[4];  // b0, b1, a1, a2

    LawPair(float rate, float cutoff, float res)
    {
        float hz = cutoff;
        if (cutoff <= 1.0f) {
            const float u = std::min(std::max(cutoff, 0.0f), 1.0f) * 0.9f + 0.1f;
            hz = u * u * u * 20000.0f;
        }
        const float lo = rate * (1.0f / 24576.0f), hi = rate * (8.0f / 17.0f);
        const float hc = hz < lo ? lo : (hz > hi ? hi : hz);
        const float s = std::min(std::max(res, 0.0f), 1.0f);
        const float pw = (float)std::pow((double)s, (double)0.9f);
        const float w = hc * (6.28319f / rate);
        const float sn = std::sin(w);
        const float alpha = sn * (1.0f - 0.97f * pw);
        const float g = 1.0f / (1.0f + alpha);
        b0 = (sn * 0.5f) * g;
        b1 = -(sn * 0.5f) * g;
        cs = std::sin(1.5707965f + w);
        a2 = -(g * (1.0f - alpha));
        a1 = -(g * (cs * -2.0f));
        precise = cs >= 1.0f - 1.0f / 65536.0f;
        const double gd = 1.0 / (1.0 + (double)alpha), half = 0.5 * (double)sn * gd;
        d[0] = half;
        d[1] = -half;
        d[2] = 2.0 * (double)cs * gd;
        d[3] = -(1.0 - (double)alpha) * gd;
    }
};

// The law: each call's pair taken at once, the states kept; the frame's arithmetic as the
// filter's, in single precision (`single`), or in double where the pair is precise.
struct LawBand {
    float x[2] = {}, y2[2] = {}, y1[2] = {};
    double dx[2] = {}, dy2[2] = {}, dy1[2] = {};
    void run(const LawPair& c, float* io, int ch, int n, bool single)
    {
        if (c.precise && !single) {
            for (int k = 0; k < n; ++k) {
                const double in = io[k];
                const double y = dy1[ch] + (double)1e-18f;
                const double out = dy2[ch] * c.d[3] + y * c.d[2] + in * c.d[0] + dx[ch] * c.d[1];
                dx[ch] = in;
                dy2[ch] = y;
                dy1[ch] = out;
                io[k] = (float)out;
            }
            return;
        }
        for (int k = 0; k < n; ++k) {
            const float in = io[k];
            const float y = y1[ch] + 1e-18f;
            const float out = y2[ch] * c.a2 + y * c.a1 + in * c.b0 + x[ch] * c.b1;
            x[ch] = in;
            y2[ch] = y;
            y1[ch] = out;
            io[k] = out;
        }
    }
};

struct Played {
    std::vector<float> filter[2], law[2], single[2];  // the filter, its law, the law in single precision
    bool precise = false;                              // the row's pair runs in double precision
};

// The row through the filter, its law and the law in single precision, on the same calls.
inline Played play(const Row& r)
{
    TimeBase tb(r.rate);
    QLDirectFilter fx(tb.info);
    const long frames = (long)(r.rate * r.seconds);
    Played p;
    for (int ch = 0; ch < 2; ++ch)
        p.filter[ch] = p.law[ch] = p.single[ch] = inputOf(r, ch, frames);
    LawBand law, single;
    float q = r.res.at(0);
    fx.prepare(1, r.cutoff, q);
    Dice calls{r.seed * 2654435761u + 11u};
    const int period = tb.info.controlPeriodInt;
    for (long at = 0; at < frames;) {
        long n = r.calls > 0 ? r.calls : calls.range(1, r.calls == 0 ? 64 : 4096);
        n = std::min(n, frames - at);
        if (r.cutAtMoves)
            for (long t = at + 1; t < at + n; ++t)
                if (r.res.at(t) != r.res.at(t - 1)) {
                    n = t - at;
                    break;
                }
        for (long done = 0; done < n;) {
            const long t = at + done;
            if (r.eachCall ? done == 0 : t % period == 0)
                q = r.res.at(t);
            const int k = (int)(r.eachCall ? n : std::min(n - done, (long)(period - t % period)));
            fx.blockprocessWet(p.filter[0].data() + t, p.filter[1].data() + t, k, 1, r.cutoff, q);
            const LawPair pair(r.rate, r.cutoff, q);
            p.precise = pair.precise;
            for (int ch = 0; ch < 2; ++ch) {
                law.run(pair, p.law[ch].data() + t, ch, k, false);
                single.run(pair, p.single[ch].data() + t, ch, k, true);
            }
            done += k;
        }
        at += n;
    }
    return p;
}

inline double peakOf(const std::vector<float> (&v)[2], long from = 0)
{
    double peak = 0.0;
    for (const auto& c : v)
        for (size_t i = (size_t)from; i < c.size(); ++i)
            peak = std::isfinite(c[i]) ? std::max(peak, (double)std::fabs(c[i])) : HUGE_VAL;
    return peak;
}

inline bool sameBits(const Played& p)
{
    for (int ch = 0; ch < 2; ++ch)
        if (p.filter[ch].size() != p.law[ch].size() ||
            std::memcmp(p.filter[ch].data(), p.law[ch].data(), p.filter[ch].size() * sizeof(float)) != 0)
            return false;
    return true;
}

// An adversary of the resonance at a held cutoff: after one impulse of 1, before every frame
// it picks the resonance, of `steps` evenly spaced from `lo` to `hi`, whose next output the
// form Q = y1^2 - 2 c y1 y2 + y2^2 of the pair's cosine term c reads the most, working that
// output out from the states in the arithmetic the pair runs; the frames go to the filter in
// calls cut where the pick changes, each of at most 1 to 16 frames (drawn).
struct Adversary {
    float rate, cutoff, lo, hi;
    int steps;
    float seconds;
    uint32_t seed;
};

inline std::string describe(const Adversary& a)
{
    char s[160];
    std::snprintf(s, sizeof s, "%g Hz, cutoff %g, Resonance %g .. %g in %d steps, %g s, seed %u", a.rate, a.cutoff,
                  a.lo, a.hi, a.steps, a.seconds, a.seed);
    return s;
}

// Q read on (y1, y2) without cancellation.
inline double formQ(double c, double y1, double y2)
{
    const double s = y1 + y2, d = y1 - y2;
    return 0.5 * ((1.0 - c) * s * s + (1.0 + c) * d * d);
}

struct AdversaryRun {
    std::vector<double> seconds;  // the loudest sample of each second
    long differ = 0;              // samples where the filter and the adversary's own law differ
};

// The adversary played on the filter, or (`single`) on the law in single precision. It reads
// the states of its own copy of the law, in the arithmetic the filter runs (the filter plays
// the law bit for bit under moves of the resonance alone; `differ` counts where it does not).
inline AdversaryRun adversaryRun(const Adversary& a, bool single)
{
    TimeBase tb(a.rate);
    QLDirectFilter fx(tb.info);
    std::vector<LawPair> pairs;
    std::vector<float> res;
    for (int i = 0; i < a.steps; ++i) {
        res.push_back(a.steps == 1 ? a.lo : a.lo + (a.hi - a.lo) * (float)i / (float)(a.steps - 1));
        pairs.emplace_back(a.rate, a.cutoff, res.back());
    }
    fx.prepare(1, a.cutoff, res.back());
    // The precision the filter runs the cutoff's pairs in.
    const bool precise = !single && fx.bandPrecise;
    LawBand law;
    const long frames = (long)(a.rate * a.seconds), second = (long)a.rate;
    AdversaryRun out;
    out.seconds.assign((size_t)((frames + second - 1) / second), 0.0);
    Dice calls{a.seed};
    float in[16], played[16], l[16], r[16];
    int pending = 0, most = calls.range(1, 16);
    size_t current = 0;
    const auto flush = [&](long end) {
        if (pending == 0)
            return;
        std::copy(in, in + pending, l);
        std::copy(in, in + pending, r);
        fx.blockprocessWet(l, r, pending, 1, a.cutoff, res[current]);
        for (int k = 0; k < pending; ++k) {
            const float y = single ? played[k] : l[k];
            out.differ += single || (std::memcmp(&l[k], &played[k], sizeof(float)) == 0 && l[k] == r[k]) ? 0 : 1;
            double& s = out.seconds[(size_t)((end - pending + k) / second)];
            s = std::isfinite(y) ? std::max(s, (double)std::fabs(y)) : HUGE_VAL;
        }
        pending = 0;
        most = calls.range(1, 16);
    };
    for (long t = 0; t < frames; ++t) {
        const float x = t == 0 ? 1.0f : 0.0f;
        size_t pick = 0;
        double loudest = -1.0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const LawPair& c = pairs[i];
            double y, y1;
            if (precise) {
                y1 = law.dy1[0] + (double)1e-18f;
                y = law.dy2[0] * c.d[3] + y1 * c.d[2] + (double)x * c.d[0] + (double)law.dx[0] * c.d[1];
            } else {
                const float g = law.y1[0] + 1e-18f;
                y1 = g;
                y = law.y2[0] * c.a2 + g * c.a1 + x * c.b0 + law.x[0] * c.b1;
            }
            const double q = formQ((double)c.cs, y, y1);
            if (q > loudest)
                loudest = q, pick = i;
        }
        if (pick != current || pending == most)
            flush(t);
        current = pick;
        in[pending] = played[pending] = x;
        law.run(pairs[pick], &played[pending], 0, 1, !precise);
        ++pending;
    }
    flush(frames);
    return out;
}

// The loudest of the resonances held over the same impulse, for 2 s.
inline double heldOf(const Adversary& a)
{
    double held = 0.0;
    for (int i = 0; i < a.steps; ++i) {
        Adversary h = a;
        h.lo = h.hi = a.steps == 1 ? a.lo : a.lo + (a.hi - a.lo) * (float)i / (float)(a.steps - 1);
        h.steps = 1;
        h.seconds = 2.0f;
        for (double l : adversaryRun(h, false).seconds)
            held = std::max(held, l);
    }
    return held;
}

// Whether three seconds in a row each play louder than 1.3 times the one before.
inline bool grows(const std::vector<double>& seconds)
{
    int run = 0;
    for (size_t i = 1; i < seconds.size(); ++i) {
        run = seconds[i] > 1.3 * seconds[i - 1] ? run + 1 : 0;
        if (run >= 3)
            return true;
    }
    return false;
}

// The larger channel's peak; infinite where a sample is not finite.
inline double stereoPeak(const std::vector<float>& l, const std::vector<float>& r)
{
    double peak = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
        peak = std::isfinite(l[i]) && std::isfinite(r[i]) ? std::max(peak, (double)std::max(std::fabs(l[i]), std::fabs(r[i])))
                                                         : HUGE_VAL;
    return peak;
}

// The filter, or (`law`) the law in single precision, played in place over `l` (both channels
// fed alike; `l` keeps the left) on calls of `calls` frames, the values of each call from
// `values` at its first frame: the peak of both channels, infinite where a sample is not finite.
inline double scheduledPlay(float rate, std::vector<float>& l, int calls,
                            const std::function<void(long, float&, float&)>& values, bool law)
{
    TimeBase tb(rate);
    QLDirectFilter fx(tb.info);
    LawBand single;
    const std::vector<float> in = l;
    std::vector<float> r = l;
    float c, q;
    values(0, c, q);
    fx.prepare(1, c, q);
    for (long at = 0; at < (long)in.size(); at += calls) {
        const int k = (int)std::min<long>(calls, (long)in.size() - at);
        values(at, c, q);
        if (law) {
            const LawPair pair(rate, c, q);
            single.run(pair, l.data() + at, 0, k, true);
            single.run(pair, r.data() + at, 1, k, true);
        } else {
            fx.blockprocessWet(l.data() + at, r.data() + at, k, 1, c, q);
        }
    }
    return stereoPeak(l, r);
}

// The same over a copy of `in`.
inline double scheduledPeak(float rate, const std::vector<float>& in, int calls,
                            const std::function<void(long, float&, float&)>& values, bool law)
{
    std::vector<float> l = in;
    return scheduledPlay(rate, l, calls, values, law);
}

// A tone of 0.5 at `hz`.
inline std::vector<float> toneOf(float rate, float hz, float seconds)
{
    std::vector<float> x((size_t)(rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float)std::sin(6.283185307179586 * hz * (double)i / rate);
    return x;
}

// A slow sine of a low Cutoff with Resonance in stays and bursts (a stay, then flips between
// two values every few control periods), over a tone far above the band, a clock before every
// call: the flips leave a debt (the two pairs read the tone's forced response in the states
// apart), which the cutoff's next switch used to pay at once, scaling the forced response
// down; what it took out rang at the band, up to 0.21 where the law plays 0.0014 (Cutoff
// 13.4 to 25.1 Hz at 96 kHz). Paid over the frames that follow, each row plays within 1.15
// times the law in single precision + 0.001: in double precision at the lowest cutoffs and
// single above them (22.05 kHz at 25 to 45 Hz, 48 kHz at 45 to 70 Hz).
struct Bursts {
    float rate, c0, c1;  // Cutoff in Hz
    double period;       // the sine's, s
    float r0, r1;
    double stay, burst;  // s
    int every;           // periods a flip
    float hz;            // the tone's, or the frames between impulses
    int calls;
    bool impulses = false;  // impulses of 1 (from frame 0) in place of the tone
};

// The peak of the filter and (`law`) of the law in single precision over the row, or of
// the pair (`held`) held on calls of 64.
inline double burstsPeak(const Bursts& b, bool law, const float* held = nullptr)
{
    const auto values = [&](long t, float& c, float& q) {
        if (held) {
            c = held[0], q = held[1];
            return;
        }
        const double s = (double)t / b.rate, w = 0.5 - 0.5 * std::cos(6.283185307179586 * s / b.period);
        c = (float)(b.c0 + (b.c1 - b.c0) * w);
        const double at = std::fmod(s, b.stay + b.burst);
        q = at < b.stay || ((long)((at - b.stay) * b.rate / 16.0) / b.every) % 2 == 0 ? b.r0 : b.r1;
    };
    std::vector<float> in = toneOf(b.rate, b.hz, 3.0f);
    if (b.impulses)
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = i % (size_t)b.hz == 0 ? 1.0f : 0.0f;
    return scheduledPeak(b.rate, in, held ? 64 : b.calls, values, law);
}

// Switches of the cutoff over an input at or below the band: `in` (DC, a tone, or noise
// low-passed at `hz` through two one-poles and scaled to a peak of `level`) from `before` for
// `during` seconds, silence around it; two pairs of Cutoff and Resonance, the first held for
// a stay, then the two flipped every `every` periods (0: on every call) for a burst, again and
// again; calls of `calls` frames (0: drawn from 1 to 64), the values of each read at its
// first frame.
enum class Low { DC, Tone, Noise };

struct LowSwitches {
    float rate;
    Low in;
    float hz, level;
    double before, during;  // s
    float c0, r0, c1, r1;
    double stay, burst;  // s
    int every;
    int calls;
    uint32_t seed;
    float seconds;
    double phase = 0.0;  // a tone's at its onset (radians)
};

inline std::vector<float> lowSwitchInput(const LowSwitches& w)
{
    std::vector<float> x((size_t)(w.rate * w.seconds), 0.0f);
    const long from = std::lround(w.before * w.rate);
    const long to = std::min(from + std::lround(w.during * w.rate), (long)x.size());
    if (w.in == Low::Noise) {
        bandlow::writeLowPassedNoise(x, from, to, w.rate, w.hz, w.level, w.seed * 7u + 5u);
        return x;
    }
    for (long i = from; i < to; ++i)
        x[(size_t)i] = w.in == Low::DC ? w.level
                                       : w.level * (float)std::sin(6.283185307179586 * w.hz * (double)(i - from) / w.rate + w.phase);
    return x;
}

// The peak of the row through the filter, or (`law`) the law in single precision, or of one
// pair (`held`, 0 or 1) held on calls of 64 frames.
inline double lowSwitchesPeak(const LowSwitches& w, bool law, int held = -1)
{
    TimeBase tb(w.rate);
    QLDirectFilter fx(tb.info);
    LawBand band;
    std::vector<float> l = lowSwitchInput(w), r = l;
    Dice lengths{w.seed * 2654435761u + 11u};
    long flips = 0;
    const auto call = [&](long at, int& n, float& c, float& q) {
        n = held >= 0 ? 64 : (w.calls > 0 ? w.calls : lengths.range(1, 64));
        const double s = (double)at / w.rate, in = std::fmod(s, w.stay + w.burst);
        flips = in >= w.stay ? flips + 1 : 0;
        const bool second = held >= 0 ? held == 1
                                      : in >= w.stay && (w.every == 0 ? flips % 2 == 1
                                                                      : ((long)((in - w.stay) * w.rate / 16.0) / w.every) % 2 == 1);
        c = second ? w.c1 : w.c0;
        q = second ? w.r1 : w.r0;
    };
    int n = 0;
    float c = 0.0f, q = 0.0f;
    call(0, n, c, q);
    fx.prepare(1, c, q);
    for (long at = 0; at < (long)l.size();) {
        n = (int)std::min<long>(n, (long)l.size() - at);
        if (law) {
            const LawPair pair(w.rate, c, q);
            band.run(pair, l.data() + at, 0, n, true);
            band.run(pair, r.data() + at, 1, n, true);
        } else {
            fx.blockprocessWet(l.data() + at, r.data() + at, n, 1, c, q);
        }
        at += n;
        if (at < (long)l.size())
            call(at, n, c, q);
    }
    return stereoPeak(l, r);
}

using bandlow::boundOf;

// The rows of moves of the resonance alone, Cutoff held, that DirectBandPassLawTest.cpp's
// ResonanceMovesAlonePlayTheLawBitForBit plays against the law (its comment names them) and
// the limits' replay counts: the named rows, then 300 drawn over the whole range and 80 at
// the lowest cutoffs. The second is the impulse train the scaling once rang on.
inline std::vector<Row> resonanceAloneRows()
{
    std::vector<Row> rows = {
        {96000.0f, 0.0f, {0.0f, 1.0f, 1, 1}, In::Tone, 0.5f, 7000.0f, 1, true, false, 2.0f, 5u},
        {96000.0f, 0.0f, {0.0f, 1.0f, 441, 441, 1}, In::Impulses, 1.0f, 441.0f, 1, true, false, 2.0f, 5u},
        {96000.0f, 0.0f, {0.0f, 1.0f, 441, 441, 1}, In::Impulses, 1.0f, 441.0f, 16, true, true, 2.0f, 5u},
        {96000.0f, 0.0f, {0.0f, 1.0f, 441, 441, 1}, In::Impulses, 1.0f, 441.0f, 0, true, true, 2.0f, 5u},
        {96000.0f, 0.0f, {1.0f, 0.26f, 11, 11}, In::Tone, 0.5f, 8800.0f, 16, false, false, 1.0f, 5u},
        {96000.0f, 0.0f, {0.17f, 0.73f, 211200, 0, 0, true}, In::Tone, 0.5f, 8500.0f, 11, true, false, 4.4f, 5u},
        {96000.0f, 0.0f, {0.106f, 0.035f, 4, 4}, In::Tone, 0.5f, 3800.0f, 4, true, false, 1.0f, 5u},
    };
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (int every : {20, 50, 100})
            rows.push_back({rate, 0.0f, {0.0f, 1.0f, every, every, 1}, In::Impulses, 1.0f, (float)every, 1, true,
                            false, 1.0f, 5u});
    rows.push_back({96000.0f, 0.0f, {1.0f, 0.26f, 11, 11}, In::Tone, 0.5f, 8800.0f, 1, true, false, 1.0f, 9u});
    // At the lowest cutoffs, where the resonance's switches were once read as the cutoff's and
    // the scaled-out forced response rang at the band (up to 1,044 times held).
    const std::vector<Row> lowest = {
        {192000.0f, 0.0f, {0.0f, 1.0f, 1, 1}, In::Tone, 0.5f, 7000.0f, 1, true, false, 1.0f, 5u},
        {192000.0f, 0.0f, {0.0f, 1.0f, 441, 441, 1}, In::Impulses, 1.0f, 441.0f, 1, true, true, 2.0f, 5u},
        {96000.0f, 7.0f, {0.0f, 1.0f, 441, 441, 1}, In::Impulses, 1.0f, 441.0f, 16, true, true, 2.0f, 5u},
        {48000.0f, 2.48f, {0.929f, 0.951f, 8737, 331}, In::Tone, 0.5f, 5000.0f, 16, false, false, 3.0f, 5u},
        {44100.0f, 1.0f, {0.0f, 1.0f, 4410, 4410, 1}, In::Impulses, 1.0f, 4410.0f, 1, true, true, 2.0f, 5u},
        {192000.0f, 1.0f, {0.0f, 1.0f, 4410, 4410, 1}, In::Impulses, 1.0f, 4410.0f, 16, true, true, 2.0f, 5u},
        {44100.0f, 2.22f, {0.6f, 1.0f, 14994, 0, 0, true}, In::Tone, 0.5f, 55.0f, 3, true, false, 2.0f, 5u},
        {22050.0f, 0.9f, {1.0f, 0.0f, 18081, 0, 0, true}, In::Tone, 0.5f, 55.0f, 1, true, false, 2.0f, 5u},
        {44100.0f, 1.87f, {0.51f, 1.0f, 38367, 0, 0, true}, In::Noise, 0.5f, 0.0f, 16, true, false, 2.0f, 5u},
    };
    rows.insert(rows.end(), lowest.begin(), lowest.end());
    Dice d{20261217u};
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    for (int i = 0; i < 300; ++i) {
        Row r{};
        r.rate = rates[d.range(0, 3)];
        r.cutoff = d.uni() < 0.4 ? (float)(0.05 * d.uni()) : d.value();
        const int kind = d.range(0, 2);
        r.res = {d.value(), d.value(), d.range(1, 400), d.range(1, 400), d.range(0, 2000), kind == 2};
        if (kind == 1)  // a lone jump
            r.res.forA = r.res.forB = 1 << 30;
        if (kind == 2)
            r.res.forA = d.range(16, (int)r.rate);
        r.in = (In)d.range(0, 4);
        r.level = r.in == In::DC ? (d.uni() < 0.5 ? -0.5f : 0.5f) : (r.in == In::Impulses ? 1.0f : 0.5f);
        r.param = r.in == In::Impulses ? (float)d.range(20, 2000) : (float)(20.0 * std::pow(1000.0, d.uni()));
        const int c = d.range(0, 3);
        r.calls = c == 0 ? 0 : (c == 1 ? -1 : d.range(1, 64));
        r.eachCall = d.uni() < 0.5;
        r.cutAtMoves = d.uni() < 0.3;
        r.seconds = 0.5f;
        r.seed = d.next();
        rows.push_back(r);
    }
    // The lowest cutoffs, in Hz from the least the class takes up to 300 Hz, and 192 kHz.
    const float allRates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    const size_t drawn = rows.size() - 300;
    for (int i = 0; i < 80; ++i) {
        Row r = rows[drawn + (size_t)i];
        r.rate = allRates[d.range(0, 4)];
        const double least = r.rate / 24576.0;
        r.cutoff = i % 8 == 0 ? 0.0f : (float)std::max(1.0001, least * std::pow(300.0 / least, d.uni()));
        r.seed = d.next();
        rows.push_back(r);
    }
    return rows;
}

}  // namespace bandlaw
