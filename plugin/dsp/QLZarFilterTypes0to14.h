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
// to the output-tap fields of the filter state.
//
// Real time: process allocates nothing, locks nothing and calls no library function;
// the vowel steps call sinf, pow or log10 where the type's tuning needs them.
#include "plugin/dsp/QLZarFilterCoeffs.h"
#include "plugin/dsp/QLZarFilterKit.h"

// One form-I state-variable section per lane: previous input, band, low and high node.
struct QLZarSvfState {
    QLLane xp = laneZero(), b = laneZero(), l = laneZero(), h = laneZero();

    // b += g h; l += g b; h = c (x + xp) - k b - l; xp = x
    QLZAR_INLINE void step(QLLane x, QLLane g, QLLane k, QLLane c)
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
    QLZarLaneHistory hist;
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

// ---- per-sample steps, inline so that the bank step and the audio callback see them

// Form II fed with the half-sum of two successive low outputs of the section before.
QLZAR_INLINE void qlZarHalfSumSection(QLLane in, QLLane& inPrev, QLLane& b, QLLane& l, QLLane g, QLLane k)
{
    const QLLane u = 0.5f * (inPrev + in);
    b = b + g * (u - (k * b + l));
    l = l + g * b;
    inPrev = in;
}

// DC tracker and clipped feedback of the integrator pairs, one high-rate step.
QLZAR_INLINE QLLane qlZarIntegratorFeedback(QLLane y2, QLLane& y2p, QLLane& lp1, QLLane& lp2, QLLane kf,
                                      const QLZarFilterState& st)
{
    const QLLane lp = st.lowCut27A * (y2 + y2p) + st.lowCut27B * lp2;
    lp2 = lp1;
    lp1 = lp;
    y2p = y2;
    const QLLane d = y2 - lp;
    const QLLane h = qlZarPolyClip(st.twoThirds * d);
    return kf * (st.const1125 * h + 0.25f * d);
}

QLZAR_INLINE QLLane QLZarType0::process(QLLane in, const QLZarFilterEnv&)
{
    s.step(in, g, k, c);
    return s.h;
}

// The saturating section run at the oversampled rate (types 1 and 12): the resampler's
// two phases in, its output taps out; kBand picks the node the history keeps (band or
// high-pass).
template <bool kBand>
QLZAR_INLINE QLLane qlZarOversampledSection(QLZarSvfState& s, QLZarResampler& rs, QLLane g, QLLane k, QLLane c,
                                            QLLane in, const QLZarFilterEnv& env)
{
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    const float steps = env.state->oversampleFactor;
    // The nodes stay in registers over the sub-steps: the history's stores would
    // otherwise force a reload of every node (a lane store may alias any float).
    QLLane b = s.b, l = s.l, h = s.h, xp = s.xp;
    const QLLane G = g, K = k, C = c;
    qlZarSubSteps(steps, pa, pb, [&](const QLLane x) QLZAR_LAMBDA_INLINE {
        b = qlZarSoftSaturate(b + G * h);
        l = l + G * b;
        h = (C * (x + xp) - K * b) - l;
        xp = x;
        rs.push(kBand ? b : h);
    });
    s.b = b;
    s.l = l;
    s.h = h;
    s.xp = xp;
    return rs.output(env.state->pow10Of015);
}

QLZAR_INLINE QLLane QLZarType1::process(QLLane in, const QLZarFilterEnv& env)
{
    return qlZarOversampledSection<false>(s, rs, g, k, c, in, env);
}

QLZAR_INLINE QLLane QLZarType2::process(QLLane in, const QLZarFilterEnv&)
{
    s1.step(in, g1, k1, c1);
    s2.step(s1.h, g2, k2, c2);  // its previous input is the previous sample's h1
    return 1.5f * s2.h;
}

QLZAR_INLINE QLLane QLZarType3::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarFilterState& st = *env.state;
    const float a = st.lowCut27B, b = st.lowCut27A;
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    const float steps = st.oversampleFactor;
    qlZarSubSteps(steps, pa, pb, [&](const QLLane x) QLZAR_LAMBDA_INLINE {
        const QLLane xs = gi * x;
        // 27 Hz low-pass of the output; its recursion reaches two steps back.
        const QLLane pn = a * pp + b * (s + sp);
        pp = p;
        sp = s;
        p = pn;
        const QLLane e = s - pn;
        const QLLane h = qlZarPolyClip(e * st.twoThirds);
        const QLLane fb = (st.const1125 * h + 0.25f * e) * K;
        const QLLane a1 = -fb * gs;
        w1 = (pole * w1 + a1) + m1;
        m1 = 0.3f * a1;
        const QLLane a2 = ((fb + w1) - xs) * gs;
        w2 = (pole * w2 + a2) + m2;
        m2 = 0.3f * a2;
        s = xs + w2;
        rs.push(0.75f * s);
    });
    return rs.output(1.0f);
}

QLZAR_INLINE QLLane QLZarType4::process(QLLane in, const QLZarFilterEnv&)
{
    s.step(in, g, k, c);
    return s.l;
}

QLZAR_INLINE QLLane QLZarType5::process(QLLane in, const QLZarFilterEnv&)
{
    s1.step(in, g1, k1, c1);
    qlZarHalfSumSection(s1.l, l1p, b2, l2, g2, k2);
    return l2;
}

QLZAR_INLINE QLLane QLZarType6::process(QLLane in, const QLZarFilterEnv& env)
{
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    const float steps = env.state->oversampleFactor;
    qlZarSubSteps(steps, pa, pb, [&](const QLLane x) QLZAR_LAMBDA_INLINE {
        b1 = qlZarSoftSaturate(b1 + g1 * ((c1 * (x + xp1) - k1 * b1) - l1));
        l1 = l1 + g1 * b1;
        xp1 = x;
        qlZarHalfSumSection(l1, l1p, b2, l2, g2, k2);
        rs.push(l2);
    });
    return rs.output(env.state->pow10Of015);
}

