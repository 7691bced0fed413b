#pragma once
// The library's multi-type resonant stereo filter effect ("filter"): ten types of
// Chamberlin state-variable stages, a comb and sample-and-hold stages (normal mode),
// and ten vowel variants in which the cutoff control walks through nine vowels and each
// type runs at two formant frequencies. The cutoff glides over 24 ms, the resonance
// selects rows of the library's shape tables, and the wet share ramps per sample; every
// processed sample then passes a +-2 clamp and a parabolic soft clip. An input sample that
// is not finite is taken as silence; fully dry (a mix of 0 that has arrived) the block
// then passes by.
//
// Control side: setParameter renews the resonance half of every stage's table reading,
// clock (once per control period, before that period's samples) glides the cutoff,
// renews the cutoff half of every stage while it moves, and completes the damping and
// the second stages of the type (or variant) in force. blockprocess reads those
// coefficients; it completes the type in force itself only where a resonance, type or mode
// set since the clock has left a stage in force on a pair that would not settle.
//
// Switches: a stage whose f or q changed since its last block is a switch, kept by the
// library's rule (QLLib/effects/QLSwitchEnergy.h): the new pair may read more in the states
// than the old pair read only by what the stage's own decay earned since (a share of it,
// carried from switch to switch, with what a switch's fall gave back, up to a cap), so that
// no timing of moves pumps a stage; what passes that is scaled out of the states.
//
// Real time: blockprocess and clock allocate nothing, take no lock and call no library
// function. setParameter calls pow; update re-sizes the six delay lines (it allocates
// and must not overlap blockprocess). Not thread-safe: the owner serialises all calls.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/filters/QLChamberlinStage.h"
#include "QLLib/filters/QLFilterTables.h"

class QLSystemInfo;
class QLPowerSyncList;

class QLVYRFilter : public QLEffect {
public:
    // One stage's cached reading of the shape tables. The column half follows the stage's
    // tuning frequency (clock), the row half its resonance (setParameter); each renews
    // only its own half and reuses the other's stored results.
    struct CoeffLookup {
        float columnScale = 0.0f;  // 20 / sample rate: Hz to column position
        float columnPosition = 0.0f;
        float columnFloor = 0.0f;  // truncation of (columnPosition - 0.5)
        float columnIndex = 0.0f;  // columnFloor limited to 0..10
        float columnWeight = 0.0f;
        float columnWeightComplement = 0.0f;
        float rowPosition = 0.0f;
        float rowFloor = 0.0f;
        float rowWeight = 0.0f;
        float rowWeightComplement = 0.0f;
        float rowOffset = 0.0f;  // 11 * rowFloor
        int cell00 = 0;
        int cell10Clamped = 0;
        int cell11Clamped = 0;
        float weight00 = 0.0f, weight01 = 0.0f, weight10 = 0.0f, weight11 = 0.0f;
        float frequencySumTop = 0.0f;
        float frequencySumBottom = 0.0f;
        float frequencyCoeff = 0.0f;  // f
        float dampingSumTop = 0.0f;   // the lower row's damping terms
        float dampingCoeff = 0.0f;    // q

        // Column half for a tuning frequency in Hz; returns the column as worked out.
        FilterTableColumn setColumn(float hz, float scale);
        // Row half for a row position.
        void setRow(float position);
        // From the two halves: cells, weights, f and the lower row's damping.
        void readTop(const FilterTableEntry* freq, const FilterTableEntry* damp);
        // setColumn, then readTop.
        void setColumnAndRead(float hz, float scale, const FilterTableEntry* freq, const FilterTableEntry* damp);
        // setRow for a row already worked out for `position`; readTop too where `read`.
        void setRowAndRead(const FilterTableRow& r, float position, bool read, const FilterTableEntry* freq,
                           const FilterTableEntry* damp);
        // readTop from the halves given: a half just set is passed as worked out rather than
        // read back at once from the fields it was stored in, which stalls the loads.
        void readCells(float colIndex, float colWeight, float colWeightComplement, float rowOffs, float rowW,
                       float rowWComplement, const FilterTableEntry* freq, const FilterTableEntry* damp);
        // q: the lower row's damping plus the upper row's terms.
        void completeDamping(const FilterTableEntry* damp);
    };

    using SvfChannel = QLChamberlinStage;

    // What one stage channel last ran and what its decay has earned since (in nats of the
    // reading of its states), for the switch guard. A fresh channel ran (0, 0) and has
    // earned the most a stay earns.
    struct ChannelRun {
        float f = 0.0f;
        float q = 0.0f;
        double decay = 0.0;  // what the pair's free decay takes out a frame at least, in nats
        double credit = qlswitch::kMultiTypeMostCredit;
        QLStageQuadratic form;  // the pair's energy form, once `formed`
        bool formed = false;
    };

