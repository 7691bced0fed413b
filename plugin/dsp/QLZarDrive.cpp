// The drive stage: coefficients and the control-tick ramps and amount. The seven drive
// types run per sample, inline in the header.
// Real time: tick() allocates nothing and takes no lock.
#include "plugin/dsp/QLZarDrive.h"

#include <cmath>

#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/dsp/QLZarShapeSection.h"

namespace {

constexpr float kInvControlPeriod = 0.0625f;  // one control tick is 16 samples
constexpr float kTwoPi = 6.28318977f;
constexpr float kPi = 3.14159265f;

// The tangent series to the fifth power that every one-pole of the drive uses.
inline float tanApprox(float w)
{
    const float w2 = w * w;
    return w + (w2 * 0.133332998f + 0.333332986f) * w * w2;
}

// Bilinear one-pole low-pass at f Hz and rate r: y = b (x + x1) + a y1.
inline void onePole(float f, float r, float pi, float& b, float& a)
{
    const float t = tanApprox(pi * f / r);
    b = t / (1.0f + t);
    a = (1.0f - t) / (1.0f + t);
}

// Linear ramp reaching its target over the 16 samples of one tick.
inline void ramp(float& current, float& step, float target)
{
    step = (target - current) * kInvControlPeriod;
    if (step > -0.0000001f && step < 0.0000001f) {
        current = target;
        step = 0.0f;
    }
}

}  // namespace

void QLZarDrive::setup(float sr)
{
    outputNotchC = kTwoPi * 30.0f / sr;

    // Parabolic: 220 Hz band split, four band-passes an octave apart at a high resonance
    // level (row 7.4 extrapolates past row 7), the resonator and its feedback notch.
    onePole(220.0f, sr, kPi, parabolicSplitB, parabolicSplitA);
    const float bandFreqs[4] = {800.0f, 1600.0f, 3200.0f, 6400.0f};
    for (int k = 0; k < 4; ++k) {
        QLZarShapeSection section;
        section.setColumnClamped(bandFreqs[k] * 20.0f / sr);
        section.setRow(7.4f);
        section.interpolate();
        parabolicBandF[k] = section.A;
        parabolicBandQ[k] = section.B;
        for (int lane = 0; lane < 2; ++lane) {
            parabolicBandPairF[k / 2][2 * (k % 2) + lane] = section.A;
            parabolicBandPairQ[k / 2][2 * (k % 2) + lane] = section.B;
        }
    }
    const float x = 200000.0f / sr;
    const int i = (int)(x - 0.5f);
    const float fx = x - (float)i;
    parabolicResoF = (1.0f - fx) * QLZarShapeSection::shapeTableA2[33 + i] + fx * QLZarShapeSection::shapeTableA2[34 + i];
    parabolicResoQ = (1.0f - fx) * QLZarShapeSection::shapeTableB2[33 + i] + fx * QLZarShapeSection::shapeTableB2[34 + i];
    parabolicNotchC = kTwoPi * 27.0f / sr;
    parabolicShapeConst = 0.960400045f;

    // Hyperbolic runs twice oversampled below 88200 Hz.
    const bool oversample = sr < 88200.0f;
    hyperbolicRate = oversample ? 2.0f * sr : sr;
    hyperbolicSubSamples = oversample ? 2 : 1;
    onePole(500.0f, hyperbolicRate, kPi, hyperbolicSplitB, hyperbolicSplitA);
    hyperbolicNotchC = 251.327591f / hyperbolicRate;
    hyperbolicClipLow = -1.875f;
    hyperbolicClipHigh = 1.875f;

    // Diabolic's split uses the slightly short pi of the original tuning.
    onePole(880.0f, sr, 3.14159012f, diabolicSplitB, diabolicSplitA);
    diabolicNotchC1 = kTwoPi * 112.0f / sr;
    diabolicNotchC2 = kTwoPi * 47.0f / sr;

    combGainD = -0.501187027f;
    combGainA = 0.997626007f;
    combGainC = -0.997626007f;
    combGainB = 0.501189828f;
}

// ---------------------------------------------------------------------------------------
QLZarDrive::RunPlan QLZarDrive::beginRun(int typeIndex)
{
    RunPlan plan;
    if (typeIndex != kParabolic)
        return plan;
    plan.pathsResting = parabolicMix == 0.0f && parabolicMixStep == 0.0f && parabolicDryWeight == 0.0f &&
                        parabolicDryWeightStep == 0.0f;
    plan.rampsSettled = parabolicMixStep == 0.0f && parabolicDryWeightStep == 0.0f && parabolicGain1Step == 0.0f &&
                        parabolicSquareStep == 0.0f && parabolicGain2Step == 0.0f && parabolicOffset2Step == 0.0f;
    if (plan.rampsSettled)
        addParabolicSteps();
    return plan;
}

