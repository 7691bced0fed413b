#include "QLLib/guitar/QLCryBaby.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLCryBaby::QLCryBaby(long idIn, QLSystemInfo& info, QLPowerSyncList* lists) : QLEffect((int)idIn, 1, info, lists)
{
    setEffectName("QLCryBaby");
    piOverRate = 3.141593f / info.sampleRate;
    setParamName(0, "wah");
    defaults[0] = 1.0f;
    setParameter(0, 1.0f);
}

QLCryBaby::~QLCryBaby() = default;

void QLCryBaby::update(bool)
{
    piOverRate = 3.141593f / systemInfo->sampleRate;
}

void QLCryBaby::setParameter(unsigned int index, float v)
{
    // The pedal law is written for 0..1: beyond it the resonance passes the unit circle.
    if (index < (unsigned int)numParams)
        v = qlClampParam(v, 0.0f, 1.0f, defaults[index]);
    if (!storeValue(index, v))
        return;
    // Index 0 is the only parameter.
    const float f = (float)(450.0 * std::pow(2.0, (double)(2.3f * v)));
    const float w = f * piOverRate;
    const float r = 1.0f - w / (float)std::pow(2.0, (double)(2.0f - v));
    feedback1 = -(cosf(w + w) * (r * -2.0f));
    feedback2 = -(r * r);
    inputGain = (float)std::pow(4.0, (double)v) * 0.08f;
}

void QLCryBaby::blockprocess(float* left, float* right, int frames)
{
    const float g = inputGain, a1 = feedback1, a2 = feedback2;
    float lastIn = previousInput, y1 = newestOutput, y2 = delayedOutput;
    for (int i = 0; i < frames; ++i) {
        const float x = left[i];
        const float y = g * (x - lastIn) + a1 * y1 + a2 * y2 + 1e-18f;
        // The resonator is heard one sample late.
        left[i] = y1;
        right[i] = y1;
        lastIn = x;
        y2 = y1;
        y1 = y;
    }
    previousInput = lastIn;
    delayedOutput = y2;
    newestOutput = y1;
    feedbackOutput = y1;
}

void QLCryBaby::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
