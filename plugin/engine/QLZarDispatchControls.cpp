// Sequencer, wobble and envelope editor controls and plain buttons: the
// sequencer's direction menu, glide buttons and step drawing, the twelve wave
// slots of the wobble LFO, the second knobs of four host parameters, the two
// XY pads, and the buttons whose handlers only keep a switch state.

#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/engine/QLZarDispatch.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace zardispatch {

namespace {

using Field = float QLZarOvodiv::*;

// Member pointers let ctlWobbleWave serve all twelve slots with one body: the slot number picks
// the row, and the row says which two fields of the instance to write.
struct WaveSlot {
    Field value;
    Field index;
};

// The handler's arg is the row number, 0..11, so the order of the rows is part of the contract.
// Both pointers of a row must belong to the same wave, or one slot's value would set another
// slot's shape.
const WaveSlot kWaves[12] = {
    {&QLZarOvodiv::wblWave1, &QLZarOvodiv::wblWave1Index},
    {&QLZarOvodiv::wblWave2, &QLZarOvodiv::wblWave2Index},
    {&QLZarOvodiv::wblWave3, &QLZarOvodiv::wblWave3Index},
    {&QLZarOvodiv::wblWave4, &QLZarOvodiv::wblWave4Index},
    {&QLZarOvodiv::wblWave5, &QLZarOvodiv::wblWave5Index},
    {&QLZarOvodiv::wblWave6, &QLZarOvodiv::wblWave6Index},
    {&QLZarOvodiv::wblWave7, &QLZarOvodiv::wblWave7Index},
    {&QLZarOvodiv::wblWave8, &QLZarOvodiv::wblWave8Index},
    {&QLZarOvodiv::wblWave9, &QLZarOvodiv::wblWave9Index},
    {&QLZarOvodiv::wblWave10, &QLZarOvodiv::wblWave10Index},
    {&QLZarOvodiv::wblWave11, &QLZarOvodiv::wblWave11Index},
    {&QLZarOvodiv::wblWave12, &QLZarOvodiv::wblWave12Index},
};

// One row describes a button completely, so ctlPlainButton needs no code of its own for any id.
struct PlainSlot {
    int id;
    Field value;
    Field on;
    // False in the learn rows and in rows 411 and 414, which only store their state; true in the
    // others, which also ask for an editor refresh.
    bool refresh;
};

// Rows are found by position, not by id, and are not sorted by id (435 is followed by 276). An id
// must therefore never be used as the index.
const PlainSlot kPlain[] = {
    {88, &QLZarOvodiv::midiLearn1, &QLZarOvodiv::midiLearn1On, false},
    {89, &QLZarOvodiv::midiForget1, &QLZarOvodiv::midiForget1On, true},
    {96, &QLZarOvodiv::midiLearn2, &QLZarOvodiv::midiLearn2On, false},
    {97, &QLZarOvodiv::midiForget2, &QLZarOvodiv::midiForget2On, true},
    {163, &QLZarOvodiv::midiLearn3, &QLZarOvodiv::midiLearn3On, false},
    {164, &QLZarOvodiv::midiForget3, &QLZarOvodiv::midiForget3On, true},
    {177, &QLZarOvodiv::midiLearn4, &QLZarOvodiv::midiLearn4On, false},
    {178, &QLZarOvodiv::midiForget4, &QLZarOvodiv::midiForget4On, true},
    {189, &QLZarOvodiv::midiLearn5, &QLZarOvodiv::midiLearn5On, false},
    {190, &QLZarOvodiv::midiForget5, &QLZarOvodiv::midiForget5On, true},
    {215, &QLZarOvodiv::midiLearn6, &QLZarOvodiv::midiLearn6On, false},
    {216, &QLZarOvodiv::midiForget6, &QLZarOvodiv::midiForget6On, true},
    {266, &QLZarOvodiv::midiLearn7, &QLZarOvodiv::midiLearn7On, false},
    {267, &QLZarOvodiv::midiForget7, &QLZarOvodiv::midiForget7On, true},
    {270, &QLZarOvodiv::midiLearn8, &QLZarOvodiv::midiLearn8On, false},
    {271, &QLZarOvodiv::midiForget8, &QLZarOvodiv::midiForget8On, true},
    {309, &QLZarOvodiv::midiLearn9, &QLZarOvodiv::midiLearn9On, false},
    {310, &QLZarOvodiv::midiForget9, &QLZarOvodiv::midiForget9On, true},
    {324, &QLZarOvodiv::midiLearn10, &QLZarOvodiv::midiLearn10On, false},
    {325, &QLZarOvodiv::midiForget10, &QLZarOvodiv::midiForget10On, true},
    {344, &QLZarOvodiv::midiLearn11, &QLZarOvodiv::midiLearn11On, false},
    {345, &QLZarOvodiv::midiForget11, &QLZarOvodiv::midiForget11On, true},
    {357, &QLZarOvodiv::midiLearn12, &QLZarOvodiv::midiLearn12On, false},
    {358, &QLZarOvodiv::midiForget12, &QLZarOvodiv::midiForget12On, true},
    {434, &QLZarOvodiv::midiLearn13, &QLZarOvodiv::midiLearn13On, false},
    {435, &QLZarOvodiv::midiForget13, &QLZarOvodiv::midiForget13On, true},
    {276, &QLZarOvodiv::modList1Next, &QLZarOvodiv::modList1NextOn, true},
    {277, &QLZarOvodiv::modList1Prev, &QLZarOvodiv::modList1PrevOn, true},
    {280, &QLZarOvodiv::modList2Next, &QLZarOvodiv::modList2NextOn, true},
    {281, &QLZarOvodiv::modList2Prev, &QLZarOvodiv::modList2PrevOn, true},
    {282, &QLZarOvodiv::modList3Next, &QLZarOvodiv::modList3NextOn, true},
    {283, &QLZarOvodiv::modList3Prev, &QLZarOvodiv::modList3PrevOn, true},
    {284, &QLZarOvodiv::modList4Next, &QLZarOvodiv::modList4NextOn, true},
    {285, &QLZarOvodiv::modList4Prev, &QLZarOvodiv::modList4PrevOn, true},
    {443, &QLZarOvodiv::filterNext, &QLZarOvodiv::filterNextOn, true},
    {444, &QLZarOvodiv::filterPrev, &QLZarOvodiv::filterPrevOn, true},
    {411, &QLZarOvodiv::prefIgnorePrgChange, &QLZarOvodiv::prefIgnorePrgChangeOn, false},
    {414, &QLZarOvodiv::prefCcMapRecallIsolate, &QLZarOvodiv::prefCcMapRecallIsolateOn, false},
    {416, &QLZarOvodiv::hiddenButton1, &QLZarOvodiv::hiddenButton1On, true},
    {417, &QLZarOvodiv::hiddenButton2, &QLZarOvodiv::hiddenButton2On, true},
    {445, &QLZarOvodiv::hiddenButton3, &QLZarOvodiv::hiddenButton3On, true},
    {439, &QLZarOvodiv::aboutButton, &QLZarOvodiv::aboutButtonOn, true},
    {471, &QLZarOvodiv::driveButton, &QLZarOvodiv::driveButtonOn, true},
};

constexpr int kSeqSteps = 16;

}  // namespace

