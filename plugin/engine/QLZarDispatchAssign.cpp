// Modulation assignment controls of the editor: the assign knobs that mirror
// the host amounts and derive the bipolar depths of the modulation sums, the
// row and source resets that re-centre amounts, and the learn and clear
// switches of each row.

#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/engine/QLZarDispatch.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace zardispatch {

namespace {

using Field = float QLZarOvodiv::*;

// One editor knob and the plug-in members its handler writes. The members are held as pointers to
// member, so one assignKnob serves the whole table and works on whichever object it is given. A
// row is found by its position alone, with no search by id, so moving or inserting a row binds
// later knobs to the wrong amount.
struct KnobSlot {
    int id;
    // Equals the row's index plus 25 throughout the table: index 0 holds 25, index 4 holds 29 and
    // index 60 holds 85. Keep the two in step, because callers compute the index from the amount
    // id while assignKnob sends to the id stored here.
    int amountId;
    // Receives the incoming value unchanged, even for the knobs whose forwarded value is
    // quantised.
    Field value;
    // Signed form of the amount: 0 gives -1, 0.5 gives 0 and 1 gives +1. A centred knob therefore
    // means no modulation.
    Field depth;
    // Non-null only in SEQ rows, but not in all of them: the SEQ knobs of volume (43), wobble knob
    // (74) and wobble random (77) keep just the depth. The drive shows the difference, as
    // driveTick passes odSeqTerm ready-made but hands over the other three depths together with
    // their source outputs.
    Field term;  // SEQ term (depth x sequencer output), or null
    // Last value sent to the amount, as forward() compares it. Each knob has its own, so a repeat
    // on one knob cannot suppress a change on another.
    Field guard;
    // True in the four rows with amounts 29 to 32 and false elsewhere.
    bool quantize;  // the resonance knobs send their two-decimal value
};

// Indexed by amount id - 25.
const KnobSlot kKnobs[61] = {
    {300, 25, &QLZarOvodiv::cutoffAssignEf, &QLZarOvodiv::cutoffEfDepth, nullptr, &QLZarOvodiv::cutoffAssignEfSent, false},
    {301, 26, &QLZarOvodiv::cutoffAssignLfo, &QLZarOvodiv::cutoffLfoDepth, nullptr, &QLZarOvodiv::cutoffAssignLfoSent, false},
    {302, 27, &QLZarOvodiv::cutoffAssignSeq, &QLZarOvodiv::cutoffSeqDepth, &QLZarOvodiv::cutoffSeqTerm, &QLZarOvodiv::cutoffAssignSeqSent, false},
    {308, 28, &QLZarOvodiv::cutoffAssignWbl, &QLZarOvodiv::cutoffWblDepth, nullptr, &QLZarOvodiv::cutoffAssignWblSent, false},
    {315, 29, &QLZarOvodiv::resoAssignEf, &QLZarOvodiv::resoEfDepth, nullptr, &QLZarOvodiv::resoAssignEfSent, true},
    {316, 30, &QLZarOvodiv::resoAssignLfo, &QLZarOvodiv::resoLfoDepth, nullptr, &QLZarOvodiv::resoAssignLfoSent, true},
    {317, 31, &QLZarOvodiv::resoAssignSeq, &QLZarOvodiv::resoSeqDepth, &QLZarOvodiv::resoSeqTerm, &QLZarOvodiv::resoAssignSeqSent, true},
    {323, 32, &QLZarOvodiv::resoAssignWbl, &QLZarOvodiv::resoWblDepth, nullptr, &QLZarOvodiv::resoAssignWblSent, true},
    {328, 33, &QLZarOvodiv::odAssignEf, &QLZarOvodiv::odEfDepth, nullptr, &QLZarOvodiv::odAssignEfSent, false},
    {329, 34, &QLZarOvodiv::odAssignLfo, &QLZarOvodiv::odLfoDepth, nullptr, &QLZarOvodiv::odAssignLfoSent, false},
    {330, 35, &QLZarOvodiv::odAssignSeq, &QLZarOvodiv::odSeqDepth, &QLZarOvodiv::odSeqTerm, &QLZarOvodiv::odAssignSeqSent, false},
    {336, 36, &QLZarOvodiv::odAssignWbl, &QLZarOvodiv::odWblDepth, nullptr, &QLZarOvodiv::odAssignWblSent, false},
    {348, 37, &QLZarOvodiv::mixAssignEf, &QLZarOvodiv::mixEfDepth, nullptr, &QLZarOvodiv::mixAssignEfSent, false},
    {349, 38, &QLZarOvodiv::mixAssignLfo, &QLZarOvodiv::mixLfoDepth, nullptr, &QLZarOvodiv::mixAssignLfoSent, false},
    {350, 39, &QLZarOvodiv::mixAssignSeq, &QLZarOvodiv::mixSeqDepth, &QLZarOvodiv::mixSeqTerm, &QLZarOvodiv::mixAssignSeqSent, false},
    {356, 40, &QLZarOvodiv::mixAssignWbl, &QLZarOvodiv::mixWblDepth, nullptr, &QLZarOvodiv::mixAssignWblSent, false},
    {425, 41, &QLZarOvodiv::volumeAssignEf, &QLZarOvodiv::volumeEfDepth, nullptr, &QLZarOvodiv::volumeAssignEfSent, false},
    {426, 42, &QLZarOvodiv::volumeAssignLfo, &QLZarOvodiv::volumeLfoDepth, nullptr, &QLZarOvodiv::volumeAssignLfoSent, false},
    {427, 43, &QLZarOvodiv::volumeAssignSeq, &QLZarOvodiv::volumeSeqDepth, nullptr, &QLZarOvodiv::volumeAssignSeqSent, false},
    {433, 44, &QLZarOvodiv::volumeAssignWbl, &QLZarOvodiv::volumeWblDepth, nullptr, &QLZarOvodiv::volumeAssignWblSent, false},
    {134, 45, &QLZarOvodiv::efAttAssignLfo, &QLZarOvodiv::efAttLfoDepth, nullptr, &QLZarOvodiv::efAttAssignLfoSent, false},
    {135, 46, &QLZarOvodiv::efAttAssignSeq, &QLZarOvodiv::efAttSeqDepth, &QLZarOvodiv::efAttSeqTerm, &QLZarOvodiv::efAttAssignSeqSent, false},
    {141, 47, &QLZarOvodiv::efAttAssignWbl, &QLZarOvodiv::efAttWblDepth, nullptr, &QLZarOvodiv::efAttAssignWblSent, false},
    {124, 48, &QLZarOvodiv::efRelAssignLfo, &QLZarOvodiv::efDecLfoDepth, nullptr, &QLZarOvodiv::efRelAssignLfoSent, false},
    {125, 49, &QLZarOvodiv::efRelAssignSeq, &QLZarOvodiv::efDecSeqDepth, &QLZarOvodiv::efDecSeqTerm, &QLZarOvodiv::efRelAssignSeqSent, false},
    {131, 50, &QLZarOvodiv::efRelAssignWbl, &QLZarOvodiv::efDecWblDepth, nullptr, &QLZarOvodiv::efRelAssignWblSent, false},
    {115, 51, &QLZarOvodiv::efFreqAssignLfo, &QLZarOvodiv::efFreqLfoDepth, nullptr, &QLZarOvodiv::efFreqAssignLfoSent, false},
    {116, 52, &QLZarOvodiv::efFreqAssignSeq, &QLZarOvodiv::efFreqSeqDepth, &QLZarOvodiv::efFreqSeqTerm, &QLZarOvodiv::efFreqAssignSeqSent, false},
    {122, 53, &QLZarOvodiv::efFreqAssignWbl, &QLZarOvodiv::efFreqWblDepth, nullptr, &QLZarOvodiv::efFreqAssignWblSent, false},
    {143, 54, &QLZarOvodiv::efGainAssignLfo, &QLZarOvodiv::efGainLfoDepth, nullptr, &QLZarOvodiv::efGainAssignLfoSent, false},
    {144, 55, &QLZarOvodiv::efGainAssignSeq, &QLZarOvodiv::efGainSeqDepth, &QLZarOvodiv::efGainSeqTerm, &QLZarOvodiv::efGainAssignSeqSent, false},
    {150, 56, &QLZarOvodiv::efGainAssignWbl, &QLZarOvodiv::efGainWblDepth, nullptr, &QLZarOvodiv::efGainAssignWblSent, false},
    {152, 57, &QLZarOvodiv::lfoRateAssignEf, &QLZarOvodiv::lfoRateEfDepth, nullptr, &QLZarOvodiv::lfoRateAssignEfSent, false},
    {153, 58, &QLZarOvodiv::lfoRateAssignSeq, &QLZarOvodiv::lfoRateSeqDepth, &QLZarOvodiv::lfoRateSeqTerm, &QLZarOvodiv::lfoRateAssignSeqSent, false},
    {159, 59, &QLZarOvodiv::lfoRateAssignWbl, &QLZarOvodiv::lfoRateWblDepth, nullptr, &QLZarOvodiv::lfoRateAssignWblSent, false},
    {168, 60, &QLZarOvodiv::lfoWaveAssignEf, &QLZarOvodiv::lfoWaveEfDepth, nullptr, &QLZarOvodiv::lfoWaveAssignEfSent, false},
    {169, 61, &QLZarOvodiv::lfoWaveAssignSeq, &QLZarOvodiv::lfoWaveSeqDepth, &QLZarOvodiv::lfoWaveSeqTerm, &QLZarOvodiv::lfoWaveAssignSeqSent, false},
    {175, 62, &QLZarOvodiv::lfoWaveAssignWbl, &QLZarOvodiv::lfoWaveWblDepth, nullptr, &QLZarOvodiv::lfoWaveAssignWblSent, false},
    {181, 63, &QLZarOvodiv::lfoTrigAssignEf, &QLZarOvodiv::lfoTrigEfDepth, nullptr, &QLZarOvodiv::lfoTrigAssignEfSent, false},
    {182, 64, &QLZarOvodiv::lfoTrigAssignSeq, &QLZarOvodiv::lfoTrigSeqDepth, &QLZarOvodiv::lfoTrigSeqTerm, &QLZarOvodiv::lfoTrigAssignSeqSent, false},
    {188, 65, &QLZarOvodiv::lfoTrigAssignWbl, &QLZarOvodiv::lfoTrigWblDepth, nullptr, &QLZarOvodiv::lfoTrigAssignWblSent, false},
    {194, 66, &QLZarOvodiv::seqTempoAssignEf, &QLZarOvodiv::seqTempoEfDepth, nullptr, &QLZarOvodiv::seqTempoAssignEfSent, false},
    {195, 67, &QLZarOvodiv::seqTempoAssignLfo, &QLZarOvodiv::seqTempoLfoDepth, nullptr, &QLZarOvodiv::seqTempoAssignLfoSent, false},
    {201, 68, &QLZarOvodiv::seqTempoAssignWbl, &QLZarOvodiv::seqTempoWblDepth, nullptr, &QLZarOvodiv::seqTempoAssignWblSent, false},
    {203, 69, &QLZarOvodiv::seqRndAssignEf, &QLZarOvodiv::seqRndEfDepth, nullptr, &QLZarOvodiv::seqRndAssignEfSent, false},
    {204, 70, &QLZarOvodiv::seqRndAssignLfo, &QLZarOvodiv::seqRndLfoDepth, nullptr, &QLZarOvodiv::seqRndAssignLfoSent, false},
    {210, 71, &QLZarOvodiv::seqRndAssignWbl, &QLZarOvodiv::seqRndWblDepth, nullptr, &QLZarOvodiv::seqRndAssignWblSent, false},
    {257, 72, &QLZarOvodiv::wblKnobAssignEf, &QLZarOvodiv::wblKnobEfDepth, nullptr, &QLZarOvodiv::wblKnobAssignEfSent, false},
    {258, 73, &QLZarOvodiv::wblKnobAssignLfo, &QLZarOvodiv::wblKnobLfoDepth, nullptr, &QLZarOvodiv::wblKnobAssignLfoSent, false},
    {264, 74, &QLZarOvodiv::wblKnobAssignSeq, &QLZarOvodiv::wblKnobSeqDepth, nullptr, &QLZarOvodiv::wblKnobAssignSeqSent, false},
    {243, 75, &QLZarOvodiv::wblRndAssignEf, &QLZarOvodiv::wblRndEfDepth, nullptr, &QLZarOvodiv::wblRndAssignEfSent, false},
    {244, 76, &QLZarOvodiv::wblRndAssignLfo, &QLZarOvodiv::wblRndLfoDepth, nullptr, &QLZarOvodiv::wblRndAssignLfoSent, false},
    {250, 77, &QLZarOvodiv::wblRndAssignSeq, &QLZarOvodiv::wblRndSeqDepth, nullptr, &QLZarOvodiv::wblRndAssignSeqSent, false},
    {390, 78, &QLZarOvodiv::vowelAAssignEf, &QLZarOvodiv::vowelAEfDepth, nullptr, &QLZarOvodiv::vowelAAssignEfSent, false},
    {391, 79, &QLZarOvodiv::vowelAAssignLfo, &QLZarOvodiv::vowelALfoDepth, nullptr, &QLZarOvodiv::vowelAAssignLfoSent, false},
    {392, 80, &QLZarOvodiv::vowelAAssignSeq, &QLZarOvodiv::vowelASeqDepth, &QLZarOvodiv::vowelASeqTerm, &QLZarOvodiv::vowelAAssignSeqSent, false},
    {398, 81, &QLZarOvodiv::vowelAAssignWbl, &QLZarOvodiv::vowelAWblDepth, nullptr, &QLZarOvodiv::vowelAAssignWblSent, false},
    {400, 82, &QLZarOvodiv::vowelBAssignEf, &QLZarOvodiv::vowelBEfDepth, nullptr, &QLZarOvodiv::vowelBAssignEfSent, false},
    {401, 83, &QLZarOvodiv::vowelBAssignLfo, &QLZarOvodiv::vowelBLfoDepth, nullptr, &QLZarOvodiv::vowelBAssignLfoSent, false},
    {402, 84, &QLZarOvodiv::vowelBAssignSeq, &QLZarOvodiv::vowelBSeqDepth, &QLZarOvodiv::vowelBSeqTerm, &QLZarOvodiv::vowelBAssignSeqSent, false},
    {408, 85, &QLZarOvodiv::vowelBAssignWbl, &QLZarOvodiv::vowelBWblDepth, nullptr, &QLZarOvodiv::vowelBAssignWblSent, false},
};

// One editor row, meaning one modulated control with its three switches. The reset switch drives
// the knobs listed in targets, while the learn and clear switches only have their state stored by
// the handlers below. All three share the row index, so a single table position answers for three
// parameter ids.
struct ResetSlot {
    int id;
    int learnId;
    int clearId;
    Field value;
    Field on;
    // Last centre value this reset sent, either 0.50001 or 0.5 once it has run. It belongs to the
    // reset and is separate from the guards of the knobs it moves.
    Field sent;
    Field learn;
    Field learnOn;
    Field clear;
    Field clearOn;
    // Number of valid targets, 3 or 4. A row has three when its control belongs to one of the
    // sources, since that source has no knob there: the envelope attack row, for instance, has no
    // EF knob.
    int count;
    // Assign knob ids, not host amount ids, so a row reset goes through the knobs and their depths
    // and terms follow. In a three-knob row the last element is zero-initialised, and 0 is itself
    // a host parameter id, so loops must stop at count.
    int targets[4];
};

// The rows in the editor's order; targets in the order EF, LFO, SEQ, WBL.
const ResetSlot kRows[18] = {
    {303, 304, 306, &QLZarOvodiv::cutoffAssignReset, &QLZarOvodiv::cutoffAssignResetOn, &QLZarOvodiv::cutoffAssignResetSent, &QLZarOvodiv::cutoffAssignLearn, &QLZarOvodiv::cutoffAssignLearnOn, &QLZarOvodiv::cutoffAssignClear, &QLZarOvodiv::cutoffAssignClearOn, 4, {300, 301, 302, 308}},
    {318, 319, 321, &QLZarOvodiv::resoAssignReset, &QLZarOvodiv::resoAssignResetOn, &QLZarOvodiv::resoAssignResetSent, &QLZarOvodiv::resoAssignLearn, &QLZarOvodiv::resoAssignLearnOn, &QLZarOvodiv::resoAssignClear, &QLZarOvodiv::resoAssignClearOn, 4, {315, 316, 317, 323}},
    {331, 332, 334, &QLZarOvodiv::odAssignReset, &QLZarOvodiv::odAssignResetOn, &QLZarOvodiv::odAssignResetSent, &QLZarOvodiv::odAssignLearn, &QLZarOvodiv::odAssignLearnOn, &QLZarOvodiv::odAssignClear, &QLZarOvodiv::odAssignClearOn, 4, {328, 329, 330, 336}},
    {351, 352, 354, &QLZarOvodiv::mixAssignReset, &QLZarOvodiv::mixAssignResetOn, &QLZarOvodiv::mixAssignResetSent, &QLZarOvodiv::mixAssignLearn, &QLZarOvodiv::mixAssignLearnOn, &QLZarOvodiv::mixAssignClear, &QLZarOvodiv::mixAssignClearOn, 4, {348, 349, 350, 356}},
    {428, 429, 431, &QLZarOvodiv::volumeAssignReset, &QLZarOvodiv::volumeAssignResetOn, &QLZarOvodiv::volumeAssignResetSent, &QLZarOvodiv::volumeAssignLearn, &QLZarOvodiv::volumeAssignLearnOn, &QLZarOvodiv::volumeAssignClear, &QLZarOvodiv::volumeAssignClearOn, 4, {425, 426, 427, 433}},
    {136, 137, 139, &QLZarOvodiv::efAttAssignReset, &QLZarOvodiv::efAttAssignResetOn, &QLZarOvodiv::efAttAssignResetSent, &QLZarOvodiv::efAttAssignLearn, &QLZarOvodiv::efAttAssignLearnOn, &QLZarOvodiv::efAttAssignClear, &QLZarOvodiv::efAttAssignClearOn, 3, {134, 135, 141}},
    {126, 127, 129, &QLZarOvodiv::efRelAssignReset, &QLZarOvodiv::efRelAssignResetOn, &QLZarOvodiv::efRelAssignResetSent, &QLZarOvodiv::efRelAssignLearn, &QLZarOvodiv::efRelAssignLearnOn, &QLZarOvodiv::efRelAssignClear, &QLZarOvodiv::efRelAssignClearOn, 3, {124, 125, 131}},
    {117, 118, 120, &QLZarOvodiv::efFreqAssignReset, &QLZarOvodiv::efFreqAssignResetOn, &QLZarOvodiv::efFreqAssignResetSent, &QLZarOvodiv::efFreqAssignLearn, &QLZarOvodiv::efFreqAssignLearnOn, &QLZarOvodiv::efFreqAssignClear, &QLZarOvodiv::efFreqAssignClearOn, 3, {115, 116, 122}},
    {145, 146, 148, &QLZarOvodiv::efGainAssignReset, &QLZarOvodiv::efGainAssignResetOn, &QLZarOvodiv::efGainAssignResetSent, &QLZarOvodiv::efGainAssignLearn, &QLZarOvodiv::efGainAssignLearnOn, &QLZarOvodiv::efGainAssignClear, &QLZarOvodiv::efGainAssignClearOn, 3, {143, 144, 150}},
    {154, 155, 157, &QLZarOvodiv::lfoRateAssignReset, &QLZarOvodiv::lfoRateAssignResetOn, &QLZarOvodiv::lfoRateAssignResetSent, &QLZarOvodiv::lfoRateAssignLearn, &QLZarOvodiv::lfoRateAssignLearnOn, &QLZarOvodiv::lfoRateAssignClear, &QLZarOvodiv::lfoRateAssignClearOn, 3, {152, 153, 159}},
    {170, 171, 173, &QLZarOvodiv::lfoWaveAssignReset, &QLZarOvodiv::lfoWaveAssignResetOn, &QLZarOvodiv::lfoWaveAssignResetSent, &QLZarOvodiv::lfoWaveAssignLearn, &QLZarOvodiv::lfoWaveAssignLearnOn, &QLZarOvodiv::lfoWaveAssignClear, &QLZarOvodiv::lfoWaveAssignClearOn, 3, {168, 169, 175}},
    {183, 184, 186, &QLZarOvodiv::lfoTrigAssignReset, &QLZarOvodiv::lfoTrigAssignResetOn, &QLZarOvodiv::lfoTrigAssignResetSent, &QLZarOvodiv::lfoTrigAssignLearn, &QLZarOvodiv::lfoTrigAssignLearnOn, &QLZarOvodiv::lfoTrigAssignClear, &QLZarOvodiv::lfoTrigAssignClearOn, 3, {181, 182, 188}},
    {196, 197, 199, &QLZarOvodiv::seqTempoAssignReset, &QLZarOvodiv::seqTempoAssignResetOn, &QLZarOvodiv::seqTempoAssignResetSent, &QLZarOvodiv::seqTempoAssignLearn, &QLZarOvodiv::seqTempoAssignLearnOn, &QLZarOvodiv::seqTempoAssignClear, &QLZarOvodiv::seqTempoAssignClearOn, 3, {194, 195, 201}},
    {205, 206, 208, &QLZarOvodiv::seqRndAssignReset, &QLZarOvodiv::seqRndAssignResetOn, &QLZarOvodiv::seqRndAssignResetSent, &QLZarOvodiv::seqRndAssignLearn, &QLZarOvodiv::seqRndAssignLearnOn, &QLZarOvodiv::seqRndAssignClear, &QLZarOvodiv::seqRndAssignClearOn, 3, {203, 204, 210}},
    {259, 260, 262, &QLZarOvodiv::wblKnobAssignReset, &QLZarOvodiv::wblKnobAssignResetOn, &QLZarOvodiv::wblKnobAssignResetSent, &QLZarOvodiv::wblKnobAssignLearn, &QLZarOvodiv::wblKnobAssignLearnOn, &QLZarOvodiv::wblKnobAssignClear, &QLZarOvodiv::wblKnobAssignClearOn, 3, {257, 258, 264}},
    {245, 246, 248, &QLZarOvodiv::wblRndAssignReset, &QLZarOvodiv::wblRndAssignResetOn, &QLZarOvodiv::wblRndAssignResetSent, &QLZarOvodiv::wblRndAssignLearn, &QLZarOvodiv::wblRndAssignLearnOn, &QLZarOvodiv::wblRndAssignClear, &QLZarOvodiv::wblRndAssignClearOn, 3, {243, 244, 250}},
    {393, 394, 396, &QLZarOvodiv::vowelAAssignReset, &QLZarOvodiv::vowelAAssignResetOn, &QLZarOvodiv::vowelAAssignResetSent, &QLZarOvodiv::vowelAAssignLearn, &QLZarOvodiv::vowelAAssignLearnOn, &QLZarOvodiv::vowelAAssignClear, &QLZarOvodiv::vowelAAssignClearOn, 4, {390, 391, 392, 398}},
    {403, 404, 406, &QLZarOvodiv::vowelBAssignReset, &QLZarOvodiv::vowelBAssignResetOn, &QLZarOvodiv::vowelBAssignResetSent, &QLZarOvodiv::vowelBAssignLearn, &QLZarOvodiv::vowelBAssignLearnOn, &QLZarOvodiv::vowelBAssignClear, &QLZarOvodiv::vowelBAssignClearOn, 4, {400, 401, 402, 408}},
};

// One modulation source with the reset that centres its amounts across all rows. It works like the
// reset part of ResetSlot but has no learn or clear switch.
struct SourceSlot {
    int id;
    Field value;
    Field on;
    Field sent;
    int count;
    // Host amount ids from 25 to 85, unlike the knob ids in ResetSlot. Elements beyond count are
    // zero and must not be sent, because 0 is a host parameter id.
    int targets[16];
};

// Order is EF, LFO, SEQ, WBL, which is the meaning of the argument 0 to 3; the ids do not ascend
// with it. The counts 14, 15, 16 and 16 add up to 61, so every amount appears under exactly one
// source. A new amount needs an entry here as well as in the knob and row tables.
const SourceSlot kSources[4] = {
    {103, &QLZarOvodiv::efSourceReset, &QLZarOvodiv::efSourceResetOn, &QLZarOvodiv::efSourceResetSent, 14, {57, 60, 63, 66, 69, 72, 25, 29, 33, 37, 41, 78, 82, 75}},
    {92, &QLZarOvodiv::lfoSourceReset, &QLZarOvodiv::lfoSourceResetOn, &QLZarOvodiv::lfoSourceResetSent, 15, {51, 48, 45, 54, 67, 70, 73, 26, 30, 34, 38, 42, 79, 83, 76}},
    {106, &QLZarOvodiv::seqSourceReset, &QLZarOvodiv::seqSourceResetOn, &QLZarOvodiv::seqSourceResetSent, 16, {52, 49, 46, 55, 58, 61, 64, 74, 27, 31, 35, 39, 43, 80, 84, 77}},
    {252, &QLZarOvodiv::wblSourceReset, &QLZarOvodiv::wblSourceResetOn, &QLZarOvodiv::wblSourceResetSent, 16, {53, 50, 47, 56, 59, 62, 65, 68, 71, 28, 32, 36, 40, 44, 81, 85}},
};

// Press and release re-centre to two distinct values (0.50001 and 0.5) so
// that both pass every guard on the way.
void recentre(QLZarOvodiv& z, float on, float& sent, const int* targets, int count)
{
    // A press (on = 1) gives 0.50001 and a release (on = 0) gives 0.5. For a knob that is not
    // quantised the depth is about 0.00002 after the press and exactly 0 after the release.
    const float x = 0.5f + on * 0.00001f;
    // Exact comparison works because the same expression yields the same two values each time. A
    // repeated press or release stops here, so a knob the user has moved since then is not pulled
    // back by a repeat of the same state.
    if (x == sent)
        return;
    for (int i = 0; i < count; ++i) {
        // Stored before the call, so that if setParameter leads back to this reset with the same
        // state, the nested call returns at the guard instead of running the list again. Writing
        // it on each pass also restores it should a nested call have stored the other value.
        sent = x;
        // Goes through the virtual setParameter rather than writing the members, so a derived
        // class sees every re-centred target.
        z.setParameter(targets[i], x);
    }
}

}  // namespace