    // The energy forms and decays of the pairs stages were switched to of late, for the
    // switch guard (a pair of -1, -1 is none).
    struct PairForm {
        float f = -1.0f, q = -1.0f;
        QLStageQuadratic form;
        double decay = 0.0;
    };
    struct PairForms {
        static constexpr int kPairs = 8;
        PairForm pairs[kPairs];
        int next = 0;
    };

    // A state-variable stage; the mono stages of vowel variants 8 and 9 use `left` only.
    struct SvfStage {
        CoeffLookup lookup;
        SvfChannel left;
        SvfChannel right;
        ChannelRun leftRun;
        ChannelRun rightRun;
    };

    struct SampleHold {
        float holdRate = 0.0f;   // phase step per sample
        float holdPhase = 0.0f;  // 0..16
        float holdStep = 0.0f;   // integer part of the phase
        float heldL = 0.0f;
        float holdLastL = 0.0f;
        float heldR = 0.0f;
        float holdLastR = 0.0f;
    };

    // The damping low-pass inside a comb loop (about 6 kHz).
    struct CombDamping {
        float combDampTan = 0.0f;   // t
        float combDampNorm = 0.0f;  // 1 / (t + 1)
        float combDampPole = 0.0f;  // t - 1
    };

    // One stereo comb: its ring position, delay glide and loop states. The two lines it
    // writes are the QLDSPBuffer members of the filter.
    struct CombLine {
        unsigned int combWriteIndex = 0;
        unsigned int combLength = 0;  // 0 while a line is missing
        float combFrequency = 0.0f;   // the tuning, at least 45 Hz
        float combHalfPeriodMs = 0.0f;
        float combDelayTarget = 0.0f;  // half a period in samples
        float combDelay = 0.0f;        // in force, glided towards the target
        float combDelayStep = 0.0f;
        float combDelayGlideTarget = 0.0f;
        float combDelayTicks = 0.0f;
        float dampStateL = 0.0f, dampStateR = 0.0f;  // the loop low-pass's previous value
        float combReturnL = 0.0f, combReturnR = 0.0f;  // low-passed delayed signal, fed back
        float delayedL = 0.0f, delayedR = 0.0f;        // the last values read from the lines
    };

    QLVYRFilter(int id, QLSystemInfo& info, QLPowerSyncList* syncList);
    ~QLVYRFilter() override;
    QLVYRFilter(const QLVYRFilter&) = delete;
    QLVYRFilter& operator=(const QLVYRFilter&) = delete;

