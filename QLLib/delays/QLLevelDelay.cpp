#include "QLLib/delays/QLLevelDelay.h"

#include <cmath>
#include <cstring>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelayRead.h"
#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLLevelDelay::QLLevelDelay(int idIn, QLSystemInfo& info, QLPowerSyncList* list) : QLEffect(idIn, 5, info, list)
{
    setEffectName("Tamodelay");
    values[0] = 0.0f;
    values[1] = 0.2699f;
    values[2] = 0.1499f;
    values[3] = 0.7198f;
    values[4] = 1.0f;
    std::memcpy(divisions, kQLNoteDivisions, sizeof divisions);
    const float spb = tempoUsable() ? lengthSamplesPerBeat() : 0.0f;
    lineR.create(info.memoryManager, qlTruncUnsigned(6.0f * spb), 1, 1);
    lineL.create(info.memoryManager, qlTruncUnsigned(6.0f * spb), 1, 1);
    addTempoListener(this);
    lineLength = qlTruncUnsigned(4.0f * spb) + 65;
    setLength();
    const char* names[] = {"Time_Le", "diff", "Feedbac", "width", "dry"};
    const float start[] = {0.0f, 0.2699f, 0.1499f, 0.7198f, 0.0f};
    qlNameAndApply(*this, names, start, 5, true);
}

QLLevelDelay::~QLLevelDelay()
{
    removeTempoListener(this);
    lineL.release();
    lineR.release();
}

void QLLevelDelay::setLength()
{
    lineR.setSize(lineLength);
    lineL.setSize(lineLength);
}

namespace {

// The right line's offset: a time and a width both far outside 0..1 multiply past the
// float range, and an infinite offset would leave the right delay without a number for
// good; every read folds a time into the line, so the reach of the values is room enough.
inline float offsetOf(float samples)
{
    return qlHostValue(samples, 0.0f);
}

}  // namespace

void QLLevelDelay::setParameter(unsigned int index, float value)
{
    const float given = value;
    // Every law takes any value within reach; the feedback and cross-feed gains are held
    // together where the lines are written.
    value = qlHostValue(value, getDefaultValue((int)index));
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0:
        // A tempo that gives no time leaves the times where they were.
        if (tempoUsable())
            timeTargetA = lengthSamplesPerBeat() / divisions[qlNoteDivisionIndex(value)];
        widthScale = 1.0f - value * 0.9f;
        widthOffset = offsetOf(widthScale * (widthParam * 64.0f));
        timeTargetB = widthOffset + timeTargetA;
        break;
    case 1:
        crossGain = value * 0.19f;
        break;
    case 2:
        feedbackGain = value * 0.79f;
        break;
    case 3:
        widthParam = value;
        widthOffset = offsetOf(value * 64.0f * widthScale);
        timeTargetB = widthOffset + timeTargetA;
        break;
    case 4:
        dryLevelTarget = value;
        break;
    default:
        break;
    }
}

void QLLevelDelay::clock()
{
    const float r = systemInfo->invControlPeriod;
    const float count = systemInfo->controlTicksPerMs * 32.0f;
    settleGlides();
    qlGlideTick(timeTargetA, timeA, timeStepA, timeGoalA, timeTicksA, count);
    qlRampTo(timeA, delayA, delayStepA, r, 1e-7f);
    qlGlideTick(timeTargetB, timeB, timeStepB, timeGoalB, timeTicksB, count);
    qlRampTo(timeB, delayB, delayStepB, r, 1e-7f);
    qlRampTo(mixTarget, mix, mixStep, r, 1e-7f);
    qlRampTo(dryLevelTarget, dryLevel, dryLevelStep, r, 1e-7f);
    rampFramesLeft = systemInfo->controlPeriodInt;
}

void QLLevelDelay::update(bool)
{
    if (!tempoUsable())
        return;
    lineLength = qlTruncUnsigned(4.0f * lengthSamplesPerBeat()) + 65;
    setLength();
}

void QLLevelDelay::onBPMChange()
{
    update(true);
    setParameter(0, values[0]);
    setParameter(3, values[3]);
}

void QLLevelDelay::setdrywet(float value)
{
    // Any wet level within reach is used as given (the output is linear in it); not a
    // number gives the starting level.
    mixTarget = qlHostValue(value, 0.0f);
}

