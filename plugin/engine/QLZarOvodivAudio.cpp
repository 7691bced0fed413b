// The audio callback of the plug-in object: the guards against loads and the
// program-change worker, host transport and song position, the schedule of the control
// tick, the per-sample front end (detectors and filter input), the output stage and the
// DC blocker after the block.
//
// Real time: audio thread. No allocation, lock or I/O, except the DSP set-up that a host
// tempo change re-runs inside the tick. The block rounds to nearest and flushes denormals,
// whatever modes the caller left set.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/dsp/QLZarFloatMode.h"
#include "plugin/engine/QLZarOvodiv.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QLZAR_HAS_MXCSR 1
#endif

namespace {

void writeSilence(float** outputs, int sampleFrames)
{
    if (!outputs || sampleFrames <= 0)
        return;
    if (outputs[0])
        std::memset(outputs[0], 0, (size_t)sampleFrames * sizeof(float));
    if (outputs[1])
        std::memset(outputs[1], 0, (size_t)sampleFrames * sizeof(float));
}

// Signed maximum from 0: a block of negative samples peaks at 0. maxps(x, peak) is
// exactly "x > peak ? x : peak" (a NaN sample leaves the peak alone), so four running
// maxima taken lane by lane and folded at the end give the serial loop's result.
float blockPeak(const float* x, int n)
{
    int i = 0;
    float peak = 0.0f;
#ifdef QLZAR_HAS_MXCSR
    if (n >= 4) {
        __m128 p4 = _mm_setzero_ps();
        for (; i + 4 <= n; i += 4)
            p4 = _mm_max_ps(_mm_loadu_ps(x + i), p4);
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, p4);
        for (float v : lanes)
            if (v > peak)
                peak = v;
    }
#endif
    for (; i < n; ++i)
        if (x[i] > peak)
            peak = x[i];
    return peak;
}

void dcBlock(float* x, int n, float& x1, float& y1)
{
    float in1 = x1;
    float out1 = y1;
    for (int i = 0; i < n; ++i) {
        const float in = x[i];
        const float out = in - in1 + 0.998f * out1;
        in1 = in;
        out1 = out;
        x[i] = out;
    }
    x1 = in1;
    y1 = out1;
}

// y = x - x1 + 0.998 y1 per channel, the left channel first. Two separate buffers are
// independent, so they share one loop; a mono host's single buffer is blocked twice.
void dcBlock(float* l, float* r, int n, float& xl1, float& yl1, float& xr1, float& yr1)
{
    if (l == r) {
        dcBlock(l, n, xl1, yl1);
        dcBlock(r, n, xr1, yr1);
        return;
    }
    float inL1 = xl1, outL1 = yl1, inR1 = xr1, outR1 = yr1;
    for (int i = 0; i < n; ++i) {
        const float inL = l[i];
        const float inR = r[i];
        const float outL = inL - inL1 + 0.998f * outL1;
        const float outR = inR - inR1 + 0.998f * outR1;
        inL1 = inL;
        outL1 = outL;
        inR1 = inR;
        outR1 = outR;
        l[i] = outL;
        r[i] = outR;
    }
    xl1 = inL1;
    yl1 = outL1;
    xr1 = inR1;
    yr1 = outR1;
}

// The input the chain takes: finite samples within +-1e9, some 180 dB above full scale.
// Anything else (NaN, infinities, absurd magnitudes that would overflow the filters) is a
// fault of the host or the file and enters as silence.
constexpr float kInputLimit = 1e9f;

// True when every sample of x[0 .. n) is one the chain takes. !(|x| <= limit) also holds
// for NaN, so one comparison per lane covers all three faults.
bool inputInRange(const float* x, int n)
{
    int i = 0;
#ifdef QLZAR_HAS_MXCSR
    const __m128 limit = _mm_set1_ps(kInputLimit);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 bad = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4)
        bad = _mm_or_ps(bad, _mm_cmpnle_ps(_mm_andnot_ps(sign, _mm_loadu_ps(x + i)), limit));
    if (_mm_movemask_ps(bad) != 0)
        return false;
#endif
    for (; i < n; ++i)
        if (!(std::fabs(x[i]) <= kInputLimit))
            return false;
    return true;
}

// y = x with every sample the chain does not take replaced by 0.
void scrubInput(const float* x, float* y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = std::fabs(x[i]) <= kInputLimit ? x[i] : 0.0f;
}

bool finite(float v) { return v * 0.0f == 0.0f; }

void clearIfNotFinite(float& a, float& b)
{
    if (!finite(a) || !finite(b)) {
        a = 0.0f;
        b = 0.0f;
    }
}

constexpr int kTransportPlaying = 2;
constexpr int kCycleActive = 4;
constexpr int kCyclePosValid = 0x1000;

}  // namespace

