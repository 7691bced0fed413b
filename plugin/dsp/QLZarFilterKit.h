#pragma once
// Shared pieces of the filter types: the environment a type reads (the DSP set-up values,
// selections and time base), the note-table read, the soft saturations and the 2x
// resampler with its output taps.
//
// Inline lane arithmetic only: no allocation, no lock.
#include "QLLib/foundation/QLSystemInfo.h"
#include "plugin/dsp/QLZarFilterState.h"
#include "plugin/dsp/QLZarLane.h"

// What every coefficient and sample step may read: the filter state (the DSP set-up's
// values such as twentyOverRate, oversampleFactor, lowCut27A, the positions, signals, taps
// and delay lines), the selections with their fades and the time base. All three belong to
// the bank's owner, which fills them.
struct QLZarFilterEnv {
    QLZarFilterState* state = nullptr;
    QLZarFilterSelection* selection = nullptr;
    const QLSystemInfo* timeBase = nullptr;
};

// The time base's note-frequency table at position p (entry n is MIDI note n - 36):
// entry trunc(p) plus the fraction times its difference.
inline float qlZarNoteFreq(const QLSystemInfo& si, float p)
{
    int n = (int)p;
    // Positions come from the cutoff range (60..163); keep a stray one inside the table.
    if (n < 0)
        n = 0;
    if (n > QLSystemInfo::kNumNoteFrequencies - 1)
        n = QLSystemInfo::kNumNoteFrequencies - 1;
    return si.noteFrequencies[n].frequency + (p - (float)n) * si.noteFrequencies[n].delta;
}

// Soft saturation of the saturating band states: limit to -30..30, then
// v (1 - |v| / 120); monotonic, at most 22.5 in magnitude.
QLZAR_INLINE QLLane qlZarSoftSaturate(QLLane v)
{
    v = laneClamp(v, -30.0f, 30.0f);
    return v * (1.0f - laneAbs(v) * 0.00833333377f);
}

// The polynomial clipper of the feedback paths: -1 at or below -1.875, +1 above 1.875,
// u (1 - 0.18963 u^2 + 0.016182 u^4) between (flat at both ends).
QLZAR_INLINE QLLane qlZarPolyClip(QLLane u)
{
    const QLLane u2 = u * u;
    const QLLane poly = u * ((1.0f - 0.18963f * u2) + 0.016182f * (u2 * u2));
    QLLane h = laneSelect(laneLe(u, laneSet(-1.875f)), laneSet(-1.0f), poly);
    return laneSelect(laneGt(u, laneSet(1.875f)), laneSet(1.0f), h);
}

// The [7/6] Pade approximant of tanh: finite for every finite argument, close to tanh up
// to about 3, growing as v / 28 far out.
QLZAR_INLINE QLLane qlZarPadeTanh(QLLane v)
{
    const QLLane v2 = v * v;
    const QLLane v4 = v2 * v2;
    const QLLane v6 = v4 * v2;
    const QLLane num = ((v6 + 378.0f * v4) + 17325.0f * v2) + 135135.0f;
    const QLLane den = ((28.0f * v6 + 3150.0f * v4) + 62370.0f * v2) + 135135.0f;
    return v * num / den;
}

// The sub-steps of an oversampled type: body(x) once per step, x the resampler's phase A
// on the first step and phase B after it. Two steps (the 2x rate) run unrolled.
template <class Body>
QLZAR_INLINE void qlZarSubSteps(float steps, QLLane pa, QLLane pb, Body&& body)
{
    if (steps == 2.0f) {
        body(pa);
        body(pb);
        return;
    }
    for (float i = 0.0f; i < steps; i += 1.0f)
        body(i == 0.0f ? pa : pb);
}

// The last eleven lane vectors of a signal, y[0] the newest, y[10] the oldest. Kept twice
// in a ring so that a push writes two slots instead of shifting eleven.
struct QLZarLaneHistory {
    QLLane slot[22] = {};
    int head = 0;  // slot of y[0] (and head + 11)

    QLZAR_INLINE void push(QLLane v)
    {
        head = head == 0 ? 10 : head - 1;
        slot[head] = v;
        slot[head + 11] = v;
    }
    QLZAR_INLINE const QLLane& operator[](int k) const { return slot[head + k]; }
};

// The 2x resampler of the oversampled types: two interpolation phases per sample from a
// four-sample input history, an eleven-step output history, the 11-tap half-band
// decimator and the two output taps (direct and decimated) the output switch chooses
// from. The taps and the switch live in the filter state records; until the bank wires them
// they point at the resampler's own fields.
struct QLZarResampler {
    QLLane x1 = laneZero(), x2 = laneZero(), x3 = laneZero();  // previous inputs, newest first
    QLZarLaneHistory y;                                          // high-rate outputs, y[0] newest
    // The copy of oversampleOn the output switch last followed; no rate gives -1, so the
    // first tick of the type sets its switch at any rate.
    float oversampleSynced = -1.0f;

    QLLaneVector* direct = &ownDirect;
    QLLaneVector* decimated = &ownDecimated;
    float* const* select = &ownSelect;  // designates direct or decimated lanes
    const int* outSwitch = &ownSwitch;  // 1: compute the decimated output

    QLLaneVector ownDirect, ownDecimated;
    float* ownSelect = ownDecimated.lane;
    int ownSwitch = 1;

    QLZarResampler() = default;
    QLZarResampler(const QLZarResampler&) = delete;
    QLZarResampler& operator=(const QLZarResampler&) = delete;

    // Phases A (about 1.75 samples back) and B (about 1.25 back); shifts the history.
    QLZAR_INLINE void phases(QLLane x0, QLLane& a, QLLane& b)
    {
        a = ((-0.023438f * x0 + 0.226563f * x1) + 0.867f * x2) - 0.07f * x3;
        b = ((-0.07f * x0 + 0.867f * x1) + 0.226563f * x2) - 0.023438f * x3;
        x3 = x2;
        x2 = x1;
        x1 = x0;
    }
    QLZAR_INLINE void push(QLLane v) { y.push(v); }
    QLZAR_INLINE QLLane decimate(float gain) const
    {
        const QLLane s = ((0.001095f * (y[0] + y[10]) - 0.058844f * (y[2] + y[8])) + 0.298639f * (y[4] + y[6])) +
                         0.499836f * y[5];
        return gain * s;
    }
    // Writes the taps and returns the lanes the output selector designates.
    QLZAR_INLINE QLLane output(float gain)
    {
        laneStore(*direct, y[0]);
        if (*outSwitch == 1)
            laneStore(*decimated, decimate(gain));
        return laneLoad(*select);
    }
};
