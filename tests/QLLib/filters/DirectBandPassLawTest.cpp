// The direct filter's band-pass (mode 1) against its law: a biquad that takes each call's
// coefficients at once and keeps its two output states, as the filter ran before its switch
// guards. Moves of the resonance alone leave the pair's cosine term as it is, a form the law
// never raises (QLSwitchEnergy.h, the band-pass's family): they play the law bit for bit. The
// rounding of the coefficients lets the law itself run away at the lowest cutoff with two
// resonances flipped at a slow ring's phases: there the filter falls as its resonances held
// do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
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

std::string describe(const Row& r)
{
    char s[256];
    std::snprintf(s, sizeof s,
                  "%g Hz, Cutoff %g, Resonance %g/%g for %d/%d from %d%s, input %d (%g, %g), calls %d%s%s, seed %u",
                  r.rate, r.cutoff, r.res.a, r.res.b, r.res.forA, r.res.forB, r.res.from, r.res.ramp ? " ramped" : "",
                  (int)r.in, r.level, r.param, r.calls, r.eachCall ? ", a value a call" : ", a value a period",
                  r.cutAtMoves ? ", cut at the moves" : "", r.seed);
    return s;
}

std::vector<float> inputOf(const Row& r, int channel, long frames)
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

// The law: the coefficients of each call (read from a filter clocked alike), taken at once,
// the states kept; the frame's arithmetic as the filter's.
struct LawBand {
    float x[2] = {}, y2[2] = {}, y1[2] = {};
    void run(const float* c, float* io, int ch, int n)
    {
        const float b0 = c[QLDirectFilter::kB0], b1 = c[QLDirectFilter::kB1], a1 = c[QLDirectFilter::kA1],
                    a2 = c[QLDirectFilter::kA2];
        for (int k = 0; k < n; ++k) {
            const float in = io[k];
            const float y = y1[ch] + 1e-18f;
            const float out = y2[ch] * a2 + y * a1 + in * b0 + x[ch] * b1;
            x[ch] = in;
            y2[ch] = y;
            y1[ch] = out;
            io[k] = out;
        }
    }
};

struct Played {
    std::vector<float> filter[2], law[2];
};

// The row through the filter and through its law, on the same calls.
Played play(const Row& r)
{
    TimeBase tb(r.rate);
    QLDirectFilter fx(tb.info), coeffs(tb.info);
    const long frames = (long)(r.rate * r.seconds);
    Played p;
    for (int ch = 0; ch < 2; ++ch)
        p.filter[ch] = p.law[ch] = inputOf(r, ch, frames);
    LawBand law;
    float q = r.res.at(0);
    fx.prepare(1, r.cutoff, q);
    coeffs.prepare(1, r.cutoff, q);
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
            coeffs.clock(1, r.cutoff, q, k);
            for (int ch = 0; ch < 2; ++ch)
                law.run(coeffs.resoSection, p.law[ch].data() + t, ch, k);
            done += k;
        }
        at += n;
    }
    return p;
}

double peakOf(const std::vector<float> (&v)[2], long from = 0)
{
    double peak = 0.0;
    for (const auto& c : v)
        for (size_t i = (size_t)from; i < c.size(); ++i)
            peak = std::isfinite(c[i]) ? std::max(peak, (double)std::fabs(c[i])) : HUGE_VAL;
    return peak;
}

bool sameBits(const Played& p)
{
    for (int ch = 0; ch < 2; ++ch)
        if (p.filter[ch].size() != p.law[ch].size() ||
            std::memcmp(p.filter[ch].data(), p.law[ch].data(), p.filter[ch].size() * sizeof(float)) != 0)
            return false;
    return true;
}

