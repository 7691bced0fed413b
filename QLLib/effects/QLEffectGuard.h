#pragma once
// The library effects' guards against values no setting in 0..1 gives: a control value
// as the laws take it, whether a block or a set of states holds anything that is not
// finite, and the hand-out of a block in which such samples become silence. An effect
// runs the checks once per block (not per sample) and clears its recursive states when
// one fires, so that a state that overflowed never outlives the values that drove it.
// Plain arithmetic over the caller's memory: no allocation, no lock, safe on the audio
// thread.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "QLLib/foundation/QLConvert.h"

// A control value as the effects' laws take it: not a number gives the fallback (the
// parameter's default), and a magnitude past the reach (kQLValueReach unless a law that
// squares or chains its value needs less; an infinity) acts as that reach with its sign.
// Values inside the reach come back unchanged, bit for bit.
inline float qlEffectValue(float v, float fallback, float reach = kQLValueReach)
{
    return qlClampParam(v, -reach, reach, fallback);
}

// Whether every one of n floats is finite: the largest exponent field, taken as integers
// (a loop the compiler vectorises), is all ones only for an infinity or not a number.
inline bool qlEffectFinite(const float* v, int n)
{
    uint32_t top = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, v + i, 4);
        bits &= 0x7f800000u;
        top = bits > top ? bits : top;
    }
    return top != 0x7f800000u;
}

// Whether every state given (float or double) is finite.
template <class T>
inline bool qlEffectStatesFinite(std::initializer_list<T> states)
{
    for (T x : states)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Whether every value given is finite: one test of a block's worth of scalar states.
template <class... T>
inline bool qlAllFinite(T... v)
{
    return (std::isfinite(v) && ...);
}

// A glide (position and per-sample or per-tick step) whose position is not finite goes to
// its target; the step is dropped with it.
inline void qlSettleGlide(float& value, float& step, float target)
{
    if (!std::isfinite(value) || !std::isfinite(step)) {
        value = target;
        step = 0.0f;
    }
}

// Silence in place of every sample of one channel that is not finite.
inline void qlEffectSilenceNonFinite(float* v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = std::isfinite(v[i]) ? v[i] : 0.0f;
}

// The output hand-out: true when both channels of the block are finite; otherwise their
// samples that are not finite become silence (the caller then clears its states) and false.
inline bool qlEffectHandOut(float* left, float* right, int n)
{
    if (n <= 0 || (qlEffectFinite(left, n) && qlEffectFinite(right, n)))
        return true;
    qlEffectSilenceNonFinite(left, n);
    qlEffectSilenceNonFinite(right, n);
    return false;
}
