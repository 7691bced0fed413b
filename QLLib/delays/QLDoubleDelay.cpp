#include "QLLib/delays/QLDoubleDelay.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelayRead.h"
#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLDoubleDelay::QLDoubleDelay(int idIn, QLSystemInfo& info, QLPowerSyncList* list) : QLEffect(idIn, 5, info, list)
{
    setEffectName("Doubledelay");
    std::memcpy(divisions, kQLNoteDivisions, sizeof divisions);
    lineL.create(info.memoryManager, 250000, 1, 1);
    lineR.create(info.memoryManager, 250000, 1, 1);
    update(false);
    const char* names[] = {"Time_Left", "Time_Right", "Diff", "Feedback", "Width"};
    const float start[] = {0.7697f, 0.6498f, 1.0f, 0.64f, 1.0f};
    qlNameAndApply(*this, names, start, 5, true);
    addTempoListener(this);
}

QLDoubleDelay::~QLDoubleDelay()
{
    removeTempoListener(this);
    lineR.release();
    lineL.release();
}

bool QLDoubleDelay::timeOf(float value, float& samples) const
{
    // A tempo that gives no time leaves the target where it was.
    if (!tempoUsable())
        return false;
    samples = systemInfo->samplesPerBeat / divisions[qlNoteDivisionIndex(value)];
    return true;
}

void QLDoubleDelay::setParameter(unsigned int index, float value)
{
    const float given = value;
    // "Diff" derives nothing, so only not a number needs a stand-in there; the other laws
    // take any value within reach.
    const float fallback = getDefaultValue((int)index);
    value = index == 2 ? qlNumberOr(value, fallback) : qlHostValue(value, fallback);
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0:
        timeOf(value, timeTargetA);
        break;
    case 1:
        if (timeOf(value, baseTimeB))
            timeTargetB = baseTimeB + widthOffset;
        break;
    case 3:
        // The lines feed back unsaturated: a gain past 0.99 (a value past about 1.24) would
        // ring up without end.
        feedbackGain = qlLimitGain(value * 0.8f);
        break;
    case 4:
        widthOffset = value * 32.0f;
        timeTargetB = baseTimeB + widthOffset;
        break;
    default:
        break;
    }
}

void QLDoubleDelay::clock()
{
    const float r = systemInfo->invControlPeriod;
    const float count = systemInfo->controlTicksPerMs * 32.0f;
    qlRampTo(mixTarget, mix, mixStep, r, 1e-10f);
    qlGlideTick(timeTargetA, timeA, timeStepA, timeGoalA, timeTicksA, count);
    qlRampTo(timeA, delayA, delayStepA, r, 1e-10f);
    qlGlideTick(timeTargetB, timeB, timeStepB, timeGoalB, timeTicksB, count);
    qlRampTo((double)timeB, delayB, delayStepB, r, (double)1e-10f);
    rampFramesLeft = systemInfo->controlPeriodInt;
}

void QLDoubleDelay::update(bool keepContents)
{
    lineLength = qlTruncUnsigned(250000.0f * systemInfo->sampleRateRatio);
    if (lineLength == 0)
        lineLength = 1;
    lineL.setSize(lineLength);
    lineR.setSize(lineLength);
    if (!keepContents) {
        lineL.clear();
        lineR.clear();
    }
}

void QLDoubleDelay::onBPMChange()
{
    update(true);
    setParameter(0, values[0]);
    setParameter(1, values[1]);
}

void QLDoubleDelay::setdrywet(float value)
{
    // Any target within reach is used as given (the output takes the fraction of 0.9999 x
    // the mix); not a number gives the starting target.
    mixTarget = qlHostValue(value, 0.48f);
}

void QLDoubleDelay::getParameterValueString(unsigned int, float, char* text)
{
    std::strcpy(text, "todo");
}

