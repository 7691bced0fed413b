// The filter delay's resonant stages: every coefficient pair the grid gives inside the
// stable region (either quadrant) runs as it is, every pair outside is brought inside over
// a fine Tone x Resonance scan, the stages keep ringing finite and bounded for pairs past
// the grid's ends, and a block that left the floats clears both lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/delays/FilterDelayPlay.h"
#include "tests/QLLib/effects/HeldLevel.h"
#include "tests/QLLib/effects/OutputPins.h"

namespace {

using fxtest::TimeBase;

// Tone and Resonance as a set of values.
heldlevel::Set toneAndResonance(float tone, float resonance)
{
    return {{2, tone}, {3, resonance}};
}

// The peak of the filter delay (fully wet, at `size` and `feedback`) with Tone and Resonance
// held at `set` over `frames` of half-scale noise (seeds `seed` and `seed + 1`), in 16-frame
// calls: the level a pinned run of those values is judged by.
double heldPeak(float rate, float size, float feedback, const heldlevel::Set& set, int frames, uint32_t seed)
{
    delaytest::FilterDelayPlay p(rate, size, feedback);
    p.set(set[0].second, set[1].second);
    std::vector<float> l = fxtest::noise((size_t)frames, seed), r = fxtest::noise((size_t)frames, seed + 1);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.5f;
        r[i] *= 0.5f;
    }
    for (int at = 0; at < frames; at += 16)
        p.fx.blockprocess(&l[(size_t)at], &r[(size_t)at], std::min(16, frames - at));
    return fxtest::peakOf(l, r);
}

bool inRegion(float f, float d)
{
    return f * d > 0.0f && f * f + 2.0f * f * d < 4.0f;
}

