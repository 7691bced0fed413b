// The drive stage: coefficients, control-tick ramps and amount, the seven drive types.
// Real time: tick() and process() allocate nothing and take no lock.
#include "plugin/engine/QLZarDrive.h"

#include <cmath>

#include "plugin/engine/QLZarShapeSection.h"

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
void QLZarDrive::tick(int typeIndex, const QLZarDriveModulation& mod, float ticksPerMs)
{
    rampTick(typeIndex);
    amountTick(mod, ticksPerMs);
}

void QLZarDrive::rampTick(int typeIndex)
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

void QLZarDrive::amountTick(const QLZarDriveModulation& mod, float ticksPerMs)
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
    driveAmount = a;

    // A drive at or below 0.05 fades out completely within one tick.
    ramp(driveWet, driveWetStep, a <= 0.05f ? 0.0f : unitGain);
}

// ---------------------------------------------------------------------------------------
// Parabolic: band split; the high band through four resonant band-passes, then two
// soft-clipped paths (one with squared resonator feedback) mixed toward the dry input;
// a resonator; low band plus resonator through a last soft clipper.
inline float QLZarDrive::parabolicChannel(ParabolicChannel& s, float x, bool right)
{
    const float c = parabolicShapeConst;
    auto g = [c](float p) { return parabolicShape(p, c); };

    s.lp = parabolicSplitB * (x + s.x1) + parabolicSplitA * s.lp;
    s.x1 = x;
    const float hp = x - s.lp;
    const float v = parabolicBandGain * (hp + s.hp1);
    s.hp1 = hp;

    for (int k = 0; k < 4; ++k) {
        s.band[k] += parabolicBandF[k] * s.high[k];
        s.low[k] += parabolicBandF[k] * s.band[k];
        s.high[k] = v - parabolicBandQ[k] * s.band[k] - s.low[k];
    }
    const float B = s.band[0] + s.band[1] + s.band[2] + s.band[3];

    const float e = s.feedback;
    const float u = B * parabolicGain1 - parabolicSquare * (e * e);
    const float y1 = s.shape1.run(u, g);
    const float w = B * parabolicGain2 + parabolicOffset2;
    const float y2 = s.shape2.run(w, g);
    const float m = x + parabolicDryWeight * (y1 - x);
    const float rIn = m + parabolicMix * (y1 + y2 - m);

    s.bandR += parabolicResoF * s.highR;
    s.lowR += parabolicResoF * s.bandR;
    s.highR = rIn - parabolicResoQ * s.bandR - s.lowR;

    s.feedback = dcNyquistNotch(s.lowR, parabolicNotchC, s.notchOut, s.notchM1, s.notchM2);
    // The right channel takes the notched resonator output, the left one the plain one.
    const float z = s.lp + (right ? s.feedback : s.lowR);
    return s.shapeOut.run(z, g);
}

inline void QLZarDrive::parabolicSample(float inL, float inR, float& outL, float& outR)
{
    parabolicMix += parabolicMixStep;
    parabolicDryWeight += parabolicDryWeightStep;
    parabolicGain1 += parabolicGain1Step;
    parabolicSquare += parabolicSquareStep;
    parabolicGain2 += parabolicGain2Step;
    parabolicOffset2 += parabolicOffset2Step;
    outL = parabolicChannel(parabolic[0], inL, false);
    outR = parabolicChannel(parabolic[1], inR, true);
}