namespace {

// Slot (w - back) of a ring of n slots, for any whole back (a delay longer than the
// ring reads it modulo n).
inline unsigned int slotBack(unsigned int w, int64_t back, unsigned int n)
{
    int64_t s = (int64_t)w - back;
    if (s >= 0 && s < (int64_t)n)
        return (unsigned int)s;
    if (s < 0 && s >= -(int64_t)n)
        return (unsigned int)(s + n);
    s %= (int64_t)n;
    return (unsigned int)(s < 0 ? s + n : s);
}

// Whole part of a delay, limited so that it converts; the read is modulo the ring.
inline int64_t wholeOf(double d, unsigned int n)
{
    if (!(d >= 0.0))
        return 0;
    const double w = std::floor(d);
    return w >= 4.0e18 ? (int64_t)(std::fmod(w, (double)n)) : (int64_t)w;
}

}  // namespace

void QLDoubleDelay::blockprocess(float* left, float* right, int frames)
{
    const unsigned int n = lineLength;
    float* dl = lineL.getData();
    float* dr = lineR.getData();
    if (frames <= 0 || n == 0 || !dl || !dr) {
        // Without its lines the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // The write index may stand at a shrunken length for one frame; the blocks hold it.
    const unsigned int cap = lineL.getCapacity() < lineR.getCapacity() ? lineL.getCapacity() : lineR.getCapacity();
    unsigned int w = writePos < cap ? writePos : 0;
    if (mix == 0.0f && mixStep == 0.0f) {
        writePos = qlClearAhead(dl, dr, w, n, frames);
        lastDelayedL = lastDelayedR = 0.0f;
        // Bypassed, the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    qlEffectTakeInput(left, right, frames);
    const unsigned int written = w;
    // The line inputs fade in while the mix leaves 0 and out while it heads for 0.
    float g = 1.0f, gStep = 0.0f;
    if (mix == 0.0f) {
        g = 0.0f;
        gStep = systemInfo->invControlPeriod;
    } else if (mixTarget == 0.0f) {
        gStep = -systemInfo->invControlPeriod;
    }
    const float fb = feedbackGain;
    float yL = lastDelayedL, yR = lastDelayedR;
    // The steps apply for the frames the last tick armed; the rest of a longer call holds.
    const int ramped = rampFrames(rampFramesLeft, frames);
    for (int k = 0; k < frames; ++k) {
        if (k == ramped) {
            delayStepA = 0.0f;
            delayStepB = 0.0;
            mixStep = 0.0f;
            gStep = 0.0f;
        }
        delayB += delayStepB;
        g += gStep;
        dl[w] = (yL * fb + left[k]) * g + 1e-18f;
        {
            const int64_t whole = wholeOf(delayB, n);
            const double f = delayB - std::floor(delayB);
            const float a = dl[slotBack(w, whole + 1, n)];
            const float b = dl[slotBack(w, whole, n)];
            yL = (float)((double)a + (double)(b - a) * (1.0 - f));
        }
        delayA += delayStepA;
        dr[w] = (yR * fb + right[k]) * g + 1e-18f;
        {
            const int64_t whole = wholeOf((double)delayA, n);
            const float f = delayA - floorf(delayA);
            const float a = dr[slotBack(w, whole + 1, n)];
            const float b = dr[slotBack(w, whole, n)];
            yR = a + (b - a) * (1.0f - f);
        }
        if (++w >= n)
            w = 0;
        mix += mixStep;
        const float x = 0.9999f * mix;
        const float m = x - truncf(x);
        left[k] = left[k] + (yL - left[k]) * m;
        right[k] = right[k] + (yR - right[k]) * m;
    }
    lastDelayedL = yL;
    lastDelayedR = yR;
    writePos = w;
    // The lines feed back unsaturated: an input near the float limit can overflow what is
    // written. Only the slots this block wrote are checked; a line that lost its numbers
    // starts again from silence. Where the slots do not wrap, one pass with the block
    // handed out.
    const bool statesKept = qlEffectScalarsFinite(yL, yR);
    if (statesKept && qlBlockAndRingPairFinite(left, right, dl, dr, written, n, frames))
        return;
    const bool kept = statesKept && qlRingPairFinite(dl, dr, written, n, frames);
    if (!qlEffectHandOut(left, right, frames) || !kept) {
        lineL.clear();
        lineR.clear();
        lastDelayedL = lastDelayedR = 0.0f;
    }
}
