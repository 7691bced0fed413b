// Filter type 21: the feedback comb. A fractional delay line per lane whose last output is
// soft-clipped, scaled by a negative feedback factor and added to the input before it
// enters the line; tuned so that the loop is sample rate / (2F) long, it resonates at the
// odd multiples of F. Delay changes are smoothed by a 22 ms glide at the tick (in the
// vowel bank also a four-tick moving average) and a 16-sample ramp.
//
// Real time: the lines are allocated by the DSP set-up; process only reads and writes
// them, no allocation, no lock.
#include <cstdint>

#include "plugin/engine/QLZarFilterTypes15to21.h"

namespace {

constexpr float kInvControlPeriod = 0.0625f;

// Usable floats of the bank's lines: none when a line is missing. A set-up that shortened
// the lines leaves their capacity, so an index left beyond the new length stays readable.
inline int usableCapacity(const QLRegisteredBuffer* lines)
{
    uint32_t cap = UINT32_MAX;
    for (int k = 0; k < 4; ++k) {
        if (!lines[k].data)
            return 0;
        if (lines[k].capacity < cap)
            cap = lines[k].capacity;
    }
    return cap > (uint32_t)INT32_MAX ? INT32_MAX : (int)cap;
}

// Read position of a delay behind the write index: wrapped once when a whole sample or
// more before the line's start; between -1 and 0 it is left alone, and the read
// extrapolates from entries 0 and 1.
struct ReadPos {
    int i, i1;
    float fr;
};

inline ReadPos readPos(int writePos, float delay, int length, int capacity)
{
    float p = (float)writePos - delay;
    if (p <= -1.0f)
        p += (float)length;
    int i = (int)p;
    // Guards against a delay longer than the line: nothing the tuning produces, but the
    // line must never be read outside its block.
    if (i < 0 || i >= capacity) {
        i = 0;
        p = 0.0f;
    }
    int i1 = i + 1;
    if (i1 >= length)
        i1 -= length;
    return {i, i1, p - (float)i};
}

}  // namespace

QLLane QLZarType21::knee(QLLane y, const QLZarEngineState& s)
{
    // Above the threshold T: T + 0.2512 (y - T) + 0.7488 t (1 - k t), t = min(y - T, R);
    // the mirror image below -T. combGainD is -T, combGainA R, combGainC -R, combGainB k.
    const QLLane T = laneSet(-s.combGainD);
    const QLLane up = y - T;
    const QLLane tu = laneMin(up, laneSet(s.combGainA));
    const QLLane kUp = (T + 0.251199991f * up) + (0.74879998f * tu) * (1.0f - s.combGainB * tu);
    const QLLane down = y + T;
    const QLLane td = laneMax(down, laneSet(s.combGainC));
    const QLLane kDown = (laneSet(s.combGainD) + 0.251199991f * down) + (0.74879998f * td) * (1.0f - s.combGainB * laneAbs(td));
    QLLane r = laneSelect(laneGt(y, T), kUp, y);
    return laneSelect(laneGt(laneSet(s.combGainD), y), kDown, r);
}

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

QLLane QLZarType21::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarEngineState& s = *env.state;
    const int L = length ? *length : 0;
    const int cap = lines ? usableCapacity(lines) : 0;
    // A group whose lines could not be allocated is silent.
    if (L < 2 || cap < L)
        return laneZero();

    alignas(16) float x[4], fed[4], out[4];
    _mm_store_ps(x, in);

    if (lines != s.combLinesB) {
        // Normal bank: one delay and one write index for the four lines.
        combDelay += combDelayInc;
        const ReadPos r = readPos(combWritePos, combDelay, L, cap);
        _mm_store_ps(fed, laneSet(combFeedback) * knee(combOut, s));
        int w = combWritePos;
        if (w < 0 || w >= cap)
            w = 0;
        for (int k = 0; k < 4; ++k)
            lines[k].data[w] = x[k] + fed[k];
        combWritePos = w + 1 >= L ? 0 : w + 1;
        for (int k = 0; k < 4; ++k) {
            const float* line = lines[k].data;
            out[k] = line[r.i] + r.fr * (line[r.i1] - line[r.i]);
        }
        combOut = _mm_load_ps(out);
        return combOut;
    }

    // Vowel bank: every lane with its own delay and write index.
    _mm_store_ps(fed, laneSet(vcombFeedback) * knee(vcombOut, s));
    for (int k = 0; k < 4; ++k) {
        vcombDelay[k] += vcombDelayInc[k];
        int w = vcombWritePos[k];
        if (w < 0 || w >= cap)
            w = 0;
        const ReadPos r = readPos(w, vcombDelay[k], L, cap);
        float* line = lines[k].data;
        line[w] = x[k] + fed[k];
        vcombWritePos[k] = w + 1 >= L ? 0 : w + 1;
        out[k] = line[r.i] + r.fr * (line[r.i1] - line[r.i]);
    }
    vcombOut = _mm_load_ps(out);
    return vcombOut;
}