// Hyperbolic: at the internal rate, a 500 Hz split; the high band through the polynomial
// saturator, added back to the low band, notched, saturated again; then an 11-tap
// half-band decimator.
inline float QLZarDrive::hyperbolicChannel(HyperbolicChannel& s, float x0)
{
    const float G = hyperbolicGain;
    const float O = hyperbolicOffset;
    for (int j = 0; j < hyperbolicSubSamples; ++j) {
        const float p = j == 0 ? -0.023438f * x0 + 0.226563f * s.x1 + 0.867f * s.x2 - 0.07f * s.x3
                               : -0.07f * x0 + 0.867f * s.x1 + 0.226563f * s.x2 - 0.023438f * s.x3;
        s.lp = hyperbolicSplitA * s.lp + hyperbolicSplitB * (p + s.p1);
        s.p1 = p;
        const float hp = p - s.lp;
        const float h = hyperbolicShape(hp * G + O);
        const float e = dcNyquistNotch(s.lp + h, hyperbolicNotchC, s.notchOut, s.notchM1, s.notchM2);
        for (int k = 10; k > 0; --k)
            s.history[k] = s.history[k - 1];
        s.history[0] = hyperbolicShape(e);
    }
    s.x3 = s.x2;
    s.x2 = s.x1;
    s.x1 = x0;
    const float* y = s.history;
    return 0.001095f * (y[0] + y[10]) - 0.058844f * (y[2] + y[8]) + 0.298639f * (y[4] + y[6]) + 0.499836f * y[5];
}

// Diabolic: a split whose recursion skips a sample, then three cascaded knee clippers
// with even harmonics injected before the second.
inline float QLZarDrive::diabolicChannel(DiabolicChannel& s, float x)
{
    const float G = diabolicGain;
    auto q = [this](float p) { return kneeClip(p); };

    const float lp = diabolicSplitB * (x + s.x1) + diabolicSplitA * s.lp2;
    s.x1 = x;
    s.lp2 = s.lp1;
    s.lp1 = lp;
    const float hp = x - lp;

    const float u1 = dcNyquistNotch(hp * G, diabolicNotchC1, s.notch1Out, s.notch1M1, s.notch1M2);
    const float y1 = s.shape1.run(u1, q);
    const float u2 = dcNyquistNotch((y1 + 0.077f * (hp * hp)) * G, diabolicNotchC2, s.notch2Out, s.notch2M1,
                                    s.notch2M2);
    const float y2 = s.shape2.run(u2, q);
    return s.shape3.run(y2 + lp, q);
}

void QLZarDrive::process(int typeIndex, float inL, float inR, float& outL, float& outR)
{
    switch (typeIndex) {
    case kParabolic:
        parabolicSample(inL, inR, outL, outR);
        break;
    case kHyperbolic:
        hyperbolicGain += hyperbolicGainStep;
        hyperbolicOffset += hyperbolicOffsetStep;
        outL = hyperbolicChannel(hyperbolic[0], inL);
        outR = hyperbolicChannel(hyperbolic[1], inR);
        break;
    case kDiabolic:
        diabolicGain += diabolicGainStep;
        outL = diabolicChannel(diabolic[0], inL);
        outR = diabolicChannel(diabolic[1], inR);
        break;
    case kSine: {
        sineGain += sineGainStep;
        const float G = sineGain;
        auto shape = [G](float p) { return sinf(G * p); };
        outL = sine[0].run(inL, shape);
        outR = sine[1].run(inR, shape);
        break;
    }
    case kOneBit: {
        oneBitMix += oneBitMixStep;
        const float M = oneBitMix;
        auto shape = [M](float p) {
            const float sign = p > 0.0f ? 1.0f : (p < 0.0f ? -1.0f : 0.0f);
            return p + M * (sign - p);
        };
        outL = oneBit[0].run(inL, shape);
        outR = oneBit[1].run(inR, shape);
        break;
    }
    case kCrush:
        crushLevels += crushLevelsStep;
        crushStep += crushStepStep;
        outL = truncf(crushLevels * inL) * crushStep;
        outR = truncf(crushLevels * inR) * crushStep;
        break;
    case kDigitize: {
        digitizePhase += digitizeRate;
        if (digitizePhase >= 2.0f)
            digitizePhase = 0.0f;
        const float n = truncf(digitizePhase) + 1.0f;
        if (n != digitize[0].lastIndex) {
            digitize[0].lastIndex = n;
            digitize[0].held = inL;
        }
        if (n != digitize[1].lastIndex) {
            digitize[1].lastIndex = n;
            digitize[1].held = inR;
        }
        outL = digitize[0].held;
        outR = digitize[1].held;
        break;
    }
    default:
        break;
    }
}
