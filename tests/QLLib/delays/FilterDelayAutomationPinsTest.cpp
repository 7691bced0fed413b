// The filter delay's "Tone" and "Resonance" moved at a player's pace play bit for bit as the
// delay did before its stages' switches were guarded: single moves (one of them 30 ms after
// an onset that follows a second of silence), jumps every quarter second, ramps, sines up to
// 3 Hz and sawtooths up to 0.5 Hz, set before every call of 1, 7, 16, 64 or 512 frames, on
// steady noise (and the moves and jumps also on bursts after silence), at every rate a host
// runs. The hashes were taken from the unguarded delay's code. Each row's peak also stays
// within four times the loudest level of the values it visits held, so that no pin keeps a
// runaway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/delays/FilterDelayPlay.h"
#include "tests/QLLib/effects/OutputPins.h"

namespace {


// Tone and Resonance at time t (seconds) for each pattern.
void valuesAt(const std::string& pattern, double t, double length, float& tone, float& resonance)
{
    const double pi = 3.14159265358979323846;
    if (pattern == "single") {
        // A second of silence, then the onset at 1 s: one move 30 ms after it, one at 1.6 s.
        tone = t < 1.03 ? 0.2f : t < 1.6 ? 1.0f : 0.0f;
        resonance = t < 1.03 ? 0.3f : t < 1.6 ? 1.0f : 0.1f;
    } else if (pattern == "jumps") {
        tone = resonance = (int)(t * 4.0) % 2 == 0 ? 0.0f : 1.0f;
    } else if (pattern == "ramps") {
        tone = (float)(t / length);
        resonance = 1.0f - tone;
    } else if (pattern == "sines") {
        tone = (float)(0.5 + 0.5 * std::sin(2.0 * pi * 3.0 * t));
        resonance = (float)(0.5 + 0.5 * std::cos(2.0 * pi * 1.0 * t));
    } else {
        // Sawtooths of 0.5 Hz from 0.2 up to 0.8 and of 0.25 Hz over the whole range.
        const double x = t * 0.5 - std::floor(t * 0.5), y = t * 0.25 - std::floor(t * 0.25);
        tone = (float)(0.2 + 0.6 * x);
        resonance = (float)y;
    }
}

// The pairs of Tone and Resonance a pattern visits: its own for the moves and jumps, the
// quarters of the ramps' course, and the ends and middle of each value's course for the
// sines and sawtooths.
std::vector<std::pair<float, float>> visitedBy(const std::string& pattern)
{
    if (pattern == "single")
        return {{0.2f, 0.3f}, {1.0f, 1.0f}, {0.0f, 0.1f}};
    if (pattern == "jumps")
        return {{0.0f, 0.0f}, {1.0f, 1.0f}};
    std::vector<std::pair<float, float>> pairs;
    for (int a = 0; a <= 4; ++a)
        for (int b = 0; b <= 4; ++b) {
            const float x = (float)a / 4.0f, y = (float)b / 4.0f;
            if (pattern == "ramps" && b == 0)
                pairs.emplace_back(x, 1.0f - x);
            else if (a % 2 != 0 || b % 2 != 0)
                continue;
            else if (pattern == "sines")
                pairs.emplace_back(x, y);
            else if (pattern == "saws")
                pairs.emplace_back(0.2f + 0.6f * x, y);
        }
    return pairs;
}

TEST(FilterDelayAutomationPins, PlayerPacedMovesPlayAsBefore)
{
    struct Row {
        const char* pattern;
        float rate;
        uint64_t hash;
    };
    const Row rows[] = {
        {"single", 22050.0f, 0xc8f2a0294a133c93ull},
        {"single", 44100.0f, 0x4ba7c86299ac0a08ull},
        {"single", 48000.0f, 0x27d0f082a2d27070ull},
        {"single", 96000.0f, 0x2f93a0e13a9fcefeull},
        {"jumps", 22050.0f, 0xaa32a0fa6d893439ull},
        {"jumps", 44100.0f, 0x5633fd1c2ebc1f07ull},
        {"jumps", 48000.0f, 0x3eb090ef2bedccb5ull},
        {"jumps", 96000.0f, 0x72075fbe5e3912a8ull},
        {"ramps", 22050.0f, 0x58be6e808399023dull},
        {"ramps", 44100.0f, 0x52bcefebfdfe435cull},
        {"ramps", 48000.0f, 0x460f29fb8631e9beull},
        {"ramps", 96000.0f, 0x5845836c7e713c32ull},
        {"sines", 22050.0f, 0x2d4910f9ea7187d3ull},
        {"sines", 44100.0f, 0x0257d8931d0dfc61ull},
        {"sines", 48000.0f, 0x977437c903563969ull},
        {"sines", 96000.0f, 0x4fccd6e1f859dca1ull},
        {"saws", 22050.0f, 0x03c8553f26dbff2cull},
        {"saws", 44100.0f, 0xb465a2be96ac0a0eull},
        {"saws", 48000.0f, 0xeba442e803366847ull},
        {"saws", 96000.0f, 0xa31c176261fff087ull},
    };
    for (const Row& row : rows) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitized build leaves out the two higher rates, the dearest to run.
        if (row.rate > 44100.0f)
            continue;
#endif
        const std::string pattern = row.pattern;
        // Long enough for the moves after the onset and for the sawtooth's first snap back.
        const double seconds = pattern == "saws" ? 2.1 : pattern == "single" ? 1.7 : 1.2;
        uint64_t h = 1469598103934665603ull;
        // Bursts after silence where a move follows an onset; steady noise for every pattern.
        const bool afterOnsets = pattern == "single" || pattern == "jumps";
        double peak = 0.0, held = 0.0;
        // steady < 0: the pattern's run; else the pair visited[steady] held throughout, each
        // until the pairs held so far bound the run's peak.
        const std::vector<std::pair<float, float>> visited = visitedBy(pattern);
        for (int steady = -1; steady < (int)visited.size() && (steady < 0 || peak > 4.0 * held); ++steady)
            for (bool bursts : {false, true})
                for (int length : {1, 7, 16, 64, 512}) {
                    if ((bursts && !afterOnsets) || (steady >= 0 && length != 16))
                        continue;
                    delaytest::FilterDelayPlay p(row.rate);
                    const int frames = (int)(seconds * row.rate);
                    std::vector<float> l = fxtest::noise((size_t)frames, 41), r = fxtest::noise((size_t)frames, 42);
                    for (int i = 0; i < frames; ++i) {
                        // Bursts: a second of silence, then an onset every 0.75 s that
                        // sounds for a quarter second.
                        const double t = (double)i / row.rate;
                        const bool sounding = !bursts || (t >= 1.0 && std::fmod(t - 1.0, 0.75) < 0.25);
                        const float gain = sounding ? (bursts ? 0.9f : 0.5f) : 0.0f;
                        l[(size_t)i] *= gain;
                        r[(size_t)i] *= gain;
                    }
                    for (int at = 0; at < frames; at += length) {
                        const int n = std::min(length, frames - at);
                        float tone, resonance;
                        valuesAt(pattern, (double)at / row.rate, seconds, tone, resonance);
                        if (steady >= 0) {
                            tone = visited[(size_t)steady].first;
                            resonance = visited[(size_t)steady].second;
                        }
                        p.set(tone, resonance);
                        p.fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
                    }
                    double& loudest = steady < 0 ? peak : held;
                    for (int i = 0; i < frames; ++i)
                        loudest = std::max({loudest, (double)std::fabs(l[(size_t)i]), (double)std::fabs(r[(size_t)i])});
                    if (steady >= 0)
                        continue;
                    h = pins::fnv(h, l.data(), frames);
                    h = pins::fnv(h, r.data(), frames);
                }
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx", (unsigned long long)h);
        EXPECT_EQ(h, row.hash) << row.pattern << " at " << row.rate << " Hz hashes to " << text;
        EXPECT_LE(peak, 4.0 * held) << row.pattern << " at " << row.rate << " Hz: a peak of " << peak << " against "
                                    << held << " held";
    }
}

}  // namespace
