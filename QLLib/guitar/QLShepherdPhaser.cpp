#include "QLLib/guitar/QLShepherdPhaser.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"

const float QLShepherdPhaser::kChainAFrequencies[6] = {5.4135f, 41.118f, 167.359f, 671.372f, 2694.36f, 11976.9f};
const float QLShepherdPhaser::kChainBFrequencies[6] = {18.786f, 83.5065f, 335.134f, 1344.41f, 5471.87f, 41551.7f};

QLShepherdPhaser::QLShepherdPhaser(int idIn, QLSystemInfo& info, QLPowerSyncList* lists)
    : QLEffect(idIn, 2, info, lists),
      directionTable{&sineProductPositive, &sineProductNegative, &sineProductNegative},
      directionTerm(&sineProductPositive)
{
    setEffectName("QLShepherdPhaser_");
    update(false);
    setParamName(0, "F");
    defaults[0] = 1.0f;
    setParameter(0, 1.0f);
    setParamName(1, "Dir");
    defaults[1] = 1.0f;
    setParameter(1, 1.0f);
}

QLShepherdPhaser::~QLShepherdPhaser() = default;

namespace {

// -(1 - t)/(t + 1) with the series t of tan(w), also where w lies beyond its range.
float sectionCoefficient(float f, float piOverSampleRate)
{
    const float w = f * piOverSampleRate;
    const float w2 = w * w;
    const float w3 = w2 * w;
    const float w5 = w3 * w2;
    const float t = w + (w5 * 0.133333f + w3 * 0.333333f);
    return -((1.0f - t) / (t + 1.0f));
}

}  // namespace

void QLShepherdPhaser::update(bool)
{
    const float sr = systemInfo->sampleRate;
    feedbackGain = 0.6929647f;
    feedbackSmoothing = qlguitar::onePoleGain(6.283186f / sr, 120.0f);
    nyquist = sr * 0.5f;
    piOverSampleRate = 3.141593f / sr;
    const auto limited = [this](float f) { return f < nyquist ? f : nyquist; };
    commonCoeff = sectionCoefficient(limited(900.0f), piOverSampleRate);
    for (int k = 0; k < 6; ++k) {
        const bool last = k == 5;
        chainACoeff[k] = sectionCoefficient(last ? kChainAFrequencies[k] : limited(kChainAFrequencies[k]), piOverSampleRate);
        chainBCoeff[k] = sectionCoefficient(last ? kChainBFrequencies[k] : limited(kChainBFrequencies[k]), piOverSampleRate);
    }
    halfPi = 1.5707965f;
    twoPi = 6.283186f;
}

void QLShepherdPhaser::setParameter(unsigned int index, float v)
{
    // Every value keeps its law: a negative rate turns the oscillator backwards (its
    // phase kept within a cycle below 0), an infinite one leaves it at phase 0, and a
    // direction past the table takes its nearest end. An infinity counts as the largest
    // value of its sign.
    // The value itself is stored as given (not a number: the default).
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = qlClampParam(v, -FLT_MAX, FLT_MAX, v);
    if (index == 0) {
        const float f = 2.0f * v + 0.05f;
        oscStep = 1.0f / (systemInfo->sampleRate / f);
    } else {
        // The whole part picks the direction; a value past the table (or not a number)
        // takes its nearest end.
        const float sum = (v + 0.5f) + 0.000001f;
        unsigned int d = 0;
        if (sum >= 3.0f)
            d = 2;
        else if (sum >= 0.0f)
            d = (unsigned int)sum;
        directionTerm = directionTable[d];
    }
}

void QLShepherdPhaser::setdrywet(float f)
{
    // A negative mix has no square root: it counts as 0.
    f = qlguitar::mixValue(f, qlguitar::kDefaultMix, 0.0f);
    const float h = sqrtf(f * 0.25f);
    dryGain = sinf((1.0f - h) * 1.570796f);
    wetGain = sinf(h * 1.570796f);
}

void QLShepherdPhaser::blockprocess(float* __restrict left, float* __restrict right, int frames)
{
    qlguitar::takeLeftInput(left, frames);
    const float e = 1e-18f;
    const float c0 = commonCoeff;
    for (int i = 0; i < frames; ++i) {
        const float x = left[i];
        const float g = feedbackGain * lastOutput;
        const float avg = (g + feedbackPrevious) * 0.5f;
        feedbackPrevious = g;
        const float base = feedbackLow + e;
        feedbackLow = (avg - base) * feedbackSmoothing + base;
        float h = avg - feedbackLow;
        if (h > 2.0f)
            h = 2.0f;
        if (h < -2.0f)
            h = -2.0f;
        float u = x + h;
#pragma GCC unroll 4
        for (int s = 0; s < 8; s += 2) {
            const float y = (u - commonState[s + 1]) * c0 + commonState[s] + e;
            commonState[s] = u;
            commonState[s + 1] = y;
            u = y;
        }
        // Both chains take u; their first stages share the word of the previous u.
        const float previousU = chainAState[0];
        float a = u;
#pragma GCC unroll 6
        for (int s = 0; s < 6; ++s) {
            const float y = (a - chainAState[2 * s + 1]) * chainACoeff[s] + chainAState[2 * s] + e;
            chainAState[2 * s] = a;
            chainAState[2 * s + 1] = y;
            a = y;
        }
        float b = (u - chainBState[0]) * chainBCoeff[0] + previousU + e;
        chainBState[0] = b;
#pragma GCC unroll 5
        for (int s = 1; s < 6; ++s) {
            const float y = (b - chainBState[2 * s]) * chainBCoeff[s] + chainBState[2 * s - 1] + e;
            chainBState[2 * s - 1] = b;
            chainBState[2 * s] = y;
            b = y;
        }

        oscPhase += oscStep;
        qlguitar::dropWholeCycles(oscPhase);
        while (oscPhase >= 1.0f)
            oscPhase -= 1.0f;
        const float theta = oscPhase * twoPi;
        const float phi = theta + halfPi;
        if (phi <= twoPi)
            angleLow = phi;
        else
            angleHigh = phi;
        const float reduced = angleHigh - twoPi;
        if (reduced != lastAngleHigh) {
            lastAngleHigh = reduced;
            gainB = sinf(reduced);
        }
        if (angleLow != lastAngleLow) {
            lastAngleLow = angleLow;
            gainB = sinf(angleLow);
        }
        sineProductPositive = sinf(theta) * a;
        sineProductNegative = -sineProductPositive;
        const float wet = gainB * b - *directionTerm;
        lastOutput = wet;
        const float out = dryGain * x + wetGain * wet;
        left[i] = out;
        right[i] = out;
    }
    // Once per block: a state that is no longer finite starts again from silence, and so
    // does every other when the block held a sample that was not.
    qlguitar::keepFinite(left, right, frames,
                         {{&lastOutput, 1}, {&feedbackPrevious, 1}, {&feedbackLow, 1}, {commonState, 8},
                          {chainAState, 12}, {chainBState, 11}});
}

void QLShepherdPhaser::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
