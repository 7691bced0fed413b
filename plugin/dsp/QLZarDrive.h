#pragma once
// QLZarDrive: the plug-in's drive stage. Seven saturating transfer functions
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
#include <cmath>
#include <emmintrin.h>

#include "plugin/dsp/QLZarLane.h"
#include "plugin/dsp/QLZarSine.h"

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
    // shapes them and decimates back to the sample rate. shape maps the four points as one
    // lane vector (point k in lane k - 1) and must work on each lane alone.
    template <class Shape4>
    QLZAR_INLINE float run(float u0, Shape4 shape)
    {
        const float p1 = -0.023f * u0 + 0.227f * u1 + 0.867f * u2 - 0.07f * u3;
        const float p2 = -0.0625f * (u0 + u3) + 0.5625f * (u1 + u2);
        const float p3 = -0.07f * u0 + 0.867f * u1 + 0.227f * u2 - 0.023f * u3;
        const float p4 = u1;
        alignas(16) float h[4];
        _mm_store_ps(h, shape(_mm_setr_ps(p1, p2, p3, p4)));
        const float h1 = h[0], h2 = h[1], h3 = h[2], h4 = h[3];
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

// The same oversampler with the channels side by side in the lanes of one vector (left
// in lanes 0 and 2, right in 1 and 3): every lane runs exactly the arithmetic of
// QLZarOversampledShape, and the two channels' recursions overlap in time.
struct QLZarOversampledShapeStereo {
    __m128 u1 = _mm_setzero_ps(), u2 = _mm_setzero_ps(), u3 = _mm_setzero_ps();
    __m128 h1p = _mm_setzero_ps();
    __m128 h2p[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    __m128 h3p[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    __m128 h4p[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};

    template <class Shape>
    QLZAR_INLINE __m128 run(__m128 u0, Shape shape)
    {
        const __m128 p1 = -0.023f * u0 + 0.227f * u1 + 0.867f * u2 - 0.07f * u3;
        const __m128 p2 = -0.0625f * (u0 + u3) + 0.5625f * (u1 + u2);
        const __m128 p3 = -0.07f * u0 + 0.867f * u1 + 0.227f * u2 - 0.023f * u3;
        const __m128 p4 = u1;
        const __m128 h1 = shape(p1);
        const __m128 h2 = shape(p2);
        const __m128 h3 = shape(p3);
        const __m128 h4 = shape(p4);
        const __m128 y =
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

// The same oversampler for one stereo pair whose input carries the pair twice, (L, R, L,
// R): the four sub-sample points go two to a vector, (1, 2) and (3, 4), so the shaping
// function runs twice instead of four times. Points 1 and 3 share one interpolation
// (their taps differ only in value, not in order), as do the decimator's terms of phases
// 2 and 4; every lane runs exactly the arithmetic of QLZarOversampledShape. The result is
// in lanes 0 and 1.
struct QLZarOversampledShapePair {
    __m128 u1 = _mm_setzero_ps(), u2 = _mm_setzero_ps(), u3 = _mm_setzero_ps();
    __m128 h1p = _mm_setzero_ps();                                            // lanes 0, 1
    __m128 h24p[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};  // (h2 L, R, h4 L, R)
    __m128 h3p[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};   // lanes 0, 1

    template <class Shape>
    QLZAR_INLINE __m128 run(__m128 u0, Shape shape)
    {
        // Points 1 (lanes 0, 1) and 3 (lanes 2, 3).
        const __m128 p13 = _mm_setr_ps(-0.023f, -0.023f, -0.07f, -0.07f) * u0 +
                           _mm_setr_ps(0.227f, 0.227f, 0.867f, 0.867f) * u1 +
                           _mm_setr_ps(0.867f, 0.867f, 0.227f, 0.227f) * u2 -
                           _mm_setr_ps(0.07f, 0.07f, 0.023f, 0.023f) * u3;
        const __m128 p2 = -0.0625f * (u0 + u3) + 0.5625f * (u1 + u2);
        const __m128 h12 = shape(_mm_movelh_ps(p13, p2));                            // (h1, h2)
        const __m128 h34 = shape(_mm_shuffle_ps(p13, u1, _MM_SHUFFLE(1, 0, 3, 2)));  // (h3, h4)
        const __m128 h24 = _mm_shuffle_ps(h12, h34, _MM_SHUFFLE(3, 2, 3, 2));
        // The decimator's terms of phases 2 (lanes 0, 1) and 4 (lanes 2, 3).
        const __m128 t24 = _mm_setr_ps(-0.07f, -0.07f, -0.023437999f, -0.023437999f) * h24 +
                           _mm_setr_ps(0.867f, 0.867f, 0.226563007f, 0.226563007f) * h24p[0] +
                           _mm_setr_ps(0.226563007f, 0.226563007f, 0.867f, 0.867f) * h24p[1] -
                           _mm_setr_ps(0.023437999f, 0.023437999f, 0.07f, 0.07f) * h24p[2];
        const __m128 t3 = -0.0625f * (h34 + h3p[2]) + 0.5625f * (h3p[0] + h3p[1]);
        const __m128 y = 0.25f * (h1p + t24 + t3 + _mm_movehl_ps(t24, t24));
        u3 = u2;
        u2 = u1;
        u1 = u0;
        h1p = h12;
        h24p[2] = h24p[1];
        h24p[1] = h24p[0];
        h24p[0] = h24;
        h3p[2] = h3p[1];
        h3p[1] = h3p[0];
        h3p[0] = h34;
        return y;
    }
};

// The notch (1 - z^-2) / (1 - (1 - c) z^-2): zeros at DC and at the Nyquist frequency,
// c = 2 pi f / sample rate. o1 is the previous output, m1 and m2 the tracker's previous
// two values. The same steps serve a float and, lane by lane, a lane vector.
template <class T>
QLZAR_INLINE T dcNyquistNotch(T u, float c, T& o1, T& m1, T& m2)
{
    const T o = u - m1;
    const T m = m2 + c * o1;
    m2 = m1;
    m1 = m;
    o1 = o;
    return o;
}

// What the drive's samples of a run between two control ticks may leave out; the ramps
// do not change their steps within a run. Only the Parabolic type has such shortcuts:
// - pathsResting: its dry weight and mix both rest at 0, so its two soft-clipped paths are
//   weighted by zero and are not run. Their oversampler remembers only its last six inputs,
//   which are kept and replayed when the paths are heard again, so that it resumes exactly
//   where running it throughout would have left it.
// - rampsSettled: none of its six ramps moves (every step 0); each step was added once at
//   the start of the run, which leaves what adding it on every sample leaves (only a
//   zero's sign can change, on the first add).
struct QLZarDriveRunPlan {
    bool pathsResting = false;
    bool rampsSettled = false;
};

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

    // After the drive's output went non-finite: every type's registers and the output
    // section's notch start again from zero; amounts, ramps and coefficients stay.
    void clearSignal();

    using RunPlan = QLZarDriveRunPlan;
    // At the start of a run of the given type: its plan (making the settled ramps' add).
    RunPlan beginRun(int typeIndex);
    // At the end of a run of `samples` samples made with plan.
    void endRun(const RunPlan& plan, int samples);

    // Per sample: the selected type on the drive input pair, with the plan of the run (the
    // default leaves nothing out). An index outside 0..6 leaves the outputs as they are.
    inline void process(int typeIndex, float inL, float inR, float& outL, float& outR,
                        const RunPlan& plan = RunPlan());

    // A run of n samples of the selected type with the plan of the run, each followed by
    // the output section: the input pairs in[i] give the drive stage outputs stage[i]
    // (neither may overlap the other). outL, outR hold the type's output pair before the run
    // and the last one after it; an index outside 0..6 leaves them as they are.
    QLZAR_INLINE void processRun(int typeIndex, const RunPlan& plan, const float* inL, const float* inR,
                                 float* stageL, float* stageR, int n, float& outL, float& outR);

    // A run of n samples of the Diabolic type (the selected one, its plan leaving nothing
    // out) as processRun gives it, with other work woven in: beside(i) is called for every
    // sample i in order, once the drive stage outputs of the samples before it are in
    // stage[] (those of sample i and later may not be). The three clippers and beside run
    // staggered by a sample each, so that their chains overlap. stage may be read through
    // other pointers in beside.
    template <class Beside>
    QLZAR_INLINE void runDiabolicBeside(const float* inL, const float* inR, float* stageL, float* stageR, int n,
                                        float& outL, float& outR, Beside&& beside);

    // Per sample, at the start of the output stage: x is the drive input, y the type's
    // output; writes the drive stage output.
    QLZAR_INLINE void outputSection(float xL, float xR, float yL, float yR, float& stageL, float& stageR)
    {
        OutputSectionFields o{driveNotchOut[0], driveNotchOut[1], driveNotchM1[0], driveNotchM1[1], driveNotchM2[0],
                              driveNotchM2[1],  driveWet,         driveWetStep,    outputNotchC};
        outputSectionStep(o, xL, xR, yL, yR, stageL, stageR);
    }

    // Per sample, right before the type: fades a frozen input pair out over about 1 ms
    // after a switch of the drive's position.
    QLZAR_INLINE static void inputFade(int& count, float heldL, float heldR, float samplesPerMs, float& inL, float& inR)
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
    // The same two bands to a lane vector: (band 2k, band 2k, band 2k + 1, band 2k + 1).
    alignas(16) float parabolicBandPairF[2][4] = {};
    alignas(16) float parabolicBandPairQ[2][4] = {};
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
    // Both channels in the lanes of each vector (left in lanes 0 and 2, right in 1 and 3).
    struct ParabolicState {
        __m128 x1 = _mm_setzero_ps(), lp = _mm_setzero_ps(), hp1 = _mm_setzero_ps();
        // The four band-passes two to a vector: (band 0 L, band 0 R, band 1 L, band 1 R) and
        // the same for bands 2 and 3.
        __m128 band[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
        __m128 low[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
        __m128 high[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
        __m128 bandR = _mm_setzero_ps(), lowR = _mm_setzero_ps(), highR = _mm_setzero_ps();
        __m128 feedback = _mm_setzero_ps();  // the resonator's notched low output of the previous sample
        __m128 notchOut = _mm_setzero_ps(), notchM1 = _mm_setzero_ps(), notchM2 = _mm_setzero_ps();
        // The two soft-clipped paths share one oversampler: the first path in lanes 0 and
        // 1, the second in lanes 2 and 3.
        QLZarOversampledShapeStereo shapePaths;
        QLZarOversampledShapePair shapeOut;
        // The paths' inputs while they rest, in a ring of eight, the newest just before
        // pathsHeldHead; pathsHeldCount of them (at most six, what the oversampler
        // remembers) are waiting for the replay.
        static constexpr int kPathsMemory = 6;
        static constexpr int kPathsRing = 8;
        __m128 pathsHeld[kPathsRing] = {};
        int pathsHeldHead = 0;
        int pathsHeldCount = 0;
    };
    // Both channels in the lanes of each vector, (L, R, L, R): every lane runs the
    // arithmetic of one channel.
    struct HyperbolicState {
        __m128 x1 = _mm_setzero_ps(), x2 = _mm_setzero_ps(), x3 = _mm_setzero_ps();
        __m128 lp = _mm_setzero_ps(), p1 = _mm_setzero_ps();
        __m128 notchOut = _mm_setzero_ps(), notchM1 = _mm_setzero_ps(), notchM2 = _mm_setzero_ps();
        __m128 history[11] = {};  // high-rate outputs, newest first
    };
    // Both channels in the lanes of each vector, (L, R, L, R): every lane runs the
    // arithmetic of one channel.
    struct DiabolicState {
        __m128 x1 = _mm_setzero_ps();
        __m128 lp1 = _mm_setzero_ps(), lp2 = _mm_setzero_ps();  // low-pass one and two samples back
        __m128 notch1Out = _mm_setzero_ps(), notch1M1 = _mm_setzero_ps(), notch1M2 = _mm_setzero_ps();
        __m128 notch2Out = _mm_setzero_ps(), notch2M1 = _mm_setzero_ps(), notch2M2 = _mm_setzero_ps();
        QLZarOversampledShapePair shape1, shape2, shape3;
    };
    struct DigitizeChannel {
        float lastIndex = 0.0f;
        float held = 0.0f;
    };
    ParabolicState parabolic;
    HyperbolicState hyperbolic;
    DiabolicState diabolic;
    QLZarOversampledShapePair sine;    // both channels, (L, R, L, R)
    QLZarOversampledShapePair oneBit;
    float digitizePhase = 0.0f;  // shared by both channels
    DigitizeChannel digitize[2];

    // Transfer curves, exposed for tests.
    static inline float parabolicShape(float p, float c)
    {
        const float r = 0.98f - c / ((p < 0.0f ? -p : p) + 0.98f);
        return p < 0.0f ? -r : r;
    }
    // The same on four points at once, lane by lane.
    QLZAR_INLINE static __m128 parabolicShape4(__m128 p, float c)
    {
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 a = _mm_andnot_ps(sign, p);
        const __m128 r = _mm_sub_ps(_mm_set1_ps(0.98f), _mm_div_ps(_mm_set1_ps(c), _mm_add_ps(a, _mm_set1_ps(0.98f))));
        return _mm_xor_ps(r, _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), sign));
    }
    // The pair in lanes 0 and 1.
    QLZAR_INLINE static void pairOut(__m128 y, float& outL, float& outR)
    {
        outL = _mm_cvtss_f32(y);
        outR = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    QLZAR_INLINE float hyperbolicShape(float u) const
    {
        if (u <= hyperbolicClipLow)
            return -1.0f;
        if (u > hyperbolicClipHigh)
            return 1.0f;
        const float u2 = u * u;
        return u * (1.0f - 0.18963f * u2 + 0.016182f * (u2 * u2));
    }
    // hyperbolicShape lane by lane.
    QLZAR_INLINE __m128 hyperbolicShape4(__m128 u) const
    {
        const __m128 u2 = u * u;
        const __m128 y = u * (1.0f - 0.18963f * u2 + 0.016182f * (u2 * u2));
        const __m128 low = _mm_cmple_ps(u, _mm_set1_ps(hyperbolicClipLow));
        const __m128 high = _mm_cmpgt_ps(u, _mm_set1_ps(hyperbolicClipHigh));
        const __m128 clipped = _mm_or_ps(_mm_andnot_ps(high, y), _mm_and_ps(high, _mm_set1_ps(1.0f)));
        return _mm_or_ps(_mm_andnot_ps(low, clipped), _mm_and_ps(low, _mm_set1_ps(-1.0f)));
    }
    QLZAR_INLINE float kneeClip(float p) const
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

    // kneeClip on four points at once, lane by lane, through its symmetry: the low knee is
    // the high knee mirrored (combGainC is -combGainA, and rounding to nearest is
    // symmetric), so the high knee of |p| with p's sign is exactly kneeClip(p) wherever
    // |p| > -combGainD; elsewhere p passes (a NaN too, as it does there).
    QLZAR_INLINE __m128 kneeClip4(__m128 p) const
    {
        const __m128 D = _mm_set1_ps(combGainD);
        const __m128 signBit = _mm_set1_ps(-0.0f);
        const __m128 a = _mm_andnot_ps(signBit, p);
        // min(A, t) is "t > A ? A : t".
        const __m128 t = _mm_min_ps(_mm_set1_ps(combGainA), _mm_add_ps(a, D));
        const __m128 high = _mm_sub_ps(_mm_mul_ps(t, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(combGainB), t))), D);
        const __m128 knee = _mm_or_ps(high, _mm_and_ps(signBit, p));
        const __m128 outside = _mm_cmpgt_ps(a, _mm_set1_ps(-combGainD));
        return _mm_or_ps(_mm_and_ps(outside, knee), _mm_andnot_ps(outside, p));
    }

private:
    // The output section's running values, in a local record for a run of samples.
    struct OutputSection {
        float notchOutL, notchOutR, notchM1L, notchM1R, notchM2L, notchM2R;
        float wet;
        float wetStep, c;  // read only
    };
    QLZAR_INLINE OutputSection outputSectionState() const
    {
        return {driveNotchOut[0], driveNotchOut[1], driveNotchM1[0], driveNotchM1[1], driveNotchM2[0],
                driveNotchM2[1],  driveWet,         driveWetStep,    outputNotchC};
    }
    QLZAR_INLINE void setOutputSectionState(const OutputSection& o)
    {
        driveNotchOut[0] = o.notchOutL;
        driveNotchOut[1] = o.notchOutR;
        driveNotchM1[0] = o.notchM1L;
        driveNotchM1[1] = o.notchM1R;
        driveNotchM2[0] = o.notchM2L;
        driveNotchM2[1] = o.notchM2R;
        driveWet = o.wet;
    }
    // The same values as references to the fields, for a single sample.
    struct OutputSectionFields {
        float &notchOutL, &notchOutR, &notchM1L, &notchM1R, &notchM2L, &notchM2R;
        float& wet;
        const float &wetStep, &c;
    };
    // One sample of the output section on an OutputSection or OutputSectionFields.
    template <class Section>
    QLZAR_INLINE static void outputSectionStep(Section& o, float xL, float xR, float yL, float yR, float& stageL,
                                               float& stageR)
    {
        const float A = o.wet;
        const float dL = dcNyquistNotch(yL, o.c, o.notchOutL, o.notchM1L, o.notchM2L);
        stageL = xL + A * (dL - xL);
        const float dR = dcNyquistNotch(yR, o.c, o.notchOutR, o.notchM1R, o.notchM2R);
        stageR = xR + A * (dR - xR);
        o.wet += o.wetStep;
    }

    // processRun with the type fixed, so that the loop holds no switch.
    template <int kType>
    QLZAR_INLINE void runType(const RunPlan& plan, const float* __restrict inL, const float* __restrict inR,
                              float* __restrict stageL, float* __restrict stageR, int n, float& outL, float& outR)
    {
        OutputSection o = outputSectionState();
        float yL = outL, yR = outR;
        for (int i = 0; i < n; ++i) {
            process(kType, inL[i], inR[i], yL, yR, plan);
            outputSectionStep(o, inL[i], inR[i], yL, yR, stageL[i], stageR[i]);
        }
        setOutputSectionState(o);
        outL = yL;
        outR = yR;
    }
    // One sample of the Parabolic type on the state s. While the paths rest, their input
    // pair goes to *held, or nowhere when held is null (it would never be replayed); the
    // replay of held inputs before the paths are heard again is the caller's.
    inline void parabolicSample(ParabolicState& s, float inL, float inR, float& outL, float& outR,
                                const RunPlan& plan, __m128* held);
    // A run of the Parabolic type.
    inline void runParabolic(const RunPlan& plan, const float* inL, const float* inR, float* stageL, float* stageR,
                             int n, float& outL, float& outR);
    void addParabolicSteps()
    {
        parabolicMix += parabolicMixStep;
        parabolicDryWeight += parabolicDryWeightStep;
        parabolicGain1 += parabolicGain1Step;
        parabolicSquare += parabolicSquareStep;
        parabolicGain2 += parabolicGain2Step;
        parabolicOffset2 += parabolicOffset2Step;
    }
    inline void hyperbolicSample(float inL, float inR, float& outL, float& outR);
    // Runs the Parabolic paths' oversampler over the inputs held while they rested.
    void replayParabolicPaths();
    inline void diabolicSample(float inL, float inR, float& outL, float& outR);
    // Its three parts: the split, first notch and clipper (giving the clipper's output, the
    // high and the low band); the second notch and clipper; the third clipper on the low
    // band, to the output pair.
    inline __m128 diabolicFirst(float inL, float inR, float G, __m128& hp, __m128& lp);
    inline __m128 diabolicSecond(__m128 y1, __m128 hp, float G);
    inline void diabolicThird(__m128 y2, __m128 lp, float& outL, float& outR);
    // A run of the Diabolic type, one of its three oversampled clippers at a time.
    inline void runDiabolic(const float* inL, const float* inR, float* stageL, float* stageR, int n, float& outL,
                            float& outR);
};

// ---- per sample, inline so that the audio callback's loop sees the whole drive

// ---------------------------------------------------------------------------------------
// Parabolic: band split; the high band through four resonant band-passes, then two
// soft-clipped paths (one with squared resonator feedback) mixed toward the dry input;
// a resonator; low band plus resonator through a last soft clipper.
QLZAR_INLINE void QLZarDrive::parabolicSample(ParabolicState& s, float inL, float inR, float& outL, float& outR,
                                               const RunPlan& plan, __m128* held)
{
    if (!plan.rampsSettled)
        addParabolicSteps();

    // Both channels at once, lane by lane; only the resonator's tap differs between them.
    const float c = parabolicShapeConst;
    auto g = [c](__m128 p) QLZAR_LAMBDA_INLINE { return parabolicShape4(p, c); };
    const __m128 x = _mm_setr_ps(inL, inR, inL, inR);

    s.lp = parabolicSplitB * (x + s.x1) + parabolicSplitA * s.lp;
    s.x1 = x;
    const __m128 hp = x - s.lp;
    const __m128 v = parabolicBandGain * (hp + s.hp1);
    s.hp1 = hp;

    for (int k = 0; k < 2; ++k) {
        const __m128 F = _mm_load_ps(parabolicBandPairF[k]);
        const __m128 Q = _mm_load_ps(parabolicBandPairQ[k]);
        s.band[k] = s.band[k] + F * s.high[k];
        s.low[k] = s.low[k] + F * s.band[k];
        s.high[k] = v - Q * s.band[k] - s.low[k];
    }
    // The paths' input pair (u, w): ((band 0 + band 1) + band 2) + band 3 per channel, with
    // the resonator's notched output of the sample before.
    auto pathsInput = [&]() QLZAR_LAMBDA_INLINE {
        const __m128 b01 = s.band[0] + _mm_movehl_ps(s.band[0], s.band[0]);
        const __m128 b012 = b01 + s.band[1];
        const __m128 B2 = b012 + _mm_movehl_ps(s.band[1], s.band[1]);
        const __m128 B = _mm_movelh_ps(B2, B2);
        const __m128 e = s.feedback;
        const __m128 u = B * parabolicGain1 - parabolicSquare * (e * e);
        const __m128 w = B * parabolicGain2 + parabolicOffset2;
        return _mm_movelh_ps(u, w);
    };
    __m128 rIn;
    if (plan.pathsResting) {
        // Both weights are 0: the resonator hears the dry input (the paths' outputs
        // would only change the sign of a zero, which nothing after this can see).
        if (held)
            *held = pathsInput();
        rIn = x;
    } else {
        const __m128 paths = s.shapePaths.run(pathsInput(), g);
        const __m128 y1 = _mm_movelh_ps(paths, paths);
        const __m128 y2 = _mm_movehl_ps(paths, paths);
        const __m128 m = x + parabolicDryWeight * (y1 - x);
        rIn = m + parabolicMix * (y1 + y2 - m);
    }

    s.bandR = s.bandR + parabolicResoF * s.highR;
    s.lowR = s.lowR + parabolicResoF * s.bandR;
    s.highR = rIn - parabolicResoQ * s.bandR - s.lowR;

    // dcNyquistNotch of the resonator's low output, lane by lane.
    const __m128 o = s.lowR - s.notchM1;
    const __m128 mm = s.notchM2 + parabolicNotchC * s.notchOut;
    s.notchM2 = s.notchM1;
    s.notchM1 = mm;
    s.notchOut = o;
    s.feedback = o;
    // The right channel takes the notched resonator output, the left one the plain one.
    const __m128 right = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, -1));
    const __m128 z = s.lp + _mm_or_ps(_mm_and_ps(right, s.feedback), _mm_andnot_ps(right, s.lowR));
    pairOut(s.shapeOut.run(z, g), outL, outR);
}

// Hyperbolic: at the internal rate, a 500 Hz split; the high band through the polynomial
// saturator, added back to the low band, notched, saturated again; then an 11-tap
// half-band decimator. Both channels at once.
QLZAR_INLINE void QLZarDrive::hyperbolicSample(float inL, float inR, float& outL, float& outR)
{
    HyperbolicState& s = hyperbolic;
    const float G = hyperbolicGain;
    const float O = hyperbolicOffset;
    const __m128 x0 = _mm_setr_ps(inL, inR, inL, inR);
    for (int j = 0; j < hyperbolicSubSamples; ++j) {
        const __m128 p = j == 0 ? -0.023438f * x0 + 0.226563f * s.x1 + 0.867f * s.x2 - 0.07f * s.x3
                                : -0.07f * x0 + 0.867f * s.x1 + 0.226563f * s.x2 - 0.023438f * s.x3;
        s.lp = hyperbolicSplitA * s.lp + hyperbolicSplitB * (p + s.p1);
        s.p1 = p;
        const __m128 hp = p - s.lp;
        const __m128 h = hyperbolicShape4(hp * G + O);
        const __m128 e = dcNyquistNotch(s.lp + h, hyperbolicNotchC, s.notchOut, s.notchM1, s.notchM2);
        for (int k = 10; k > 0; --k)
            s.history[k] = s.history[k - 1];
        s.history[0] = hyperbolicShape4(e);
    }
    s.x3 = s.x2;
    s.x2 = s.x1;
    s.x1 = x0;
    const __m128* y = s.history;
    pairOut(0.001095f * (y[0] + y[10]) - 0.058844f * (y[2] + y[8]) + 0.298639f * (y[4] + y[6]) + 0.499836f * y[5],
            outL, outR);
}

// Diabolic: a split whose recursion skips a sample, then three cascaded knee clippers
// with even harmonics injected before the second. Both channels at once.
QLZAR_INLINE __m128 QLZarDrive::diabolicFirst(float inL, float inR, float G, __m128& hp, __m128& lp)
{
    DiabolicState& s = diabolic;
    const __m128 x = _mm_setr_ps(inL, inR, inL, inR);
    lp = diabolicSplitB * (x + s.x1) + diabolicSplitA * s.lp2;
    s.x1 = x;
    s.lp2 = s.lp1;
    s.lp1 = lp;
    hp = x - lp;
    // Each oversampler leaves the pair in lanes 0 and 1; the next one takes it twice.
    const __m128 u1 = dcNyquistNotch(hp * G, diabolicNotchC1, s.notch1Out, s.notch1M1, s.notch1M2);
    return s.shape1.run(u1, [this](__m128 p) QLZAR_LAMBDA_INLINE { return kneeClip4(p); });
}

QLZAR_INLINE __m128 QLZarDrive::diabolicSecond(__m128 y1, __m128 hp, float G)
{
    DiabolicState& s = diabolic;
    const __m128 u2 = dcNyquistNotch((_mm_movelh_ps(y1, y1) + 0.077f * (hp * hp)) * G, diabolicNotchC2,
                                      s.notch2Out, s.notch2M1, s.notch2M2);
    return s.shape2.run(u2, [this](__m128 p) QLZAR_LAMBDA_INLINE { return kneeClip4(p); });
}

QLZAR_INLINE void QLZarDrive::diabolicThird(__m128 y2, __m128 lp, float& outL, float& outR)
{
    pairOut(diabolic.shape3.run(_mm_movelh_ps(y2, y2) + lp,
                                [this](__m128 p) QLZAR_LAMBDA_INLINE { return kneeClip4(p); }),
            outL, outR);
}

QLZAR_INLINE void QLZarDrive::diabolicSample(float inL, float inR, float& outL, float& outR)
{
    const float G = diabolicGain;
    __m128 hp, lp;
    const __m128 y1 = diabolicFirst(inL, inR, G, hp, lp);
    diabolicThird(diabolicSecond(y1, hp, G), lp, outL, outR);
}

QLZAR_INLINE void QLZarDrive::process(int typeIndex, float inL, float inR, float& outL, float& outR,
                                      const RunPlan& plan)
{
    switch (typeIndex) {
    case kParabolic: {
        ParabolicState& s = parabolic;
        __m128* held = nullptr;
        if (plan.pathsResting) {
            // (endRun counts the held inputs.)
            held = &s.pathsHeld[s.pathsHeldHead];
            s.pathsHeldHead = (s.pathsHeldHead + 1) & (ParabolicState::kPathsRing - 1);
        } else if (s.pathsHeldCount > 0) {
            replayParabolicPaths();
        }
        parabolicSample(s, inL, inR, outL, outR, plan, held);
        break;
    }
    case kHyperbolic:
        hyperbolicGain += hyperbolicGainStep;
        hyperbolicOffset += hyperbolicOffsetStep;
        hyperbolicSample(inL, inR, outL, outR);
        break;
    case kDiabolic:
        diabolicGain += diabolicGainStep;
        diabolicSample(inL, inR, outL, outR);
        break;
    case kSine: {
        sineGain += sineGainStep;
        const float G = sineGain;
        auto shape = [G](__m128 p) QLZAR_LAMBDA_INLINE { return laneSin(G * p); };
        pairOut(sine.run(_mm_setr_ps(inL, inR, inL, inR), shape), outL, outR);
        break;
    }
    case kOneBit: {
        oneBitMix += oneBitMixStep;
        const float M = oneBitMix;
        // p + M (sign(p) - p), lane by lane.
        auto shape = [M](__m128 p) QLZAR_LAMBDA_INLINE {
            const __m128 zero = _mm_setzero_ps();
            const __m128 sign = _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(p, zero), _mm_set1_ps(1.0f)),
                                          _mm_and_ps(_mm_cmplt_ps(p, zero), _mm_set1_ps(-1.0f)));
            return _mm_add_ps(p, _mm_mul_ps(_mm_set1_ps(M), _mm_sub_ps(sign, p)));
        };
        pairOut(oneBit.run(_mm_setr_ps(inL, inR, inL, inR), shape), outL, outR);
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

// The Diabolic type over a run, in three passes: split, first notch and clipper; second
// notch and clipper; third clipper and output section. Each stage keeps its own state and
// sees the samples in order with exactly the arithmetic of diabolicSample, but one
// sample's chain through the three clippers no longer holds up the next sample: the
// samples of a pass overlap in the processor.
QLZAR_INLINE void QLZarDrive::runDiabolic(const float* __restrict inL, const float* __restrict inR,
                                          float* __restrict stageL, float* __restrict stageR, int n, float& outL,
                                          float& outR)
{
    constexpr int kChunk = 16;
    __m128 hpOf[kChunk], lpOf[kChunk], yOf[kChunk];
    float gainOf[kChunk];
    for (int at = 0; at < n; at += kChunk) {
        const int m = n - at < kChunk ? n - at : kChunk;
        const float* xL = inL + at;
        const float* xR = inR + at;
        for (int i = 0; i < m; ++i) {
            diabolicGain += diabolicGainStep;
            gainOf[i] = diabolicGain;
            yOf[i] = diabolicFirst(xL[i], xR[i], gainOf[i], hpOf[i], lpOf[i]);
        }
        for (int i = 0; i < m; ++i)
            yOf[i] = diabolicSecond(yOf[i], hpOf[i], gainOf[i]);
        for (int i = 0; i < m; ++i) {
            diabolicThird(yOf[i], lpOf[i], outL, outR);
            outputSection(xL[i], xR[i], outL, outR, stageL[at + i], stageR[at + i]);
        }
    }
}

// Sample j's first part, sample j - 1's second, sample j - 2's third part and output
// section, then beside(j - 1): each part still sees its samples in order, and beside(i)
// comes after the output section of sample i - 1.
template <class Beside>
QLZAR_INLINE void QLZarDrive::runDiabolicBeside(const float* inL, const float* inR, float* stageL, float* stageR,
                                                int n, float& outL, float& outR, Beside&& beside)
{
    constexpr int kChunk = 16;
    __m128 hpOf[kChunk], lpOf[kChunk], y1Of[kChunk], y2Of[kChunk];
    float gainOf[kChunk];
    for (int at = 0; at < n; at += kChunk) {
        const int m = n - at < kChunk ? n - at : kChunk;
        const float* xL = inL + at;
        const float* xR = inR + at;
        for (int j = 0; j < m + 2; ++j) {
            if (j < m) {
                diabolicGain += diabolicGainStep;
                gainOf[j] = diabolicGain;
                y1Of[j] = diabolicFirst(xL[j], xR[j], gainOf[j], hpOf[j], lpOf[j]);
            }
            if (j >= 1 && j <= m)
                y2Of[j - 1] = diabolicSecond(y1Of[j - 1], hpOf[j - 1], gainOf[j - 1]);
            if (j >= 2) {
                const int i = j - 2;
                diabolicThird(y2Of[i], lpOf[i], outL, outR);
                outputSection(xL[i], xR[i], outL, outR, stageL[at + i], stageR[at + i]);
            }
            if (j >= 1 && j <= m)
                beside(at + j - 1);
        }
    }
}

QLZAR_INLINE void QLZarDrive::processRun(int typeIndex, const RunPlan& plan, const float* inL, const float* inR,
                                         float* stageL, float* stageR, int n, float& outL, float& outR)
{
    switch (typeIndex) {
    case kParabolic: runParabolic(plan, inL, inR, stageL, stageR, n, outL, outR); break;
    case kHyperbolic: runType<kHyperbolic>(plan, inL, inR, stageL, stageR, n, outL, outR); break;
    case kDiabolic: runDiabolic(inL, inR, stageL, stageR, n, outL, outR); break;
    case kSine: runType<kSine>(plan, inL, inR, stageL, stageR, n, outL, outR); break;
    case kOneBit: runType<kOneBit>(plan, inL, inR, stageL, stageR, n, outL, outR); break;
    case kCrush: runType<kCrush>(plan, inL, inR, stageL, stageR, n, outL, outR); break;
    case kDigitize: runType<kDigitize>(plan, inL, inR, stageL, stageR, n, outL, outR); break;
    default: runType<kNumTypes>(plan, inL, inR, stageL, stageR, n, outL, outR); break;
    }
}

QLZAR_INLINE void QLZarDrive::runParabolic(const RunPlan& plan, const float* __restrict inL,
                                           const float* __restrict inR, float* __restrict stageL,
                                           float* __restrict stageR, int n, float& outL, float& outR)
{
    constexpr int kRing = ParabolicState::kPathsRing;
    constexpr int kMemory = ParabolicState::kPathsMemory;
    if (!plan.pathsResting && parabolic.pathsHeldCount > 0)
        replayParabolicPaths();
    // While the paths rest, only the inputs of the run's last samples can ever be replayed.
    ParabolicState& s = parabolic;
    __m128 held[kRing];
    OutputSection o = outputSectionState();
    float yL = outL, yR = outR;
    for (int i = 0; i < n; ++i) {
        parabolicSample(s, inL[i], inR[i], yL, yR, plan, i >= n - kMemory ? &held[i & (kRing - 1)] : nullptr);
        outputSectionStep(o, inL[i], inR[i], yL, yR, stageL[i], stageR[i]);
    }
    setOutputSectionState(o);
    if (plan.pathsResting) {
        // The held inputs in the ring in their order, the newest just before the head.
        for (int i = n > kMemory ? n - kMemory : 0; i < n; ++i) {
            s.pathsHeld[s.pathsHeldHead] = held[i & (kRing - 1)];
            s.pathsHeldHead = (s.pathsHeldHead + 1) & (kRing - 1);
        }
    }
    outL = yL;
    outR = yR;
}
