#pragma once
// Small single-precision helpers shared by the guitar effects: how far their laws reach
// outside 0..1, the one-pole smoothing gain, the LFO phases, the interpolated 1024-point
// sine and the note table.
// All of them are plain arithmetic on their arguments: no allocation, no lock, safe
// on the audio thread.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "QLLib/effects/QLControlRamp.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/foundation/QLWaveTables.h"

namespace qlguitar {

// (float)std::pow(10.0, x) bit for bit, at a fraction of the cost where it can: for |x| up
// to 30, e^(x ln 10) in double lies within a relative 2^-45 of 10^x (the product's two
// roundings times |x ln 10|, and exp's last place), as pow's own result does (its last
// place); where no boundary between two floats' roundings lies within a relative 2^-40 of
// it, both round to the same float. Otherwise (a boundary that near, |x| above 30 or not a
// number) pow itself.
inline float powTenToFloat(double x)
{
    if (x >= -30.0 && x <= 30.0) {
        const double y = std::exp(x * 2.302585092994046);
        const float f = (float)y;
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        const uint32_t downBits = u - 1u, upBits = u + 1u;
        float down, up;
        std::memcpy(&down, &downBits, sizeof down);
        std::memcpy(&up, &upBits, sizeof up);
        // The boundaries halfway to the floats either side (exact in double).
        const double low = 0.5 * ((double)f + (double)down), high = 0.5 * ((double)f + (double)up);
        const double margin = y * 0x1p-40;
        if (y - margin > low && y + margin < high)
            return f;
    }
    return (float)std::pow(10.0, x);
}

// The mix an effect takes for a mix value that is not a number when it keeps no starting
// mix of its own (its gains start at 0): the effect base's own.
constexpr float kDefaultMix = 0.5f;

// The largest gain, in decibels, that a parameter's law may reach: 600 dB, a factor of
// 10^30. Laws that go beyond the usual range extend their lines up to it; past it a
// signal at any usual level would overflow single precision in the stages that follow.
constexpr float kMaxGainDb = 600.0f;

// The widest mix (or stereo width) a cross-fade takes, either way: outside 0..1 the
// cross-fade extrapolates as its law says, and up to 10^30 a usual signal stays finite.
constexpr float kMaxMix = kQLValueReach;

// A mix value as the laws take it: not a number gives the effect's starting mix, and
// the value is held within the reach of kMaxMix (an infinity at the end it points to).
inline float mixValue(float mix, float startingMix, float lowest = -kMaxMix)
{
    return qlClampParam(mix, lowest, kMaxMix, startingMix);
}

// Gain (1 - pole) of the one-pole low-pass y += gain * (x - y) with its -3 dB point at
// fc, for radiansPerHz = 2 pi / sample rate.
inline float onePoleGain(float radiansPerHz, float fc)
{
    const float b = 2.0f - cosf(radiansPerHz * fc);
    float pole = b - sqrtf(b * b - 1.0f);
    if (pole > 1.0f)
        pole = 1.0f;
    if (pole < 0.0f)
        pole = 0.0f;
    return 1.0f - pole;
}

// Brings a phase of two cycles or more down into [1, 2) before the one-cycle-at-a-time
// wrap loops run, so that they end at once: a rate far outside its range would
// otherwise keep them going for millions of rounds, or for ever on a phase that is
// infinite or too large to lose a cycle. The whole cycles go in one exact subtraction,
// so the loop ends on the very value it reaches one cycle at a time. A negative rate
// runs a phase below 0, where no loop wraps it: one below -1 comes up by whole cycles
// into [-1, 0), so that it never strays so far that the rate set back cannot bring it
// home. A phase that is not finite restarts at 0.
inline void dropWholeCycles(float& phase)
{
    if (phase < 2.0f && phase >= -1.0f)
        return;
    if (!std::isfinite(phase))
        phase = 0.0f;
    else if (phase >= 2.0f)
        phase -= floorf(phase) - 1.0f;
    else
        phase -= floorf(phase) + 1.0f;
}

// The library's sine at a phase in cycles (0..1), linearly interpolated between the
// 1024 points. A phase that is not a finite non-negative number reads point 0, so a
// broken rate can never index outside the table.
inline float sineAt(float phase)
{
    float x = phase * 1024.0f;
    if (!(x >= 0.0f && x < 4294967040.0f))
        x = 0.0f;
    const uint32_t i = (uint32_t)x;
    const uint32_t k = i & 1023u;
    return sine[k] + (x - (float)i) * sinestep[k];
}

// Frequency of a note number held to 4..127 (entry note + 36 of the time base's
// table, linearly interpolated). The caller clamps; this only reads.
inline float noteFrequency(const QLSystemInfo& info, float note)
{
    const float p = note + 36.0f;
    const int k = (int)p;
    return info.noteFrequencies[k].frequency + (p - (float)k) * info.noteFrequencies[k].delta;
}

// The series w + 0.333333 w^3 + c w^5 for tan(w), summed as the amps' filters do:
// the two terms first, then w.
inline float seriesTangent(float w, float w2, float w3, float c)
{
    const float w5 = w3 * w2;
    return (w3 * 0.333333f + w5 * c) + w;
}

// One frame of the bilinear one-pole low-pass in the form with one internal value:
// v = norm (x - fb state), output t (v + state), state = v.
inline float bilinearLowpass(float x, float norm, float fb, float t, float& state)
{
    const float v = norm * (x - fb * state);
    const float y = t * (v + state);
    state = v;
    return y;
}

// The amps' input shelf: gain G = 1.059^exponent below a low-pass corner at
// numerator / G (held to 0..sample rate), mixed in with G^2 - 1.
template <class Amp>
inline void designInputShelf(Amp& a, double exponent, float numerator, float sr)
{
    a.inShelfGain = (float)std::pow((double)1.059f, exponent);
    a.inShelfFreq = numerator / a.inShelfGain;
    if (a.inShelfFreq > sr)
        a.inShelfFreq = sr;
    if (a.inShelfFreq < 0.0f)
        a.inShelfFreq = 0.0f;
    a.inShelfMix = a.inShelfGain * a.inShelfGain - 1.0f;
    a.piOverRate = 3.141593f / sr;
    a.inShelfW = a.piOverRate * a.inShelfFreq;
    a.inShelfW2 = a.inShelfW * a.inShelfW;
    a.inShelfW3 = a.inShelfW2 * a.inShelfW;
    a.inShelfT = seriesTangent(a.inShelfW, a.inShelfW2, a.inShelfW3, 0.133333f);
    a.inShelfNorm = 1.0f / (a.inShelfT + 1.0f);
    a.inShelfFb = a.inShelfT - 1.0f;
}

// The amps' output low-pass at `corner` (or the sample rate when lower); this stage's
// series takes pi as 3.14159 and 1.333333 for its fifth-order term.
template <class Amp>
inline void designOutputLowpass(Amp& a, float corner, float sr)
{
    a.lowpassW = (sr < corner ? sr : corner) * (3.14159f / sr);
    a.lowpassW2 = a.lowpassW * a.lowpassW;
    a.lowpassW3 = a.lowpassW2 * a.lowpassW;
    a.lowpassT = seriesTangent(a.lowpassW, a.lowpassW2, a.lowpassW3, 1.333333f);
    a.lowpassNorm = 1.0f / (a.lowpassT + 1.0f);
    a.lowpassFb = a.lowpassT - 1.0f;
}

// The input of a unit that reads the left channel alone, as the effects take it: a sample
// that is not finite (not a number, an infinity) becomes silence before it reaches a state,
// so the unit plays on as if it had been silent (see qlEffectTakeInput). One check of the
// block, four samples at a time; the samples are touched only when it fires.
inline void takeLeftInput(float* left, int frames)
{
    if (frames > 0 && !qlEffectFinite(left, frames))
        qlEffectSilenceNonFinite(left, frames);
}

// Some of a unit's recursive states: n floats from data on.
struct StateSpan {
    float* data;
    int n;
};

// The guard a unit runs once per block, after it: no output sample that is not finite is
// handed out, and when there was one, or one of the states is no longer finite, every
// state starts again from silence (a state that overflowed would otherwise stay so after
// the values that drove it there are set back). False when it had to act.
inline bool keepFinite(float* left, float* right, int frames, std::initializer_list<StateSpan> states)
{
    // Runs of four and more are read four lanes at a time; single states and short runs
    // give one exponent carry each, gathered with an or (its top bit set by a state that
    // is not finite), so that a list of scalars costs a few instructions apiece.
    uint64_t carries = 0;
    bool runsFinite = true;
    for (const StateSpan& s : states) {
        if (s.n >= 4) {
            runsFinite = runsFinite && qlEffectFinite(s.data, s.n);
        } else {
            for (int i = 0; i < s.n; ++i)
                carries |= qlEffectNonFiniteCarry(s.data[i]);
        }
    }
    bool finite = qlEffectHandOut(left, right, frames) && runsFinite && (carries >> 63) == 0u;
    if (!finite)
        for (const StateSpan& s : states)
            for (int i = 0; i < s.n; ++i)
                s.data[i] = 0.0f;
    return finite;
}

// The lighter guard of a unit whose states keep a long memory (an envelope that rings
// for seconds): no output sample that is not finite is handed out, and only a state that
// is no longer finite starts again from silence; every other keeps what it holds. One
// exponent carry per state, gathered with an or; the states are looked at one by one
// only when it fires.
inline void keepFiniteStates(float* left, float* right, int frames, std::initializer_list<StateSpan> states)
{
    uint64_t carries = 0;
    for (const StateSpan& s : states)
        for (int i = 0; i < s.n; ++i)
            carries |= qlEffectNonFiniteCarry(s.data[i]);
    qlEffectHandOut(left, right, frames);
    if ((carries >> 63) != 0u)
        for (const StateSpan& s : states)
            for (int i = 0; i < s.n; ++i)
                s.data[i] = std::isfinite(s.data[i]) ? s.data[i] : 0.0f;
}

// Holds a note to 4..127; a note that is not a number becomes 4.
inline float clampNote(float note)
{
    if (note > 127.0f)
        return 127.0f;
    if (!(note >= 4.0f))
        return 4.0f;
    return note;
}

}  // namespace qlguitar
