#include "QLLib/effects/QLAmp.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "QLLib/effects/QLControlRamp.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLSystemInfo.h"

float _eflevel = 1.0f;

QLAmp::QLAmp(int idIn, QLSystemInfo& info) : QLEffect(idIn, 3, info, nullptr), levelSource(&_eflevel)
{
    init();
}

QLAmp::QLAmp(int idIn, float& level, QLSystemInfo& info) : QLEffect(idIn, 3, info, nullptr), levelSource(&level)
{
    init();
}

void QLAmp::init()
{
    setEffectName("Amp");
    setParamName(0, "Amp");
    setParamName(1, "Pan");
    setParamName(2, "Gate");
}

void QLAmp::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // The laws take any finite value; not a number is the default, an infinity the reach.
    // The owner sets these every period: the default is looked up for not a number only.
    v = v == v ? qlEffectValue(v, 0.0f) : getDefaultValue((int)index);
    switch (index) {
    case 0:
        ampStep = (v - ampLevel) / systemInfo->controlPeriod;
        if (v < 0.00001f && ampLevel < 0.0001f) {
            ampLevel = 0.0f;
            ampStep = 0.0f;
        }
        // The step takes the amplitude to the value over one control period; a call that
        // runs on past it (a long block, or no set in the next period) holds it there.
        ampFramesLeft = systemInfo->controlPeriodInt;
        break;
    case 1:
        pan = (v + pan) * 0.5f + 1e-10f;
        break;
    case 2:
        gateStep(v);
        break;
    default:
        break;
    }
}

void QLAmp::gateStep(float v)
{
    const float x = *levelSource / 94.9998f;
    levelSmoothed = x + 0.811516f * (levelSmoothed - x);
    // Decaying towards a level of 0 it would stop at the smallest subnormal number (0.81 of
    // it rounds back to it) for good; the gate compares it with at least 1e-10, so 0 decides
    // as any subnormal number does.
    if (std::fabs(levelSmoothed) < FLT_MIN)
        levelSmoothed = 0.0f;
    gateLevel = gateLevel >= 0.001f ? 1.0f : 0.0f;
    const float threshold = 0.8f * v * v + 1e-10f;
    if (threshold <= levelSmoothed) {
        gateOpen = 1;
        gateHold = 0;
    } else {
        gateOpen = 0;
        if (gateHold > 0) {
            gateOpen = (int)gateLevel;
            gateHold -= 1;
            return;
        }
    }
    if (gateLevel == (float)gateOpen) {
        // Counts on below zero while the gate rests; held at the floor so it stays defined.
        if (gateHold > INT_MIN)
            gateHold -= 1;
        return;
    }
    if (gateOpen) {
        gateLevel = 0.005f;
    } else {
        gateLevel = 0.99999899f;
    }
    gateHold = 4;
}

void QLAmp::clock()
{
    // A pan outside 0..1 leaves the far side's share negative: that side takes nothing.
    gainLeft = 2.0f * 1.414213f * (pan > 0.0f ? sqrtf(pan) : 0.0f) * wetGain;
    gainRight = 2.0f * 1.414213f * (pan < 1.0f ? sqrtf(1.0f - pan) : 0.0f) * wetGain;
}

void QLAmp::blockprocess(float* left, float* right, int frames)
{
    // The state is held locally for the block (the output stores could alias the members
    // and force reloads every frame).
    const int ramped = rampFrames(ampFramesLeft, frames);
    const float gainL = gainLeft, gainR = gainRight, dry = dryGain;
    float gate = gateLevel, amp = ampLevel, step = ampStep;
    const bool open = gateOpen != 0;
    for (int i = 0; i < frames; ++i) {
        if (i == ramped)
            step = 0.0f;
        const float xL = left[i], xR = right[i];
        left[i] = xL * gate * amp * gainL + xL * dry;
        right[i] = xR * gate * amp * gainR + xR * dry;
        amp += step;
        if (!open)
            gate = gate * gate + 1e-10f;
        else
            gate = gate > 1.0f ? 1.0f : gate + 0.05f;
    }
    gateLevel = gate;
    ampLevel = amp;
    // No state follows the input: a sample that is no number (or a far level with the gains
    // overflowing) is handed out as silence and leaves the gate and the amplitude as they are.
    qlEffectHandOut(left, right, frames);
}

void QLAmp::reset()
{
    ampLevel = ampStep = 0.0f;
    ampFramesLeft = 0;
    gainLeft = gainRight = 0.0f;
    pan = 0.5f;
    gateLevel = 1.0f;
    gateOpen = 1;
    gateHold = 0;
    levelSmoothed = 1.0f;
}

void QLAmp::getParameterValueString(unsigned int index, float v, char* text)
{
    switch (index) {
    case 0:
        // + 0.0f: the centre shows 0.00, not the -0.00 of a negative zero.
        std::snprintf(text, kQLEffectTextSize, "%.2f db", (double)((v > 0.5f ? (v - 0.5f) * 12.0f : (0.5f - v) * -192.0f) + 0.0f));
        break;
    case 1:
        if (v < 0.49f)
            std::snprintf(text, kQLEffectTextSize, "L%d", qlTruncInt((0.5f - v) * 200.0f));
        else if (v > 0.51f)
            std::snprintf(text, kQLEffectTextSize, "R%d", qlTruncInt((v - 0.5f) * 200.0f));
        else
            std::snprintf(text, kQLEffectTextSize, "Center");
        break;
    case 2:
        std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
        break;
    default:
        break;
    }
}
