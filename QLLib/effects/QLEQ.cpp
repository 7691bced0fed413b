#include "QLLib/effects/QLEQ.h"

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLEQ::QLEQ(int idIn, QLSystemInfo& info) : QLEffect(idIn, 3, info, nullptr)
{
    coeffLow = 3298.575f / info.sampleRate;
    coeffHigh = 6597.15f / info.sampleRate;
    reset();
}

void QLEQ::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // Each gain acts twice (the two stages in series), so its law reaches as far as the
    // square of a value stays within the values' reach; not a number is the default.
    v = qlEffectValue(v, 0.5f, 1e15f);
    switch (index) {
    case 0:
        gainLow = 0.125f + 1.75f * v;
        break;
    case 1:
        gainMid = 2.0f * (0.125f + 1.75f * v);
        break;
    case 2:
        gainHigh = 0.125f + 1.75f * v;
        break;
    default:
        break;
    }
}

void QLEQ::update(bool)
{
    coeffLow = 3298.575f / systemInfo->sampleRate;
    coeffHigh = 6597.15f / systemInfo->sampleRate;
    reset();
}

bool QLEQ::prepare()
{
    reset();
    return true;
}

void QLEQ::reset()
{
    for (int i = 0; i < 4; ++i)
        stateLeft[i] = stateRight[i] = 0.0f;
}

namespace {

// One channel's two stages, high first from the previous band and low.
inline float eqFrame(float x, float* s, float cLow, float cHigh, float gLow, float gMid, float gHigh)
{
    const float b1 = s[0], l1 = s[1], b2 = s[2], l2 = s[3];
    const float h1 = x - 2.0f * b1 - l1;
    const float b1n = b1 + cLow * h1;
    const float m1 = l1 * gLow + h1 * gHigh + b1 * gMid;
    const float l1n = l1 + cLow * b1n + 1e-10f;
    const float h2 = m1 - 2.0f * b2 - l2;
    const float b2n = b2 + cHigh * h2;
    const float l2n = l2 + cHigh * b2n + 1e-10f;
    const float m2 = l2 * gLow + h2 * gHigh + b2 * gMid;
    s[0] = b1n;
    s[1] = l1n;
    s[2] = b2n;
    s[3] = l2n;
    return m2;
}

}  // namespace

template <bool kWetOnly>
void QLEQ::run(float* left, float* right, int frames)
{
    // An input sample that is not finite is taken as silence before it reaches the stages.
    qlEffectTakeInput(left, right, frames);
    // Held locally for the block: the output stores could alias the float members.
    const float cLow = coeffLow, cHigh = coeffHigh, gLow = gainLow, gMid = gainMid, gHigh = gainHigh;
    const float wet = wetGain, dry = dryGain;
    float sl[4], sr[4];
    for (int k = 0; k < 4; ++k) {
        sl[k] = stateLeft[k];
        sr[k] = stateRight[k];
    }
    for (int i = 0; i < frames; ++i) {
        const float xl = left[i], xr = right[i];
        const float ml = eqFrame(xl, sl, cLow, cHigh, gLow, gMid, gHigh);
        const float mr = eqFrame(xr, sr, cLow, cHigh, gLow, gMid, gHigh);
        if (kWetOnly) {
            left[i] = ml;
            right[i] = mr;
        } else {
            left[i] = ml * wet + xl * dry;
            right[i] = mr * wet + xr * dry;
        }
    }
    for (int k = 0; k < 4; ++k) {
        stateLeft[k] = sl[k];
        stateRight[k] = sr[k];
    }
    // Gains far outside 0..1 can overflow the output: it is not handed out, and the
    // stages start over.
    if (!qlEffectHandOut(left, right, frames) || !qlEffectPairFinite(stateLeft, stateRight, 4))
        reset();
}

void QLEQ::blockprocess(float* left, float* right, int frames)
{
    run<false>(left, right, frames);
}

void QLEQ::blockprocessWet(float* left, float* right, int frames)
{
    run<true>(left, right, frames);
}

void QLEQ::getParameterValueString(unsigned int index, float, char*)
{
    if (index <= 2)
        QLMSGBOX("realtimeAssertion in %s %d", "QLEQ", 41);
}