// Tone and Resonance from -0.5 to 2 in steps of 1/128 (Tone 1.0546875 with Resonance
// 1.21875 lies just outside f^2 + 2fd < 4, Tone -0.3 with Resonance 1.3 in the third
// quadrant): a pair the grid gives inside the region is kept bit for bit, one outside is
// brought inside it (or to a step of 0, where the stage holds).
TEST(FilterDelayStages, EveryStablePairKeptEveryOtherBroughtInside)
{
    TimeBase tb;
    QLFilterDelayTamo fx(1, tb.info, nullptr);
    fx.prepare();
    int kept = 0, moved = 0, third = 0;
    std::vector<float> tones;
    for (int i = -64; i <= 256; ++i)
        tones.push_back((float)i / 128.0f);
    tones.push_back(-0.3f);
    for (float tone : tones) {
        fx.setParameter(2, tone);
        for (int j = -64; j <= 256; ++j) {
            fx.setParameter(3, (float)j / 128.0f);
            fx.internalclock();
            const float f = fx.frequencyCoeff, d = fx.damping;
            const float sf = fx.stageFrequency, sd = fx.stageDamping;
            if (inRegion(f, d)) {
                ASSERT_EQ(sf, f) << tone << " " << j / 128.0f;
                ASSERT_EQ(sd, d) << tone << " " << j / 128.0f;
                ++kept;
                third += f < 0.0f;
            } else {
                ASSERT_TRUE(inRegion(sf, sd) || sf == 0.0f)
                    << tone << " " << j / 128.0f << ": (" << f << ", " << d << ") ran as (" << sf << ", " << sd << ")";
                ++moved;
            }
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(moved, 0);
    EXPECT_GT(third, 0);  // the third quadrant was met and kept

    // The two named pairs.
    fx.setParameter(2, 1.0546875f);
    fx.setParameter(3, 1.21875f);
    fx.internalclock();
    EXPECT_FALSE(inRegion(fx.frequencyCoeff, fx.damping));
    EXPECT_TRUE(inRegion(fx.stageFrequency, fx.stageDamping));
    fx.setParameter(2, -0.3f);
    fx.setParameter(3, 1.3f);
    fx.internalclock();
    EXPECT_LT(fx.frequencyCoeff, 0.0f);
    EXPECT_LT(fx.damping, 0.0f);
    EXPECT_EQ(fx.stageFrequency, fx.frequencyCoeff);
    EXPECT_EQ(fx.stageDamping, fx.damping);
}

// Pairs past the grid's ends, each run over two seconds of noise: the stages stay finite,
// keep moving (a third-quadrant pair once froze them) and never gather their input without
// end (a resonance that reached a damping of 0 grew as long as the noise lasted).
TEST(FilterDelayStages, FarPairsRingFiniteAndBounded)
{
    const float pairs[][2] = {{-0.3f, 1.3f}, {0.37f, 1.25f}, {0.37f, 2.0f}, {0.37f, 1.3f},
                              {1.0546875f, 1.21875f}, {1.5f, 1.5f}, {-0.5f, -0.5f}, {0.5f, 25.0f}};
    for (const auto& p : pairs) {
        TimeBase tb;
        QLFilterDelayTamo fx(1, tb.info, nullptr);
        fx.prepare();
        fx.setdrywet(1.0f);
        fx.setParameter(0, 1.0f);
        fx.setParameter(1, 0.5f);
        fx.setParameter(2, p[0]);
        fx.setParameter(3, p[1]);
        const int frames = 88192;  // whole blocks of 16
        std::vector<float> l = fxtest::noise(frames, 11), r = fxtest::noise(frames, 12);
        for (float& x : l)
            x *= 0.5f;
        for (float& x : r)
            x *= 0.5f;
        double quarter[4] = {0, 0, 0, 0};
        double lowMoves = 0.0;
        for (int at = 0; at < frames; at += 16) {
            const float before = fx.lowL;
            fx.blockprocess(l.data() + at, r.data() + at, 16);
            lowMoves += std::fabs(fx.lowL - before);
            ASSERT_TRUE(std::isfinite(fx.lowL) && std::isfinite(fx.bandL) && std::isfinite(fx.lowR) &&
                        std::isfinite(fx.bandR))
                << p[0] << " " << p[1] << " at " << at;
            for (int k = at; k < at + 16; ++k)
                quarter[k * 4 / frames] += (double)l[k] * l[k] + (double)r[k] * r[k];
        }
        EXPECT_GT(lowMoves, 1e-3) << p[0] << " " << p[1] << ": the stages stood still";
        // The last quarter no louder than 1.5 times the second (a settled level).
        EXPECT_LT(quarter[3], 2.25 * quarter[1]) << p[0] << " " << p[1] << ": the level grows";
        EXPECT_LT(std::sqrt(quarter[3] / (frames / 2.0)), 50.0) << p[0] << " " << p[1];
    }
}

// A block whose read-back states left the floats clears both lines, not only the one that
// showed it: afterwards nothing of what either line held comes back.
TEST(FilterDelayStages, ClearAfterANonFiniteBlockClearsBothLines)
{
    TimeBase tb;
    QLFilterDelayTamo fx(1, tb.info, nullptr);
    fx.prepare();
    fx.setdrywet(1.0f);
    fx.setParameter(0, 1.0f);
    const int frames = 8192;
    std::vector<float> l = fxtest::noise(frames, 21), r = fxtest::noise(frames, 22);
    for (int at = 0; at < frames; at += 16)
        fx.blockprocess(l.data() + at, r.data() + at, 16);
    // Only the right line's read-back sample breaks.
    fx.lastDelayedR = NAN;
    std::vector<float> silence(16, 0.0f), silenceR(16, 0.0f);
    fx.blockprocess(silence.data(), silenceR.data(), 16);
    int left = 0, right = 0;
    for (unsigned int i = 0; i < fx.lineLength; ++i) {
        left += std::fabs(fx.lineL.getData()[i]) > 1e-6f;
        right += std::fabs(fx.lineR.getData()[i]) > 1e-6f;
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    EXPECT_TRUE(std::isfinite(fx.lastDelayedL) && std::isfinite(fx.lastDelayedR));
}

// A stage state left infinite or not a number between calls (by a caller, say) is cleared
// before the next block reads it: that block plays as it does from that channel's stages
// at rest, every other state kept.
TEST(FilterDelayStages, AStateLeftNonFiniteIsClearedBeforeTheNextBlock)
{
    const std::vector<float> l = fxtest::noise(2064, 31), r = fxtest::noise(2064, 32);
    for (int field = 0; field < 6; ++field) {
        for (const float bad : {INFINITY, -INFINITY, NAN}) {
            delaytest::FilterDelayPlay a(44100.0f), b(44100.0f);
            a.set(0.6f, 0.8f);
            b.set(0.6f, 0.8f);
            std::vector<float> al = l, ar = r, bl = l, br = r;
            for (int at = 0; at < 2048; at += 16) {
                a.fx.blockprocess(&al[(size_t)at], &ar[(size_t)at], 16);
                b.fx.blockprocess(&bl[(size_t)at], &br[(size_t)at], 16);
            }
            QLFilterDelayTamo& f = b.fx;
            float* const fields[6] = {&a.fx.bandL, &a.fx.lowL, &a.fx.highL, &a.fx.bandR, &a.fx.lowR, &a.fx.highR};
            *fields[field] = bad;
            if (field < 3)
                f.bandL = f.lowL = f.highL = f.bandOutL = f.lowOutL = 0.0f;
            else
                f.bandR = f.lowR = f.highR = f.bandOutR = f.lowOutR = 0.0f;
            a.fx.blockprocess(&al[2048], &ar[2048], 16);
            b.fx.blockprocess(&bl[2048], &br[2048], 16);
            for (int i = 2048; i < 2064; ++i) {
                ASSERT_EQ(al[(size_t)i], bl[(size_t)i]) << "state " << field << " at " << bad << ", frame " << i;
                ASSERT_EQ(ar[(size_t)i], br[(size_t)i]) << "state " << field << " at " << bad << ", frame " << i;
            }
        }
    }
}

// "Tone" and "Resonance" moved as a player moves them, set before every 1-frame call:
// ramps over the whole run, triangle sweeps of the whole range at 20 and 13 Hz, and jumps
// between both ends every 0.1 s (which ask for a pair past the edge until the next tick).
// Each plays bit for bit as it did before fast moves kept the stages' pair: the hashes
// were taken from that code, at every rate a host runs. Each run's peak stays within four
// times the loudest of the pairs it visits held (by their quarters, heldlevel::Visits).
TEST(FilterDelayStages, MovesAtAPlayersPacePlayAsBefore)
{
    struct Row {
        const char* pattern;
        float rate;
        uint64_t hash;
    };
    const Row rows[] = {
        {"ramps", 22050.0f, 0x1150a583a056fe39ull},
        {"ramps", 44100.0f, 0x107ffae05630b955ull},
        {"ramps", 48000.0f, 0x3708f93fd54b6fe8ull},
        {"ramps", 96000.0f, 0xe84faacbe04ff74bull},
        {"sweeps", 22050.0f, 0xfea9cee51d54ec3eull},
        {"sweeps", 44100.0f, 0x06426e12462eaabbull},
        {"sweeps", 48000.0f, 0x2560f36591a58aefull},
        {"sweeps", 96000.0f, 0x424a23c0fa8b1d36ull},
        {"jumps", 22050.0f, 0xe543bb3845260485ull},
        {"jumps", 44100.0f, 0x32b3025aa76a61f2ull},
        {"jumps", 48000.0f, 0x97932c5842e9ff82ull},
        {"jumps", 96000.0f, 0xfda193780754352eull},
    };
    // A triangle from 0 up to 1 and back, `hz` times a second.
    const auto triangle = [](double t, double hz) {
        const double x = t * hz - std::floor(t * hz);
        return (float)(x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x);
    };
    heldlevel::Cache cache;
    for (const Row& row : rows) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitized build leaves out the two higher rates, the dearest to run.
        if (row.rate > 44100.0f)
            continue;
#endif
        const std::string pattern = row.pattern;
        delaytest::FilterDelayPlay p(row.rate, 1.0f, 0.5f);
        QLFilterDelayTamo& fx = p.fx;
        const int frames = (int)row.rate / 2;
        std::vector<float> l = fxtest::noise((size_t)frames, 31), r = fxtest::noise((size_t)frames, 32);
        uint64_t h = 1469598103934665603ull;
        int pastTheEdge = 0;
        heldlevel::Visits visits;
        double peak = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double t = (double)i / row.rate;
            float tone, resonance;
            if (pattern == "ramps") {
                tone = (float)i / (float)frames;
                resonance = 1.0f - tone;
            } else if (pattern == "sweeps") {
                tone = triangle(t, 20.0);
                resonance = triangle(t, 13.0);
            } else {
                tone = resonance = (int)(t * 10.0) % 2 == 0 ? 0.0f : 1.0f;
            }
            fx.setParameter(2, tone);
            fx.setParameter(3, resonance);
            visits.noteSwept(toneAndResonance(tone, resonance));
            const float f = fx.frequencyCoeff, d = fx.damping;
            pastTheEdge += !(f * f + 2.0f * f * d < 4.0f);
            l[(size_t)i] *= 0.5f;
            r[(size_t)i] *= 0.5f;
            fx.blockprocess(&l[(size_t)i], &r[(size_t)i], 1);
            h = pins::fnv(h, &l[(size_t)i], 1);
            h = pins::fnv(h, &r[(size_t)i], 1);
            peak = std::max({peak, (double)std::fabs(l[(size_t)i]), (double)std::fabs(r[(size_t)i])});
        }
        if (pattern == "jumps") {
            EXPECT_GT(pastTheEdge, 0) << row.rate << ": no jump asked for a pair past the edge";
        }
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx", (unsigned long long)h);
        EXPECT_EQ(h, row.hash) << row.pattern << " at " << row.rate << " Hz hashes to " << text;
        heldlevel::expectWithinHeld(
            peak, visits,
            [&](const heldlevel::Set& set) { return heldPeak(row.rate, 1.0f, 0.5f, set, frames, 31); },
            pattern + " at " + std::to_string((int)row.rate) + " Hz", cache, std::to_string((int)row.rate));
    }
}

}  // namespace

