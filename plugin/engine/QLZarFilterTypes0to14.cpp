// Filter types 0 to 14: coefficient loads of the normal bank, the vowel bank's per-tick
// coefficient steps and the per-sample steps. The update order inside every step is
// part of the sound (each assignment uses the values already updated before it).
//
// Real time: audio thread; process allocates nothing, locks nothing, calls nothing.
#include "plugin/engine/QLZarFilterTuning.h"
#include "plugin/engine/QLZarFilterTypes0to14.h"

namespace {

// Runs filter types 0 to 14 on four lanes at once, each type keeping its coefficients apart from
// its state. loadNormal spreads one scalar record over the lanes, tickVowel works out separate
// tunings for the two formants, and both write the same members, so whichever ran last decides
// what process uses. Neither touches the filter state, so a retune acts on whatever signal is
// still in the sections. Coefficients start at zero, so one of the two has to run before process
// can pass a signal. Types with a resampler split the sample, push each step's result and collect
// one output.
inline QLLane pairA(const QLZarLaneSection& s) { return laneFormants(s.a1, s.a2); }
inline QLLane pairB(const QLZarLaneSection& s) { return laneFormants(s.b1, s.b2); }

// The processing rate of the oversampled types.
inline float oversampledRate(const QLZarFilterEnv& env)
{
    // Types 9 and 14 divide the formants by twice this rate, type 10 by the rate itself. At 48000
    // Hz with a factor of 2 it is 96000, so a formant of 1920 Hz becomes 0.01 in types 9 and 14
    // and 0.02 in type 10.
    return env.timeBase->sampleRate * env.state->oversampleFactor;
}

// Form II fed with the half-sum of two successive low outputs of the section before.
inline void halfSumSection(QLLane in, QLLane& inPrev, QLLane& b, QLLane& l, QLLane g, QLLane k)
{
    // The high node is formed here from the current input, where QLZarSvfState::step integrates
    // the one left by its previous call, so the input reaches b and l within the same call. From
    // rest with in = 1, g = 0.5 and k = 1: u = 0.5, b = 0.25, l = 0.125. Call it once per step,
    // because inPrev moves on with each call.
    const QLLane u = 0.5f * (inPrev + in);
    b = b + g * (u - (k * b + l));
    l = l + g * b;
    inPrev = in;
}

}  // namespace

// ---- type 0 "Hp 12"
void QLZarType0::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g = laneSet(n.c0S1.A);
    k = laneSet(n.c0S1.B);
    c = laneSet(n.c0Gain1);
}

void QLZarType0::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    QLZarLaneSection s1;
    s1.compute(v.d0S1, f1 * sc, f2 * sc);
    g = pairA(s1);
    k = pairB(s1);
    // The gain is one value for both formants; only g and k differ between the lane pairs.
    c = laneSet(v.d0Gain1);
}

QLLane QLZarType0::process(QLLane in, const QLZarFilterEnv&)
{
    // The high node is computed last in the step and contains the current input, so this output
    // has no delay: from rest, in = 1 returns c at once.
    s.step(in, g, k, c);
    return s.h;
}

// ---- type 1 "Hp 24"
void QLZarType1::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g = laneSet(n.c1S1.A);
    k = laneSet(n.c1S1.B);
    c = laneSet(n.c1Gain1);
}

void QLZarType1::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    // The section runs once per high-rate step, so its tuning is scaled with twentyOverOsr where
    // type 0, stepping once per sample, takes twentyOverRate.
    const float sc = env.state->twentyOverOsr;
    QLZarLaneSection s1;
    s1.compute(v.d1S1, f1 * sc, f2 * sc);
    g = pairA(s1);
    k = pairB(s1);
    c = laneSet(v.d1Gain1);
}

