#pragma once
// The tempo-synchronised stereo filter delay of the Tamo family: per channel a
// long line with feedback, read at a note value of the tempo ("Size", from the
// sync list of the sync mode, or from 16 bar divisions without a list) that glides
// to a new length over one control period. The read passes a resonant
// state-variable filter tuned from two 11 x 11 coefficient tables ("Tone" picks the
// column, "Resonance" the row, read bilinearly) and cross-faded from low-pass
// towards high-pass by "Tone"; the result is cross-faded linearly with the input.
// The control tick runs inside blockprocess (no clock() needed). Processing
// allocates nothing; update() grows the lines when the sample rate rises. No locks.
#include <cmath>

#include "QLLib/delays/QLCrossfadeSelector.h"
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/filters/QLFilterTables.h"

class QLFilterDelayTamo : public QLEffect {
public:
    QLFilterDelayTamo(int id, QLSystemInfo& info, QLPowerSyncList* syncList);
    ~QLFilterDelayTamo() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    // Grows short lines for the sample rate; false also clears lines that grow.
    void update(bool keep) override;
    bool needsClock() const override { return false; }
    void setdrywet(float value) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    // Without a sync list, "Size" steps through the 16 bar divisions.
    void fillParamMenu(unsigned int index, std::vector<std::string>& menu) const override;
    float getNumSteps(unsigned int index) const override;

    // One control tick: the delay's target and glide, and the upper damping row.
    void internalclock();

    unsigned int clockCounter = 0;
    float sizeParam = 0.4799f;
    float toneCurve = 0.0f;
    float divisions[16] = {0.25f, 0.3f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f,
                           8.0f, 12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 128.0f};
    float targetDelay = 0.0f;
    float currentDelay = 0.0f;
    float delayStep = 0.0f;
    float feedbackGain = 0.0f;
    float lastDelayedL = 0.0f, lastDelayedR = 0.0f;
    unsigned int writePos = 0;
    unsigned int lineLength = 641456;
    double lineLengthF = 641456.0;
    QLDSPBuffer lineL, lineR;
    float srScale = 1.0f;
    float columnPosition = 0.0f, columnFloor = 0.0f, columnIndex = 0.0f, columnWeight = 0.0f;
    float rowPosition = 0.0f, rowFloor = 0.0f, rowIndex = 0.0f, rowWeight = 0.0f, rowOffset = 0.0f;
    float cell00 = 0.0f, columnWeightComplement = 0.0f, rowWeightComplement = 0.0f, weight00 = 0.0f;
    float cell01 = 0.0f, weight01 = 0.0f, cell10 = 0.0f, weight10 = 0.0f, cell11 = 0.0f, weight11 = 0.0f;
    FilterTableEntry frequencyTable[kFilterTableEntries];
    float cell10Clamped = 0.0f, cell11Clamped = 0.0f;
    float frequencyCoeff = 0.0f;
    FilterTableEntry dampingTable[kFilterTableEntries];
    float dampingLowerSum = 0.0f;
    // The damping the next tick completes for the grid as it stands.
    float gridDampingValue = 0.0f;
    float damping = 0.0f;
    float bandOutL = 0.0f, bandL = 0.0f, lowOutL = 0.0f, lowL = 0.0f, highL = 0.0f;
    float bandOutR = 0.0f, bandR = 0.0f, lowOutR = 0.0f, lowR = 0.0f, highR = 0.0f;
    float wetL = 0.0f;
    CrossfadeSelector toneSelectorL, mixSelectorL;
    float wetR = 0.0f;
    CrossfadeSelector toneSelectorR, mixSelectorR;
    float inputL = 0.0f, inputR = 0.0f;
    // Whether blocks run the two channels as the lanes of one vector (the same bits as
    // running them one after the other with every state in its member, which clearing it
    // makes every block do).
    bool channelsInLanes = true;
    // The shortest call that runs in lanes (about where they start to cost less).
    static constexpr int kLanesFrom = 5;
    // The pair the stages run with: frequencyCoeff and damping as the grid gives them, or
    // the nearest pair that decays where the grid is read so far past its ends that it
    // would not.
    float stageFrequency = 0.0f, stageDamping = 0.0f;
    // frequencyCoeff and damping as they stood when the stages' pair was last chosen (no
    // number before the first choice).
    float stagesChosenFrom[2] = {NAN, NAN};
    // Frames run since "Tone" or "Resonance" last moved the grid (counted up to
    // qlswitch::kLongAgo): what edgeCredit earns by, and, within a control period, what keeps
    // a move's mixed pair off.
    int framesSinceGridMove = qlswitch::kLongAgo;
    // Whether the last grid move came within a control period of the one before or found too
    // little edgeCredit left (a window the switch rule names, QLLib/effects/QLSwitchEnergy.h).
    bool gridMovedFast = false;
    // The least share of its form a stage pair loses in a sample without input, as the
    // logarithm (the negative of qlStageDecayOfShare), worked out only once a switch needs it
    // exactly: the share (qlStageDecayShare) is kept, and its bounds (qlStageDecayBounds)
    // answer until then.
    struct RunDecay {
        double share = 0.0;
        double logDecay = 0.0;
        bool known = true;

