#pragma once
// Four float lanes for the filters' per-sample loops: the stereo channels, or the
// parallel stages of a network, side by side. Every operation is the lane-wise IEEE
// single-precision one (no fused multiply-add), so a stage computed in a lane gives the
// same bits as the scalar code. Plain arithmetic, safe on the audio thread.
#include "QLLib/filters/QLChamberlinStage.h"

typedef float QLLanes __attribute__((vector_size(16)));
typedef int QLLaneInts __attribute__((vector_size(16)));

inline QLLanes qlSplat(float a) { return QLLanes{a, a, a, a}; }

// Lanes 2, 3, 0, 1 and 1, 0, 3, 2 and 0, 1, 0, 1 and 0, 2, 0, 2.
#if defined(__clang__)
inline QLLanes qlSwapHalves(QLLanes v) { return __builtin_shufflevector(v, v, 2, 3, 0, 1); }
inline QLLanes qlSwapPairs(QLLanes v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2); }
inline QLLanes qlLowTwice(QLLanes v) { return __builtin_shufflevector(v, v, 0, 1, 0, 1); }
inline QLLanes qlEvenLanes(QLLanes v) { return __builtin_shufflevector(v, v, 0, 2, 0, 2); }
#else
inline QLLanes qlSwapHalves(QLLanes v) { return __builtin_shuffle(v, QLLaneInts{2, 3, 0, 1}); }
inline QLLanes qlSwapPairs(QLLanes v) { return __builtin_shuffle(v, QLLaneInts{1, 0, 3, 2}); }
inline QLLanes qlLowTwice(QLLanes v) { return __builtin_shuffle(v, QLLaneInts{0, 1, 0, 1}); }
inline QLLanes qlEvenLanes(QLLanes v) { return __builtin_shuffle(v, QLLaneInts{0, 2, 0, 2}); }
#endif

inline QLLanes qlAbs(QLLanes v) { return (QLLanes)((QLLaneInts)v & 0x7fffffff); }

// Lanes whose exponent bits are all zero (zero or subnormal) become +0.
inline QLLanes qlFlushSubnormal(QLLanes v)
{
    const QLLaneInts bits = (QLLaneInts)v;
    return (QLLanes)(bits & ((bits & 0x7f800000) != 0));
}

// a < b ? a : b and a > b ? a : b, lane by lane (a NaN in either lane gives b). The SSE
// forms are these very selections in one instruction each, which the compiler does not
// find on its own without finite-math assumptions.
#if defined(__SSE__)
inline QLLanes qlMin(QLLanes a, QLLanes b) { return __builtin_ia32_minps(a, b); }
inline QLLanes qlMax(QLLanes a, QLLanes b) { return __builtin_ia32_maxps(a, b); }
#else
inline QLLanes qlMin(QLLanes a, QLLanes b) { return a < b ? a : b; }
inline QLLanes qlMax(QLLanes a, QLLanes b) { return a > b ? a : b; }
#endif

// Four Chamberlin stage channels in lanes; the same steps as QLChamberlinStage::tick.
struct QLChamberlinLanes {
    QLLanes bandOut = qlSplat(0.0f);
    QLLanes band = qlSplat(0.0f);
    QLLanes lowOut = qlSplat(0.0f);
    QLLanes low = qlSplat(0.0f);
    QLLanes high = qlSplat(0.0f);

    void tick(QLLanes x, QLLanes f, QLLanes q)
    {
        bandOut = high * f + band;
        band = bandOut + 1e-18f;
        lowOut = band * f + low;
        low = lowOut + 1e-18f;
        high = x - (band * q + low);
    }

    // Gathers four stage channels into the lanes and scatters them back (an idle lane
    // points at a scratch record of the caller's).
    void load(QLChamberlinStage* const (&c)[4])
    {
        bandOut = QLLanes{c[0]->bandOut, c[1]->bandOut, c[2]->bandOut, c[3]->bandOut};
        band = QLLanes{c[0]->band, c[1]->band, c[2]->band, c[3]->band};
        lowOut = QLLanes{c[0]->lowOut, c[1]->lowOut, c[2]->lowOut, c[3]->lowOut};
        low = QLLanes{c[0]->low, c[1]->low, c[2]->low, c[3]->low};
        high = QLLanes{c[0]->high, c[1]->high, c[2]->high, c[3]->high};
    }
    void store(QLChamberlinStage* const (&c)[4]) const
    {
        for (int k = 0; k < 4; ++k) {
            c[k]->bandOut = bandOut[k];
            c[k]->band = band[k];
            c[k]->lowOut = lowOut[k];
            c[k]->low = low[k];
            c[k]->high = high[k];
        }
    }
};
