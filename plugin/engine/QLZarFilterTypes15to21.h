#pragma once
// Filter types 15 to 21 of the filter banks. Same calling convention as types 0 to 14
// (QLZarFilterTypes0to14.h): loadNormal / tickVowel / process, state zero at start and
// never reset.
//
// Type 21 in addition:
//   glideNormal(n, env)  normal bank, every control tick while type 21 is selected there:
//                        the 22 ms glide of the delay toward n.combDelayTarget and the
//                        per-sample increment (the glide fields combDelayGlide,
//                        combDelayGlideStep, combDelayGlideTarget, combDelayGlideCount
//                        live in the plug-in object, env.state);
//   lines / length       the four delay lines of its bank and their length (the bank
//                        wires combLinesA / combLengthA or combLinesB / combLengthB).
//
// The bodies below are placeholders (silence) until the types are written.
#include "plugin/engine/QLRegisteredBuffer.h"
#include "plugin/engine/QLZarFilterCoeffs.h"
#include "plugin/engine/QLZarFilterKit.h"

// "Lp 24S": saturating four-stage ladder, two sub-steps per sample.
struct QLZarType15 {
    void loadNormal(const QLZarNormalCoeffs&, const QLZarFilterEnv&) {}
    void tickVowel(const QLZarVowelCoeffs&, float, float, const QLZarFilterEnv&) {}
    QLLane process(QLLane, const QLZarFilterEnv&) { return laneZero(); }
};

// "LP 48"
struct QLZarType16 {
    void loadNormal(const QLZarNormalCoeffs&, const QLZarFilterEnv&) {}
    void tickVowel(const QLZarVowelCoeffs&, float, float, const QLZarFilterEnv&) {}
    QLLane process(QLLane, const QLZarFilterEnv&) { return laneZero(); }
};

// "Lp MG"
struct QLZarType17 {
    void loadNormal(const QLZarNormalCoeffs&, const QLZarFilterEnv&) {}
    void tickVowel(const QLZarVowelCoeffs&, float, float, const QLZarFilterEnv&) {}
    QLLane process(QLLane, const QLZarFilterEnv&) { return laneZero(); }
};

// "Lp MS"
struct QLZarType18 {
    void loadNormal(const QLZarNormalCoeffs&, const QLZarFilterEnv&) {}
    void tickVowel(const QLZarVowelCoeffs&, float, float, const QLZarFilterEnv&) {}
    QLLane process(QLLane, const QLZarFilterEnv&) { return laneZero(); }
};

// "LP 3-0-3"
struct QLZarType19 {
    void loadNormal(const QLZarNormalCoeffs&, const QLZarFilterEnv&) {}
    void tickVowel(const QLZarVowelCoeffs&, float, float, const QLZarFilterEnv&) {}
    QLLane process(QLLane, const QLZarFilterEnv&) { return laneZero(); }
};

// "Comb"
struct QLZarType20 {
    void loadNormal(const QLZarNormalCoeffs&, const QLZarFilterEnv&) {}
    void tickVowel(const QLZarVowelCoeffs&, float, float, const QLZarFilterEnv&) {}
    QLLane process(QLLane, const QLZarFilterEnv&) { return laneZero(); }
};

// "entry": feedback comb over the bank's four delay lines.
struct QLZarType21 {
    QLRegisteredBuffer* lines = nullptr;  // four lines, one per lane
    const int* length = nullptr;
    void loadNormal(const QLZarNormalCoeffs&, const QLZarFilterEnv&) {}
    void glideNormal(const QLZarNormalCoeffs&, const QLZarFilterEnv&) {}
    void tickVowel(const QLZarVowelCoeffs&, float, float, const QLZarFilterEnv&) {}
    QLLane process(QLLane, const QLZarFilterEnv&) { return laneZero(); }
};
