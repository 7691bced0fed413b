#pragma once
// Tuning formulas the filter types share between the normal bank's cutoff stage and the
// vowel bank's per-tick steps: the sine-tuned set (one-pole pairs with a warped
// frequency), the exponential-pole set (ladders), the notch set, the note number of a
// frequency, the shaped resonance and the comb feedback.
//
// The constants are this filter's own tuning (single precision as stored; the pole base
// 2.78128195 is deliberately not e). pow and log10 run in double precision on the
// single-precision arguments and are rounded back. No allocation, no lock.
#include <cmath>

// Sine-tuned set from w = F / (2 x processing rate).
struct QLZarSineTuning {
    float sinComp = 0.0f;  // 1 - 2s: the one-pole's pole
    float sinCoef = 0.0f;  // 2s / 1.3: its gain
    float warpA = 0.0f;    // P + 1
    float warpB = 0.0f;    // P + 2.07

    static QLZarSineTuning compute(float w, bool limit, float twoPi)
    {
        const float w2 = w * w;
        float u = ((w * 1.4643f) + ((w2 * 12.2962f) * w + (w2 * -7.29836f + 0.999029f))) * w;
        if (limit) {
            if (u < 0.0f)
                u = 0.0f;
            if (u > 0.108999997f)
                u = 0.108999997f;
        }
        const float s = std::sin(u * twoPi);
        const float u2 = u * u;
        const float p = ((-4.3849802f * u + 771.86499f * u2) - 15142.2998f * (u2 * u)) + 131454.0f * (u2 * u2);
        QLZarSineTuning t;
        t.sinComp = 1.0f - 2.0f * s;
        t.sinCoef = 2.0f * s * 0.769231021f;
        t.warpA = p + 1.0f;
        t.warpB = p + 2.06999993f;
        return t;
    }
};

// Exponential-pole set from v = F / (2 x sample rate).
struct QLZarPoleTuning {
    float oneMinusP = 0.0f;  // stage gain 1 - p
    float gain = 0.0f;       // 1.22 (1 - p), the saturating stage
    float m = 0.0f;          // resonance compensation
    float mQuarter = 0.0f;   // input gain 0.25 m + 0.18

    static QLZarPoleTuning compute(float v, float minusTwoPi)
    {
        const float a = v * 0.5f;
        const float a2 = a * a;
        const float t = ((0.99879998f - 0.648999989f * a) + 0.495499998f * a2) + 1.87300003f * (a2 * a);
        const float e = minusTwoPi * v * t;
        const float p = (float)std::pow((double)2.78128195f, (double)e);
        QLZarPoleTuning r;
        r.oneMinusP = 1.0f - p;
        r.gain = r.oneMinusP * 1.22000003f;
        r.m = 2.0f * ((0.996800005f + 1.84089994f * a) - 3.93460011f * a2);
        r.mQuarter = r.m * 0.25f + 0.180000007f;
        return r;
    }
};

// Notch set from x = F / processing rate.
struct QLZarNotchTuning {
    float oneMinusP = 0.0f;  // stage gain
    float n = 0.0f;          // resonance compensation

    static QLZarNotchTuning compute(float x)
    {
        const float x2 = x * x;
        const float poly = ((0.999679029f - 1.90506005f * x) + 6.62981987f * x2) - 6.93019009f * (x2 * x);
        const float p = (float)std::pow((double)2.71828008f, (double)(-6.28318977f * x * poly));
        QLZarNotchTuning r;
        r.oneMinusP = 1.0f - p;
        r.n = (1.23101997f + 4.18388987f * x) - 10.3928003f * x2;
        return r;
    }
};

// MIDI note number of a frequency in Hz (8.1758 Hz is note 0).
inline float qlZarNoteNumber(float f)
{
    return (float)(39.88409351 * std::log10(((double)f + 1e-8) * 0.1223121896328188));
}

// The resonance as the filter types use it: the smoothed resonance to the power 0.84.
// The linear smoother can step a rounding error below a target of 0 on its way down, and
// a negative base would make every coefficient, and then the running filter's state, NaN
// for good: below 0 the resonance counts as 0.
inline float qlZarShapedReso(float r)
{
    if (!(r > 0.0f))
        return 0.0f;
    return (float)std::pow((double)r, (double)0.839999974f);
}

// Comb feedback from the smoothed resonance r: -e^(-2 pi / max((2r)^3 1000, floor)),
// 0 where the exponent falls below the logarithm of 1e-12.
inline float qlZarCombFeedback(float r, float floor, float minusTwoPi)
{
    const float t = r + r;
    float d = ((t * t) * t) * 1000.0f;
    if (d < floor)
        d = floor;
    const float z = minusTwoPi / d;
    const float e = z < -27.6310005f ? 0.0f : (float)std::pow((double)2.71828008f, (double)z);
    return -e;
}
