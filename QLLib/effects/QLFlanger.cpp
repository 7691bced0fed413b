#include "QLLib/effects/QLFlanger.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSyncLadders.h"
#include "QLLib/foundation/QLSyncTexts.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

// Parabolic sine, within 0.0011 of sin x on [-pi, pi].
inline float polySine(float x)
{
    const float y = 1.2732395f * x + (-0.4052847f) * x * fabsf(x);
    return y + 0.225f * (y * fabsf(y) - y);
}

// The LFO wraps once past pi, which is all a rate or width in 0..1 needs; a phase that a
// far value took further (or below -pi) comes back into -pi..pi in one step, so that the
// LFO sweeps again once the value is set back. A phase that is not finite restarts at 0.
inline void wrapPhase(float& p)
{
    if (p > 3.1415927f)
        p -= 6.2831855f;
    if (!(p >= -3.1415927f && p <= 3.1415927f))
        p = std::isfinite(p) ? remainderf(p, 6.2831855f) : 0.0f;
}

}  // namespace

QLFlanger::QLFlanger(int idIn, QLSystemInfo& info) : QLEffect(idIn, 5, info, nullptr)
{
    setEffectName("Flanger");
    const char* names[] = {"Rate", "Feedback", "Depth", "Offset", "Width"};
    const float start[] = {0.2f, 0.7f, 0.7f, 0.7f, 0.5f};
    for (unsigned int i = 0; i < 5; ++i) {
        setParamName(i, names[i]);
        values[i] = start[i];
    }
    std::memset(ringL, 0, sizeof ringL);
    std::memset(ringR, 0, sizeof ringR);
    rateScale = 6.2831855f / (info.sampleRate * 0.0625f);
    registerBlock(ringL, (int)sizeof ringL);
    registerBlock(ringR, (int)sizeof ringR);
}

QLFlanger::~QLFlanger()
{
    unregisterBlock(ringL);
    unregisterBlock(ringR);
}

void QLFlanger::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // The laws take any finite value; not a number is the default, an infinity the reach.
    v = qlEffectValue(v, getDefaultValue((int)index));
    switch (index) {
    case 0:
        if (syncAttribute == 1) {
            const int k = speedSyncStep(v);
            if (k <= 0 || k > 15) {
                // Step 0 stops the LFO; an index outside the ladder has no length.
                if (k == 0)
                    phaseIncL = phaseIncR = 0.0f;
                break;
            }
            if (!tempoUsable())
                break;
            const unsigned int period = qlTruncUnsigned(systemInfo->samplesPerBeat * speedSyncBeats(k));
            // A period of 0 or 1 sample stops the LFO.
            if (period <= 1)
                phaseIncL = phaseIncR = 0.0f;
            else
                phaseIncL = phaseIncR = 6.2831855f / ((float)period * 0.0625f);
        } else {
            phaseIncL = phaseIncR = v * rateScale * 16.0f;
        }
        break;
    case 1:
        feedback = v * 0.99f;
        // The feedback loop holds a gain of 1 at most.
        if (std::fabs(feedback) > 1.0f)
            feedback = std::copysign(1.0f, feedback);
        break;
    case 2:
        depth = v;
        break;
    case 3: {
        const int o = qlTruncInt(v * 247.0f + 8.0f);
        // Outside 0..1 the distance would leave the ring's 8..255.
        offset = o < 8 ? 8 : o > 255 ? 255 : o;
        break;
    }
    case 4:
        phaseR = phaseL + v * 3.1415927f;
        wrapPhase(phaseR);
        break;
    default:
        break;
    }
}

void QLFlanger::setAttribute(int attribute, int value)
{
    if (attribute == 0)
        syncAttribute = value;
}

void QLFlanger::update(bool)
{
    rateScale = 6.2831855f / (systemInfo->sampleRate * 0.0625f);
}

bool QLFlanger::prepare()
{
    tickCountdown = 16;
    lastTapL = lastTapR = 0.0f;
    phaseL = phaseR = 0.0f;
    delayL = delayR = offset;
    return true;
}

void QLFlanger::reset()
{
    std::memset(ringL, 0, sizeof ringL);
    std::memset(ringR, 0, sizeof ringR);
    tickCountdown = 16;
    lastTapL = lastTapR = 0.0f;
    phaseL = phaseR = 0.0f;
    delayL = delayR = 0;
}

void QLFlanger::internalUpdate()
{
    const float a = (float)(256 - offset) * 0.5f * depth;
    const float sL = polySine(phaseL);
    phaseL = phaseL + phaseIncL;
    wrapPhase(phaseL);
    const float sR = polySine(phaseR);
    phaseR = phaseR + phaseIncR;
    wrapPhase(phaseR);
    // Only the distance modulo the ring counts: a far Depth's swing (past the int range)
    // is taken modulo 256 first, so that no sum leaves the int range; 0..1 gives 0..248,
    // which that leaves as it is.
    const int dl = offset + (qlTruncInt((sL + 1.0f) * a) & 255);
    const int dr = offset + (qlTruncInt((sR + 1.0f) * a) & 255);
    delayL = dl;
    delayR = dr;
}

template <bool kWetOnly>
void QLFlanger::run(float* left, float* right, int n)
{
    // An input sample that is not finite is taken as silence before it reaches a ring
    // (read back, it would wipe both of them, echoes and all).
    qlEffectTakeInput(left, right, n);
    const float h = wetGain * 0.5f;
    int w = writePos;
    for (int i = 0; i < n; ++i) {
        const float xL = left[i];
        const float xR = right[i];
        const float fL = ringL[(w - delayL) & 255];
        const float fR = ringR[(w - delayR) & 255];
        const int w1 = (w + 1) & 255;
        ringL[w] = fL * feedback + (xL + 1e-10f);
        ringR[w] = fR * feedback + (xR + 1e-10f);
        const float oL = ringL[w1];
        const float oR = ringR[w1];
        if (kWetOnly) {
            left[i] = (oL + lastTapL) * h;
            right[i] = (oR + lastTapR) * h;
        } else {
            left[i] = (oL + lastTapL) * h + xL * dryGain;
            right[i] = (oR + lastTapR) * h + xR * dryGain;
        }
        lastTapL = oL;
        lastTapR = oR;
        w = w1;
        if (--tickCountdown == 0) {
            tickCountdown = 16;
            internalUpdate();
        }
    }
    writePos = w;
    // Far values can overflow the output: it is not handed out, and the rings start over.
    if (!qlEffectHandOut(left, right, n) || !qlEffectScalarsFinite(lastTapL, lastTapR)) {
        std::memset(ringL, 0, sizeof ringL);
        std::memset(ringR, 0, sizeof ringR);
        lastTapL = lastTapR = 0.0f;
    }
}

void QLFlanger::blockprocess(float* left, float* right, int n)
{
    run<false>(left, right, n);
}

void QLFlanger::blockprocessWet(float* left, float* right, int n)
{
    run<true>(left, right, n);
}

void QLFlanger::getParameterValueString(unsigned int index, float v, char* text)
{
    if (index == 0 && syncAttribute != 0)
        converttospeedsync(v, text);
    else if (index <= 4)
        std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
}
