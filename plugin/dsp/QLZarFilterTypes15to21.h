#pragma once
// Filter types 15 to 21 of the filter banks. Same calling convention as types 0 to 14
// (QLZarFilterTypes0to14.h): loadNormal / tickVowel / process, state zero at start and
// never reset.
//
// Type 21 in addition:
//   glideNormal(n, env)  normal bank, every control tick while type 21 is selected there:
//                        the 22 ms glide of the delay toward n.combDelayTarget and the
//                        per-sample increment;
//   lines / length       the four delay lines of its bank and their length (the bank
//                        wires combLinesA / combLengthA or combLinesB / combLengthB).
//
// Real time: process allocates nothing, locks nothing and calls no library function
// except the single-precision sine of type 15; the vowel steps call pow or log10 where
// the type's tuning needs them.
#include <cstdint>

#include "plugin/dsp/QLRegisteredBuffer.h"
#include "plugin/dsp/QLZarFilterCoeffs.h"
#include "plugin/dsp/QLZarFilterKit.h"
#include "plugin/dsp/QLZarSine.h"

// "Lp 24S": three linear one-pole stages and a saturating fourth, the fourth fed back as
// the sum of its value and its value one sample earlier; two sub-steps per sample, the
// second on a half-band midpoint.
struct QLZarType15 {
    QLLane g = laneZero();   // 1 - p, the linear stages
    QLLane g4 = laneZero();  // 1.22 (1 - p), the saturating stage
    QLLane c = laneZero();   // input gain 0.25 m + 0.18
    QLLane b = laneZero();   // feedback r m
    QLLane ladderHist1 = laneZero(), ladderHist2 = laneZero(), ladderHist3 = laneZero();
    QLLane ladderS1 = laneZero(), ladderS2 = laneZero(), ladderS3 = laneZero(), ladderS4 = laneZero();
    QLLane ladderLastA = laneZero(), ladderLastB = laneZero();
    // Lanes 2 and 3 repeat lanes 0 and 1 (the normal bank: one stereo pair, scalar
    // coefficients), so the sines of lanes 0 and 1 serve them too.
    bool stereoLanes = false;
    // The bits of what the vowel step's lanes were computed from (both formants over twice
    // the rate, -2 pi, the resonance scale), valid once it ran.
    uint32_t vowelFrom[4] = {0, 0, 0, 0};
    bool vowelFromValid = false;

    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// One form-I section of the network types: band, low and the last high-pass value.
struct QLZarNetSection {
    QLLane b = laneZero(), l = laneZero(), h = laneZero();

    // b += g h; l += g b; h = u - k b - l
    QLZAR_INLINE void step(QLLane u, QLLane g, QLLane k)
    {
        b = b + g * h;
        l = l + g * b;
        h = (u - k * b) - l;
    }
};

// "LP 48": S1 and S3 on the input, S2 on S1's high-pass; output low(S3) + low(S2).
struct QLZarType16 {
    QLLane g1 = laneZero(), k1 = laneZero(), g2 = laneZero(), k2 = laneZero(), g3 = laneZero(), k3 = laneZero();
    float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f;
    QLZarNetSection s1, s2, s3;
    QLLane xp = laneZero(), h1p = laneZero();

    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Lp MG": two sections in series, each output its input plus its averaged band.
struct QLZarType17 {
    QLLane g1 = laneZero(), k1 = laneZero(), g2 = laneZero(), k2 = laneZero();
    float c1 = 0.0f, c2 = 0.0f;
    QLZarNetSection s1, s2;
    QLLane xp = laneZero(), b1p = laneZero(), b2p = laneZero(), y1p = laneZero();

    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Lp MS": two sections in series, each output its input minus its damped band.
struct QLZarType18 {
    QLLane g1 = laneZero(), k1 = laneZero(), g2 = laneZero(), k2 = laneZero();
    float c1 = 0.0f, c2 = 0.0f;
    QLZarNetSection s1, s2;
    QLLane xp = laneZero(), y1p = laneZero();

    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "LP 3-0-3": two parallel sections an octave above and below; half of low(S2) + high(S1).
struct QLZarType19 {
    QLLane g1 = laneZero(), k1 = laneZero(), g2 = laneZero(), k2 = laneZero();
    float c = 0.0f;
    QLZarNetSection s1, s2;
    QLLane xp = laneZero();

    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Comb": two parallel sections moving apart with the cutoff; high(S2) + low(S1).
struct QLZarType20 {
    QLLane g1 = laneZero(), k1 = laneZero(), g2 = laneZero(), k2 = laneZero();
    float c = 0.0f;
    QLZarNetSection s1, s2;
    QLLane xp = laneZero();

    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "entry": feedback comb over the bank's four delay lines, one per lane. The normal bank
// (lines of group A) uses the scalar delay fields and one write index, the vowel bank
// (lines of group B) the lane fields.
struct QLZarType21 {
    QLRegisteredBuffer* lines = nullptr;  // four lines, one per lane
    const int* length = nullptr;

