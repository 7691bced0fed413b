#include "QLLib/sampler/QLSliceSampleReader.h"

#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLSystemInfo.h"

namespace {

// Truncation toward zero into an int; values beyond its range saturate.
inline int truncInt(float v)
{
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    return v >= 2147483647.0f ? INT32_MAX : (int)v;
}

}  // namespace

bool QLSliceSampleReader::start(float pitch, float attack, float release, float amount, float hold, bool reverse,
                                float* leftFrames, float* rightFrames, unsigned int count, QLSystemInfo& info)
{
    const float x = pitch + 128.0f;
    // Entry n + 1 is read for the fraction: n stays below the last entry.
    if (count == 0 || count > 0x7FFFFFFFu || !(x >= 0.0f && x < 256.0f) || !leftFrames || !rightFrames)
        return false;
    const int n = (int)x;
    const float f = x - (float)n;
    step = info.pitchRatios[n].ratio + f * info.pitchRatios[n].delta;
    length = count;
    samplesLeft = (int)count;
    if (reverse) {
        position = (double)count - 1.0;
        step = -step;
    } else {
        position = 0.0;
    }
    left = leftFrames;
    right = rightFrames;
    gain = amount;
    active = 1;
    const float A = attack * ((float)count - 40.0f) + 40.0f;
    attackStep = 1.0f / A;
    const float h = (float)truncInt((float)count - A) * hold + 1.0f;
    const uint32_t H = h >= 4294967296.0f ? 0xFFFFFFFFu : !(h > 0.0f) ? 0u : (uint32_t)h;
    holdCount = H;
    const float used = (float)H + A;
    const int R = truncInt((float)truncInt((float)count - used) * release);
    releaseStep = R == 0 ? -0.025f : -1.0f / (float)R;
    envelope = 0.0f;
    envelopeState = 0;
    return true;
}

int QLSliceSampleReader::process(float* outLeft, float* outRight, unsigned int count)
{
    const double end = (double)length;
    for (unsigned int j = 0; j < count; ++j) {
        const float p = (float)position;
        const uint32_t i = (uint32_t)p;
        const float f = p - (float)i;
        const uint32_t next = i + 1 < length ? i + 1 : 0;
        const float a = gain * envelope;
        outLeft[j] += (left[i] + (left[next] - left[i]) * f) * a;
        outRight[j] += (right[i] + (right[next] - right[i]) * f) * a;
        position += step;
        if (position >= end || position < 0.0 || --samplesLeft == 0) {
            active = 0;
            return 0;
        }
        switch (envelopeState) {
        case 0:
            envelope += attackStep;
            if (envelope >= 1.0f) {
                envelope = 1.0f;
                envelopeState = 1;
            }
            break;
        case 1:
            if (--holdCount == 0)
                envelopeState = 2;
            break;
        case 2:
            envelope += releaseStep;
            if (envelope <= 0.0f) {
                envelope = 0.0f;
                envelopeState = 3;
                active = 0;
                return 0;
            }
            break;
        default:
            break;
        }
    }
    return 1;
}
