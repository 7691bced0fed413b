#pragma once
// A block's work built twice, for the processor the library is built for and for one with
// AVX, whose three-operand instructions save the register copies that two-operand ones need
// around every step, and run as the processor allows. Both builds run the same operations
// (no fused multiply-add or other change of rounding comes with it), so the output keeps its
// bits either way. Whether the processor has AVX is read as the library loads. No
// allocation, no lock; safe on the audio thread.

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

// Whether the processor runs AVX instructions, read once as the library loads
// (QLInstructionSets.cpp), so that no audio thread's first block takes a guard variable or
// a lock to find out; before it is read it is false, and the baseline build gives the same
// bits.
extern const bool qlMachineHasAvx;
#endif

// Whether the processor runs AVX instructions.
inline bool qlHasAvx()
{
#if defined(__x86_64__) || defined(__i386__)
    return qlMachineHasAvx;
#else
    return false;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// `work()` with everything it calls built for AVX. It hands the upper halves of the vector
// registers back free whatever the build's optimization (a compiler adds that only at its
// higher levels): left in use, every SSE instruction after it, the host's too, runs several
// times slower.
template <class Work>
__attribute__((target("avx"), flatten)) void qlRunWithAvx(const Work& work)
{
    work();
    _mm256_zeroupper();
}
#endif

// `work()` with everything it calls built in one piece for the baseline processor.
template <class Work>
__attribute__((flatten)) void qlRunPlain(const Work& work)
{
    work();
}

// `work()` in the build the processor runs best.
template <class Work>
inline void qlRunFastest(const Work& work)
{
#if defined(__x86_64__) || defined(__i386__)
    if (qlHasAvx()) {
        qlRunWithAvx(work);
        return;
    }
#endif
    qlRunPlain(work);
}
