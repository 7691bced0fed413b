#pragma once
// The library's older resonant filter effect ("vyrclassic"): per channel a four-pole
// low-pass, band-pass and high-pass (two Chamberlin stages each) side by side, a smoothed
// response position that cross-fades low-pass (0) -> band-pass (1) -> high-pass (2), and
// a smoothed mix position from the input (0) to that response (1). f and q come from the
// object's own copies of the library's shape tables.
//
// setParameter renews f (and the lower row's damping) at once; clock (once per control
// period) ramps both positions and completes the dampings and the high-pass f. An f set
// between clocks that would meet dampings that make its stages grow by more than their decay
// has earned waits for the clock (a jump, or a move at a player's pace), or has its reading
// completed at once (a move faster than a player, or one inside an unsettled run on
// credit). A change of the coefficients within a control period of the one before adds no
// energy to the stages (QLSwitchEnergy.h). The switches read the
// stages' energy in what rings about the part of their states the input holds (a steady
// input's, a low tone's), which they leave where it is. An input sample that is no number is
// taken as silence.
// Nothing is allocated; blockprocess and clock take no lock and call no library function.
// Not thread-safe: the owner serialises all calls.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/filters/QLChamberlinStage.h"
#include "QLLib/filters/QLFilterTables.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/filters/QLSwitchPace.h"

class QLSystemInfo;
class QLPowerSyncList;

class QLVYRClassic : public QLEffect {
public:
    using ClassicSvfStage = QLChamberlinStage;

    // A cross-fade over a fixed list of sources (the last repeats the one before it).
    struct ClassicSelector {
        float output = 0.0f;
        const float* sources[4] = {nullptr, nullptr, nullptr, nullptr};
    };

    QLVYRClassic(int id, QLSystemInfo& info, QLPowerSyncList* syncList);
    ~QLVYRClassic() override = default;
    QLVYRClassic(const QLVYRClassic&) = delete;
    QLVYRClassic& operator=(const QLVYRClassic&) = delete;