QLLane QLZarType1::process(QLLane in, const QLZarFilterEnv& env)
{
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    const float steps = env.state->oversampleFactor;
    // The counter is a float because the factor is one. Step 0 takes pa and each later step pb, so
    // a factor of 1 never uses pb.
    for (float i = 0.0f; i < steps; i += 1.0f) {
        const QLLane x = i == 0.0f ? pa : pb;
        // Same order as QLZarSvfState::step, written out so that the new band value is saturated
        // before it is stored. The low and high nodes and the next step then all work from the
        // limited value, which holds down the resonance inside the loop and not just at the
        // output.
        s.b = qlZarSoftSaturate(s.b + g * s.h);
        s.l = s.l + g * s.b;
        s.h = (c * (x + s.xp) - k * s.b) - s.l;
        s.xp = x;
        rs.push(s.h);
    }
    return rs.output(env.state->pow10Of015);
}

// ---- type 2 "Hp MS"
void QLZarType2::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c2S1.A);
    k1 = laneSet(n.c2S1.B);
    c1 = laneSet(n.c2Gain1);
    g2 = laneSet(n.c2S2.A);
    k2 = laneSet(n.c2S2.B);
    c2 = laneSet(n.c2Gain2);
}

void QLZarType2::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    QLZarLaneSection a, b;
    a.compute(v.d2S1, f1 * sc, f2 * sc);
    b.compute(v.d2S2, f1 * sc, f2 * sc);
    g1 = pairA(a);
    k1 = pairB(a);
    c1 = laneSet(v.d2Gain1);
    g2 = pairA(b);
    k2 = pairB(b);
    c2 = laneSet(v.d2Gain2);
}

QLLane QLZarType2::process(QLLane in, const QLZarFilterEnv&)
{
    s1.step(in, g1, k1, c1);
    // Must follow the first step, as it takes the h1 of this same sample.
    s2.step(s1.h, g2, k2, c2);  // its previous input is the previous sample's h1
    return 1.5f * s2.h;
}

// ---- type 3 "BP 12"
void QLZarType3::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    gs = laneSet(n.c3SinCoef);
    pole = laneSet(n.c3SinComp);
    gi = laneSet(n.c3WarpA);
    K = laneSet(n.c3Damp);
}

void QLZarType3::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const QLZarEngineState& s = *env.state;
    const QLZarSineTuning a = QLZarSineTuning::compute(f1 * s.invTwoOsr, false, s.twoPiB);
    const QLZarSineTuning b = QLZarSineTuning::compute(f2 * s.invTwoOsr, false, s.twoPiB);
    gs = laneFormants(a.sinCoef, b.sinCoef);
    pole = laneFormants(a.sinComp, b.sinComp);
    gi = laneFormants(a.warpA, b.warpA);
    // The feedback amount follows the tuning through warpB, so each formant gets its own K from
    // the one shared resonance scale. Type 9 reads the same d3ResoScale field.
    K = laneFormants(a.warpB * v.d3ResoScale, b.warpB * v.d3ResoScale);
}

QLLane QLZarType3::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarEngineState& st = *env.state;
    // The letters cross over: a, the recursion weight, comes from the B field, and b, the input
    // weight, from the A field. Types 9, 10 and 14 pair the fields the same way.
    const float a = st.lowCut27B, b = st.lowCut27A;
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    const float steps = st.oversampleFactor;
    for (float i = 0.0f; i < steps; i += 1.0f) {
        const QLLane x = i == 0.0f ? pa : pb;
        const QLLane xs = gi * x;
        // 27 Hz low-pass of the output; its recursion reaches two steps back.
        const QLLane pn = a * pp + b * (s + sp);
        // Here s is still the output of the previous step, so the feedback is one step late. The
        // old p has to move to pp before pn replaces it, or the two-step recursion would shrink to
        // one step.
        pp = p;
        sp = s;
        p = pn;
        const QLLane e = s - pn;
        const QLLane h = qlZarPolyClip(e * st.twoThirds);
        // The feedback is the clipped difference plus a quarter of the unclipped one, so some
        // resonance control remains proportional to the signal even where the clipper bends.
        const QLLane fb = (st.const1125 * h + 0.25f * e) * K;
        const QLLane a1 = -fb * gs;
        // m1 holds 0.3 of the previous drive and adds the stage's zero, so it must be read before
        // it is overwritten. With pole = 0.9, a drive of 1 and then 0 gives w1 = 1 and then 0.9 +
        // 0.3 = 1.2.
        w1 = (pole * w1 + a1) + m1;
        m1 = 0.3f * a1;
        // The scaled input enters twice: subtracted from the drive here and added to the stage's
        // output in s. From rest with xs = 1 and gs = 0.1: a2 = -0.1, w2 = -0.1, s = 0.9, and
        // 0.675 is pushed.
        const QLLane a2 = ((fb + w1) - xs) * gs;
        w2 = (pole * w2 + a2) + m2;
        m2 = 0.3f * a2;
        s = xs + w2;
        rs.push(0.75f * s);
    }
    return rs.output(1.0f);
}

