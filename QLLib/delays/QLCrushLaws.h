#pragma once
// The parameter laws both Tamo bit crushers share: the quantisation step of "bit",
// the hold-rate factor of "srate" (80 levels of 1/80) and 44100 / sample rate.
#include <cmath>

// value x 0.125, raised to 1e-6 when below, 1.0 when above 1.0 (NaN gives 1e-6).
inline float qlCrushStep(float value)
{
    const float x = value * 0.125f;
    if (x > 1.0f)
        return 1.0f;
    return x >= 1e-6f ? x : 1e-6f;
}

// trunc(v / 0.0125) x 0.0125 with v at least 0.0125; 1.0 above 1.0 (NaN gives 0.0125).
inline float qlCrushRateFactor(float value)
{
    if (value > 1.0f)
        return 1.0f;
    const float v = value >= 0.0125f ? value : 0.0125f;
    return truncf(v / 0.0125f) * 0.0125f;
}

// 1 / (sample rate x the single-precision 1/44100).
inline float qlCrushRateRatio(float sampleRate)
{
    return 1.0f / (sampleRate * (1.0f / 44100.0f));
}