// Moves of the resonance alone, Cutoff held, play the law bit for bit. The rows the filter
// once rang on, scaling the states at each such switch the new pair read as more, where the
// law plays far less (at 96 kHz, Cutoff 0, 20 Hz): Resonance 0 <-> 1 on every 1-frame call
// over 7 kHz (0.0014, where the scaling played 0.0065); toggled one frame after each impulse
// of an impulse train every 441 frames (0.0010, where the scaling rang 0.268), on 1-frame
// calls, on 16-frame calls and on calls of random length cut at the toggles; every 20 to 100
// frames at each rate (0.003 to 0.015, where it rang 0.10 to 0.24 at all but 22.05 kHz every
// 100 frames); 1 <-> 0.26 every 11 frames over 8.8 kHz (0.0020 and 0.0011 on 16- and 1-frame
// calls, where it played 0.022 and 0.011); a sawtooth of 0.17 -> 0.73 over 2.2 s on 11-frame
// calls over 8.5 kHz (0.0012, where it played 0.014); 0.106 <-> 0.035 every 4 frames over
// 3.8 kHz (0.0026, where it played 0.0025). Then 300 seeded draws over the whole range: Cutoff held anywhere in 0..1 (the ends
// exact), the resonance flipped, jumped or ramped at any pace over 0..1 (the ends exact),
// tones of 20 Hz to 20 kHz, noise, DC, impulse trains and silence, the four rates, calls of
// 1 to 64, random up to 64 or 4,096, a value each call or each period.
TEST(QLDirectFilterBandPassLaw, ResonanceMovesAlonePlayTheLawBitForBit)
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
    for (const Row& r : rows) {
        const Played p = play(r);
        EXPECT_TRUE(sameBits(p)) << describe(r) << ": peak " << peakOf(p.filter) << ", the law " << peakOf(p.law);
    }
    // The impulse train, which the scaling rang at 0.268.
    const Played train = play(rows[1]);
    EXPECT_LT(peakOf(train.filter), 0.0011);
}

// Two resonances flipped at the lowest cutoff (a cutoff in Hz below what the rate's pairs
// reach, and Cutoff 0), each held for 5 to 60 % of the slow ring's cycle after one impulse,
// at the four rates, for 10 s (the first row 20 s). The exact form each single-precision
// pair keeps differs between two resonances by the rounding of their coefficients, and
// flipped at the ring's phases the law pumps the ring without bound (Resonance 0.97 <-> 1
// every 2,244 and 7,995 frames at 48 kHz: 3.2e9 after 20 s). There the filter reads the
// switches as switches of the cutoff, and every row's last second plays within four times
// the louder of its two resonances held over the same impulse.
TEST(QLDirectFilterBandPassLaw, RoundingOfTheLowestPairsPumpsNoRing)
{
    const float pairs[][2] = {{1.0f, 0.99f}, {1.0f, 0.9f}, {1.0f, 0.0f}, {0.97f, 1.0f}, {1.0f, 0.5f}};
    Dice d{7u};
    double lawLoudest = 0.0;
    std::map<std::vector<float>, double> heldLast;
    std::vector<Row> rows;
    rows.push_back({48000.0f, 1.5f, {0.97f, 1.0f, 2244, 7995}, In::Impulses, 1.0f, 1e9f, 16, true, false, 20.0f, 5u});
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (float cutoff : {1.5f, 0.0f})
            for (const auto& pair : pairs) {
                // The ring's cycle: the lowest pair's (1 / 24,576 of the rate) or 20 Hz.
                const double cycle = cutoff > 1.0f ? 24576.0 : rate / 20.0;
                const int forA = std::max(1, (int)(cycle * (0.05 + 0.55 * d.uni())));
                const int forB = std::max(1, (int)(cycle * (0.05 + 0.55 * d.uni())));
                const int calls[] = {1, 16, 64};
                rows.push_back({rate, cutoff, {pair[0], pair[1], forA, forB}, In::Impulses, 1.0f, 1e9f,
                                calls[d.range(0, 2)], true, false, 10.0f, 5u});
            }
    for (const Row& r : rows) {
        const Played p = play(r);
        const long lastSecond = (long)(r.rate * (r.seconds - 1.0f));
        double held = 0.0;
        for (float q : {r.res.a, r.res.b}) {
            // A pair held plays alike on any calls.
            const std::vector<float> key = {r.rate, r.cutoff, q};
            auto it = heldLast.find(key);
            if (it == heldLast.end()) {
                Row h = r;
                h.res = {q, q, 1, 1};
                h.calls = 64;
                it = heldLast.emplace(key, peakOf(play(h).filter, lastSecond)).first;
            }
            held = std::max(held, it->second);
        }
        const double last = peakOf(p.filter, lastSecond);
        EXPECT_LE(last, 4.0 * held) << describe(r) << ": last second " << last << ", held " << held;
        lawLoudest = std::max(lawLoudest, peakOf(p.law, lastSecond));
    }
    // The rows hold one the law runs away on.
    EXPECT_GT(lawLoudest, 1e6);
}

