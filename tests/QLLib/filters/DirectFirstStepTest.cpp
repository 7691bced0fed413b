// The direct filter's moves of Cutoff and Resonance on calls of any length, judged against
// the settings they move between, held, and some against what the glide's law plays: the
// high-pass and the low-pass (modes 0 and 2) read the steps of a move on a short call about
// the part of their states the input holds, so a jump or flip over DC or a low tone clicks
// no louder than the settings play it, and a tone far above a low cutoff is not read as
// the stages' distance from their input; the band-pass (mode 1) switches on what its states
// earned, read in the units of each pair's decay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace directfirststep {

using flttest::Dice;
using flttest::TimeBase;

// One value's schedule in frames: `a` until `at` (a jump), or `a` and `b` in turn for
// `every` frames each (a flip); with `from`, `first` until that frame and the schedule after.
struct Lane {
    bool flips;
    float a, b;
    int every;
    float first = 0.0f;
    int from = 0;
    float at(int t) const
    {
        if (t < from)
            return first;
        t -= from;
        return flips ? ((t / every) % 2 ? b : a) : (t < every ? a : b);
    }
};

enum class In { Tone, DC, Noise };

struct Row {
    int mode;
    float rate;
    In in;
    float level;  // the tone's or the noise's amplitude, the DC's value
    float toneHz;
    Lane cutoff, res;
    int calls;     // frames a call, 0 for random lengths of 1 to 64
    bool eachCall;  // a new value before every call, else one at each control period's start
    uint32_t seed;
    float seconds;
};

std::vector<float> inputOf(const Row& r, int channel, int frames)
{
    std::vector<float> v((size_t)frames);
    Dice d{r.seed * 7u + 3u + (uint32_t)channel};
    for (int i = 0; i < frames; ++i)
        v[(size_t)i] = r.in == In::Tone ? r.level * std::sin(6.2831853f * r.toneHz * (float)i / r.rate)
                       : r.in == In::DC ? r.level
                                        : (float)(r.level * (2.0 * d.uni() - 1.0));
    return v;
}

// The row's peak over both channels, every sample finite; with `held`, the pair it points
// to held on calls of 64 frames instead. A sample that is not finite reads as infinite.
double peakOf(const Row& r, const float* held = nullptr)
{
    TimeBase tb(r.rate);
    QLDirectFilter fx(tb.info);
    const int frames = (int)(r.rate * r.seconds);
    std::vector<float> l = inputOf(r, 0, frames), rt = inputOf(r, 1, frames);
    float c = held ? held[0] : r.cutoff.at(0), q = held ? held[1] : r.res.at(0);
    fx.prepare(r.mode, c, q);
    Dice calls{r.seed * 2654435761u + 11u};
    const int period = tb.info.controlPeriodInt;
    for (int at = 0; at < frames;) {
        int n = held ? 64 : (r.calls > 0 ? r.calls : calls.range(1, 64));
        n = std::min(n, frames - at);
        // A call that spans a period's start is cut there, the values read at each start.
        for (int done = 0; done < n;) {
            const int t = at + done;
            if (!held && (r.eachCall ? done == 0 : t % period == 0))
                c = r.cutoff.at(t), q = r.res.at(t);
            const int k = r.eachCall ? n : std::min(n - done, period - t % period);
            fx.blockprocessWet(l.data() + t, rt.data() + t, k, r.mode, c, q);
            done += k;
        }
        at += n;
    }
    double peak = 0.0;
    for (const std::vector<float>* v : {&l, &rt})
        for (float x : *v)
            peak = std::isfinite(x) ? std::max(peak, (double)std::fabs(x)) : HUGE_VAL;
    return peak;
}

// The loudest of the pairs the row moves between, each held (the calls do not matter to a
// pair held: `cache` keeps what the others played).
double heldOf(const Row& r, std::map<std::vector<float>, double>& cache)
{
    double most = 0.0;
    for (float c : {r.cutoff.a, r.cutoff.b})
        for (float q : {r.res.a, r.res.b}) {
            const std::vector<float> key = {(float)r.mode, r.rate, (float)r.in, r.level, r.toneHz, c, q,
                                            (float)r.seed, r.seconds};
            auto it = cache.find(key);
            if (it == cache.end()) {
                const float pair[2] = {c, q};
                it = cache.emplace(key, peakOf(r, pair)).first;
            }
            most = std::max(most, it->second);
        }
    return most;
}

