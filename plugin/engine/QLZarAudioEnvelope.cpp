// Control-tick steps of the envelope follower (band filter, release and attack
// coefficients, output and scope history) and of the filter controls (cutoff,
// resonance and vowel glides and smoothers, which start the coefficient stages of the
// filter bank only while they move).
//
// Real time: audio thread. No allocation, no lock, no call but the coefficient stages.
#include "plugin/engine/QLZarOvodiv.h"

namespace {

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The envelope follower's copy of the two 11 x 11 state-variable coefficient tables
// (rows: resonance level, columns: tenths of the Nyquist frequency), row-major with a
// closing zero. Its band filter reads rows 4 and 5 (and, at low sample rates, the
// first entry of row 6); the filter banks keep their own copy.
constexpr float kEfShapeA[122] = {
    0.0f, 0.28179f, 0.50392f, 0.67389f, 0.79907f, 0.88669f, 0.94379f, 0.97723f, 0.99363f, 0.99928f, 1.0f,
    0.0f, 0.26786f, 0.48407f, 0.65359f, 0.78162f, 0.87363f, 0.93532f, 0.97267f, 0.99182f, 0.99893f, 1.0f,
    0.0f, 0.26856f, 0.48734f, 0.65972f, 0.78975f, 0.88224f, 0.94279f, 0.97777f, 0.99423f, 0.99942f, 1.0f,
    0.0f, 0.27649f, 0.50324f, 0.68189f, 0.81531f, 0.90772f, 0.96477f, 0.99359f, 1.00275f, 1.00181f, 1.0f,
    0.0f, 0.28623f, 0.52349f, 0.71124f, 0.85073f, 0.94503f, 0.9993f,  1.02091f, 1.01969f, 1.0079f,  1.0f,
    0.0f, 0.29479f, 0.54314f, 0.74218f, 0.89103f, 0.99094f, 1.04567f, 1.06171f, 1.0489f,  1.02123f, 1.0f,
    0.0f, 0.30096f, 0.56004f, 0.77212f, 0.93399f, 1.04458f, 1.10525f, 1.12022f, 1.09724f, 1.04906f, 1.0f,
    0.0f, 0.30477f, 0.57404f, 0.80089f, 0.97993f, 1.10753f, 1.18205f, 1.20407f, 1.17679f, 1.10642f, 1.0f,
    0.0f, 0.30704f, 0.58651f, 0.83036f, 1.03154f, 1.18417f, 1.28356f, 1.32609f, 1.30851f, 1.22458f, 1.0f,
    0.0f, 0.30915f, 0.6f,     0.86424f, 1.09408f, 1.28234f, 1.42234f, 1.50739f, 1.52901f, 1.46875f, 1.0f,
    0.0f, 0.31287f, 0.61803f, 0.90798f, 1.17557f, 1.41421f, 1.61803f, 1.78201f, 1.90211f, 1.97538f, 1.0f,
    0.0f};
constexpr float kEfShapeB[122] = {
    2.0f,     1.71821f, 1.49608f, 1.32611f, 1.20093f, 1.11331f, 1.05621f, 1.02277f, 1.00637f, 1.00072f, 1.0f,
    1.91498f, 1.67581f, 1.48093f, 1.32643f, 1.20819f, 1.12193f, 1.06314f, 1.02696f, 1.00814f, 1.00107f, 1.0f,
    1.70715f, 1.531f,   1.38353f, 1.26343f, 1.16909f, 1.0987f,  1.05009f, 1.02033f, 1.0055f,  1.00057f, 1.0f,
    1.45825f, 1.34133f, 1.24241f, 1.16103f, 1.09683f, 1.04942f, 1.0181f,  1.0014f,  0.99642f, 0.99816f, 1.0f,
    1.21543f, 1.14522f, 1.0866f,  1.03954f, 1.00412f, 0.9806f,  0.96907f, 0.96905f, 0.97842f, 0.99199f, 1.0f,
    0.99227f, 0.95591f, 0.9278f,  0.90798f, 0.8968f,  0.89479f, 0.90257f, 0.92044f, 0.94731f, 0.9785f,  1.0f,
    0.78587f, 0.77299f, 0.76648f, 0.76669f, 0.77413f, 0.78964f, 0.81432f, 0.84938f, 0.89542f, 0.95031f, 1.0f,
    0.58928f, 0.59101f, 0.59814f, 0.61116f, 0.63087f, 0.65844f, 0.69558f, 0.74466f, 0.80887f, 0.89204f, 1.0f,
    0.39527f, 0.40389f, 0.41692f, 0.43503f, 0.45924f, 0.49105f, 0.53275f, 0.588f,   0.6631f,  0.77138f, 1.0f,
    0.1992f,  0.2072f,  0.21803f, 0.23231f, 0.25094f, 0.27533f, 0.30773f, 0.35206f, 0.41611f, 0.52063f, 1.0f,
    0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     1.0f,
    0.0f};

// Release lengths in units of eight beats, from 4 down to 0.
constexpr float kEfReleaseTable[28] = {4.0f,      3.0f,      2.0f,       1.5f,      1.0f,      0.75f,     0.666666f,
                                       0.5f,      0.375f,    0.333333f,  0.25f,     0.1875f,   0.166667f, 0.125f,
                                       0.09375f,  0.083333f, 0.0625f,    0.046875f, 0.041667f, 0.03125f,  0.023438f,
                                       0.020833f, 0.015625f, 0.011719f,  0.010417f, 0.007813f, 0.005208f, 0.0f};

// Attack smoothing frequencies in Hz with the difference to the next entry.
struct FrequencyStep {
    float frequency;
    float difference;
};
constexpr FrequencyStep kEfAttackTable[18] = {{0.2f, 0.1f}, {0.3f, 0.1f}, {0.4f, 0.1f},  {0.5f, 0.1f},  {0.6f, 0.1f},
                                              {0.7f, 0.1f}, {0.8f, 0.1f}, {0.9f, 0.1f},  {1.0f, 1.0f},  {2.0f, 2.0f},
                                              {4.0f, 4.0f}, {8.0f, 8.0f}, {16.0f, 16.0f}, {32.0f, 32.0f}, {64.0f, 64.0f},
                                              {128.0f, 128.0f}, {256.0f, 0.0f}, {0.0f, 0.0f}};

// A linear ramp of one float toward a target, counted in ticks. restart() starts a new
// ramp when the input changed; advance() moves one tick and reports whether it moved.
struct Glide {
    float& value;
    float& step;
    float& target;
    float& count;

