// The normal bank's cutoff stage and the resonance stage of both banks. They run in a
// control tick only while the cutoff or the resonance smoother moves.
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

}  // namespace

void QLZarFilterBank::cutoffStage()
{
    const QLZarFilterState& s = *env.state;
    const QLSystemInfo& si = *env.timeBase;
    QLZarNormalCoeffs& n = normal;
    const float F = qlZarNoteFreq(si, 66.0f + 96.0f * s.cutoffPos);
    const float xr = F * s.twentyOverRate;
    const float xo = F * s.twentyOverOsr;

    clampedColumn(n.c0S1, xr);
    clampedColumn(n.c1S1, xo);
    clampedColumn(n.c2S1, xr);
    sharedColumn(n.c2S2, n.c2S1);

    const QLZarSineTuning st = QLZarSineTuning::compute(F * s.invTwoOsr, true, s.twoPiB);
    n.c3SinComp = st.sinComp;
    n.c3SinCoef = st.sinCoef;
    n.c3WarpA = st.warpA;
    n.c3WarpB = st.warpB;
    n.c3Damp = st.warpB * n.resoScale98;

    clampedColumn(n.c4S1, xr);
    clampedColumn(n.c5S1, xr);
    sharedColumn(n.c5S2, n.c5S1);
    clampedColumn(n.c6S1, xo);
    sharedColumn(n.c6S2, n.c6S1);
    clampedColumn(n.c7S1, xr);
    sharedColumn(n.c7S2, n.c7S1);
    sharedColumn(n.c7S3, n.c7S1);
    sharedColumn(n.c7S4, n.c7S1);

    const QLZarPoleTuning pt = QLZarPoleTuning::compute(F * s.halfOverRate, s.minusTwoPi);
    n.c8OneMinusP = pt.oneMinusP;
    n.c8Gain = pt.gain;
    n.c8M = pt.m;
    n.c8MQuarter = pt.mQuarter;
    n.c8Damp = n.resoScale95 * pt.m;

    n.c9SinComp = st.sinComp;
    n.c9SinCoef = st.sinCoef;
    n.c9WarpB = st.warpB;
    n.c9Damp = st.warpB * n.resoScale98;

    const QLZarNotchTuning nt = QLZarNotchTuning::compute((F > s.osrFifth ? s.osrFifth : F) * s.invOsr);
    n.c10OneMinusP = nt.oneMinusP;
    n.c10N = nt.n;
    n.c10Damp = nt.n * n.resoScale95;

    clampedColumn(n.c11S1, xr);
    clampedColumn(n.c12S1, xo);
    clampedColumn(n.c13S1, xr);
    sharedColumn(n.c13S2, n.c13S1);

    n.c14SinComp = st.sinComp;
    n.c14SinCoef = st.sinCoef;
    n.c14WarpA = st.warpA;
    n.c14WarpB = st.warpB;
    n.c14Damp = st.warpB * n.resoScale995;

    n.c15OneMinusP = pt.oneMinusP;
    n.c15Gain = pt.gain;
    n.c15M = pt.m;
    n.c15MQuarter = pt.mQuarter;
    n.c15Damp = n.resoScale95 * pt.m;

    // LP 48: three sections placed lp48Spread semitones around the limited cutoff.
    float fc = F;
    if (fc < s.noteFreq13)
        fc = s.noteFreq13;
    if (fc > s.noteFreq114)
        fc = s.noteFreq114;
    n.lp48Note = qlZarNoteNumber(fc);
    clampedColumn(n.c16S1, qlZarNoteFreq(si, (n.lp48Note + 36.0f) - n.lp48Spread) * s.twentyOverRate);
    clampedColumn(n.c16S2, qlZarNoteFreq(si, (n.lp48Note + 36.0f) + n.lp48Spread) * s.twentyOverRate);
    sharedColumn(n.c16S3, n.c16S2);

    clampedColumn(n.c17S1, xr);
    sharedColumn(n.c17S2, n.c17S1);
    clampedColumn(n.c18S1, xr);
    sharedColumn(n.c18S2, n.c18S1);

    const float f2 = F + F;
    clampedColumn(n.c19S1, (f2 < 16000.0f ? f2 : 16000.0f) * s.twentyOverRate);
    n.c19S2.copyRow(n.c19S1);
    n.c19S2.setColumn(F * s.tenOverRate);
    n.c19S2.interpolate();

    // Comb: S1 falls and S2 rises as the cutoff rises.
    const float note = qlZarNoteNumber(F);
    n.c20S1.setColumn(qlZarNoteFreq(si, 66.0f + 44.0f * (1.0f - note * 0.00826446246f)) * s.twentyOverRate);
    n.c20S1.interpolate();
    n.c20S2.copyRow(n.c20S1);
    clampedColumn(n.c20S2, qlZarNoteFreq(si, 66.0f + (90.0f * note) * 0.00826446246f) * s.twentyOverRate);

    n.combDelayTarget = si.sampleRate / (F + F) - 1.0f;

    loadNormalAll();
}

