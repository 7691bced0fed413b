#pragma once
// Four-lane float arithmetic for the filter types: one SSE register per lane vector
// (lanes 0 and 2 carry the left channel, lanes 1 and 3 the right one).
//
// QLLane is the compiler's 128-bit float vector, so +, -, * and / work lane by lane
// (also with a float on either side, which is broadcast). The build never contracts a
// product and a sum into one fused operation; laneFmadd is the only fused multiply-add
// and is used only where a step is specified as fused. Stored state that other code
// reads (output taps) is kept as QLLaneVector and converted with laneLoad/laneStore.
//
// Everything here is inline, allocates nothing and takes no lock.
#include <cmath>
#include <xmmintrin.h>

#include "plugin/engine/QLZarEngineState.h"

using QLLane = __m128;

// The per-sample steps of the filters and the drive are always inlined into the audio
// callback's loop: no call per sample, and the processor sees the independent
// recursions of one sample side by side.
#define QLZAR_INLINE inline __attribute__((always_inline))

inline QLLane laneZero() { return _mm_setzero_ps(); }
inline QLLane laneSet(float v) { return _mm_set1_ps(v); }
inline QLLane laneSet(float l0, float l1, float l2, float l3) { return _mm_setr_ps(l0, l1, l2, l3); }
// A stereo sample as a lane vector: (left, right, left, right).
inline QLLane laneStereo(float left, float right) { return _mm_setr_ps(left, right, left, right); }
// A coefficient of the vowel bank: formant 1 in lanes 0 and 1, formant 2 in lanes 2 and 3.
inline QLLane laneFormants(float f1, float f2) { return _mm_setr_ps(f1, f1, f2, f2); }

inline QLLane laneLoad(const QLLaneVector& v) { return _mm_load_ps(v.lane); }
inline QLLane laneLoad(const float* p) { return _mm_loadu_ps(p); }
inline void laneStore(QLLaneVector& v, QLLane x) { _mm_store_ps(v.lane, x); }
inline float laneGet(QLLane x, int i)
{
    alignas(16) float f[4];
    _mm_store_ps(f, x);
    return f[i];
}

inline QLLane laneMin(QLLane a, QLLane b) { return _mm_min_ps(a, b); }
inline QLLane laneMax(QLLane a, QLLane b) { return _mm_max_ps(a, b); }
inline QLLane laneAbs(QLLane a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
// lo <= result <= hi; a value exactly at a bound stays as it is.
inline QLLane laneClamp(QLLane a, float lo, float hi) { return _mm_min_ps(_mm_max_ps(a, _mm_set1_ps(lo)), _mm_set1_ps(hi)); }

// Comparison masks and a lane-wise choice: mask ? a : b.
inline QLLane laneGt(QLLane a, QLLane b) { return _mm_cmpgt_ps(a, b); }
inline QLLane laneLe(QLLane a, QLLane b) { return _mm_cmple_ps(a, b); }
inline QLLane laneSelect(QLLane mask, QLLane a, QLLane b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// a * b + c rounded once, per lane.
inline QLLane laneFmadd(QLLane a, QLLane b, QLLane c)
{
    alignas(16) float x[4], y[4], z[4];
    _mm_store_ps(x, a);
    _mm_store_ps(y, b);
    _mm_store_ps(z, c);
    for (int i = 0; i < 4; ++i)
        x[i] = std::fma(x[i], y[i], z[i]);
    return _mm_load_ps(x);
}

// Single-precision sine per lane.
inline QLLane laneSin(QLLane a)
{
    alignas(16) float x[4];
    _mm_store_ps(x, a);
    for (int i = 0; i < 4; ++i)
        x[i] = std::sin(x[i]);
    return _mm_load_ps(x);
}

// Flushes denormal results and operands to zero while it lives (the audio thread holds
// one for a block), so decaying filter states cost no more than silence. Restores the
// previous control word on destruction.
class QLZarDenormalGuard {
public:
    QLZarDenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~QLZarDenormalGuard() { _mm_setcsr(saved_); }
    QLZarDenormalGuard(const QLZarDenormalGuard&) = delete;
    QLZarDenormalGuard& operator=(const QLZarDenormalGuard&) = delete;

private:
    unsigned int saved_;
};
