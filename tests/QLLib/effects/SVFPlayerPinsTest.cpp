// The state-variable filter under a player's automation plays bit for bit what its law
// plays with no switch guard: single moves (one 20 ms after an onset that follows a second
// of silence), jumps every quarter of a second, slow ramps, sines of 0.5 and 3 Hz and
// sawtooths of 0.5 Hz, of Cutoff, Resonance or both, at every rate a host uses, set at the
// start of every call of 1, 7, 16, 64 and 512 frames (cut where a control period ends, with
// one clock a period), on steady noise and on onsets after silence. Each row's hash covers
// all those runs; the hashes were taken from the filter before it had a switch guard. Each
// row's peak also stays within four times the loudest level of the values it visits held,
// so that no pin keeps a runaway.
//
// VYR2_PRINT_PINS=1 prints each row's hash as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "QLLib/effects/QL3StateFilter.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/effects/OutputPins.h"

namespace svfplayerpins {

enum Course {
    kSingle,     // one move, 20 ms after the onset (at 1.02 s)
    kJumps,      // 0.1 <-> 0.9 every quarter of a second
    kJumpsFull,  // 0 <-> 1 every quarter of a second
    kRamp,       // 0 -> 1 over two seconds
    kSine3,      // 0..1 at 3 Hz
    kSine05,     // 0..1 at 0.5 Hz
    kSaw,        // 0 -> 1 over two seconds, snapping back at 1.5 s
};

struct Row {
    float rate;
    int attribute;  // the cutoff curve (0 free, 2 the note table)
    int index;      // 0 Cutoff, 1 Resonance, 2 both
    Course course;
    float other;    // the value the other index holds
    uint64_t hash;
};

float valueAt(Course course, double t)
{
    constexpr double kTwoPi = 6.283185307179586;
    switch (course) {
    case kSingle:
        return t < 1.02 ? 0.2f : 0.95f;
    case kJumps:
        return (int)(t * 4.0) % 2 ? 0.9f : 0.1f;
    case kJumpsFull:
        return (int)(t * 4.0) % 2 ? 1.0f : 0.0f;
    case kRamp:
        return (float)std::min(1.0, t / 2.0);
    case kSine3:
        return (float)(0.5 + 0.5 * std::sin(kTwoPi * 3.0 * t));
    case kSine05:
        return (float)(0.5 - 0.5 * std::cos(kTwoPi * 0.5 * t));
    case kSaw: {
        const double x = 0.5 * t + 0.25;
        return (float)(x - std::floor(x));
    }
    }
    return 0.0f;
}

// Two seconds of stereo noise at half scale, or a second of silence and then a burst that
// falls away in 50 ms steps of e.
std::vector<float> input(float rate, bool onset, uint32_t seed)
{
    const int frames = (int)(2.0f * rate);
    std::vector<float> x = fxtest::noise((size_t)frames, seed);
    for (int i = 0; i < frames; ++i) {
        const double after = (double)(i - (int)rate) / (0.05 * rate);
        x[(size_t)i] *= !onset ? 0.5f : after < 0.0 ? 0.0f : (float)(0.5 * std::exp(-after));
    }
    return x;
}

constexpr uint64_t kHashStart = 14695981039346656037ull, kHashStartHeld = 0;

// The loudest sample played since it was last reset, over every run below.
double loudest = 0.0;

// Plays the filter (fully wet, type 0.4) over two stereo inputs of `seconds` in calls of
// `length` frames, cut where a control period ends, with one clock a period; `set` sets the
// values at the start of every call (from its frame). Adds the output to the hash `h`.
template <class Set>
uint64_t playedHash(uint64_t h, float rate, int attribute, int length, bool onset, float seconds, const Set& set)
{
    fxtest::TimeBase tb(rate);
    QL3StateFilter fx(1, tb.info);
    fx.setAttribute(0, attribute);
    fx.setParameter(2, 0.4f);
    fx.setdrywet(1.0f);
    std::vector<float> l = input(rate, onset, 0x5a1u), r = input(rate, onset, 0x5a2u);
    const int frames = (int)(seconds * rate);
    for (int at = 0; at < frames;) {
        if (at % length == 0)
            set(fx, at);
        if (at % 16 == 0)
            fx.clock();
        const int n = std::min({length - at % length, 16 - at % 16, frames - at});
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        at += n;
    }
    for (int i = 0; i < frames; ++i)
        loudest = std::max({loudest, (double)std::fabs(l[(size_t)i]), (double)std::fabs(r[(size_t)i])});
    h = pins::fnv(h, l.data(), frames);
    return pins::fnv(h, r.data(), frames);
}

// The loudest level of the values a course visits, each held over both inputs in 16-frame
// calls (a pair of Cutoff and Resonance; remembered per rate and curve), taken pair by pair
// until it reaches `enough`.
double heldLevel(float rate, int attribute, float seconds, const std::vector<std::pair<float, float>>& visited,
                 double enough)
{
    static std::map<std::tuple<float, int, float, float, float>, double> known;
    double level = 0.0;
    for (const auto& v : visited) {
        if (level >= enough)
            break;
        const auto key = std::make_tuple(rate, attribute, seconds, v.first, v.second);
        auto it = known.find(key);
        if (it == known.end()) {
            const double before = loudest;
            loudest = 0.0;
            for (bool onset : {false, true})
                playedHash(kHashStartHeld, rate, attribute, 16, onset, seconds, [&v](QL3StateFilter& fx, int) {
                    fx.setParameter(0, v.first);
                    fx.setParameter(1, v.second);
                });
            it = known.emplace(key, loudest).first;
            loudest = before;
        }
        level = std::max(level, it->second);
    }
    return level;
}

// The values a course over the whole range visits: its quarters.
std::vector<float> wholeRange()
{
    return {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
}

// No pinned output may keep a runaway: its peak stays within a few times the loudest level
// of the values it visits held. Resets the loudest sample seen.
void expectWithinHeld(float rate, int attribute, float seconds, const std::vector<std::pair<float, float>>& visited,
                      const char* what)
{
    const double held = heldLevel(rate, attribute, seconds, visited, loudest / 4.0);
    EXPECT_LE(loudest, 4.0 * held) << what << " at " << rate << " Hz: a peak of " << loudest << " against " << held
                                   << " held";
    loudest = 0.0;
}


// The pairs of Cutoff and Resonance a row's course visits.
std::vector<std::pair<float, float>> visitedBy(const Row& row)
{
    std::vector<float> values = row.course == kSingle ? std::vector<float>{0.2f, 0.95f}
                                : row.course == kJumps ? std::vector<float>{0.1f, 0.9f}
                                : row.course == kJumpsFull ? std::vector<float>{0.0f, 1.0f}
                                                           : wholeRange();
    std::vector<std::pair<float, float>> pairs;
    for (float v : values)
        pairs.emplace_back(row.index == 1 ? row.other : v, row.index == 0 ? row.other : v);
    return pairs;
}

uint64_t playedHash(const Row& row)
{
    uint64_t h = kHashStart;
    for (int length : {1, 7, 16, 64, 512})
        for (bool onset : {false, true})
            h = playedHash(h, row.rate, row.attribute, length, onset, 2.0f, [&row](QL3StateFilter& fx, int at) {
                const float v = valueAt(row.course, at / (double)row.rate);
                fx.setParameter(0, row.index == 1 ? row.other : v);
                fx.setParameter(1, row.index == 0 ? row.other : v);
            });
    return h;
}

TEST(SVFPlayerPins, APlayersAutomationPlaysAsTheLawDoes)
{
    // Per rate: the cutoff's jumps at Resonance 1, where the stage is nearly lossless and a
    // quarter of a second at a low cutoff rings on; full jumps of both; the sawtooth's
    // snap-back at Resonance 1; ramps, sines and a lone move.
    const Row rows[] = {
        {22050.0f, 0, 0, kJumps, 1.0f, 0x2232e8856f198558ull},
        {22050.0f, 0, 2, kJumpsFull, 0.0f, 0x300b0d0fa93c64deull},
        {22050.0f, 0, 0, kSaw, 1.0f, 0xbdd4372216e25bc3ull},
        {22050.0f, 0, 2, kSaw, 0.0f, 0x917936a090e39737ull},
        {22050.0f, 0, 1, kSine3, 0.0f, 0x1f5c45b73847876dull},
        {22050.0f, 0, 0, kSine3, 1.0f, 0xc85ca164e43a97eeull},
        {22050.0f, 0, 0, kSingle, 1.0f, 0xb518636f20a604bdull},
        {22050.0f, 0, 1, kRamp, 0.5f, 0x21b5b684b272216eull},
        {44100.0f, 0, 0, kJumps, 1.0f, 0x89532fb467bc6d2cull},
        {44100.0f, 0, 2, kJumpsFull, 0.0f, 0xaf6a6db0a6666aecull},
        {44100.0f, 0, 0, kSaw, 1.0f, 0x68674b78bb8f552bull},
        {44100.0f, 0, 2, kSine05, 0.0f, 0xaceb95835c41765dull},
        {44100.0f, 0, 1, kSine3, 0.0f, 0x5dfaa1efa0773922ull},
        {44100.0f, 0, 0, kRamp, 1.0f, 0x7c8b09a9cbe27462ull},
        {44100.0f, 0, 2, kSingle, 0.0f, 0xc144c3a27421a737ull},
        {44100.0f, 2, 0, kJumps, 1.0f, 0x10214d82a0a7e5fbull},
        {44100.0f, 2, 0, kSaw, 1.0f, 0xbf45d11b7a15f291ull},
        {48000.0f, 0, 0, kJumps, 1.0f, 0x8b9da8c8cb42c90dull},
        {48000.0f, 0, 2, kJumpsFull, 0.0f, 0x12b87d9e5927caa3ull},
        {48000.0f, 0, 0, kSaw, 1.0f, 0xdf5b3090093275c6ull},
        {48000.0f, 0, 2, kSaw, 0.0f, 0x53092b0faf1ffb94ull},
        {48000.0f, 0, 0, kSine3, 1.0f, 0x592ac6c69b48a0e9ull},
        {48000.0f, 0, 1, kSine05, 1.0f, 0xaed154bd06857f07ull},
        {48000.0f, 0, 0, kSingle, 1.0f, 0x9e8be98c834ef830ull},
        {96000.0f, 0, 0, kJumpsFull, 1.0f, 0xfc3203e70d2456c2ull},
        {96000.0f, 0, 2, kJumpsFull, 0.0f, 0x8590e22434268883ull},
        {96000.0f, 0, 0, kJumps, 1.0f, 0x6c2ac4d3670241d7ull},
        {96000.0f, 0, 0, kSaw, 1.0f, 0x216ced3108dea386ull},
        {96000.0f, 0, 1, kSine3, 0.0f, 0xc82755f27591b955ull},
        {96000.0f, 0, 2, kRamp, 0.0f, 0xb02e877eaf93827cull},
        {96000.0f, 0, 0, kSingle, 1.0f, 0x81f876da05f73c7cull},
        {96000.0f, 2, 2, kJumpsFull, 0.0f, 0x8aa9a17428b4821bull},
    };
    const char* const courses[] = {"kSingle", "kJumps", "kJumpsFull", "kRamp", "kSine3", "kSine05", "kSaw"};
    const bool print = std::getenv("VYR2_PRINT_PINS") != nullptr;
    for (const Row& row : rows) {
        const uint64_t h = playedHash(row);
        if (print)
            std::printf("        {%.1ff, %d, %d, %s, %.1ff, 0x%016llxull},\n", (double)row.rate, row.attribute, row.index,
                        courses[row.course], (double)row.other, (unsigned long long)h);
        EXPECT_EQ(row.hash, h) << row.rate << " Hz, attribute " << row.attribute << ", index " << row.index
                               << ", course " << (int)row.course << ", other " << row.other;
        expectWithinHeld(row.rate, row.attribute, 2.0f, visitedBy(row), courses[row.course]);
    }
}

// A 0.5 Hz Cutoff sawtooth whose snap-back from the top falls 0 to 16 frames after an onset
// that follows a second of silence (with calls of 16 frames and more, at the first call
// after that: 0 and 16 frames then cover where it can fall): the onset fills the stage, and the snap-back a few frames later reads its
// states in a form up to about twice as large, before the stage's decay has earned much.
// What the onset brought in pays for it, and the snap-back and the rising sawtooth play
// the law. Per rate, the free cutoff and the note table at Resonance 1, and at 22.05 and
// 96 kHz the free cutoff at Resonance 0.9; each row's hash covers the snap-backs in calls of
// 1, 7, 16, 64 and 512 frames, half a second past the onset.
TEST(SVFPlayerPins, ACutoffSnappedBackJustAfterAnOnsetPlaysAsTheLawDoes)
{
    struct SnapRow {
        float rate;
        int attribute;
        float resonance;
        uint64_t hash;
    };
    const SnapRow rows[] = {
        {22050.0f, 0, 1.0f, 0xfdbf99ff98e89edfull},
        {22050.0f, 2, 1.0f, 0x1849d364d18ca523ull},
        {22050.0f, 0, 0.9f, 0x8a19811b9c3ae0d8ull},
        {44100.0f, 0, 1.0f, 0x2d890512c943f0e6ull},
        {44100.0f, 2, 1.0f, 0x4b7c7be21fd61f70ull},
        {48000.0f, 0, 1.0f, 0x5c67a2fc7e4ee188ull},
        {48000.0f, 2, 1.0f, 0x31646a2e406693c3ull},
        {96000.0f, 0, 1.0f, 0xe1cfc73ba95f0b77ull},
        {96000.0f, 2, 1.0f, 0x5d85b311ee07be54ull},
        {96000.0f, 0, 0.9f, 0xab405f1c9f841c4cull},
    };
    const bool print = std::getenv("VYR2_PRINT_PINS") != nullptr;
    for (const SnapRow& row : rows) {
        uint64_t h = kHashStart;
        for (int length : {1, 7, 16, 64, 512})
            for (int after = 0; after <= 16; after += length < 16 ? 1 : 16) {
                // The top of the sawtooth just before the onset, its foot `after` frames past it.
                const int snap = (int)row.rate + after;
                h = playedHash(h, row.rate, row.attribute, length, true, 1.5f, [&row, snap](QL3StateFilter& fx, int at) {
                    const double x = (double)(at - snap) / (2.0 * (double)row.rate);
                    fx.setParameter(0, (float)(x - std::floor(x)));
                    fx.setParameter(1, row.resonance);
                });
            }
        if (print)
            std::printf("        {%.1ff, %d, %.1ff, 0x%016llxull},\n", (double)row.rate, row.attribute,
                        (double)row.resonance, (unsigned long long)h);
        EXPECT_EQ(row.hash, h) << row.rate << " Hz, attribute " << row.attribute << ", Resonance " << row.resonance;
        std::vector<std::pair<float, float>> visited;
        for (float v : wholeRange())
            visited.emplace_back(v, row.resonance);
        expectWithinHeld(row.rate, row.attribute, 1.5f, visited, "the snap-back");
    }
}

// The Cutoff rocked between its ends on every call of 1 or 2 frames at Resonance 0.9: each
// switch to the top reads more in the states than the foot did, far more than the stage's
// decay earns in a frame or two, and each switch back reads as much less. A switch that
// reads less gives back what it took, so that rocking to and fro plays the law bit for bit;
// without it the stage fell to two thirds of that level. The hashes were taken from the filter with no switch guard.
TEST(SVFPlayerPins, ACutoffRockedToAndFroPlaysAsTheLawDoes)
{
    struct RockRow {
        float rate;
        uint64_t hash;
    };
    const RockRow rows[] = {
        {22050.0f, 0x30ff5e3d87a47322ull},
        {44100.0f, 0x0d13c49180d895daull},
        {48000.0f, 0x3abb9c8d28ff2154ull},
        {96000.0f, 0x416b20c71184d81bull},
    };
    const bool print = std::getenv("VYR2_PRINT_PINS") != nullptr;
    for (const RockRow& row : rows) {
        uint64_t h = kHashStart;
        for (int length : {1, 2})
            for (bool onset : {false, true})
                h = playedHash(h, row.rate, 0, length, onset, 1.0f, [length](QL3StateFilter& fx, int at) {
                    fx.setParameter(0, (at / length) % 2 == 0 ? 0.0f : 1.0f);
                    fx.setParameter(1, 0.9f);
                });
        if (print)
            std::printf("        {%.1ff, 0x%016llxull},\n", (double)row.rate, (unsigned long long)h);
        EXPECT_EQ(row.hash, h) << row.rate << " Hz";
        expectWithinHeld(row.rate, 0, 1.0f, {{0.0f, 0.9f}, {1.0f, 0.9f}}, "the Cutoff rocked");
    }
}

}  // namespace svfplayerpins
