// Filter types 0 to 14: coefficient loads of the normal bank and the vowel bank's per-tick
// coefficient steps (the per-sample steps are inline in the header). The update order
// inside every step is part of the sound (each assignment uses the values already
// updated before it).
//
// Real time: control tick on the audio thread; no allocation, no lock.
#include "plugin/dsp/QLZarFilterTuning.h"
#include "plugin/dsp/QLZarFilterTypes0to14.h"

namespace {

// The a values become the frequency coefficient g and the b values the damping k. Within each, the
// value for formant 1 fills lanes 0 and 1 and that for formant 2 fills lanes 2 and 3, so left and
// right stay equally tuned.
inline QLLane pairA(const QLZarLaneSection& s) { return laneFormants(s.a1, s.a2); }
inline QLLane pairB(const QLZarLaneSection& s) { return laneFormants(s.b1, s.b2); }

// The normal bank's section: frequency and damping from the shape tables (and its gain),
// the same in all four lanes.
template <class Section>
inline void loadPair(const Section& s, QLLane& g, QLLane& k)
{
    g = laneSet(s.A);
    k = laneSet(s.B);
}

// The input gain c is passed apart from the section because it does not come from the shape table.
// QLZarSvfState::step applies it to the sum of the present and previous input, so a steady input
// counts twice: with c = 0.4 and a constant 0.5 the drive is 0.4 x (0.5 + 0.5) = 0.4.
template <class Section>
inline void loadSection(const Section& s, float gain, QLLane& g, QLLane& k, QLLane& c)
{
    loadPair(s, g, k);
    c = laneSet(gain);
}

// The vowel bank's section at the two formant frequencies (scaled by sc to table units),
// and its gain.
template <class Table>
inline void tickPair(const Table& d, float f1, float f2, float sc, QLLane& g, QLLane& k)
{
    // A temporary: the section is looked up afresh on each call and only the lane coefficients
    // outlive it.
    QLZarLaneSection s;
    s.compute(d, f1 * sc, f2 * sc);
    g = pairA(s);
    k = pairB(s);
}

// One gain serves both formants; only g and k differ between the lane pairs.
template <class Table>
inline void tickSection(const Table& d, float f1, float f2, float sc, float gain, QLLane& g, QLLane& k, QLLane& c)
{
    tickPair(d, f1, f2, sc, g, k);
    c = laneSet(gain);
}

// The processing rate of the oversampled types.
inline float oversampledRate(const QLZarFilterEnv& env)
{
    return env.timeBase->sampleRate * env.state->oversampleFactor;
}

}  // namespace

// ---- type 0 "Hp 12"
void QLZarType0::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    // Only coefficients are written. The section state s is left alone, so the signal already in
    // the filter carries on through a cutoff change.
    loadSection(n.c0S1, n.c0Gain1, g, k, c);
}

void QLZarType0::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    tickSection(v.d0S1, f1, f2, env.state->twentyOverRate, v.d0Gain1, g, k, c);
}

// ---- type 1 "Hp 24"
void QLZarType1::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    loadSection(n.c1S1, n.c1Gain1, g, k, c);
}

void QLZarType1::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    // Type 1 steps its section once per sub-step, not once per sample, so it takes the oversampled
    // scale where type 0 takes the plain one.
    tickSection(v.d1S1, f1, f2, env.state->twentyOverOsr, v.d1Gain1, g, k, c);
}

// ---- type 2 "Hp MS"
void QLZarType2::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    loadSection(n.c2S1, n.c2Gain1, g1, k1, c1);
    loadSection(n.c2S2, n.c2Gain2, g2, k2, c2);
}

void QLZarType2::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    tickSection(v.d2S1, f1, f2, sc, v.d2Gain1, g1, k1, c1);
    tickSection(v.d2S2, f1, f2, sc, v.d2Gain2, g2, k2, c2);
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
    const QLZarFilterState& s = *env.state;
    // The limit flag is false, so u is not clamped to 0..0.109 as the limited form would do; the
    // formant frequencies go through the polynomial as they come.
    const QLZarSineTuning a = QLZarSineTuning::compute(f1 * s.invTwoOsr, false, s.twoPiB);
    const QLZarSineTuning b = QLZarSineTuning::compute(f2 * s.invTwoOsr, false, s.twoPiB);
    gs = laneFormants(a.sinCoef, b.sinCoef);
    pole = laneFormants(a.sinComp, b.sinComp);
    gi = laneFormants(a.warpA, b.warpA);
    // The damping joins two parts: warpB follows the frequency and differs per formant, the
    // resonance scale is common to both. process multiplies its clipped feedback by K.
    K = laneFormants(a.warpB * v.d3ResoScale, b.warpB * v.d3ResoScale);
}

// ---- type 4 "Bp 12S"
void QLZarType4::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    loadSection(n.c4S1, n.c4Gain1, g, k, c);
}

void QLZarType4::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    tickSection(v.d4S1, f1, f2, env.state->twentyOverRate, v.d4Gain1, g, k, c);
}

// ---- type 5 "Bp 24"
void QLZarType5::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    loadSection(n.c5S1, n.c5Gain2, g1, k1, c1);
    // No gain for the second section: qlZarHalfSumSection has no c input, it averages two
    // successive outputs of the first section instead.
    loadPair(n.c5S2, g2, k2);
}

void QLZarType5::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    tickSection(v.d5S1, f1, f2, sc, v.d5Gain2, g1, k1, c1);
    tickPair(v.d5S2, f1, f2, sc, g2, k2);
}

// ---- type 6 "Bp MS"
void QLZarType6::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    loadSection(n.c6S1, n.c6Gain2, g1, k1, c1);
    loadPair(n.c6S2, g2, k2);
}

