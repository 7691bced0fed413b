#pragma once
// The control-rate LFO pieces the Tamo flanger and choruses share.
#include <cmath>

// The rate step trunc(v x 15 + 0.5) of a 16-entry rate table; values outside 0..1
// (and NaN) keep to the table's ends.
inline int qlRateStep(float v)
{
    const float step = truncf(v * 15.0f + 0.5f);
    if (!(step >= 0.0f))
        return 0;
    return step > 15.0f ? 15 : (int)step;
}

// Brings a phase advanced past 1 back by whole cycles; exactly 1 stays 1. A phase
// so far past (an absurd host tempo) that taking 1 off no longer changes it drops
// its whole cycles at once.
inline float qlWrapPhase(float phase)
{
    if (phase > 65536.0f)
        phase -= floorf(phase);
    while (phase > 1.0f)
        phase -= 1.0f;
    return phase;
}

// A 1024-point wavetable read at a phase 0..1 with its table of steps.
inline float qlWaveAt(const float* table, const float* step, float phase)
{
    const float x = phase * 1024.0f;
    // A phase that is no number (or out of 0..1) reads the first point.
    if (!(x >= 0.0f && x <= 1024.0f))
        return table[0];
    const int i = (int)x;
    const int k = i & 1023;
    return table[k] + (x - (float)i) * step[k];
}
