// Control-tick steps of the envelope follower (band filter, release and attack
// coefficients, output and scope history) and of the filter controls (cutoff,
// resonance and vowel glides and smoothers, which start the coefficient stages of the
// filter bank only while they move).
//
// Real time: audio thread. No allocation, no lock, no call but the coefficient stages.
#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "plugin/dsp/QLZarShapeSection.h"

namespace {

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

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
// The value is stored once per tick as a shared value: the editor shows some of them.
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
        float v = value - step;
        if (!(count > 0.0f)) {
            v = target;
            step = 0.0f;
        }
        qlStoreShared(value, v);
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
QLZAR_AUDIO_CLONES void QLZarOvodiv::envelopeTick()
{
    QLSystemInfo& si = systemInfo;

    // Band filter: centre 44 Hz to 6044 Hz, coefficients from rows 4 and 5 of the tables
    // with all the weight on row 5.
    qlStoreShared(efBandOn, efFreqPos > 0.05f ? 1.0f : 0.0f);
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
    // The second pair of shape tables; rows 4 and 5 are where it equals the first.
    const float* A = QLZarShapeSection::shapeTableA2.data();
    const float* B = QLZarShapeSection::shapeTableB2.data();
    const int base = (int)const44 + column;
    efBandA = (w01 * A[base + 1] + w00 * A[base]) + (w11 * A[base + 12] + w10 * A[base + 11]);
    efBandB = (w01 * B[base + 1] + w00 * B[base]) + (w11 * B[base + 12] + w10 * B[base + 11]);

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
    qlStoreShared(efOutput, clamp01(gain * gain * efLevel * 4.0f));

    // The history and its write position, which the editor's scope reads.
    qlStoreShared(efScope[efScopePos], efOutput * 0.989f);
    int next = efScopePos + 1;
    if (next > kScopeLength - 1 || next < 0)
        next = 0;
    qlStoreShared(efScopePos, next);
}

// ---------------------------------------------------------------------------------------
QLZAR_AUDIO_CLONES void QLZarOvodiv::filterGlideTick()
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
        qlStoreShared(cutoffPos, clamp01(cutoffSmooth));
        cutoffCoefficients();
    }

    Glide vowelAParameter{vowelAGlide, vowelAGlideStep, vowelAGlideTarget, vowelAGlideCount};
    vowelAParameter.restart(vowelA, parameterLength);
    vowelAParameter.advance();
    qlStoreShared(vowelAPos, clamp01(vowelAGlide + vowelASeqTerm + vowelAEfDepth * ef + vowelALfoDepth * lfo +
                                      vowelAWblDepth * wbl));

    Glide vowelBParameter{vowelBGlide, vowelBGlideStep, vowelBGlideTarget, vowelBGlideCount};
    vowelBParameter.restart(vowelB, parameterLength);
    vowelBParameter.advance();
    qlStoreShared(vowelBPos, clamp01(vowelBGlide + vowelBSeqTerm + vowelBEfDepth * ef + vowelBLfoDepth * lfo +
                                      vowelBWblDepth * wbl));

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
