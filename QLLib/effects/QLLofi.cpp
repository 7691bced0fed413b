#include "QLLib/effects/QLLofi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "QLLib/effects/QLSvfStage.h"
#include "QLLib/foundation/QLLIB.h"

QLLofi::QLLofi(int idIn, QLSystemInfo& info) : QLEffect(idIn, 4, info, nullptr)
{
    setEffectName("Lofi");
    const char* names[] = {"Bit", "SampleRate", "Noise", "Distortion"};
    for (unsigned int i = 0; i < 4; ++i)
        setParamName(i, names[i]);
    try {
        highPassLeft = new QLSvfStage(info, QLSvfStage::kHigh, 1.0);
        highPassRight = new QLSvfStage(info, QLSvfStage::kHigh, 1.0);
        lowPassLeft = new QLSvfStage(info, QLSvfStage::kLow, 1.0);
        lowPassRight = new QLSvfStage(info, QLSvfStage::kLow, 1.0);
    } catch (...) {
        status = kStatusAllocFailed;
    }
    reset();
}

QLLofi::~QLLofi()
{
    delete highPassLeft;
    delete highPassRight;
    delete lowPassLeft;
    delete lowPassRight;
}

bool QLLofi::ready() const
{
    return highPassLeft && highPassRight && lowPassLeft && lowPassRight;
}

void QLLofi::reset()
{
    QLSvfStage* stages[] = {highPassLeft, highPassRight, lowPassLeft, lowPassRight};
    const float tuning[] = {0.011859f, 0.011859f, 0.38f, 0.38f};
    for (int i = 0; i < 4; ++i) {
        if (stages[i]) {
            stages[i]->clearStates();
            stages[i]->frequency = (double)tuning[i];
        }
    }
    heldLeft = heldRight = 0.0f;
    holdCounter = holdLength = 0;
    noiseAmount = 0.0f;
    quantStep = 1.0f;
    distortionAmount = 0.5f;
}

void QLLofi::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    switch (index) {
    case 0:
        quantStep = v * 0.35f;
        break;
    case 1:
        holdLength = qlTruncInt(v * 80.0f);
        break;
    case 2:
        noiseAmount = v * v;
        break;
    case 3:
        distortionAmount = v;
        break;
    default:
        break;
    }
}

namespace {

inline float quantise(float x, float step)
{
    // truncf, not a cast: a tiny step puts x / step past the int range.
    return step * truncf(x / step);
}

// Both branches computed and one chosen: with noise the comparison is unpredictable.
inline float softClip(float h)
{
    const float a = fabsf(h);
    const float limit = h > 0.0f ? 2.5f : -2.5f;
    const float soft = h * (1.0f - 0.125f * a);
    return a > 2.5f ? limit : soft;
}

}  // namespace

template <bool kWetOnly>
void QLLofi::run(float* left, float* right, int count)
{
    if (count < 1 || !ready())
        return;
    QLSvfStage& hpL = *highPassLeft;
    QLSvfStage& hpR = *highPassRight;
    QLSvfStage& lpL = *lowPassLeft;
    QLSvfStage& lpR = *lowPassRight;
    const float nAmt = noiseAmount;
    const float dAmt = distortionAmount;
    const float q = quantStep;
    for (int i = 0; i < count; ++i) {
        const float l = left[i] + 1e-10f;
        const float r = right[i] + 1e-10f;
        float n;
        if (kWetOnly) {
            const float u = (float)std::rand() * 4.656613e-10f;
            n = (u + u) - 1.0f;
        } else {
            const float v = QLLIB::getRandValue(0);
            n = (v + v) - 1.0f;
        }
        // One draw per frame: the right channel takes the same noise value.
        float sl = (1.0f - nAmt) * l + n * nAmt;
        float sr = (1.0f - nAmt) * r + nAmt * n;
        if (holdCounter > 0) {
            sl = heldLeft;
            sr = heldRight;
        } else {
            heldLeft = sl;
            heldRight = sr;
            holdCounter = holdLength;
        }
        holdCounter -= 1;
        if (q > 0.0f) {
            sl = quantise(sl, q);
            sr = quantise(sr, q);
        }
        const float cl = softClip((float)hpL.step((double)(sl * 50.0f)));
        const float cr = softClip((float)hpR.step((double)(sr * 50.0f)));
        const float wl = (float)lpL.step((double)cl);
        const float wr = (float)lpR.step((double)cr);
        const float resL = (1.0f - dAmt) * sl + (wl * 0.1f) * dAmt;
        const float resR = (1.0f - dAmt) * sr + (wr * 0.1f) * dAmt;
        if (kWetOnly) {
            left[i] = resL;
            right[i] = resR;
        } else {
            left[i] = resL * wetGain + l * dryGain;
            right[i] = resR * wetGain + r * dryGain;
        }
    }
}

void QLLofi::blockprocess(float* left, float* right, int count)
{
    if (wetGain == 0.0f)
        return;
    run<false>(left, right, count);
}

void QLLofi::blockprocessWet(float* left, float* right, int count)
{
    run<true>(left, right, count);
}

void QLLofi::getParameterValueString(unsigned int index, float v, char* text)
{
    switch (index) {
    case 0:
        std::sprintf(text, "%3d", qlTruncInt(v * 32.0f));
        break;
    case 1:
    case 2:
    case 3:
        std::sprintf(text, "%3.2f", (double)(v * 100.0f));
        break;
    default:
        break;
    }
}
