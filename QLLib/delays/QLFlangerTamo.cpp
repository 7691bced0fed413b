#include "QLLib/delays/QLFlangerTamo.h"

#include <cmath>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelayRead.h"
#include "QLLib/delays/QLTamoLfo.h"
#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/foundation/QLWaveTables.h"

QLFlangerTamo::QLFlangerTamo(int idIn, QLSystemInfo& info) : QLEffect(idIn, 5, info, nullptr)
{
    setEffectName("flanger");
    lineL.create(info.memoryManager, 88200, 1, 1);
    mixSelectorL.setSources(&inputL, &lastDelayedL, &lastDelayedL);
    lineR.create(info.memoryManager, 88200, 1, 1);
    registerBlock(&lastDelayedR, 4);
    registerBlock(&lastDelayedL, 4);
    mixSelectorR.setSources(&inputR, &lastDelayedR, &lastDelayedR);
    update(false);
    const char* names[] = {"dpth", "feed", "rate", "offs", "wide"};
    const float start[] = {0.7798f, 0.5198f, 0.5198f, 0.32f, 0.4899f};
    qlNameAndApply(*this, names, start, 5, false);
}

QLFlangerTamo::~QLFlangerTamo()
{
    unregisterBlock(&lastDelayedL);
    unregisterBlock(&lastDelayedR);
    lineR.release();
    lineL.release();
}

namespace {

// The sweep's depth in samples: a depth and an offset both far outside 0..1 multiply past
// the float range, and an infinite depth would leave the delay times without a number for
// good; every read folds a time into the line, so the reach of the values is room enough.
inline float depthOf(float samples)
{
    return qlHostValue(samples, 0.0f);
}

}  // namespace

void QLFlangerTamo::setParameter(unsigned int index, float value)
{
    const float given = value;
    // "feed" limits every number itself (above about 1.031 the target is 1.0, below 0 it is
    // 0.0); the other laws take any value within reach.
    const float fallback = getDefaultValue((int)index);
    value = index == 1 ? qlNumberOr(value, fallback) : qlHostValue(value, fallback);
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0:
        depthParam = value;
        depthSamples = depthOf(value * offsetSamples * 0.9f);
        break;
    case 1: {
        feedbackParam = value;
        const float t = value * 0.97f;
        feedTarget = t > 1.0f ? 1.0f : t < 0.0f ? 0.0f : t;
        break;
    }
    case 2: {
        rateParam = value;
        lfoHz = rateTable[qlRateStep(value)] * rateScale;
        break;
    }
    case 3:
        offsetParam = value;
        offsetSamples = (value + 0.1f) * offsetBase;
        depthSamples = depthOf(offsetSamples * depthParam * 0.9f);
        break;
    case 4:
        widthParam = value;
        widthSamples = value * 0.5f * samplesPerMs;
        break;
    default:
        break;
    }
}

void QLFlangerTamo::update(bool)
{
    const QLSystemInfo& si = *systemInfo;
    offsetBase = si.sampleRate * 0.004f;
    if (tempoUsable()) {
        msPerBeat = si.samplesPerBeat / (si.sampleRate * 0.001f);
        rateScale = msPerBeat * 0.0005f;
    }
    const float length = si.sampleRateRatio * 44100.0f;
    // A length that is not whole reaches one element past its truncation: the
    // lines hold it.
    const unsigned int n = qlTruncUnsigned(ceilf(length));
    lineL.setSize(n);
    lineSlots = n;
    lineLengthL = length;
    if ((float)++writePosL >= lineLengthL)
        writePosL = 0;
    samplesPerMs = si.sampleRate * 0.001f;
    lineR.setSize(n);
    lineLengthR = length;
    if ((float)++writePosR >= lineLengthR)
        writePosR = 0;
}