void QLLevelDelay::getParameterValueString(unsigned int, float, char* text)
{
    std::strcpy(text, "todo");
}

namespace {

// The lines' fold a (1 - |a| / 4), which reaches 0 at |a| = 4 and keeps it past 4 (the
// curve itself would fall as -a^2 / 4 and run away through the feedback); an argument
// that is no number folds to silence too.
inline float fold(float a)
{
    return fabsf(a) <= 4.0f ? a * (1.0f - 0.25f * fabsf(a)) : 0.0f;
}

}  // namespace

void QLLevelDelay::blockprocess(float* left, float* right, int frames)
{
    const unsigned int n = lineLength;
    float* dl = lineL.getData();
    float* dr = lineR.getData();
    if (frames <= 0 || n == 0 || !dl || !dr) {
        // Without its lines the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    const unsigned int cap = lineL.getCapacity() < lineR.getCapacity() ? lineL.getCapacity() : lineR.getCapacity();
    unsigned int w = writePos < cap ? writePos : 0;
    if (mix <= 0.0f && mixStep <= 0.0f && dryLevel == 1.0f && dryLevelStep == 0.0f) {
        writePos = qlClearAhead(dl, dr, w, n, frames);
        // Bypassed, the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // The lines fold whatever is written to them (an input that is no number is written as
    // silence), so only the output is checked, once as it leaves.
    clearBrokenStates();
    float yL = lastDelayedL, yR = lastDelayedR;
    float fb = feedbackGain, cross = crossGain;
    // Each line is folded (a (1 - |a| / 4)) and stays within +-1 while what is written stays
    // within +-4: with a full-scale input the two gains together may reach 3. Gains past that
    // (values far outside 0..1) are scaled down together for the call.
    const float loop = fabsf(fb) + fabsf(cross);
    if (loop > 3.0f) {
        fb = fb * (3.0f / loop);
        cross = cross * (3.0f / loop);
    }
    // The steps apply for the frames the last tick armed; the rest of a longer call holds.
    const int ramped = rampFrames(rampFramesLeft, frames);
    for (int k = 0; k < frames; ++k) {
        if (k == ramped) {
            delayStepA = delayStepB = 0.0f;
            mixStep = dryLevelStep = 0.0f;
        }
        const float xl = left[k];
        const float xr = right[k];
        float a = xr + fb * yR + cross * yL;
        delayB += delayStepB;
        delayA += delayStepA;
        mix += mixStep;
        dryLevel += dryLevelStep;
        dr[w] = fold(a) + 1e-18f;
        yR = qlReadWrapped(dr, (float)w - delayB, n);
        float b = xl + fb * yL + cross * yR;
        dl[w] = fold(b) + 1e-18f;
        yL = qlReadWrapped(dl, (float)w - delayA, n);
        if (++w >= n)
            w = 0;
        left[k] = yL * mix + dryLevel * xl;
        right[k] = yR * mix + dryLevel * xr;
    }
    lastDelayedL = yL;
    lastDelayedR = yR;
    writePos = w;
    if (!qlEffectHandOut(left, right, frames))
        clearBrokenStates();
}

void QLLevelDelay::settleGlides()
{
    if (!qlAllFinite(timeA, timeStepA)) {
        timeA = timeGoalA = timeTargetA;
        timeStepA = timeTicksA = 0.0f;
    }
    if (!qlAllFinite(timeB, timeStepB)) {
        timeB = timeGoalB = timeTargetB;
        timeStepB = timeTicksB = 0.0f;
    }
    qlSettleGlide(delayA, delayStepA, timeA);
    qlSettleGlide(delayB, delayStepB, timeB);
    qlSettleGlide(mix, mixStep, mixTarget);
    qlSettleGlide(dryLevel, dryLevelStep, dryLevelTarget);
}

void QLLevelDelay::clearBrokenStates()
{
    // One test without branches for every glide and state; each is looked at alone only
    // when it fails.
    if (qlEffectScalarsFinite(timeA, timeStepA, timeB, timeStepB, delayA, delayStepA, delayB, delayStepB, mix, mixStep,
                        dryLevel, dryLevelStep, lastDelayedL, lastDelayedR))
        return;
    settleGlides();
    if (!qlAllFinite(lastDelayedL, lastDelayedR)) {
        lastDelayedL = lastDelayedR = 0.0f;
        lineL.clear();
        lineR.clear();
    }
}