// ---------------------------------------------------------------------------------------
// Per-sample front end: the LFO's trigger detector, the envelope follower's signal path,
// the drive input (drive before the filter) and the filter input with its switch fade.
QLZAR_INLINE QLZarOvodiv::DetectorLevels QLZarOvodiv::detectorLevels() const
{
    return {triggerSmoothBand, triggerSmoothLow, triggerLevel, triggerLevelStep, efBandBp, efBandLp, efBandHp,
            efPeak, efPeakStep, efSmoothState, efSmoothPrev, efLevel, inv200Ms, efBandA, efBandB, efReleaseStep,
            efAttackGm1, efAttackInvGp1, efAttackG};
}

QLZAR_INLINE void QLZarOvodiv::setDetectorLevels(const DetectorLevels& v)
{
    triggerSmoothBand = v.smoothBand;
    triggerSmoothLow = v.smoothLow;
    triggerLevel = v.level;
    triggerLevelStep = v.levelStep;
    efBandBp = v.bandBp;
    efBandLp = v.bandLp;
    efBandHp = v.bandHp;
    efPeak = v.peak;
    efPeakStep = v.peakStep;
    efSmoothState = v.smoothState;
    efSmoothPrev = v.smoothPrev;
    efLevel = v.envelope;
}

// The detectors of one sample: xL, xR the input pair, dL, dR the pair the envelope
// follower listens to.
QLZAR_INLINE QLZarOvodiv::DetectorFields QLZarOvodiv::detectorFields()
{
    return {triggerSmoothBand, triggerSmoothLow, triggerLevel, triggerLevelStep, efBandBp, efBandLp, efBandHp,
            efPeak, efPeakStep, efSmoothState, efSmoothPrev, efLevel, inv200Ms, efBandA, efBandB, efReleaseStep,
            efAttackGm1, efAttackInvGp1, efAttackG};
}

template <class Levels>
QLZAR_INLINE void QLZarOvodiv::detectorStep(Levels& v, float xL, float xR, float dL, float dR, bool efBand)
{
    const float d = dR >= dL ? dR : dL;

    // Trigger level: the larger signed input, a two-pole smoother, a 200 ms linear fall.
    const float a = xR >= xL ? xR : xL;
    float held = v.level - v.levelStep;
    v.smoothBand = v.smoothBand + 0.100000001f * (a - v.smoothBand - v.smoothLow);
    v.smoothLow = v.smoothLow + 0.100000001f * v.smoothBand;
    const float s = v.smoothLow;
    if (held < 0.0f)
        held = 0.0f;
    if (s > held) {
        held = s;
        v.levelStep = v.inv200Ms * s;
    }
    v.level = held;

    // Band filter of the envelope follower; it runs even while switched off so that
    // switching it on continues from a settled state.
    v.bandBp = v.bandBp + v.bandA * v.bandHp;
    v.bandLp = v.bandLp + v.bandA * v.bandBp;
    v.bandHp = d - (v.bandB * v.bandBp + v.bandLp);
    const float b = efBand ? v.bandBp : d;

    // Peak hold with a linear release.
    float p = v.peak - v.peakStep;
    if (p < 0.0f)
        p = 0.0f;
    if (b > p) {
        p = b;
        v.peakStep = b * v.releaseStep;
    }
    v.peak = p;

    // Bilinear one-pole smoothing.
    const float w = (p - v.attackGm1 * v.smoothState) * v.attackInvGp1;
    v.envelope = v.attackG * (v.smoothPrev + w);
    v.smoothState = w;
    v.smoothPrev = w;
}

template <bool kFades>
QLZAR_INLINE void QLZarOvodiv::detectorSample(float xL, float xR, const SampleRoute& route)
{
    // The envelope follower listens to the input or to the previous output sample.
    const float dL = route.efFromInput ? xL : lastOutputL;
    const float dR = route.efFromInput ? xR : lastOutputR;
    DetectorFields v = detectorFields();
    detectorStep(v, xL, xR, dL, dR, route.efBand);

    if (route.drivePost == 0) {
        driveInL = xL;
        driveInR = xR;
    }

    if (route.filterInputSource == 0) {
        filterInL = driveStageOutL;
        filterInR = driveStageOutR;
    } else if (route.filterInputSource == 1) {
        filterInL = xL;
        filterInR = xR;
    }
    if (kFades && filterInFadeCount > 0) {
        --filterInFadeCount;
        const float fw = (float)filterInFadeCount / systemInfo.samplesPerMs;
        filterInL = filterInL + fw * (filterInHeldL - filterInL);
        filterInR = filterInR + fw * (filterInHeldR - filterInR);
    }
}

// Drive: its input when it sits after the filter, the 1 ms fade of a position switch,
// then the selected type.
template <bool kFades>
QLZAR_INLINE void QLZarOvodiv::driveStage(const SampleRoute& route)
{
    if (route.drivePost == 1) {
        driveInL = filterOutL;
        driveInR = filterOutR;
    }
    if (kFades)
        QLZarDrive::inputFade(driveInFadeCount, driveInHeldL, driveInHeldR, systemInfo.samplesPerMs, driveInL,
                              driveInR);
    drive.process(route.driveType, driveInL, driveInR, driveOutL, driveOutR, route.drivePlan);
}

// The drive's output section: DC and Nyquist notch, crossfade against the drive input.
QLZAR_INLINE void QLZarOvodiv::driveOutputSection()
{
    drive.outputSection(driveInL, driveInR, driveOutL, driveOutR, driveStageOutL, driveStageOutR);
}