    void blockprocess(float* left, float* right, int frames) override;
    // 0 "cut", 1 "res", 2 "ft10", 3 "vm"; values are taken within 0..1 (NaN as 0); other
    // indices change nothing.
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool flag) override;
    bool needsClock() const override { return true; }
    // The cross-fade takes any finite share (its clamp follows); not a number is the
    // starting target 1, an infinity the values' reach.
    void setdrywet(float f) override { mixTarget = qlEffectValue(f, 1.0f); }
    void getParameterValueString(unsigned int, float, char*) override {}

    // The stages, hold records and lines, public so that owners, tests and benchmarks
    // can read coefficients and states.
    const FilterTableEntry* frequencyTable;
    const FilterTableEntry* dampingTable;
    int vowelVariant = 1;  // 0..9, vowel mode
    int filterType = 1;    // 0..9, normal mode
    int vowelMode = 0;     // 0 normal, 1 vowel
    float cutoffParam = 0.0f;
    float resonanceParam = 1.0f;

    float mixTarget = 1.0f;
    float mix = 0.0f;
    float mixStep = 0.0f;
    // Frames the wet and input-gain ramps still move for since the last clock: one control
    // period, after which a longer call holds them where they arrived.
    int rampFramesLeft = 0;

    float cutoffGlide = 0.0f;
    float cutoffGlideStep = 0.0f;
    float cutoffGlideTarget = 0.0f;
    float cutoffGlideTicks = 0.0f;
    float cutoffClamped = 0.0f;
    float cutoffShifted = 0.0f;
    float cutoffScaled = 0.0f;
    float cutoffHz = 0.0f;

    float resonanceCurved = 0.0f;   // res^0.84
    float resonanceScaled = 0.0f;   // 0.94 x that: the rows of normal mode
    float vowelResonanceCurved = 0.0f;
    float vowelResonanceScaled = 0.0f;  // 0.98 x: the rows of vowel mode

    FilterTableEntry inputGainTable[10];
    float inputGainPos = 0.0f;
    float inputGainTarget = 0.0f;
    float inputGain = 0.0f;  // applied to the input of types 0 to 3
    float inputGainStep = 0.0f;

    float formantValues[12];
    const float* formantListA[10];
    const float* formantListB[10];
    float vowelPosition = 0.0f;
    float formantA = 0.0f;
    float formantB = 0.0f;

    // Normal mode.
    SvfStage type0Stage, type1StageA, type1StageB, type2Stage, type3StageA, type3StageB, type4Stage,
        type5StageA, type5StageB, type7StageA, type7StageB, type8Stage, type9Stage;
    SampleHold type8Hold, type9Hold;
    float bandStopHighHz = 0.0f;
    float bandStopHighClamped = 0.0f;
    float bandStopLowHz = 0.0f;
    float sampleHoldScale8 = 0.0f;  // 2 / sample rate
    float sampleHoldScale9 = 0.0f;

    // Vowel mode.
    SvfStage vowel0StageA, vowel0StageB;
    SvfStage vowel1StageA, vowel1StageB, vowel1StageC, vowel1StageD;
    SvfStage vowel2StageA, vowel2StageB;
    SvfStage vowel3StageA, vowel3StageB, vowel3StageC, vowel3StageD;
    SvfStage vowel4StageA, vowel4StageB;
    SvfStage vowel5StageA, vowel5StageB, vowel5StageC, vowel5StageD;
    SvfStage vowel7StageA, vowel7StageB, vowel7StageC, vowel7StageD;
    SvfStage vowel8StageA, vowel8StageB, vowel8StageC, vowel8StageD;
    SvfStage vowel9StageA, vowel9StageB, vowel9StageC, vowel9StageD;
    SampleHold vowel8Hold, vowel8HoldL2, vowel8HoldR2;
    SampleHold vowel9Hold, vowel9HoldL2, vowel9HoldR2;
    float vowelBandStopAHigh = 0.0f;  // 1.2 x formant A
    float vowelBandStopALow = 0.0f;   // 0.8 x formant A
    float vowelBandStopBHigh = 0.0f;  // 2 x formant B
    float vowelBandStopBLow = 0.0f;   // 0.5 x formant B
    float vowelHoldScale8 = 0.0f;
    float vowelHoldScale9 = 0.0f;

    // Combs: type 6 and the two of vowel variant 6 (formant A, then B).
    QLDSPBuffer combBufferL, combBufferR;
    QLDSPBuffer vowelCombBufferL, vowelCombBufferR;
    QLDSPBuffer vowelComb2BufferL, vowelComb2BufferR;
    CombLine comb, vowelComb, vowelComb2;
    CombDamping combDamping, vowelCombDamping;
    float combFeedback = 0.0f;       // -res^0.84
    float vowelCombFeedback = 0.0f;
    float samplesPerMs = 0.0f;
    float vowelSamplesPerMs = 0.0f;

    // Outputs kept between samples.
    float normalOutL = 0.0f, normalOutR = 0.0f;
    float vowelOutL = 0.0f, vowelOutR = 0.0f;
    float filterOutL = 0.0f, filterOutR = 0.0f;
    float clipHigh = 0.0f, clipLow = 0.0f;  // +-2 after update
    float saturation = 0.0f;                // 0.25 after update

private:
    static constexpr int kNumStages = 43;
    SvfStage* stages_[kNumStages];  // every stage, for the per-rate column scale
    // The completion of a type is a function of the table readings' halves alone: it is
    // redone only when a half has changed since (each change of a half counts one up).
    unsigned int halvesGeneration_ = 1;
    unsigned int normalCompleted_[10] = {};
    unsigned int vowelCompleted_[10] = {};
    // A resonance, type or mode set since the last clock completed the type in force: only
    // then may a stage in force stand on a pair that does not settle.
    bool setSinceClock_ = true;
    // What the last block's switch guard saw: the halves' count and the type, variant or mode
    // in force, and whether a channel it read was still earning.
    unsigned int guardedHalves_ = 0;
    int guardedInForce_ = -1;
    bool guardEarning_ = true;
    PairForms pairForms_;

    void cutoffPath();
    void completeNormal(float glideTicks);
    void completeVowel(float glideTicks);
    // The q values and second stages of the type (variant) in force, when a half has
    // changed since they were last completed.
    void completeNormalStages();
    void completeVowelStages();
    // Whether every stage the type (variant) in force runs stands on a pair that settles.
    bool normalSettles() const;
    bool vowelSettles();
    // Vowel variant v's stage k: the first, then the others (none for the combs), or null.
    SvfStage* vowelStage(int v, int k);
    void resonanceRows();
};