    void restart(float u, float length)
    {
        if (u != target) {
            target = u;
            count = length;
            step = (value - u) / length;
        }
    }
    bool advance()
    {
        if (value == target)
            return false;
        count = count - 1.0f;
        value = value - step;
        if (!(count > 0.0f)) {
            value = target;
            step = 0.0f;
        }
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
void QLZarOvodiv::envelopeTick()
{
    QLSystemInfo& si = systemInfo;

    // Band filter: centre 44 Hz to 6044 Hz, coefficients from rows 4 and 5 of the tables
    // with all the weight on row 5.
    efBandOn = efFreqPos > 0.05f ? 1.0f : 0.0f;
    const float pos = efFreqPos;
    const float centre = pos * pos * pos * 6000.0f + 44.0f;
    const float x = centre * twentyOverRate;
    int column = (int)(x - 0.5f);
    if (column < 0)
        column = 0;
    if (column > 10)
        column = 10;  // keeps the corner reads inside the table at any rate
    const float fx = x - (float)column;
    const float cfx = 1.0f - fx;
    const float w00 = cfx * zeroConst;
    const float w01 = fx * zeroConst;
    const float w10 = cfx * unitConst;
    const float w11 = fx * unitConst;
    const int base = (int)const44 + column;
    efBandA = (w01 * kEfShapeA[base + 1] + w00 * kEfShapeA[base]) +
              (w11 * kEfShapeA[base + 12] + w10 * kEfShapeA[base + 11]);
    efBandB = (w01 * kEfShapeB[base + 1] + w00 * kEfShapeB[base]) +
              (w11 * kEfShapeB[base + 12] + w10 * kEfShapeB[base + 11]);

    // Release, following the tempo.
    const float r = clamp01(efReleaseQuantized + efReleaseMod);
    const int n = (int)((1.0f - r) * 18.0f + 6.5f);
    const float length = eightMsInv * si.samplesPerBeat * si.samplesPerMs * kEfReleaseTable[n];
    efReleaseStep = 1.0f / (length + 1e-9f);

    // Attack smoothing: a bilinear one-pole between 0.6 Hz and 256 Hz.
    const float a = clamp01(efAttackInverse + efAttackMod);
    const float h = (1.0f - a * a) * 12.0f + 4.0f;
    const int k = (int)h;
    const float frequency = kEfAttackTable[k].frequency + (h - (float)k) * kEfAttackTable[k].difference;
    const float w = frequency * piOverRate;
    const float w2 = w * w;
    const float g = w + (w2 * 0.133332998f + 0.333332986f) * w * w2;
    efAttackG = g;
    efAttackGm1 = g - 1.0f;
    efAttackInvGp1 = 1.0f / (g + 1.0f);

    const float gain = clamp01(efGain + efGainMod);
    efOutput = clamp01(gain * gain * efLevel * 4.0f);

    efScope[efScopePos] = efOutput * 0.989f;
    ++efScopePos;
    if (efScopePos > kScopeLength - 1 || efScopePos < 0)
        efScopePos = 0;
}

// ---------------------------------------------------------------------------------------
void QLZarOvodiv::filterGlideTick()
{
    const float tpm = systemInfo.controlTicksPerMs;
    const float parameterLength = 22.0f * tpm;
    const float ef = efOutput;
    const float lfo = lfoOutput;
    const float wbl = wblOutput;

    // Cutoff: parameter glide, modulation, 1 ms smoother; the coefficients follow only
    // while the smoother moves.
    Glide cutoffParameter{cutoffGlide, cutoffGlideStep, cutoffGlideTarget, cutoffGlideCount};
    cutoffParameter.restart(cutoff, parameterLength);
    cutoffParameter.advance();
    float m = cutoffGlide + cutoffSeqTerm;
    m = m + cutoffEfDepth * ef;
    m = m + cutoffLfoDepth * lfo;
    m = m + cutoffWblDepth * wbl;
    Glide cutoffSmoother{cutoffSmooth, cutoffSmoothStep, cutoffModTarget, cutoffSmoothCount};
    cutoffSmoother.restart(m, tpm);
    if (cutoffSmoother.advance()) {
        cutoffPos = clamp01(cutoffSmooth);
        cutoffCoefficients();
    }

    Glide vowelAParameter{vowelAGlide, vowelAGlideStep, vowelAGlideTarget, vowelAGlideCount};
    vowelAParameter.restart(vowelA, parameterLength);
    vowelAParameter.advance();
    vowelAPos = clamp01(vowelAGlide + vowelASeqTerm + vowelAEfDepth * ef + vowelALfoDepth * lfo + vowelAWblDepth * wbl);

    Glide vowelBParameter{vowelBGlide, vowelBGlideStep, vowelBGlideTarget, vowelBGlideCount};
    vowelBParameter.restart(vowelB, parameterLength);
    vowelBParameter.advance();
    vowelBPos = clamp01(vowelBGlide + vowelBSeqTerm + vowelBEfDepth * ef + vowelBLfoDepth * lfo + vowelBWblDepth * wbl);

    // Resonance: clamped before its smoother.
    Glide resoParameter{resoGlide, resoGlideStep, resoGlideTarget, resoGlideCount};
    resoParameter.restart(resonance, parameterLength);
    resoParameter.advance();
    const float r = clamp01(resoGlide + resoSeqTerm + resoEfDepth * ef + resoLfoDepth * lfo + resoWblDepth * wbl);
    Glide resoSmoother{resoSmooth, resoSmoothStep, resoModTarget, resoSmoothCount};
    resoSmoother.restart(r, tpm);
    if (resoSmoother.advance())
        resonanceCoefficients();

    normalBankTick();
}
