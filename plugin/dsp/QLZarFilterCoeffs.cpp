// The normal bank's cutoff stage and the resonance stage of both banks. They run in a
// control tick only while the cutoff or the resonance smoother moves.
//
// A normal-bank type's record is the work of the last cutoff stage and the last resonance
// stage: each writes all of its own fields from its inputs, and the fields that read both
// (damping scalars, the LP 48 columns, the shared rows) end as the later of the two left
// them. So a stage computes the records of the type that is heard, remembers its inputs,
// and a type that is selected later is brought up to date before it is heard by running
// its two halves again on the remembered inputs, the later stage last: the same fields,
// computed from the same values in the same order.
//
// Real time: audio thread; no allocation, no lock; sinf, pow and log10 a few times.
#include <cmath>

#include "plugin/dsp/QLZarFilterBank.h"
#include "plugin/dsp/QLZarFilterTuning.h"

namespace {

inline void clampedColumn(QLZarShapeSection& s, float x)
{
    s.setColumnClamped(x);
    s.interpolate();
}

inline void sharedColumn(QLZarShapeSection& s, const QLZarShapeSection& first)
{
    s.copyColumn(first);
    s.interpolate();
}

inline void row(QLZarShapeSection& s, float y)
{
    s.setRow(y);
    s.interpolate();
}

// A section at resonance level R, and its stage gain.
inline void level(QLZarShapeSection& s, float& gain, float R)
{
    row(s, 10.0f * R);
    gain = QLZarShapeSection::gain(R);
}

// Two sections in series, the second at 0.7 of the first's level R.
inline void levels(QLZarShapeSection& s1, float& gain1, QLZarShapeSection& s2, float& gain2, float R)
{
    level(s1, gain1, R);
    level(s2, gain2, 0.7f * R);
}

// A vowel-bank section's row at resonance level R, and its stage gain (the columns are
// formed per tick).
inline void vowelLevel(QLZarShapeSection& s, float& gain, float R)
{
    s.setRow(10.0f * R);
    gain = QLZarShapeSection::gain(R);
}

// Two of them in series, the second at 0.7 of the first's level R.
inline void vowelLevels(QLZarShapeSection& s1, float& gain1, QLZarShapeSection& s2, float& gain2, float R)
{
    vowelLevel(s1, gain1, R);
    vowelLevel(s2, gain2, 0.7f * R);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The cutoff half of each type's record.

void QLZarFilterBank::cutoffHalf(int type)
{
    const CutoffInputs& c = cutoffInputs;
    const QLSystemInfo& si = *env.timeBase;
    QLZarNormalCoeffs& n = normal;
    const float F = c.F;
    const float xr = F * c.twentyOverRate;
    const float xo = F * c.twentyOverOsr;
    switch (type) {
    case 0:
        clampedColumn(n.c0S1, xr);
        break;
    case 1:
        clampedColumn(n.c1S1, xo);
        break;
    case 2:
        clampedColumn(n.c2S1, xr);
        sharedColumn(n.c2S2, n.c2S1);
        break;
    case 3: {
        const QLZarSineTuning st = QLZarSineTuning::compute(F * c.invTwoOsr, true, c.twoPiB);
        n.c3SinComp = st.sinComp;
        n.c3SinCoef = st.sinCoef;
        n.c3WarpA = st.warpA;
        n.c3WarpB = st.warpB;
        n.c3Damp = st.warpB * n.resoScale98;
        break;
    }
    case 4:
        clampedColumn(n.c4S1, xr);
        break;
    case 5:
        clampedColumn(n.c5S1, xr);
        sharedColumn(n.c5S2, n.c5S1);
        break;
    case 6:
        clampedColumn(n.c6S1, xo);
        sharedColumn(n.c6S2, n.c6S1);
        break;
    case 7:
        clampedColumn(n.c7S1, xr);
        sharedColumn(n.c7S2, n.c7S1);
        sharedColumn(n.c7S3, n.c7S1);
        sharedColumn(n.c7S4, n.c7S1);
        break;
    case 8: {
        const QLZarPoleTuning pt = QLZarPoleTuning::compute(F * c.halfOverRate, c.minusTwoPi);
        n.c8OneMinusP = pt.oneMinusP;
        n.c8Gain = pt.gain;
        n.c8M = pt.m;
        n.c8MQuarter = pt.mQuarter;
        n.c8Damp = n.resoScale95 * pt.m;
        break;
    }
    case 9: {
        const QLZarSineTuning st = QLZarSineTuning::compute(F * c.invTwoOsr, true, c.twoPiB);
        n.c9SinComp = st.sinComp;
        n.c9SinCoef = st.sinCoef;
        n.c9WarpB = st.warpB;
        n.c9Damp = st.warpB * n.resoScale98;
        break;
    }
    case 10: {
        const QLZarNotchTuning nt = QLZarNotchTuning::compute((F > c.osrFifth ? c.osrFifth : F) * c.invOsr);
        n.c10OneMinusP = nt.oneMinusP;
        n.c10N = nt.n;
        n.c10Damp = nt.n * n.resoScale95;
        break;
    }
    case 11:
        clampedColumn(n.c11S1, xr);
        break;
    case 12:
        clampedColumn(n.c12S1, xo);
        break;
    case 13:
        clampedColumn(n.c13S1, xr);
        sharedColumn(n.c13S2, n.c13S1);
        break;
    case 14: {
        const QLZarSineTuning st = QLZarSineTuning::compute(F * c.invTwoOsr, true, c.twoPiB);
        n.c14SinComp = st.sinComp;
        n.c14SinCoef = st.sinCoef;
        n.c14WarpA = st.warpA;
        n.c14WarpB = st.warpB;
        n.c14Damp = st.warpB * n.resoScale995;
        break;
    }
    case 15: {
        const QLZarPoleTuning pt = QLZarPoleTuning::compute(F * c.halfOverRate, c.minusTwoPi);
        n.c15OneMinusP = pt.oneMinusP;
        n.c15Gain = pt.gain;
        n.c15M = pt.m;
        n.c15MQuarter = pt.mQuarter;
        n.c15Damp = n.resoScale95 * pt.m;
        break;
    }
    case 16: {
        // LP 48: three sections placed lp48Spread semitones around the limited cutoff.
        float fc = F;
        if (fc < c.noteFreq13)
            fc = c.noteFreq13;
        if (fc > c.noteFreq114)
            fc = c.noteFreq114;
        n.lp48Note = qlZarNoteNumber(fc);
        clampedColumn(n.c16S1, qlZarNoteFreq(si, (n.lp48Note + 36.0f) - n.lp48Spread) * c.twentyOverRate);
        clampedColumn(n.c16S2, qlZarNoteFreq(si, (n.lp48Note + 36.0f) + n.lp48Spread) * c.twentyOverRate);
        sharedColumn(n.c16S3, n.c16S2);
        break;
    }
    case 17:
        clampedColumn(n.c17S1, xr);
        sharedColumn(n.c17S2, n.c17S1);
        break;
    case 18:
        clampedColumn(n.c18S1, xr);
        sharedColumn(n.c18S2, n.c18S1);
        break;
    case 19: {
        const float f2 = F + F;
        clampedColumn(n.c19S1, (f2 < 16000.0f ? f2 : 16000.0f) * c.twentyOverRate);
        n.c19S2.copyRow(n.c19S1);
        n.c19S2.setColumn(F * c.tenOverRate);
        n.c19S2.interpolate();
        break;
    }
    case 20: {
        // Comb: S1 falls and S2 rises as the cutoff rises.
        const float note = qlZarNoteNumber(F);
        n.c20S1.setColumn(qlZarNoteFreq(si, 66.0f + 44.0f * (1.0f - note * 0.00826446246f)) * c.twentyOverRate);
        n.c20S1.interpolate();
        n.c20S2.copyRow(n.c20S1);
        clampedColumn(n.c20S2, qlZarNoteFreq(si, 66.0f + (90.0f * note) * 0.00826446246f) * c.twentyOverRate);
        break;
    }
    case 21:
        n.combDelayTarget = c.sampleRate / (F + F) - 1.0f;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// The resonance half of each type's record. The scalars every type shares (resoScale98,
// resoScale995, resoScale95, lp48Spread) are the resonance stage's own, set before.

void QLZarFilterBank::resonanceHalf(int type)
{
    const ResonanceInputs& in = resonanceInputs;
    const QLSystemInfo& si = *env.timeBase;
    const float q = in.q;
    QLZarNormalCoeffs& n = normal;
    float R, R2;
    switch (type) {
    case 0:
        level(n.c0S1, n.c0Gain1, 0.999f * q);
        break;
    case 1:
        level(n.c1S1, n.c1Gain1, 0.999f * q);
        break;
    case 2:
        levels(n.c2S1, n.c2Gain1, n.c2S2, n.c2Gain2, 0.999f * q);
        break;
    case 3:
        n.c3Damp = n.resoScale98 * n.c3WarpB;
        break;
    case 4:
        level(n.c4S1, n.c4Gain1, 0.999f * q);
        break;
    case 5:
        R = 0.999f * q;
        row(n.c5S1, 10.0f * R);
        row(n.c5S2, 5.0f * R);
        n.c5Gain2 = QLZarShapeSection::gain(R);
        break;
    case 6:
        R = n.resoScale995;
        row(n.c6S1, 10.0f * R);
        row(n.c6S2, 5.0f * R);
        n.c6Gain2 = QLZarShapeSection::gain(R);
        break;
    case 7:
        R = n.resoScale95;
        R2 = 0.7f * R;
        row(n.c7S1, 10.0f * R);
        row(n.c7S2, 5.0f * R);
        row(n.c7S3, 10.0f * R2);
        row(n.c7S4, 5.0f * R2);
        n.c7Gain2 = QLZarShapeSection::gain(R);
        n.c7Gain4 = QLZarShapeSection::gain(R2);
        break;
    case 8:
        n.c8Damp = n.resoScale95 * n.c8M;
        break;
    case 9:
        n.c9Damp = n.resoScale98 * n.c9WarpB;
        break;
    case 10:
        n.c10Damp = n.resoScale95 * n.c10N;
        break;
    case 11:
        level(n.c11S1, n.c11Gain1, 0.995f * q);
        break;
    case 12:
        level(n.c12S1, n.c12Gain1, 0.999f * q);
        break;
    case 13:
        levels(n.c13S1, n.c13Gain1, n.c13S2, n.c13Gain2, 0.999f * q);
        break;
    case 14:
        n.c14Damp = n.resoScale995 * n.c14WarpB;
        break;
    case 15:
        n.c15Damp = n.resoScale95 * n.c15M;
        break;
    case 16:
        R = 0.98f * q;
        n.c16S1.setRow(10.0f * R);
        n.c16S2.setRow(10.0f * (0.72f * R));
        n.c16S3.setRow(10.0f * (0.5f * R));
        n.c16Gain1 = QLZarShapeSection::gain(R);
        n.c16Gain2 = QLZarShapeSection::gain(0.72f * R);
        n.c16Gain3 = QLZarShapeSection::gain(0.5f * R);
        n.c16S1.setColumnClamped(qlZarNoteFreq(si, (n.lp48Note + 36.0f) - n.lp48Spread) * in.twentyOverRate);
        n.c16S2.setColumnClamped(qlZarNoteFreq(si, (n.lp48Note + 36.0f) + n.lp48Spread) * in.twentyOverRate);
        n.c16S3.copyColumn(n.c16S2);
        n.c16S1.interpolate();
        n.c16S2.interpolate();
        n.c16S3.interpolate();
        break;
    case 17:
        levels(n.c17S1, n.c17Gain1, n.c17S2, n.c17Gain2, 0.98f * q);
        break;
    case 18:
        levels(n.c18S1, n.c18Gain1, n.c18S2, n.c18Gain2, 0.98f * q);
        break;
    case 19:
        R = 0.98f * q;
        row(n.c19S1, 10.0f * R);
        n.c19S2.copyRow(n.c19S1);
        n.c19S2.interpolate();
        n.c19Gain1 = QLZarShapeSection::gain(R);
        break;
    case 20:
        R = 0.995f * q;
        row(n.c20S1, 10.0f * R);
        n.c20S2.copyRow(n.c20S1);
        n.c20S2.interpolate();
        n.c20Gain1 = QLZarShapeSection::gain(R);
        break;
    case 21:
        n.combFeedback = in.feedback;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------

void QLZarFilterBank::refreshNormal(int type)
{
    TypeStages& done = normalStages[type];
    const bool cutoffStale = done.cutoff != stagesRun.cutoff;
    const bool resonanceStale = done.resonance != stagesRun.resonance;
    if (!cutoffStale && !resonanceStale)
        return;
    // A half is only behind when its stage ran since; the later stage's half goes last.
    if (cutoffLast) {
        if (resonanceStale)
            resonanceHalf(type);
        cutoffHalf(type);
    } else {
        if (cutoffStale)
            cutoffHalf(type);
        resonanceHalf(type);
    }
    done = stagesRun;
    const QLZarNormalCoeffs& n = normal;
    qlZarDispatchType(normalTypes, type, [&](auto& t) { t.loadNormal(n, env); });
}

void QLZarFilterBank::refreshHeard(int heardType)
{
    if (heardType == kAllTypes) {
        for (int t = 0; t < kTypes; ++t)
            refreshNormal(t);
    } else if (heardType >= 0 && heardType < kTypes) {
        refreshNormal(heardType);
    }
}

void QLZarFilterBank::cutoffStage(int heardType)
{
    const QLZarFilterState& s = *env.state;
    CutoffInputs& c = cutoffInputs;
    c.F = qlZarNoteFreq(*env.timeBase, 66.0f + 96.0f * s.cutoffPos);
    c.twentyOverRate = s.twentyOverRate;
    c.twentyOverOsr = s.twentyOverOsr;
    c.invTwoOsr = s.invTwoOsr;
    c.twoPiB = s.twoPiB;
    c.halfOverRate = s.halfOverRate;
    c.minusTwoPi = s.minusTwoPi;
    c.osrFifth = s.osrFifth;
    c.invOsr = s.invOsr;
    c.noteFreq13 = s.noteFreq13;
    c.noteFreq114 = s.noteFreq114;
    c.tenOverRate = s.tenOverRate;
    c.sampleRate = env.timeBase->sampleRate;
    ++stagesRun.cutoff;
    cutoffLast = true;
    refreshHeard(heardType);
}

void QLZarFilterBank::resonanceStage(int heardType)
{
    const QLZarFilterState& s = *env.state;
    const float r = s.resoSmooth;
    const float q = qlZarShapedReso(r);
    shapedReso = q;
    const float feedback = qlZarCombFeedback(r, s.combDenomFloor, s.minusTwoPiB);
    resonanceInputs.q = q;
    resonanceInputs.feedback = feedback;
    resonanceInputs.twentyOverRate = s.twentyOverRate;

    QLZarNormalCoeffs& n = normal;
    n.resoScale98 = 0.98f * q;
    n.resoScale995 = 0.995f * q;
    n.resoScale95 = 0.95f * q;
    n.lp48Spread = (1.0f - n.resoScale98) * 6.0f;
    ++stagesRun.resonance;
    cutoffLast = false;
    refreshHeard(heardType);

    // The vowel bank's rows and gains (its columns are formed per tick): all of them with
    // kAllTypes, else each type's when it next takes its coefficients (prepareVowel).
    if (heardType == kAllTypes)
        for (int t = 0; t < kTypes; ++t)
            prepareVowel(t);
}

void QLZarFilterBank::vowelRows(int type)
{
    const float q = resonanceInputs.q;
    QLZarVowelCoeffs& v = vowel;
    float R, R2;
    switch (type) {
    case 0:
        vowelLevel(v.d0S1, v.d0Gain1, 0.999f * q);
        break;
    case 1:
        vowelLevel(v.d1S1, v.d1Gain1, 0.999f * q);
        break;
    case 2:
        vowelLevels(v.d2S1, v.d2Gain1, v.d2S2, v.d2Gain2, 0.999f * q);
        break;
    case 3:
    case 9:
        v.d3ResoScale = 0.98f * q;
        break;
    case 4:
        vowelLevel(v.d4S1, v.d4Gain1, 0.999f * q);
        break;
    case 5:
        R = 0.999f * q;
        v.d5S1.setRow(10.0f * R);
        v.d5S2.setRow(5.0f * R);
        v.d5Gain2 = QLZarShapeSection::gain(R);
        break;
    case 6:
        R = 0.995f * q;
        v.d6S1.setRow(10.0f * R);
        v.d6S2.setRow(5.0f * R);
        v.d6Gain2 = QLZarShapeSection::gain(R);
        break;
    case 14:
        v.d6ResoScale = 0.995f * q;
        break;
    case 7:
        R = 0.95f * q;
        R2 = 0.7f * R;
        v.d7S1.setRow(10.0f * R);
        v.d7S2.setRow(5.0f * R);
        v.d7S3.setRow(10.0f * R2);
        v.d7S4.setRow(5.0f * R2);
        v.d7Gain2 = QLZarShapeSection::gain(R);
        v.d7Gain4 = QLZarShapeSection::gain(R2);
        break;
    case 8:
    case 10:
    case 15:
        v.d7ResoScale = 0.95f * q;
        break;
    case 11:
        vowelLevel(v.d11S1, v.d11Gain1, 0.995f * q);
        break;
    case 12:
        vowelLevel(v.d12S1, v.d12Gain1, 0.999f * q);
        break;
    case 13:
        vowelLevels(v.d13S1, v.d13Gain1, v.d13S2, v.d13Gain2, 0.999f * q);
        break;
    case 16:
        R = 0.98f * q;
        v.d16S1.setRow(10.0f * R);
        v.d16S2.setRow(10.0f * (0.72f * R));
        v.d16S3.setRow(10.0f * (0.5f * R));
        v.d16Gain1 = QLZarShapeSection::gain(R);
        v.d16Gain2 = QLZarShapeSection::gain(0.72f * R);
        v.d16Gain3 = QLZarShapeSection::gain(0.5f * R);
        v.d16Spread = (1.0f - R) * 6.0f;
        break;
    case 17:
        vowelLevels(v.d17S1, v.d17Gain1, v.d17S2, v.d17Gain2, 0.98f * q);
        break;
    case 18:
        vowelLevels(v.d18S1, v.d18Gain1, v.d18S2, v.d18Gain2, 0.98f * q);
        break;
    case 19:
        vowelLevel(v.d19S1, v.d19Gain1, 0.98f * q);
        break;
    case 20:
        vowelLevel(v.d20S1, v.d20Gain1, 0.995f * q);
        break;
    case 21:
        v.vcombFeedback = resonanceInputs.feedback;
        break;
    default:
        break;
    }
}
