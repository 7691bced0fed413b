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
#include <string>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/effects/HeldLevel.h"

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
constexpr double kHeldSeconds = 2.0;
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
// in calls of a control period with a clock() each. With `held` its values stay at that set
// throughout; `peak` and `visits` take the loudest sample and the sets the run visits.
uint64_t play(const Automation& a, double* peak = nullptr, heldlevel::Visits* visits = nullptr,
              const heldlevel::Set* held = nullptr)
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
    // A held set's level shows within two seconds of its start.
    const int frames = (int)((held ? kHeldSeconds : kRunSeconds) * a.rate);
    std::vector<float> l = fxtest::noise((size_t)frames, 0x5a11u), r = fxtest::noise((size_t)frames, 0x5a12u);
    for (int i = 0; i < frames; ++i) {
        l[(size_t)i] *= 0.5f;
        r[(size_t)i] *= 0.5f;
    }
    const int every = a.shape == Shape::Steps ? (int)(a.seconds * a.rate) : a.every;
    uint32_t seed = 0x57e95u;
    uint64_t h = 1469598103934665603ull;
    double loudest = 0.0;
    for (int at = 0; at < frames; at += kCall) {
        const int n = std::min(kCall, frames - at);
        if (held && at == 0)
            for (const auto& v : *held)
                set(v.first, v.second);
        if (!held && (at == 0 || at / every != (at - kCall) / every)) {
            heldlevel::Set now;
            for (int index : a.indices) {
                float v;
                if (a.shape == Shape::Steps)
                    v = a.from + (a.to - a.from) * (float)(pins::draw(seed) & 0xffffu) / 65535.0f;
                else
                    v = shaped(a, (double)at / a.rate);
                set(index, v);
                now.push_back({index, v});
            }
            if (visits)
                visits->noteSwept(now);
        }
        fx->clock();
        fx->blockprocess(l.data() + at, r.data() + at, n);
        h = pins::fnv(h, l.data() + at, n);
        h = pins::fnv(h, r.data() + at, n);
        loudest = fxtest::peakOf(l.data() + at, n, fxtest::peakOf(r.data() + at, n, loudest));
    }
    if (peak)
        *peak = loudest;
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
    heldlevel::Cache cache;
    for (size_t k = 0; k < sizeof kAutomations / sizeof kAutomations[0]; k += kStride) {
        const Automation& a = kAutomations[k];
        double peak = 0.0;
        heldlevel::Visits visits;
        const uint64_t got = play(a, &peak, &visits);
        if (printing)
            std::printf("%s: 0x%016llxull\n", a.name, (unsigned long long)got);
        EXPECT_EQ(got, a.hash) << a.name;
        heldlevel::expectWithinHeld(
            peak, visits,
            [&](const heldlevel::Set& set) {
                double p = 0.0;
                play(a, &p, nullptr, &set);
                return p;
            },
            a.name, cache, std::to_string(a.rate));
    }
}

// A player's moves on the four rates and the call lengths hosts use (1 to 512 frames, one
// clock a control period, values set before the call they reach), on steady noise and on
// bass notes that each follow a second of silence: a move right after a note's onset plays
// as the law plays it, as do sawtooths (the snap back and the ramp after it), sines up to
// 3 Hz, jumps every quarter second, ramps and moves of every value at once. Three seconds
// each, the longest decay, the other values at their middle but where a row starts them
// elsewhere, fully wet. Each hashes as the reverb before any guard played it.
enum class Input { Noise, Onsets };
enum class Move { Once, Jumps, Ramp, Sine, Saw };

struct Player {
    const char* name;
    float rate;
    int call;
    Input input;
    std::vector<int> indices;  // -1: the mix
    Move move;
    float from, to;  // the value before and after a single move; a shape's ends
    double time;     // a single move's moment; the time between jumps; a ramp's length; a period
    uint64_t hash;
};

constexpr double kPlayerSeconds = 3.0;

// Half-scale noise, or a bass note (55 and 110 Hz, falling by 26 dB a second) in every odd
// second after a silent one.
std::vector<float> playerInput(Input input, float rate, int frames)
{
    std::vector<float> v = fxtest::noise((size_t)frames, 0x5a11u);
    for (int i = 0; i < frames; ++i) {
        if (input == Input::Noise) {
            v[(size_t)i] *= 0.5f;
            continue;
        }
        const double t = (double)i / rate, u = std::fmod(t, 2.0) - 1.0, kTwoPi = 6.283185307179586;
        v[(size_t)i] = u < 0.0 ? 0.0f
                               : (float)(0.5 * std::exp(-3.0 * u) *
                                         (std::sin(kTwoPi * 55.0 * u) + 0.5 * std::sin(kTwoPi * 110.0 * u)));
    }
    return v;
}

