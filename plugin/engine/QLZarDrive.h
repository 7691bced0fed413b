#pragma once
// QLZarDrive: the drive stage of the plug-in object. Seven saturating transfer functions
// (Parabolic, Hyperbolic, Diabolic, Sine, 1Bit, Crush, Digitize), the drive amount with
// its 22 ms glide and modulation sum, the per-type parameter ramps prepared at the control
// tick, the 1 ms fade of the drive input, and the output section that removes DC and
// Nyquist from the type's output and crossfades it against the drive input.
//
// Every type keeps its own state per channel; a type that is not selected keeps its
// state and resumes from it. All state is zero after construction.
//
// Real time: setup() runs in the DSP set-up; tick() once per control tick; process(),
// outputSection() and inputFade() once per sample. None of them allocates, locks or
// calls out, except the single-precision sine of the Sine type.

struct QLZarDriveModulation {
    float overdrive = 0.0f;   // raw "Overdrive" value
    float odSeqTerm = 0.0f;   // sequencer depth times the sequencer output
    float odEfDepth = 0.0f;   // bipolar depths of the assignment knobs
    float odLfoDepth = 0.0f;
    float odWblDepth = 0.0f;
    float efOutput = 0.0f;    // modulator outputs, 0..1
    float lfoOutput = 0.0f;
    float wblOutput = 0.0f;
};

// Previous inputs, outputs and phase histories of one 4x polyphase oversampler around
// a memoryless shaping function.
struct QLZarOversampledShape {
    float u1 = 0.0f, u2 = 0.0f, u3 = 0.0f;  // previous three inputs, newest first
    float h1p = 0.0f;                       // first phase, previous sample
    float h2p[3] = {0.0f, 0.0f, 0.0f};      // second phase, previous three samples
    float h3p[3] = {0.0f, 0.0f, 0.0f};
    float h4p[3] = {0.0f, 0.0f, 0.0f};

    // Interpolates four sub-sample points between the inputs of one and two samples ago,
    // shapes them and decimates back to the sample rate.
    template <class Shape>
    inline float run(float u0, Shape shape)
    {
        const float p1 = -0.023f * u0 + 0.227f * u1 + 0.867f * u2 - 0.07f * u3;
        const float p2 = -0.0625f * (u0 + u3) + 0.5625f * (u1 + u2);
        const float p3 = -0.07f * u0 + 0.867f * u1 + 0.227f * u2 - 0.023f * u3;
        const float p4 = u1;
        const float h1 = shape(p1);
        const float h2 = shape(p2);
        const float h3 = shape(p3);
        const float h4 = shape(p4);
        // The decimator's outer taps are not the interpolator's 0.227 and -0.023.
        const float y =
            0.25f * (h1p + (-0.07f * h2 + 0.867f * h2p[0] + 0.226563007f * h2p[1] - 0.023437999f * h2p[2]) +
                     (-0.0625f * (h3 + h3p[2]) + 0.5625f * (h3p[0] + h3p[1])) +
                     (-0.023437999f * h4 + 0.226563007f * h4p[0] + 0.867f * h4p[1] - 0.07f * h4p[2]));
        u3 = u2;
        u2 = u1;
        u1 = u0;
        h1p = h1;
        h2p[2] = h2p[1];
        h2p[1] = h2p[0];
        h2p[0] = h2;
        h3p[2] = h3p[1];
        h3p[1] = h3p[0];
        h3p[0] = h3;
        h4p[2] = h4p[1];
        h4p[1] = h4p[0];
        h4p[0] = h4;
        return y;
    }
};

// The notch (1 - z^-2) / (1 - (1 - c) z^-2): zeros at DC and at the Nyquist frequency,
// c = 2 pi f / sample rate. o1 is the previous output, m1 and m2 the tracker's previous
// two values.
inline float dcNyquistNotch(float u, float c, float& o1, float& m1, float& m2)
{
    const float o = u - m1;
    const float m = m2 + c * o1;
    m2 = m1;
    m1 = m;
    o1 = o;
    return o;
}

class QLZarDrive {
public:
    enum Type { kParabolic = 0, kHyperbolic, kDiabolic, kSine, kOneBit, kCrush, kDigitize, kNumTypes };