// ---- type 4 "Bp 12S"
void QLZarType4::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g = laneSet(n.c4S1.A);
    k = laneSet(n.c4S1.B);
    c = laneSet(n.c4Gain1);
}

void QLZarType4::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    QLZarLaneSection s1;
    s1.compute(v.d4S1, f1 * sc, f2 * sc);
    g = pairA(s1);
    k = pairB(s1);
    c = laneSet(v.d4Gain1);
}

QLLane QLZarType4::process(QLLane in, const QLZarFilterEnv&)
{
    s.step(in, g, k, c);
    // The low node trails the input by one sample, because the band integrates the high node of
    // the previous call. From rest, in = 1 returns 0, and the next call returns g * g * c.
    return s.l;
}

// ---- type 5 "Bp 24"
void QLZarType5::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c5S1.A);
    k1 = laneSet(n.c5S1.B);
    // The record's second gain drives the first section. The second section has no gain field,
    // only the fixed 0.5 of its half-sum.
    c1 = laneSet(n.c5Gain2);
    g2 = laneSet(n.c5S2.A);
    k2 = laneSet(n.c5S2.B);
}

void QLZarType5::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    QLZarLaneSection a, b;
    a.compute(v.d5S1, f1 * sc, f2 * sc);
    b.compute(v.d5S2, f1 * sc, f2 * sc);
    g1 = pairA(a);
    k1 = pairB(a);
    c1 = laneSet(v.d5Gain2);
    g2 = pairA(b);
    k2 = pairB(b);
}

QLLane QLZarType5::process(QLLane in, const QLZarFilterEnv&)
{
    s1.step(in, g1, k1, c1);
    // Uses the low node just updated, while l1p still holds that of the previous sample; the call
    // then moves l1p on.
    halfSumSection(s1.l, l1p, b2, l2, g2, k2);
    return l2;
}

// ---- type 6 "Bp MS"
void QLZarType6::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c6S1.A);
    k1 = laneSet(n.c6S1.B);
    c1 = laneSet(n.c6Gain2);
    g2 = laneSet(n.c6S2.A);
    k2 = laneSet(n.c6S2.B);
}

void QLZarType6::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverOsr;
    QLZarLaneSection a, b;
    a.compute(v.d6S1, f1 * sc, f2 * sc);
    b.compute(v.d6S2, f1 * sc, f2 * sc);
    g1 = pairA(a);
    k1 = pairB(a);
    c1 = laneSet(v.d6Gain2);
    g2 = pairA(b);
    k2 = pairB(b);
}

QLLane QLZarType6::process(QLLane in, const QLZarFilterEnv& env)
{
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    const float steps = env.state->oversampleFactor;
    for (float i = 0.0f; i < steps; i += 1.0f) {
        const QLLane x = i == 0.0f ? pa : pb;
        // The high node is formed inside the expression from the current input and the old b1 and
        // l1, so none is stored. Saturation covers the whole new band value, and l1 integrates the
        // limited result.
        b1 = qlZarSoftSaturate(b1 + g1 * ((c1 * (x + xp1) - k1 * b1) - l1));
        l1 = l1 + g1 * b1;
        xp1 = x;
        // Inside the loop, so l1p is the low output of the previous high-rate step and not of the
        // previous sample.
        halfSumSection(l1, l1p, b2, l2, g2, k2);
        rs.push(l2);
    }
    return rs.output(env.state->pow10Of015);
}