// The count follows from the array itself, so a new row is picked up without a second number to
// keep in step.
int plainButtonCount() { return (int)(sizeof(kPlain) / sizeof(kPlain[0])); }
// The index must lie in 0..plainButtonCount() - 1. The same index, not the returned id, is what
// ctlPlainButton expects as its arg.
int plainButtonId(int index) { return kPlain[index].id; }

// Besides storing the choice, this redirects seqStepSource to one of four step fields. A reader
// that follows the pointer sees the chosen field change live, with no copy to keep up to date.
void ctlSeqDir(QLZarOvodiv& z, float v, int)
{
    // The raw value has to stay available: applyGroup sends seqDir again when the bit of layer 5
    // changes.
    z.seqDir = v;
    const int dir = selector(4, v);
    z.seqDirStep = (float)dir;
    z.seqDirIndex = dir;
    refreshEditor(z);
    switch (dir) {
    case 0: z.seqStepSource = &z.seqForwardStep; break;
    case 1: z.seqStepSource = &z.seqBackwardStep; break;
    case 2: z.seqStepSource = &z.seqPendulumStep; break;
    // The default takes choice 3 and any other number, so the pointer is set on every call.
    default: z.seqStepSource = &z.seqRandomStep; break;
    }
}

// The value is ignored: the button row is copied into seqStepGlide, then the marks are rebuilt
// from seqStepGlide. Without a row to copy, the marks are still redrawn from the stored glides.
void ctlGlideButtons(QLZarOvodiv& z, float, int)
{
    const QLBtnLine& line = z.stepButtons;
    if (line.layers && line.layers[line.playLayer]) {
        // At most 16 steps are copied. A line of 8 steps fills glides 0..7 and leaves 8..15 as
        // they were; a line of 32 is cut to its first 16.
        const unsigned n = line.steps < (unsigned)kSeqSteps ? line.steps : (unsigned)kSeqSteps;
        const float* row = line.layers[line.playLayer];
        for (unsigned k = 0; k < n; ++k)
            z.seqStepGlide[k] = row[k];
    }
    // Both rows are cleared first because the next loop sets just one mark per step. Otherwise a
    // step that changed its glide would stay marked in both rows.
    for (int k = 0; k < kSeqSteps; ++k) {
        z.glideMarksOff[k] = 0.0f;
        z.glideMarksOn[k] = 0.0f;
    }
    // The pointer table holds the row for 0 in entries 0..15 and the row for 1 in 16..31: step 3
    // writes through entry 3 with glide 0 and through entry 19 with glide 1.
    for (int k = 0; k < kSeqSteps; ++k) {
        // a stored step outside 0/1 marks the nearer row
        const int r = truncClamp(z.seqStepGlide[k], 0, 1);
        *z.glideMarkPtrs[r * kSeqSteps + k] = 16.0f;
    }
}