    // DSP set-up: the coefficients that depend on the sample rate.
    void setup(float sampleRate);

    // Control tick: the selected type's parameter ramps (from the amount of the previous
    // tick), then the drive amount and the wet ramp. ticksPerMs is control ticks per ms.
    void tick(int typeIndex, const QLZarDriveModulation& mod, float ticksPerMs);
    void rampTick(int typeIndex);
    void amountTick(const QLZarDriveModulation& mod, float ticksPerMs);

    // Per sample: the selected type on the drive input pair. An index outside 0..6
    // leaves the outputs as they are.
    void process(int typeIndex, float inL, float inR, float& outL, float& outR);

    // Per sample, at the start of the output stage: x is the drive input, y the type's
    // output; writes the drive stage output.
    inline void outputSection(float xL, float xR, float yL, float yR, float& stageL, float& stageR)
    {
        const float A = driveWet;
        const float dL = dcNyquistNotch(yL, outputNotchC, driveNotchOut[0], driveNotchM1[0], driveNotchM2[0]);
        stageL = xL + A * (dL - xL);
        const float dR = dcNyquistNotch(yR, outputNotchC, driveNotchOut[1], driveNotchM1[1], driveNotchM2[1]);
        stageR = xR + A * (dR - xR);
        driveWet += driveWetStep;
    }

    // Per sample, right before the type: fades a frozen input pair out over about 1 ms
    // after a switch of the drive's position.
    static inline void inputFade(int& count, float heldL, float heldR, float samplesPerMs, float& inL, float& inR)
    {
        if (count > 0) {
            --count;
            const float w = (float)count / samplesPerMs;
            inL = inL + w * (heldL - inL);
            inR = inR + w * (heldR - inR);
        }
    }

    // --- drive amount and output section
    float driveAmount = 0.0f;
    // The glide starts off its target so that the first tick glides toward "Overdrive".
    float overdriveGlided = 0.000321f;
    float overdriveGlideTarget = 0.000123f;
    float overdriveGlideStep = 0.0f;
    float overdriveGlideTicks = 0.0f;
    float driveWet = 0.0f, driveWetStep = 0.0f;
    float driveNotchOut[2] = {0.0f, 0.0f};  // per channel: left, right
    float driveNotchM1[2] = {0.0f, 0.0f};
    float driveNotchM2[2] = {0.0f, 0.0f};
    float unitGain = 1.0f;  // the wet target of a drive that is on

    // --- per-type parameter ramps (current value, per-sample step)
    float parabolicMix = 0.0f, parabolicMixStep = 0.0f;
    float parabolicDryWeight = 0.0f, parabolicDryWeightStep = 0.0f;
    float parabolicGain1 = 0.0f, parabolicGain1Step = 0.0f;
    float parabolicSquare = 0.0f, parabolicSquareStep = 0.0f;
    float parabolicGain2 = 0.0f, parabolicGain2Step = 0.0f;
    float parabolicOffset2 = 0.0f, parabolicOffset2Step = 0.0f;
    float hyperbolicOffset = 0.0f, hyperbolicOffsetStep = 0.0f;
    float hyperbolicGain = 0.0f, hyperbolicGainStep = 0.0f;
    float diabolicGain = 0.0f, diabolicGainStep = 0.0f;
    float sineGain = 0.0f, sineGainStep = 0.0f;
    float oneBitMix = 0.0f, oneBitMixStep = 0.0f;
    float crushLevels = 0.0f, crushLevelsStep = 0.0f;
    float crushStep = 0.0f, crushStepStep = 0.0f;
    float digitizeRate = 0.0f;  // set at the tick, not ramped

