// Lane sines with sinf's bits: the library's steps for |x| < 120 in double precision, four
// lanes to a 256-bit register, with the products and sums fused exactly where the library
// fuses them on this kind of processor. See QLZarSine.h.
//
// Real time: no allocation, no lock.
#include "plugin/dsp/QLZarSine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The reduction: n = nearest integer to x 2 / pi (taken from x 2^24 2 / pi truncated, plus
// 2^23, shifted down by 24), r = x - n pi / 2 fused.
constexpr double kTwoOverPiScaled = 0x1.45f306dc9c883p+23;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
// Sine polynomial r + r^3 (s1 + r^2 (s2 + r^2 s3)) for even n, cosine polynomial
// c0 + r^2 c1 + r^4 c2 + r^6 (c3 + r^2 c4) for odd n; n & 2 negates the argument of the
// sine and every coefficient of the cosine.
constexpr double kS1 = -0x1.555545995a603p-3;
constexpr double kS2 = 0x1.1107605230bc4p-7;
constexpr double kS3 = -0x1.994eb3774cf24p-13;
constexpr double kC0 = 0x1p+0;
constexpr double kC1 = -0x1.ffffffd0c621cp-2;
constexpr double kC2 = 0x1.55553e1068f19p-5;
constexpr double kC3 = -0x1.6c087e89a359dp-10;
constexpr double kC4 = 0x1.99343027bf8c3p-16;

QLZAR_SINE_TARGET inline __m256d coef(__m256d signBit, double c) { return _mm256_xor_pd(_mm256_set1_pd(c), signBit); }

// Four sines in double precision, as floats; lanes flagged in *slow (bit k for lane k)
// hold nothing useful and take sinf.
QLZAR_SINE_TARGET inline __m128 sinLanes(__m128 y, int* slow)
{
    const __m128i bits = _mm_castps_si128(y);
    const __m128i top = _mm_and_si128(_mm_srli_epi32(bits, 20), _mm_set1_epi32(0x7ff));
    // |y| < 2^-12: sinf returns y itself. |y| >= 120, infinities and NaN: the slow paths.
    const __m128i tiny = _mm_cmplt_epi32(top, _mm_set1_epi32(0x398));
    const __m128i large = _mm_cmpgt_epi32(top, _mm_set1_epi32(0x42e));
    *slow = _mm_movemask_ps(_mm_castsi128_ps(large));

    const __m256d x = _mm256_cvtps_pd(y);
    __m128i n = _mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(kTwoOverPiScaled)));
    n = _mm_srai_epi32(_mm_add_epi32(n, _mm_set1_epi32(0x800000)), 24);
    const __m256d r = _mm256_fnmadd_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(kHalfPi), x);
    const __m256d r2 = _mm256_mul_pd(r, r);

    // Lane masks of n & 1 and n & 2, widened to 64 bits.
    const __m256d odd = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(
        _mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(1)), _mm_set1_epi32(1))));
    const __m256d negate = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(
        _mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(2)), _mm_set1_epi32(2))));
    const __m256d signBit = _mm256_and_pd(negate, _mm256_set1_pd(-0.0));

    // Even n: the sine polynomial of +-r.
    const __m256d rs = _mm256_mul_pd(r, _mm256_blendv_pd(_mm256_set1_pd(1.0), _mm256_set1_pd(-1.0), negate));
    const __m256d r3 = _mm256_mul_pd(r2, rs);
    const __m256d r7 = _mm256_mul_pd(r2, r3);
    const __m256d sTail = _mm256_fmadd_pd(r2, _mm256_set1_pd(kS3), _mm256_set1_pd(kS2));
    const __m256d sHead = _mm256_fmadd_pd(r3, _mm256_set1_pd(kS1), rs);
    const __m256d sinPoly = _mm256_fmadd_pd(sTail, r7, sHead);

    // Odd n: the cosine polynomial, its coefficients negated for n & 2.
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d cHead = _mm256_fmadd_pd(r2, coef(signBit, kC1), coef(signBit, kC0));
    const __m256d cTail = _mm256_fmadd_pd(r2, coef(signBit, kC4), coef(signBit, kC3));
    const __m256d r6 = _mm256_mul_pd(r2, r4);
    const __m256d cMid = _mm256_fmadd_pd(r4, coef(signBit, kC2), cHead);
    const __m256d cosPoly = _mm256_fmadd_pd(cTail, r6, cMid);

    const __m128 s = _mm256_cvtpd_ps(_mm256_blendv_pd(sinPoly, cosPoly, odd));
    return _mm_blendv_ps(s, y, _mm_castsi128_ps(tiny));
}