// Output stage of one sample: source choice and its fade, gain and dry/wet, meters; the
// pair before the DC blocker goes to yL, yR.
QLZAR_INLINE QLZarOvodiv::OutputLevels QLZarOvodiv::outputLevels() const
{
    return {outputGain,     outputGainStep,  outputMix,       outputMixStep,  inputMeterLevel,
            inputMeterFall, outputMeterLevel, outputMeterFall, meterFallFactor, meterFallFactorOut};
}

QLZAR_INLINE void QLZarOvodiv::setOutputLevels(const OutputLevels& v)
{
    outputGain = v.gain;
    outputMix = v.mix;
    inputMeterLevel = v.inputMeter;
    inputMeterFall = v.inputFall;
    outputMeterLevel = v.outputMeter;
    outputMeterFall = v.outputFall;
}

// Gain and dry/wet of one sample from the processed pair pL, pR and the input pair, and
// the meters; the pair before the DC blocker goes to yL, yR.
QLZAR_INLINE QLZarOvodiv::OutputFields QLZarOvodiv::outputFields()
{
    return {outputGain,     outputGainStep,  outputMix,       outputMixStep,  inputMeterLevel,
            inputMeterFall, outputMeterLevel, outputMeterFall, meterFallFactor, meterFallFactorOut};
}

template <class Levels>
QLZAR_INLINE void QLZarOvodiv::outputPair(Levels& v, float& yL, float& yR, float xL, float xR, float pL, float pR,
                                          bool rampsSettled)
{
    if (!rampsSettled) {
        v.gain += v.gainStep;
        v.mix += v.mixStep;
    }
    yR = xR + v.mix * (v.gain * pR - xR);
    yL = xL + v.mix * (v.gain * pL - xL);

    // Meters follow the left channel, signed: negative samples never raise them.
    v.inputMeter -= v.inputFall;
    if (v.inputMeter < 0.0f)
        v.inputMeter = 0.0f;
    if (xL > v.inputMeter) {
        v.inputMeter = xL;
        v.inputFall = xL * v.fallFactor;
    }
    v.outputMeter -= v.outputFall;
    if (v.outputMeter < 0.0f)
        v.outputMeter = 0.0f;
    if (yL > v.outputMeter) {
        v.outputMeter = yL;
        v.outputFall = yL * v.fallFactorOut;
    }
}

template <bool kFades>
QLZAR_INLINE void QLZarOvodiv::outputSample(float& yL, float& yR, float xL, float xR, const SampleRoute& route)
{
    driveOutputSection();

    if (route.outputSource == 0) {
        processedL = filterOutL;
        processedR = filterOutR;
    } else if (route.outputSource == 1) {
        processedL = driveStageOutL;
        processedR = driveStageOutR;
    }
    if (kFades && outputFadeCount > 0) {
        --outputFadeCount;
        const float w = (float)outputFadeCount / systemInfo.samplesPerMs;
        processedL += w * (outputFadeHeldL - processedL);
        processedR += w * (outputFadeHeldR - processedR);
    }
    OutputFields v = outputFields();
    outputPair(v, yL, yR, xL, xR, processedL, processedR, route.outputRampsSettled);
    lastOutputR = yR;
    lastOutputL = yL;
}

// After the output stage: the block peaks and the DC blocker into the output buffers (two
// buffers; a mono host's single buffer takes the pair as it is, for the passes after the
// block).
namespace {

QLZAR_INLINE void blockOutputSample(float yL, float yR, float* outL, float* outR, bool twoBuffers,
                                    QLZarOvodiv::BlockOutput& acc)
{
    if (twoBuffers) {
        if (yL > acc.peakL)
            acc.peakL = yL;
        if (yR > acc.peakR)
            acc.peakR = yR;
        const float dL = yL - acc.dcInL + 0.998f * acc.dcOutL;
        const float dR = yR - acc.dcInR + 0.998f * acc.dcOutR;
        acc.dcInL = yL;
        acc.dcOutL = dL;
        acc.dcInR = yR;
        acc.dcOutR = dR;
        *outR = dR;
        *outL = dL;
    } else {
        *outR = yR;
        *outL = yL;
    }
}

}  // namespace

QLZAR_INLINE QLZarOvodiv::SongClock QLZarOvodiv::songClock() const
{
    return {systemInfo.songPositionExact, systemInfo.songPosition, positionIncrement, cycleWrapStart, cycleWrapPoint,
            cycleWrapArmed};
}

QLZAR_INLINE void QLZarOvodiv::setSongClock(const SongClock& c)
{
    systemInfo.songPositionExact = c.exact;
    systemInfo.songPosition = c.position;
}

QLZAR_INLINE QLZarOvodiv::SongFields QLZarOvodiv::songFields()
{
    return {systemInfo.songPositionExact, systemInfo.songPosition, positionIncrement, cycleWrapStart, cycleWrapPoint,
            cycleWrapArmed};
}