// The index is the amount id minus 25 and is not checked, so it must lie in 0..60. Index 0 gives
// knob 300 for amount 25; index 20 gives knob 134 for amount 45.
int knobIdOfAmount(int amountIndex) { return kKnobs[amountIndex].id; }
// Rows run from 0 to 17, unchecked, here and in the next two lookups. Row 0 yields 303 for reset,
// 304 for learn and 306 for clear.
int rowResetId(int row) { return kRows[row].id; }
int rowLearnId(int row) { return kRows[row].learnId; }
int rowClearId(int row) { return kRows[row].clearId; }
// Accepts 0 to 3 without a check: 103, 92, 106 and 252 in that order.
int sourceResetId(int source) { return kSources[source].id; }

// Stores the knob, derives what the modulation sums need, then passes the amount on to the host
// parameter. The value is not clamped, so the depth stays within -1..1 only while v is within
// 0..1.
void assignKnob(QLZarOvodiv& z, float v, int arg)
{
    const KnobSlot& k = kKnobs[arg];
    z.*k.value = v;
    // Depth and forwarded amount both come from q, so they agree for quantised knobs too. With v =
    // 0.237 a resonance knob uses 0.23, giving a depth of about -0.54. A reset press of 0.50001
    // becomes 0.5 here, so a resonance depth is exactly 0 on the press already.
    const float q = k.quantize ? q100(v) : v;
    const float depth = 2.0f * q - 1.0f;
    z.*k.depth = depth;
    // The term is a snapshot: a depth of 0.5 with a sequencer output of 0.6 stores 0.3. Without
    // this step a moved knob would leave the old product in place, since the depth alone does not
    // change it.
    if (k.term)
        z.*k.term = depth * qlLoadShared(z.seqOutput);
    // Comes last, so depth and term are already current for whatever the forward triggers. When
    // the guard already holds q nothing is sent, yet the members above have still been updated.
    forward(z, k.amountId, q, z.*k.guard);
}