    void blockprocess(float* left, float* right, int frames) override;
    // 0 "f", 1 "typ10", 2 "res"; values are taken within 0..1; other indices change nothing.
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool flag) override;
    bool needsClock() const override { return true; }
    // The cross-fade takes any finite share (its selector keeps the position within 0..1);
    // not a number is the starting target 1, an infinity the values' reach.
    void setdrywet(float f) override { mixTarget = qlEffectValue(f, 1.0f); }
    void getParameterValueString(unsigned int, float, char*) override {}

    // The first low-pass stage has the fixed damping 0.45; beyond this f it would be
    // unstable (f * f + 0.9 * f reaches 4), which full resonance near the top of the
    // cutoff range asks for.
    static constexpr float kFirstLowPassMaxF = 1.58f;

    float cutoffParam = 1.0f;
    float typeParam = 1.0f;
    float resonanceParam = 1.0f;
    float mixTarget = 1.0f;
    float mix = 0.0f;
    float mixStep = 0.0f;
    // Frames the ramps still move for since the last clock: one control period, after
    // which a longer call holds them where they arrived.
    int rampFramesLeft = 0;
    float typeTarget = 0.0f;    // 2 x typ10
    float typePosition = 0.0f;  // 0 low-pass, 1 band-pass, 2 high-pass
    float typeStep = 0.0f;
    float cutoffHz = 0.0f;      // 20000 x f^3
    float resonanceCurve = 0.0f;   // res^0.84
    float resonanceAmount = 0.0f;  // 0.94 x that
    float columnScale = 0.0f;   // 20 / sample rate
    float columnPosition = 0.0f;
    float columnFloor = 0.0f;
    float columnIndex = 0.0f;
    float columnWeight = 0.0f;
    float rowPosition = 0.0f;
    float rowFloor = 0.0f;
    float rowWeight = 0.0f;
    float rowOffset = 0.0f;
    int cell00 = 0;
    int cell10 = 0;  // cell00 + 11 and + 12, limited to the tables
    int cell11 = 0;
    float columnWeightComplement = 0.0f, rowWeightComplement = 0.0f;
    float weight00 = 0.0f, weight01 = 0.0f, weight10 = 0.0f, weight11 = 0.0f;
    FilterTableEntry frequencyTable[kFilterTableEntries];
    int frequencyTableEntries = kFilterTableEntries;
    float frequencySumTop = 0.0f;
    float frequencySumBottom = 0.0f;
    float frequencyCoeff = 0.0f;  // f of the low-pass and band-pass stages
    FilterTableEntry dampingTable[kFilterTableEntries];
    int dampingTableEntries = kFilterTableEntries;
    float dampingSumTop = 0.0f;
    float lowpassDamping = 0.0f;
    float bandpassDamping = 0.0f;
    float highpassFrequency = 0.0f;
    float highpassDamping = 0.0f;
    ClassicSvfStage lowStageL1, lowStageL2, lowStageR1, lowStageR2;
    ClassicSvfStage bandStageL1, bandStageL2, bandStageR1, bandStageR2;
    ClassicSvfStage highStageL1, highStageL2, highStageR1, highStageR2;
    ClassicSelector wetSelectorL, outSelectorL, wetSelectorR, outSelectorR;
    float inputL = 0.0f, inputR = 0.0f;
    // The coefficients the stages last ran with (f, the three dampings, the high-pass f).
    float ranFrequency = 0.0f, ranLowpassDamping = 0.0f, ranBandpassDamping = 0.0f;
    float ranHighpassFrequency = 0.0f, ranHighpassDamping = 0.0f;
    // How soon a change of them follows the one before (QLSwitchPace.h says what it decides).
    QLSwitchPace switchPace;
    // The last settling pair the low-pass and band-pass stages ran: the form their energy is
    // read by while a pair that does not settle runs.
    float settledF = 0.0f, settledQ = 0.0f;
    // The logarithm of the least their energy falls each frame under the pair they run (0
    // for one that does not settle).
    double settledDecay = 0.0;
    // The credit (a logarithm of energy) an unsettled pair may run on: it gathers
    // qlswitch::kClassicCreditShare of every frame's decay, up to qlswitch::kClassicMostCredit.
    double settleCredit = 0.0;
    double unsettledPaid = 0.0;  // what the unsettled run under way has paid
    bool unsettledRun = false;   // whether one is under way
    // How far f and resonance moved (in value) since the last clock, and since the last
    // call's switch; how far the switches since the clock that were no jump moved them; and
    // whether the last switch was a jump (a move past kPacedMove).
    float movedSinceClock = 0.0f;
    float movedSinceSwitch = 0.0f;
    float pacedMovedSinceClock = 0.0f;
    bool lastSwitchJumped = false;
    // The values the stages last switched to, and how far the last jump moved each.
    float switchedCutoff = 1.0f, switchedResonance = 1.0f;
    float lastJumpF = 0.0f, lastJumpRes = 0.0f;
    // Whether the stages keep the f they ran until the clock (a move at a player's pace whose
    // pair the credit could not pay, or a jump whose pair would not settle or would stand next
    // to the edge): the clock takes the f of the values set again.
    bool holdingF = false;
    // A move of at most this a period is a player's (a full sweep three times a second moves
    // less than a hundredth), past it a jump, which runs no unsettled pair: the stages keep
    // the pair they run until the clock (holdsJump). (Jumps that spent a share of the credit,
    // f and resonance flipped together between 0.23 and 0.95 on calls of random length at
    // 96 kHz, peaked at 16 times the loudest set held.)
    static constexpr float kPacedMove = 0.02f;
    // The credit (a logarithm of energy) a switch of each group of stages may spend (first
    // low-pass, second low-pass, band-pass, high-pass): a frame earns
    // qlswitch::kClassicEarnedShare of the group's decay, up to qlswitch::kClassicMostSwitchCredit.
    // A new filter starts as one that rested: its stages hold nothing a switch could pump, and
    // from no credit a jump in its first control period over a tone that started with it was
    // scaled into a click (1.76 times the law at 48 kHz).
    double switchCredit[4] = {qlswitch::kClassicMostSwitchCredit, qlswitch::kClassicMostSwitchCredit,
                              qlswitch::kClassicMostSwitchCredit, qlswitch::kClassicMostSwitchCredit};
    // The least each group's energy falls per frame under the pair it runs (as a logarithm).
    double groupDecay[4] = {0.0, 0.0, 0.0, 0.0};

    // The energy forms and per-frame decays of the last pairs the switches read: a form is a
    // function of its pair alone, the groups share pairs, and a switch reads the pairs the
    // one before switched to.
    struct PairForm {
        float f = 0.0f, q = 0.0f;
        bool valid = false;
        QLStageEnergyForm form{0.0, 0.0};
        double decay = 0.0;
        double share = 0.0;       // qlStageDecayShare: the decay's logarithm waits until asked
        double toward = 0.0;      // form.bl / form.ll: where the input's part lies (heldLowOf)
        double least = 0.0, most = 0.0;  // qlStageDecayBounds of the share
        bool decayKnown = false;
    };
    static constexpr int kPairForms = 8;
    PairForm pairForms[kPairForms];
    // Their pairs side by side, for the look-up (not a number where none is kept).
    float pairKeyF[kPairForms], pairKeyQ[kPairForms];
    int nextPairForm = 0;
    // The forms of the pairs each group of stages runs now (formSlots[ranSlot]), and room
    // for those of the pairs a switch moves them to.
    PairForm formSlots[2][4];
    int ranSlot = 0;
    // Whether groupDecay and settledDecay still wait to be worked out from the forms of the
    // pairs the groups run (until then settledDecay is 0 exactly where it will be).
    bool decaysPending = false;
    // Tests only: playLaw set before the first block leaves out every switch guard below
    // (the keeps, the credits, the readings completed early), so the filter plays its law.
    QLSwitchGuards guards;

private:
    const PairForm& pairForm(float f, float q);
    const PairForm* findPairForm(float f, float q) const;
    const PairForm& keepPairForm(const PairForm& p);
    void switchForms(const float (&oldF)[4], const float (&oldQ)[4], const float (&newF)[4], const float (&newQ)[4]);
    double decayOf(PairForm& slot);
    void settleDecays();
    void readLowerHalf();
    void readUpperHalf();
    void switchStages(int frames, bool changed);
    bool holdsJump() const;
    bool edgeRunStaysQuiet(int frames, float completeDamping) const;
    void guardSwitches(int frames);
    void runLanes(float* left, float* right, int frames);
    void endBlock(float* left, float* right, int frames, bool finite, float wetL, float wetR, float outL, float outR,
                  float lastL, float lastR);
};
