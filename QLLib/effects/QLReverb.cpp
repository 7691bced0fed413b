/*
 * Feeds the scaled sum of both channels to the inherited tank, sends its two mixes through one
 * high-pass stage per side and blends them with the input by wetGain and dryGain. When dryGain is
 * exactly 1, blockprocess leaves the audio alone and clears the tank's lines block by block, with
 * flushCount keeping track of the progress. Parameter changes go to the tank, which says whether
 * its clock step must run again. If the lines could not be allocated, the block paths stop after
 * cleaning the input.
 */
#include "QLLib/effects/QLReverb.h"

#include <cstdio>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLMessageBox.h"

QLReverb::QLReverb(int idIn, QLSystemInfo& info) : QLEffect(idIn, 5, info, nullptr)
{
    if (!createTank(info, memoryManager))
        status = kStatusAllocFailed;
    const float defs[] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
        defaults[i] = defs[i];
    inputGain = 0.015f;
    mute();
    tankClock();
    setEffectName("Reverb");
    const char* names[] = {"Size", "Strength", "Damp", "Width", "Cutoff"};
    for (unsigned int i = 0; i < 5; ++i)
        setParamName(i, names[i]);
    flushCount = 0;
}

QLReverb::~QLReverb()
{
    destroyTank(memoryManager);
}

void QLReverb::setParameter(unsigned int index, float v)
{
    if (index > 4) {
        MBREAKT("unknown parameter called in QLBreverb");
        return;
    }
    storeValue(index, v);
    // Strength, Damp and Width return true and go through tankClock() at once; Size and Cutoff
    // return false.
    if (tankParameter(index, v))
        tankClock();
}

void QLReverb::reset()
{
    // This also puts both filter frequencies at 0, so Cutoff has to be set again afterwards.
    clearStages();
    mute();
}

void QLReverb::setdrywet(float f)
{
    // Not a number is the base's starting mix; an infinity acts as the values' reach.
    f = qlEffectValue(f, 0.5f);
    // 0.5 gives wetGain 0.5, drywet 0.125 and dryGain 0.5; 0 gives a dryGain of exactly 1, which
    // blockprocess tests for.
    wetGain = f;
    drywet = f * f * f;
    dryGain = 1.0f - f;
}

void QLReverb::process(float* left, float* right)
{
    processFrame(left, right, wetGain);
}

void QLReverb::blockprocess(float* left, float* right, int n)
{
    // A sample that is no number enters as silence, also where the block passes untouched.
    qlEffectTakeInput(left, right, n);
    if (!linesReady())
        return;
    if (dryGain != 1.0f) {
        // Rearms the clearing for the next fully dry stretch.
        flushCount = 0;
        QLSvfStage& fl = *filterL;
        QLSvfStage& fr = *filterR;
        for (int i = 0; i < n; ++i) {
            float mixL, mixR;
            tankFrame((left[i] + right[i]) * inputGain + 1e-10f, mixL, mixR);
            const float hpL = (float)fl.step((double)mixL);
            const float hpR = (float)fr.step((double)mixR);
            left[i] = hpL * wetGain + left[i] * dryGain;
            right[i] = hpR * wetGain + right[i] * dryGain;
        }
        handOut(left, right, n);
        return;
    }
    // Fully dry: the audio stays as it is while the tank is cleared a block at a time.
    if (flushCount == 0) {
        flushCount = 1617 - n;
    } else {
        // With n = 64 the count runs 1553, 1489 and so on down to 17; the 26th block parks it at
        // -1, and later ones return here too.
        flushCount = flushCount - n;
        if (flushCount <= 0) {
            flushCount = -1;
            return;
        }
        filterL->step(0.0);
        filterR->step(0.0);
    }
    for (int i = 0; i < n; ++i)
        clearFrame();
}

void QLReverb::blockprocessWet(float* left, float* right, int n)
{
    qlEffectTakeInput(left, right, n);
    if (!linesReady())
        return;
    // At frequency 0 the mix skips the filters. Cutoff tunes both sides alike, so the left one
    // answers for both.
    const bool filtered = (float)filterL->frequency != 0.0f;
    QLSvfStage& fl = *filterL;
    QLSvfStage& fr = *filterR;
    for (int i = 0; i < n; ++i) {
        float mixL, mixR;
        tankFrame((left[i] + right[i]) * inputGain + 1e-10f, mixL, mixR);
        if (filtered) {
            left[i] = (float)fl.step((double)mixL);
            right[i] = (float)fr.step((double)mixR);
        } else {
            left[i] = mixL;
            right[i] = mixR;
        }
    }
    handOut(left, right, n);
}

void QLReverb::getParameterValueString(unsigned int index, float v, char* text)
{
    if (index <= 4)
        std::snprintf(text, kQLEffectTextSize, "%3.2f %%", (double)(v * 100.0f));
}