// The song position moves on by one sample, jumping back at the host's loop end.
template <class Clock>
QLZAR_INLINE void QLZarOvodiv::songStep(Clock& c)
{
    c.exact += c.increment;
    c.position = (float)c.exact;
    if (c.wrapArmed && c.wrapPoint <= c.position) {
        c.exact = c.wrapStart;
        c.position = (float)c.wrapStart;
    }
}

QLZarOvodiv::SampleRoute QLZarOvodiv::beginRun()
{
    SampleRoute r;
    r.efFromInput = efSourceOn == 0.0f;
    r.efBand = efBandOn != 0.0f;
    r.drivePost = drivePost;
    r.filterInputSource = filterInputSource;
    r.outputSource = outputSource;
    r.bank = vowelModeIndex;
    r.filterType = vowelModeIndex == 1 ? vowelFilterType : normalFilterType;
    if (r.bank == 0)
        filterBank.prepareNormal(r.filterType);
    r.driveType = driveTypeIndex;
    r.drivePlan = drive.beginRun(r.driveType);
    r.outputRampsSettled = outputGainStep == 0.0f && outputMixStep == 0.0f;
    if (r.outputRampsSettled) {
        outputGain += outputGainStep;
        outputMix += outputMixStep;
    }
    return r;
}

bool QLZarOvodiv::switchFadeRunning(const SampleRoute& route) const
{
    // A type fade runs only while its bank is heard: one started in the other bank (a type
    // chosen there, a program loaded) waits for that bank, and must not keep this one's
    // runs on the slower path that steps the fades.
    const bool typeFade = route.bank == 0 ? normalTypeFadeCount > 0 : route.bank == 1 && vowelTypeFadeCount > 0;
    return filterInFadeCount > 0 || typeFade || vowelModeFadeCount > 0 || driveInFadeCount > 0 ||
           outputFadeCount > 0;
}

template <bool kFades>
QLZAR_INLINE void QLZarOvodiv::runSamples(const float* inL, const float* inR, float* outL, float* outR, int begin,
                                          int end, const SampleRoute& route, bool twoBuffers, BlockOutput& acc)
{
    for (int i = begin; i < end; ++i) {
        // The input pair also travels in registers: reading the two fields back as one
        // pair right after two single stores would stall on the store buffer.
        const float xL = inL[i];
        const float xR = inR[i];
        inputSampleL = xL;
        inputSampleR = xR;

        detectorSample<kFades>(xL, xR, route);
        filterBank.processSample<kFades>(route.bank, route.filterType);
        driveStage<kFades>(route);
        float yL, yR;
        outputSample<kFades>(yL, yR, xL, xR, route);
        blockOutputSample(yL, yR, outL + i, outR + i, twoBuffers, acc);
        SongFields c = songFields();
        songStep(c);
    }
}

namespace {

// The normal bank's types that run faster stage by stage: "Hp 12" (the default) and the
// types whose per-sample step is short. The others, and the vowel bank's, hold long chains
// of dependent steps per sample, which run faster beside the drive's work, sample by sample.
constexpr uint32_t kStagedNormalTypes = (1u << 0) | (1u << 6) | (1u << 15) | (1u << 17) | (1u << 18) | (1u << 19) |
                                        (1u << 20) | (1u << 21);

// A stage's input over a run: source 0 or 1 picks a buffer; any other source holds the
// stage's last input, spread over held.
QLZAR_INLINE const float* stageInput(int source, const float* first, const float* second, float last, float* held,
                                     int n)
{
    if (source == 0)
        return first;
    if (source == 1)
        return second;
    for (int i = 0; i < n; ++i)
        held[i] = last;
    return held;
}

}  // namespace

// Whether a run with no fade pending goes stage by stage: never when the filter is fed
// from a drive after it (a loop from one sample to the next).
QLZAR_INLINE bool QLZarOvodiv::stagedRun(const SampleRoute& route)
{
    if (route.drivePost == 1 && route.filterInputSource == 0)
        return false;
    return route.bank == 0 && route.filterType >= 0 && route.filterType < QLZarFilterBank::kTypes &&
           ((kStagedNormalTypes >> route.filterType) & 1u) != 0;
}

// The Diabolic drive before the filter: its three clippers and the filter's samples are
// woven into one loop, faster than either the two stages apart or the sample-by-sample walk
// for every type of both banks.
QLZAR_INLINE bool QLZarOvodiv::woven(const SampleRoute& route)
{
    return route.driveType == QLZarDrive::kDiabolic && route.drivePost == 0;
}

