#pragma once
// A player's moves of the direct filter's values on calls of a few frames, rendered and
// hashed: sines of Cutoff and Resonance at a player's pace (0.1 to 3 Hz), a walk and a lone
// jump, over noise, a tone, a low tone and DC, a new value before every call. QLDirectFilterTest pins
// the hashes of these renders.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace directsweeps {

enum Input { kNoise, kTone, kLowTone, kDC, kInputs };
enum Pattern { kCutoff3Hz, kCutoffSlow, kResonance1Hz, kBoth, kWalk, kJump, kPatterns };

// Cutoff and resonance at `t` seconds.
inline void valuesAt(Pattern p, double t, float& cutoff, float& res)
{
    const double turn = 6.283185307179586;
    switch (p) {
    case kCutoff3Hz:  // the whole range at 3 Hz, Resonance 1
        cutoff = (float)(0.5 + 0.5 * std::sin(turn * 3.0 * t)), res = 1.0f;
        break;
    case kCutoffSlow:  // 0.1 Hz at Resonance 0.5
        cutoff = (float)(0.5 + 0.45 * std::sin(turn * 0.1 * t + 1.0)), res = 0.5f;
        break;
    case kResonance1Hz:  // Resonance over 0..1 at 1 Hz, Cutoff 0.5
        cutoff = 0.5f, res = (float)(0.5 + 0.5 * std::sin(turn * t));
        break;
    case kBoth:  // Cutoff at 2 Hz, Resonance at 0.7 Hz
        cutoff = (float)(0.5 + 0.4 * std::sin(turn * 2.0 * t)), res = (float)(0.5 + 0.5 * std::sin(turn * 0.7 * t));
        break;
    case kWalk:  // Cutoff walked up by a half a second, Resonance 1
        cutoff = (float)(0.2 + 0.5 * t), res = 1.0f;
        break;
    default:  // Cutoff jumped from 0.3 to 0.8 half way, Resonance 1
        cutoff = t < 0.15 ? 0.3f : 0.8f, res = 1.0f;
        break;
    }
}

struct Render {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a of every output sample's bits
    float peak = 0.0f;
};

// 0.3 s of the pattern on calls of `call` frames (or, with `held` set, the pair it points
// to held on calls of 64), both channels; the output itself too where `left` and `right`
// are given.
inline Render render(int mode, float rate, Input in, Pattern p, int call, const float* held = nullptr,
                     std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
{
    QLMemoryManager memory;
    QLSystemInfo info(16, &memory, nullptr);
    info.controlPeriod = 16.0f;
    info.controlPeriodInt = 16;
    info.invControlPeriod = 1.0f / 16.0f;
    info.setSampleRate(rate);
    QLDirectFilter fx(info);
    const int frames = (int)(rate * 0.3f);
    std::vector<float> l((size_t)frames), r((size_t)frames);
    uint32_t seed = 7u;
    for (int i = 0; i < frames; ++i) {
        float a = 0.5f, b = 0.5f;
        if (in == kNoise) {
            seed = seed * 1664525u + 1013904223u;
            a = ((float)(seed >> 8) / 8388608.0f - 1.0f) * 0.5f;
            seed = seed * 1664525u + 1013904223u;
            b = ((float)(seed >> 8) / 8388608.0f - 1.0f) * 0.5f;
        } else if (in == kTone || in == kLowTone) {
            a = b = 0.5f * std::sin(6.2831853f * (in == kTone ? 440.0f : 40.0f) * (float)i / rate);
        }
        l[(size_t)i] = a, r[(size_t)i] = b;
    }
    float cutoff, res;
    valuesAt(p, 0.0, cutoff, res);
    if (held)
        cutoff = held[0], res = held[1];
    fx.prepare(mode, cutoff, res);
    const int n = held ? 64 : call;
    for (int at = 0; at < frames; at += n) {
        if (!held)
            valuesAt(p, (double)at / rate, cutoff, res);
        const int k = n < frames - at ? n : frames - at;
        fx.blockprocessWet(l.data() + at, r.data() + at, k, mode, cutoff, res);
    }
    if (left)
        *left = l, *right = r;
    Render out;
    for (const std::vector<float>* v : {&l, &r})
        for (float x : *v) {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int i = 0; i < 4; ++i) {
                out.hash ^= (bits >> (8 * i)) & 0xffu;
                out.hash *= 1099511628211ull;
            }
            out.peak = std::fmax(out.peak, std::fabs(x));
        }
    return out;
}

// The hash of one mode at one rate: every call length of 1 to 15 frames over each input,
// the patterns taken in turn along the call lengths.
inline uint64_t sweepsHash(int mode, float rate, float* peak = nullptr, int* worstCall = nullptr)
{
    uint64_t h = 1469598103934665603ull;
    for (int call = 1; call <= 15; ++call)
        for (int in = 0; in < kInputs; ++in) {
            const Render r = render(mode, rate, (Input)in, (Pattern)((call + in) % kPatterns), call);
            h = (h ^ r.hash) * 1099511628211ull;
            if (peak && r.peak > *peak) {
                *peak = r.peak;
                if (worstCall)
                    *worstCall = call;
            }
        }
    return h;
}

// The loudest any pair of a grid over the values' range (Cutoff in eighths, Resonance in
// halves) plays held, over the inputs.
inline float loudestHeld(int mode, float rate)
{
    float loudest = 0.0f;
    for (int c = 0; c <= 8; ++c)
        for (int q = 0; q <= 2; ++q)
            for (int in = 0; in < kInputs; ++in) {
                const float pair[2] = {(float)c / 8.0f, (float)q / 2.0f};
                loudest = std::fmax(loudest, render(mode, rate, (Input)in, kJump, 64, pair).peak);
            }
    return loudest;
}

}  // namespace directsweeps
