/*
 * Plays one slice of a stereo sample for one voice. start turns the relative settings into a step
 * per frame, an envelope slope and frame counts; process then advances position and envelope block
 * by block and adds the result to the output until the slice or the envelope ends.
 */
#include "QLLib/sampler/QLSliceSampleReader.h"

#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLSystemInfo.h"

namespace {

// Truncation toward zero into an int; values beyond its range saturate.
inline int truncInt(float v)
{
    // Written as a negated test so that NaN lands here too and becomes 0.
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    return v >= 2147483647.0f ? INT32_MAX : (int)v;
}

}  // namespace

bool QLSliceSampleReader::start(float pitch, float attack, float release, float amount, float hold, bool reverse,
                                float* leftFrames, float* rightFrames, unsigned int count, QLSystemInfo& info)
{
    // Pitch -128 maps to entry 0, so pitch 0.5 gives x = 128.5: entry 128 with fraction 0.5.
    const float x = pitch + 128.0f;
    // Entry n + 1 is read for the fraction: n stays below the last entry.
    if (count == 0 || count > 0x7FFFFFFFu || !(x >= 0.0f && x < 256.0f) || !leftFrames || !rightFrames)
        return false;
    const int n = (int)x;
    const float f = x - (float)n;
    step = info.pitchRatios[n].ratio + f * info.pitchRatios[n].delta;
    length = count;
    // Counts output frames, not source frames: at step 0.5 a slice of 1000 frames ends after 1000
    // output frames, about halfway through its source.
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
    // With count 4040 and attack, hold and release at 0.5, 0.5 and 1, A is 0.5 * 4000 + 40 = 2040
    // frames, the hold 2000 * 0.5 + 1 = 1001, and the release gets the remaining 999.
    const float A = attack * ((float)count - 40.0f) + 40.0f;
    attackStep = 1.0f / A;
    // The + 1 turns hold 0 into a count of 1: process decrements before it tests, and a count of 0
    // would wrap round.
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
    // The voice's state in locals: the stores into the output blocks could otherwise
    // alias the float members and force them to be reloaded every frame.
    const float* l = left;
    const float* r = right;
    const uint32_t n = length;
    const double end = (double)n;
    const double delta = step;
    const float amount = gain;
    double pos = position;
    float env = envelope;
    int state = envelopeState;
    uint32_t hold = holdCount;
    int remaining = samplesLeft;
    int playing = 1;
    for (unsigned int j = 0; j < count; ++j) {
        const float p = (float)pos;
        const uint32_t i = (uint32_t)p;
        const float f = p - (float)i;
        // The last frame blends towards the slice's first: with n = 100, i = 99 takes l[0] as its
        // neighbour.
        const uint32_t next = i + 1 < n ? i + 1 : 0;
        const float a = amount * env;
        outLeft[j] += (l[i] + (l[next] - l[i]) * f) * a;
        outRight[j] += (r[i] + (r[next] - r[i]) * f) * a;
        pos += delta;
        if (pos >= end || pos < 0.0 || --remaining == 0) {
            playing = 0;
            break;
        }
        if (state == 0) {
            env += attackStep;
            if (env >= 1.0f) {
                env = 1.0f;
                state = 1;
            }
        } else if (state == 1) {
            if (--hold == 0)
                state = 2;
        } else if (state == 2) {
            env += releaseStep;
            if (env <= 0.0f) {
                env = 0.0f;
                state = 3;
                playing = 0;
                break;
            }
        }
    }
    position = pos;
    envelope = env;
    envelopeState = state;
    holdCount = hold;
    samplesLeft = remaining;
    active = playing;
    return playing;
}