// The value of a row's move at a time (jumps draw theirs from `seed`).
float playerValue(const Player& p, double t, uint32_t& seed, float last)
{
    switch (p.move) {
    case Move::Once:
        return t < p.time ? p.from : p.to;
    case Move::Jumps:
        if ((int)(t / p.time) == (int)((t - 1e-9) / p.time) && t > 0.0)
            return last;
        return p.from + (p.to - p.from) * (float)(pins::draw(seed) & 0xffffu) / 65535.0f;
    case Move::Ramp:
        return (float)(p.from + (p.to - p.from) * std::min(t / p.time, 1.0));
    case Move::Sine:
        return (float)(p.from + (p.to - p.from) * (0.5 - 0.5 * std::cos(6.283185307179586 * t / p.time)));
    case Move::Saw:
        return (float)(p.from + (p.to - p.from) * (std::fmod(t, p.time) / p.time));
    }
    return last;
}

uint64_t play(const Player& p, double* peak = nullptr, heldlevel::Visits* visits = nullptr,
              const heldlevel::Set* held = nullptr)
{
    fxtest::TimeBase tb(p.rate);
    auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
    fx->prepare();
    fx->setdrywet(1.0f);
    for (unsigned int i = 0; i < 4; ++i)
        fx->setParameter(i, i == 0 ? 1.0f : 0.5f);
    const int frames = (int)((held ? kHeldSeconds : kPlayerSeconds) * p.rate);
    std::vector<float> l = playerInput(p.input, p.rate, frames), r(l);
    uint32_t seed = 0x57e95u;
    std::vector<float> values(p.indices.size(), 0.0f);
    uint64_t h = 1469598103934665603ull;
    double loudest = 0.0;
    for (int at = 0, period = -1; at < frames;) {
        int n = std::min(p.call, frames - at);
        const bool clock = n >= 16 || at / 16 != period;
        if (n < 16) {
            n = std::min(n, 16 - at % 16);
            period = at / 16;
        }
        heldlevel::Set now;
        for (size_t k = 0; k < p.indices.size(); ++k) {
            values[k] = held ? (*held)[k].second : playerValue(p, (double)at / p.rate, seed, values[k]);
            if (p.indices[k] < 0)
                fx->setdrywet(values[k]);
            else
                fx->setParameter((unsigned int)p.indices[k], values[k]);
            now.push_back({p.indices[k], values[k]});
        }
        if (visits && p.move == Move::Once && now != visits->last) {
            visits->last = now;
            visits->note(now);
        }
        else if (visits)
            visits->noteSwept(now);
        if (clock)
            fx->clock();
        fx->blockprocess(l.data() + at, r.data() + at, n);
        h = pins::fnv(h, l.data() + at, n);
        h = pins::fnv(h, r.data() + at, n);
        loudest = fxtest::peakOf(l.data() + at, n, fxtest::peakOf(r.data() + at, n, loudest));
        at += n;
    }
    if (peak)
        *peak = loudest;
    return h;
}