// ---- type 7 "Bp/Lp MG"
void QLZarType7::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c7S1.A);
    k1 = laneSet(n.c7S1.B);
    c1 = laneSet(n.c7Gain2);
    g2 = laneSet(n.c7S2.A);
    k2 = laneSet(n.c7S2.B);
    g3 = laneSet(n.c7S3.A);
    k3 = laneSet(n.c7S3.B);
    c3 = laneSet(n.c7Gain4);
    g4 = laneSet(n.c7S4.A);
    k4 = laneSet(n.c7S4.B);
}

void QLZarType7::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    // Four different tables are read at the same two formant positions, so the sections differ in
    // shape but move together.
    QLZarLaneSection a, b, c, d;
    a.compute(v.d7S1, f1 * sc, f2 * sc);
    b.compute(v.d7S2, f1 * sc, f2 * sc);
    c.compute(v.d7S3, f1 * sc, f2 * sc);
    d.compute(v.d7S4, f1 * sc, f2 * sc);
    g1 = pairA(a);
    k1 = pairB(a);
    c1 = laneSet(v.d7Gain2);
    g2 = pairA(b);
    k2 = pairB(b);
    g3 = pairA(c);
    k3 = pairB(c);
    c3 = laneSet(v.d7Gain4);
    g4 = pairA(d);
    k4 = pairB(d);
}

QLLane QLZarType7::process(QLLane in, const QLZarFilterEnv&)
{
    s1.step(in, g1, k1, c1);
    // The four sections run in signal order, each fed with a low output already updated for this
    // sample. Swapping any two calls would feed one of them a value from the sample before.
    halfSumSection(s1.l, l1p, b2, l2, g2, k2);
    s3.step(l2, g3, k3, c3);
    halfSumSection(s3.l, l3p, b4, l4, g4, k4);
    return 2.0f * l4;
}

// ---- type 8 "Mid Boost"
void QLZarType8::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g = laneSet(n.c8OneMinusP);
    c = laneSet(n.c8Gain);
    gin = laneSet(n.c8MQuarter);
    k = laneSet(n.c8Damp);
    // The output scale is tied to the bank, so it is set with the coefficients: 2 here and 1 in
    // tickVowel. Loading one without the other would change the level.
    outScale = 2.0f;
}

void QLZarType8::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sr = env.timeBase->sampleRate;
    float gl[2], cl[2], gil[2], kl[2];
    const float f[2] = {f1, f2};
    for (int i = 0; i < 2; ++i) {
        // The ladder steps twice per sample, hence the division by twice the sample rate. For 1000
        // Hz at 48000 Hz: phi is about 0.0104, fcr 0.9954, p 0.9355 and m 2.0126, which gives g =
        // 0.0645, c = 0.0787 and gin = 0.683. A higher formant lowers p and so raises g.
        const float phi = f[i] * 0.5f / sr;
        const float fc = 0.5f * phi;
        const float fc2 = fc * fc;
        const float fcr = ((1.87300003f * (fc2 * fc) + 0.495499998f * fc2) - 0.648999989f * fc) + 0.99879998f;
        const float acr = (-3.93460011f * fc2 + 1.84089994f * fc) + 0.996800005f;
        const float p = (float)std::pow((double)2.78128195f, (double)(-6.28318548f * phi * fcr));
        const float m = 2.0f * acr;
        gl[i] = 1.0f - p;
        cl[i] = 1.22000003f * gl[i];
        gil[i] = 0.25f * m + 0.180000007f;
        // Types 10 and 15 scale their feedback with this same d7ResoScale field, so a change to it
        // reaches all three.
        kl[i] = v.d7ResoScale * m;
    }
    g = laneFormants(gl[0], gl[1]);
    c = laneFormants(cl[0], cl[1]);
    gin = laneFormants(gil[0], gil[1]);
    k = laneFormants(kl[0], kl[1]);
    outScale = 1.0f;
}

