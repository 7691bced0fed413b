#pragma once
// The plug-in's filter section: the normal bank (one cutoff and resonance for both
// channels) and the vowel bank (two formant filters per channel), each with the 22 filter
// types, their coefficient records, the vowel front end, the 1 ms fades on a change of
// type or bank, and the per-sample bank step.
//
// The bank works on the records its owner (the plug-in object) holds and fills, through
// env (attach): QLZarFilterState with the DSP set-up values, cutoffPos / resoSmooth /
// vowel positions, the vowel morph glide, the output taps of the oversampled types, the
// comb delay lines, filterInL/R and the output fields; QLZarFilterSelection with the fade
// counters and the output-tap switches.
//
// Control tick (audio thread): cutoffStage and resonanceStage while the cutoff or the
// resonance smoother moves, normalTick / vowelTick every tick for the active bank. The
// stages compute the normal bank's records of the type that is heard; prepareNormal
// brings a type selected later up to date before it is heard (no allocation).
// Per sample (audio thread): processSample. Neither allocates, locks or does I/O; one
// switch on the type per sample, direct calls only.
#include <cstdint>

#include "plugin/dsp/QLZarFilterCoeffs.h"
#include "plugin/dsp/QLZarFilterKit.h"
#include "plugin/dsp/QLZarFilterTypes0to14.h"
#include "plugin/dsp/QLZarFilterTypes15to21.h"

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

// Both banks run a type through this one switch (the only one per sample).
template <typename F>
QLZAR_INLINE bool qlZarDispatchType(QLZarBankTypes& t, int type, F&& f)
{
    switch (type) {
    case 0: f(t.t0); return true;
    case 1: f(t.t1); return true;
    case 2: f(t.t2); return true;
    case 3: f(t.t3); return true;
    case 4: f(t.t4); return true;
    case 5: f(t.t5); return true;
    case 6: f(t.t6); return true;
    case 7: f(t.t7); return true;
    case 8: f(t.t8); return true;
    case 9: f(t.t9); return true;
    case 10: f(t.t10); return true;
    case 11: f(t.t11); return true;
    case 12: f(t.t12); return true;
    case 13: f(t.t13); return true;
    case 14: f(t.t14); return true;
    case 15: f(t.t15); return true;
    case 16: f(t.t16); return true;
    case 17: f(t.t17); return true;
    case 18: f(t.t18); return true;
    case 19: f(t.t19); return true;
    case 20: f(t.t20); return true;
    case 21: f(t.t21); return true;
    default: return false;
    }
}

class QLZarFilterBank {
public:
    static constexpr int kTypes = 22;
    // The stages' heardType: every type of the normal bank, or none of them.
    static constexpr int kAllTypes = -2;
    static constexpr int kNoType = -1;

    QLZarFilterBank() = default;
    QLZarFilterBank(const QLZarFilterBank&) = delete;
    QLZarFilterBank& operator=(const QLZarFilterBank&) = delete;

    // Points the bank at its owner's records and wires the output taps of the oversampled
    // types and the comb lines. Call once the records' pointers are set up.
    void attach(QLZarFilterState* state, QLZarFilterSelection* selection, const QLSystemInfo* timeBase);

    // --- control tick ---
    // Normal bank, cutoff-dependent half of the records, from state->cutoffPos: of the type
    // heardType (kNoType: none, kAllTypes: all 22); the others remember that they are behind.
    void cutoffStage(int heardType = kAllTypes);
    // Resonance-dependent fields of both banks, from state->resoSmooth: the normal bank's
    // records of heardType as above; with kAllTypes also the vowel bank's rows and gains of
    // every type, else each vowel type's are brought up to date when it next takes its
    // coefficients (vowelTick).
    void resonanceStage(int heardType = kAllTypes);
    // Before a type of the normal bank is heard: its record and coefficients as the last
    // stages would have left them (nothing to do when they are current).
    QLZAR_INLINE void prepareNormal(int type)
    {
        if (type >= 0 && type < kTypes && !(normalStages[type] == stagesRun))
            refreshNormal(type);
    }
    // Before a type of the vowel bank takes its coefficients: its rows and gains as the
    // last resonance stage would have left them.
    QLZAR_INLINE void prepareVowel(int type)
    {
        if (type >= 0 && type < kTypes && vowelRowsDone[type] != stagesRun.resonance) {
            vowelRows(type);
            vowelRowsDone[type] = stagesRun.resonance;
        }
    }
    // Normal-bank housekeeping for the selected type (its record, the comb glide). Returns
    // the output-switch parameter id to set to oversampleOn (its synced copy was just
    // updated), or -1.
    int normalTick(int type);
    // Vowel front end, the selected type's coefficient step and its output-switch sync;
    // returns a parameter id to set to oversampleOn, or -1.
    int vowelTick(int type);

