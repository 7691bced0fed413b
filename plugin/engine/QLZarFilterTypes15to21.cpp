// Filter types 15 to 20: the saturating ladder "Lp 24S" and the state-variable networks
// "LP 48", "Lp MG", "Lp MS", "LP 3-0-3" and "Comb". Type 21 is in
// QLZarFilterTypes15to21Comb.cpp.
//
// Real time: the per-sample steps allocate nothing and take no lock.
#include "plugin/engine/QLZarFilterTuning.h"
#include "plugin/engine/QLZarFilterTypes15to21.h"

namespace {

// Computes filter types 15 to 20: a saturating ladder that takes two sub-steps per sample, and
// five networks built from state-variable sections. Those five form their input as a gain times
// the sum of the current and previous sample, then combine sections in series, in parallel or
// both, and differ mainly in which nodes they add up. loadNormal and tickVowel fill the same
// coefficients, the first with equal lanes and the second with one tuning per formant, and leave
// the state alone. process then reads those coefficients and advances the state by one sample.
inline QLLane pairA(const QLZarLaneSection& s) { return laneFormants(s.a1, s.a2); }
inline QLLane pairB(const QLZarLaneSection& s) { return laneFormants(s.b1, s.b2); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Type 15 "Lp 24S"

void QLZarType15::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g = laneSet(n.c15OneMinusP);
    g4 = laneSet(n.c15Gain);
    c = laneSet(n.c15MQuarter);
    b = laneSet(n.c15Damp);
}

void QLZarType15::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const QLZarEngineState& s = *env.state;
    // The ladder runs two sub-steps per sample, so the formants are scaled with halfOverRate. One
    // tuning result per formant supplies all four coefficients, which keeps g, g4, c and b
    // matched.
    const QLZarPoleTuning t1 = QLZarPoleTuning::compute(f1 * s.halfOverRate, s.minusTwoPi);
    const QLZarPoleTuning t2 = QLZarPoleTuning::compute(f2 * s.halfOverRate, s.minusTwoPi);
    g = laneFormants(t1.oneMinusP, t2.oneMinusP);
    g4 = laneFormants(t1.gain, t2.gain);
    c = laneFormants(t1.mQuarter, t2.mQuarter);
    b = laneFormants(v.d7ResoScale * t1.m, v.d7ResoScale * t2.m);
}

QLLane QLZarType15::process(QLLane x, const QLZarFilterEnv& env)
{
    const float k = env.state->const08197;
    // The history stores the input after scaling, so a new c affects only samples that arrive
    // later.
    const QLLane v = x * c;

    // Sub-step inputs: the scaled input of two samples ago, then the half-band midpoint
    // between two and one samples ago.
    const QLLane u1 = ladderHist2;
    const QLLane u2 = 0.5625f * (ladderHist1 + ladderHist2) - 0.0625f * (v + ladderHist3);
    // Shifted only after u1 and u2 have been read, oldest entry first. The midpoint weights add up
    // to 1, so a constant level is the same in both sub-steps.
    ladderHist3 = ladderHist2;
    ladderHist2 = ladderHist1;
    ladderHist1 = v;

    // First sub-step: the saturating stage through tanh, each sub-step's feedback paired
    // with the same sub-step of the previous sample.
    const QLLane A = ladderS4 + g4 * (qlZarPadeTanh(k * ladderS3) - qlZarPadeTanh(k * ladderS4));
    // The fourth stage is computed first, from the ladderS3 left by the previous sample, so the
    // feedback is ready before stages 1 to 3 move. ladderLastA has to be read before A replaces
    // it.
    QLLane e = b * (ladderLastA + A);
    ladderLastA = A;
    ladderS1 = ladderS1 + g * ((u1 - e) - ladderS1);
    ladderS2 = ladderS2 + g * (ladderS1 - ladderS2);
    ladderS3 = ladderS3 + g * (ladderS2 - ladderS3);

    // Second sub-step: the saturating stage through the sine.
    const QLLane B = A + g4 * (laneSin(k * ladderS3) - laneSin(k * A));
    ladderS4 = B;
    e = b * (ladderLastB + B);
    ladderLastB = B;
    ladderS1 = ladderS1 + g * ((u2 - e) - ladderS1);
    ladderS2 = ladderS2 + g * (ladderS1 - ladderS2);
    ladderS3 = ladderS3 + g * (ladderS2 - ladderS3);

    // Mixes the third stage after both sub-steps with the fourth stage after the first one, so A
    // must stay separate from the newer B.
    return 2.0f * (ladderS3 - A);
}

// ---------------------------------------------------------------------------------------
// Type 16 "LP 48"