// The value is the horizontal position. The vertical position and the button state are read from
// stepDrawY and stepDrawPressed, so they must be current before this runs.
void ctlStepDraw(QLZarOvodiv& z, float v, int)
{
    z.stepDrawValue = v;
    z.stepDrawX = v;
    // Sixteen equal columns: 0.5 gives step 8, and the right edge, 1.0, gives 16 and is clamped to
    // 15.
    z.stepDrawStep = (float)truncClamp(16.0f * v, 0, 15);
    z.stepDrawOffset = v + z.stepDrawPressed + z.stepDrawY;
    // The vertical axis is turned round, so a Y of 0 is the full level and 0.2 gives 0.8.
    z.stepDrawLevel = 1.0f - z.stepDrawY;
    qlStoreShared(z.stepDrawHeld, z.stepDrawPressed > 0.0f ? 1 : 0);
    // The sum serves as a change marker for the point. Adding seqWriteToggle lets a change of that
    // field alone trigger a write while the point stands still.
    const float s = z.stepDrawOffset + z.seqWriteToggle;
    if (s == z.seqWriteMarker)
        return;
    // Stored before the test below, so a point that is skipped there is not written later by a
    // repeated call with the same sum.
    z.seqWriteMarker = s;
    // The pairs are the point of the call before this one, as the control tick took it
    // over. Write them only when that point was drawn with the button held: before the
    // first tick they are empty, and after a release (or the set-up's call, or while the
    // random trigger is up) they are no drawing of the user's, so writing them would put
    // an old point, or step 0 at 1.0, over a pattern loaded or dealt since.
    if (!qlLoadShared(z.seqPendingDrawn))
        return;
    // The target step comes from seqPendingSteps, not from k, and is clamped to 0..15 before it
    // addresses the table.
    for (int k = 0; k < kSeqSteps; ++k)
        z.stepTable.setValue(truncClamp(z.seqPendingSteps[k], 0, kSeqSteps - 1),
                             z.seqPendingValues[k]);
}

// Twelve slots share this handler, with arg as the slot, 0..11. A value of 0.4 gives 6.4 and so
// index 6; 1.0 gives 16 and is clamped to 15.
void ctlWobbleWave(QLZarOvodiv& z, float v, int arg)
{
    const WaveSlot& w = kWaves[arg];
    z.*w.value = v;
    // the index picks one of 16 wave shapes: keep it inside 0..15
    z.*w.index = (float)truncClamp(16.0f * v, 0, 15);
}

// The raw value stays with this knob while the quantised one goes to 21. hostWblPhase forwards to
// 274 in the other direction, and the guard fields keep such a pair from calling each other
// endlessly.
void ctlWblPhase2(QLZarOvodiv& z, float v, int)
{
    z.wblPhase2 = v;
    forward(z, 21, q100(v), z.wblPhase2Sent);
}

// Parameter 8 is also driven by ctlEfPad. Each sender has its own guard field, because each must
// remember what it sent itself.
void ctlEfAttackMirror(QLZarOvodiv& z, float v, int)
{
    z.efAttackMirror = v;
    forward(z, 8, q1000(v), z.efAttackMirrorSent);
}

void ctlEfReleaseMirror(QLZarOvodiv& z, float v, int)
{
    z.efReleaseMirror = v;
    forward(z, 9, q1000(v), z.efReleaseMirrorSent);
}

void ctlEfFreqRangeMirror(QLZarOvodiv& z, float v, int)
{
    z.efFreqRangeMirror = v;
    forward(z, 10, q1000(v), z.efFreqRangeMirrorSent);
}

void ctlLfoPad(QLZarOvodiv& z, float v, int)
{
    z.lfoPadValue = v;
    z.lfoPadX = v;
    forward(z, 12, v, z.lfoPadRateSent);
    forward(z, 13, 1.0f - z.lfoPadY, z.lfoPadWaveSent);
}

// Unlike the other pad, both axes are inverted here: an X of 0.2 sends 0.8 to 9. efPadX has to be
// stored before the forwards, since the second one reads it back.
void ctlEfPad(QLZarOvodiv& z, float v, int)
{
    z.efPadX = v;
    z.efPadValue = v;
    forward(z, 8, 1.0f - z.efPadY, z.efPadAttackSent);
    forward(z, 9, 1.0f - z.efPadX, z.efPadReleaseSent);
}

void ctlPlainButton(QLZarOvodiv& z, float v, int arg)
{
    const PlainSlot& p = kPlain[arg];
    z.*p.value = v;
    z.*p.on = switchState(v);
    // The refresh comes last so that the new switch state is already in place when the editor is
    // asked to update.
    if (p.refresh)
        refreshEditor(z);
}

}  // namespace zardispatch
