// The multi-type filter's stages switched by moves between clocks: resonance flipped on
// short calls falls silent once the input stops, and a player's resonance moves set between
// clocks play as pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

// A noise generator of its own, so that the pinned runs do not follow the test support's.
struct Lcg {
    uint32_t s;
    float next()
    {
        s = s * 1664525u + 1013904223u;
        return ((s >> 8) * (1.0f / 16777216.0f)) * 2.0f - 1.0f;
    }
};

// Drives the filter in calls of at most `len` frames, a clock at the start of every control
// period of 16 (or before every call as well), `set` called before every call with the frame
// it starts at and the call's number, `input` giving each frame's sample; `take` is handed
// each frame's number and its left and right output, frame by frame.
template <class Set, class Input, class Take>
void playSwitched(QLVYRFilter& fx, int frames, int len, Set set, Input input, Take take, bool clockEveryCall = false)
{
    float l[64], r[64];
    int at = 0, inPeriod = 0, call = 0;
    while (at < frames) {
        const int n = std::min(std::min(len, frames - at), 16 - inPeriod);
        if (inPeriod == 0 && !clockEveryCall)
            fx.clock();
        set(at, call);
        if (clockEveryCall)
            fx.clock();
        for (int i = 0; i < n; ++i)
            l[i] = r[i] = input(at + i);
        fx.blockprocess(l, r, n);
        for (int i = 0; i < n; ++i)
            take(at + i, l[i], r[i]);
        at += n;
        inPeriod = (inPeriod + n) % 16;
        ++call;
    }
}

void setUp(QLVYRFilter& fx, int mode, int type, float cutoff, float resonance)
{
    fx.setParameter(0, cutoff);
    fx.setParameter(2, (float)type / 10.0f);
    fx.setParameter(3, mode ? 0.75f : 0.0f);
    fx.setParameter(1, resonance);
}

// Resonance flipped between `low` and 1 on every call (or every third 1-frame call), a clock
// a period (or before every call), over a second of half-scale noise and then two of silence, the flips going on:
// the peak of the last second. Flips once made a pair of stable settings pump the stages up
// to the clip's ceiling within some 20 ms and hold it there through the silence.
float lastSecondAfterFlips(float rate, int mode, int type, float cutoff, int len, int every, float low,
                           bool clockEveryCall)
{
    TimeBase tb(rate);
    QLVYRFilter fx(1, tb.info, nullptr);
    setUp(fx, mode, type, cutoff, 1.0f);
    Lcg noise{99};
    const int second = (int)rate;
    bool high = false;
    float peak = 0.0f;
    playSwitched(
        fx, 3 * second, len,
        [&](int, int call) {
            if (call % every == 0) {
                high = !high;
                fx.setParameter(1, high ? 1.0f : low);
            }
        },
        [&](int i) { return i < second ? 0.5f * noise.next() : 0.0f; },
        [&](int i, float left, float right) {
            if (i >= 2 * second)
                peak = std::max(std::max(peak, std::fabs(left)), std::fabs(right));
        },
        clockEveryCall);
    return peak;
}