std::string describe(const Row& r)
{
    char s[320];
    std::snprintf(s, sizeof s,
                  "mode %d at %g Hz, %s %g%s, Cutoff %s %g/%g every %d, Resonance %s %g/%g every %d, calls of %d "
                  "(0: random), %s, seed %u",
                  r.mode, r.rate, r.in == In::Tone ? "tone" : (r.in == In::DC ? "DC" : "noise"), r.level,
                  r.in == In::Tone ? (" at " + std::to_string(r.toneHz) + " Hz").c_str() : "",
                  r.cutoff.flips ? "flipped" : "jumped", r.cutoff.a, r.cutoff.b, r.cutoff.every,
                  r.res.flips ? "flipped" : "jumped", r.res.a, r.res.b, r.res.every, r.calls,
                  r.eachCall ? "a new value each call" : "values at each period", r.seed);
    return s;
}

// Four times the louder setting held, and a floor well under the clicks mended (0.5 to 0.67
// over a tone whose settings held play 0.005) and over what the settings' own glides play.
constexpr double kFew = 4.0;
constexpr double kFloor = 0.01;

void expectWithinHeld(const Row& r, std::map<std::vector<float>, double>& cache, double& worst)
{
    const double peak = peakOf(r), held = heldOf(r, cache);
    worst = std::max(worst, peak / (kFew * held + kFloor));
    EXPECT_LE(peak, kFew * held + kFloor) << describe(r) << ": held " << held;
}

// The flips of a row over a tone of 0.5: Resonance 0.06 <-> 1 every 200 frames at Cutoff 1,
// Cutoff 0.35 <-> 1 at Resonance 1, or both.
enum Flips { kResonance, kCutoff, kBoth };

Row flipsOverATone(int mode, float rate, float tone, Flips flips, int calls)
{
    const Lane cutoffHeld{false, 1.0f, 1.0f, 1}, resHeld{false, 1.0f, 1.0f, 1};
    const Lane resFlip{true, 0.06f, 1.0f, 200}, cutoffFlip{true, 0.35f, 1.0f, 200};
    return {mode, rate, In::Tone, 0.5f, tone, flips == kResonance ? cutoffHeld : cutoffFlip,
            flips == kCutoff ? resHeld : resFlip, calls, false, 5u, 0.5f};
}