// The account the band-pass's switches of the cutoff spend from, over seeded runs of moves
// at any pace (the resonance alone to any value, the cutoff among 0, 0.05, 0.2, 0.5 and 1,
// each after a stay of 1 to 20,000 frames or on the next call), over noise or a tone, at the
// four rates: no sequence lends more than a stay does (e, what a stay lends: a fall of the
// reading gives back a rise that frames then earned back over again, were it not held), and
// every switch of the cutoff leaves no debt behind (it pays what the resonance's switches
// left owing whole). A switch of the resonance alone on silent states lends nothing.
TEST(QLDirectFilterBandPassLaw, TheAccountLendsNoMoreThanAStayAndKeepsNoDebtPastTheCutoff)
{
    const float cutoffs[] = {0.0f, 0.05f, 0.2f, 0.5f, 1.0f};
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    Dice d{4242u};
    double most = 0.0, leastAfterCutoff = HUGE_VAL;
    for (int run = 0; run < 120; ++run) {
        const float rate = rates[d.range(0, 3)];
        TimeBase tb(rate);
        QLDirectFilter fx(tb.info);
        float c = cutoffs[d.range(0, 4)], q = d.value();
        fx.prepare(1, c, q);
        // The resonance moved once more before any frame: the states are silent, both pairs
        // read them as nothing, and the switch lends nothing.
        q = d.value();
        fx.clock(1, c, q, 16);
        for (double a : fx.bandAllowance)
            EXPECT_EQ(a, 1.0);
        const bool tone = d.uni() < 0.5;
        const double hz = 100.0 * std::pow(100.0, d.uni());
        Dice noise{d.next()};
        std::vector<float> l(4096), r(4096);
        long t = 0;
        for (int move = 0; move < 60; ++move) {
            const bool cutoffMoves = d.uni() < 0.3;
            if (cutoffMoves) {
                float next = c;
                while (next == c)
                    next = cutoffs[d.range(0, 4)];
                c = next;
            } else {
                q = d.value();
            }
            long frames = d.uni() < 0.5 ? d.range(1, 64) : d.range(1, 20000);
            bool first = true;
            while (frames > 0) {
                const int n = (int)std::min<long>(frames, (long)l.size());
                for (int i = 0; i < n; ++i, ++t) {
                    l[(size_t)i] = tone ? 0.5f * (float)std::sin(6.283185307179586 * hz * (double)t / rate)
                                        : (float)(noise.uni() - 0.5);
                    r[(size_t)i] = l[(size_t)i];
                }
                fx.blockprocessWet(l.data(), r.data(), n, 1, c, q);
                if (first && cutoffMoves)
                    for (double a : fx.bandAllowance)
                        leastAfterCutoff = std::min(leastAfterCutoff, a);
                first = false;
                frames -= n;
            }
            for (double a : fx.bandAllowance)
                most = std::max(most, a);
        }
    }
    EXPECT_LE(most, qlswitch::kBandMostAStayLends);
    EXPECT_GE(leastAfterCutoff, 1.0);
}

}  // namespace bandlaw
