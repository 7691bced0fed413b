#pragma once
// Four-lane float arithmetic for the filter types: one SSE register per lane vector
// (lanes 0 and 2 carry the left channel, lanes 1 and 3 the right one).
//
// QLLane is the compiler's 128-bit float vector, so +, -, * and / work lane by lane
// (also with a float on either side, which is broadcast). The build never contracts a
// product and a sum into one fused operation; laneFmadd is the only fused multiply-add,
// so a step that is meant to round its product and sum once says so by name, and every
// other step rounds each operation on its own. Stored state that other code
// reads (output taps) is kept as QLLaneVector and converted with laneLoad/laneStore.
//
// Everything here is inline, allocates nothing and takes no lock.
#include <cmath>
#include <xmmintrin.h>
#include "plugin/dsp/QLZarFloatMode.h"

using QLLane = __m128;

// Four floats processed in lock step, as stored state: lanes 0 and 2 carry the left
// channel, 1 and 3 the right one.
struct alignas(16) QLLaneVector {
    float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The per-sample steps of the filters and the drive are always inlined into the audio
// callback's loop: no call per sample, and the processor sees the independent
// recursions of one sample side by side.
#define QLZAR_INLINE inline __attribute__((always_inline))
// The same for a lambda that runs a per-sample step (written after its parameter list).
#define QLZAR_LAMBDA_INLINE __attribute__((always_inline))

// The audio callback (every per-sample step is inlined into it) and the control-tick steps
// are built twice on x86-64: for the baseline instruction set and for processors with AVX2
// and FMA (three-operand forms, fewer register copies); the loader picks one when the
// library loads. The compiler never contracts or reassociates, so both give the same bits.
// (An AVX-512 build was no faster here, and slower for the knee clipper's blends.)
// QLZAR_AUDIO_BASELINE_ONLY builds one baseline function instead (the thread sanitizer
// cannot follow the loader's choice, and a test compares that build with the other).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(QLZAR_AUDIO_BASELINE_ONLY)
#define QLZAR_AUDIO_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QLZAR_AUDIO_CLONES
#endif

QLZAR_INLINE QLLane laneZero() { return _mm_setzero_ps(); }
QLZAR_INLINE QLLane laneSet(float v) { return _mm_set1_ps(v); }
QLZAR_INLINE QLLane laneSet(float l0, float l1, float l2, float l3) { return _mm_setr_ps(l0, l1, l2, l3); }
// A stereo sample as a lane vector: (left, right, left, right).
QLZAR_INLINE QLLane laneStereo(float left, float right) { return _mm_setr_ps(left, right, left, right); }
// A coefficient of the vowel bank: formant 1 in lanes 0 and 1, formant 2 in lanes 2 and 3.
QLZAR_INLINE QLLane laneFormants(float f1, float f2) { return _mm_setr_ps(f1, f1, f2, f2); }

QLZAR_INLINE QLLane laneLoad(const QLLaneVector& v) { return _mm_load_ps(v.lane); }
QLZAR_INLINE QLLane laneLoad(const float* p) { return _mm_loadu_ps(p); }
QLZAR_INLINE void laneStore(QLLaneVector& v, QLLane x) { _mm_store_ps(v.lane, x); }
QLZAR_INLINE float laneGet(QLLane x, int i)
{
    alignas(16) float f[4];
    _mm_store_ps(f, x);
    return f[i];
}

QLZAR_INLINE QLLane laneMin(QLLane a, QLLane b) { return _mm_min_ps(a, b); }
QLZAR_INLINE QLLane laneMax(QLLane a, QLLane b) { return _mm_max_ps(a, b); }
QLZAR_INLINE QLLane laneAbs(QLLane a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
// lo <= result <= hi; a value exactly at a bound stays as it is.
QLZAR_INLINE QLLane laneClamp(QLLane a, float lo, float hi) { return _mm_min_ps(_mm_max_ps(a, _mm_set1_ps(lo)), _mm_set1_ps(hi)); }

// Comparison masks and a lane-wise choice: mask ? a : b.
QLZAR_INLINE QLLane laneGt(QLLane a, QLLane b) { return _mm_cmpgt_ps(a, b); }
QLZAR_INLINE QLLane laneLe(QLLane a, QLLane b) { return _mm_cmple_ps(a, b); }
QLZAR_INLINE QLLane laneSelect(QLLane mask, QLLane a, QLLane b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// a * b + c rounded once, per lane.
QLZAR_INLINE QLLane laneFmadd(QLLane a, QLLane b, QLLane c)
{
    alignas(16) float x[4], y[4], z[4];
    _mm_store_ps(x, a);
    _mm_store_ps(y, b);
    _mm_store_ps(z, c);
    for (int i = 0; i < 4; ++i)
        x[i] = std::fma(x[i], y[i], z[i]);
    return _mm_load_ps(x);
}

// Rounds to nearest and flushes denormal results and operands to zero while it lives (the
// audio thread holds one for a block), so decaying filter states cost no more than silence
// and the caller's rounding mode changes no sample. Restores the previous modes on
// destruction.
class QLZarDenormalGuard : private QLZarFloatMode {
public:
    QLZarDenormalGuard() : QLZarFloatMode(true) {}
};