QLZAR_SINE_TARGET inline __m128 withSlowLanes(__m128 s, __m128 y, int slow)
{
    alignas(16) float out[4], in[4];
    _mm_store_ps(out, s);
    _mm_store_ps(in, y);
    for (int k = 0; k < 4; ++k)
        if (slow & (1 << k))
            out[k] = std::sin(in[k]);
    return _mm_load_ps(out);
}

bool sameBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
}

}  // namespace

QLZAR_SINE_TARGET QLLane qlZarLaneSin4(QLLane a)
{
    int slow;
    const __m128 s = sinLanes(a, &slow);
    return slow ? withSlowLanes(s, a, slow) : s;
}

QLZAR_SINE_TARGET void qlZarLaneSin8(QLLane a, QLLane b, QLLane& sinA, QLLane& sinB)
{
    int slowA, slowB;
    const __m128 sa = sinLanes(a, &slowA);
    const __m128 sb = sinLanes(b, &slowB);
    sinA = slowA ? withSlowLanes(sa, a, slowA) : sa;
    sinB = slowB ? withSlowLanes(sb, b, slowB) : sb;
}

namespace {

// Only where the library takes its fused path, and only if the lanes agree with it on
// arguments across the fast range: both signs, every quadrant, the thresholds, and the
// slow paths around them.
bool lanesAgree()
{
    __builtin_cpu_init();
#if defined(__clang__)
    // clang (the sanitizer and fuzz builds) cannot ask for the level by name: the level's
    // vector, fused and bit-manipulation features stand for it.
    const bool level3 = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
    const bool level3 = __builtin_cpu_supports("x86-64-v3");
#endif
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma") || !level3)
        return false;
    alignas(16) float x[4];
    int k = 0;
    // Each argument alone (in all four lanes), on the short path where it applies, and in
    // groups of four mixed ones.
    auto check = [&](float v) {
        const float one = std::sin(v);
        const __m128 y = _mm_set1_ps(v);
        if (!sameBits(laneGet(qlZarLaneSin4(y), 0), one))
            return false;
        if (_mm_movemask_ps(qlZarSinShortLanes(y)) == 0xf && !sameBits(laneGet(qlZarSinShort(y), 0), one))
            return false;
        x[k++] = v;
        if (k < 4)
            return true;
        k = 0;
        QLLane s, t;
        qlZarLaneSin8(_mm_load_ps(x), y, s, t);
        for (int i = 0; i < 4; ++i)
            if (!sameBits(laneGet(s, i), std::sin(x[i])) || !sameBits(laneGet(t, i), one))
                return false;
        return true;
    };
    const float edges[] = {0.0f, 0x1p-12f, 0x1.fffffep-13f, 0.75f, 0x1.7ffffep-1f, 0.785398185f,
                           119.999992f, 120.0f, 1e6f, 1e-30f, 1.5707964f, 3.14159274f, 4.71238899f};
    for (float e : edges)
        if (!check(e) || !check(-e))
            return false;
    uint32_t seed = 1;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Magnitudes from 2^-12 to about 128, evenly over the exponent.
        const float m = std::ldexp(1.0f + (float)(seed >> 9) * 0x1p-23f, (int)(seed % 20u) - 13);
        if (!check((seed & 0x100u) ? -m : m))
            return false;
    }
    return true;
}

}  // namespace

const bool qlZarLaneSineInLanes = lanesAgree();