namespace {

// Tone and Resonance at `low` and 1 in turn on every 1-frame call (or held at `held` when it
// is given), fully wet over half-scale noise: the peak of the output.
double flippedEveryFrame(float rate, float low, float seconds, float held = -1.0f)
{
    TimeBase tb(rate, 480.0);
    QLFilterDelayTamo fx(1, tb.info, nullptr);
    fx.prepare();
    fx.setdrywet(1.0f);
    const int frames = (int)(seconds * rate);
    std::vector<float> l = fxtest::noise((size_t)frames, 51), r = fxtest::noise((size_t)frames, 52);
    double peak = 0.0;
    for (int i = 0; i < frames; ++i) {
        const float v = held >= 0.0f ? held : i % 2 == 0 ? low : 1.0f;
        fx.setParameter(2, v);
        fx.setParameter(3, v);
        l[(size_t)i] *= 0.5f;
        r[(size_t)i] *= 0.5f;
        fx.blockprocess(&l[(size_t)i], &r[(size_t)i], 1);
        peak = std::max(peak, (double)std::max(std::fabs(l[(size_t)i]), std::fabs(r[(size_t)i])));
    }
    return peak;
}

// Flipped on every frame, the values would run each new frequency with the last tick's
// damping, a pair far nearer the edge than either end's, which rings near the Nyquist
// frequency louder than either end held. The stages keep the pair they run instead where
// that pair stands less than half as far from the edge as the tick's: the flips then play
// no louder than the louder end held (0.68 against 1.11; 1.44 were the hold to wait for a
// pair a quarter as far).
TEST(FilterDelayStages, ValuesFlippedOnEveryFramePlayNoLouderThanEitherEnd)
{
    const double held = std::max(flippedEveryFrame(22050.0f, 0.25f, 2.0f, 0.25f), flippedEveryFrame(22050.0f, 0.25f, 2.0f, 1.0f));
    EXPECT_LT(flippedEveryFrame(22050.0f, 0.25f, 2.0f), held);
}

// A move a control period or more after the last is a move at a player's pace and runs the
// new frequency with the last tick's damping, as the law plays it; one that follows sooner
// keeps the stages' pair where that mixed pair stands much nearer the edge. "Resonance"
// set to 0 between two ticks and back to 1 exactly a period later (8-frame calls, the
// delay's own tick between them) runs the mixed pair; a frame sooner, it holds.
TEST(FilterDelayStages, AMoveAPeriodAfterTheLastPlaysTheLaw)
{
    for (int gap : {15, 16}) {
        TimeBase tb(44100.0f, 480.0);
        QLFilterDelayTamo fx(1, tb.info, nullptr);
        fx.prepare();
        fx.setdrywet(1.0f);
        fx.setParameter(2, 0.8f);
        fx.setParameter(3, 1.0f);
        std::vector<float> l = fxtest::noise(128, 61), r = fxtest::noise(128, 62);
        for (int at = 0; at < 72; at += 8)
            fx.blockprocess(&l[(size_t)at], &r[(size_t)at], 8);
        fx.setParameter(3, 0.0f);  // between the ticks at 64 and 80
        fx.blockprocess(&l[72], &r[72], gap);
        const float f = fx.stageFrequency, d = fx.stageDamping;
        fx.setParameter(3, 1.0f);
        ASSERT_NE(fx.frequencyCoeff, f);
        if (gap == 16) {
            EXPECT_EQ(fx.stageFrequency, fx.frequencyCoeff) << "a move a period after the last was held";
            EXPECT_EQ(fx.stageDamping, fx.damping);
        } else {
            EXPECT_EQ(fx.stageFrequency, f) << "a move a frame short of a period after the last ran the mixed pair";
            EXPECT_EQ(fx.stageDamping, d);
        }
    }
}

// What a switch of the stages' pair may add is earned frame by frame, wherever the calls
// fall: the same moves at the same frames play bit for bit alike whether the calls are cut
// only where a value moves or also at seeded random frames between, for Tone and Resonance
// flipped a few frames after the delay's tick with an unequal duty, at every rate.
TEST(FilterDelayStages, SwitchesPlayAlikeHoweverTheCallsAreCut)
{
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        std::vector<float> out[2];
        for (int cut = 0; cut < 2; ++cut) {
            TimeBase tb(rate, 480.0);
            QLFilterDelayTamo fx(1, tb.info, nullptr);
            fx.prepare();
            fx.setdrywet(1.0f);
            const int frames = (int)rate / 4;
            std::vector<float> l = fxtest::noise((size_t)frames, 71), r = fxtest::noise((size_t)frames, 72);
            uint32_t seed = 0x5eedu;
            for (int at = 0; at < frames;) {
                // Moves land 3 frames after each tick: 2 periods at 0.1, then 1 at 0.9.
                const int period = at < 3 ? -1 : (at - 3) / 16;
                const float v = (period + 3) % 3 < 2 ? 0.1f : 0.9f;
                fx.setParameter(2, v);
                fx.setParameter(3, v);
                int next = (period + 1) * 16 + 3;
                if (cut == 1) {
                    seed = seed * 1664525u + 1013904223u;
                    next = std::min(next, at + 1 + (int)(seed >> 28));
                }
                const int n = std::min(next, frames) - at;
                fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
                at += n;
            }
            out[cut] = l;
            out[cut].insert(out[cut].end(), r.begin(), r.end());
        }
        int differ = 0;
        for (size_t i = 0; i < out[0].size(); ++i)
            differ += out[0][i] != out[1][i];
        EXPECT_EQ(differ, 0) << rate;
    }
}

}  // namespace

