#pragma once
// The plug-in's filter section: the normal bank (one cutoff and resonance for both
// channels) and the vowel bank (two formant filters per channel), each with the 22 filter
// types, their coefficient records, the vowel front end, the 1 ms fades on a change of
// type or bank, and the per-sample bank step.
//
// The object lives inside the plug-in object and works on its fields through env
// (attach): the DSP set-up values, cutoffPos / resoSmooth / vowel positions, the vowel
// morph glide, the output taps of the oversampled types, the comb delay lines, the
// selections and fade counters, filterInL/R and the output fields.
//
// Control tick (audio thread): cutoffStage and resonanceStage while the cutoff or the
// resonance smoother moves, normalTick / vowelTick every tick for the active bank.
// Per sample (audio thread): processSample. Neither allocates, locks or does I/O; one
// switch on the type per sample, direct calls only.
#include "plugin/engine/QLZarFilterCoeffs.h"
#include "plugin/engine/QLZarFilterKit.h"
#include "plugin/engine/QLZarFilterTypes0to14.h"
#include "plugin/engine/QLZarFilterTypes15to21.h"

// The 22 types of one bank, each with its own state.
struct QLZarBankTypes {
    QLZarType0 t0;
    QLZarType1 t1;
    QLZarType2 t2;
    QLZarType3 t3;
    QLZarType4 t4;
    QLZarType5 t5;
    QLZarType6 t6;
    QLZarType7 t7;
    QLZarType8 t8;
    QLZarType9 t9;
    QLZarType10 t10;
    QLZarType11 t11;
    QLZarType12 t12;
    QLZarType13 t13;
    QLZarType14 t14;
    QLZarType15 t15;
    QLZarType16 t16;
    QLZarType17 t17;
    QLZarType18 t18;
    QLZarType19 t19;
    QLZarType20 t20;
    QLZarType21 t21;
};

class QLZarFilterBank {
public:
    static constexpr int kTypes = 22;

    QLZarFilterBank() = default;
    QLZarFilterBank(const QLZarFilterBank&) = delete;
    QLZarFilterBank& operator=(const QLZarFilterBank&) = delete;

    // Points the bank at the plug-in object's fields and wires the output taps of the
    // oversampled types and the comb lines. Call once the object's pointers are set up.
    void attach(QLZarEngineState* state, QLZarDispatchState* selection, const QLSystemInfo* timeBase);

    // --- control tick ---
    // Normal bank, cutoff-dependent half of every type's record, from state->cutoffPos.
    void cutoffStage();
    // Resonance-dependent fields of both banks, from state->resoSmooth.
    void resonanceStage();
    // Normal-bank housekeeping for the selected type (comb glide). Returns the output-switch
    // parameter id to set to oversampleOn (its synced copy was just updated), or -1.
    int normalTick(int type);
    // Vowel front end, the selected type's coefficient step and its output-switch sync;
    // returns a parameter id to set to oversampleOn, or -1.
    int vowelTick(int type);

    // --- per sample ---
    // One step of the selected bank and type from filterInL/R to filterOutL/R, with the
    // type and bank fades.
    void processSample();

    // One step of a type alone: false (outputs untouched) for a type outside 0..21.
    bool processNormal(int type, QLLane in, float& outL, float& outR);
    bool processVowel(int type, QLLane in, float& outL, float& outR);

    // Shaped resonance q of the last resonance stage and the formants of the last vowel tick.
    float shapedReso = 0.0f;
    float formantF1 = 0.0f, formantF2 = 0.0f;

    QLZarFilterEnv env;
    QLZarNormalCoeffs normal;
    QLZarVowelCoeffs vowel;
    QLZarBankTypes normalTypes;
    QLZarBankTypes vowelTypes;

private:
    void loadNormalAll();
    void vowelFrontEnd();
};
