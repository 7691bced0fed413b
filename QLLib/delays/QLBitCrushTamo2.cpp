#include "QLLib/delays/QLBitCrushTamo2.h"

#include <cmath>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLCrushLaws.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSvfStage.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

const double kHighPassTuning = (double)0.011859f;
const double kLowPassTuning = (double)0.38f;

// Hard edge at 2.5 (the curve is at 1.71875 there, not at its peak).
inline float softClip(float h)
{
    if (fabsf(h) <= 2.5f)
        return h * (1.0f - fabsf(h) / 8.0f);
    return h > 0.0f ? 2.5f : -2.5f;
}

}  // namespace

QLBitCrushTamo2::QLBitCrushTamo2(int idIn, QLSystemInfo& info) : QLEffect(idIn, 3, info, nullptr)
{
    setEffectName("bitchcrush_c");
    try {
        highPassLeft = new QLSvfStage(info, QLSvfStage::kHigh, 1.0);
        highPassRight = new QLSvfStage(info, QLSvfStage::kHigh, 1.0);
        lowPassLeft = new QLSvfStage(info, QLSvfStage::kLow, 1.0);
        lowPassRight = new QLSvfStage(info, QLSvfStage::kLow, 1.0);
    } catch (...) {
        releaseStages();
        throw;
    }
    rateRatio = qlCrushRateRatio(info.sampleRate);
    tuneStages();
    setParamName(0, "bit");
    values[0] = 0.0f;
    quantStep = 1e-6f;
    quantLeft = quantStep * truncf(heldLeft / quantStep);
    quantRight = quantStep * truncf(heldRight / quantStep);
    setParamName(1, "srate");
    values[1] = 0.22f;
    phaseStep = rateRatio * 0.2125f;
    setParamName(2, "dist");
    values[2] = 0.22f;
    distTarget = 0.22f;
    mixStep = 0.0f;
    wetGain = 0.0f;
    mix = 0.0f;
    distAmount = 0.0f;
    distStep = 0.0f;
}

QLBitCrushTamo2::~QLBitCrushTamo2()
{
    releaseStages();
}

void QLBitCrushTamo2::releaseStages()
{
    // Each stage withdraws its own registrations before it is freed.
    delete highPassLeft;
    delete highPassRight;
    delete lowPassLeft;
    delete lowPassRight;
    highPassLeft = highPassRight = lowPassLeft = lowPassRight = nullptr;
}

void QLBitCrushTamo2::tuneStages()
{
    highPassLeft->clearStates();
    highPassRight->clearStates();
    lowPassLeft->clearStates();
    lowPassRight->clearStates();
    highPassLeft->frequency = kHighPassTuning;
    highPassRight->frequency = kHighPassTuning;
    lowPassLeft->frequency = kLowPassTuning;
    lowPassRight->frequency = kLowPassTuning;
}

void QLBitCrushTamo2::reset()
{
    tuneStages();
}

void QLBitCrushTamo2::setParameter(unsigned int index, float value)
{
    const float given = value;
    // "bit" and "srate" limit every number themselves; "dist" is used as given (1.5 blends
    // past the distorted signal) within the values' reach.
    value = index == 2 ? qlHostValue(value, getDefaultValue(2)) : qlNumberOr(value, getDefaultValue((int)index));
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0:
        quantStep = qlCrushStep(value);
        quantLeft = quantStep * truncf(heldLeft / quantStep);
        quantRight = quantStep * truncf(heldRight / quantStep);
        break;
    case 1:
        phaseStep = rateRatio * qlCrushRateFactor(value);
        break;
    case 2:
        distTarget = value;
        break;
    default:
        break;
    }
}

void QLBitCrushTamo2::clock()
{
    const float r = systemInfo->invControlPeriod;
    mixStep = (wetGain - mix) * r;
    if (mixStep > -1e-7f && mixStep < 1e-7f) {
        mix = wetGain;
        mixStep = 0.0f;
    }
    distStep = (distTarget - distAmount) * r;
    if (distStep > -1e-7f && distStep < 1e-7f) {
        distAmount = distTarget;
        distStep = 0.0f;
    }
    rampFramesLeft = systemInfo->controlPeriodInt;
}

void QLBitCrushTamo2::update(bool)
{
    rateRatio = qlCrushRateRatio(systemInfo->sampleRate);
}

void QLBitCrushTamo2::setdrywet(float f)
{
    // The mix target is used as given within the values' reach; not a number gives the
    // starting target.
    wetGain = qlHostValue(f, 0.0f);
}

void QLBitCrushTamo2::getParameterValueString(unsigned int, float, char*) {}

namespace {

// A held sample within +-limit: compares, so that the clamp stays inline in the hold.
inline float heldWithin(float v, float limit)
{
    return v < -limit ? -limit : (v > limit ? limit : v);
}

}  // namespace