void QLZarDrive::endRun(const RunPlan& plan, int samples)
{
    if (!plan.pathsResting)
        return;
    const int n = parabolic.pathsHeldCount + samples;
    parabolic.pathsHeldCount = n < ParabolicState::kPathsMemory ? n : ParabolicState::kPathsMemory;
}

void QLZarDrive::replayParabolicPaths()
{
    ParabolicState& s = parabolic;
    const float c = parabolicShapeConst;
    auto g = [c](__m128 p) { return parabolicShape4(p, c); };
    const int n = s.pathsHeldCount;
    const int mask = ParabolicState::kPathsRing - 1;
    for (int j = 0; j < n; ++j)
        s.shapePaths.run(s.pathsHeld[(s.pathsHeldHead - n + j) & mask], g);
    s.pathsHeldCount = 0;
}

QLZAR_AUDIO_CLONES void QLZarDrive::tick(int typeIndex, const QLZarDriveModulation& mod, float ticksPerMs)
{
    rampTick(typeIndex);
    amountTick(mod, ticksPerMs);
}

QLZAR_AUDIO_CLONES void QLZarDrive::rampTick(int typeIndex)
{
    const float a = driveAmount;
    switch (typeIndex) {
    case kParabolic: {
        float dry = 4.0f * a;
        if (dry < 0.0f)
            dry = 0.0f;
        if (dry > 1.0f)
            dry = 1.0f;
        ramp(parabolicMix, parabolicMixStep, a);
        ramp(parabolicDryWeight, parabolicDryWeightStep, dry);
        ramp(parabolicGain1, parabolicGain1Step, 12.0f * a + 1.0f);
        ramp(parabolicSquare, parabolicSquareStep, -0.5f * a);
        ramp(parabolicGain2, parabolicGain2Step, 36.0f * a + 1.0f);
        ramp(parabolicOffset2, parabolicOffset2Step, -0.25f * a);
        break;
    }
    case kHyperbolic:
        ramp(hyperbolicOffset, hyperbolicOffsetStep, -0.05f * (a * a));
        ramp(hyperbolicGain, hyperbolicGainStep, 38.0f * (a * a) + 1.0f);
        break;
    case kDiabolic:
        ramp(diabolicGain, diabolicGainStep, 47.0f * (a * a) + 1.0f);
        break;
    case kSine:
        ramp(sineGain, sineGainStep, 24.0f * a + 1.0f);
        break;
    case kOneBit:
        ramp(oneBitMix, oneBitMixStep, a);
        break;
    case kCrush: {
        const float r = 1.0f - a;
        const float levels = 128.0f * (r * r) + 2.0f;
        ramp(crushLevels, crushLevelsStep, levels);
        ramp(crushStep, crushStepStep, 1.0f / levels);
        break;
    }
    case kDigitize: {
        const float r = 1.0f - a;
        digitizeRate = r * r + 0.01f;
        break;
    }
    default:
        break;
    }
}

QLZAR_AUDIO_CLONES void QLZarDrive::amountTick(const QLZarDriveModulation& mod, float ticksPerMs)
{
    // 22 ms glide of "Overdrive", restarted whenever the value changes.
    if (mod.overdrive != overdriveGlideTarget) {
        overdriveGlideTarget = mod.overdrive;
        overdriveGlideTicks = ticksPerMs * 22.0f;
        overdriveGlideStep = (overdriveGlided - mod.overdrive) / overdriveGlideTicks;
    }
    if (overdriveGlided != overdriveGlideTarget) {
        overdriveGlideTicks -= 1.0f;
        overdriveGlided -= overdriveGlideStep;
        if (overdriveGlideTicks <= 0.0f) {
            overdriveGlided = overdriveGlideTarget;
            overdriveGlideStep = 0.0f;
        }
    }

    const float s = overdriveGlided + mod.odSeqTerm + mod.odEfDepth * mod.efOutput + mod.odLfoDepth * mod.lfoOutput +
                    mod.odWblDepth * mod.wblOutput;
    float a = s;
    if (a < 0.0f)
        a = 0.0f;
    if (a > 1.0f)
        a = 1.0f;
    qlStoreShared(driveAmount, a);  // the editor shows it

    // A drive at or below 0.05 fades out completely within one tick.
    ramp(driveWet, driveWetStep, a <= 0.05f ? 0.0f : unitGain);
}

void QLZarDrive::clearSignal()
{
    parabolic = ParabolicState();
    for (int c = 0; c < 2; ++c) {
        digitize[c] = DigitizeChannel();
        driveNotchOut[c] = 0.0f;
        driveNotchM1[c] = 0.0f;
        driveNotchM2[c] = 0.0f;
    }
    hyperbolic = HyperbolicState();
    sine = QLZarOversampledShapePair();
    oneBit = QLZarOversampledShapePair();
    diabolic = DiabolicState();
    digitizePhase = 0.0f;
}