namespace {

using delaytest::FilterDelayPlay;

// A stay and a burst, again and again: Tone and Resonance held at `stayValue` for `stay`
// frames, then flipped between 0 and 1 before each of `burst` calls of `length` frames, the
// first call `offset` frames after the delay's tick; or (`held` at 0 or more) held there
// throughout in 16-frame calls. Half-scale noise for `seconds`: the peak of the output.
double stayAndBurst(float rate, int stay, int burst, int length, int offset, float stayValue, double seconds,
                    float held = -1.0f)
{
    FilterDelayPlay p(rate);
    const int frames = (int)(seconds * rate);
    std::vector<float> l = fxtest::noise((size_t)frames, 101), r = fxtest::noise((size_t)frames, 102);
    double peak = 0.0;
    int at = 0;
    const auto call = [&](int n) {
        n = std::min(n, frames - at);
        for (int i = at; i < at + n; ++i) {
            l[(size_t)i] *= 0.5f;
            r[(size_t)i] *= 0.5f;
        }
        p.fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        for (int i = at; i < at + n; ++i)
            peak = std::max(peak, (double)std::max(std::fabs(l[(size_t)i]), std::fabs(r[(size_t)i])));
        at += n;
    };
    if (held >= 0.0f) {
        p.set(held, held);
        while (at < frames)
            call(16);
        return peak;
    }
    // The delay ticks on its first frame and every 16 after.
    if (offset > 0)
        call(offset);
    int k = 0;
    while (at < frames) {
        p.set(stayValue, stayValue);
        for (int left = stay; left > 0 && at < frames; left -= 16)
            call(std::min(left, 16));
        for (int c = 0; c < burst && at < frames; ++c, ++k) {
            const float v = k % 2 == 0 ? 0.0f : 1.0f;
            p.set(v, v);
            call(length);
        }
    }
    return peak;
}

// What a stay earns the stages is lent to one switch: a burst of moves that follows it lives
// on what its own frames earn, past the little a tick completing a move asks. Tone and
// Resonance held, then flipped between 0 and 1 before each call, one frame after the tick
// and on the tick, on 16- and 1-frame calls, again and again: within 4 times the louder end
// held at every rate (a stay of 20,000 frames and 64 flips rang 16.9 times it at 22.05 kHz,
// 5,000 and 256 flips 5.4 times at 44.1 kHz, when the stay's whole earnings were carried from
// switch to switch).
TEST(FilterDelayStages, AStayLendsABurstOfMovesNoMoreThanOneMoveAsks)
{
    struct Row {
        float rate;
        int stay, burst, length, offset;
        float stayValue;
    };
    const Row rows[] = {
        {22050.0f, 20000, 64, 16, 1, 0.0f},  {22050.0f, 100000, 64, 16, 1, 1.0f}, {22050.0f, 5000, 16, 16, 1, 0.0f},
        {44100.0f, 5000, 256, 16, 1, 1.0f},  {44100.0f, 20000, 64, 16, 1, 0.0f},  {44100.0f, 5000, 64, 1, 0, 1.0f},
        {48000.0f, 20000, 64, 16, 1, 0.0f},  {48000.0f, 5000, 4, 16, 1, 0.0f},    {96000.0f, 20000, 64, 16, 1, 1.0f},
        {96000.0f, 2000, 4, 16, 1, 0.0f},
    };
#if defined(__SANITIZE_ADDRESS__)
    const double seconds = 5.0;
#else
    const double seconds = 12.0;
#endif
    for (const Row& row : rows) {
        const double held = std::max(stayAndBurst(row.rate, 0, 0, 16, 0, 0.0f, 2.0, 0.0f),
                                     stayAndBurst(row.rate, 0, 0, 16, 0, 0.0f, 2.0, 1.0f));
        const double peak = stayAndBurst(row.rate, row.stay, row.burst, row.length, row.offset, row.stayValue, seconds);
        EXPECT_LE(peak, 4.0 * held) << row.rate << " Hz, a stay of " << row.stay << " and " << row.burst << " flips on "
                                    << row.length << "-frame calls: " << peak / held << " times the held level";
    }
}

// A stay, then a burst of flips a control period apart, again and again, for seconds: Tone
// and Resonance held at one set (in 16-frame calls), then flipped between the other and it
// `flips` times, each flip one frame after the delay's tick or at a frame drawn anew, the
// calls cut where the values move. Half-scale noise; the peak of the output, leaving out
// each burst's first move up to the tick that completes it: that much is one lone move,
// whose law (the new frequency with the last tick's damping, a pair held just inside the
// edge) rings on its own (up to 5.1 times the held level from 0, 0 to 0.853, 1 at 48 kHz).
struct BurstDraw {
    float rate;
    float low[2], high[2];
    bool stayLow;
    int stay, flips;
    bool afterTheTick;
};

double burstPeak(const BurstDraw& d, QLPowerSyncList* list, double seconds, uint32_t seed)
{
    FilterDelayPlay p(d.rate, 0.9f, 0.6f, list);
    const int frames = (int)(seconds * d.rate);
    std::vector<float> l = fxtest::noise((size_t)frames, seed), r = fxtest::noise((size_t)frames, seed + 1);
    std::mt19937 rng(seed);
    double peak = 0.0;
    bool judged = true;
    int at = 0;
    const auto callTo = [&](int end) {
        end = std::min(end, frames);
        while (at < end) {
            // The delay ticks on its first frame and every 16 after.
            const int n = std::min(end - at, 16 - at % 16);
            for (int i = at; i < at + n; ++i) {
                l[(size_t)i] *= 0.5f;
                r[(size_t)i] *= 0.5f;
            }
            p.fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
            for (int i = at; i < at + n && judged; ++i)
                peak = std::max(peak, (double)std::max(std::fabs(l[(size_t)i]), std::fabs(r[(size_t)i])));
            at += n;
        }
    };
    const auto set = [&](bool low) { p.set(low ? d.low[0] : d.high[0], low ? d.low[1] : d.high[1]); };
    while (at < frames) {
        set(d.stayLow);
        callTo(at + d.stay);
        for (int k = 0; k < d.flips && at < frames; ++k) {
            const int frame = d.afterTheTick ? 1 : (int)(rng() % 16);
            callTo((at / 16 + 1) * 16 + frame);
            set(k % 2 == 0 ? !d.stayLow : d.stayLow);
            judged = k > 0;
            if (k == 0) {
                callTo((at / 16 + 1) * 16 + 1);
                judged = true;
            }
        }
    }
    return peak;
}

// What a tick that moves the frequency and the damping together throws into the states on
// its first sample (the new frequency on the input formed with the old damping, a pair that
// does not settle) is spent from the stages' allowance, also past what is left; the next
// switch before the stages have earned it back scales it out. A stay and a burst of flips
// of Tone and Resonance (0, 0 with 0.853, 1, or 0 with 1) then stays within 4 times the
// louder set held, at every rate, with the sync list and without, for bursts of 2 to 256
// flips one frame after the tick or at random frames (3.2 at most; when the first sample
// stood unchecked, 5.8 times with 2 flips up to 9.3 with 256 at 48 kHz, and 5.4 in the
// draws here).
TEST(FilterDelayStages, AStayAndABurstAtAnyFramePlayWithinFourTimesTheirSetsHeld)
{
    static delaytest::Lists lists;
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const float highs[][2] = {{0.853f, 1.0f}, {1.0f, 1.0f}};
    const int flipCounts[] = {2, 3, 4, 5, 8, 16, 64, 256};
#if defined(__SANITIZE_ADDRESS__)
    const int drawsPerRate = 3;
#else
    const int drawsPerRate = 8;
#endif
    std::mt19937 rng(6363);
    double worst = 0.0;
    for (bool synced : {false, true})
        for (float rate : rates) {
            QLPowerSyncList* list = synced ? &lists.power : nullptr;
            double held[2];
            for (int h = 0; h < 2; ++h) {
                const auto heldPeak = [&](float tone, float resonance) {
                    const BurstDraw still{rate, {tone, resonance}, {tone, resonance}, true, 1 << 30, 0, true};
                    return burstPeak(still, list, 2.0, 101);
                };
                held[h] = std::max(heldPeak(0.0f, 0.0f), heldPeak(highs[h][0], highs[h][1]));
            }
            for (int n = 0; n < drawsPerRate; ++n) {
                const int h = (int)(rng() % 2);
                BurstDraw d{rate, {0.0f, 0.0f}, {highs[h][0], highs[h][1]}, rng() % 2 == 0,
                            (int)std::exp(std::uniform_real_distribution<double>(std::log(300.0), std::log(30000.0))(rng)),
                            flipCounts[rng() % 8], n % 2 == 0};
                const uint32_t seed = 1000u + rng() % 1000u;
                const double peak = burstPeak(d, list, 3.0, seed);
                worst = std::max(worst, peak / held[h]);
                EXPECT_LE(peak, 4.0 * held[h])
                    << (synced ? "synced, " : "") << rate << " Hz, seed " << seed << ": a stay of " << d.stay
                    << " frames at " << (d.stayLow ? "0, 0" : "the top") << ", then " << d.flips << " flips with "
                    << d.high[0] << ", " << d.high[1] << (d.afterTheTick ? " one frame after the tick" : " at random frames")
                    << ": " << peak / held[h] << " times the held level";
            }
        }
    RecordProperty("worst", std::to_string(worst));
}

// A lone move after a stay keeps its law, though its own switch, to the new frequency with
// the last tick's damping, reads in the states up to several hundred times what the old
// pair read: between 4 and 13 nats here (what a stay lends must cover it). Half a second
// held, then one move; the hashes were taken from the delay with no switch guard. Each run's
// peak stays within four times the louder of its two pairs held.
TEST(FilterDelayStages, ALoneMoveAfterAStayPlaysTheLaw)
{
    struct Row {
        float rate;
        float tone0, resonance0, tone1, resonance1;
        int at;
        double asks;  // nats, for the record
        uint64_t hash;
    };
    const Row rows[] = {
        {48000.0f, 0.628f, 0.031f, 0.959f, 0.540f, 23997, 6.15, 0x16ab92981162475cull},
        {22050.0f, 0.712f, 0.286f, 1.000f, 0.987f, 23976, 6.11, 0x28f2b1b9a3ad548cull},
        {48000.0f, 1.000f, 0.000f, 0.843f, 1.000f, 23997, 4.73, 0x108b88711142eaddull},
    };
    for (const Row& row : rows) {
        FilterDelayPlay p(row.rate);
        QLFilterDelayTamo& fx = p.fx;
        const int frames = row.at + 4096;
        std::vector<float> l = fxtest::noise((size_t)frames, 91), r = fxtest::noise((size_t)frames, 92);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] *= 0.5f;
            r[i] *= 0.5f;
        }
        p.set(row.tone0, row.resonance0);
        int i = 0;
        for (; i + 64 <= row.at; i += 64)
            fx.blockprocess(&l[(size_t)i], &r[(size_t)i], 64);
        fx.blockprocess(&l[(size_t)i], &r[(size_t)i], row.at - i);
        p.set(row.tone1, row.resonance1);
        for (i = row.at; i < frames; i += 64)
            fx.blockprocess(&l[(size_t)i], &r[(size_t)i], std::min(64, frames - i));
        uint64_t h = pins::fnv(1469598103934665603ull, l.data(), frames);
        h = pins::fnv(h, r.data(), frames);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx", (unsigned long long)h);
        EXPECT_EQ(h, row.hash) << row.rate << " Hz, a move asking " << row.asks << " nats hashes to " << text;
        heldlevel::Visits visits;
        visits.note(toneAndResonance(row.tone0, row.resonance0));
        visits.note(toneAndResonance(row.tone1, row.resonance1));
        heldlevel::Cache cache;
        std::snprintf(text, sizeof text, "%g Hz, %.2f nats", row.rate, row.asks);
        heldlevel::expectWithinHeld(
            fxtest::peakOf(l, r), visits,
            [&](const heldlevel::Set& set) { return heldPeak(row.rate, 0.9f, 0.6f, set, frames, 91); },
            std::string("a move at ") + text, cache, "");
    }
}