QLZAR_INLINE QLLane QLZarType7::process(QLLane in, const QLZarFilterEnv&)
{
    s1.step(in, g1, k1, c1);
    qlZarHalfSumSection(s1.l, l1p, b2, l2, g2, k2);
    s3.step(l2, g3, k3, c3);
    qlZarHalfSumSection(s3.l, l3p, b4, l4, g4, k4);
    return 2.0f * l4;
}

QLZAR_INLINE QLLane QLZarType8::process(QLLane in, const QLZarFilterEnv& env)
{
    const float K = env.state->const08197;
    const QLLane xg0 = gin * in;
    const QLLane u1 = xg2;
    const QLLane u2 = 0.5625f * (xg1 + xg2) - 0.0625f * (xg0 + xg3);
    xg3 = xg2;
    xg2 = xg1;
    xg1 = xg0;

    QLLane u = u1 - k * (e1 + e2);
    y1 = y1 + g * (u - y1);
    y2 = y2 + g * (y1 - y2);
    y3 = y3 + g * (y2 - y3);
    y4 = y4 + c * (qlZarPadeTanh(K * y3) - qlZarPadeTanh(K * y4));
    const QLLane f = y4;

    u = u2 - k * (f + f1);
    y1 = y1 + g * (u - y1);
    y2 = y2 + g * (y1 - y2);
    y3 = y3 + g * (y2 - y3);
    y4 = y4 + c * (qlZarPadeTanh(K * y3) - qlZarPadeTanh(K * y4));

    e2 = e1;
    e1 = y4;
    f1 = f;
    return outScale * y4;
}

QLZAR_INLINE QLLane QLZarType9::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarFilterState& st = *env.state;
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    qlZarSubSteps(st.oversampleFactor, pa, pb, [&](const QLLane p) QLZAR_LAMBDA_INLINE {
        const QLLane fb = qlZarIntegratorFeedback(y2, y2p, lp1, lp2, kf, st);
        const QLLane v = g * (p - fb);
        y1 = (leak * y1 + v) + 0.3f * v1;
        v1 = v;
        const QLLane w = g * (fb + y1);
        y2 = (leak * y2 + w) + 0.3f * w1;
        w1 = w;
        rs.push(0.5f * y2);
    });
    return rs.output(1.0f);
}

QLZAR_INLINE QLLane QLZarType14::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarFilterState& st = *env.state;
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    qlZarSubSteps(st.oversampleFactor, pa, pb, [&](const QLLane p) QLZAR_LAMBDA_INLINE {
        const QLLane fb = qlZarIntegratorFeedback(y2, y2p, lp1, lp2, kf, st);
        const QLLane drive = ci * p + fb;
        const QLLane v = -g * drive;
        y1 = (leak * y1 + v) + 0.3f * v1;
        v1 = v;
        const QLLane w = g * (drive + y1);
        y2 = (leak * y2 + w) + 0.3f * w1;
        w1 = w;
        rs.push(0.75f * y2);
    });
    return rs.output(1.0f);
}

QLZAR_INLINE QLLane QLZarType10::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarFilterState& st = *env.state;
    const float b = st.lowCut112A, a = st.lowCut112B;
    const QLLane pa = ((-0.023438f * in + 0.226563f * x1) + 0.867f * x2) - 0.07f * x3;
    const QLLane pb = ((-0.07f * in + 0.867f * x1) + 0.226563f * x2) - 0.023438f * x3;
    x3 = x2;
    x2 = x1;
    x1 = in;
    qlZarSubSteps(st.oversampleFactorB, pa, pb, [&](const QLLane p) QLZAR_LAMBDA_INLINE {
        const QLLane u = 1.39999998f * p;
        const QLLane lp1 = b * (u + u1) + a * lp12;  // skips one step
        const QLLane h = u - lp1;
        lp12 = lp11;
        lp11 = lp1;
        u1 = u;
        y = y + G * (s3 - y);
        const QLLane lp2 = b * (y + y1) + a * lp22;
        const QLLane e = y - lp2;
        lp22 = lp21;
        lp21 = lp2;
        y1 = y;
        s1 = s1 + G * ((h - 2.0f * k * e) - s1);
        s2 = s2 + G * (s1 - s2);
        const QLLane z = s2 + 0.600000024f * s21;
        s21 = s2;
        const QLLane zs = z * (1.16999996f / (z * z + 1.5f) + 0.219999999f);
        s3 = s3 + G * (zs - s3);
        const QLLane o = st.threeHalves * (s3 - st.twoThirds * y);
        hist.push(o);
    });
    const QLLane d = ((0.001095f * (hist[0] + hist[10]) - 0.058844f * (hist[2] + hist[8])) +
                      0.298639f * (hist[4] + hist[6])) +
                     0.499836f * hist[5];
    return st.pow10Of015 * d;
}

QLZAR_INLINE QLLane QLZarType11::process(QLLane in, const QLZarFilterEnv&)
{
    s.step(in, g, k, c);
    return s.b;
}

QLZAR_INLINE QLLane QLZarType12::process(QLLane in, const QLZarFilterEnv& env)
{
    return qlZarOversampledSection<true>(s, rs, g, k, c, in, env);
}

QLZAR_INLINE QLLane QLZarType13::process(QLLane in, const QLZarFilterEnv&)
{
    s1.step(in, g1, k1, c1);
    s2.step(s1.b, g2, k2, c2);
    return 1.5f * s2.b;
}
