#pragma once
// Internal to the parameter dispatch of QLZarOvodiv: the conversion rules every
// handler shares, forwarding through a guard, the editor's layer set, and the
// handler families the dense id table points at. Handlers are free functions
// taking the plug-in object; nested forwards go through the virtual
// setParameter so that a derived class sees every forwarded value.
//
// Threads: runs on whatever thread calls setParameter (UI, audio, program
// worker). Nothing here allocates, locks or does I/O.

#include <cmath>
#include <cstdint>

class QLZarOvodiv;

namespace zardispatch {

// One slot of the dense id table: the family's handler and its argument
// (an index into that family's descriptor table, or the id itself).
using Handler = void (*)(QLZarOvodiv& z, float v, int arg);

struct Entry {
    Handler fn;
    int arg;
};

constexpr int kIdCount = 494;

// Switch state: 0 below 0.5, 1 from 0.5 on.
inline float switchState(float v)
{
    float d = v + v;
    return std::trunc(d < 1.0f ? d : 1.0f);
}

// Two-decimal quantiser.
inline float q100(float v)
{
    return std::trunc(v * 100.0f) * 0.01f;
}

// Three-decimal quantiser; the factor just below 1000 is part of the stored
// behaviour (0.5 becomes 0.499).
inline float q1000(float v)
{
    return std::trunc(v * 999.99994f) * 0.001f;
}

// Truncates x toward zero and limits it to lo..hi; NaN gives lo. Converting a
// float outside int's range is undefined, so compare first.
inline int truncClamp(float x, int lo, int hi)
{
    if (!(x >= (float)lo))
        return lo;
    if (x >= (float)hi)
        return hi;
    return (int)x;
}

// Selector Sel(N, v) = trunc(min(N v + 0.001, N - 1)), limited to 0..N-1 so
// that a stored value below 0 cannot index outside a table. For N = 2 the sum
// is (v + v) + 0.001, for larger N one fused multiply-add.
inline int selector(int n, float v)
{
    float s = (n == 2) ? (v + v) + 0.001f : std::fmaf((float)n, v, 0.001f);
    float top = (float)(n - 1);
    if (s > top)
        s = top;
    return truncClamp(s, 0, n - 1);
}

// Forward x to id through guard: nothing when the guard already holds x.
void forward(QLZarOvodiv& z, int id, float x, float& guard);

// Marks the open editor for a redraw (nothing while it is closed).
void refreshEditor(QLZarOvodiv& z);

// The editor's layer set (four words), or null when there is no editor.
uint32_t* editorLayers(QLZarOvodiv& z);

// --- host parameters, ids 0..85
void hostBypass(QLZarOvodiv& z, float v, int);
void hostCutoff(QLZarOvodiv& z, float v, int);
void hostResonance(QLZarOvodiv& z, float v, int);
void hostOverdrive(QLZarOvodiv& z, float v, int);
void hostMix(QLZarOvodiv& z, float v, int);
void hostVolume(QLZarOvodiv& z, float v, int);
void hostVowelA(QLZarOvodiv& z, float v, int);
void hostVowelB(QLZarOvodiv& z, float v, int);
void hostEfAttack(QLZarOvodiv& z, float v, int);
void hostEfRelease(QLZarOvodiv& z, float v, int);
void hostEfFreqRange(QLZarOvodiv& z, float v, int);
void hostEfGain(QLZarOvodiv& z, float v, int);
void hostLfoRate(QLZarOvodiv& z, float v, int);
void hostLfoWave(QLZarOvodiv& z, float v, int);
void hostLfoTrigSens(QLZarOvodiv& z, float v, int);
void hostLfoManTrig(QLZarOvodiv& z, float v, int);
void hostLfoTrigOnOff(QLZarOvodiv& z, float v, int);
void hostSeqRandom(QLZarOvodiv& z, float v, int);
void hostSeqTempo(QLZarOvodiv& z, float v, int);
void hostSeqDirection(QLZarOvodiv& z, float v, int);
void hostWobbleKnob(QLZarOvodiv& z, float v, int);
void hostWblPhase(QLZarOvodiv& z, float v, int);
void hostWblRandom(QLZarOvodiv& z, float v, int);
void hostWblSetAll(QLZarOvodiv& z, float v, int);
void hostEfSource(QLZarOvodiv& z, float v, int);
// arg: index 0..60 of the amount (id - 25)
void hostAmount(QLZarOvodiv& z, float v, int arg);

// --- modulation assignment: arg indexes the knob (id of its host amount - 25),
// the row reset (0..17, row order of the editor) or the source reset (0..3)
void assignKnob(QLZarOvodiv& z, float v, int arg);
void rowReset(QLZarOvodiv& z, float v, int arg);
void sourceReset(QLZarOvodiv& z, float v, int arg);
void rowLearn(QLZarOvodiv& z, float v, int arg);
void rowClear(QLZarOvodiv& z, float v, int arg);
int knobIdOfAmount(int amountIndex);
int rowResetId(int row);
int rowLearnId(int row);
int rowClearId(int row);
int sourceResetId(int source);

// --- editor pages and modulation lists
void pageModChoice(QLZarOvodiv& z, float v, int);
void pageTab(QLZarOvodiv& z, float v, int);
void pageLfoSyncMode(QLZarOvodiv& z, float v, int);
void pageLfoSyncMenu(QLZarOvodiv& z, float v, int);
void pageModListPage(QLZarOvodiv& z, float v, int);
// arg: list 0..3 (modList1..modList4)
void pageModList(QLZarOvodiv& z, float v, int arg);

// --- filter, vowel, drive and routing selectors
void selNormalFilterType(QLZarOvodiv& z, float v, int);
void selVowelFilterType(QLZarOvodiv& z, float v, int);
void selVowelMode(QLZarOvodiv& z, float v, int);
void selDrivePost(QLZarOvodiv& z, float v, int);
void selFilterInput(QLZarOvodiv& z, float v, int);
void selOutputSource(QLZarOvodiv& z, float v, int);
void selDriveType(QLZarOvodiv& z, float v, int);
// arg: the tap switch's id
void selOutputTap(QLZarOvodiv& z, float v, int arg);
void selFilterList(QLZarOvodiv& z, float v, int);
void selFilterGrid(QLZarOvodiv& z, float v, int);
void selDriveMenu(QLZarOvodiv& z, float v, int);
void selMouseArea(QLZarOvodiv& z, float v, int);

// --- sequencer, wobble, envelope controls and plain buttons
void ctlSeqDir(QLZarOvodiv& z, float v, int);
void ctlGlideButtons(QLZarOvodiv& z, float v, int);
void ctlStepDraw(QLZarOvodiv& z, float v, int);
// arg: slot 0..11
void ctlWobbleWave(QLZarOvodiv& z, float v, int arg);
void ctlWblPhase2(QLZarOvodiv& z, float v, int);
void ctlEfAttackMirror(QLZarOvodiv& z, float v, int);
void ctlEfReleaseMirror(QLZarOvodiv& z, float v, int);
void ctlEfFreqRangeMirror(QLZarOvodiv& z, float v, int);
void ctlLfoPad(QLZarOvodiv& z, float v, int);
void ctlEfPad(QLZarOvodiv& z, float v, int);
// arg: index into the plain-button table
void ctlPlainButton(QLZarOvodiv& z, float v, int arg);
int plainButtonCount();
int plainButtonId(int index);

}  // namespace zardispatch