// The same samples stage by stage: the drive and the filter each over the whole run with
// their type chosen once, then the output stage and the detectors. Their order follows the
// routing: the drive before the filter feeds it the drive stage's output of the sample
// before; the drive after the filter takes the filter's output of the same sample (never
// with the filter fed from the drive: that loop runs sample by sample). Each stage does
// exactly the arithmetic of the sample-by-sample walk, and leaves the same fields behind.
template <bool kWoven>
QLZAR_INLINE void QLZarOvodiv::runStages(const float* inL, const float* inR, float* outL, float* outR, int begin,
                                         int end, const SampleRoute& route, bool twoBuffers, BlockOutput& acc)
{
    constexpr int kFrames = kControlPeriod;
    for (int at = begin; at < end; at += kFrames) {
        const int n = end - at < kFrames ? end - at : kFrames;
        const float* xL = inL + at;
        const float* xR = inR + at;
        // [0] holds the pair of the sample before the run.
        alignas(16) float stageL[kFrames + 1], stageR[kFrames + 1];
        alignas(16) float filteredL[kFrames], filteredR[kFrames];
        alignas(16) float heldL[kFrames], heldR[kFrames];
        alignas(16) float pairL[kFrames + 1], pairR[kFrames + 1];
        stageL[0] = driveStageOutL;
        stageR[0] = driveStageOutR;

        // The filter's input: the drive stage's output of the sample before, the input, or
        // the pair it holds.
        auto filterRun = [&]() QLZAR_LAMBDA_INLINE {
            const int src = route.filterInputSource;
            filterBank.processRun(route.bank, route.filterType, stageInput(src, stageL, xL, filterInL, heldL, n),
                                  stageInput(src, stageR, xR, filterInR, heldR, n), filteredL, filteredR, n);
        };
        // The drive's input: the input before the filter, the filter's output after it, or
        // the pair it holds.
        auto driveRun = [&]() QLZAR_LAMBDA_INLINE {
            const float* dL = stageInput(route.drivePost, xL, filteredL, driveInL, heldL, n);
            const float* dR = stageInput(route.drivePost, xR, filteredR, driveInR, heldR, n);
            drive.processRun(route.driveType, route.drivePlan, dL, dR, stageL + 1, stageR + 1, n, driveOutL,
                             driveOutR);
            driveInL = dL[n - 1];
            driveInR = dR[n - 1];
        };
        if (kWoven) {
            // The drive before the filter, its Diabolic clippers woven with the filter's
            // samples: the filter's sample i waits only for the drive stage's sample i - 1.
            const int src = route.filterInputSource;
            const float* fL = stageInput(src, stageL, xL, filterInL, heldL, n);
            const float* fR = stageInput(src, stageR, xR, filterInR, heldR, n);
            filterBank.processRunDriven(route.bank, route.filterType, fL, fR, filteredL, filteredR, n,
                                        [&](auto&& filterStep) QLZAR_LAMBDA_INLINE {
                                            drive.runDiabolicBeside(xL, xR, stageL + 1, stageR + 1, n, driveOutL,
                                                                    driveOutR, filterStep);
                                        });
            driveInL = xL[n - 1];
            driveInR = xR[n - 1];
        } else if (route.drivePost == 1) {
            filterRun();
            driveRun();
        } else {
            driveRun();
            filterRun();
        }
        driveStageOutL = stageL[n];
        driveStageOutR = stageR[n];

        // Output stage, block output and song position, their running values in locals.
        const float* pL = route.outputSource == 0 ? filteredL : stageL + 1;
        const float* pR = route.outputSource == 0 ? filteredR : stageR + 1;
        const bool held = route.outputSource != 0 && route.outputSource != 1;
        pairL[0] = lastOutputL;
        pairR[0] = lastOutputR;
        OutputLevels levels = outputLevels();
        BlockOutput a = acc;
        SongClock clock = songClock();
        for (int i = 0; i < n; ++i) {
            const float qL = held ? processedL : pL[i];
            const float qR = held ? processedR : pR[i];
            outputPair(levels, pairL[i + 1], pairR[i + 1], xL[i], xR[i], qL, qR, route.outputRampsSettled);
            blockOutputSample(pairL[i + 1], pairR[i + 1], outL + at + i, outR + at + i, twoBuffers, a);
            songStep(clock);
        }
        setOutputLevels(levels);
        acc = a;
        setSongClock(clock);
        lastOutputL = pairL[n];
        lastOutputR = pairR[n];
        if (!held) {
            processedL = pL[n - 1];
            processedR = pR[n - 1];
        }

        // Detectors: the envelope follower hears the input or the output pair of the
        // sample before.
        const float* eL = route.efFromInput ? xL : pairL;
        const float* eR = route.efFromInput ? xR : pairR;
        DetectorLevels detectors = detectorLevels();
        for (int i = 0; i < n; ++i)
            detectorStep(detectors, xL[i], xR[i], eL[i], eR[i], route.efBand);
        setDetectorLevels(detectors);
        inputSampleL = xL[n - 1];
        inputSampleR = xR[n - 1];
    }
}

// ---------------------------------------------------------------------------------------
bool QLZarOvodiv::chainFinite() const
{
    // x * 0 is 0 for every finite x and NaN for the rest, so the sum is 0 exactly when
    // all of them are finite.
    const float z = filterOutL * 0.0f + filterOutR * 0.0f + driveOutL * 0.0f + driveOutR * 0.0f +
                    driveStageOutL * 0.0f + driveStageOutR * 0.0f + lastOutputL * 0.0f + lastOutputR * 0.0f +
                    dcBlockerOutL * 0.0f + dcBlockerOutR * 0.0f + efLevel * 0.0f + triggerLevel * 0.0f;
    return z == 0.0f;
}