        // The pair (f, q) of the form `form`.
        void set(const QLStageEnergyForm& form, double f, double q)
        {
            share = qlStageDecayShare(form, f, q);
            // A share outside (0, 1) gives 0; one too small for the bounds' margins to hold
            // (subnormal products) is worked out at once.
            known = !(share > 1e-200 && share < 1.0);
            logDecay = known && qlStageShareDecays(share) ? -qlStageDecayOfShare(share) : 0.0;
        }
        // The pair's log decay, bit for bit.
        double exact()
        {
            if (!known) {
                logDecay = -qlStageDecayOfShare(share);
                known = true;
            }
            return logDecay;
        }
        // Bounds of it: one no further from 0 than it and one no nearer (it itself where it
        // is known; a share not known decays).
        double least() const { return known ? logDecay : -qlStageDecayLeast(share); }
        double most() const { return known ? logDecay : -qlStageDecayMost(share); }
    };
    // The pair the stages last ran a sample with, its energy form and decay, and the frames
    // run with it before the block in hand (counted up to qlswitch::kLongAgo).
    float runFrequency = 0.0f, runDamping = 0.0f;
    QLStageEnergyForm runForm{0.0, 0.0};
    RunDecay runDecay;
    int framesOnRunPair = qlswitch::kLongAgo;
    // What each channel's switches may still add, earned up to
    // kFilterDelayMostAMoveAsks and lent to the one switch that next spends, what is
    // left then held to kFilterDelayCarriedOn; below 0 where the first sample of a switch
    // of both coefficients threw in more than it held (spendOnFirstSample), owed until
    // earned back. A fresh delay has earned nothing yet.
    QLStageAllowance allowanceL{0.0}, allowanceR{0.0};
    // Both channels' part of a switch from the pair of `before`, run `frames` frames with the
    // decay `decay`, to the pair of `after`, the states of channel k (band[k], low[k]): each
    // allowance earns what those frames gave, the switch spends it, and what a stay earned
    // past kFilterDelayCarriedOn goes with that. scale[k] is the factor for both states of channel k
    // (1: they stay as they are).
    static inline void spendOnSwitch(QLStageAllowance* const (&allowance)[2], const QLStageEnergyForm& before,
                                     const QLStageEnergyForm& after, RunDecay& decay, const double (&band)[2],
                                     const double (&low)[2], int frames, double (&scale)[2]);
    // After spendOnSwitch, for a switch that moved the frequency and the damping together to
    // the pair (f, newQ) of the form `after` from one whose damping was `oldQ`: its first
    // sample runs the new frequency on `high` as the old damping formed it, a pair that does
    // not settle, which can throw a ring near half the sample rate into the states. That
    // sample plays as it is and spends what it throws in, also past what is left: the
    // allowance then owes it, and the next switch before its frames have earned it back
    // scales it out (spendOnChannel).
    static void spendOnFirstSample(QLStageAllowance* const (&allowance)[2], const QLStageEnergyForm& after,
                                   const double (&band)[2], const double (&low)[2], float f, float oldQ, float newQ,
                                   const double (&scale)[2]);
    // One channel's part of a switch by the full steps: `a` earns what the frames gave, and
    // the factor for its states is QLStageAllowance::scaleFor's, or, where `a` owes (below
    // 0), the one that leaves the new reading no more than the old one less what it owes.
    static inline double spendOnChannel(QLStageAllowance& a, const QLStageEnergyForm& before,
                                        const QLStageEnergyForm& after, RunDecay& decay, double band, double low,
                                        int frames);
    // The frames of mixed pairs (a move's new frequency with the last tick's damping, run
    // until the tick completes it) that moves a period or more apart may still run: every
    // frame earns qlswitch::kFilterDelayEdgeShare of one, up to qlswitch::kFilterDelayEdgeCap
    // (two periods' worth), and a move that runs its mixed pair spends the frames left to the
    // tick. A lone move, or two a period apart, keeps its law; a value flipped every period or
    // every few, at any distance from the tick, soon runs out of it and keeps the pair the
    // stages run until the tick, as moves within a period always do. Counted in frames,
    // wherever the calls fall.
    double edgeCredit = qlswitch::kFilterDelayEdgeCap;

private:
    // `fastMove`: a grid move within a control period of the one before (or one that found
    // too little edgeCredit), which keeps the pair the stages run where the new one would
    // stand much nearer the edge than the pair of the next tick.
    void stabiliseStages(bool fastMove = false);
    // Whether the stages are to run another pair than the last sample did.
    bool stagesSwitched() const { return !(stageFrequency == runFrequency && stageDamping == runDamping); }
    // Before the sample at `frame` of the block in hand: where the stages are to run another
    // pair than the last sample did, keeps the switch from adding more energy than the
    // stages earned by their own decay and have not spent.
    void keepStageEnergy(int frame);
    // One test without branches for the glide and every state the next sample reads (the
    // stages' outputs are written before they are read); each is looked at alone only when
    // it fails.
    bool statesFinite() const
    {
        return qlEffectScalarsFinite(currentDelay, delayStep, lastDelayedL, lastDelayedR, bandL, lowL, highL, bandR, lowR,
                                     highR);
    }
    // The frames of a block from the line slot w on, after its checks; the slot after the
    // last written. runInLanes runs the channels as two lanes (runThroughSources where the
    // cross-fades read other sources than the stages' outputs, the input and the wet
    // signal), runThroughSources one after the other.
    unsigned int runInLanes(float* left, float* right, int frames, float* dl, float* dr, unsigned int w);
    unsigned int runThroughSources(float* left, float* right, int frames, float* dl, float* dr, unsigned int w);
    // Clears what the loop and the stages hold once a value no setting gives left a number
    // (the stages' states whatever they hold when `stages` is set).
    void clearBrokenStates(bool stages = false);
    // The sync list of the sync mode, or null without one (or when it is empty).
    const QLSyncList* selectedList() const;
    // targetDelay from a "Size" value; unchanged when the tempo or the list gives none.
    void applySize(float v);
    void evaluateGrid();
    // The entry read at a cell of either table: its whole part, kept inside the table.
    static int cellIndex(float cell)
    {
        const int c = qlTruncInt(cell);
        return c < 0 ? 0 : c >= kFilterTableEntries ? kFilterTableEntries - 1 : c;
    }
};