    // --- coefficients of the DSP set-up
    float outputNotchC = 0.0f;                   // 2 pi 30 / sr
    float parabolicSplitB = 0.0f, parabolicSplitA = 0.0f;  // 220 Hz one-pole
    float parabolicBandGain = 0.201612905f;
    float parabolicBandF[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // 800, 1600, 3200, 6400 Hz
    float parabolicBandQ[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float parabolicResoF = 0.0f, parabolicResoQ = 0.0f;
    float parabolicNotchC = 0.0f;                // 2 pi 27 / sr
    float parabolicShapeConst = 0.960400045f;
    float hyperbolicRate = 0.0f;                 // 2 sr below 88200 Hz, else sr
    int hyperbolicSubSamples = 2;
    float hyperbolicSplitB = 0.0f, hyperbolicSplitA = 0.0f;  // 500 Hz at the internal rate
    float hyperbolicNotchC = 0.0f;               // 2 pi 40 / internal rate
    float hyperbolicClipLow = -1.875f, hyperbolicClipHigh = 1.875f;
    float diabolicSplitB = 0.0f, diabolicSplitA = 0.0f;  // 880 Hz
    float diabolicNotchC1 = 0.0f, diabolicNotchC2 = 0.0f;  // 2 pi 112 / sr, 2 pi 47 / sr
    // Knee clipper: -threshold, range, -range, curvature (shared with the comb filter).
    float combGainD = -0.501187027f;
    float combGainA = 0.997626007f;
    float combGainC = -0.997626007f;
    float combGainB = 0.501189828f;

    // --- per-type state, each type's channels together
    struct ParabolicChannel {
        float x1 = 0.0f, lp = 0.0f, hp1 = 0.0f;
        float band[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float low[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float high[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float bandR = 0.0f, lowR = 0.0f, highR = 0.0f;
        float feedback = 0.0f;  // the resonator's notched low output of the previous sample
        float notchOut = 0.0f, notchM1 = 0.0f, notchM2 = 0.0f;
        QLZarOversampledShape shape1, shape2, shapeOut;
    };
    struct HyperbolicChannel {
        float x1 = 0.0f, x2 = 0.0f, x3 = 0.0f;
        float lp = 0.0f, p1 = 0.0f;
        float notchOut = 0.0f, notchM1 = 0.0f, notchM2 = 0.0f;
        float history[11] = {};  // high-rate outputs, newest first
    };
    struct DiabolicChannel {
        float x1 = 0.0f, lp1 = 0.0f, lp2 = 0.0f;  // lp1, lp2: low-pass one and two samples back
        float notch1Out = 0.0f, notch1M1 = 0.0f, notch1M2 = 0.0f;
        float notch2Out = 0.0f, notch2M1 = 0.0f, notch2M2 = 0.0f;
        QLZarOversampledShape shape1, shape2, shape3;
    };
    struct DigitizeChannel {
        float lastIndex = 0.0f;
        float held = 0.0f;
    };
    ParabolicChannel parabolic[2];
    HyperbolicChannel hyperbolic[2];
    DiabolicChannel diabolic[2];
    QLZarOversampledShape sine[2];
    QLZarOversampledShape oneBit[2];
    float digitizePhase = 0.0f;  // shared by both channels
    DigitizeChannel digitize[2];

    // Transfer curves, exposed for tests.
    static inline float parabolicShape(float p, float c)
    {
        const float r = 0.98f - c / ((p < 0.0f ? -p : p) + 0.98f);
        return p < 0.0f ? -r : r;
    }
    inline float hyperbolicShape(float u) const
    {
        if (u <= hyperbolicClipLow)
            return -1.0f;
        if (u > hyperbolicClipHigh)
            return 1.0f;
        const float u2 = u * u;
        return u * (1.0f - 0.18963f * u2 + 0.016182f * (u2 * u2));
    }
    inline float kneeClip(float p) const
    {
        if (p > -combGainD) {
            float t = p + combGainD;
            if (t > combGainA)
                t = combGainA;
            return t * (1.0f - combGainB * t) - combGainD;
        }
        if (p < combGainD) {
            float t = p - combGainD;
            if (t < combGainC)
                t = combGainC;
            return t * (1.0f - combGainB * -t) + combGainD;
        }
        return p;
    }

private:
    inline void parabolicSample(float inL, float inR, float& outL, float& outR);
    inline float parabolicChannel(ParabolicChannel& s, float x, bool right);
    inline float hyperbolicChannel(HyperbolicChannel& s, float x);
    inline float diabolicChannel(DiabolicChannel& s, float x);
};