// Values flipped between 0 and 1 on every period, a few frames after the delay's tick: each
// flip runs its mixed pair for the rest of the period, and what the switches give back is a
// quarter of what the stages lost between them. They ring at most 1.06 times the RMS of the
// louder end held (1.00 to 1.035 here; 1.09 to 1.21 when half of it was given back).
TEST(FilterDelayStages, FlipsOffTheTickGiveBackAQuarterOfTheDecay)
{
    const auto rms = [](int after, float low, int mode) {
        FilterDelayPlay p(22050.0f);
        const int frames = 4 * 22050;
        std::vector<float> l = fxtest::noise((size_t)frames, 81), r = fxtest::noise((size_t)frames, 82);
        double sum = 0.0;
        for (int at = 0; at < frames;) {
            const int period = at < after ? -1 : (at - after) / 16;
            const float v = mode == 1 ? low : mode == 2 ? 1.0f : (period & 1) ? 1.0f : low;
            p.set(v, v);
            const int next = std::min(frames, (period + 1) * 16 + after);
            for (int i = at; i < next; ++i) {
                l[(size_t)i] *= 0.5f;
                r[(size_t)i] *= 0.5f;
            }
            p.fx.blockprocess(&l[(size_t)at], &r[(size_t)at], next - at);
            for (int i = std::max(at, frames / 2); i < next; ++i)
                sum += (double)l[(size_t)i] * l[(size_t)i] + (double)r[(size_t)i] * r[(size_t)i];
            at = next;
        }
        return std::sqrt(sum / frames);
    };
    const struct {
        int after;
        float low;
    } rows[] = {{3, 0.0f}, {8, 0.0f}, {3, 0.1f}};
    for (const auto& row : rows) {
        const double held = std::max(rms(row.after, row.low, 1), rms(row.after, row.low, 2));
        const double flips = rms(row.after, row.low, 0);
        EXPECT_LT(flips, 1.06 * held) << row.after << " frames after the tick, " << row.low << " and 1: "
                                      << flips / held << " times the held RMS";
    }
}