// Over a 55 Hz tone (and 220 Hz and 1 kHz), the three flips on random calls of 1 to 64
// frames and on calls of 1, 7 and 16, cut at each period, in the high-pass, the band-pass
// and the low-pass at the four rates. Read by the states' whole form, the first steps of
// these moves played Resonance flipped over 55 Hz through the high-pass at 48 kHz at 0.17
// on random calls and 0.52 on 7-frame calls, over forty times its settings held (0.0039);
// now the loudest row of the high-pass and the low-pass plays 0.54 of its bound, and of
// all three 0.83 (the band-pass's). Some rows are also held to 1.15 times what the glide's law
// (the filter before its switch guards) plays + 0.001, its peaks measured: the high-pass's
// flips of both over 55 Hz at 48 kHz on 1-frame calls play 0.84 of that bound, and 1.05
// with what a stay lends the first steps held to 2 nats in place of 2.5. The two rows before
// the last are the low-pass at a low cutoff under a tone: with the later steps reading the stages'
// distance from the whole input they played 0.066 and 0.104, where the law plays 0.015 and
// 0.0094.
TEST(QLDirectFilterFirstStep, FlipsOverALowTonePlayNoLouderThanTheirSettingsHeld)
{
    std::map<std::vector<float>, double> cache;
    double worst = 0.0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (float tone : {55.0f, 220.0f, 1000.0f})
            for (int mode : {0, 1, 2})
                for (int calls : {0, 1, 7, 16})
                    for (Flips flips : {kResonance, kCutoff, kBoth})
                        expectWithinHeld(flipsOverATone(mode, rate, tone, flips, calls), cache, worst);
    const struct {
        Row r;
        double law;
    } laws[] = {
        {flipsOverATone(0, 48000.0f, 55.0f, kResonance, 0), 0.00359971053},
        {flipsOverATone(0, 48000.0f, 55.0f, kCutoff, 0), 0.0177992955},
        {flipsOverATone(0, 48000.0f, 55.0f, kBoth, 1), 0.0323616266},
        {flipsOverATone(0, 48000.0f, 55.0f, kBoth, 7), 0.032356225},
        {flipsOverATone(0, 44100.0f, 55.0f, kBoth, 1), 0.0122909248},
        {flipsOverATone(0, 48000.0f, 220.0f, kBoth, 1), 0.123079747},
        {flipsOverATone(0, 44100.0f, 1000.0f, kBoth, 1), 0.441548944},
        {flipsOverATone(2, 48000.0f, 55.0f, kCutoff, 0), 0.504608393},
        // The low-pass at Cutoff 0 (20 Hz), Resonance flipped 0 <-> 1 every 68 frames over a
        // 242 Hz tone, and at Cutoffs near 0 with both flipped faster over a 2,276 Hz tone.
        {{2, 44100.0f, In::Tone, 0.5f, 242.3f, {false, 0.0f, 0.0f, 1}, {true, 0.0f, 1.0f, 68}, 21, false, 5u, 0.5f},
         0.0151135996},
        {{2, 96000.0f, In::Tone, 0.5f, 2276.0f, {true, 0.0f, 0.059f, 11}, {true, 0.0f, 0.359f, 17}, 0, false, 5u,
          0.25f},
         0.00939936563},
        // The high-pass on 1-frame calls, Cutoff 0.218 for 155 frames, then both flipped every
        // 125 frames over a 63 Hz tone: each first step earns from the frames before it at the
        // share of the pair that ran them. Earning at the share of the pair the filter began
        // with, it plays 0.235.
        {{0, 48000.0f, In::Tone, 0.5f, 63.399f, {true, 1.0f, 0.1585f, 125, 0.217903f, 155},
          {true, 0.930598f, 0.1583f, 125, 0.930598f, 155}, 1, false, 5u, 0.3f},
         0.12074405},
    };
    for (const auto& l : laws) {
        const double peak = peakOf(l.r);
        if (std::getenv("VYR2_PRINT_FIRST_STEPS"))
            std::printf("%s: %.9g\n", describe(l.r).c_str(), peak);
        EXPECT_LE(peak, 1.15 * l.law + 0.001) << describe(l.r);
    }
    if (std::getenv("VYR2_PRINT_FIRST_STEPS"))
        std::printf("loudest row: %.3f of its bound\n", worst);
}

// The band-pass (mode 1) takes its new coefficients at once. A switch of its cutoff may add
// to what its states read, as the new pair reads them, what the frames since the last one
// are sure to have taken out, a quarter of it carried from switch to switch up to e; past
// that the states are scaled down. Each pair reads its states in the units of its own decay;
// a move of the resonance alone keeps the states as the law does (DirectBandPassLawTest.cpp).
//  - Resonance jumped from 0.35 to 1 at Cutoff 0 (20 Hz) over a 525 Hz tone at 96 kHz, and
//    flipped 0.06 <-> 1 at Cutoff 1 over 1 kHz at 22.05 kHz, play the law's peaks (measured
//    on the filter before its switch guards): read by the plain form and kept from adding
//    anything, 0.192 and 0.0308; by the plain form on what was earned, the first 0.070.
//  - Cutoff flipped between two narrow peaks at Resonance 1 every 64 frames after a 1 s
//    stay (48 kHz, 16-frame calls, noise) and between two nearer ones every 16 frames
//    (44.1 kHz, 8-frame calls), and both values between (0.87, 0.26) and (0, 1) every 32
//    frames (22.05 kHz, 8-frame calls), where the law runs away: within four times the
//    loudest of the two pairs held + 0.05. Left unspent, the allowance lets the second run
//    away as the law does (2.5e37; the first too where a stay lends e^2.5: 1.7e38); carried
//    without the cap, the first and the third (11.5 and 3.3e38); held to e^5, the third
//    plays 7.19 against its bound of 6.24.
TEST(QLDirectFilterFirstStep, BandPassSwitchesPlayTheirLawWhereItIsSound)
{
    const Lane held0{false, 0.0f, 0.0f, 1}, held1{false, 1.0f, 1.0f, 1};
    const struct {
        Row r;
        double law;
    } laws[] = {
        {{1, 96000.0f, In::Tone, 0.5f, 524.765f, held0, {false, 0.350975f, 1.0f, 9813}, 0, false, 5u, 0.25f},
         0.0176995732},
        {flipsOverATone(1, 22050.0f, 1000.0f, kResonance, 0), 0.0149475485},
    };
    for (const auto& l : laws)
        EXPECT_LE(peakOf(l.r), 1.15 * l.law + 0.001) << describe(l.r);
    const Row runaways[] = {
        {1, 48000.0f, In::Noise, 0.5f, 0.0f, {true, 0.143347f, 0.269855f, 64, 0.143347f, 48000}, held1, 16, false, 5u,
         4.0f},
        {1, 44100.0f, In::Noise, 0.5f, 0.0f, {true, 0.2444f, 0.2594f, 16, 0.2444f, 44100}, held1, 8, false, 5u, 4.0f},
        {1, 22050.0f, In::Noise, 0.5f, 0.0f, {true, 0.865559f, 0.0f, 32, 0.865559f, 22050},
         {true, 0.263436f, 1.0f, 32, 0.263436f, 22050}, 8, false, 7u, 4.0f},
    };
    for (const Row& r : runaways) {
        // The two pairs the row plays, each held.
        const float first[2] = {r.cutoff.a, r.res.a}, second[2] = {r.cutoff.b, r.res.b};
        const double held = std::max(peakOf(r, first), peakOf(r, second));
        EXPECT_LE(peakOf(r), kFew * held + 0.05) << describe(r) << ": held " << held;
    }
}

