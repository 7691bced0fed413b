#pragma once
// The delays' once-per-block guards on top of the effects' own (QLEffectGuard.h): an
// input sample that is no number enters no line or state, and the slots of a ring that a
// block wrote are checked without reading the rest of the ring. Plain arithmetic over the
// caller's memory: no allocation, no lock, safe on the audio thread.
#include <cstdint>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How many of the last samples a loop stored are read back one at a time (their stores
// may not have reached the cache yet).
constexpr int kQLRecentStores = 4;

// Whether both channels of a block the caller wrote long ago (a host's input) are finite,
// in one pass: adding one unit to a sample's exponent field carries into the sign bit only
// for the largest exponent (an infinity, not a number); the carries are gathered with an
// or, four samples of each channel at a time, without a branch.
inline bool qlBlockFinite(const float* left, const float* right, int frames)
{
    uint32_t carry = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i field = _mm_set1_epi32(0x7f800000);
    const __m128i unit = _mm_set1_epi32(0x00800000);
    __m128i any = _mm_setzero_si128();
    for (; i + 4 <= frames; i += 4) {
        const __m128i a = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(left + i)), field);
        const __m128i b = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(right + i)), field);
        any = _mm_or_si128(any, _mm_or_si128(_mm_add_epi32(a, unit), _mm_add_epi32(b, unit)));
    }
    carry = _mm_movemask_ps(_mm_castsi128_ps(any)) != 0 ? 0x80000000u : 0u;
#endif
    for (; i < frames; ++i) {
        uint32_t a, b;
        std::memcpy(&a, left + i, 4);
        std::memcpy(&b, right + i, 4);
        carry |= ((a & 0x7f800000u) + 0x00800000u) | ((b & 0x7f800000u) + 0x00800000u);
    }
    return (carry & 0x80000000u) == 0;
}

// Whether n floats that a loop has just stored one at a time are finite. A load of four
// at once waits for those stores to reach the cache when it meets one still on its way
// (it cannot be served from several of them), which would cost more than the check: the
// older samples are read four at a time, the last few (whose stores may still be on
// their way) one at a time, and x - x (0 for a finite x, not a number otherwise) is
// gathered with an or.
inline bool qlWrittenFinite(const float* v, int n)
{
#if defined(__SSE2__)
    __m128 any = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 + kQLRecentStores <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(v + i);
        any = _mm_or_ps(any, _mm_sub_ps(a, a));
    }
    for (; i < n; ++i) {
        const __m128 a = _mm_load_ss(v + i);
        any = _mm_or_ps(any, _mm_sub_ss(a, a));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(any), _mm_setzero_si128())) == 0xffff;
#else
    uint32_t carry = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, v + i, 4);
        carry |= (b & 0x7f800000u) + 0x00800000u;
    }
    return (carry & 0x80000000u) == 0;
#endif
}

// Both channels of a block just written, as qlWrittenFinite does it.
inline bool qlWrittenPairFinite(const float* left, const float* right, int n)
{
#if defined(__SSE2__)
    __m128 any0 = _mm_setzero_ps(), any1 = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 + kQLRecentStores <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(left + i), b = _mm_loadu_ps(right + i);
        any0 = _mm_or_ps(any0, _mm_sub_ps(a, a));
        any1 = _mm_or_ps(any1, _mm_sub_ps(b, b));
    }
    for (; i < n; ++i) {
        const __m128 a = _mm_load_ss(left + i), b = _mm_load_ss(right + i);
        any0 = _mm_or_ps(any0, _mm_sub_ss(a, a));
        any1 = _mm_or_ps(any1, _mm_sub_ss(b, b));
    }
    const __m128i zero = _mm_cmpeq_epi32(_mm_castps_si128(_mm_or_ps(any0, any1)), _mm_setzero_si128());
    return _mm_movemask_epi8(zero) == 0xffff;
#else
    return qlWrittenFinite(left, n) && qlWrittenFinite(right, n);
#endif
}

// The hand-out of a block: true when both channels are finite; otherwise their samples that
// are not finite become silence and false (the caller then lets its states go).
inline bool qlHandOutBlock(float* left, float* right, int frames)
{
    if (qlWrittenPairFinite(left, right, frames))
        return true;
    qlEffectSilenceNonFinite(left, frames);
    qlEffectSilenceNonFinite(right, frames);
    return false;
}

// Every input sample that is not finite (not a number, an infinity) becomes silence before
// the block reaches a line or a state, so that the delays keep what they hold and go on as
// if the sample had been silent; finite samples, however loud, stay as they are. One check
// of the block; the samples are touched only when it fires.
inline void qlTakeInput(float* left, float* right, int frames)
{
    if (qlBlockFinite(left, right, frames))
        return;
    qlEffectSilenceNonFinite(left, frames);
    qlEffectSilenceNonFinite(right, frames);
}

// Whether n floats are finite, as qlWrittenFinite checks them.
inline bool qlSlotsFinite(const float* v, int n) { return qlWrittenFinite(v, n); }

// The sign bit of the result is set when v is not finite: one added to the exponent field
// carries into it only when the field is all ones. A float's carry moves to the top.
inline uint64_t qlNonFiniteCarry(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return (uint64_t)((b & 0x7f800000u) + 0x00800000u) << 32;
}

inline uint64_t qlNonFiniteCarry(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return (b & 0x7ff0000000000000ull) + 0x0010000000000000ull;
}

// Whether every float or double given is finite, in one test: their carries are gathered
// with an or, which the compiler pairs up as a tree, so the test waits on no chain of
// additions (a sum of products with 0 would add one after the other).
template <class... T>
inline bool qlScalarsFinite(T... v)
{
    return ((qlNonFiniteCarry(v) | ...) >> 63) == 0u;
}

// Whether the `frames` slots of a ring of n slots written from w0 on (wrapping at n) are
// all finite.
inline bool qlRingSlotsFinite(const float* ring, unsigned int w0, unsigned int n, int frames)
{
    if (frames <= 0 || n == 0)
        return true;
    if ((unsigned int)frames >= n || w0 >= n)
        return qlSlotsFinite(ring, (int)n);
    const unsigned int first = n - w0 < (unsigned int)frames ? n - w0 : (unsigned int)frames;
    return qlSlotsFinite(ring + w0, (int)first) && qlSlotsFinite(ring, frames - (int)first);
}

// Whether the `frames` slots written from w0 on (wrapping at n) of two rings of n slots
// written together (a stereo pair) are all finite, in one pass where they do not wrap.
inline bool qlRingPairFinite(const float* a, const float* b, unsigned int w0, unsigned int n, int frames);

// The same for a pair whose rings keep write positions and lengths of their own (in step
// as a rule: then in one pass).
inline bool qlRingPairFinite(const float* a, unsigned int wa, unsigned int na, const float* b, unsigned int wb,
                             unsigned int nb, int frames)
{
    if (wa == wb && na == nb)
        return qlRingPairFinite(a, b, wa, na, frames);
    return qlRingSlotsFinite(a, wa, na, frames) && qlRingSlotsFinite(b, wb, nb, frames);
}

inline bool qlRingPairFinite(const float* a, const float* b, unsigned int w0, unsigned int n, int frames)
{
    if (frames <= 0 || n == 0)
        return true;
    if ((unsigned int)frames >= n || w0 >= n)
        return qlWrittenPairFinite(a, b, (int)n);
    const unsigned int first = n - w0 < (unsigned int)frames ? n - w0 : (unsigned int)frames;
    return qlWrittenPairFinite(a + w0, b + w0, (int)first) && qlWrittenPairFinite(a, b, frames - (int)first);
}