void QLZarType6::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    // Both sections run inside the sub-step loop of process, so both share the oversampled scale.
    const float sc = env.state->twentyOverOsr;
    tickSection(v.d6S1, f1, f2, sc, v.d6Gain2, g1, k1, c1);
    tickPair(v.d6S2, f1, f2, sc, g2, k2);
}

// ---- type 7 "Bp/Lp MG"
void QLZarType7::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    loadSection(n.c7S1, n.c7Gain2, g1, k1, c1);
    loadPair(n.c7S2, g2, k2);
    loadSection(n.c7S3, n.c7Gain4, g3, k3, c3);
    loadPair(n.c7S4, g4, k4);
}

void QLZarType7::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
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

// ---- type 8 "Mid Boost"
void QLZarType8::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g = laneSet(n.c8OneMinusP);
    c = laneSet(n.c8Gain);
    gin = laneSet(n.c8MQuarter);
    k = laneSet(n.c8Damp);
    // Set here and in tickVowel, so whichever ran last decides the output level of process.
    outScale = 2.0f;
}

void QLZarType8::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sr = env.timeBase->sampleRate;
    float gl[2], cl[2], gil[2], kl[2];
    const float f[2] = {f1, f2};
    for (int i = 0; i < 2; ++i) {
        // phi is f / (2 x sample rate), because process makes two ladder steps per sample, and fc
        // is half of it. For 1000 Hz at 48000 Hz, phi = 0.010417 and fc = 0.005208.
        const float phi = f[i] * 0.5f / sr;
        const float fc = 0.5f * phi;
        const float fc2 = fc * fc;
        // The same polynomials as QLZarPoleTuning::compute, but summed in another order, so the
        // last bits can differ; swapping one for the other may not give identical output.
        const float fcr = ((1.87300003f * (fc2 * fc) + 0.495499998f * fc2) - 0.648999989f * fc) + 0.99879998f;
        const float acr = (-3.93460011f * fc2 + 1.84089994f * fc) + 0.996800005f;
        // With the numbers above fcr is about 0.9954 and p about 0.9355, which gives a stage gain
        // of 0.0645 and a saturating gain of 0.0787.
        const float p = (float)std::pow((double)2.78128195f, (double)(-6.28318548f * phi * fcr));
        const float m = 2.0f * acr;
        gl[i] = 1.0f - p;
        cl[i] = 1.22000003f * gl[i];
        // In the same example m is about 2.013, so the input gain is about 0.683.
        gil[i] = 0.25f * m + 0.180000007f;
        kl[i] = v.d7ResoScale * m;
    }
    g = laneFormants(gl[0], gl[1]);
    c = laneFormants(cl[0], cl[1]);
    gin = laneFormants(gil[0], gil[1]);
    k = laneFormants(kl[0], kl[1]);
    outScale = 1.0f;
}

// ---- types 9 "Peak" and 14 "Lp 24"
void QLZarType9::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    leak = laneSet(n.c9SinComp);
    g = laneSet(n.c9SinCoef);
    // The set has no input gain: type 9 feeds the plain input into its first integrator, where
    // type 14 scales it by ci.
    kf = laneSet(n.c9Damp);
}

void QLZarType9::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    // The sine tuning expects frequency over twice the processing rate, hence the factor 2. At
    // 48000 Hz and an oversampling of 2, r2 is 192000.
    const float r2 = 2.0f * oversampledRate(env);
    const float tp = env.state->twoPiB;
    const QLZarSineTuning a = QLZarSineTuning::compute(f1 / r2, false, tp);
    const QLZarSineTuning b = QLZarSineTuning::compute(f2 / r2, false, tp);
    leak = laneFormants(a.sinComp, b.sinComp);
    g = laneFormants(a.sinCoef, b.sinCoef);
    kf = laneFormants(v.d3ResoScale * a.warpB, v.d3ResoScale * b.warpB);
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
    // warpB goes into the feedback and warpA into the input gain, so both must come from the same
    // tuning result as the pole.
    kf = laneFormants(v.d6ResoScale * a.warpB, v.d6ResoScale * b.warpB);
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
    // The notch tuning takes frequency over the plain rate, without the factor 2 of types 9 and
    // 14.
    const QLZarNotchTuning a = QLZarNotchTuning::compute(f1 / r);
    const QLZarNotchTuning b = QLZarNotchTuning::compute(f2 / r);
    G = laneFormants(a.oneMinusP, b.oneMinusP);
    // process doubles k when it subtracts the feedback, so the value stored here is half the
    // effective amount.
    k = laneFormants(v.d7ResoScale * a.n, v.d7ResoScale * b.n);
}

// ---- type 11 "Band Reject"
void QLZarType11::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    loadSection(n.c11S1, n.c11Gain1, g, k, c);
}

void QLZarType11::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    tickSection(v.d11S1, f1, f2, env.state->twentyOverRate, v.d11Gain1, g, k, c);
}

// ---- type 12 "Mid Clear"
void QLZarType12::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    loadSection(n.c12S1, n.c12Gain1, g, k, c);
}

void QLZarType12::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    tickSection(v.d12S1, f1, f2, env.state->twentyOverOsr, v.d12Gain1, g, k, c);
}

// ---- type 13 "Lp 12"
void QLZarType13::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    // Both sections are form I, so each carries its own gain.
    loadSection(n.c13S1, n.c13Gain1, g1, k1, c1);
    loadSection(n.c13S2, n.c13Gain2, g2, k2, c2);
}

void QLZarType13::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    // The two sections share the formants and the scale; they differ only in shape table and gain.
    tickSection(v.d13S1, f1, f2, sc, v.d13Gain1, g1, k1, c1);
    tickSection(v.d13S2, f1, f2, sc, v.d13Gain2, g2, k2, c2);
}