QLLane QLZarType8::process(QLLane in, const QLZarFilterEnv& env)
{
    const float K = env.state->const08197;
    const QLLane xg0 = gin * in;
    // The half-steps take the scaled input of two samples ago and the midpoint between two and one
    // samples ago. The midpoint weights add up to 1 (1.125 - 0.125), so a constant input passes
    // unchanged. Both must be read before the history shifts below.
    const QLLane u1 = xg2;
    const QLLane u2 = 0.5625f * (xg1 + xg2) - 0.0625f * (xg0 + xg3);
    xg3 = xg2;
    xg2 = xg1;
    xg1 = xg0;

    // e1 and e2 are the second half-step results of the last two samples. The second half-step
    // uses f and f1, the first half-step results of this sample and the last, so each feedback
    // pairs the newest result with the one a full sample older.
    QLLane u = u1 - k * (e1 + e2);
    y1 = y1 + g * (u - y1);
    y2 = y2 + g * (y1 - y2);
    y3 = y3 + g * (y2 - y3);
    // The last stage moves by the difference of two saturated values: it stops when y4 reaches y3,
    // and large signals slow it down. It has its own coefficient c.
    y4 = y4 + c * (qlZarPadeTanh(K * y3) - qlZarPadeTanh(K * y4));
    const QLLane f = y4;

    u = u2 - k * (f + f1);
    y1 = y1 + g * (u - y1);
    y2 = y2 + g * (y1 - y2);
    y3 = y3 + g * (y2 - y3);
    y4 = y4 + c * (qlZarPadeTanh(K * y3) - qlZarPadeTanh(K * y4));

    // e1 must move to e2 before it takes the new y4.
    e2 = e1;
    e1 = y4;
    f1 = f;
    return outScale * y4;
}

// ---- types 9 "Peak" and 14 "Lp 24"
namespace {

// DC tracker and clipped feedback of the integrator pairs, one high-rate step.
inline QLLane integratorFeedback(QLLane y2, QLLane& y2p, QLLane& lp1, QLLane& lp2, QLLane kf,
                                 const QLZarEngineState& st)
{
    // Expects y2 from the previous step, so callers run this before they update y2, and once per
    // high-rate step. lp2 is the tracker value of two steps back; it is read first and only then
    // replaced by lp1.
    const QLLane lp = st.lowCut27A * (y2 + y2p) + st.lowCut27B * lp2;
    lp2 = lp1;
    lp1 = lp;
    y2p = y2;
    const QLLane d = y2 - lp;
    const QLLane h = qlZarPolyClip(st.twoThirds * d);
    return kf * (st.const1125 * h + 0.25f * d);
}

}  // namespace

void QLZarType9::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    leak = laneSet(n.c9SinComp);
    g = laneSet(n.c9SinCoef);
    kf = laneSet(n.c9Damp);
}

void QLZarType9::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float r2 = 2.0f * oversampledRate(env);
    const float tp = env.state->twoPiB;
    const QLZarSineTuning a = QLZarSineTuning::compute(f1 / r2, false, tp);
    const QLZarSineTuning b = QLZarSineTuning::compute(f2 / r2, false, tp);
    leak = laneFormants(a.sinComp, b.sinComp);
    g = laneFormants(a.sinCoef, b.sinCoef);
    kf = laneFormants(v.d3ResoScale * a.warpB, v.d3ResoScale * b.warpB);
}

QLLane QLZarType9::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarEngineState& st = *env.state;
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    for (float i = 0.0f; i < st.oversampleFactor; i += 1.0f) {
        const QLLane p = i == 0.0f ? pa : pb;
        const QLLane fb = integratorFeedback(y2, y2p, lp1, lp2, kf, st);
        // The feedback is subtracted before the first integrator and added before the second. v1
        // and w1 keep the previous drives, of which 0.3 is added, so each is saved only after use.
        const QLLane v = g * (p - fb);
        y1 = (leak * y1 + v) + 0.3f * v1;
        v1 = v;
        const QLLane w = g * (fb + y1);
        y2 = (leak * y2 + w) + 0.3f * w1;
        w1 = w;
        rs.push(0.5f * y2);
    }
    return rs.output(1.0f);
}