void QLZarOvodiv::processChecked(float** inputs, float** outputs, int sampleFrames)
{
    // Round-to-nearest with denormals flushed for the block, the checks included (they
    // compare samples too); the caller's modes come back afterwards.
    QLZarFloatMode denormals(true);
    const bool buffers = inputs && outputs && inputs[0] && inputs[1] && outputs[0] && outputs[1];
    if (!buffers || sampleFrames <= 0 ||
        (inputInRange(inputs[0], sampleFrames) && inputInRange(inputs[1], sampleFrames))) {
        myprocessReplacing(inputs, outputs, sampleFrames);
    } else {
        // Input the chain does not take enters as silence, from a cleaned copy (a block
        // longer than the copy goes in parts).
        for (int at = 0; at < sampleFrames; at += kCleanFrames) {
            const int n = sampleFrames - at < kCleanFrames ? sampleFrames - at : kCleanFrames;
            scrubInput(inputs[0] + at, cleanInputL, n);
            scrubInput(inputs[1] + at, cleanInputR, n);
            float* in[2] = {cleanInputL, cleanInputR};
            float* out[2] = {outputs[0] + at, outputs[1] + at};
            myprocessReplacing(in, out, n);
        }
    }
    // A value that overflowed inside the chain is cleared before the next block, under
    // the callback's own flag (a load either waits for it or is seen and left alone).
    if (!buffers || sampleFrames <= 0)
        return;
    processBusy.store(1);
    blocksEntered.fetch_add(1);
    if (programThreadBusy.load() == 0 && loadBusy.load() == 0 && !chainFinite())
        recoverChain(vowelModeIndex, vowelModeIndex == 1 ? vowelFilterType : normalFilterType, outputs[0],
                     outputs[1], sampleFrames);
    processBusy.store(0);
}

// ---------------------------------------------------------------------------------------
// The woven runs stand apart from the callback: their code for every type of both banks
// would otherwise crowd the callback's own loops, which then run slower.
QLZAR_AUDIO_CLONES void QLZarOvodiv::runWovenStages(const float* inL, const float* inR, float* outL, float* outR,
                                                    int begin, int end, const SampleRoute& route, bool twoBuffers,
                                                    BlockOutput& acc)
{
    runStages<true>(inL, inR, outL, outR, begin, end, route, twoBuffers, acc);
}

// ---------------------------------------------------------------------------------------
QLZAR_AUDIO_CLONES void QLZarOvodiv::myprocessReplacing(float** inputs, float** outputs, int sampleFrames)
{
    // Raise our own flag before testing the loader's, so that a load either sees this
    // block running and waits, or is seen here and the block stays silent.
    processBusy.store(1);
    blocksEntered.fetch_add(1);
    const bool channelsMissing = !inputs || !outputs || !inputs[0] || !inputs[1] || !outputs[0] || !outputs[1];
    if (programThreadBusy.load() != 0 || loadBusy.load() != 0 || channelsMissing) {
        writeSilence(outputs, sampleFrames);
        processBusy.store(0);
        return;
    }
    if (sampleFrames < 0)
        sampleFrames = 0;

    QLZarFloatMode denormals(true);
    QLSystemInfo& si = systemInfo;

    hostSyncBlock(sampleFrames);
    if (sampleFrames == 0) {
        qlStoreShared(outputPeakL, 0.0f);
        qlStoreShared(outputPeakR, 0.0f);
        processBusy.store(0);
        return;
    }

    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];

    // Two output buffers take the block peaks and the DC blocker inside the sample loop,
    // with exactly the arithmetic and order of the passes after it; the blocker's
    // recursion then overlaps the chain instead of running alone. A mono host's single
    // buffer keeps the passes.
    const bool twoBuffers = outL != outR;
    BlockOutput acc = {0.0f, 0.0f, dcBlockerInL, dcBlockerOutL, dcBlockerInR, dcBlockerOutR};

    // Runs of samples between control ticks; each run reads the routing once and skips
    // the switch fades when none is pending.
    int i = 0;
    while (i < sampleFrames) {
        if (si.controlCounter >= si.controlPeriodInt)
            controlTick();
        int run = si.controlPeriodInt - si.controlCounter;
        if (run < 1)
            run = 1;
        if (run > sampleFrames - i)
            run = sampleFrames - i;
        const SampleRoute route = beginRun();
        if (switchFadeRunning(route))
            runSamples<true>(inL, inR, outL, outR, i, i + run, route, twoBuffers, acc);
        else if (woven(route))
            runWovenStages(inL, inR, outL, outR, i, i + run, route, twoBuffers, acc);
        else if (stagedRun(route))
            runStages<false>(inL, inR, outL, outR, i, i + run, route, twoBuffers, acc);
        else
            runSamples<false>(inL, inR, outL, outR, i, i + run, route, twoBuffers, acc);
        drive.endRun(route.drivePlan, run);
        si.controlCounter += run;
        i += run;
    }

    if (twoBuffers) {
        qlStoreShared(outputPeakL, acc.peakL);
        qlStoreShared(outputPeakR, acc.peakR);
        dcBlockerInL = acc.dcInL;
        dcBlockerOutL = acc.dcOutL;
        dcBlockerInR = acc.dcInR;
        dcBlockerOutR = acc.dcOutR;
    } else {
        qlStoreShared(outputPeakL, blockPeak(outL, sampleFrames));
        qlStoreShared(outputPeakR, blockPeak(outR, sampleFrames));
        dcBlock(outL, outR, sampleFrames, dcBlockerInL, dcBlockerOutL, dcBlockerInR, dcBlockerOutR);
    }
    // The per-sample levels as the editor shows them, once per block.
    qlStoreShared(triggerLevelShown, triggerLevel);
    qlStoreShared(inputMeterShown, inputMeterLevel);

    processBusy.store(0);
}