void QLZarType16::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c16S1.A);
    k1 = laneSet(n.c16S1.B);
    g2 = laneSet(n.c16S2.A);
    k2 = laneSet(n.c16S2.B);
    g3 = laneSet(n.c16S3.A);
    k3 = laneSet(n.c16S3.B);
    c1 = n.c16Gain1;
    c2 = n.c16Gain2;
    c3 = n.c16Gain3;
}

void QLZarType16::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const QLZarEngineState& s = *env.state;
    const QLSystemInfo& si = *env.timeBase;
    // Section 1 is tuned the spread below the formant, sections 2 and 3 the spread above it,
    // counted in notes. A formant at note 60 with a spread of 12 asks for 60 - 12 + 36 = 84 and 60
    // + 12 + 36 = 108. A spread of 0 puts all three at one position.
    const float o = v.d16Spread;
    const float n1 = qlZarNoteNumber(f1), n2 = qlZarNoteNumber(f2);
    // The formants are not limited and the columns not clamped.
    const float lo1 = qlZarNoteFreq(si, (n1 - o) + 36.0f) * s.twentyOverRate;
    const float lo2 = qlZarNoteFreq(si, (n2 - o) + 36.0f) * s.twentyOverRate;
    const float hi1 = qlZarNoteFreq(si, (o + n1) + 36.0f) * s.twentyOverRate;
    const float hi2 = qlZarNoteFreq(si, (o + n2) + 36.0f) * s.twentyOverRate;
    QLZarLaneSection sec;
    sec.compute(v.d16S1, lo1, lo2);
    // sec is reused, so its pairs must be copied out before the next compute overwrites them.
    g1 = pairA(sec);
    k1 = pairB(sec);
    sec.compute(v.d16S2, hi1, hi2);
    g2 = pairA(sec);
    k2 = pairB(sec);
    sec.compute(v.d16S3, hi1, hi2);
    g3 = pairA(sec);
    k3 = pairB(sec);
    c1 = v.d16Gain1;
    c2 = v.d16Gain2;
    c3 = v.d16Gain3;
}

QLLane QLZarType16::process(QLLane x, const QLZarFilterEnv&)
{
    // One input sum feeds two paths: section 1 into section 2, and section 3 alongside them.
    const QLLane sum = x + xp;
    xp = x;
    s1.step(c1 * sum, g1, k1);
    // Section 2 gets the high node of section 1, summed with that of the previous sample; h1p is
    // updated only after this use.
    s2.step(c2 * (s1.h + h1p), g2, k2);
    h1p = s1.h;
    s3.step(c3 * sum, g3, k3);
    return s3.l + s2.l;
}

// ---------------------------------------------------------------------------------------
// Type 17 "Lp MG"

void QLZarType17::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c17S1.A);
    k1 = laneSet(n.c17S1.B);
    g2 = laneSet(n.c17S2.A);
    k2 = laneSet(n.c17S2.B);
    c1 = n.c17Gain1;
    c2 = n.c17Gain2;
}

void QLZarType17::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    QLZarLaneSection sec;
    sec.compute(v.d17S1, f1 * sc, f2 * sc);
    g1 = pairA(sec);
    k1 = pairB(sec);
    sec.compute(v.d17S2, f1 * sc, f2 * sc);
    g2 = pairA(sec);
    k2 = pairB(sec);
    c1 = v.d17Gain1;
    c2 = v.d17Gain2;
}

QLLane QLZarType17::process(QLLane x, const QLZarFilterEnv&)
{
    const QLLane u1 = c1 * (x + xp);
    xp = x;
    s1.step(u1, g1, k1);
    // The output is the section's input plus the mean of its last two band values: 0.2 and then
    // 0.4 add 0.3. b1p must still be the old value here.
    const QLLane y1 = u1 + 0.5f * (b1p + s1.b);
    b1p = s1.b;
    // The second section repeats the pattern on y1, so y1p holds the previous output of the first
    // section and not a raw input.
    const QLLane u2 = c2 * (y1 + y1p);
    y1p = y1;
    s2.step(u2, g2, k2);
    const QLLane y2 = u2 + 0.5f * (b2p + s2.b);
    b2p = s2.b;
    return y2;
}

// ---------------------------------------------------------------------------------------
// Type 18 "Lp MS"

void QLZarType18::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c18S1.A);
    k1 = laneSet(n.c18S1.B);
    g2 = laneSet(n.c18S2.A);
    k2 = laneSet(n.c18S2.B);
    c1 = n.c18Gain1;
    c2 = n.c18Gain2;
}

void QLZarType18::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const float sc = env.state->twentyOverRate;
    QLZarLaneSection sec;
    sec.compute(v.d18S1, f1 * sc, f2 * sc);
    g1 = pairA(sec);
    k1 = pairB(sec);
    sec.compute(v.d18S2, f1 * sc, f2 * sc);
    g2 = pairA(sec);
    k2 = pairB(sec);
    c1 = v.d18Gain1;
    c2 = v.d18Gain2;
}