void QLZarType14::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    leak = laneSet(n.c14SinComp);
    g = laneSet(n.c14SinCoef);
    ci = laneSet(n.c14WarpA);
    kf = laneSet(n.c14Damp);
}

void QLZarType14::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float r2 = 2.0f * oversampledRate(env);
    const float tp = env.state->twoPiB;
    const QLZarSineTuning a = QLZarSineTuning::compute(f1 / r2, false, tp);
    const QLZarSineTuning b = QLZarSineTuning::compute(f2 / r2, false, tp);
    leak = laneFormants(a.sinComp, b.sinComp);
    g = laneFormants(a.sinCoef, b.sinCoef);
    ci = laneFormants(a.warpA, b.warpA);
    kf = laneFormants(v.d6ResoScale * a.warpB, v.d6ResoScale * b.warpB);
}

QLLane QLZarType14::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarEngineState& st = *env.state;
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    for (float i = 0.0f; i < st.oversampleFactor; i += 1.0f) {
        const QLLane p = i == 0.0f ? pa : pb;
        const QLLane fb = integratorFeedback(y2, y2p, lp1, lp2, kf, st);
        // Unlike type 9, where the input enters the first integrator only, input and feedback
        // together drive both: negated into the first and added to y1 for the second.
        const QLLane drive = ci * p + fb;
        const QLLane v = -g * drive;
        y1 = (leak * y1 + v) + 0.3f * v1;
        v1 = v;
        const QLLane w = g * (drive + y1);
        y2 = (leak * y2 + w) + 0.3f * w1;
        w1 = w;
        rs.push(0.75f * y2);
    }
    return rs.output(1.0f);
}

// ---- type 10 "Notch"
void QLZarType10::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    G = laneSet(n.c10OneMinusP);
    k = laneSet(n.c10Damp);
}

void QLZarType10::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float r = oversampledRate(env);
    const QLZarNotchTuning a = QLZarNotchTuning::compute(f1 / r);
    const QLZarNotchTuning b = QLZarNotchTuning::compute(f2 / r);
    G = laneFormants(a.oneMinusP, b.oneMinusP);
    k = laneFormants(v.d7ResoScale * a.n, v.d7ResoScale * b.n);
}

QLLane QLZarType10::process(QLLane in, const QLZarFilterEnv& env)
{
    const QLZarEngineState& st = *env.state;
    const float b = st.lowCut112A, a = st.lowCut112B;
    // Two interpolated points, about a quarter and three quarters of the way from x2 to x1, with
    // mirrored weights. Each set adds up to 1.000125. They need the old history, so the shift
    // comes afterwards.
    const QLLane pa = ((-0.023438f * in + 0.226563f * x1) + 0.867f * x2) - 0.07f * x3;
    const QLLane pb = ((-0.07f * in + 0.867f * x1) + 0.226563f * x2) - 0.023438f * x3;
    x3 = x2;
    x2 = x1;
    x1 = in;
    for (float i = 0.0f; i < st.oversampleFactorB; i += 1.0f) {
        const QLLane p = i == 0.0f ? pa : pb;
        const QLLane u = 1.39999998f * p;
        const QLLane lp1 = b * (u + u1) + a * lp12;  // skips one step
        const QLLane h = u - lp1;
        lp12 = lp11;
        lp11 = lp1;
        u1 = u;
        // y follows s3 as it stood at the end of the previous step, which puts one step of delay
        // into the loop. Its DC-free part e is the feedback subtracted from the drive of s1.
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
        // Soft saturator: gain 1 near zero (1.17 / 1.5 + 0.22), 0.688 at z = 1, and a slope near
        // 0.22 for large z, so it bends but never goes flat. The divisor is at least 1.5, so it
        // cannot reach zero.
        const QLLane zs = z * (1.16999996f / (z * z + 1.5f) + 0.219999999f);
        s3 = s3 + G * (zs - s3);
        const QLLane o = st.threeHalves * (s3 - st.twoThirds * y);
        // Runs from the oldest entry down, so each value is copied before it is overwritten;
        // hist[0] is then the newest step.
        for (int j = 10; j > 0; --j)
            hist[j] = hist[j - 1];
        hist[0] = o;
    }
    // Symmetric 11-tap decimator run once per sample, centred on hist[5]. The odd taps 1, 3, 7 and
    // 9 have zero weight and are left out. A constant 1 gives 0.981616 before the final scale.
    const QLLane d = ((0.001095f * (hist[0] + hist[10]) - 0.058844f * (hist[2] + hist[8])) +
                      0.298639f * (hist[4] + hist[6])) +
                     0.499836f * hist[5];
    return st.pow10Of015 * d;
}

