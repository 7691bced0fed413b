#pragma once
// Coefficient records of the two filter banks, as the control tick leaves them.
//
// QLZarNormalCoeffs: the normal bank's scalar record of every type; the cutoff stage
// writes the cutoff-dependent half (columns, sine-tuned, exponential-pole and notch sets,
// LP 48 and comb positions, comb delay target), the resonance stage the rest (rows,
// gains, damping scalars, LP 48 spread, comb feedback). Section `cNSk` holds its
// frequency coefficient in `.A` and its damping coefficient in `.B`.
//
// QLZarVowelCoeffs: what the resonance stage leaves for the vowel bank's per-tick
// coefficient steps: the row fields of every section (`dNSk`, only the row fields are
// meaningful), the input gains and the resonance scalars. The fields a type reads are
// current whenever its coefficient step runs (the bank computes them for that type).
//
// Plain data; written and read on the audio thread at the control tick.
#include "plugin/dsp/QLZarShapeSection.h"

struct QLZarNormalCoeffs {
    // Resonance scalars: 0.98 q, 0.995 q and 0.95 q.
    float resoScale98 = 0.0f, resoScale995 = 0.0f, resoScale95 = 0.0f;

    QLZarShapeSection c0S1;
    float c0Gain1 = 0.0f;
    QLZarShapeSection c1S1;
    float c1Gain1 = 0.0f;
    QLZarShapeSection c2S1, c2S2;
    float c2Gain1 = 0.0f, c2Gain2 = 0.0f;
    // sine-tuned set
    float c3SinComp = 0.0f, c3SinCoef = 0.0f, c3WarpA = 0.0f, c3WarpB = 0.0f, c3Damp = 0.0f;
    QLZarShapeSection c4S1;
    float c4Gain1 = 0.0f;
    QLZarShapeSection c5S1, c5S2;
    float c5Gain2 = 0.0f;
    QLZarShapeSection c6S1, c6S2;
    float c6Gain2 = 0.0f;
    QLZarShapeSection c7S1, c7S2, c7S3, c7S4;
    float c7Gain2 = 0.0f, c7Gain4 = 0.0f;
    // exponential-pole set
    float c8OneMinusP = 0.0f, c8Gain = 0.0f, c8M = 0.0f, c8MQuarter = 0.0f, c8Damp = 0.0f;
    float c9SinComp = 0.0f, c9SinCoef = 0.0f, c9WarpB = 0.0f, c9Damp = 0.0f;
    // notch set
    float c10OneMinusP = 0.0f, c10N = 0.0f, c10Damp = 0.0f;
    QLZarShapeSection c11S1;
    float c11Gain1 = 0.0f;
    QLZarShapeSection c12S1;
    float c12Gain1 = 0.0f;
    QLZarShapeSection c13S1, c13S2;
    float c13Gain1 = 0.0f, c13Gain2 = 0.0f;
    float c14SinComp = 0.0f, c14SinCoef = 0.0f, c14WarpA = 0.0f, c14WarpB = 0.0f, c14Damp = 0.0f;
    float c15OneMinusP = 0.0f, c15Gain = 0.0f, c15M = 0.0f, c15MQuarter = 0.0f, c15Damp = 0.0f;
    QLZarShapeSection c16S1, c16S2, c16S3;
    float c16Gain1 = 0.0f, c16Gain2 = 0.0f, c16Gain3 = 0.0f;
    float lp48Note = 0.0f;    // note number of the limited cutoff
    float lp48Spread = 0.0f;  // semitones between the sections and the cutoff
    QLZarShapeSection c17S1, c17S2;
    float c17Gain1 = 0.0f, c17Gain2 = 0.0f;
    QLZarShapeSection c18S1, c18S2;
    float c18Gain1 = 0.0f, c18Gain2 = 0.0f;
    QLZarShapeSection c19S1, c19S2;
    float c19Gain1 = 0.0f;
    QLZarShapeSection c20S1, c20S2;
    float c20Gain1 = 0.0f;
    float combDelayTarget = 0.0f;  // comb delay in samples for the cutoff
    float combFeedback = 0.0f;     // comb feedback factor, <= 0
};

struct QLZarVowelCoeffs {
    QLZarShapeSection d0S1;
    float d0Gain1 = 0.0f;
    QLZarShapeSection d1S1;
    float d1Gain1 = 0.0f;
    QLZarShapeSection d2S1, d2S2;
    float d2Gain1 = 0.0f, d2Gain2 = 0.0f;
    float d3ResoScale = 0.0f;  // 0.98 q (types 3 and 9)
    QLZarShapeSection d4S1;
    float d4Gain1 = 0.0f;
    QLZarShapeSection d5S1, d5S2;
    float d5Gain2 = 0.0f;
    QLZarShapeSection d6S1, d6S2;
    float d6Gain2 = 0.0f;
    float d6ResoScale = 0.0f;  // 0.995 q (type 14)
    QLZarShapeSection d7S1, d7S2, d7S3, d7S4;
    float d7Gain2 = 0.0f, d7Gain4 = 0.0f;
    float d7ResoScale = 0.0f;  // 0.95 q (types 8, 10 and 15)
    QLZarShapeSection d11S1;
    float d11Gain1 = 0.0f;
    QLZarShapeSection d12S1;
    float d12Gain1 = 0.0f;
    QLZarShapeSection d13S1, d13S2;
    float d13Gain1 = 0.0f, d13Gain2 = 0.0f;
    QLZarShapeSection d16S1, d16S2, d16S3;
    float d16Gain1 = 0.0f, d16Gain2 = 0.0f, d16Gain3 = 0.0f;
    float d16Spread = 0.0f;
    QLZarShapeSection d17S1, d17S2;
    float d17Gain1 = 0.0f, d17Gain2 = 0.0f;
    QLZarShapeSection d18S1, d18S2;
    float d18Gain1 = 0.0f, d18Gain2 = 0.0f;
    QLZarShapeSection d19S1;
    float d19Gain1 = 0.0f;
    QLZarShapeSection d20S1;
    float d20Gain1 = 0.0f;
    float vcombFeedback = 0.0f;
};

// The vowel bank's per-tick coefficient of a section: the row fields the resonance stage
// left, the column of formant 1 for lanes 0 and 1 and of formant 2 for lanes 2 and 3.
// clamp limits the columns to 0 .. 4.9 (only where the type says so).
struct QLZarLaneSection {
    float a1 = 0.0f, b1 = 0.0f, a2 = 0.0f, b2 = 0.0f;

    void compute(const QLZarShapeSection& rows, float x1, float x2, bool clamp = false)
    {
        QLZarShapeSection s;
        s.copyRow(rows);
        if (clamp)
            s.setColumnClamped(x1);
        else
            s.setColumn(x1);
        s.interpolate();
        a1 = s.A;
        b1 = s.B;
        if (clamp)
            s.setColumnClamped(x2);
        else
            s.setColumn(x2);
        s.interpolate();
        a2 = s.A;
        b2 = s.B;
    }
};