    // --- per sample ---
    // One step of bank (0 normal, 1 vowel) and its type from filterInL/R to filterOutL/R,
    // with the type and bank fades when kFades (without, their counters stay as they are).
    template <bool kFades>
    void processSample(int bank, int type);
    // A run of n samples with no fade pending: the input pairs in[i] give the section's
    // outputs out[i] (neither may overlap the other), and the signal fields of the state
    // record are left as n calls of processSample<false> leave them.
    QLZAR_INLINE void processRun(int bank, int type, const float* inL, const float* inR, float* outL, float* outR,
                                 int n);
    // The same run with its samples driven by other work: driver(step) must call step(i)
    // once for each i from 0 to n - 1 in order, with in[i] ready at that call (the driver
    // may be writing in[] as it goes). A bank or type that does not run gets a step that
    // does nothing.
    template <class Driver>
    QLZAR_INLINE void processRunDriven(int bank, int type, const float* inL, const float* inR, float* outL,
                                       float* outR, int n, Driver&& driver);

    // After a type's output went non-finite: its registers (and the comb's delay lines)
    // start again from zero with the bank's current coefficients; what attach() wired
    // stays. Audio thread, on that fault only; allocates nothing.
    void clearType(int bank, int type);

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
    // How many cutoff and resonance stages have run, and what a type's record has seen.
    struct TypeStages {
        uint64_t cutoff = 0, resonance = 0;
        bool operator==(const TypeStages& o) const { return cutoff == o.cutoff && resonance == o.resonance; }
    };
    // What the last stages computed from: the cutoff frequency and the set-up values the
    // cutoff half reads; the shaped resonance, comb feedback and the rate the resonance
    // half's LP 48 columns read.
    struct CutoffInputs {
        float F = 0.0f;
        float twentyOverRate = 0.0f, twentyOverOsr = 0.0f, invTwoOsr = 0.0f, twoPiB = 0.0f;
        float halfOverRate = 0.0f, minusTwoPi = 0.0f, osrFifth = 0.0f, invOsr = 0.0f;
        float noteFreq13 = 0.0f, noteFreq114 = 0.0f, tenOverRate = 0.0f, sampleRate = 0.0f;
    };
    struct ResonanceInputs {
        float q = 0.0f, feedback = 0.0f, twentyOverRate = 0.0f;
    };

    void cutoffHalf(int type);
    void resonanceHalf(int type);
    void refreshNormal(int type);
    void refreshHeard(int heardType);
    void vowelFrontEnd();
    // The vowel bank's resonance fields that type reads, from the last resonance stage.
    void vowelRows(int type);

    CutoffInputs cutoffInputs;
    ResonanceInputs resonanceInputs;
    TypeStages stagesRun;
    TypeStages normalStages[kTypes];
    uint64_t vowelRowsDone[kTypes] = {};  // resonance stages seen by each vowel type's rows
    bool cutoffLast = false;  // the cutoff stage ran after the resonance stage
};

// ---- per sample, inline so that the audio callback's loop sees the whole step

QLZAR_INLINE bool QLZarFilterBank::processNormal(int type, QLLane in, float& outL, float& outR)
{
    QLLane y = laneZero();
    if (!qlZarDispatchType(normalTypes, type, [&](auto& t) QLZAR_LAMBDA_INLINE { y = t.process(in, env); }))
        return false;
    outL = laneGet(y, 0);
    outR = laneGet(y, 1);
    return true;
}

QLZAR_INLINE bool QLZarFilterBank::processVowel(int type, QLLane in, float& outL, float& outR)
{
    QLLane y = laneZero();
    if (!qlZarDispatchType(vowelTypes, type, [&](auto& t) QLZAR_LAMBDA_INLINE { y = t.process(in, env); }))
        return false;
    outL = laneGet(y, 0) + laneGet(y, 2);
    outR = laneGet(y, 1) + laneGet(y, 3);
    return true;
}