// ---- type 11 "Band Reject"
void QLZarType11::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g = laneSet(n.c11S1.A);
    k = laneSet(n.c11S1.B);
    c = laneSet(n.c11Gain1);
}

void QLZarType11::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    QLZarLaneSection s1;
    s1.compute(v.d11S1, f1 * sc, f2 * sc);
    g = pairA(s1);
    k = pairB(s1);
    c = laneSet(v.d11Gain1);
}

QLLane QLZarType11::process(QLLane in, const QLZarFilterEnv&)
{
    s.step(in, g, k, c);
    // Same section as types 0 and 4; only the node read differs.
    return s.b;
}

// ---- type 12 "Mid Clear"
void QLZarType12::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g = laneSet(n.c12S1.A);
    k = laneSet(n.c12S1.B);
    c = laneSet(n.c12Gain1);
}

void QLZarType12::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverOsr;
    QLZarLaneSection s1;
    s1.compute(v.d12S1, f1 * sc, f2 * sc);
    g = pairA(s1);
    k = pairB(s1);
    c = laneSet(v.d12Gain1);
}

QLLane QLZarType12::process(QLLane in, const QLZarFilterEnv& env)
{
    QLLane pa, pb;
    rs.phases(in, pa, pb);
    const float steps = env.state->oversampleFactor;
    for (float i = 0.0f; i < steps; i += 1.0f) {
        const QLLane x = i == 0.0f ? pa : pb;
        // The same saturated update as in type 1, but the band node is pushed, so the output
        // itself is the limited value.
        s.b = qlZarSoftSaturate(s.b + g * s.h);
        s.l = s.l + g * s.b;
        s.h = (c * (x + s.xp) - k * s.b) - s.l;
        s.xp = x;
        rs.push(s.b);
    }
    return rs.output(env.state->pow10Of015);
}

// ---- type 13 "Lp 12"
void QLZarType13::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c13S1.A);
    k1 = laneSet(n.c13S1.B);
    c1 = laneSet(n.c13Gain1);
    g2 = laneSet(n.c13S2.A);
    k2 = laneSet(n.c13S2.B);
    c2 = laneSet(n.c13Gain2);
}

void QLZarType13::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    QLZarLaneSection a, b;
    a.compute(v.d13S1, f1 * sc, f2 * sc);
    b.compute(v.d13S2, f1 * sc, f2 * sc);
    g1 = pairA(a);
    k1 = pairB(a);
    c1 = laneSet(v.d13Gain1);
    g2 = pairA(b);
    k2 = pairB(b);
    c2 = laneSet(v.d13Gain2);
}

QLLane QLZarType13::process(QLLane in, const QLZarFilterEnv&)
{
    s1.step(in, g1, k1, c1);
    // Each band node trails its section's input by one sample, so from rest an input first shows
    // in s1.b on the second call and in s2.b on the third.
    s2.step(s1.b, g2, k2, c2);
    return 1.5f * s2.b;
}