// A stay, then Tone and Resonance flipped between two sets before every call of a few
// frames for four seconds over half-scale noise, fully fed back: the RMS of the flips against
// the RMS of the louder set held (16-frame calls). Every switch there asks more than its
// frames earn, so what the flips play is set by the share of the stages' decay they give
// back: a quarter keeps each row within its bound, a half rings it 1.11 to 1.18 times
// louder (22.05 kHz 1.26 against 1.48, 44.1 kHz 2.08 against 2.38, 48 kHz 1.71 against
// 2.01, 96 kHz 0.406 against 0.449 times the held RMS). Each bound lies between the two.
TEST(FilterDelayStages, DenseFlipsAfterAStayGiveBackAQuarterOfTheDecay)
{
    struct Row {
        float rate;
        float a[2], b[2];
        int length;
        double bound;  // times the louder set's RMS held
    };
    const Row rows[] = {
        {22050.0f, {0.0f, 0.0f}, {1.0f, 1.0f}, 6, 1.37},
        {44100.0f, {0.853f, 1.0f}, {0.1f, 0.2f}, 3, 2.24},
        {48000.0f, {0.853f, 1.0f}, {0.1f, 0.2f}, 3, 1.84},
        {96000.0f, {0.3f, 1.0f}, {0.1f, 0.2f}, 1, 0.427},
    };
    // mode 0: `stay` frames at a, then the flips; 1 and 2: a or b held throughout. The RMS
    // from `stay` on.
    const auto rms = [](const Row& row, int mode, double seconds, double staySeconds) {
        FilterDelayPlay p(row.rate, 0.9f, 1.0f);
        const int frames = (int)(seconds * row.rate), stay = (int)(staySeconds * row.rate);
        std::vector<float> l = fxtest::noise((size_t)frames, 101), r = fxtest::noise((size_t)frames, 102);
        double sum = 0.0;
        int at = 0, k = 0;
        p.set(row.a[0], row.a[1]);
        if (mode == 2)
            p.set(row.b[0], row.b[1]);
        while (at < frames) {
            int n = 16;
            if (mode == 0 && at < stay) {
                n = std::min(16, stay - at);
            } else if (mode == 0) {
                const float* v = k++ % 2 ? row.a : row.b;
                p.set(v[0], v[1]);
                n = row.length;
            }
            n = std::min(n, frames - at);
            for (int i = at; i < at + n; ++i) {
                l[(size_t)i] *= 0.5f;
                r[(size_t)i] *= 0.5f;
            }
            p.fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
            for (int i = std::max(at, stay); i < at + n; ++i)
                sum += (double)l[(size_t)i] * l[(size_t)i] + (double)r[(size_t)i] * r[(size_t)i];
            at += n;
        }
        return std::sqrt(sum / (2.0 * (frames - stay)));
    };
    for (const Row& row : rows) {
        const double held = std::max(rms(row, 1, 4.0, 0.0), rms(row, 2, 4.0, 0.0));
        const double flips = rms(row, 0, 4.5, 0.5);
        EXPECT_LT(flips, row.bound * held) << row.rate << " Hz, " << row.a[0] << ", " << row.a[1] << " and " << row.b[0]
                                           << ", " << row.b[1] << " on " << row.length << "-frame calls: "
                                           << flips / held << " times the held RMS";
    }
}