// Seeded draws over modes 0 to 4 but the band-pass (whose law, taking its new coefficients
// at once, hears a tone's value of the moment as a step at a switch and rings it well past
// four times its settings held: Cutoff moved by a 4.3 Hz sine at Resonance 1 over a
// 1,196 Hz tone at 48 kHz plays 3.08 against 0.62 held, as the law does; the test above),
// the four rates, calls of 1 to 64 frames (fixed or random) cut at each period with a clock
// at each, or a new value before every call; Cutoff and Resonance jumped at any frame or
// flipped at any duty, their values over 0..1 with the exact ends; over a tone, DC of
// either sign and noise. Rows at the thresholds the first step keeps: calls of 15, 16 and
// 17 frames (shorter than a period, a period, longer) with a new value each, flips every
// 15, 16 and 17 frames (within a period of the move before, a period after, past it). The
// loudest of the 400 draws plays 0.89 of its bound.
TEST(QLDirectFilterFirstStep, DrawnMovesPlayNoLouderThanTheirSettingsHeld)
{
    std::vector<Row> rows;
    Dice d{20240611u};
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const int modes[] = {0, 2, 0, 2, 3, 4};
    auto lane = [&d](int frames) {
        Lane l{d.uni() < 0.6, d.value(), d.value(), 1};
        l.every = l.flips ? d.range(1, 200) * (d.uni() < 0.5 ? 1 : 16) : d.range(1, frames - 1);
        return l;
    };
    for (int i = 0; i < 400; ++i) {
        Row r{};
        r.mode = modes[d.range(0, 5)];
        r.rate = rates[d.range(0, 3)];
        r.in = (In)d.range(0, 2);
        r.toneHz = (float)(20.0 * std::pow(250.0, d.uni()));
        r.level = r.in == In::DC ? (d.uni() < 0.5 ? -1.0f : 1.0f) * (float)(0.2 + 0.3 * d.uni()) : 0.5f;
        r.seconds = 0.25f;
        const int frames = (int)(r.rate * r.seconds);
        r.cutoff = lane(frames);
        r.res = lane(frames);
        r.calls = d.uni() < 0.5 ? 0 : d.range(1, 64);
        r.eachCall = d.uni() < 0.3;
        r.seed = d.next();
        rows.push_back(r);
    }
    for (int k = 0; k < 3; ++k)
        for (int mode : {0, 2}) {
            const Lane cutoffFlip{true, 0.35f, 1.0f, 15 + k}, resFlip{true, 1.0f, 0.0f, 15 + k};
            rows.push_back({mode, 48000.0f, In::Tone, 0.5f, 55.0f, cutoffFlip, resFlip, 1, true, 9u, 0.25f});
            rows.push_back({mode, 44100.0f, In::DC, 0.5f, 0.0f, cutoffFlip, {false, 1.0f, 1.0f, 1}, 15 + k, true,
                            9u, 0.25f});
        }
    std::map<std::vector<float>, double> cache;
    double worst = 0.0;
    for (const Row& r : rows)
        expectWithinHeld(r, cache, worst);
    if (std::getenv("VYR2_PRINT_FIRST_STEPS"))
        std::printf("loudest row: %.3f of its bound\n", worst);
}

}  // namespace directfirststep