void QLZarFilterBank::resonanceStage()
{
    const QLZarFilterState& s = *env.state;
    const QLSystemInfo& si = *env.timeBase;
    const float r = s.resoSmooth;
    const float q = qlZarShapedReso(r);
    shapedReso = q;
    const float feedback = qlZarCombFeedback(r, s.combDenomFloor, s.minusTwoPiB);

    QLZarNormalCoeffs& n = normal;
    float R = 0.999f * q;
    row(n.c0S1, 10.0f * R);
    n.c0Gain1 = QLZarShapeSection::gain(R);
    row(n.c1S1, 10.0f * R);
    n.c1Gain1 = QLZarShapeSection::gain(R);
    float R2 = 0.7f * R;
    row(n.c2S1, 10.0f * R);
    row(n.c2S2, 10.0f * R2);
    n.c2Gain1 = QLZarShapeSection::gain(R);
    n.c2Gain2 = QLZarShapeSection::gain(R2);
    n.resoScale98 = 0.98f * q;
    n.c3Damp = n.resoScale98 * n.c3WarpB;
    row(n.c4S1, 10.0f * R);
    n.c4Gain1 = QLZarShapeSection::gain(R);
    row(n.c5S1, 10.0f * R);
    row(n.c5S2, 5.0f * R);
    n.c5Gain2 = QLZarShapeSection::gain(R);
    n.resoScale995 = 0.995f * q;
    R = n.resoScale995;
    row(n.c6S1, 10.0f * R);
    row(n.c6S2, 5.0f * R);
    n.c6Gain2 = QLZarShapeSection::gain(R);
    n.resoScale95 = 0.95f * q;
    R = n.resoScale95;
    R2 = 0.7f * R;
    row(n.c7S1, 10.0f * R);
    row(n.c7S2, 5.0f * R);
    row(n.c7S3, 10.0f * R2);
    row(n.c7S4, 5.0f * R2);
    n.c7Gain2 = QLZarShapeSection::gain(R);
    n.c7Gain4 = QLZarShapeSection::gain(R2);
    n.c8Damp = n.resoScale95 * n.c8M;
    n.c9Damp = n.resoScale98 * n.c9WarpB;
    n.c10Damp = n.resoScale95 * n.c10N;
    R = 0.995f * q;
    row(n.c11S1, 10.0f * R);
    n.c11Gain1 = QLZarShapeSection::gain(R);
    R = 0.999f * q;
    row(n.c12S1, 10.0f * R);
    n.c12Gain1 = QLZarShapeSection::gain(R);
    R2 = 0.7f * R;
    row(n.c13S1, 10.0f * R);
    row(n.c13S2, 10.0f * R2);
    n.c13Gain1 = QLZarShapeSection::gain(R);
    n.c13Gain2 = QLZarShapeSection::gain(R2);
    n.c14Damp = n.resoScale995 * n.c14WarpB;
    n.c15Damp = n.resoScale95 * n.c15M;

    R = 0.98f * q;
    n.c16S1.setRow(10.0f * R);
    n.c16S2.setRow(10.0f * (0.72f * R));
    n.c16S3.setRow(10.0f * (0.5f * R));
    n.c16Gain1 = QLZarShapeSection::gain(R);
    n.c16Gain2 = QLZarShapeSection::gain(0.72f * R);
    n.c16Gain3 = QLZarShapeSection::gain(0.5f * R);
    n.lp48Spread = (1.0f - n.resoScale98) * 6.0f;
    n.c16S1.setColumnClamped(qlZarNoteFreq(si, (n.lp48Note + 36.0f) - n.lp48Spread) * s.twentyOverRate);
    n.c16S2.setColumnClamped(qlZarNoteFreq(si, (n.lp48Note + 36.0f) + n.lp48Spread) * s.twentyOverRate);
    n.c16S3.copyColumn(n.c16S2);
    n.c16S1.interpolate();
    n.c16S2.interpolate();
    n.c16S3.interpolate();

    R2 = 0.7f * R;
    row(n.c17S1, 10.0f * R);
    row(n.c17S2, 10.0f * R2);
    n.c17Gain1 = QLZarShapeSection::gain(R);
    n.c17Gain2 = QLZarShapeSection::gain(R2);
    row(n.c18S1, 10.0f * R);
    row(n.c18S2, 10.0f * R2);
    n.c18Gain1 = QLZarShapeSection::gain(R);
    n.c18Gain2 = QLZarShapeSection::gain(R2);
    row(n.c19S1, 10.0f * R);
    n.c19S2.copyRow(n.c19S1);
    n.c19S2.interpolate();
    n.c19Gain1 = QLZarShapeSection::gain(R);
    R = 0.995f * q;
    row(n.c20S1, 10.0f * R);
    n.c20S2.copyRow(n.c20S1);
    n.c20S2.interpolate();
    n.c20Gain1 = QLZarShapeSection::gain(R);
    n.combFeedback = feedback;

    // The vowel bank's rows and gains; its columns are formed per tick.
    QLZarVowelCoeffs& v = vowel;
    R = 0.999f * q;
    R2 = 0.7f * R;
    v.d0S1.setRow(10.0f * R);
    v.d0Gain1 = QLZarShapeSection::gain(R);
    v.d1S1.setRow(10.0f * R);
    v.d1Gain1 = QLZarShapeSection::gain(R);
    v.d2S1.setRow(10.0f * R);
    v.d2S2.setRow(10.0f * R2);
    v.d2Gain1 = QLZarShapeSection::gain(R);
    v.d2Gain2 = QLZarShapeSection::gain(R2);
    v.d3ResoScale = 0.98f * q;
    v.d4S1.setRow(10.0f * R);
    v.d4Gain1 = QLZarShapeSection::gain(R);
    v.d5S1.setRow(10.0f * R);
    v.d5S2.setRow(5.0f * R);
    v.d5Gain2 = QLZarShapeSection::gain(R);
    R = 0.995f * q;
    v.d6S1.setRow(10.0f * R);
    v.d6S2.setRow(5.0f * R);
    v.d6Gain2 = QLZarShapeSection::gain(R);
    v.d6ResoScale = R;
    R = 0.95f * q;
    R2 = 0.7f * R;
    v.d7S1.setRow(10.0f * R);
    v.d7S2.setRow(5.0f * R);
    v.d7S3.setRow(10.0f * R2);
    v.d7S4.setRow(5.0f * R2);
    v.d7Gain2 = QLZarShapeSection::gain(R);
    v.d7Gain4 = QLZarShapeSection::gain(R2);
    v.d7ResoScale = R;
    R = 0.995f * q;
    v.d11S1.setRow(10.0f * R);
    v.d11Gain1 = QLZarShapeSection::gain(R);
    R = 0.999f * q;
    R2 = 0.7f * R;
    v.d12S1.setRow(10.0f * R);
    v.d12Gain1 = QLZarShapeSection::gain(R);
    v.d13S1.setRow(10.0f * R);
    v.d13S2.setRow(10.0f * R2);
    v.d13Gain1 = QLZarShapeSection::gain(R);
    v.d13Gain2 = QLZarShapeSection::gain(R2);
    R = 0.98f * q;
    R2 = 0.7f * R;
    v.d16S1.setRow(10.0f * R);
    v.d16S2.setRow(10.0f * (0.72f * R));
    v.d16S3.setRow(10.0f * (0.5f * R));
    v.d16Gain1 = QLZarShapeSection::gain(R);
    v.d16Gain2 = QLZarShapeSection::gain(0.72f * R);
    v.d16Gain3 = QLZarShapeSection::gain(0.5f * R);
    v.d16Spread = (1.0f - R) * 6.0f;
    v.d17S1.setRow(10.0f * R);
    v.d17S2.setRow(10.0f * R2);
    v.d17Gain1 = QLZarShapeSection::gain(R);
    v.d17Gain2 = QLZarShapeSection::gain(R2);
    v.d18S1.setRow(10.0f * R);
    v.d18S2.setRow(10.0f * R2);
    v.d18Gain1 = QLZarShapeSection::gain(R);
    v.d18Gain2 = QLZarShapeSection::gain(R2);
    v.d19S1.setRow(10.0f * R);
    v.d19Gain1 = QLZarShapeSection::gain(R);
    R = 0.995f * q;
    v.d20S1.setRow(10.0f * R);
    v.d20Gain1 = QLZarShapeSection::gain(R);
    v.vcombFeedback = feedback;

    loadNormalAll();
}
