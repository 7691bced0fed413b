#include "QLLib/effects/QLReverb2.h"

#include <cmath>
#include <cstdio>

#include "QLLib/effects/QLControlRamp.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLReverb2::QLReverb2(int idIn, QLSystemInfo& info) : QLEffect(idIn, 6, info, nullptr)
{
    if (!createTank(info, memoryManager))
        status = kStatusAllocFailed;
    const float defs[] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        defaults[i] = defs[i];
    inputGain = 0.015f;
    feedback = 0.84f;
    wetLevel = 1.0f / 3.0f;
    width = 1.0f;
    damp = 0.0f;
    wetGain = 0.0f;
    smoothWet = wetStep = smoothWidth = widthStep = dryStep = 0.0f;
    smoothDry = 1.0f;
    isSilent = 0;
    mute();
    clock();
    setEffectName("Reverb");
    const char* names[] = {"Size", "Strength", "Damp", "Width", "Cutoff", "Dry"};
    for (unsigned int i = 0; i < 6; ++i)
        setParamName(i, names[i]);
}

QLReverb2::~QLReverb2()
{
    destroyTank(memoryManager);
}

namespace {

// A linear ramp over one control period, snapped when the step is below 1e-7.
inline void ramp(float target, float& current, float& step, float invPeriod)
{
    step = (target - current) * invPeriod;
    if (step > -1e-7f && step < 1e-7f) {
        current = target;
        step = 0.0f;
    }
}

}  // namespace

void QLReverb2::clock()
{
    tankClock();
    const float inv = systemInfo->invControlPeriod;
    ramp(wetGain, smoothWet, wetStep, inv);
    ramp(width, smoothWidth, widthStep, inv);
    ramp(dryGain, smoothDry, dryStep, inv);
    rampFramesLeft = systemInfo->controlPeriodInt;
}

void QLReverb2::setParameter(unsigned int index, float v)
{
    if (index > 5) {
        MBREAKT("unknown parameter called in QLBreverb");
        return;
    }
    storeValue(index, v);
    if (index == 5)
        dryGain = qlEffectValue(v, 1.0f);  // the next clock() starts the ramp
    else if (tankParameter(index, v))
        clock();
}

void QLReverb2::reset()
{
    clearStages();
    mute();
}

void QLReverb2::process(float* left, float* right)
{
    processFrame(left, right, wetGain);
}

void QLReverb2::setdrywet(float f)
{
    // Not a number is the starting wet gain (0); an infinity acts as the values' reach.
    wetGain = qlEffectValue(f, 0.0f);
}

namespace {

// The wet gain also scales what enters the tank; past this gain (60 dB) a tail would ring
// on for far longer than the tank's own decay once the mix is set back, so the input
// keeps to it. The output side follows the mix as it is.
constexpr float kTankInputReach = 1000.0f;

}  // namespace

void QLReverb2::run(float* left, float* right, int n, float wideStep, float wetMove, float dryMove)
{
    QLSvfStage& fl = *filterL;
    QLSvfStage& fr = *filterR;
    for (int i = 0; i < n; ++i) {
        smoothWidth += wideStep;
        smoothWet += wetMove;
        smoothDry += dryMove;
        directGain = wetLevel * (smoothWidth * 0.5f + 0.5f);
        crossGain = wetLevel * ((1.0f - smoothWidth) * 0.5f);
        // Two comparisons that any wet gain of the range passes unchanged (one loop keeps
        // the tank's frame inlined).
        const float w = smoothWet;
        const float inWet = w > kTankInputReach ? kTankInputReach : (w < -kTankInputReach ? -kTankInputReach : w);
        float mixL, mixR;
        tankFrame((left[i] + right[i]) * (inWet * inputGain) + 1e-10f, mixL, mixR);
        const float hpL = (float)fl.step((double)mixL);
        const float hpR = (float)fr.step((double)mixR);
        left[i] = hpL * smoothWet + left[i] * smoothDry;
        right[i] = hpR * smoothWet + right[i] * smoothDry;
    }
}

void QLReverb2::blockprocess(float* left, float* right, int n)
{
    // A sample that is no number enters as silence, also where the block passes untouched.
    qlEffectTakeInput(left, right, n);
    if (!linesReady())
        return;
    // A ramp whose position left the float range goes to its target.
    if (!qlEffectScalarsFinite(smoothWet, smoothWidth, smoothDry)) {
        smoothWet = wetGain;
        smoothWidth = width;
        smoothDry = dryGain;
        wetStep = widthStep = dryStep = 0.0f;
    }
    if (smoothWet == 0.0f && wetStep == 0.0f && smoothDry == 1.0f && dryStep == 0.0f) {
        if (!isSilent) {
            mute();
            isSilent = 1;
        }
        return;
    }
    isSilent = 0;
    // The ramps move for what is left of the control period their tick began, then hold.
    const int ramped = rampFrames(rampFramesLeft, n);
    run(left, right, ramped, widthStep, wetStep, dryStep);
    if (ramped < n)
        run(left + ramped, right + ramped, n - ramped, 0.0f, 0.0f, 0.0f);
    handOut(left, right, n);
}

void QLReverb2::getParameterValueString(unsigned int index, float v, char* text)
{
    if (index <= 5)
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(v * 100.0f));
}
