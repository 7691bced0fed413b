// Accepted by clang at every stage: an AVX2 intrinsic inside a function built for AVX2,
// and inline assembly clang can assemble.
#include <immintrin.h>

__attribute__((target("avx2"))) int sumOfDoubled(const int* p)
{
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    v = _mm256_add_epi32(v, v);
    return _mm256_extract_epi32(v, 0);
}

float atMost4(float x)
{
    asm("minss %1, %0" : "+x"(x) : "xm"(4.0f));
    return x;
}
