#pragma once
// The analog filter's runs under Frequency moves, shared by its tests and the limits' replay:
// noise then silence through the filter, one clock a control period, the periods cut into
// calls of random length; and the rows at 22.05 to 48 kHz whose output keeps the bits of the
// loop without its bound, held or swept by a player.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "QLLib/filters/QLAnalogFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace analogruns {

inline uint32_t nextDraw(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// One run: noise (peak `level`, 0.5 unless given) for `excite` frames, then silence; Frequency is set by
// `frequencyAt(frame)` wherever it changes, one clock a control period of 16 frames and the
// periods cut into calls of 1 to 4096 frames (and at every move). Returns the output.
template <class FrequencyAt>
std::vector<float> playWithFrequency(QLAnalogFilter& fx, int frames, int excite, uint32_t seed, FrequencyAt frequencyAt,
                                     float level = 0.5f)
{
    std::vector<float> l((size_t)frames, 0.0f), r = flttest::noise((size_t)frames, seed);
    for (int i = 0; i < frames; ++i)
        r[(size_t)i] = i < excite ? level * r[(size_t)i] : 0.0f;
    uint32_t calls = seed ^ 0x9e3779b9u;
    float value = frequencyAt(0);
    fx.setParameter(0, value);
    int at = 0;
    while (at < frames) {
        if (at % 16 == 0)
            fx.clock();
        int n = 1 + (int)(nextDraw(calls) % 4096u);
        n = std::min({n, frames - at, 16 - at % 16});
        for (int k = 1; k < n; ++k)
            if (frequencyAt(at + k) != value) {
                n = k;
                break;
            }
        fx.blockprocess(l.data() + at, r.data() + at, n);
        at += n;
        const float next = at < frames ? frequencyAt(at) : value;
        if (next != value)
            fx.setParameter(0, value = next);
    }
    std::vector<float> out(2 * (size_t)frames);
    for (int i = 0; i < frames; ++i) {
        out[2 * (size_t)i] = l[(size_t)i];
        out[2 * (size_t)i + 1] = r[(size_t)i];
    }
    return out;
}

// The settings the rates up to 48 kHz keep their bits at: Frequency held on a grid of
// sixteenths and near the top (where the loop rings longest), and on sines over 0..1 of 0.5,
// 5 and 40 Hz set every period. `held` is the value held, or with `hz` set the sine's rate.
struct HeldOrSwept {
    float held;
    double hz;
};

inline std::vector<HeldOrSwept> heldAndSwept()
{
    std::vector<HeldOrSwept> settings;
    for (int k = 0; k <= 16; ++k)
        settings.push_back({k / 16.0f, 0.0});
    for (float top : {0.97f, 0.99f})
        settings.push_back({top, 0.0});
    for (double hz : {0.5, 5.0, 40.0})
        settings.push_back({-1.0f, hz});
    return settings;
}

// One of those rows at `rate` (Resonance 0.7, noise of peak `level` for half a second, then
// 2 s of silence): the filter's output, and that of the same class with its bound lifted.
inline std::pair<std::vector<float>, std::vector<float>> playHeldOrSwept(float rate, float level,
                                                                         const HeldOrSwept& setting)
{
    const int second = (int)rate, excite = second / 2, frames = excite + 2 * second;
    const auto frequencyAt = [&](int frame) {
        if (setting.hz == 0.0)
            return setting.held;
        const int set = frame / 16 * 16;
        return (float)(0.5 * (1.0 - std::cos(2.0 * M_PI * setting.hz * set / rate)));
    };
    flttest::TimeBase tb(rate);
    QLAnalogFilter bounded(0, tb.info), bare(0, tb.info);
    bare.heardGain = HUGE_VALF;
    for (QLAnalogFilter* fx : {&bounded, &bare})
        fx->setParameter(1, 0.7f);
    std::vector<float> got = playWithFrequency(bounded, frames, excite, 41u, frequencyAt, level);
    std::vector<float> law = playWithFrequency(bare, frames, excite, 41u, frequencyAt, level);
    return {std::move(got), std::move(law)};
}

}  // namespace analogruns