// Runs its work on both edges of the switch. A press sends 0.50001 to the row's knobs and the
// release sends 0.5, which leaves them at the exact centre and lets the next press pass the guard
// again.
void rowReset(QLZarOvodiv& z, float v, int arg)
{
    const ResetSlot& r = kRows[arg];
    z.*r.value = v;
    z.*r.on = switchState(v);
    // The redraw is requested before re-centring, so a repeated state that sends nothing still
    // refreshes the editor.
    refreshEditor(z);
    recentre(z, z.*r.on, z.*r.sent, r.targets, r.count);
}

// Same sequence as rowReset, but across the rows: it centres one source's amounts everywhere and
// leaves the other sources alone. Its guard is its own, so a row reset just before does not stop
// it from sending.
void sourceReset(QLZarOvodiv& z, float v, int arg)
{
    const SourceSlot& s = kSources[arg];
    z.*s.value = v;
    z.*s.on = switchState(v);
    refreshEditor(z);
    recentre(z, z.*s.on, z.*s.sent, s.targets, s.count);
}

// Records the switch only; no knob or amount is touched and no redraw is requested. The raw value
// and the 0 or 1 state are kept apart, so 0.7 is stored as 0.7 with state 1.
void rowLearn(QLZarOvodiv& z, float v, int arg)
{
    const ResetSlot& r = kRows[arg];
    z.*r.learn = v;
    z.*r.learnOn = switchState(v);
}

// Records the switch like rowLearn and also marks the editor for a redraw. Nothing is forwarded,
// so the row's amounts and depths keep their values.
void rowClear(QLZarOvodiv& z, float v, int arg)
{
    const ResetSlot& r = kRows[arg];
    z.*r.clear = v;
    z.*r.clearOn = switchState(v);
    refreshEditor(z);
}

}  // namespace zardispatch
