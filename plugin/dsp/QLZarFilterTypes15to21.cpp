// Filter types 15 to 20, coefficient side: the saturating ladder "Lp 24S" and the
// state-variable networks "LP 48", "Lp MG", "Lp MS", "LP 3-0-3" and "Comb". Type 21 is in
// QLZarFilterTypes15to21Comb.cpp; the per-sample steps are inline in the header.
//
// Real time: control tick on the audio thread; no allocation, no lock.
#include <cstring>

#include "plugin/dsp/QLZarFilterTuning.h"
#include "plugin/dsp/QLZarFilterTypes15to21.h"

namespace {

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
    stereoLanes = true;
}

void QLZarType15::tickVowel(const QLZarVowelCoeffs& v, float f1, float f2, const QLZarFilterEnv& env)
{
    const QLZarFilterState& s = *env.state;
    const float v1 = f1 * s.halfOverRate, v2 = f2 * s.halfOverRate;
    // While the formants rest, the lanes are those of the last tick: the two pow calls are
    // the bulk of the tick, and they would give the same bits again.
    uint32_t from[4];
    std::memcpy(&from[0], &v1, 4);
    std::memcpy(&from[1], &v2, 4);
    std::memcpy(&from[2], &s.minusTwoPi, 4);
    std::memcpy(&from[3], &v.d7ResoScale, 4);
    if (vowelFromValid && !stereoLanes && std::memcmp(from, vowelFrom, sizeof from) == 0)
        return;
    std::memcpy(vowelFrom, from, sizeof from);
    vowelFromValid = true;
    const QLZarPoleTuning t1 = QLZarPoleTuning::compute(v1, s.minusTwoPi);
    const QLZarPoleTuning t2 = QLZarPoleTuning::compute(v2, s.minusTwoPi);
    g = laneFormants(t1.oneMinusP, t2.oneMinusP);
    g4 = laneFormants(t1.gain, t2.gain);
    c = laneFormants(t1.mQuarter, t2.mQuarter);
    b = laneFormants(v.d7ResoScale * t1.m, v.d7ResoScale * t2.m);
    stereoLanes = false;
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
    const QLZarFilterState& s = *env.state;
    const QLSystemInfo& si = *env.timeBase;
    const float o = v.d16Spread;
    const float n1 = qlZarNoteNumber(f1), n2 = qlZarNoteNumber(f2);
    // The formants are not limited and the columns not clamped.
    const float lo1 = qlZarNoteFreq(si, (n1 - o) + 36.0f) * s.twentyOverRate;
    const float lo2 = qlZarNoteFreq(si, (n2 - o) + 36.0f) * s.twentyOverRate;
    const float hi1 = qlZarNoteFreq(si, (o + n1) + 36.0f) * s.twentyOverRate;
    const float hi2 = qlZarNoteFreq(si, (o + n2) + 36.0f) * s.twentyOverRate;
    QLZarLaneSection sec;
    sec.compute(v.d16S1, lo1, lo2);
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
    const QLZarFilterState& s = *env.state;
    QLZarLaneSection sec;
    // Only the octave-up column is clamped; both sections share the first one's row.
    sec.compute(v.d19S1, f1 * s.fortyOverRate, f2 * s.fortyOverRate, true);
    g1 = pairA(sec);
    k1 = pairB(sec);
    sec.compute(v.d19S1, f1 * s.tenOverRate, f2 * s.tenOverRate);
    g2 = pairA(sec);
    k2 = pairB(sec);
    c = v.d19Gain1;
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
    const QLZarFilterState& s = *env.state;
    const QLSystemInfo& si = *env.timeBase;
    // In the vowel bank both sections fall as the formant rises.
    const float u1 = 1.0f - qlZarNoteNumber(f1) * 0.00787401572f;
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
