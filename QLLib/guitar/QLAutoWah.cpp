#include "QLLib/guitar/QLAutoWah.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"
#include "QLLib/guitar/QLWahEnvelope.h"

namespace {

// Where the laws stop being finite. The grid holds any attack to its columns. A base's
// frequency, 850 v + 350 in single precision, must stay above 0 Hz: at 0 or below the
// sweep's width is the logarithm of an infinite or negative ratio; the lowest base that
// keeps it positive gives 3.05e-5 Hz. Past a depth of about 14.38 its gain,
// 10^((54 v - 6) / 20), overflows.
constexpr float kLowest[3] = {-FLT_MAX, -0.411764681f, -FLT_MAX};
constexpr float kHighest[3] = {FLT_MAX, FLT_MAX, 14.38f};

}  // namespace

QLAutoWah::QLAutoWah(int idIn, QLSystemInfo& info, QLPowerSyncList* lists) : QLEffect(idIn, 3, info, lists)
{
    setEffectName("QLAutoWah");
    update(false);
    static const char* const names[3] = {"attack", "base", "depth"};
    static const float defaultValues[3] = {0.4899f, 0.22f, 0.7899f};
    for (unsigned int i = 0; i < 3; ++i) {
        setParamName(i, names[i]);
        defaults[i] = defaultValues[i];
        setParameter(i, defaultValues[i]);
    }
}

QLAutoWah::~QLAutoWah() = default;

void QLAutoWah::update(bool)
{
    const float sr = systemInfo->sampleRate;
    qlguitar::wahEnvelopeRates(*this, *systemInfo);
    svfGrid.setRow(0.01f);
    smootherInputGain = 0.499002f;
    decibelsPerOctave = (float)(20.0 * std::log10(2.0));
    maxCutoff = sr * 0.4f;
    halfOverRate = 0.5f / sr;
    minusTwoPi = -6.283186f;
    ladderThermal = 0.8196721f;
}

void QLAutoWah::setParameter(unsigned int index, float v)
{
    // The value is stored as given (not a number: the default). Outside 0..1 the same
    // laws apply, as far as they stay finite.
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = qlClampParam(v, kLowest[index], kHighest[index], v);
    if (index == 0) {
        qlguitar::wahAttack(*this, v);
    } else if (index == 1) {
        baseFrequency = v * 850.0f + 350.0f;
        const float q = 2700.0f / baseFrequency;
        const float level = (float)(20.0 * std::log10((double)q + 1e-08));
        sweepOctaves = level / decibelsPerOctave;
    } else {
        depthGain = qlguitar::wahDepthGain(v);
    }
}

void QLAutoWah::clock()
{
    float m = depthGain * controlSignal;
    if (m > 1.0f)
        m = 1.0f;
    if (m < 0.0f)
        m = 0.0f;
    float f = baseFrequency * (float)std::pow(2.0, (double)(sweepOctaves * m));
    float r = 1.0f - 1.0f / (float)std::pow(2.0, (double)((1.0f - m) + 1.0f));
    if (r > 1.0f)
        r = 1.0f;
    if (r < 0.0f)
        r = 0.0f;
    if (f > maxCutoff)
        f = maxCutoff;
    if (f < 0.0f)
        f = 0.0f;
    const float n = f * halfOverRate;
    const float h = n * 0.5f;
    const float h2 = h * h;
    const float h3 = h2 * h;
    const float amp = (h * 1.8409f + h2 * -3.9346f) + 0.9968f;
    const float k = (h * -0.649f + (h2 * 0.4955f + h3 * 1.873f)) + 0.9988f;
    // The base is 2.781282 as the response was tuned, not e.
    const float p = (float)std::pow((double)2.781282f, (double)((k * n) * minusTwoPi));
    ladderCoefficient = 1.0f - p;
    ladderFeedback = (amp + amp) * r;
    ladderInputGain = (amp + amp) * 0.25f + 0.18f;
    ladderTune = (1.0f - p) * 1.22f;
}

void QLAutoWah::setdrywet(float f)
{
    f = qlguitar::mixValue(f, qlguitar::kDefaultMix);
    dryGain = sinf((1.0f - f) * 1.570796f);
    wetGain = sinf(f * 1.570796f);
}

float QLAutoWah::saturate(float v)
{
    const float e = (float)std::pow((double)2.718282f, (double)(-2.0f * v));
    if (e > FLT_MAX)
        return -1.0f;
    return (1.0f - e) / (1.0f + e);
}

void QLAutoWah::blockprocess(float* __restrict left, float* __restrict right, int frames)
{
    // A sample that is not finite is silence: the envelope, its smoothing and the ladder
    // go on as they would after a silent one.
    qlguitar::takeLeftInput(left, frames);
    const float d = 1e-18f;
    const float g = ladderCoefficient, c = ladderTune, k = ladderThermal, r = ladderFeedback;
    float* st = ladderStates;
    for (int i = 0; i < frames; ++i) {
        const float x = left[i];
        const float difference = qlguitar::wahEnvelope(*this, x);
        if (difference > controlPeak) {
            controlPeak = difference;
            controlStep = difference * controlRelease;
        }
        controlSignal = difference + 0.5f * controlPeak;

        const float u = ladderInputGain * x - 0.52f * (inputHistory[0] + d);
        const float mid = 0.5625f * (inputHistory[0] + inputHistory[1]) - 0.0625f * (u + inputHistory[2]);
        const float full = inputHistory[1];
        inputHistory[2] = inputHistory[1];
        inputHistory[1] = inputHistory[0];
        inputHistory[0] = u;
        const float stage4AtStart = st[kStage4];
        for (int half = 0; half < 2; ++half) {
            const float in = half == 0 ? full : mid;
            st[kStage3] = st[kStage3] + g * (st[kStage2] - st[kStage3]) + d;
            const float t3 = saturate(k * st[kStage3]);
            const float t4 = saturate(k * st[kStage4]);
            st[kStage4] = st[kStage4] + c * (t3 - t4) + d;
            float earlier;
            if (half == 0) {
                earlier = st[kStage4FirstHalf];
                st[kStage4FirstHalf] = st[kStage4];
                st[kStage3FirstHalf] = st[kStage3];
            } else {
                earlier = stage4AtStart;
            }
            const float fb = r * (st[kStage4] + earlier);
            st[kStage1] = st[kStage1] + g * ((in - fb) - st[kStage1]) + d;
            st[kStage2] = st[kStage2] + g * (st[kStage1] - st[kStage2]) + d;
        }
        const float out = dryGain * x + wetGain * (6.0f * (st[kStage2] - st[kStage3FirstHalf]));
        left[i] = out;
        right[i] = out;
    }
    // Once per block: a state that is no longer finite (an input near the float limit
    // can overflow the ladder) starts again from silence; the others, the envelope's
    // memory above all, keep what they hold.
    qlguitar::keepFiniteStates(left, right, frames,
                         {{&envelopePeak, 1}, {&envelopeStep, 1}, {&previousEnvelope, 1}, {&smootherBand, 1}, {&smootherLow, 1},
                          {&smootherHigh, 1}, {&trackerOlder, 1}, {&trackerOutput, 1}, {&trackerDifference, 1},
                          {&controlPeak, 1}, {&controlStep, 1}, {&controlSignal, 1}, {inputHistory, 3}, {ladderStates, kLadderStates}});
}

void QLAutoWah::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
