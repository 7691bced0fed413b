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

// The sign bit of the result is set when v is not finite: one added to the exponent field
// carries into it only when the field is all ones. A float's carry moves to the top.
inline uint64_t qlEffectNonFiniteCarry(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return (uint64_t)((b & 0x7f800000u) + 0x00800000u) << 32;
}

inline uint64_t qlEffectNonFiniteCarry(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return (b & 0x7ff0000000000000ull) + 0x0010000000000000ull;
}

// Whether every float or double given is finite, in one test without branches: their
// carries are gathered with an or, which the compiler pairs up as a tree, so the test
// waits on no chain of additions.
template <class... T>
inline bool qlEffectScalarsFinite(T... v)
{
    return ((qlEffectNonFiniteCarry(v) | ...) >> 63) == 0u;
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

#if defined(__SSE2__)
// Whether every lane gathered from x - x with an or is a zero: x - x is +0 for a finite x
// rounding to nearest, up or toward zero, -0 rounding down (a host may leave the processor
// so), and not a number for an infinity or not a number. The sign is dropped, so that every
// rounding mode, flush-to-zero and denormals-are-zero answer alike.
inline bool qlGatheredZero(__m128 any)
{
    const __m128i bits = _mm_castps_si128(_mm_andnot_ps(_mm_set1_ps(-0.0f), any));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) == 0xffff;
}

// The same of two doubles' lanes, and of the low two lanes of four floats.
inline bool qlGatheredZero(__m128d any)
{
    const __m128i bits = _mm_castpd_si128(_mm_andnot_pd(_mm_set1_pd(-0.0), any));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) == 0xffff;
}

inline bool qlGatheredZeroLow(__m128 any)
{
    const __m128i bits = _mm_castps_si128(_mm_andnot_ps(_mm_set1_ps(-0.0f), any));
    return (_mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) & 0xff) == 0xff;
}
#endif

// How many of the last samples a loop stored are read back one at a time.
constexpr int kQLEffectRecentStores = 4;

// Whether n floats of each run given, just stored by a loop one at a time (a block's two
// channels and the line slots written with them, say), are finite: one pass, one answer.
// A load of four at once waits for those stores to reach the cache when it meets one still
// on its way (it cannot be served from several of them), which would cost more than the
// check: the older samples are read four at a time, the last few one at a time, and
// x - x (a zero for a finite x, not a number otherwise) is gathered with an or.
template <class... Run>
inline bool qlEffectWrittenRunsFinite(int n, const Run*... runs)
{
#if defined(__SSE2__)
    __m128 any = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 + kQLEffectRecentStores <= n; i += 4)
        ((any = _mm_or_ps(any, _mm_sub_ps(_mm_loadu_ps(runs + i), _mm_loadu_ps(runs + i)))), ...);
    for (; i < n; ++i)
        ((any = _mm_or_ps(any, _mm_sub_ss(_mm_load_ss(runs + i), _mm_load_ss(runs + i)))), ...);
    return qlGatheredZero(any);
#else
    return (qlEffectFinite(runs, n) && ...);
#endif
}

// One run just written, and both channels of a block just written.
inline bool qlEffectWrittenFinite(const float* v, int n) { return qlEffectWrittenRunsFinite(n, v); }

inline bool qlEffectWrittenPairFinite(const float* left, const float* right, int n)
{
    return qlEffectWrittenRunsFinite(n, left, right);
}

// The input of a block as the effects take it: every sample that is not finite (not a
// number, an infinity) becomes silence before the block reaches a line or a state, so
// that an effect keeps what it holds and goes on as if the sample had been silent; finite
// samples, however loud, stay as they are. One check of the block (the host wrote it long
// ago, so four samples at a time); the samples are touched only when it fires.
inline void qlEffectTakeInput(float* left, float* right, int n)
{
    if (n <= 0 || qlEffectPairFinite(left, right, n))
        return;
    qlEffectSilenceNonFinite(left, n);
    qlEffectSilenceNonFinite(right, n);
}

// The output hand-out: true when both channels of the block are finite; otherwise their
// samples that are not finite become silence (the caller then clears its states) and false.
inline bool qlEffectHandOut(float* left, float* right, int n)
{
    if (n <= 0 || qlEffectWrittenPairFinite(left, right, n))
        return true;
    qlEffectSilenceNonFinite(left, n);
    qlEffectSilenceNonFinite(right, n);
    return false;
}
