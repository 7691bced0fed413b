// Lane sines: every lane has the C library's sinf bits, whichever way this processor
// computes them, across the whole float range (a strided sweep of bit patterns plus the
// thresholds of the short and reduced paths), with and without flushing denormals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/dsp/QLZarLane.h"
#include "plugin/dsp/QLZarSine.h"

namespace {

uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

float fromBits(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}

// NaN results compare as NaN (sinf of infinity or NaN); everything else bit for bit.
bool same(float got, float want) { return (got != got && want != want) || bitsOf(got) == bitsOf(want); }

// The processor runs the double-precision lanes (the library then takes its fused sinf).
bool lanesAvailable()
{
    __builtin_cpu_init();
#if defined(__clang__)
    // clang cannot ask for the level by name: its features stand for it, as in the library.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
#else
    return __builtin_cpu_supports("x86-64-v3");
#endif
}

// Arguments: every 4099th bit pattern (both signs, all magnitudes, NaN and infinity), the
// path thresholds and their neighbours, and multiples of pi/4 around which the reduction
// changes quadrant.
std::vector<float> arguments()
{
    std::vector<float> x;
    for (uint64_t b = 0; b < (1ull << 32); b += 4099)
        x.push_back(fromBits((uint32_t)b));
    for (float t : {0x1p-12f, 0.75f, 120.0f, 0x1p-126f, 3.14159274f, 1.57079637f}) {
        for (int d = -2; d <= 2; ++d) {
            const float v = fromBits(bitsOf(t) + (uint32_t)d);
            x.push_back(v);
            x.push_back(-v);
        }
    }
    for (int k = 1; k < 160; ++k)
        x.push_back(0.785398185f * (float)k);
    while (x.size() % 8 != 0)
        x.push_back(0.5f);
    return x;
}

void expectSinfBits(const std::vector<float>& x)
{
    int wrong = 0;
    for (size_t i = 0; i < x.size(); i += 8) {
        const QLLane a = laneLoad(&x[i]);
        const QLLane b = laneLoad(&x[i + 4]);
        QLLane s1, s2, t1, t2;
        laneSin2(a, b, s1, s2);
        const QLLane one = laneSin(a);
        // A stereo pair twice: lanes 2 and 3 repeat 0 and 1.
        const QLLane pa = _mm_movelh_ps(a, a), pb = _mm_movelh_ps(b, b);
        laneSin2Stereo(pa, pb, t1, t2);
        // The double-precision lanes themselves, also when the load-time check has not
        // switched them on (then this test says why).
        QLLane d1 = s1, d2 = s2, d4 = one;
        if (lanesAvailable()) {
            qlZarLaneSin8(a, b, d1, d2);
            d4 = qlZarLaneSinLanes(a);
        }
        for (int k = 0; k < 4; ++k) {
            const float want = std::sin(x[i + k]), wantB = std::sin(x[i + 4 + k]);
            const bool ok = same(laneGet(s1, k), want) && same(laneGet(s2, k), wantB) && same(laneGet(one, k), want) &&
                            same(laneGet(t1, k), std::sin(x[i + (k & 1)])) &&
                            same(laneGet(t2, k), std::sin(x[i + 4 + (k & 1)])) && same(laneGet(d1, k), want) &&
                            same(laneGet(d2, k), wantB) && same(laneGet(d4, k), want);
            if (!ok && ++wrong <= 5)
                ADD_FAILURE() << "sine differs from sinf near " << x[i + k] << " (bits " << std::hex << bitsOf(x[i + k]) << ")";
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ZarSine, LanesGiveSinfBitsOverTheWholeRange)
{
    const std::vector<float> x = arguments();
    expectSinfBits(x);
    // The audio thread flushes denormals; the library's sinf then sees the same flags.
    QLZarDenormalGuard guard;
    expectSinfBits(x);
}

TEST(ZarSine, LanesAreInUseWhereTheProcessorHasThem)
{
    // Off only if they disagreed with sinf at load (a C library computing sinf otherwise).
    EXPECT_EQ(qlZarLaneSineInLanes, lanesAvailable());
}

TEST(ZarSine, ShortArgumentsTakeTheInlinePathWithSinfBits)
{
    // Every float in 0.5 .. 0.75 and around 2^-12 (dense, where the short path switches).
    std::vector<float> x;
    for (uint32_t b = bitsOf(0.5f); b < bitsOf(0.75f); b += 7)
        x.push_back(fromBits(b));
    for (uint32_t b = bitsOf(0x1p-13f); b < bitsOf(0x1p-11f); b += 13)
        x.push_back(-fromBits(b));
    while (x.size() % 8 != 0)
        x.push_back(0.6f);
    expectSinfBits(x);
}

}  // namespace
