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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A control value as the effects' laws take it: not a number gives the fallback (the
// parameter's default), and a magnitude past the reach (kQLValueReach unless a law that
// squares or chains its value needs less; an infinity) acts as that reach with its sign.
// Values inside the reach come back unchanged, bit for bit.
inline float qlEffectValue(float v, float fallback, float reach = kQLValueReach)
{
    return qlClampParam(v, -reach, reach, fallback);
}

// Whether every one of n floats is finite: the exponent field is all ones only for an
// infinity or not a number. Four lanes at a time at any optimisation level (the lanes are
// the compiler's vector type, so no instruction set is assumed), the rest one by one.
inline bool qlEffectFinite(const float* v, int n)
{
    typedef uint32_t QLFiniteLanes __attribute__((vector_size(16)));
    const QLFiniteLanes field = {0x7f800000u, 0x7f800000u, 0x7f800000u, 0x7f800000u};
    QLFiniteLanes hit = {0u, 0u, 0u, 0u};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        QLFiniteLanes x;
        std::memcpy(&x, v + i, sizeof x);
        hit |= (QLFiniteLanes)((x & field) == field);
    }
    uint32_t top = hit[0] | hit[1] | hit[2] | hit[3];
    for (; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, v + i, 4);
        top |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }
    return top == 0u;
}

// Whether every one of n floats of two arrays (a block's two channels, say) is finite, as
// qlEffectFinite of each: four lanes at a time where the processor has them, so that the
// once-per-block check of a short block costs a few instructions per four samples.
inline bool qlEffectPairFinite(const float* a, const float* b, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i field = _mm_set1_epi32(0x7f800000);
    __m128i hit = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(a + i)), field);
        const __m128i y = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(b + i)), field);
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi32(x, field), _mm_cmpeq_epi32(y, field)));
    }
    if (_mm_movemask_epi8(hit) != 0)
        return false;
    if (i == n)
        return true;
#endif
    return qlEffectFinite(a + i, n - i) && qlEffectFinite(b + i, n - i);
}

// Whether every value given is finite, in one test without branches: a product with 0 is
// 0 for a finite value and not a number for an infinity or not a number, so their sum is a
// number only when every value is finite (and no sum of zeros overflows).
template <class T, class... More>
inline bool qlEffectScalarsFinite(T first, More... more)
{
    return std::isfinite(first * T(0) + ((more * T(0)) + ... + T(0)));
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
    if (n <= 0 || qlEffectPairFinite(left, right, n))
        return true;
    qlEffectSilenceNonFinite(left, n);
    qlEffectSilenceNonFinite(right, n);
    return false;
}