const Player kPlayers[] = {
    // LoCut falls once 20 to 50 ms after a note's onset, from the top and from its middle.
    {"LoCut 1 to 0 20 ms after an onset", 44100.0f, 16, Input::Onsets, {2}, Move::Once, 1.0f, 0.0f, 1.02, 0x2ccb5c7d348d4058ull},
    {"LoCut 1 to 0 35 ms after an onset", 44100.0f, 7, Input::Onsets, {2}, Move::Once, 1.0f, 0.0f, 1.035, 0x9bd9f12613eabb21ull},
    {"LoCut 1 to 0.4 50 ms after an onset", 44100.0f, 64, Input::Onsets, {2}, Move::Once, 1.0f, 0.4f, 1.05, 0xde728deba78276c7ull},
    {"LoCut 1 to 0 20 ms after an onset at 48k", 48000.0f, 1, Input::Onsets, {2}, Move::Once, 1.0f, 0.0f, 1.02, 0x3e2b14ee703a857full},
    {"LoCut 1 to 0.4 30 ms after an onset at 48k", 48000.0f, 16, Input::Onsets, {2}, Move::Once, 1.0f, 0.4f, 1.03, 0xbf09c286f2605bd6ull},
    {"LoCut 1 to 0 40 ms after an onset at 22.05k", 22050.0f, 512, Input::Onsets, {2}, Move::Once, 1.0f, 0.0f, 1.04, 0x2a338d4f9d10b796ull},
    {"LoCut 1 to 0 25 ms after an onset at 96k", 96000.0f, 7, Input::Onsets, {2}, Move::Once, 1.0f, 0.0f, 1.025, 0x792819837ed25845ull},
    {"LoCut 1 to 0 right at an onset", 44100.0f, 1, Input::Onsets, {2}, Move::Once, 1.0f, 0.0f, 1.0005, 0x43b93ddc203f2123ull},
    {"LoCut 1 to 0 in the silence", 44100.0f, 16, Input::Onsets, {2}, Move::Once, 1.0f, 0.0f, 0.4, 0x9c864cb02d8a406bull},
    {"LoCut 0 to 1 after an onset", 48000.0f, 16, Input::Onsets, {2}, Move::Once, 0.0f, 1.0f, 1.03, 0x17b77600c201374full},
    {"LoCut 1 to 0 on noise", 96000.0f, 64, Input::Noise, {2}, Move::Once, 1.0f, 0.0f, 0.7, 0x4d1ec1f21786ec83ull},
    // Len and every value once, after an onset and on noise.
    {"Len 0.8 to 0.2 after an onset", 44100.0f, 16, Input::Onsets, {1}, Move::Once, 0.8f, 0.2f, 1.03, 0xa87b41bcb18fedd6ull},
    {"Len 0.2 to 0.8 after an onset at 22.05k", 22050.0f, 7, Input::Onsets, {1}, Move::Once, 0.2f, 0.8f, 1.03, 0xfddfd27f28610e6eull},
    {"Len 0 to 1 on noise at 96k", 96000.0f, 512, Input::Noise, {1}, Move::Once, 0.0f, 1.0f, 1.5, 0x2ec6fa7c3e1551c1ull},
    {"all 1 to 0 after an onset", 44100.0f, 7, Input::Onsets, {-1, 0, 1, 2, 3}, Move::Once, 1.0f, 0.0f, 1.04, 0x5075d6d6ca654be3ull},
    {"all 0.2 to 0.9 after an onset at 48k", 48000.0f, 64, Input::Onsets, {-1, 0, 1, 2, 3}, Move::Once, 0.2f, 0.9f, 1.03, 0x22c05556e4f4ff58ull},
    // Len sawtooths at half a hertz (the snap back and the ramp after it).
    {"Len sawtooth at 0.5 Hz at 22.05k", 22050.0f, 16, Input::Noise, {1}, Move::Saw, 0.2f, 0.8f, 2.0, 0xd7833dd6f22aed60ull},
    {"Len sawtooth at 0.5 Hz at 22.05k, 1-frame calls", 22050.0f, 1, Input::Noise, {1}, Move::Saw, 0.2f, 0.8f, 2.0, 0xc05df1c5407b4c8cull},
    {"Len sawtooth at 0.5 Hz", 44100.0f, 7, Input::Noise, {1}, Move::Saw, 0.2f, 0.8f, 2.0, 0x7b66b4d94f74f7d3ull},
    {"Len sawtooth at 0.5 Hz at 48k", 48000.0f, 16, Input::Noise, {1}, Move::Saw, 0.2f, 0.8f, 2.0, 0x62efce3abb0b376dull},
    {"Len sawtooth at 0.5 Hz at 48k, 512-frame calls", 48000.0f, 512, Input::Noise, {1}, Move::Saw, 0.2f, 0.8f, 2.0, 0x59ce3cdbdbeb001cull},
    {"Len sawtooth at 0.5 Hz at 96k", 96000.0f, 64, Input::Noise, {1}, Move::Saw, 0.2f, 0.8f, 2.0, 0x7de2003683ad483dull},
    {"Len sawtooth 0 to 1 at 0.5 Hz on onsets at 96k", 96000.0f, 16, Input::Onsets, {1}, Move::Saw, 0.0f, 1.0f, 2.0, 0x352f5aeb25144a88ull},
    {"Len sawtooth down at 0.5 Hz at 48k", 48000.0f, 7, Input::Noise, {1}, Move::Saw, 0.8f, 0.2f, 2.0, 0x960deac20801fd94ull},
    // LoCut sawtooths and sines.
    {"LoCut sawtooth at 0.5 Hz", 44100.0f, 16, Input::Noise, {2}, Move::Saw, 0.2f, 0.8f, 2.0, 0xb1864d9173ab0923ull},
    {"LoCut sawtooth 0 to 1 at 0.5 Hz at 22.05k", 22050.0f, 1, Input::Noise, {2}, Move::Saw, 0.0f, 1.0f, 2.0, 0xcc9bd703b861e7adull},
    {"LoCut sawtooth down at 0.5 Hz at 96k", 96000.0f, 64, Input::Noise, {2}, Move::Saw, 1.0f, 0.0f, 2.0, 0xeb05b088ead4b4d5ull},
    {"LoCut sawtooth at 0.5 Hz on onsets at 48k", 48000.0f, 7, Input::Onsets, {2}, Move::Saw, 0.0f, 1.0f, 2.0, 0x4b422e68bc3ae3ffull},
    {"LoCut sine at 3 Hz", 44100.0f, 1, Input::Noise, {2}, Move::Sine, 0.0f, 1.0f, 1.0 / 3.0, 0x13943b32c2cf0f88ull},
    {"LoCut sine at 3 Hz at 22.05k", 22050.0f, 7, Input::Noise, {2}, Move::Sine, 0.0f, 1.0f, 1.0 / 3.0, 0x7f4f363fd0927ceaull},
    {"LoCut sine at 3 Hz at 96k", 96000.0f, 16, Input::Onsets, {2}, Move::Sine, 0.0f, 1.0f, 1.0 / 3.0, 0x0d29c78f4e380c1full},
    {"LoCut sine at 3 Hz at 48k, 512-frame calls", 48000.0f, 512, Input::Noise, {2}, Move::Sine, 0.0f, 1.0f, 1.0 / 3.0, 0x02b186788c83961dull},
    {"Len sine at 3 Hz", 44100.0f, 16, Input::Noise, {1}, Move::Sine, 0.0f, 1.0f, 1.0 / 3.0, 0x7178070d9b370275ull},
    {"Len sine at 3 Hz at 96k", 96000.0f, 7, Input::Onsets, {1}, Move::Sine, 0.2f, 0.8f, 1.0 / 3.0, 0x285118e5fd7a7774ull},
    {"all sine at 3 Hz at 22.05k", 22050.0f, 16, Input::Noise, {-1, 0, 1, 2, 3}, Move::Sine, 0.0f, 1.0f, 1.0 / 3.0, 0x2ecc31f137d6537aull},
    // Jumps every quarter second and ramps.
    {"LoCut jumps every 0.25 s on onsets", 44100.0f, 7, Input::Onsets, {2}, Move::Jumps, 0.0f, 1.0f, 0.25, 0xa8d4c77efd59ee2aull},
    {"LoCut jumps every 0.25 s at 96k", 96000.0f, 1, Input::Noise, {2}, Move::Jumps, 0.0f, 1.0f, 0.25, 0x95aab7c2dda97e25ull},
    {"Len jumps every 0.25 s on onsets at 48k", 48000.0f, 64, Input::Onsets, {1}, Move::Jumps, 0.0f, 1.0f, 0.25, 0x606530386865714bull},
    {"Len jumps every 0.25 s at 22.05k", 22050.0f, 512, Input::Noise, {1}, Move::Jumps, 0.0f, 1.0f, 0.25, 0x395999686cc78067ull},
    {"all jump every 0.25 s on onsets at 22.05k", 22050.0f, 16, Input::Onsets, {-1, 0, 1, 2, 3}, Move::Jumps, 0.0f, 1.0f, 0.25, 0x436e047c214fd744ull},
    {"all jump every 0.25 s at 96k", 96000.0f, 7, Input::Noise, {-1, 0, 1, 2, 3}, Move::Jumps, 0.0f, 1.0f, 0.25, 0x9fc03c76192e682aull},
    {"LoCut ramp down in a second on onsets", 44100.0f, 1, Input::Onsets, {2}, Move::Ramp, 1.0f, 0.0f, 1.0, 0x67a29f8f7e8795b8ull},
    {"Len ramp down in a second at 48k", 48000.0f, 7, Input::Noise, {1}, Move::Ramp, 1.0f, 0.0f, 1.0, 0xd91098aef6ab6caeull},
    {"all ramp up in two seconds at 96k", 96000.0f, 512, Input::Onsets, {-1, 0, 1, 2, 3}, Move::Ramp, 0.0f, 1.0f, 2.0, 0xdf699c93888179e8ull},
};

TEST(QLSpringTimeAutomation, APlayersMovesOnEveryRateAndCallLengthPlayTheLaw)
{
    const char* print = std::getenv("VYR2_PRINT_PINS");
    const bool printing = print && std::strcmp(print, "1") == 0;
    heldlevel::Cache cache;
    for (size_t k = 0; k < sizeof kPlayers / sizeof kPlayers[0]; k += kStride) {
        const Player& p = kPlayers[k];
        double peak = 0.0;
        heldlevel::Visits visits;
        const uint64_t got = play(p, &peak, &visits);
        if (printing)
            std::printf("%s: 0x%016llxull\n", p.name, (unsigned long long)got);
        EXPECT_EQ(got, p.hash) << p.name;
        heldlevel::expectWithinHeld(
            peak, visits,
            [&](const heldlevel::Set& set) {
                Player steady = p;
                steady.call = 16;
                double held = 0.0;
                play(steady, &held, nullptr, &set);
                return held;
            },
            p.name, cache, std::to_string(p.rate) + (p.input == Input::Noise ? " noise" : " onsets"));
    }
}

}  // namespace springautomation