QLLane QLZarType18::process(QLLane x, const QLZarFilterEnv&)
{
    // Each section's output is its input minus the damped band: high-pass + low-pass.
    const QLLane u1 = c1 * (x + xp);
    xp = x;
    // The section update is written out because y1 is needed on its own. The band takes the high
    // node of the previous sample, the low node takes the new band, and the high node comes last,
    // ready for the next call.
    s1.b = s1.b + g1 * s1.h;
    s1.l = s1.l + g1 * s1.b;
    const QLLane y1 = u1 - k1 * s1.b;
    s1.h = y1 - s1.l;
    // Built from y1, so the second section filters the complete output of the first.
    const QLLane u2 = c2 * (y1 + y1p);
    y1p = y1;
    s2.b = s2.b + g2 * s2.h;
    s2.l = s2.l + g2 * s2.b;
    const QLLane y2 = u2 - k2 * s2.b;
    s2.h = y2 - s2.l;
    return y2;
}

// ---------------------------------------------------------------------------------------
// Type 19 "LP 3-0-3"

void QLZarType19::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c19S1.A);
    k1 = laneSet(n.c19S1.B);
    g2 = laneSet(n.c19S2.A);
    k2 = laneSet(n.c19S2.B);
    c = n.c19Gain1;
}

void QLZarType19::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const QLZarEngineState& s = *env.state;
    QLZarLaneSection sec;
    // Only the octave-up column is clamped; both sections share the first one's row.
    sec.compute(v.d19S1, f1 * s.fortyOverRate, f2 * s.fortyOverRate, true);
    g1 = pairA(sec);
    k1 = pairB(sec);
    // The second section reads the d19S1 table again, at a lower position, where the normal bank
    // loads a separate S2 record.
    sec.compute(v.d19S1, f1 * s.tenOverRate, f2 * s.tenOverRate);
    g2 = pairA(sec);
    k2 = pairB(sec);
    c = v.d19Gain1;
}

QLLane QLZarType19::process(QLLane x, const QLZarFilterEnv&)
{
    const QLLane u = c * (x + xp);
    xp = x;
    s1.step(u, g1, k1);
    s2.step(u, g2, k2);
    // Both sections get the same input side by side. Adding the low node of the lower-tuned one to
    // the high node of the higher-tuned one weakens the range between them.
    return 0.5f * (s2.l + s1.h);
}

// ---------------------------------------------------------------------------------------
// Type 20 "Comb"

void QLZarType20::loadNormal(const QLZarNormalCoeffs& n, const QLZarFilterEnv&)
{
    g1 = laneSet(n.c20S1.A);
    k1 = laneSet(n.c20S1.B);
    g2 = laneSet(n.c20S2.A);
    k2 = laneSet(n.c20S2.B);
    c = n.c20Gain1;
}

void QLZarType20::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const QLZarEngineState& s = *env.state;
    const QLSystemInfo& si = *env.timeBase;
    // In the vowel bank both sections fall as the formant rises.
    const float u1 = 1.0f - qlZarNoteNumber(f1) * 0.00787401572f;
    // u falls from 1 at note 0 to 0 at note 127. At note 63.5 it is 0.5, so section 1 asks for 22
    // + 30 + 36 = 88 and section 2 for 45 + 30 + 36 = 111. At note 127 both reach 66, and above it
    // u turns negative and section 2 drops below section 1.
    const float u2 = 1.0f - qlZarNoteNumber(f2) * 0.00787401572f;
    QLZarLaneSection sec;
    sec.compute(v.d20S1, qlZarNoteFreq(si, (u1 * 44.0f + 30.0f) + 36.0f) * s.twentyOverRate,
                qlZarNoteFreq(si, (u2 * 44.0f + 30.0f) + 36.0f) * s.twentyOverRate);
    g1 = pairA(sec);
    k1 = pairB(sec);
    sec.compute(v.d20S1, qlZarNoteFreq(si, (u1 * 90.0f + 30.0f) + 36.0f) * s.twentyOverRate,
                qlZarNoteFreq(si, (u2 * 90.0f + 30.0f) + 36.0f) * s.twentyOverRate);
    g2 = pairA(sec);
    k2 = pairB(sec);
    c = v.d20Gain1;
}

QLLane QLZarType20::process(QLLane x, const QLZarFilterEnv&)
{
    const QLLane u = c * (x + xp);
    xp = x;
    s1.step(u, g1, k1);
    s2.step(u, g2, k2);
    // The low node of section 1 plus the high node of section 2, added at full level where type 19
    // halves its sum.
    return s2.h + s1.l;
}