TEST(QLVYRFilterSwitches, ResonanceFlippedOnShortCallsFallsSilentOnceTheInputStops)
{
    struct Row {
        float rate;
        int mode, type;
        float cutoff;
        int len, every;
        float low;
        bool clockEveryCall;
    };
    // Rows that pumped (the second one before the type in force was completed early, the last
    // with a clock before every call while the keep scaled a switch only to what the credit
    // paid), then seeded draws over the four rates, both modes, every type but the comb,
    // Cutoff 0.3 to 0.9, calls of 1, 2 and 7 frames and every third call of one, a clock a
    // period or before every call.
    std::vector<Row> rows = {{22050.0f, 0, 0, 0.7f, 1, 1, 0.5f, false}, {44100.0f, 0, 7, 0.9f, 1, 1, 0.0f, false},
                             {48000.0f, 0, 3, 0.9f, 1, 1, 0.5f, false}, {48000.0f, 0, 7, 0.8f, 1, 1, 0.0f, true}};
    std::mt19937 rng(71);
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const int types[] = {0, 1, 2, 3, 4, 5, 7, 8, 9};
    const int calls[][2] = {{1, 1}, {2, 1}, {7, 1}, {1, 3}};
#if defined(__SANITIZE_ADDRESS__)
    const int draws = 8;
#else
    const int draws = 40;
#endif
    for (int k = 0; k < draws; ++k) {
        const auto& c = calls[rng() % 4];
        const float rate = rates[rng() % 4];
        const int mode = (int)(rng() % 2), type = types[rng() % 9];
        const float cutoff = 0.3f + 0.1f * (float)(rng() % 7), low = rng() % 2 ? 0.5f : 0.0f;
        rows.push_back({rate, mode, type, cutoff, c[0], c[1], low, rng() % 2 == 0});
    }
    for (const Row& r : rows) {
        const float peak =
            lastSecondAfterFlips(r.rate, r.mode, r.type, r.cutoff, r.len, r.every, r.low, r.clockEveryCall);
        // The stages ring down to nothing within the first second of silence.
        EXPECT_LE(peak, 1e-6f) << r.rate << " Hz, mode " << r.mode << ", type " << r.type << ", Cutoff "
                               << r.cutoff << ", calls of " << r.len << " flipped every " << r.every
                               << " between " << r.low << " and 1" << (r.clockEveryCall ? ", a clock every call" : "");
    }
}

// A player's resonance move: a 0.5 Hz sine over 0..1, a 2 Hz sine over 0..1 or a 0.7 Hz
// sawtooth, set before every call of `len` frames (between clocks), over half-scale noise, a
// 220 Hz tone or DC 0.5, the last half second silent; four seconds. Returns the hash of the
// output and its peak.
struct SwitchedRun {
    uint64_t hash;
    float peak;
};

float inputAt(int input, Lcg& noise, float rate, int i)
{
    const double t = i / (double)rate;
    return input == 0 ? 0.5f * noise.next() : input == 1 ? (float)(0.5 * std::sin(2 * M_PI * 220.0 * t)) : 0.5f;
}

SwitchedRun playersMove(float rate, int mode, int type, float cutoff, int len, int input, int pattern)
{
    TimeBase tb(rate);
    QLVYRFilter fx(1, tb.info, nullptr);
    setUp(fx, mode, type, cutoff, 0.5f);
    Lcg noise{7};
    const int frames = (int)rate * 4, quiet = frames - (int)rate / 2;
    SwitchedRun p{1469598103934665603ull, 0.0f};
    playSwitched(
        fx, frames, len,
        [&](int at, int) {
            const double t = at / (double)rate;
            const float v = pattern == 0   ? (float)(0.5 - 0.5 * std::cos(2 * M_PI * 0.5 * t))
                            : pattern == 1 ? (float)(0.5 + 0.5 * std::sin(2 * M_PI * 2.0 * t))
                                           : (float)std::fmod(t * 0.7, 1.0);
            fx.setParameter(1, v);
        },
        [&](int i) {
            const float x = inputAt(input, noise, rate, i);
            return i >= quiet ? 0.0f : x;
        },
        [&](int, float left, float right) {
            for (float x : {left, right}) {
                uint32_t b;
                std::memcpy(&b, &x, sizeof b);
                p.hash = (p.hash ^ b) * 1099511628211ull;
                p.peak = std::max(p.peak, std::fabs(x));
            }
        });
    return p;
}