// What QLStageAllowance::earn leaves of an allowance `nats` for the log decay `logDecay`:
// its very steps (std::fmin with a cap that is a number written as a comparison), each
// rounding monotonically, so that it rises as logDecay falls.
inline double qlFilterDelayEarned(double nats, double logDecay, int frames, double cap)
{
    const double n = nats - qlswitch::kFilterDelayGiveBack * (double)frames * logDecay;
    return n < cap ? n : cap;
}

__attribute__((always_inline)) inline void QLFilterDelayTamo::spendOnSwitch(
    QLStageAllowance* const (&allowance)[2], const QLStageEnergyForm& before, const QLStageEnergyForm& after,
    RunDecay& decay, const double (&band)[2], const double (&low)[2], int frames, double (&scale)[2])
{
    // The decisions are made from bounds of the decay's logarithm and of the rise's wherever
    // those bounds settle them, so that most switches need neither logarithm; each gives
    // what the full steps (at the end) give, bit for bit.
    bool settled[2] = {false, false};
    if (before.stable && after.stable) {
        // The two channels at once, each lane running the very operations of one: a form's
        // reading (bb band^2 + 2 bl band low + ll low^2, in its order) and qlFilterDelayEarned.
        typedef double Lanes __attribute__((vector_size(16)));
        typedef long long Mask __attribute__((vector_size(16)));
        const Lanes b = {band[0], band[1]}, l = {low[0], low[1]};
        const Lanes was = (Lanes{before.bb, before.bb} * b) * b + ((Lanes{2.0, 2.0} * before.bl) * b) * l +
                          (Lanes{before.ll, before.ll} * l) * l;
        const Lanes is = (Lanes{after.bb, after.bb} * b) * b + ((Lanes{2.0, 2.0} * after.bl) * b) * l +
                         (Lanes{after.ll, after.ll} * l) * l;
        const Lanes x = is / was;
        // What each allowance earned, by the bound of the decay nearest 0: no more than what
        // the decay itself earns.
        const Lanes nats = {allowance[0]->nats, allowance[1]->nats};
        const Lanes earnedLeast = nats - qlswitch::kFilterDelayGiveBack * (double)frames * decay.least();
        const Mask underCap = earnedLeast < qlswitch::kFilterDelayMostAMoveAsks;
        const Lanes had = underCap ? earnedLeast : Lanes{qlswitch::kFilterDelayMostAMoveAsks, qlswitch::kFilterDelayMostAMoveAsks};
        // The rise log(x) lies within [(x - 1) / x, x - 1]. Where x passes 1 + 1e-12, the rise
        // passes 9.9e-13, far past the rounding of an allowance of at most 12 (ulp 1.8e-15):
        // spending it lowers the allowance. Where the allowance less (x - 1), widened past
        // log's error, still passes kFilterDelayCarriedOn, the spent allowance does too (each
        // step rounds monotonically), and it is held to kFilterDelayCarriedOn: the rise's
        // exact value decides nothing.
        const Mask rises = is > was;
        const Mask heldToCarriedOn = rises & (x > 1.0 + 1e-12) & (had - (x - 1.0) * (1.0 + 1e-12) > qlswitch::kFilterDelayCarriedOn);
        if (heldToCarriedOn[0] && heldToCarriedOn[1]) {
            allowance[0]->nats = allowance[1]->nats = qlswitch::kFilterDelayCarriedOn;
            scale[0] = scale[1] = 1.0;
            return;
        }
        for (int k = 0; k < 2; ++k) {
            if (heldToCarriedOn[k]) {
                allowance[k]->nats = qlswitch::kFilterDelayCarriedOn;
                settled[k] = true;
            } else if (!rises[k] && had[k] >= 0.0) {
                // Nothing is spent (scaleFor leaves the allowance as earned): the allowance is
                // what was earned, worked out only where the bounds differ (below the cap). An
                // allowance that may still be owed (below 0) is settled below.
                allowance[k]->nats = had[k] == qlFilterDelayEarned(nats[k], decay.most(), frames, qlswitch::kFilterDelayMostAMoveAsks)
                                         ? had[k]
                                         : qlFilterDelayEarned(nats[k], decay.exact(), frames, qlswitch::kFilterDelayMostAMoveAsks);
                settled[k] = true;
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        scale[k] = 1.0;
        if (settled[k])
            continue;
        scale[k] = spendOnChannel(*allowance[k], before, after, decay, band[k], low[k], frames);
    }
}

__attribute__((always_inline)) inline double QLFilterDelayTamo::spendOnChannel(QLStageAllowance& a, const QLStageEnergyForm& before,
                                                const QLStageEnergyForm& after, RunDecay& decay, double band,
                                                double low, int frames)
{
    a.earn(-decay.exact(), frames, qlswitch::kFilterDelayMostAMoveAsks);
    const double had = a.nats;
    double scale = 1.0;
    if (!(had < 0.0)) {
        scale = a.scaleFor(before, after, band, low);
    } else if (before.stable && after.stable) {
        // What a first sample threw in past the allowance and the frames since have not
        // earned back: the new pair may read no more than the old one less that.
        const double allowed = before(band, low) * std::exp(had), is = after(band, low);
        a.nats = 0.0;
        if (is > allowed)
            scale = std::sqrt(allowed / is);
    }
    // What a stay earned past kFilterDelayCarriedOn is lent to the one switch that spends
    // first.
    if (a.nats < had && a.nats > qlswitch::kFilterDelayCarriedOn)
        a.nats = qlswitch::kFilterDelayCarriedOn;
    return scale;
}