// ---------------------------------------------------------------------------------------
void QLZarOvodiv::recoverChain(int bank, int filterType, float* outL, float* outR, int n)
{
    if (!finite(filterOutL) || !finite(filterOutR) || !finite(filterInL) || !finite(filterInR)) {
        filterBank.clearType(bank, filterType);
        filterInL = filterInR = filterOutL = filterOutR = 0.0f;
        normalFilterOutL = normalFilterOutR = vowelFilterOutL = vowelFilterOutR = 0.0f;
    }
    if (!finite(driveOutL) || !finite(driveOutR) || !finite(driveStageOutL) || !finite(driveStageOutR) ||
        !finite(driveInL) || !finite(driveInR)) {
        drive.clearSignal();
        driveInL = driveInR = driveOutL = driveOutR = driveStageOutL = driveStageOutR = 0.0f;
    }
    // A fade may hold a value taken from the faulty stage.
    filterInFadeCount = normalTypeFadeCount = vowelTypeFadeCount = vowelModeFadeCount = 0;
    driveInFadeCount = outputFadeCount = 0;
    clearIfNotFinite(processedL, processedR);
    clearIfNotFinite(lastOutputL, lastOutputR);
    if (!finite(efLevel) || !finite(efPeak) || !finite(efBandBp) || !finite(efBandLp)) {
        efBandBp = efBandLp = efBandHp = efPeak = efPeakStep = 0.0f;
        efSmoothState = efSmoothPrev = efLevel = 0.0f;
    }
    if (!finite(triggerLevel) || !finite(triggerSmoothLow) || !finite(triggerSmoothBand)) {
        triggerSmoothBand = triggerSmoothLow = triggerLevel = triggerLevelStep = 0.0f;
    }
    if (!finite(dcBlockerOutL) || !finite(dcBlockerOutR) || !finite(dcBlockerInL) || !finite(dcBlockerInR))
        dcBlockerInL = dcBlockerOutL = dcBlockerInR = dcBlockerOutR = 0.0f;
    if (!finite(outputPeakL) || !finite(outputPeakR)) {
        qlStoreShared(outputPeakL, 0.0f);
        qlStoreShared(outputPeakR, 0.0f);
    }
    clearIfNotFinite(outputMeterLevel, outputMeterFall);
    for (int k = 0; k < n; ++k) {
        if (!finite(outL[k]))
            outL[k] = 0.0f;
        if (!finite(outR[k]))
            outR[k] = 0.0f;
    }
}

// ---------------------------------------------------------------------------------------
void QLZarOvodiv::hostSyncBlock(int sampleFrames)
{
    QLSystemInfo& si = systemInfo;
    hostTempo = si.bpm;
    const VstTimeInfo* info = getTimeInfo(0x1e02);
    if (!info) {
        positionIncrement = 0.0;
        cycleWrapArmed = false;
        return;
    }

    // A tempo that is not a number, or one the time base cannot take (500 and more),
    // leaves the last valid tempo in place.
    const double tempo = info->tempo;
    if (std::isfinite(tempo) && tempo < 500.0)
        hostTempo = tempo < 45.0 ? 45.0 : tempo;

    const double p = info->ppqPos;
    bool playing = (info->flags & kTransportPlaying) ? p >= 0.0 : acidHost != 0;
    if (!std::isfinite(p))
        playing = false;
    if (!playing) {
        si.songPositionExact = 0.0;
        si.songPosition = 0.0f;
        positionIncrement = 0.0;
        cycleWrapArmed = false;
        si.transportMark = 0.0f;
        return;
    }

    const bool cycleBits = (info->flags & kCyclePosValid) && (info->flags & kCycleActive);
    const bool justPastLoopEnd = cycleBits && info->cycleEndPos < p && p - info->cycleEndPos < 0.15;
    if (std::fabs(si.songPositionExact - p) > 0.5 && !justPastLoopEnd && p >= 0.0) {
        si.songPositionExact = p;
        si.songPosition = (float)p;
    }
    const double e = p + (double)((float)sampleFrames / si.samplesPerBeat);
    if (justPastLoopEnd) {
        positionIncrement = (double)(1.0f / si.samplesPerBeat);
        cycleWrapArmed = false;
    } else {
        positionIncrement = sampleFrames > 0 ? (e - si.songPositionExact) / (double)sampleFrames : 0.0;
        cycleWrapArmed = cycleBits && e >= info->cycleEndPos && info->cycleEndPos > info->cycleStartPos;
        if (cycleWrapArmed) {
            cycleWrapPoint = (float)info->cycleEndPos;
            cycleWrapStart = info->cycleStartPos;
        }
    }
    if (si.transportMark == 0.0f)
        si.transportMark = 1.0f;
}

