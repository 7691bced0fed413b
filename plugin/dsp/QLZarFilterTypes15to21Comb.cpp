// Filter type 21: the feedback comb. A fractional delay line per lane whose last output is
// soft-clipped, scaled by a negative feedback factor and added to the input before it
// enters the line; tuned so that the loop is sample rate / (2F) long, it resonates at the
// odd multiples of F. Delay changes are smoothed by a 22 ms glide at the tick (in the
// vowel bank also a four-tick moving average) and a 16-sample ramp.
//
// The per-sample step is inline in QLZarFilterTypes15to21.h.
//
// Real time: the lines are allocated by the DSP set-up; the steps here and the
// per-sample step only read and write them, no allocation, no lock.
#include "plugin/dsp/QLZarFilterTypes15to21.h"

namespace {

constexpr float kInvControlPeriod = 0.0625f;

}  // namespace

void QLZarType21::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    combFeedback = n.combFeedback;
}

void QLZarType21::glideNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env)
{
    combFeedback = n.combFeedback;
    const float target = n.combDelayTarget;
    if (target != combDelayGlideTarget) {
        combDelayGlideTarget = target;
        combDelayGlideCount = 22.0f * env.timeBase->controlTicksPerMs;
        combDelayGlideStep = (combDelayGlide - target) / combDelayGlideCount;
    }
    if (combDelayGlide != combDelayGlideTarget) {
        combDelayGlideCount -= 1.0f;
        combDelayGlide -= combDelayGlideStep;
        if (!(combDelayGlideCount > 0.0f)) {
            combDelayGlide = combDelayGlideTarget;
            combDelayGlideStep = 0.0f;
        }
    }
    combDelayInc = (combDelayGlide - combDelay) * kInvControlPeriod;
    if (combDelayInc > -0.0000001f && combDelayInc < 0.0000001f) {
        combDelayInc = 0.0f;
        combDelay = combDelayGlide;
    }
}

void QLZarType21::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    vcombFeedback = v.vcombFeedback;
    const float sr = env.timeBase->sampleRate;
    const float ticks = 22.0f * env.timeBase->controlTicksPerMs;
    for (int k = 0; k < 4; ++k) {
        const float F = k < 2 ? f1 : f2;
        const float d = sr / (F + F) - 1.0f;
        if (d != vcombDelayTarget[k]) {
            vcombDelayTarget[k] = d;
            vcombGlideCount[k] = ticks;
            vcombGlideStep[k] = (vcombGlide[k] - d) / vcombGlideCount[k];
        }
        if (vcombGlide[k] != vcombDelayTarget[k]) {
            vcombGlideCount[k] -= 1.0f;
            vcombGlide[k] -= vcombGlideStep[k];
            if (!(vcombGlideCount[k] > 0.0f)) {
                vcombGlide[k] = vcombDelayTarget[k];
                vcombGlideStep[k] = 0.0f;
            }
        }
        const float a = (((vcombGlide[k] + vcombGlideHist1[k]) + vcombGlideHist2[k]) + vcombGlideHist3[k]) * 0.25f;
        vcombGlideHist3[k] = vcombGlideHist2[k];
        vcombGlideHist2[k] = vcombGlideHist1[k];
        vcombGlideHist1[k] = vcombGlide[k];
        vcombDelayInc[k] = (a - vcombDelay[k]) * kInvControlPeriod;
        if (vcombDelayInc[k] > -0.0000001f && vcombDelayInc[k] < 0.0000001f) {
            vcombDelayInc[k] = 0.0f;
            vcombDelay[k] = a;
        }
    }
}
