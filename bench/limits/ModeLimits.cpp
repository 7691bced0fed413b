// The direct filter leaving a mode and coming back to it (LIMITS.md, "The direct filter's mode
// changes", and the multi-type filter's types coming back). Every row of the direct filter is
// played on calls of a control period (16 frames, a clock before each, cut at each leg's end)
// over a tone of 0.5; "held" is the returning mode at the row's values over the same input. The
// rows use only the classes' processing calls (DirectModeRows.h), so that they play on older
// trees too, save the comb's glide, read from its coefficients.
#include "bench/limits/ModeLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "QLLib/filters/QLVYRFilter.h"
#include "bench/limits/LimitsReplay.h"
#include "tests/QLLib/filters/DirectModeRows.h"

namespace modelimits {

namespace {

using dmrows::Leg;
using dmrows::playLegs;
using dmrows::sineUntil;
using fxtest::peakOf;

const char* const kSection = "modes";

// Where the rows place their tones for Cutoff c: not the filter's own curve (20,000 (0.1 +
// 0.9 c)^3 Hz), but 0.29 to 1 times it (tonesAgainstTheBand prints where they lie).
float hzOfCutoff(float c) { return 20.0f + 19980.0f * c * c * c; }

// A mode rings at its values over a tone that stops as it leaves for 0.1 s (after 0.3 s), then
// runs 0.3 s again: the loudest return of every pair of modes on a grid (Cutoff 0.05 to 1 by
// 0.05; Resonance 0.5, 0.8, 0.9 and 1; the tone at 1/4, 1/2, 0.8, 1, 1.25 and 2 times
// hzOfCutoff, below 0.45 times the rate), against the loudest of the two modes held, and the
// returning mode held over the frames of the return.
void ringsOut(float rate)
{
    const long lead = (long)(0.3f * rate), away = (long)(0.1f * rate), back = (long)(0.3f * rate);
    const long total = lead + away + back;
    double loudest = 0.0, mostOverHeld = 0.0, heldThen = 0.0, heldAfter = 0.0;
    char row[160] = "";
    for (int ci = 1; ci <= 20; ++ci)
        for (float res : {0.5f, 0.8f, 0.9f, 1.0f})
            for (double times : {0.25, 0.5, 0.8, 1.0, 1.25, 2.0}) {
                const float c = (float)ci / 20.0f;
                const double hz = hzOfCutoff(c) * times;
                if (hz > 0.45 * rate)
                    continue;
                const std::vector<float> in = sineUntil(rate, hz, 0.5f, total, lead);
                std::vector<double> heldPeak(5), heldReturn(5);
                for (int m = 0; m < 5; ++m) {
                    const std::vector<float> h = playLegs(rate, {{m, c, res, total}}, in);
                    heldPeak[(size_t)m] = peakOf(h, 0, total);
                    heldReturn[(size_t)m] = peakOf(h, lead + away, total);
                }
                for (int a = 0; a < 5; ++a)
                    for (int b = 0; b < 5; ++b) {
                        if (a == b)
                            continue;
                        const double p = peakOf(
                            playLegs(rate, {{a, c, res, lead}, {b, c, res, away}, {a, c, res, back}}, in), lead + away,
                            total);
                        const double held = std::max(heldPeak[(size_t)a], heldPeak[(size_t)b]);
                        mostOverHeld = std::max(mostOverHeld, p / held);
                        if (p > loudest) {
                            loudest = p;
                            heldThen = heldPeak[(size_t)a];
                            heldAfter = heldReturn[(size_t)a];
                            std::snprintf(row, sizeof row, "mode %d away in mode %d, Cutoff %.2f, Resonance %.2f, %.0f Hz",
                                          a, b, c, res, hz);
                        }
                    }
            }
    limitsreplay::say(kSection,
                      limitsreplay::fmt("rings out, %.1f kHz: loudest return %.3g (%s), held %.3g, held over the "
                                        "return %.2g; every return at most %.4f times the louder mode held",
                                        rate / 1000.0f, loudest, row, heldThen, heldAfter, mostOverHeld));
}

// As ringsOut, the band-pass at 48 kHz away in the low-pass, coming back at other values: the
// Cutoff it leaves at 0.05 to 1 by 0.05 with Resonance 0.8, 0.9 and 1 and a tone at 1/2, 1 and 2
// times its hzOfCutoff, the values it comes back at (set while away) on the same grid of Cutoff
// with Resonance 0.5, 0.9 and 1 (0.2 s back); the return against the louder setting held.
void ringsOutMoved()
{
    const float rate = 48000.0f;
    const long lead = (long)(0.3f * rate), away = (long)(0.1f * rate), back = (long)(0.2f * rate);
    const long total = lead + away + back;
    double most = 0.0, loudest = 0.0;
    char mostRow[200] = "", loudestRow[200] = "";
    for (int ci = 1; ci <= 20; ++ci)
        for (float r0 : {0.8f, 0.9f, 1.0f})
            for (double times : {0.5, 1.0, 2.0}) {
                const float c0 = (float)ci / 20.0f;
                const double hz = hzOfCutoff(c0) * times;
                if (hz > 0.45 * rate)
                    continue;
                const std::vector<float> in = sineUntil(rate, hz, 0.5f, total, lead);
                const double held0 = peakOf(playLegs(rate, {{1, c0, r0, total}}, in), 0, total);
                for (int cj = 1; cj <= 20; ++cj)
                    for (float r1 : {0.5f, 0.9f, 1.0f}) {
                        const float c1 = (float)cj / 20.0f;
                        const double p =
                            peakOf(playLegs(rate, {{1, c0, r0, lead}, {2, c1, r1, away}, {1, c1, r1, back}}, in),
                                   lead + away, total);
                        const double held =
                            std::max(held0, peakOf(playLegs(rate, {{1, c1, r1, total}}, in), 0, total));
                        char row[200];
                        std::snprintf(row, sizeof row, "Cutoff %.2f, Resonance %.2f -> %.2f, %.2f, %.0f Hz: %.3g, "
                                      "held %.3g", c0, r0, c1, r1, hz, p, held);
                        if (p / held > most) {
                            most = p / held;
                            std::snprintf(mostRow, sizeof mostRow, "%s", row);
                        }
                        if (p > loudest) {
                            loudest = p;
                            std::snprintf(loudestRow, sizeof loudestRow, "%s", row);
                        }
                    }
            }
    limitsreplay::say(kSection, limitsreplay::fmt("rings out through moved values, band-pass back from the low-pass, "
                                                  "48 kHz: at most %.2f times held (%s); loudest %s",
                                                  most, mostRow, loudestRow));
}

// The multi-type filter at Resonance 1 over noise of 0.5 for 1 s (48 kHz, a clock and a call a
// period): its type switched to `other` as the input stops and back 0.1 s later, against the
// type held, over the second of silence from the switch back (`left`: the filter's type and
// `other` played through; the loudest type pair of a small grid).
double vyrLastReturn(int type, int other, float cutoff, bool switched)
{
    const float rate = 48000.0f;
    fxtest::TimeBase host(rate);
    QLVYRFilter fx(1, host.info, nullptr);
    fx.setParameter(0, cutoff);
    fx.setParameter(2, (float)type / 10.0f);
    fx.setParameter(1, 1.0f);
    const long second = (long)rate, leave = second, back = second + (long)(0.1f * rate), total = back + second;
    std::vector<float> noise((size_t)second);
    uint32_t seed = 4711u;
    for (float& x : noise) {
        seed = seed * 1664525u + 1013904223u;
        x = (float)((double)(seed >> 8) / 8388608.0 - 1.0);
    }
    double peak = 0.0;
    float l[16], r[16];
    for (long at = 0; at < total; at += 16) {
        if (switched && at == leave)
            fx.setParameter(2, (float)other / 10.0f);
        if (switched && at == back)
            fx.setParameter(2, (float)type / 10.0f);
        fx.clock();
        for (int i = 0; i < 16; ++i)
            l[i] = r[i] = at + i < second ? 0.5f * noise[(size_t)(at + i)] : 0.0f;
        fx.blockprocess(l, r, 16);
        if (at >= back)
            for (int i = 0; i < 16; ++i)
                peak = std::max(peak, (double)std::fabs(l[i]));
    }
    return peak;
}

void multiType()
{
    double loudest = 0.0, heldThen = 0.0;
    int bestType = 0, bestOther = 0;
    float bestCutoff = 0.0f;
    for (float cutoff : {0.3f, 0.5f, 0.7f, 0.9f})
        for (int type = 0; type < 10; ++type)
            for (int other = 0; other < 10; ++other) {
                if (other == type)
                    continue;
                const double p = vyrLastReturn(type, other, cutoff, true);
                if (p > loudest) {
                    loudest = p;
                    bestType = type, bestOther = other, bestCutoff = cutoff;
                }
            }
    heldThen = vyrLastReturn(bestType, bestOther, bestCutoff, false);
    limitsreplay::say(kSection, limitsreplay::fmt("multi-type filter, type %d away in type %d for 0.1 s as the noise "
                                                  "stops, Cutoff %.1f, Resonance 1, 48 kHz: %.3g after the return, "
                                                  "the type held %.2g there",
                                                  bestType, bestOther, bestCutoff, loudest, heldThen));
}

// The high-pass at Cutoff 0.8, Resonance 0 over a 55 Hz tone: 0.3 s, 512 frames in each other
// mode (the same values), 0.3 s again.
void highPassStep()
{
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        const long lead = (long)(0.3f * rate), away = 512, back = (long)(0.3f * rate), total = lead + away + back;
        const std::vector<float> in = sineUntil(rate, 55.0, 0.5f, total);
        const double held = peakOf(playLegs(rate, {{0, 0.8f, 0.0f, total}}, in), 0, total);
        double least = 1e9, most = 0.0;
        for (int b = 1; b < 5; ++b) {
            const double p =
                peakOf(playLegs(rate, {{0, 0.8f, 0.0f, lead}, {b, 0.8f, 0.0f, away}, {0, 0.8f, 0.0f, back}}, in),
                       lead + away, total);
            least = std::min(least, p);
            most = std::max(most, p);
        }
        limitsreplay::say(kSection, limitsreplay::fmt("high-pass step, %.1f kHz: %.4g to %.4g from modes 1 to 4, "
                                                      "held %.3g (%.0f times)",
                                                      rate / 1000.0f, least, most, held, most / held));
    }
}

// The band-pass at Resonance 0.9 over a 15 kHz tone at 44.1 kHz, its Cutoff moved from `from`
// to `to` while one frame away in mode `away` (or, with `away` 1, the move in that frame
// without leaving), `shift` frames after 0.3 s; its peak after that frame.
double bandMove(float from, float to, int away, long shift, const std::vector<float>& in, long lead, long total)
{
    const long at = lead + shift;
    const std::vector<Leg> legs = {{1, from, 0.9f, at}, {away, to, 0.9f, 1}, {1, to, 0.9f, total - at - 1}};
    return peakOf(playLegs(44100.0f, legs, in), at + 1, total);
}

void bandPassMove()
{
    const float rate = 44100.0f;
    const long lead = (long)(0.3f * rate), total = lead + 16 + (long)(0.3f * rate);
    const std::vector<float> in = sineUntil(rate, 15000.0, 0.5f, total);
    for (const auto& [from, to] : {std::make_pair(0.0428f, 0.367f), std::make_pair(0.367f, 0.0428f)}) {
        const double held = std::max(peakOf(playLegs(rate, {{1, from, 0.9f, total}}, in), 0, total),
                                     peakOf(playLegs(rate, {{1, to, 0.9f, total}}, in), 0, total));
        const double comb = bandMove(from, to, 3, 0, in, lead, total), ladder = bandMove(from, to, 4, 0, in, lead, total);
        const double highPass = bandMove(from, to, 0, 0, in, lead, total);
        const std::vector<Leg> stay = {{1, from, 0.9f, lead + 1}, {1, to, 0.9f, total - lead - 1}};
        const double stayed = peakOf(playLegs(rate, stay, in), lead + 1, total);
        const double earlier = bandMove(from, to, 1, 0, in, lead, total);
        double awayMost = 0.0, stayMost = 0.0;
        for (long shift = 0; shift < 16; ++shift) {
            awayMost = std::max({awayMost, bandMove(from, to, 3, shift, in, lead, total),
                                 bandMove(from, to, 4, shift, in, lead, total)});
            stayMost = std::max(stayMost, bandMove(from, to, 1, shift, in, lead, total));
        }
        limitsreplay::say(
            kSection,
            limitsreplay::fmt("band-pass Cutoff %.4g -> %.4g, 44.1 kHz, 15 kHz: back from the comb %.3g, the ladder "
                              "%.3g (%.2f times held %.4g), the high-pass %.3g (%.2f times); the move at the same frame "
                              "without leaving %.4g, a frame earlier %.3g; over 16 frames' shifts the loudest return "
                              "from the comb or the ladder %.3g, without leaving %.3g",
                              from, to, comb, ladder, std::max(comb, ladder) / held, held, highPass, highPass / held,
                              stayed, earlier, awayMost, stayMost));
    }
}

// The comb at Cutoff 0.2 for 0.1 s over a 1 kHz tone at 48 kHz, the Cutoff moved to 0.6 in the
// ladder, and the comb again on one call of 4,096 frames: the frames its delay glides over.
void combGlide()
{
    fxtest::TimeBase host(48000.0f);
    QLDirectFilter fx(host.info);
    fx.prepare(3, 0.2f, 0.5f);
    std::vector<float> l = sineUntil(48000.0f, 1000.0, 0.5f, 4800 + 16 + 4096), r = l;
    for (long at = 0; at < 4800; at += 16)
        fx.blockprocessWet(l.data() + at, r.data() + at, 16, 3, 0.2f, 0.5f);
    const float before = fx.coeff1;
    fx.blockprocessWet(l.data() + 4800, r.data() + 4800, 16, 4, 0.6f, 0.5f);
    fx.clock(3, 0.6f, 0.5f, 4096);
    const float step = fx.coeff1Step, target = fx.combDelayTarget;
    const long frames = step != 0.0f ? std::lround((target - fx.coeff1) / step) : 0;
    limitsreplay::say(kSection, limitsreplay::fmt("comb back on a call of 4096 frames: its delay from %.1f to %.1f "
                                                  "samples, gliding over %ld frames of it",
                                                  before, target, frames));
}

// Where the rows' tones lie against the band-pass's own frequency at each Cutoff of the grid
// (the filter's, read after its preparation): the rows place them by hzOfCutoff, not by the
// filter's curve.
void tonesAgainstTheBand()
{
    fxtest::TimeBase host(48000.0f);
    QLDirectFilter fx(host.info);
    double oneLow = HUGE_VAL, oneHigh = 0.0, low = HUGE_VAL, high = 0.0;
    float noneAbove = 0.0f;
    for (int ci = 1; ci <= 20; ++ci) {
        const float c = (float)ci / 20.0f;
        fx.prepare(1, c, 0.5f);
        const double ratio = hzOfCutoff(c) / fx.lastFreq;
        oneLow = std::min(oneLow, ratio), oneHigh = std::max(oneHigh, ratio);
        low = std::min(low, 0.25 * ratio), high = std::max(high, 2.0 * ratio);
        if (2.0 * ratio <= 1.0 && noneAbove == (float)(ci - 1) / 20.0f)
            noneAbove = c;
    }
    limitsreplay::say(kSection, limitsreplay::fmt("the rows' tones placed by 20 + 19,980 c^3 Hz for Cutoff c: the 1 times "
                                                  "tone at %.2f to %.2f times the band-pass's own frequency, every tone "
                                                  "at %.3f to %.2f times it; at Cutoff %.2f and below none above it",
                                                  oneLow, oneHigh, low, high, noneAbove));
}

}  // namespace

void modes()
{
    tonesAgainstTheBand();
    ringsOut(44100.0f);
    ringsOut(48000.0f);
    ringsOut(96000.0f);
    ringsOutMoved();
    highPassStep();
    bandPassMove();
    combGlide();
    multiType();
}

}  // namespace modelimits
