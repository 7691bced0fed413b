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
#include "plugin/engine/QLRegisteredBuffer.h"
#include "plugin/engine/QLZarFilterCoeffs.h"
#include "plugin/engine/QLZarFilterKit.h"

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

    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// One form-I section of the network types: band, low and the last high-pass value.
struct QLZarNetSection {
    QLLane b = laneZero(), l = laneZero(), h = laneZero();

    // b += g h; l += g b; h = u - k b - l
    void step(QLLane u, QLLane g, QLLane k)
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
    static QLLane knee(QLLane y, const QLZarEngineState& s);
};
