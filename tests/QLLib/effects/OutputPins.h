#pragma once
// The output of an effect pinned to a hash: a short seeded run (stereo noise at half
// scale with passages near full scale, values inside 0..1 on every index and the mix,
// steady at first and then changing every few control periods) hashed over every output
// sample's bits (64-bit FNV-1a). A change that alters even one bit of what an effect plays
// for values inside its range shows as a hash that no longer matches its row.
//
// VYR2_PRINT_PINS=1 prints each class's row as it stands, for the table in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLLIB.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace pins {

// How one class is made and played.
struct Pin {
    std::string name;
    std::function<QLEffect*(QLSystemInfo&)> make;
    std::vector<std::pair<int, int>> attributes = {};  // set before and after prepare()
    bool mix = true;                                    // the mix (setdrywet) is one of the values
    float sampleRate = 44100.0f;
    double bpm = 120.0;
    int gate = -1;  // an index opened (1.0) once the first values are set
    bool changing = true;  // false: the first values stay for the whole run
    // Values a draw may not take on an index (drawn again).
    std::function<bool(int index, float value)> avoid = nullptr;
    // Called before each control period with the frame it starts at.
    std::function<void(QLEffect&, int frame)> onPeriod = nullptr;
};

// A pinned hash.
struct Row {
    const char* name;
    uint64_t hash;
};

inline void PrintTo(const Pin& p, std::ostream* os) { *os << p.name; }

inline std::string pinName(const ::testing::TestParamInfo<Pin>& info) { return info.param.name; }

constexpr int kFrames = 2 * 8192;
constexpr int kSteadyFrames = 2048;  // the first values stay as they are for this long

inline uint64_t fnv(uint64_t h, const float* x, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, &x[i], 4);
        for (int k = 0; k < 4; ++k) {
            h ^= (b >> (8 * k)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

inline uint32_t draw(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A value in 0..1: either end an eighth of the time each, else a step of 2^-24 in [0, 1).
inline float drawValue(uint32_t& seed)
{
    const uint32_t k = draw(seed) % 8u;
    if (k == 0)
        return 0.0f;
    if (k == 1)
        return 1.0f;
    return (float)draw(seed) / 16777216.0f;
}

inline void set(QLEffect& fx, int index, float value)
{
    if (index < 0)
        fx.setdrywet(value);
    else
        fx.setParameter((unsigned int)index, value);
}

// The values a run handed the effect: index (-1 the mix) and value, in the order set.
using Values = std::vector<std::pair<int, float>>;

// What a run played besides its hash: its RMS, how many samples were not finite, the
// loudest finite sample, and each distinct set of values it handed the effect at the start
// of a control period (every index and the mix), in the order first played.
struct Played {
    uint64_t hash;
    double rms;
    int nonFinite;
    double peak;
    std::vector<Values> visited;
};

// The pinned run of one class.
inline Played runPinned(const Pin& p)
{
    // The shared generators some effects draw their noise from start where a fresh process has them.
    std::srand(1);
    QLLIB::setRandStart(645637);
    fxtest::TimeBase tb(p.sampleRate, p.bpm);
    std::unique_ptr<QLEffect> fx(p.make(tb.info));
    for (const auto& a : p.attributes)
        fx->setAttribute(a.first, a.second);
    fx->prepare();
    for (const auto& a : p.attributes)
        fx->setAttribute(a.first, a.second);

    uint32_t seed = 0x5eedu;
    for (char c : p.name)
        seed = (seed ^ (uint32_t)(unsigned char)c) * 16777619u;
    std::vector<int> indices;
    if (p.mix)
        indices.push_back(-1);
    for (int i = 0; i < fx->numParams; ++i)
        indices.push_back(i);
    const auto drawFor = [&](int index) {
        float v = drawValue(seed);
        while (p.avoid && p.avoid(index, v))
            v = drawValue(seed);
        return v;
    };
    Values now;
    for (int index : indices) {
        now.push_back({index, drawFor(index)});
        set(*fx, index, now.back().second);
    }
    if (p.gate >= 0) {
        fx->setParameter((unsigned int)p.gate, 1.0f);
        for (auto& v : now)
            if (v.first == p.gate)
                v.second = 1.0f;
    }
    std::vector<Values> visited;

    std::vector<float> l = fxtest::noise(kFrames, seed ^ 0x1111u), r = fxtest::noise(kFrames, seed ^ 0x2222u);
    for (int i = 0; i < kFrames; ++i) {
        const bool loud = (i >= 5120 && i < 6144) || (i >= 12288 && i < 13312);
        const float scale = loud ? 0.99f : 0.5f;
        l[(size_t)i] *= scale;
        r[(size_t)i] *= scale;
    }
    uint64_t h = 1469598103934665603ull;
    double sum = 0.0, peak = 0.0;
    int nonFinite = 0;
    for (int at = 0; at < kFrames; at += 16) {
        if (p.changing && at >= kSteadyFrames && draw(seed) % 4u == 0) {
            const size_t k = draw(seed) % indices.size();
            now[k].second = drawFor(indices[k]);
            set(*fx, indices[k], now[k].second);
        }
        if (visited.empty() || (visited.back() != now && std::find(visited.begin(), visited.end(), now) == visited.end()))
            visited.push_back(now);
        if (p.onPeriod)
            p.onPeriod(*fx, at);
        if (fx->needsClock())
            fx->clock();
        fx->blockprocess(l.data() + at, r.data() + at, 16);
        h = fnv(h, l.data() + at, 16);
        h = fnv(h, r.data() + at, 16);
        for (int k = at; k < at + 16; ++k)
            for (float x : {l[(size_t)k], r[(size_t)k]}) {
                if (std::isfinite(x)) {
                    sum += (double)x * x;
                    peak = std::fabs(x) > peak ? std::fabs(x) : peak;
                } else
                    ++nonFinite;
            }
    }
    return {h, std::sqrt(sum / (2.0 * kFrames)), nonFinite, peak, std::move(visited)};
}

// Runs the class and compares its hash with its row; with VYR2_PRINT_PINS=1 prints the row.
// Returns what the run played.
template <size_t N>
Played expectPinned(const Pin& p, const Row (&rows)[N])
{
    const Played played = runPinned(p);
    const uint64_t got = played.hash;
    const char* print = std::getenv("VYR2_PRINT_PINS");
    if (print && std::strcmp(print, "1") == 0)
        std::printf("    {\"%s\", 0x%016llxull},  // RMS %.4f%s\n", p.name.c_str(), (unsigned long long)got,
                    played.rms, played.nonFinite ? ", samples not finite" : "");
    for (const Row& row : rows)
        if (p.name == row.name) {
            char text[32];
            std::snprintf(text, sizeof text, "0x%016llx", (unsigned long long)got);
            EXPECT_EQ(got, row.hash) << p.name << ": the output hashes to " << text << ", not as pinned";
            return played;
        }
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", (unsigned long long)got);
    ADD_FAILURE() << p.name << ": no pinned row (its output hashes to " << text << ")";
    return played;
}

// The fixture of each family's pins: one test for each class.
class OutputPins : public ::testing::TestWithParam<Pin> {};

}  // namespace pins
