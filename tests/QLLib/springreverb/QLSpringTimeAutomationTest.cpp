// A player's automation plays the spring reverb's laws bit for bit: Len ramped, swept by an
// LFO of up to half a hertz or changed every quarter second, the cuts swept and changed so
// too, every value at once now and then, at the usual sample rates. Each run hashes as its
// row, the output of the reverb before it had any guard against fast switches; a guard
// that fires at a player's pace changes a hash. (VYR2_PRINT_PINS=1 prints the rows.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/effects/OutputPins.h"

namespace springautomation {

enum class Shape { Ramp, Sine, Steps };

struct Automation {
    const char* name;
    float rate;
    std::vector<int> indices;  // the values moved together (-1: the mix)
    Shape shape;
    float from, to;  // a ramp's ends, a sine's bottom and top, the range steps are drawn from
    double seconds;  // a ramp's length; a sine's period; the time between steps
    int every;       // frames between sets of a ramp or a sine (steps are set as they come)
    uint64_t hash;
};

constexpr double kRunSeconds = 6.0;
constexpr int kCall = 16;

// The value a ramp or a sine has at a time.
float shaped(const Automation& a, double t)
{
    if (a.shape == Shape::Ramp)
        return (float)(a.from + (a.to - a.from) * std::min(t / a.seconds, 1.0));
    const double kTwoPi = 6.283185307179586;
    return (float)(a.from + (a.to - a.from) * (0.5 - 0.5 * std::cos(kTwoPi * t / a.seconds)));
}

// The run: the longest decay, the other values at their middle, fully wet, half-scale noise
// in calls of a control period with a clock() each.
uint64_t play(const Automation& a)
{
    fxtest::TimeBase tb(a.rate);
    auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
    fx->prepare();
    fx->setdrywet(1.0f);
    for (unsigned int i = 0; i < 4; ++i)
        fx->setParameter(i, i == 0 ? 1.0f : 0.5f);
    const auto set = [&](int index, float v) {
        if (index < 0)
            fx->setdrywet(v);
        else
            fx->setParameter((unsigned int)index, v);
    };
    const int frames = (int)(kRunSeconds * a.rate);
    std::vector<float> l = fxtest::noise((size_t)frames, 0x5a11u), r = fxtest::noise((size_t)frames, 0x5a12u);
    for (int i = 0; i < frames; ++i) {
        l[(size_t)i] *= 0.5f;
        r[(size_t)i] *= 0.5f;
    }
    const int every = a.shape == Shape::Steps ? (int)(a.seconds * a.rate) : a.every;
    uint32_t seed = 0x57e95u;
    uint64_t h = 1469598103934665603ull;
    for (int at = 0; at < frames; at += kCall) {
        const int n = std::min(kCall, frames - at);
        if (at == 0 || at / every != (at - kCall) / every)
            for (int index : a.indices) {
                float v;
                if (a.shape == Shape::Steps)
                    v = a.from + (a.to - a.from) * (float)(pins::draw(seed) & 0xffffu) / 65535.0f;
                else
                    v = shaped(a, (double)at / a.rate);
                set(index, v);
            }
        fx->clock();
        fx->blockprocess(l.data() + at, r.data() + at, n);
        h = pins::fnv(h, l.data() + at, n);
        h = pins::fnv(h, r.data() + at, n);
    }
    return h;
}

const Automation kAutomations[] = {
    // Len: ramps set every control period, every 256 and every 4096 frames, both ways.
    {"Len ramp up, set every period", 44100.0f, {1}, Shape::Ramp, 0.2f, 0.8f, 6.0, 16, 0x377ba8f0daffdfb8ull},
    {"Len ramp up, set every 256 frames", 44100.0f, {1}, Shape::Ramp, 0.2f, 0.8f, 6.0, 256, 0x7dcc856b1c014c25ull},
    {"Len ramp up, set every 4096 frames", 44100.0f, {1}, Shape::Ramp, 0.2f, 0.8f, 6.0, 4096, 0x6a60025316803567ull},
    {"Len ramp down, set every period", 44100.0f, {1}, Shape::Ramp, 0.8f, 0.2f, 6.0, 16, 0x2a4a3e7be8dfdadfull},
    {"Len ramp 0 to 1 in a second", 44100.0f, {1}, Shape::Ramp, 0.0f, 1.0f, 1.0, 16, 0xd34fbf71917f8e9cull},
    // Len: LFO sweeps over the whole range.
    {"Len swept at 0.1 Hz", 44100.0f, {1}, Shape::Sine, 0.0f, 1.0f, 10.0, 16, 0x4bf95dfbdde64181ull},
    {"Len swept at 0.25 Hz", 44100.0f, {1}, Shape::Sine, 0.0f, 1.0f, 4.0, 16, 0xe721412edf9961b8ull},
    {"Len swept at 0.5 Hz", 44100.0f, {1}, Shape::Sine, 0.0f, 1.0f, 2.0, 16, 0x547ad49afc1fa50cull},
    {"Len swept at 0.5 Hz, set every 256", 44100.0f, {1}, Shape::Sine, 0.0f, 1.0f, 2.0, 256, 0xe6b3caee50d4f2ddull},
    {"Len swept narrowly at 0.5 Hz", 44100.0f, {1}, Shape::Sine, 0.4f, 0.6f, 2.0, 16, 0x3c457f6ad9de35a3ull},
    // Len: a new value every quarter second and every half.
    {"Len changed every 0.25 s", 44100.0f, {1}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0xef7c3fd095b2809eull},
    {"Len changed every 0.5 s", 44100.0f, {1}, Shape::Steps, 0.0f, 1.0f, 0.5, 0, 0x9116f0ded4642968ull},
    // The other rates.
    {"Len ramp up at 22.05k", 22050.0f, {1}, Shape::Ramp, 0.2f, 0.8f, 6.0, 16, 0x8ef89202e594f184ull},
    {"Len swept at 0.5 Hz at 22.05k", 22050.0f, {1}, Shape::Sine, 0.0f, 1.0f, 2.0, 16, 0xff9dec2f1d8fe1a6ull},
    {"Len changed every 0.25 s at 22.05k", 22050.0f, {1}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0xb5fd961c253adf01ull},
    {"Len ramp up at 48k", 48000.0f, {1}, Shape::Ramp, 0.2f, 0.8f, 6.0, 16, 0xb8c0188d7868e457ull},
    {"Len changed every 0.25 s at 48k", 48000.0f, {1}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0xb39d6240a89e0739ull},
    {"Len ramp up at 96k", 96000.0f, {1}, Shape::Ramp, 0.2f, 0.8f, 6.0, 16, 0xbaefecc681d8cf75ull},
    {"Len swept at 0.5 Hz at 96k", 96000.0f, {1}, Shape::Sine, 0.0f, 1.0f, 2.0, 16, 0x008609799959cd97ull},
    {"Len changed every 0.25 s at 96k", 96000.0f, {1}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0xf9d486da573aa238ull},
    // LoCut: ramps both ways, LFO sweeps, a new value every quarter second.
    {"LoCut ramp down, set every period", 44100.0f, {2}, Shape::Ramp, 1.0f, 0.0f, 2.0, 16, 0x8d03abc9f366f7b6ull},
    {"LoCut ramp up, set every 4096 frames", 44100.0f, {2}, Shape::Ramp, 0.0f, 1.0f, 2.0, 4096, 0x127e0621d2f5ee8cull},
    {"LoCut ramp down in a second at 96k", 96000.0f, {2}, Shape::Ramp, 1.0f, 0.0f, 1.0, 16, 0xd552768fd0aca975ull},
    {"LoCut swept at 0.5 Hz", 44100.0f, {2}, Shape::Sine, 0.0f, 1.0f, 2.0, 16, 0xa2294216add74f3cull},
    {"LoCut swept at 0.5 Hz, set every 4096", 44100.0f, {2}, Shape::Sine, 0.0f, 1.0f, 2.0, 4096, 0x00abeefb8aed70e7ull},
    {"LoCut swept at 0.5 Hz at 22.05k", 22050.0f, {2}, Shape::Sine, 0.0f, 1.0f, 2.0, 16, 0xfc63d066794311d9ull},
    {"LoCut swept at 0.5 Hz at 96k", 96000.0f, {2}, Shape::Sine, 0.0f, 1.0f, 2.0, 16, 0xbfb11be8855c4fc4ull},
    {"LoCut changed every 0.25 s", 44100.0f, {2}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0xe517422c30a53df2ull},
    {"LoCut changed every 0.25 s at 22.05k", 22050.0f, {2}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0x192c1f8b5232a971ull},
    {"LoCut changed every 0.25 s at 48k", 48000.0f, {2}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0x9c6d11d685b0977full},
    {"LoCut changed every 0.25 s at 96k", 96000.0f, {2}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0xf4304beecd2de861ull},
    // Every value at once (the mix too).
    {"all swept at 0.5 Hz", 44100.0f, {-1, 0, 1, 2, 3}, Shape::Sine, 0.0f, 1.0f, 2.0, 16, 0x61b9c50daa5f90c3ull},
    {"all changed every 0.25 s", 44100.0f, {-1, 0, 1, 2, 3}, Shape::Steps, 0.0f, 1.0f, 0.25, 0, 0x67469e5ea068abd8ull},
};

// The sanitized build plays every third row.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStride = 3;
#else
constexpr size_t kStride = 1;
#endif

TEST(QLSpringTimeAutomation, APlayersPaceHashesAsTheLawPlaysIt)
{
    const char* print = std::getenv("VYR2_PRINT_PINS");
    const bool printing = print && std::strcmp(print, "1") == 0;
    for (size_t k = 0; k < sizeof kAutomations / sizeof kAutomations[0]; k += kStride) {
        const Automation& a = kAutomations[k];
        const uint64_t got = play(a);
        if (printing)
            std::printf("%s: 0x%016llxull\n", a.name, (unsigned long long)got);
        EXPECT_EQ(got, a.hash) << a.name;
    }
}

}  // namespace springautomation
