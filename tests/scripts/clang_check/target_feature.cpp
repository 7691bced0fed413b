// An AVX2 intrinsic in a function built for the baseline instruction set: clang's syntax
// pass accepts it, its code generation refuses to inline the intrinsic.
#include <immintrin.h>

int sumOfDoubled(const int* p)
{
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    v = _mm256_add_epi32(v, v);
    return _mm256_extract_epi32(v, 0);
}
