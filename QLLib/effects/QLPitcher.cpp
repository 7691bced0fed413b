#include "QLLib/effects/QLPitcher.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"

QLPitcher::QLPitcher(int idIn, QLSystemInfo& info) : QLEffect(idIn, 1, info, nullptr)
{
    std::memset(ringLeft, 0, sizeof ringLeft);
    std::memset(ringRight, 0, sizeof ringRight);
    registerBlock(ringRight, (int)sizeof ringRight);
    registerBlock(ringLeft, (int)sizeof ringLeft);
    setParamName(0, "Pitch");
}

QLPitcher::~QLPitcher()
{
    unregisterBlock(ringRight);
    unregisterBlock(ringLeft);
}

void QLPitcher::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    if (index == 0)
        pitchStep = v > 0.5f ? 2.0f * v - 1.0f : v - 0.5f;
}

void QLPitcher::reset()
{
    std::memset(ringLeft, 0, sizeof ringLeft);
    std::memset(ringRight, 0, sizeof ringRight);
    spanLength = 512;
    readOffset = 0.0f;
    writeIndex = 512;
}

void QLPitcher::blockprocess(float* left, float* right, int frames)
{
    const int n = spanLength;
    const float fn = (float)n;
    float d = readOffset;
    int w = writeIndex;
    // Values outside 0..1 could give a step that the wrap loops never bring back
    // (NaN, or one so large that subtracting the span changes nothing): none then.
    const float p = (pitchStep > -fn && pitchStep < fn) ? pitchStep : 0.0f;
    for (int k = 0; k < frames; ++k) {
        d = d + p;
        while (d >= fn)
            d = d - fn;
        while (d < 0.0f)
            d = d + fn;
        ringLeft[w] = left[k];
        ringRight[w] = right[k];
        w = w + 1;
        if (w == 1025) {
            w = 0;
            ringLeft[0] = left[k];
            ringRight[0] = right[k];
        }
        const float a = 1.0f - d / fn;
        const float weight1 = sqrtf(a);
        const float weight2 = sqrtf(1.0f - a);
        const int i = (int)d;
        const float f = d - (float)i;
        const int i1 = (w + i - n) & 1023;
        const int i1n = (i1 + 1) & 1023;
        const int i2 = (i1 - n) & 1023;
        const float tap1L = ringLeft[i1] + f * (ringLeft[i1n] - ringLeft[i1]);
        const float tap2L = ringLeft[i2] + f * (ringLeft[i2 + 1] - ringLeft[i2]);
        const float tap1R = ringRight[i1] + f * (ringRight[i1n] - ringRight[i1]);
        const float tap2R = ringRight[i2] + f * (ringRight[i2 + 1] - ringRight[i2]);
        const float wetL = weight1 * tap1L + weight2 * tap2L;
        const float wetR = weight1 * tap1R + weight2 * tap2R;
        left[k] = left[k] * dryGain + wetL * wetGain;
        right[k] = right[k] * dryGain + wetR * wetGain;
    }
    readOffset = d;
    writeIndex = w;
    // An input sample that is not finite reaches the output at once through the dry term
    // (its product with any gain, 0 included, is not finite), so the block's hand-out sees
    // every one: it becomes silence there and in the rings, which would otherwise hand it
    // out again for a whole span. A finite sample kept in the rings stays as it is.
    if (!qlEffectHandOut(left, right, frames))
        scrubRings(ringLeft, ringRight);
}

// Out of line: the rings are scrubbed only after a block that held such a sample.
void QLPitcher::scrubRings(float* ringL, float* ringR)
{
    qlEffectSilenceNonFinite(ringL, 1025);
    qlEffectSilenceNonFinite(ringR, 1025);
}

void QLPitcher::getParameterValueString(unsigned int index, float v, char* text)
{
    if (index == 0)
        std::snprintf(text, kQLEffectTextSize, "%2.2f", (double)(24.0f * v - 12.0f));
}