    // normal bank
    float combDelayGlide = 0.000321f, combDelayGlideTarget = 0.000123f;  // first glide starts from ~0
    float combDelayGlideStep = 0.0f, combDelayGlideCount = 0.0f;
    float combDelay = 0.0f, combDelayInc = 0.0f;
    float combFeedback = 0.0f;
    int combWritePos = 0;
    QLLane combOut = laneZero();

    // vowel bank (per lane)
    float vcombDelayTarget[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombGlide[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombGlideStep[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombGlideCount[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombGlideHist1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombGlideHist2[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombGlideHist3[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombDelay[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombDelayInc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float vcombFeedback = 0.0f;
    int vcombWritePos[4] = {0, 0, 0, 0};
    QLLane vcombOut = laneZero();

    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void glideNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);

    // The knee soft clipper of the fed-back value, per lane.
    static QLLane knee(QLLane y, const QLZarFilterState& s);
};

// ---- per-sample steps, inline so that the bank step and the audio callback see them

// Read position of a delay behind the write index: wrapped once when a whole sample or
// more before the line's start; between -1 and 0 it is left alone, and the read
// extrapolates from entries 0 and 1.
struct QLZarCombReadPos {
    int i, i1;
    float fr;
};

// Usable floats of the bank's lines: none when a line is missing. A set-up that shortened
// the lines leaves their capacity, so an index left beyond the new length stays readable.
inline int qlZarCombCapacity(const QLRegisteredBuffer* lines)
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

QLZAR_INLINE QLZarCombReadPos qlZarCombReadPos(int writePos, float delay, int length, int capacity)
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

QLZAR_INLINE QLLane QLZarType15::process(QLLane x, const QLZarFilterEnv& env)
{
    const float k = env.state->const08197;
    const QLLane v = x * c;

    // Sub-step inputs: the scaled input of two samples ago, then the half-band midpoint
    // between two and one samples ago.
    const QLLane u1 = ladderHist2;
    const QLLane u2 = 0.5625f * (ladderHist1 + ladderHist2) - 0.0625f * (v + ladderHist3);
    ladderHist3 = ladderHist2;
    ladderHist2 = ladderHist1;
    ladderHist1 = v;

    // First sub-step: the saturating stage through tanh, each sub-step's feedback paired
    // with the same sub-step of the previous sample.
    const QLLane A = ladderS4 + g4 * (qlZarPadeTanh(k * ladderS3) - qlZarPadeTanh(k * ladderS4));
    QLLane e = b * (ladderLastA + A);
    ladderLastA = A;
    ladderS1 = ladderS1 + g * ((u1 - e) - ladderS1);
    ladderS2 = ladderS2 + g * (ladderS1 - ladderS2);
    ladderS3 = ladderS3 + g * (ladderS2 - ladderS3);

    // Second sub-step: the saturating stage through the sine. With four lanes of their own
    // the sine of A goes first, on its own, so that it is ready while the stages run.
    QLLane sinS3, sinA;
    if (stereoLanes) {
        laneSin2Stereo(k * ladderS3, k * A, sinS3, sinA);
    } else {
        sinA = laneSin(k * A);
        sinS3 = laneSin(k * ladderS3);
    }
    const QLLane B = A + g4 * (sinS3 - sinA);
    ladderS4 = B;
    e = b * (ladderLastB + B);
    ladderLastB = B;
    ladderS1 = ladderS1 + g * ((u2 - e) - ladderS1);
    ladderS2 = ladderS2 + g * (ladderS1 - ladderS2);
    ladderS3 = ladderS3 + g * (ladderS2 - ladderS3);

    return 2.0f * (ladderS3 - A);
}

QLZAR_INLINE QLLane QLZarType16::process(QLLane x, const QLZarFilterEnv&)
{
    const QLLane sum = x + xp;
    xp = x;
    s1.step(c1 * sum, g1, k1);
    s2.step(c2 * (s1.h + h1p), g2, k2);
    h1p = s1.h;
    s3.step(c3 * sum, g3, k3);
    return s3.l + s2.l;
}

QLZAR_INLINE QLLane QLZarType17::process(QLLane x, const QLZarFilterEnv&)
{
    const QLLane u1 = c1 * (x + xp);
    xp = x;
    s1.step(u1, g1, k1);
    const QLLane y1 = u1 + 0.5f * (b1p + s1.b);
    b1p = s1.b;
    const QLLane u2 = c2 * (y1 + y1p);
    y1p = y1;
    s2.step(u2, g2, k2);
    const QLLane y2 = u2 + 0.5f * (b2p + s2.b);
    b2p = s2.b;
    return y2;
}

QLZAR_INLINE QLLane QLZarType18::process(QLLane x, const QLZarFilterEnv&)
{
    // Each section's output is its input minus the damped band: high-pass + low-pass.
    const QLLane u1 = c1 * (x + xp);
    xp = x;
    s1.b = s1.b + g1 * s1.h;
    s1.l = s1.l + g1 * s1.b;
    const QLLane y1 = u1 - k1 * s1.b;
    s1.h = y1 - s1.l;
    const QLLane u2 = c2 * (y1 + y1p);
    y1p = y1;
    s2.b = s2.b + g2 * s2.h;
    s2.l = s2.l + g2 * s2.b;
    const QLLane y2 = u2 - k2 * s2.b;
    s2.h = y2 - s2.l;
    return y2;
}

QLZAR_INLINE QLLane QLZarType19::process(QLLane x, const QLZarFilterEnv&)
{
    const QLLane u = c * (x + xp);
    xp = x;
    s1.step(u, g1, k1);
    s2.step(u, g2, k2);
    return 0.5f * (s2.l + s1.h);
}

QLZAR_INLINE QLLane QLZarType20::process(QLLane x, const QLZarFilterEnv&)
{
    const QLLane u = c * (x + xp);
    xp = x;
    s1.step(u, g1, k1);
    s2.step(u, g2, k2);
    return s2.h + s1.l;
}

QLZAR_INLINE QLLane QLZarType21::knee(QLLane y, const QLZarFilterState& s)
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

QLZAR_INLINE QLLane QLZarType21::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarFilterState& s = *env.state;
    const int L = length ? *length : 0;
    const int cap = lines ? qlZarCombCapacity(lines) : 0;
    // A group whose lines could not be allocated is silent.
    if (L < 2 || cap < L)
        return laneZero();

    alignas(16) float x[4], fed[4], out[4];
    _mm_store_ps(x, in);

    if (lines != s.combLinesB) {
        // Normal bank: one delay and one write index for the four lines.
        combDelay += combDelayInc;
        const QLZarCombReadPos r = qlZarCombReadPos(combWritePos, combDelay, L, cap);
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
        const QLZarCombReadPos r = qlZarCombReadPos(w, vcombDelay[k], L, cap);
        float* line = lines[k].data;
        line[w] = x[k] + fed[k];
        vcombWritePos[k] = w + 1 >= L ? 0 : w + 1;
        out[k] = line[r.i] + r.fr * (line[r.i1] - line[r.i]);
    }
    vcombOut = _mm_load_ps(out);
    return vcombOut;
}
