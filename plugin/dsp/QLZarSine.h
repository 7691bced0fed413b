#pragma once
// Single-precision sines of lane vectors, each lane bit for bit the value the C library's
// sinf gives for it.
//
// The filters' saturating stages take several sines per sample. On processors with AVX2
// and FMA the C library (glibc) computes sinf in double precision with fused steps: for
// 2^-12 <= |x| < 0.75 one odd polynomial of x, otherwise a reduction by the nearest
// multiple of pi/2 and one of two polynomials of the remainder (|x| < 2^-12 gives x). These
// lanes run the same steps with the same constants, four lanes to a 256-bit register, and
// call sinf itself for magnitudes of 120 and more, infinities and NaN (the library's slow
// paths). Whether they are used is decided once, when the library loads: on a processor
// with the AVX2 instruction set level, and only if they agree with sinf on a spread of test
// arguments; otherwise every lane calls sinf. Either way the bits are sinf's.
//
// The short path is inline, so that the audio callback's AVX2 build has it in line (the
// baseline build calls it); the full one is in QLZarSine.cpp.
//
// Real time: no allocation, no lock; sinf only on the fallbacks.
#include <immintrin.h>

#include "plugin/dsp/QLZarLane.h"

// True when the lanes are computed in double precision four at a time (set once at load).
extern const bool qlZarLaneSineInLanes;

// Only when qlZarLaneSineInLanes: every path, for any arguments.
QLLane qlZarLaneSin4(QLLane a);
void qlZarLaneSin8(QLLane a, QLLane b, QLLane& sinA, QLLane& sinB);

#if defined(__clang__)
#define QLZAR_SINE_TARGET __attribute__((target("avx2,fma")))
#else
#define QLZAR_SINE_TARGET __attribute__((target("arch=x86-64-v3")))
#endif

// Lanes on the short path (NaN is not): a mask.
QLZAR_SINE_TARGET inline __m128 qlZarSinShortLanes(__m128 y)
{
    const __m128 m = _mm_andnot_ps(_mm_set1_ps(-0.0f), y);
    return _mm_and_ps(_mm_cmpge_ps(m, _mm_set1_ps(0x1p-12f)), _mm_cmplt_ps(m, _mm_set1_ps(0.75f)));
}

// The short path: x + x^3 (s1 + x^2 (s2 + x^2 s3)) in double precision, fused as the
// library fuses it.
QLZAR_SINE_TARGET inline __m128 qlZarSinShort(__m128 y)
{
    const __m256d x = _mm256_cvtps_pd(y);
    const __m256d x2 = _mm256_mul_pd(x, x);
    const __m256d x3 = _mm256_mul_pd(x2, x);
    const __m256d x7 = _mm256_mul_pd(x2, x3);
    const __m256d tail = _mm256_fmadd_pd(x2, _mm256_set1_pd(-0x1.994eb3774cf24p-13), _mm256_set1_pd(0x1.1107605230bc4p-7));
    const __m256d head = _mm256_fmadd_pd(x3, _mm256_set1_pd(-0x1.555545995a603p-3), x);
    return _mm256_cvtpd_ps(_mm256_fmadd_pd(tail, x7, head));
}

QLZAR_SINE_TARGET inline QLLane qlZarLaneSinLanes(QLLane a)
{
    if (_mm_movemask_ps(qlZarSinShortLanes(a)) == 0xf)
        return qlZarSinShort(a);
    return qlZarLaneSin4(a);
}

QLZAR_SINE_TARGET inline void qlZarLaneSinLanes2(QLLane a, QLLane b, QLLane& sinA, QLLane& sinB)
{
    if (_mm_movemask_ps(_mm_and_ps(qlZarSinShortLanes(a), qlZarSinShortLanes(b))) == 0xf) {
        sinA = qlZarSinShort(a);
        sinB = qlZarSinShort(b);
        return;
    }
    qlZarLaneSin8(a, b, sinA, sinB);
}

// sinf of each lane.
QLZAR_INLINE QLLane laneSin(QLLane a)
{
    if (qlZarLaneSineInLanes)
        return qlZarLaneSinLanes(a);
    alignas(16) float x[4];
    _mm_store_ps(x, a);
    for (int i = 0; i < 4; ++i)
        x[i] = std::sin(x[i]);
    return _mm_load_ps(x);
}

// sinf of each lane of a and of b.
QLZAR_INLINE void laneSin2(QLLane a, QLLane b, QLLane& sinA, QLLane& sinB)
{
    if (qlZarLaneSineInLanes) {
        qlZarLaneSinLanes2(a, b, sinA, sinB);
        return;
    }
    sinA = laneSin(a);
    sinB = laneSin(b);
}

// sinf of lanes 0 and 1 of a and of b, for vectors whose lanes 2 and 3 repeat lanes 0 and
// 1 (one stereo pair twice): the results repeat them the same way. Four sines, not eight.
QLZAR_INLINE void laneSin2Stereo(QLLane a, QLLane b, QLLane& sinA, QLLane& sinB)
{
    const QLLane s = laneSin(_mm_movelh_ps(a, b));  // (sin a0, sin a1, sin b0, sin b1)
    sinA = _mm_movelh_ps(s, s);
    sinB = _mm_movehl_ps(s, s);
}