template <bool kFades>
QLZAR_INLINE void QLZarFilterBank::processSample(int bank, int type)
{
    QLZarFilterState& s = *env.state;
    QLZarFilterSelection& d = *env.selection;
    const float msr = env.timeBase->samplesPerMs;
    const QLLane in = laneStereo(s.filterInL, s.filterInR);
    if (bank == 0) {
        processNormal(type, in, s.normalFilterOutL, s.normalFilterOutR);
        if (kFades && d.normalTypeFadeCount > 0) {
            const float w = (float)(--d.normalTypeFadeCount) / msr;
            s.normalFilterOutL += w * (d.normalTypeFadeHeldL - s.normalFilterOutL);
            s.normalFilterOutR += w * (d.normalTypeFadeHeldR - s.normalFilterOutR);
        }
        s.filterOutL = s.normalFilterOutL;
        s.filterOutR = s.normalFilterOutR;
    } else if (bank == 1) {
        processVowel(type, in, s.vowelFilterOutL, s.vowelFilterOutR);
        if (kFades && d.vowelTypeFadeCount > 0) {
            const float w = (float)(--d.vowelTypeFadeCount) / msr;
            s.vowelFilterOutL += w * (d.vowelTypeFadeHeldL - s.vowelFilterOutL);
            s.vowelFilterOutR += w * (d.vowelTypeFadeHeldR - s.vowelFilterOutR);
        }
        s.filterOutL = 0.6f * s.vowelFilterOutL;
        s.filterOutR = 0.6f * s.vowelFilterOutR;
    }
    if (kFades && d.vowelModeFadeCount > 0) {
        const float w = (float)(--d.vowelModeFadeCount) / msr;
        s.filterOutL += w * (d.vowelModeFadeHeldL - s.filterOutL);
        s.filterOutR += w * (d.vowelModeFadeHeldR - s.filterOutR);
    }
}

template <class Driver>
QLZAR_INLINE void QLZarFilterBank::processRunDriven(int bank, int type, const float* inL, const float* inR,
                                                    float* outL, float* outR, int n, Driver&& driver)
{
    if (n <= 0)
        return;
    QLZarFilterState& s = *env.state;
    auto idle = [](int) QLZAR_LAMBDA_INLINE {};
    // The type is chosen once for the run; a type outside 0..21 leaves the bank's output
    // pair as it was.
    if (bank == 0) {
        const bool ran = qlZarDispatchType(normalTypes, type, [&](auto& t) QLZAR_LAMBDA_INLINE {
            driver([&](int i) QLZAR_LAMBDA_INLINE {
                const QLLane y = t.process(laneStereo(inL[i], inR[i]), env);
                outL[i] = laneGet(y, 0);
                outR[i] = laneGet(y, 1);
            });
            s.normalFilterOutL = outL[n - 1];
            s.normalFilterOutR = outR[n - 1];
        });
        if (!ran) {
            driver(idle);
            for (int i = 0; i < n; ++i) {
                outL[i] = s.normalFilterOutL;
                outR[i] = s.normalFilterOutR;
            }
        }
        s.filterOutL = s.normalFilterOutL;
        s.filterOutR = s.normalFilterOutR;
    } else if (bank == 1) {
        const bool ran = qlZarDispatchType(vowelTypes, type, [&](auto& t) QLZAR_LAMBDA_INLINE {
            float vL = 0.0f, vR = 0.0f;
            driver([&](int i) QLZAR_LAMBDA_INLINE {
                const QLLane y = t.process(laneStereo(inL[i], inR[i]), env);
                vL = laneGet(y, 0) + laneGet(y, 2);
                vR = laneGet(y, 1) + laneGet(y, 3);
                outL[i] = 0.6f * vL;
                outR[i] = 0.6f * vR;
            });
            s.vowelFilterOutL = vL;
            s.vowelFilterOutR = vR;
        });
        if (!ran)
            driver(idle);
        s.filterOutL = 0.6f * s.vowelFilterOutL;
        s.filterOutR = 0.6f * s.vowelFilterOutR;
        if (!ran)
            for (int i = 0; i < n; ++i) {
                outL[i] = s.filterOutL;
                outR[i] = s.filterOutR;
            }
    } else {
        driver(idle);
        for (int i = 0; i < n; ++i) {
            outL[i] = s.filterOutL;
            outR[i] = s.filterOutR;
        }
    }
    s.filterInL = inL[n - 1];
    s.filterInR = inR[n - 1];
}

QLZAR_INLINE void QLZarFilterBank::processRun(int bank, int type, const float* __restrict inL,
                                              const float* __restrict inR, float* __restrict outL,
                                              float* __restrict outR, int n)
{
    processRunDriven(bank, type, inL, inR, outL, outR, n, [n](auto&& step) QLZAR_LAMBDA_INLINE {
        for (int i = 0; i < n; ++i)
            step(i);
    });
}