void QLBitCrushTamo2::blockprocess(float* left, float* right, int frames)
{
    if ((wetGain == 0.0f && mixStep == 0.0f) || frames <= 0) {
        // Bypassed, the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // Every state leaves a block finite or cleared (the check is at its end), and nothing
    // between blocks makes one otherwise.
    qlEffectTakeInput(left, right, frames);
    QLSvfStage::States hpL = highPassLeft->states(), hpR = highPassRight->states();
    QLSvfStage::States lpL = lowPassLeft->states(), lpR = lowPassRight->states();
    const double fh = highPassLeft->frequency, fhR = highPassRight->frequency;
    const double fl = lowPassLeft->frequency, flR = lowPassRight->frequency;
    const double qhL = highPassLeft->damping, qhR = highPassRight->damping;
    const double qlL = lowPassLeft->damping, qlR = lowPassRight->damping;
    float m = mix, d = distAmount, phase = holdPhase, index = holdIndex;
    // The steps apply for the frames the last tick armed; the rest of a longer call holds.
    const int ramped = rampFrames(rampFramesLeft, frames);
    // The held sample meets the mix: a blend and a mix both far outside 0..1 would multiply
    // past the float range, so what is held keeps within what the mix can scale to the
    // values' reach. Within 0..1 the held sample lies far below that.
    const float m0 = fabsf(m), m1 = fabsf(m + mixStep * (float)ramped);
    const float mixReach = m0 > m1 ? (m0 > 1.0f ? m0 : 1.0f) : (m1 > 1.0f ? m1 : 1.0f);
    const float heldLimit = mixReach > 1.0f ? kQLValueReach / mixReach : kQLValueReach;
    int k = 0;
    for (int end = ramped;; end = frames) {
        for (; k < end; ++k) {
            const float xL = left[k];
            const float xR = right[k];
            m += mixStep;
            d += distStep;
            QLSvfStage::advance(hpL, (double)(xL * 50.0f), fh, qhL);
            QLSvfStage::advance(lpL, (double)softClip((float)hpL.high), fl, qlL);
            QLSvfStage::advance(hpR, (double)(xR * 50.0f), fhR, qhR);
            QLSvfStage::advance(lpR, (double)softClip((float)hpR.high), flR, qlR);
            phase += phaseStep;
            if (phase >= 44100.0f)
                phase = 0.0f;
            const float i = truncf(phase + 1.0f);
            if (i != index) {
                index = i;
                if (i > 0.0f) {
                    heldLeft = heldWithin(xL * (1.0f - d) + (float)lpL.low * 0.1f * d, heldLimit);
                    heldRight = heldWithin(xR * (1.0f - d) + (float)lpR.low * 0.1f * d, heldLimit);
                    quantLeft = quantStep * truncf(heldLeft / quantStep);
                    quantRight = quantStep * truncf(heldRight / quantStep);
                }
            }
            left[k] = xL * (1.0f - m) + m * quantLeft;
            right[k] = xR * (1.0f - m) + m * quantRight;
        }
        if (k >= frames)
            break;
        mixStep = distStep = 0.0f;
    }
    highPassLeft->setStates(hpL);
    highPassRight->setStates(hpR);
    lowPassLeft->setStates(lpL);
    lowPassRight->setStates(lpR);
    mix = m;
    distAmount = d;
    holdPhase = phase;
    holdIndex = index;
    // The states are finite when their sum is (doubles hold any sum of these): one test in
    // a few additions, each state looked at alone only when it fails.
    const double states = ((hpL.low + hpL.high) + (hpL.band + hpR.low)) + ((hpR.high + hpR.band) + (lpL.low + lpL.high)) +
                          ((lpL.band + lpR.low) + (lpR.high + lpR.band)) +
                          (((double)m + (double)d) + ((double)phase + ((double)mixStep + (double)distStep))) +
                          (((double)heldLeft + (double)heldRight) + ((double)quantLeft + (double)quantRight));
    const bool handedOut = qlEffectHandOut(left, right, frames);
    if (!handedOut || !std::isfinite(states))
        clearBrokenStates(!handedOut);
}

void QLBitCrushTamo2::clearBrokenStates(bool all)
{
    // One test without branches for every stage, glide and held sample; each is looked at
    // alone only when it fails.
    if (!all && qlEffectScalarsFinite(highPassLeft->low, highPassLeft->high, highPassLeft->band, highPassRight->low,
                                      highPassRight->high, highPassRight->band, lowPassLeft->low, lowPassLeft->high,
                                      lowPassLeft->band, lowPassRight->low, lowPassRight->high, lowPassRight->band,
                                      mix, mixStep, distAmount, distStep, heldLeft, heldRight, quantLeft,
                                      quantRight, holdPhase))
        return;
    qlSettleGlide(mix, mixStep, wetGain);
    qlSettleGlide(distAmount, distStep, distTarget);
    for (QLSvfStage* stage : {highPassLeft, highPassRight, lowPassLeft, lowPassRight})
        if (all || !qlAllFinite(stage->low, stage->high, stage->band))
            stage->clearStates();
    if (all || !qlAllFinite(heldLeft, heldRight, quantLeft, quantRight, holdPhase))
        heldLeft = heldRight = quantLeft = quantRight = holdPhase = 0.0f;
}