// A switch's allowance is decided from bounds of the two logarithms it needs (the old pair's
// decay and the rise of the reading) wherever they settle it. Over seeded draws of pairs,
// states, stays and allowances, each channel's allowance and factor are those of the full
// steps (earn, scaleFor, the hold to kCarriedOn) bit for bit, also right at the bounds'
// edges: an allowance that ends a hair above or below kCarriedOn, one that earns a hair
// below or up to the cap, and readings that rise by a few ulps to a few millionths.
TEST(FilterDelayStages, SwitchDecisionsFromBoundsKeepTheFullStepsBits)
{
    using FD = QLFilterDelayTamo;
    std::mt19937 rng(4242);
    const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const auto logUniform = [&](double a, double b) { return std::exp(uniform(std::log(a), std::log(b))); };
    // A stable pair as the stages run them (floats), and one a float step or two away.
    const auto pair = [&](float& f, float& q) {
        do {
            f = (float)uniform(0.001, 1.9);
            q = (float)logUniform(0.01, 2.5);
        } while (!(f * q > 0.0f && f * f + 2.0f * f * q < 4.0f && f * q < 2.0f));
    };
    int fast = 0, margins = 0, held = 0, capped = 0, draws = 0;
    for (int n = 0; n < 200000; ++n) {
        float f0, q0, f1, q1;
        pair(f0, q0);
        const int kind = n % 4;
        if (kind == 0) {
            pair(f1, q1);
        } else {
            f1 = f0, q1 = q0;
            for (int k = (int)(rng() % 3); k >= 0; --k) {
                float& v = rng() & 1 ? f1 : q1;
                v = std::nextafter(v, rng() & 1 ? 10.0f : 0.0f);
            }
        }
        const QLStageEnergyForm before(f0, q0), after(f1, q1);
        if (!before.stable || !after.stable)
            continue;
        // States: at random, or close to where the two forms read alike (the rise is then a
        // few ulps to a few millionths).
        double band[2], low[2];
        for (int k = 0; k < 2; ++k) {
            band[k] = (rng() & 1 ? 1.0 : -1.0) * logUniform(1e-6, 2.0);
            low[k] = (rng() & 1 ? 1.0 : -1.0) * logUniform(1e-6, 2.0);
            const double dbb = after.bb - before.bb, dbl = after.bl - before.bl, dll = after.ll - before.ll;
            const double disc = dbl * dbl - dbb * dll;
            if (kind >= 2 && disc > 0.0 && dll != 0.0) {
                const double t = (-dbl + (rng() & 1 ? 1.0 : -1.0) * std::sqrt(disc)) / dll;
                low[k] = band[k] * t * (1.0 + (rng() & 1 ? 1.0 : -1.0) * logUniform(1e-17, 1e-5));
            }
        }
        const int frames = rng() % 8 == 0 ? qlswitch::kLongAgo : (int)(rng() % 4000);
        const double logDecay = -qlStageDecayOfShare(qlStageDecayShare(before, f0, q0));
        // Allowances: at random, at kCarriedOn, or set so that the spent allowance ends a hair
        // from kCarriedOn, or so that the earnings end a hair from the cap.
        double nats[2];
        for (int k = 0; k < 2; ++k) {
            const double was = before(band[k], low[k]), is = after(band[k], low[k]);
            const double rise = is > was ? std::log(is / was) : 0.0;
            const double earns = -qlswitch::kFilterDelayGiveBack * (double)frames * logDecay;
            const double hair = (rng() & 1 ? 1.0 : -1.0) * logUniform(1e-17, 1e-6);
            switch (rng() % 4) {
            case 0:
                nats[k] = uniform(0.0, qlswitch::kFilterDelayMostAMoveAsks);
                break;
            case 1:
                nats[k] = qlswitch::kFilterDelayCarriedOn;
                break;
            case 2:
                nats[k] = std::max(0.0, qlswitch::kFilterDelayCarriedOn + rise - earns + hair);
                break;
            default:
                nats[k] = std::max(0.0, qlswitch::kFilterDelayMostAMoveAsks - earns + hair);
                break;
            }
        }
        QLStageAllowance given[2] = {{nats[0]}, {nats[1]}}, full[2] = {{nats[0]}, {nats[1]}};
        QLStageAllowance* const allowance[2] = {&given[0], &given[1]};
        FD::RunDecay decay;
        decay.set(before, f0, q0);
        double scale[2];
        FD::spendOnSwitch(allowance, before, after, decay, band, low, frames, scale);
        ++draws;
        fast += !decay.known;
        for (int k = 0; k < 2; ++k) {
            full[k].earn(-logDecay, frames, qlswitch::kFilterDelayMostAMoveAsks);
            const double had = full[k].nats;
            const double fullScale = full[k].scaleFor(before, after, band[k], low[k]);
            if (full[k].nats < had && full[k].nats > qlswitch::kFilterDelayCarriedOn)
                full[k].nats = qlswitch::kFilterDelayCarriedOn;
            const double spent = had - full[k].nats;
            margins += full[k].nats != qlswitch::kFilterDelayCarriedOn && full[k].nats > 1.0 && full[k].nats < 1.1 && spent > 0.0;
            held += full[k].nats == qlswitch::kFilterDelayCarriedOn;
            capped += full[k].nats == qlswitch::kFilterDelayMostAMoveAsks;
            ASSERT_EQ(scale[k], fullScale) << "draw " << n << ", channel " << k;
            ASSERT_EQ(given[k].nats, full[k].nats)
                << "draw " << n << ", channel " << k << ": the allowance " << nats[k] << " after " << frames
                << " frames";
        }
    }
    // The draws reach both sides of each edge, and half of them decide without a logarithm
    // (200,000 draws: 104,043 without one, 1,789 spent allowances just below kCarriedOn).
    EXPECT_GT(draws, 150000);
    EXPECT_GT(fast, draws / 4);
    EXPECT_GT(margins, 1000);
    EXPECT_GT(held, 30000);
    EXPECT_GT(capped, 15000);
}

}  // namespace
