#pragma once
// Filter types 0 to 14 of the filter banks: per type its lane coefficients and its state.
//
// Every type has the same three entry points, which the bank calls directly (no virtual
// call):
//   loadNormal(n, env)          normal bank: take the scalar record of the type (after
//                               the cutoff or resonance stage ran), broadcast to lanes;
//   tickVowel(v, F1, F2, env)   vowel bank, every control tick while selected: the
//                               per-lane coefficient step (formant 1 in lanes 0 and 1,
//                               formant 2 in lanes 2 and 3);
//   process(in, env)            one sample: input (L, R, L, R), returns the lane output
//                               (the bank reads lanes 0 and 1, or sums 0 + 2 and 1 + 3).
// State starts at zero and is never reset, so a type left and selected again resumes.
// The oversampled types (1, 3, 6, 9, 12, 14) keep a resampler whose taps the bank wires
// to the plug-in object's output-tap fields.
//
// Real time: process allocates nothing, locks nothing and calls no library function;
// the vowel steps call sinf, pow or log10 where the type's tuning needs them.
#include "plugin/engine/QLZarFilterCoeffs.h"
#include "plugin/engine/QLZarFilterKit.h"

// One form-I state-variable section per lane: previous input, band, low and high node.
struct QLZarSvfState {
    QLLane xp = laneZero(), b = laneZero(), l = laneZero(), h = laneZero();

    // b += g h; l += g b; h = c (x + xp) - k b - l; xp = x
    void step(QLLane x, QLLane g, QLLane k, QLLane c)
    {
        b = b + g * h;
        l = l + g * b;
        h = (c * (x + xp) - k * b) - l;
        xp = x;
    }
};

// "Hp 12": one form-I section, high-pass node.
struct QLZarType0 {
    QLLane g = laneZero(), k = laneZero(), c = laneZero();
    QLZarSvfState s;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Hp 24": one oversampled form-I section with a saturated band state.
struct QLZarType1 {
    QLLane g = laneZero(), k = laneZero(), c = laneZero();
    QLZarSvfState s;
    QLZarResampler rs;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Hp MS": two form-I sections in series, 1.5 x the second high-pass node.
struct QLZarType2 {
    QLLane g1 = laneZero(), k1 = laneZero(), c1 = laneZero();
    QLLane g2 = laneZero(), k2 = laneZero(), c2 = laneZero();
    QLZarSvfState s1, s2;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "BP 12": two one-pole stages with a zero, resonance fed back through a 27 Hz high-pass
// and the polynomial clipper; oversampled, output 0.75 x.
struct QLZarType3 {
    QLLane gs = laneZero(), pole = laneZero(), gi = laneZero(), K = laneZero();
    QLLane s = laneZero(), sp = laneZero(), p = laneZero(), pp = laneZero();
    QLLane m1 = laneZero(), m2 = laneZero(), w1 = laneZero(), w2 = laneZero();
    QLZarResampler rs;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Bp 12S": one form-I section, low node.
struct QLZarType4 {
    QLLane g = laneZero(), k = laneZero(), c = laneZero();
    QLZarSvfState s;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Bp 24": form I, then form II on the half-sum of two successive low outputs.
struct QLZarType5 {
    QLLane g1 = laneZero(), k1 = laneZero(), c1 = laneZero(), g2 = laneZero(), k2 = laneZero();
    QLZarSvfState s1;
    QLLane l1p = laneZero(), b2 = laneZero(), l2 = laneZero();
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Bp MS": saturated form IIc, then form IIh; oversampled.
struct QLZarType6 {
    QLLane g1 = laneZero(), k1 = laneZero(), c1 = laneZero(), g2 = laneZero(), k2 = laneZero();
    QLLane xp1 = laneZero(), b1 = laneZero(), l1 = laneZero();
    QLLane l1p = laneZero(), b2 = laneZero(), l2 = laneZero();
    QLZarResampler rs;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Bp/Lp MG": I -> IIh -> I -> IIh, output 2 x the last low node.
struct QLZarType7 {
    QLLane g1 = laneZero(), k1 = laneZero(), c1 = laneZero(), g2 = laneZero(), k2 = laneZero();
    QLLane g3 = laneZero(), k3 = laneZero(), c3 = laneZero(), g4 = laneZero(), k4 = laneZero();
    QLZarSvfState s1, s3;
    QLLane l1p = laneZero(), b2 = laneZero(), l2 = laneZero();
    QLLane l3p = laneZero(), b4 = laneZero(), l4 = laneZero();
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Mid Boost": four-stage ladder with a saturating last stage, two half-steps per sample.
struct QLZarType8 {
    QLLane g = laneZero(), c = laneZero(), gin = laneZero(), k = laneZero();
    float outScale = 2.0f;  // 2 in the normal bank, 1 in the vowel bank
    QLLane xg1 = laneZero(), xg2 = laneZero(), xg3 = laneZero();
    QLLane y1 = laneZero(), y2 = laneZero(), y3 = laneZero(), y4 = laneZero();
    QLLane e1 = laneZero(), e2 = laneZero(), f1 = laneZero();
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Peak" (9) and "Lp 24" (14): two leaky integrators with a clipped, DC-free feedback;
// oversampled.
struct QLZarType9 {
    QLLane leak = laneZero(), g = laneZero(), kf = laneZero();
    QLLane y1 = laneZero(), y2 = laneZero(), v1 = laneZero(), w1 = laneZero();
    QLLane y2p = laneZero(), lp1 = laneZero(), lp2 = laneZero();
    QLZarResampler rs;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Notch": three-stage ladder with a soft saturator and DC-free feedback; always
// decimated.
struct QLZarType10 {
    QLLane G = laneZero(), k = laneZero();
    QLLane x1 = laneZero(), x2 = laneZero(), x3 = laneZero();  // interpolator history
    QLLane u1 = laneZero(), lp11 = laneZero(), lp12 = laneZero();
    QLLane y = laneZero(), y1 = laneZero(), lp21 = laneZero(), lp22 = laneZero();
    QLLane s1 = laneZero(), s2 = laneZero(), s3 = laneZero(), s21 = laneZero();
    QLLane hist[11] = {};
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Band Reject": one form-I section, band node.
struct QLZarType11 {
    QLLane g = laneZero(), k = laneZero(), c = laneZero();
    QLZarSvfState s;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Mid Clear": one oversampled form-I section with a saturated band state, band node.
struct QLZarType12 {
    QLLane g = laneZero(), k = laneZero(), c = laneZero();
    QLZarSvfState s;
    QLZarResampler rs;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

// "Lp 12": two form-I sections in series on the band node, 1.5 x the second band node.
struct QLZarType13 {
    QLLane g1 = laneZero(), k1 = laneZero(), c1 = laneZero();
    QLLane g2 = laneZero(), k2 = laneZero(), c2 = laneZero();
    QLZarSvfState s1, s2;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};

struct QLZarType14 {
    QLLane leak = laneZero(), g = laneZero(), ci = laneZero(), kf = laneZero();
    QLLane y1 = laneZero(), y2 = laneZero(), v1 = laneZero(), w1 = laneZero();
    QLLane y2p = laneZero(), lp1 = laneZero(), lp2 = laneZero();
    QLZarResampler rs;
    void loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv& env);
    void tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env);
    QLLane process(QLLane in, const QLZarFilterEnv& env);
};