// ---------------------------------------------------------------------------------------
QLZAR_AUDIO_CLONES void QLZarOvodiv::controlTick()
{
    systemInfo.controlCounter = 0;
    eventStep();
    tempoStep();
    volumeTick();
    wobbleTick();
    sequencerTick();
    lfoTick();
    envelopeTick();
    filterGlideTick();
    if (vowelModeIndex == 1)
        vowelBankTick();
    driveTick();
    outputRampTick();
    lfoDisplayTick();
}

void QLZarOvodiv::eventStep()
{
    if (eventQueue.empty())
        return;
    eventQueue.front().offset -= kControlPeriod;
    while (!eventQueue.empty() && eventQueue.front().offset <= 0) {
        QLUserEvent event = eventQueue.front();
        eventQueue.erase(eventQueue.begin());
        processEvent(&event);
    }
}

void QLZarOvodiv::tempoStep()
{
    QLSystemInfo& si = systemInfo;
    if (si.bpm == hostTempo)
        return;
    const double t = hostTempo;
    const float sr = si.sampleRate;
    const float period = si.controlPeriod;
    si.bpm = t;
    si.samplesPerBeat = (float)((double)sr / (t * (1.0 / 60.0)));
    si.invKiloSampleRate = 1024.0f / sr;
    si.controlTicksPerBeat = si.samplesPerBeat / period;
    si.controlTicksPerMs = (sr / period) * 0.001f;
    si.samplesPerMs = sr * 0.001f;
    si.sampleRatePerTwoPi = (float)((double)sr * (1.0 / 6.283185307179586));
    for (QLBPMChangeInterface* listener : tempoListeners.listeners)
        if (listener)
            listener->onBPMChange();
    CalcInit(true);
}

// ---------------------------------------------------------------------------------------
// Output stage, control-rate half.
QLZAR_AUDIO_CLONES void QLZarOvodiv::volumeTick()
{
    if (volume != volumeLast) {
        volumeLast = volume;
        volumeGlideTicks = systemInfo.controlTicksPerMs * 22.0f;
        volumeGlideStep = (volumeGlided - volumeLast) / volumeGlideTicks;
    }
    if (volumeGlided != volumeLast) {
        volumeGlideTicks -= 1.0f;
        volumeGlided -= volumeGlideStep;
        if (volumeGlideTicks <= 0.0f) {
            volumeGlided = volumeLast;
            volumeGlideStep = 0.0f;
        }
    }
    float v = volumeGlided + volumeEfDepth * efOutput + volumeLfoDepth * lfoOutput + volumeSeqDepth * seqOutput +
              volumeWblDepth * wblOutput;
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    qlStoreShared(volumeLevel, v);
    outputGainTarget = v * gainScale;
}

QLZAR_AUDIO_CLONES void QLZarOvodiv::outputRampTick()
{
    if (mixDryWet != mixLast) {
        mixLast = mixDryWet;
        mixGlideTicks = systemInfo.controlTicksPerMs * 22.0f;
        mixGlideStep = (mixGlided - mixLast) / mixGlideTicks;
    }
    if (mixGlided != mixLast) {
        mixGlideTicks -= 1.0f;
        mixGlided -= mixGlideStep;
        if (mixGlideTicks <= 0.0f) {
            mixGlided = mixLast;
            mixGlideStep = 0.0f;
        }
    }
    float m = mixGlided + mixSeqTerm + mixEfDepth * efOutput + mixLfoDepth * lfoOutput + mixWblDepth * wblOutput;
    m = m > 0.0f ? (m < 1.0f ? m : 1.0f) : 0.0f;
    qlStoreShared(mixLevel, m);
    const float mixTarget = bypassOn != 0.0f ? 0.0f : m;

    const float invPeriod = systemInfo.invControlPeriod;
    outputGainStep = (outputGainTarget - outputGain) * invPeriod;
    if (std::fabs(outputGainStep) < 1e-7f) {
        outputGain = outputGainTarget;
        outputGainStep = 0.0f;
    }
    outputMixStep = (mixTarget - outputMix) * invPeriod;
    if (std::fabs(outputMixStep) < 1e-7f) {
        outputMix = mixTarget;
        outputMixStep = 0.0f;
    }
}

QLZAR_AUDIO_CLONES void QLZarOvodiv::lfoDisplayTick()
{
    // The editor sets the increment and shows the phase.
    float phase = lfoDisplayPhase + qlLoadShared(lfoDisplayIncrement);
    if (phase >= 1.0f)
        phase = 0.0f;
    if (lfoTriggerSum != lfoDisplayTrigger) {
        lfoDisplayTrigger = lfoTriggerSum;
        phase = 0.0f;
    }
    qlStoreShared(lfoDisplayPhase, phase);
}