void QLFlangerTamo::clock()
{
    const QLSystemInfo& si = *systemInfo;
    const float r = si.invControlPeriod;
    if (!std::isfinite(lfoPhase))
        lfoPhase = 0.0f;
    lfoPhase += lfoHz * si.controlPeriodSeconds;
    lfoPhase = qlWrapPhase(lfoPhase);
    lfoValue = qlWaveAt(getTriTable(), getTriStep(), lfoPhase) * depthSamples;
    delayLTarget = lfoValue + offsetSamples;
    qlSettleGlide(delayL, delayLStep, delayLTarget);
    qlRampTo(delayLTarget, delayL, delayLStep, r, 1e-7f);
    qlSettleGlide(feedCurrent, feedStep, feedTarget);
    qlRampTo(feedTarget, feedCurrent, feedStep, r, 1e-7f);
    delayRTarget = delayLTarget + widthSamples;
    qlSettleGlide(delayR, delayRStep, delayRTarget);
    qlRampTo(delayRTarget, delayR, delayRStep, r, 1e-7f);
    rampFramesLeft = systemInfo->controlPeriodInt;
}

void QLFlangerTamo::setdrywet(float value)
{
    // The cross-fade keeps positions past its sources to them; not a number gives the
    // stored starting mix.
    value = qlNumberOr(value, 1.0f);
    mixParam = value;
    mixSelectorL.setPosition(value, 0.000001);
    mixSelectorR.setPosition(value, 0.000001);
}

void QLFlangerTamo::getParameterValueString(unsigned int, float, char*) {}

namespace {

// One flanger line: write, read `delay` behind (folded into the line), advance.
inline float flangeLine(float* line, unsigned int& w, float length, float v, float delay)
{
    line[w] = v;
    float r = (float)w - delay;
    if (r < 0.0f)
        r += length;
    r = qlIntoLine(r, length);
    const unsigned int k = (unsigned int)r;
    const float e0 = line[k];
    const float e1 = (float)(k + 1) < length ? line[k + 1] : line[0];
    if ((float)++w >= length)
        w = 0;
    return e0 + (e1 - e0) * (r - (float)k);
}

}  // namespace

void QLFlangerTamo::blockprocess(float* left, float* right, int frames)
{
    float* dl = lineL.getData();
    float* dr = lineR.getData();
    if (frames <= 0 || !dl || !dr || lineLengthL <= 0.0f) {
        // Without its lines the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // The steps apply for the frames the last tick armed; the rest of a longer call holds.
    const int ramped = rampFrames(rampFramesLeft, frames);
    clearBrokenStates();
    qlEffectTakeInput(left, right, frames);
    const unsigned int writtenL = writePosL, writtenR = writePosR;
    for (int i = 0; i < frames; ++i) {
        if (i == ramped)
            feedStep = delayLStep = delayRStep = 0.0f;
        inputL = left[i];
        inputR = right[i];
        feedCurrent += feedStep;
        delayL += delayLStep;
        lastDelayedL = flangeLine(dl, writePosL, lineLengthL, feedCurrent * lastDelayedL + inputL + 1e-18f, delayL);
        outputL = mixSelectorL.value();
        delayR += delayRStep;
        lastDelayedR = flangeLine(dr, writePosR, lineLengthR, feedCurrent * lastDelayedR + inputR + 1e-18f, delayR);
        outputR = mixSelectorR.value();
        left[i] = outputL;
        right[i] = outputR;
    }
    // The lines feed back unsaturated: an input near the float limit can overflow what is
    // written. Only the slots this block wrote are checked, with the block handed out.
    if (writtenL == writtenR && qlBlockAndRingPairFinite(left, right, dl, dr, writtenL, lineSlots, frames))
        return;
    const bool kept = qlRingPairFinite(dl, writtenL, lineSlots, dr, writtenR, lineSlots, frames);
    if (!qlEffectHandOut(left, right, frames) || !kept) {
        lastDelayedL = NAN;
        clearBrokenStates();
    }
}

void QLFlangerTamo::clearBrokenStates()
{
    // One test without branches for every glide and state; each is looked at alone only
    // when it fails.
    if (qlEffectScalarsFinite(delayL, delayLStep, delayR, delayRStep, feedCurrent, feedStep, lastDelayedL, lastDelayedR,
                        outputL, outputR))
        return;
    qlSettleGlide(delayL, delayLStep, delayLTarget);
    qlSettleGlide(delayR, delayRStep, delayRTarget);
    qlSettleGlide(feedCurrent, feedStep, feedTarget);
    if (!qlAllFinite(lastDelayedL, lastDelayedR, outputL, outputR)) {
        lastDelayedL = lastDelayedR = outputL = outputR = 0.0f;
        lineL.clear();
        lineR.clear();
    }
}