// The loudest of the resonance held at 0, 0.5 and 1 on the same input, as long.
float heldPeak(float rate, int mode, int type, float cutoff, int input)
{
    float most = 0.0f;
    for (float res : {0.0f, 0.5f, 1.0f}) {
        TimeBase tb(rate);
        QLVYRFilter fx(1, tb.info, nullptr);
        setUp(fx, mode, type, cutoff, res);
        Lcg noise{7};
        const int frames = (int)rate * 4, quiet = frames - (int)rate / 2;
        playSwitched(
            fx, frames, 16, [](int, int) {},
            [&](int i) {
                const float x = inputAt(input, noise, rate, i);
                return i >= quiet ? 0.0f : x;
            },
            [&](int, float left, float right) { most = std::max(std::max(most, std::fabs(left)), std::fabs(right)); });
    }
    return most;
}

// Pinned as the filter played them when it completed its stages at the clock alone: every
// type but the comb in both modes at the four rates, each on its own call length, input and
// move. Each peak stays within four times the loudest of its resonance held.
TEST(QLVYRFilterSwitches, PlayersResonanceMovesSetBetweenClocksPlayAsPinned)
{
    const struct {
        float rate;
        int mode, type;
        float cutoff;
        int len, input, pattern;
        uint64_t hash;
    } rows[] = {
        {22050.0f, 0, 0, 0.3f, 1, 0, 0, 0x8e4185bd293b1cc3ull},  // peak 0.888529
        {22050.0f, 0, 1, 0.7f, 2, 1, 1, 0x9b48120f4cdb60e7ull},  // peak 0.377297
        {22050.0f, 0, 2, 0.9f, 3, 2, 2, 0x2c057be543b6f7d7ull},  // peak 0.413818
        {22050.0f, 0, 3, 0.3f, 7, 0, 0, 0x10b61d648f466bcbull},  // peak 0.59129
        {22050.0f, 0, 4, 0.7f, 15, 1, 1, 0x8af78fe854a4c7e1ull},  // peak 0.513729
        {22050.0f, 0, 5, 0.9f, 64, 2, 2, 0x41d69a4bdee0c8cdull},  // peak 0.4375
        {22050.0f, 0, 7, 0.7f, 2, 1, 1, 0xec0d75790bb060bbull},  // peak 0.539704
        {22050.0f, 0, 8, 0.9f, 3, 2, 2, 0xeb1d51ef3dc18a99ull},  // peak 0.43435
        {22050.0f, 0, 9, 0.3f, 7, 0, 0, 0x3a1caa84445bf12full},  // peak 1
        {22050.0f, 1, 0, 0.3f, 2, 1, 1, 0x0cc7a7512c06d3fbull},  // peak 0.191134
        {22050.0f, 1, 1, 0.7f, 3, 2, 2, 0x67a925ae2d70bc37ull},  // peak 0.5775
        {22050.0f, 1, 2, 0.9f, 7, 0, 0, 0x3a71cc3f43aa147bull},  // peak 1
        {22050.0f, 1, 3, 0.3f, 15, 1, 1, 0x0e61fa2804112233ull},  // peak 0.161813
        {22050.0f, 1, 4, 0.7f, 64, 2, 2, 0xdd8bf94f458c1d79ull},  // peak 0.413818
        {22050.0f, 1, 5, 0.9f, 1, 0, 0, 0xe039b8488872bf0dull},  // peak 1
        {22050.0f, 1, 7, 0.7f, 3, 2, 2, 0x56692c9a365c096full},  // peak 0.577986
        {22050.0f, 1, 8, 0.9f, 7, 0, 0, 0xae8dea949ef71eddull},  // peak 1
        {22050.0f, 1, 9, 0.3f, 15, 1, 1, 0x9500e2298116b0c7ull},  // peak 0.891104
        {44100.0f, 0, 0, 0.7f, 2, 0, 1, 0xf4a07948af10b063ull},  // peak 0.555919
        {44100.0f, 0, 1, 0.9f, 3, 1, 2, 0xbe7cf79228e13aebull},  // peak 0.277949
        {44100.0f, 0, 2, 0.3f, 7, 2, 0, 0xde65db1776eb003dull},  // peak 0.413818
        {44100.0f, 0, 3, 0.7f, 15, 0, 1, 0xe041058239fa1391ull},  // peak 0.520741
        {44100.0f, 0, 4, 0.9f, 64, 1, 2, 0xe27a7dc36ac99c23ull},  // peak 0.437667
        {44100.0f, 0, 5, 0.3f, 1, 2, 0, 0x0b0b52137d90215full},  // peak 0.4375
        {44100.0f, 0, 7, 0.9f, 3, 1, 2, 0x5a55404867526669ull},  // peak 0.437935
        {44100.0f, 0, 8, 0.3f, 7, 2, 0, 0xe36b5590264cfc17ull},  // peak 0.413818
        {44100.0f, 0, 9, 0.7f, 15, 0, 1, 0x84e3d0b91c5dfc53ull},  // peak 1
        {44100.0f, 1, 0, 0.7f, 3, 1, 2, 0x6bff49b43f2ce1cfull},  // peak 0.291577
        {44100.0f, 1, 1, 0.9f, 7, 2, 0, 0x279a824205118533ull},  // peak 0.5775
        {44100.0f, 1, 2, 0.3f, 15, 0, 1, 0x5432e0a0513321cbull},  // peak 0.859536
        {44100.0f, 1, 3, 0.7f, 64, 1, 2, 0x09ca0c6bc0f1eca5ull},  // peak 0.0826399
        {44100.0f, 1, 4, 0.9f, 1, 2, 0, 0x82fdd536dbe01365ull},  // peak 0.413818
        {44100.0f, 1, 5, 0.3f, 2, 0, 1, 0xefc8a37c518e2d45ull},  // peak 0.789343
        {44100.0f, 1, 7, 0.9f, 7, 2, 0, 0xd8de932bc98c5f27ull},  // peak 0.5775
        {44100.0f, 1, 8, 0.3f, 15, 0, 1, 0x1b331a7c45713999ull},  // peak 1
        {44100.0f, 1, 9, 0.7f, 64, 1, 2, 0x780731d337bde80full},  // peak 0.717581
        {48000.0f, 0, 0, 0.9f, 3, 0, 2, 0x549c6c7c9ac1f749ull},  // peak 0.602594
        {48000.0f, 0, 1, 0.3f, 7, 1, 0, 0x142b9dd0f8d0c18dull},  // peak 0.399042
        {48000.0f, 0, 2, 0.7f, 15, 2, 1, 0x8d7b65932ba716adull},  // peak 0.413818
        {48000.0f, 0, 3, 0.9f, 64, 0, 2, 0xa4669448835f8713ull},  // peak 0.329081
        {48000.0f, 0, 4, 0.3f, 1, 1, 0, 0x00761967eaef1f2full},  // peak 0.465237
        {48000.0f, 0, 5, 0.7f, 2, 2, 1, 0x5c4aec155d5c5ab7ull},  // peak 0.485163
        {48000.0f, 0, 7, 0.3f, 7, 1, 0, 0xd2b56d2be39ac80bull},  // peak 0.56742
        {48000.0f, 0, 8, 0.7f, 15, 2, 1, 0x59f8276d01890f37ull},  // peak 0.413818
        {48000.0f, 0, 9, 0.9f, 64, 0, 2, 0xc9eaf39f2a788473ull},  // peak 1
        {48000.0f, 1, 0, 0.9f, 7, 1, 0, 0xe2a14f3a025780efull},  // peak 0.153829
        {48000.0f, 1, 1, 0.3f, 15, 2, 1, 0x2ec75d57fff818b7ull},  // peak 0.5775
        {48000.0f, 1, 2, 0.7f, 64, 0, 2, 0x4889a11292e211fdull},  // peak 0.776163
        {48000.0f, 1, 3, 0.9f, 1, 1, 0, 0x773a496f9a2f09abull},  // peak 0.119795
        {48000.0f, 1, 4, 0.3f, 2, 2, 1, 0x256e3191318a5e3bull},  // peak 0.413818
        {48000.0f, 1, 5, 0.7f, 3, 0, 2, 0x3200b79c896bb2a3ull},  // peak 0.696087
        {48000.0f, 1, 7, 0.3f, 15, 2, 1, 0x29a6bb855cc8de69ull},  // peak 0.644796
        {48000.0f, 1, 8, 0.7f, 64, 0, 2, 0x4d137dabf84ad141ull},  // peak 1
        {48000.0f, 1, 9, 0.9f, 1, 1, 0, 0x00e32e77eea68e39ull},  // peak 0.715126
        {96000.0f, 0, 0, 0.3f, 7, 0, 0, 0x7ad01bffd7902755ull},  // peak 0.713818
        {96000.0f, 0, 1, 0.7f, 15, 1, 1, 0xc3eba5917e515773ull},  // peak 0.38241
        {96000.0f, 0, 2, 0.9f, 64, 2, 2, 0xd26b69ecae9ae769ull},  // peak 0.413818
        {96000.0f, 0, 3, 0.3f, 1, 0, 0, 0x67e873bc14bc726bull},  // peak 0.359509
        {96000.0f, 0, 4, 0.7f, 2, 1, 1, 0xf98420383b14f347ull},  // peak 0.535078
        {96000.0f, 0, 5, 0.9f, 3, 2, 2, 0x648ba2ca863f59c3ull},  // peak 0.4375
        {96000.0f, 0, 7, 0.7f, 15, 1, 1, 0x0969c7cbbab7379full},  // peak 0.551929
        {96000.0f, 0, 8, 0.9f, 64, 2, 2, 0xf0920d873e1d9d49ull},  // peak 0.413818
        {96000.0f, 0, 9, 0.3f, 1, 0, 0, 0xa9aba2db53e65b03ull},  // peak 1
        {96000.0f, 1, 0, 0.3f, 15, 1, 1, 0x52baa7d268f351fdull},  // peak 0.193693
        {96000.0f, 1, 1, 0.7f, 64, 2, 2, 0x1e5ffb5c0c710f7dull},  // peak 0.5775
        {96000.0f, 1, 2, 0.9f, 1, 0, 0, 0xfccb61424d8a350dull},  // peak 0.888074
        {96000.0f, 1, 3, 0.3f, 2, 1, 1, 0x6305a363b74f3bf3ull},  // peak 0.164604
        {96000.0f, 1, 4, 0.7f, 3, 2, 2, 0x68528e37dd7d48b1ull},  // peak 0.413818
        {96000.0f, 1, 5, 0.9f, 7, 0, 0, 0xb96e102bbfea942full},  // peak 0.835243
        {96000.0f, 1, 7, 0.7f, 64, 2, 2, 0x033e1b260b9a3c35ull},  // peak 0.5775
        {96000.0f, 1, 8, 0.9f, 1, 0, 0, 0x757cef8720c1ea6full},  // peak 1
        {96000.0f, 1, 9, 0.3f, 2, 1, 1, 0x406cfeeab1441303ull},  // peak 0.855116
    };
    for (const auto& r : rows) {
        const SwitchedRun p = playersMove(r.rate, r.mode, r.type, r.cutoff, r.len, r.input, r.pattern);
        EXPECT_EQ(p.hash, r.hash) << r.rate << " Hz, mode " << r.mode << ", type " << r.type << ", calls of " << r.len
                                  << ", input " << r.input << ", move " << r.pattern;
        EXPECT_LE(p.peak, 4.0f * heldPeak(r.rate, r.mode, r.type, r.cutoff, r.input) + 1e-3f)
            << r.rate << " Hz, mode " << r.mode << ", type " << r.type;
    }
}

}  // namespace
