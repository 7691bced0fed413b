#include "QLLib/guitar/QLCryBaby.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"
#include "QLLib/effects/QLSwitchEnergy.h"

QLCryBaby::QLCryBaby(long idIn, QLSystemInfo& info, QLPowerSyncList* lists) : QLEffect((int)idIn, 1, info, lists)
{
    setEffectName("QLCryBaby");
    piOverRate = 3.141593f / info.sampleRate;
    setParamName(0, "wah");
    defaults[0] = 1.0f;
    setParameter(0, 1.0f);
}

QLCryBaby::~QLCryBaby() = default;

void QLCryBaby::update(bool)
{
    piOverRate = 3.141593f / systemInfo->sampleRate;
}

float QLCryBaby::poleRadius(float v, float& w) const
{
    const float f = (float)(450.0 * std::pow(2.0, (double)(2.3f * v)));
    w = f * piOverRate;
    return 1.0f - w / (float)std::pow(2.0, (double)(2.0f - v));
}

namespace {

// 1 - r of pedal v is 450 (pi / rate) 2^(3.3 v - 2): the pedal at which it reaches `gap`.
double pedalAtGap(double gap, float piOverRate)
{
    return (std::log2(gap / (450.0 * (double)piOverRate)) + 2.0) / 3.3;
}

}  // namespace

float QLCryBaby::stablePedal(float v) const
{
    float w;
    float r = poleRadius(v, w);
    if (r > -1.0f && r < 1.0f)
        return v;
    // Beyond the top the radius falls to -1 (1 - r = 2); beyond the bottom 1 - r drops
    // under the step of single precision below 1 and the radius rounds to 1. Start
    // from where the law reaches either and step towards the middle of the pedal until
    // the radius lies strictly inside.
    const bool top = !(r > -1.0f);
    v = (float)pedalAtGap(top ? 2.0 : std::ldexp(1.0, -24), piOverRate);
    for (int step = 0; step < 64; ++step) {
        r = poleRadius(v, w);
        if (r > -1.0f && r < 1.0f)
            break;
        v = std::nextafter(v, top ? -FLT_MAX : FLT_MAX);
    }
    return v;
}

void QLCryBaby::setParameter(unsigned int index, float v)
{
    // The value is stored as given (not a number: the default). The law holds outside
    // 0..1 too, as far as the resonator stays stable.
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = stablePedal(qlClampParam(v, -FLT_MAX, FLT_MAX, v));
    // Index 0 is the only parameter.
    float w;
    const float r = poleRadius(v, w);
    const float a1 = -(cosf(w + w) * (r * -2.0f));
    const float a2 = -(r * r);
    if (a1 != feedback1 || a2 != feedback2) {
        qlswitch::keepTwoPoleEnergy(newestOutput, delayedOutput, feedback1, feedback2, a1, a2, framesSinceTuning);
        feedbackOutput = newestOutput;
        framesSinceTuning = 0;
    }
    feedback1 = a1;
    feedback2 = a2;
    inputGain = (float)std::pow(4.0, (double)v) * 0.08f;
}

void QLCryBaby::blockprocess(float* left, float* right, int frames)
{
    qlguitar::takeLeftInput(left, frames);
    const float g = inputGain, a1 = feedback1, a2 = feedback2;
    qlswitch::countFrames(framesSinceTuning, frames);
    float lastIn = previousInput, y1 = newestOutput, y2 = delayedOutput;
    for (int i = 0; i < frames; ++i) {
        const float x = left[i];
        const float y = g * (x - lastIn) + a1 * y1 + a2 * y2 + 1e-18f;
        // The resonator is heard one sample late.
        left[i] = y1;
        right[i] = y1;
        lastIn = x;
        y2 = y1;
        y1 = y;
    }
    // An input near the float limit can still overflow the resonator (a switch of the
    // pedal no longer pumps it); a state that is no longer finite would stay NaN for
    // good. It is cleared here, once a block, so the wah sounds again.
    if (!(std::fabs(y1) <= FLT_MAX && std::fabs(y2) <= FLT_MAX))
        y1 = y2 = 0.0f;
    previousInput = lastIn;
    delayedOutput = y2;
    newestOutput = y1;
    feedbackOutput = y1;
    // No sample that is not finite is handed out; the block that held one, or whose last
    // input was one (the resonator is heard a sample late, and its input difference reads
    // that sample in the next block), clears the resonator and the input it remembers.
    // The right channel holds the left's samples and the older output state is the last
    // one handed out, so the left channel, the newest output and the remembered input
    // tell all (the overflow clear above may already have taken the newest output).
    if (!qlEffectFinite(left, frames) || !qlAllFinite(newestOutput, previousInput)) {
        qlEffectSilenceNonFinite(left, frames);
        qlEffectSilenceNonFinite(right, frames);
        delayedOutput = newestOutput = feedbackOutput = previousInput = 0.0f;
    }
}

void QLCryBaby::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
