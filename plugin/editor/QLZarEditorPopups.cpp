// Construction of the pop-up contents, the modulation strip's amount knobs, its step
// buttons and hidden list menus, and the about screen. Each area function is called at its
// place in the window's construction order; the pop-ups are attached to their owners only
// by the tail.
#include "plugin/editor/QLZarEditorPopups.h"

#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLLinks.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLViewContainer.h"
#include "plugin/editor/QLZarEditorBuild.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace QLZarPopups {

using namespace QLZarLayer;

// Rows follow the layer enum, with no row for the about screen or the two type menu layers.
// buildPopups walks the table from front to back, so this order decides when controls are created
// and therefore how they are drawn. Knob slots left out are zero: all of them in a kMidi row, the
// last one in a kThree row. A kMidi row also has zero for its reset.
const Popup kPopups[kCount] = {
    {midiPopupLfoTrigger, kMidi, {}, 0, 88, 89},
    {midiPopupLfoTrigOnOff, kMidi, {}, 0, 96, 97},
    {modPopupEfFreqRange, kThree, {115, 116, 122}, 117, 118, 120},
    {modPopupEfRelease, kThree, {124, 125, 131}, 126, 127, 129},
    {modPopupEfAttack, kThree, {134, 135, 141}, 136, 137, 139},
    {modPopupEfGain, kThree, {143, 144, 150}, 145, 146, 148},
    {modPopupLfoRate, kThree, {152, 153, 159}, 154, 155, 157},
    {midiPopupLfoRateAmts, kMidi, {}, 0, 163, 164},
    {modPopupLfoWave, kThree, {168, 169, 175}, 170, 171, 173},
    {midiPopupLfoWaveAmts, kMidi, {}, 0, 177, 178},
    {modPopupLfoTrigSens, kThree, {181, 182, 188}, 183, 184, 186},
    {midiPopupLfoTrigAmts, kMidi, {}, 0, 189, 190},
    {modPopupSeqTempo, kThree, {194, 195, 201}, 196, 197, 199},
    {modPopupSeqRandom, kThree, {203, 204, 210}, 205, 206, 208},
    {midiPopupWblSetAll, kMidi, {}, 0, 215, 216},
    {modPopupWblRandom, kThree, {243, 244, 250}, 245, 246, 248},
    {modPopupWobble, kThree, {257, 258, 264}, 259, 260, 262},
    {midiPopupWblKnobAmts, kMidi, {}, 0, 266, 267},
    {midiPopupWblPhase, kMidi, {}, 0, 270, 271},
    {modPopupCutoff, kFourRaised, {300, 301, 302, 308}, 303, 304, 306},
    {midiPopupCutoffAmts, kMidi, {}, 0, 309, 310},
    {modPopupResonance, kFourLowered, {315, 316, 317, 323}, 318, 319, 321},
    {midiPopupResoAmts, kMidi, {}, 0, 324, 325},
    {modPopupDrive, kFourLowered, {328, 329, 330, 336}, 331, 332, 334},
    {midiPopupDriveAmts, kMidi, {}, 0, 344, 345},
    {modPopupMix, kFourRaised, {348, 349, 350, 356}, 351, 352, 354},
    {midiPopupMixAmts, kMidi, {}, 0, 357, 358},
    {modPopupVowelA, kFourLowered, {390, 391, 392, 398}, 393, 394, 396},
    {modPopupVowelB, kFourLowered, {400, 401, 402, 408}, 403, 404, 406},
    {modPopupVolume, kFourRaised, {425, 426, 427, 433}, 428, 429, 431},
    {midiPopupVolumeAmts, kMidi, {}, 0, 434, 435},
};

// Returns the first row whose learn tag matches, or null when the tag is no learn button, so
// callers have to test the result. The pointer leads into the constant table: it stays valid and
// must not be deleted.
const Popup* byLearnButton(int tag)
{
    for (const Popup& p : kPopups)
        if (p.learn == tag)
            return &p;
    return nullptr;
}

// Works like byLearnButton, on the forget tags. Neither search needs a guard against zero, because
// every row has both buttons.
const Popup* byForgetButton(int tag)
{
    for (const Popup& p : kPopups)
        if (p.forget == tag)
            return &p;
    return nullptr;
}

bool isReset(int tag)
{
    // The kMidi rows store 0 for the Reset button they lack; without the first test, tag 0 would
    // be reported as a reset.
    for (const Popup& p : kPopups)
        if (p.reset && p.reset == tag)
            return true;
    return false;
}

}  // namespace QLZarPopups

namespace {

using namespace QLZarPopups;
using Binding = float* (*)(QLZarOvodiv&);
// Wraps a member of the plug-in object in a lambda without captures, which converts to a plain
// function pointer. The constant tables can thus name a value before any plug-in object exists;
// the address is taken when the control is built.
#define F(expr) [](QLZarOvodiv& z) -> float* { return &(expr); }

// Each amount's two parameters: the pop-up id, the host amount id, and the values the
// plug-in object stores for them (what the pop-up knob and the strip knob point at).
struct Amount {
    // popupId is the tag of the knob inside the pop-up and the search key of amountByPopupId.
    // amountId is the tag of the strip knob and also fixes its position through stripPlace.
    int popupId, amountId;
    Binding popupValue, amountValue;
};

// The amount ids run from 25 to 85 without a gap, grouped by destination and, inside it, by
// source. stripPlace computes positions from this numbering, so an id inserted in the middle would
// shift the knobs after it to other columns and layers.
const Amount kAmounts[61] = {
    {300, 25, F(z.cutoffAssignEf), F(z.cutoffEfAmt)},
    {301, 26, F(z.cutoffAssignLfo), F(z.cutoffLfoAmt)},
    {302, 27, F(z.cutoffAssignSeq), F(z.cutoffSeqAmt)},
    {308, 28, F(z.cutoffAssignWbl), F(z.cutoffWblAmt)},
    {315, 29, F(z.resoAssignEf), F(z.resoEfAmt)},
    {316, 30, F(z.resoAssignLfo), F(z.resoLfoAmt)},
    {317, 31, F(z.resoAssignSeq), F(z.resoSeqAmt)},
    {323, 32, F(z.resoAssignWbl), F(z.resoWblAmt)},
    {328, 33, F(z.odAssignEf), F(z.odEfAmt)},
    {329, 34, F(z.odAssignLfo), F(z.odLfoAmt)},
    {330, 35, F(z.odAssignSeq), F(z.odSeqAmt)},
    {336, 36, F(z.odAssignWbl), F(z.odWblAmt)},
    {348, 37, F(z.mixAssignEf), F(z.mixEfAmt)},
    {349, 38, F(z.mixAssignLfo), F(z.mixLfoAmt)},
    {350, 39, F(z.mixAssignSeq), F(z.mixSeqAmt)},
    {356, 40, F(z.mixAssignWbl), F(z.mixWblAmt)},
    {425, 41, F(z.volumeAssignEf), F(z.volumeEfAmt)},
    {426, 42, F(z.volumeAssignLfo), F(z.volumeLfoAmt)},
    {427, 43, F(z.volumeAssignSeq), F(z.volumeSeqAmt)},
    {433, 44, F(z.volumeAssignWbl), F(z.volumeWblAmt)},
    {134, 45, F(z.efAttAssignLfo), F(z.efAttLfoAmt)},
    {135, 46, F(z.efAttAssignSeq), F(z.efAttSeqAmt)},
    {141, 47, F(z.efAttAssignWbl), F(z.efAttWblAmt)},
    {124, 48, F(z.efRelAssignLfo), F(z.efDecLfoAmt)},
    {125, 49, F(z.efRelAssignSeq), F(z.efDecSeqAmt)},
    {131, 50, F(z.efRelAssignWbl), F(z.efDecWblAmt)},
    {115, 51, F(z.efFreqAssignLfo), F(z.efFreqLfoAmt)},
    {116, 52, F(z.efFreqAssignSeq), F(z.efFreqSeqAmt)},
    {122, 53, F(z.efFreqAssignWbl), F(z.efFreqWblAmt)},
    {143, 54, F(z.efGainAssignLfo), F(z.efGainLfoAmt)},
    {144, 55, F(z.efGainAssignSeq), F(z.efGainSeqAmt)},
    {150, 56, F(z.efGainAssignWbl), F(z.efGainWblAmt)},
    {152, 57, F(z.lfoRateAssignEf), F(z.lfoRateEfAmt)},
    {153, 58, F(z.lfoRateAssignSeq), F(z.lfoRateSeqAmt)},
    {159, 59, F(z.lfoRateAssignWbl), F(z.lfoRateWblAmt)},
    {168, 60, F(z.lfoWaveAssignEf), F(z.lfoWaveEfAmt)},
    {169, 61, F(z.lfoWaveAssignSeq), F(z.lfoWaveSeqAmt)},
    {175, 62, F(z.lfoWaveAssignWbl), F(z.lfoWaveWblAmt)},
    {181, 63, F(z.lfoTrigAssignEf), F(z.lfoTrigEfAmt)},
    {182, 64, F(z.lfoTrigAssignSeq), F(z.lfoTrigSeqAmt)},
    {188, 65, F(z.lfoTrigAssignWbl), F(z.lfoTrigWblAmt)},
    {194, 66, F(z.seqTempoAssignEf), F(z.seqTempoEfAmt)},
    {195, 67, F(z.seqTempoAssignLfo), F(z.seqTempoLfoAmt)},
    {201, 68, F(z.seqTempoAssignWbl), F(z.seqTempoWblAmt)},
    {203, 69, F(z.seqRndAssignEf), F(z.seqRndEfAmt)},
    {204, 70, F(z.seqRndAssignLfo), F(z.seqRndLfoAmt)},
    {210, 71, F(z.seqRndAssignWbl), F(z.seqRndWblAmt)},
    {257, 72, F(z.wblKnobAssignEf), F(z.wblKnobEfAmt)},
    {258, 73, F(z.wblKnobAssignLfo), F(z.wblKnobLfoAmt)},
    {264, 74, F(z.wblKnobAssignSeq), F(z.wblKnobSeqAmt)},
    {243, 75, F(z.wblRndAssignEf), F(z.wblRndEfAmt)},
    {244, 76, F(z.wblRndAssignLfo), F(z.wblRndLfoAmt)},
    {250, 77, F(z.wblRndAssignSeq), F(z.wblRndSeqAmt)},
    {390, 78, F(z.vowelAAssignEf), F(z.vowelAEfAmt)},
    {391, 79, F(z.vowelAAssignLfo), F(z.vowelALfoAmt)},
    {392, 80, F(z.vowelAAssignSeq), F(z.vowelASeqAmt)},
    {398, 81, F(z.vowelAAssignWbl), F(z.vowelAWblAmt)},
    {400, 82, F(z.vowelBAssignEf), F(z.vowelBEfAmt)},
    {401, 83, F(z.vowelBAssignLfo), F(z.vowelBLfoAmt)},
    {402, 84, F(z.vowelBAssignSeq), F(z.vowelBSeqAmt)},
    {408, 85, F(z.vowelBAssignWbl), F(z.vowelBWblAmt)},
};

// The reset flag each Reset button shows.
struct ResetFlag {
    int tag;
    Binding flag;
};
// Each pop-up with a Reset button has one row here, keyed by the same tag as in kPopups.
// buildPopup leaves the button's value source unset if it finds no match.
const ResetFlag kResetFlags[18] = {
    {303, F(z.cutoffAssignResetOn)},  {318, F(z.resoAssignResetOn)},     {331, F(z.odAssignResetOn)},
    {351, F(z.mixAssignResetOn)},     {428, F(z.volumeAssignResetOn)},   {136, F(z.efAttAssignResetOn)},
    {126, F(z.efRelAssignResetOn)},   {117, F(z.efFreqAssignResetOn)},   {145, F(z.efGainAssignResetOn)},
    {154, F(z.lfoRateAssignResetOn)}, {170, F(z.lfoWaveAssignResetOn)},  {183, F(z.lfoTrigAssignResetOn)},
    {196, F(z.seqTempoAssignResetOn)}, {205, F(z.seqRndAssignResetOn)},  {259, F(z.wblKnobAssignResetOn)},
    {245, F(z.wblRndAssignResetOn)},  {393, F(z.vowelAAssignResetOn)},   {403, F(z.vowelBAssignResetOn)},
};

#undef F

// Returns null for an unknown id. buildStripKnobs tests for that, while buildPopup uses the result
// directly, so every knob id in kPopups needs a row in kAmounts.
const Amount* amountByPopupId(int id)
{
    for (const Amount& a : kAmounts)
        if (a.popupId == id)
            return &a;
    return nullptr;
}

// Strip groups: the amount ids of a group run in columns (one column per destination,
// `stride` sources each); source k of every column lies on the group's layer k.
struct StripGroup {
    // A group covers stride * columns consecutive ids starting at firstId. Only the first stride
    // entries of layers and the first columns entries of x are filled in.
    int firstId, stride, columns;
    int layers[4];
    int x[5];
};
// The id ranges adjoin without overlapping: 25-44, 45-56, 57-65, 66-71, 72-77 and 78-85. A change
// to one stride or column count has to keep them apart, since stripPlace takes the first group
// that fits.
const StripGroup kStripGroups[] = {
    {25, 4, 5, {10, 11, 12, 13}, {249, 297, 345, 393, 441}},  // main
    {45, 3, 4, {20, 21, 22}, {297, 345, 393, 441}},           // EF
    {57, 3, 3, {30, 31, 32}, {321, 369, 416}},                // LFO
    {66, 3, 2, {40, 41, 42}, {345, 393}},                     // SEQ
    {72, 3, 2, {50, 51, 52}, {345, 393}},                     // WBL
    {78, 4, 2, {55, 56, 57, 58}, {345, 393}},                 // vowel
};

// Turns an amount id into a strip position. Example: id 50 lies in the group starting at 45 with
// stride 3, so its offset is 5; 5 / 3 gives column 1 at x 345, and 5 % 3 gives the third layer,
// 22. For an id outside all groups it returns false and leaves x and layer untouched.
bool stripPlace(int amountId, int& x, int& layer)
{
    for (const StripGroup& g : kStripGroups) {
        const int offset = amountId - g.firstId;
        if (offset >= 0 && offset < g.stride * g.columns) {
            x = g.x[offset / g.stride];
            layer = g.layers[offset % g.stride];
            return true;
        }
    }
    return false;
}

// An amount knob (pop-up or strip): it takes the stored value, then starts at neutral.
QLKnob* amountKnob(QLZarEditorBuild& b, int tag, const CRect& rect, float* value)
{
    QLKnob* knob = new QLKnob(rect, &b.editor, tag, b.frame, b.editor.getBmp(1119), 30, 129, 0.65f);
    // The knob receives the address of the plug-in object's own float, not a copy of its value.
    knob->valueSource = value;
    knob->sourceMin = 0.0f;
    knob->sourceMax = 1.0f;
    knob->setValue(qlSource(value));
    knob->setValue(0.5f);
    knob->setDefaultValue(0.5f);
    knob->mouseMargin = 5;
    knob->setViewSize(rect);
    knob->menuAtClick = 0;
    return knob;
}

// A menu that only carries a parameter's value: hidden, without a layer.
void hiddenMenu(QLZarEditorBuild& b, int tag, int entries)
{
    // This menu bypasses place(): it goes straight onto the frame, is hidden, and is then handed
    // to keep() for its editor field.
    QLOptionMenu* menu = new QLOptionMenu(CRect(0, 0, 40, 20), &b.editor, tag, b.frame, "", 0);
    menu->fontSize = 16;
    for (int i = 0; i < entries; ++i)
        menu->addEntry("entry", i, false);
    b.frame->addView(menu);
    menu->setVisible(false);
    b.keep(menu);
}

// Creates one pop-up's controls and places them in its layer container with layer index 0. The
// strip knobs for the same amounts are left to buildStripKnobs.
void buildPopup(QLZarEditorBuild& b, const Popup& p)
{
    auto addKnob = [&](int column, int top) {
        const int id = p.knobs[column];
        const Amount* a = amountByPopupId(id);
        // Columns are 36 apart and knobs 30 wide, so column 3 spans 138 to 168.
        const int left = 30 + 36 * column;
        b.place(amountKnob(b, id, CRect(left, top, left + 30, top + 30), a->popupValue(b.zar)), 0, p.layer);
    };
    // The three left edges are passed separately because the four-knob layout leaves a gap between
    // Reset and the learn button.
    auto addButtons = [&](int resetLeft, int learnLeft, int forgetLeft, int top) {
        QLButton* reset = makeButton(b, p.reset, CRect(resetLeft, top, resetLeft + 24, top + 24), 1118,
                                      QLButton::kModeMomentary, 5);
        for (const ResetFlag& r : kResetFlags)
            if (r.tag == p.reset)
                reset->valueSource = r.flag(b.zar);
        b.place(reset, 0, p.layer);
        b.place(makeButton(b, p.learn, CRect(learnLeft, top, learnLeft + 24, top + 24), 1114, QLButton::kModeStep, 5),
                0, p.layer);
        b.place(makeButton(b, p.forget, CRect(forgetLeft, top, forgetLeft + 24, top + 24), 1113,
                            QLButton::kModeMomentary, 5),
                0, p.layer);
    };
    switch (p.kind) {
    case kThree:
        addKnob(0, 21);
        addKnob(1, 21);
        addButtons(32, 68, 104, 73);
        // The last knob is added after the buttons to keep construction in tag order: in the EF
        // frequency pop-up, knob 122 follows buttons 117 to 120. Moving it up would change the
        // drawing and click order.
        addKnob(2, 21);
        break;
    case kFourRaised:
    case kFourLowered: {
        // The two four-knob kinds differ only in this offset. The buttons sit 52 further down, at
        // 79 or 73.
        const int top = p.kind == kFourRaised ? 27 : 21;
        addKnob(0, top);
        addKnob(1, top);
        addKnob(2, top);
        addButtons(32, 104, 140, top + 52);
        addKnob(3, top);
        break;
    }
    case kMidi:
        // A kMidi pop-up has neither amount knobs nor a Reset button, so only these two buttons
        // are built, at fixed positions.
        b.place(makeButton(b, p.learn, CRect(33, 20, 57, 44), 1114, QLButton::kModeStep, 5), 0, p.layer);
        b.place(makeButton(b, p.forget, CRect(68, 20, 92, 44), 1113, QLButton::kModeMomentary, 5), 0, p.layer);
        break;
    }
}

// The strip knobs of the amounts of a modulation pop-up, added to the frame.
void buildStripKnobs(QLZarEditorBuild& b, const Popup& p)
{
    for (int id : p.knobs) {
        // Zero marks an unused knob slot. It is skipped here, so a kThree row yields three strip
        // knobs and a kMidi row none.
        const Amount* a = id ? amountByPopupId(id) : nullptr;
        int x = 0, layer = 0;
        if (!a || !stripPlace(a->amountId, x, layer))
            continue;
        // All strip knobs share one row, from 482 to 512; knobs of different sources in a column
        // also share their x and differ only in layer. With no container given, place() uses the
        // frame.
        b.place(amountKnob(b, a->amountId, CRect(x, 482, x + 30, 512), a->amountValue(b.zar)), layer);
    }
}

// Both bounds are inclusive. A layer without a row in kPopups, such as aboutLayer, is passed over
// silently.
void buildPopups(QLZarEditorBuild& b, int firstLayer, int lastLayer)
{
    for (const Popup& p : kPopups)
        if (p.layer >= firstLayer && p.layer <= lastLayer) {
            // Each pop-up is finished, strip knobs included, before the next one starts. Where
            // page controls have to come between the two steps, popupControls and popupStripKnobs
            // are called separately instead.
            buildPopup(b, p);
            buildStripKnobs(b, p);
        }
}

}  // namespace

QLButton* makeButton(QLZarEditorBuild& b, int tag, const CRect& rect, int bitmap, int mode, int margin)
{
    QLButton* button = new QLButton(rect, &b.editor, tag, b.frame, nullptr, false, mode);
    button->setBackground(b.editor.getBmp(bitmap));
    button->mouseMarginX = margin;
    button->mouseMarginY = margin;
    button->setViewSize(rect);
    return button;
}

// Makes the file-local buildPopups reachable for the builders of other areas.
void QLZarEditorBuild::popupContents(int firstLayer, int lastLayer) { buildPopups(*this, firstLayer, lastLayer); }

void QLZarEditorBuild::lfoButtonsArea()
{
    // The calls run in construction order, so swapping them changes which control lies on top and
    // which is offered a click first.
    lfoTriggerButtons();
    hiddenMenu(*this, 86, 3);
    buildPopups(*this, midiPopupLfoTrigger, midiPopupLfoTrigOnOff);
    lfoPageControls();
    efPageControls();
}

void QLZarEditorBuild::pageModulation()
{
    efModulation();
    lfoModulation();
}

void QLZarEditorBuild::popupControls(int layer)
{
    for (const Popup& p : kPopups)
        if (p.layer == layer)
            buildPopup(*this, p);
}

void QLZarEditorBuild::popupStripKnobs(int layer)
{
    for (const Popup& p : kPopups)
        if (p.layer == layer)
            buildStripKnobs(*this, p);
}

void QLZarEditorBuild::stripArea()
{
    struct Steps {
        int next, previous, layer;
    };
    // Each row holds the next tag, the previous tag and the layer. All four pairs occupy the same
    // two rectangles, so the layer index is what tells them apart.
    static const Steps kSteps[4] = {{276, 277, 3}, {280, 281, 4}, {282, 283, 5}, {284, 285, 8}};
    for (const Steps& s : kSteps) {
        place(makeButton(*this, s.next, CRect(499, 487, 521, 507), 1116, QLButton::kModeMomentary, 2), s.layer);
        place(makeButton(*this, s.previous, CRect(474, 487, 496, 507), 1117, QLButton::kModeMomentary, 2), s.layer);
    }
    hiddenMenu(*this, 278, 20);
    // The pages' group counters; only the plug-in object's value decides what is shown.
    static const int kLists[4][2] = {{287, 0}, {288, 0}, {289, 4}, {290, 0}};
    // Each row holds a tag and a starting value. List 289 starts at 4, the others at 0, and all
    // four go on layer 9.
    for (const auto& l : kLists) {
        QLOptionMenu* list = new QLOptionMenu(CRect(0, 0, 40, 20), &editor, l[0], frame, "", 2);
        for (int i = 0; i < 5; ++i)
            list->addEntry("entry", -1, false);
        list->setValue(float(l[1]));
        place(list, 9);
    }
}

void QLZarEditorBuild::cutoffPopup() { buildPopups(*this, modPopupCutoff, midiPopupCutoffAmts); }

// Spans six consecutive layers: resonance, drive and mix, each modulation pop-up followed by its
// MIDI pop-up. Reordering the enum would change what this range covers.
void QLZarEditorBuild::mainPopups() { buildPopups(*this, modPopupResonance, midiPopupMixAmts); }

void QLZarEditorBuild::vowelPopups() { buildPopups(*this, modPopupVowelA, modPopupVowelB); }

void QLZarEditorBuild::volumePopup() { buildPopups(*this, modPopupVolume, midiPopupVolumeAmts); }

void QLZarEditorBuild::aboutArea()
{
    const int about = QLZarLayer::aboutLayer;
    place(makeButton(*this, 411, CRect(37, 349, 52, 373), 1002, QLButton::kModeStep, 5), 0, about);

    QLDisplay* version = new QLDisplay(CRect(117, 433, 229, 447), &editor, 413, frame, const_cast<char*>(""), false);
    version->setBackground(editor.getBmp(1121));
    version->setMouseEnabled(false);
    version->pictureFont = editor.fonts[2];
    // The version text is a literal, not read from the plug-in object, so it has to be changed
    // here by hand.
    version->setstr("2.1.0.0");
    place(version, 0, about);

    // Built by hand because makeButton passes false for the sixth constructor argument, while this
    // button needs true. The remaining steps repeat makeButton's.
    QLButton* isolate = new QLButton(CRect(37, 379, 52, 403), &editor, 414, frame, nullptr, true, QLButton::kModeStep);
    isolate->setBackground(editor.getBmp(1002));
    isolate->mouseMarginX = 5;
    isolate->mouseMarginY = 5;
    isolate->setViewSize(CRect(37, 379, 52, 403));
    place(isolate, 0, about);

    place(makeButton(*this, 416, CRect(230, 382, 250, 402), 1121, QLButton::kModeMomentary, 5), 0, about);
    place(makeButton(*this, 417, CRect(278, 382, 298, 402), 1121, QLButton::kModeMomentary, 5), 0, about);

    // The manual folder below the stored installation path, the folder help opens too;
    // the link's own default when no path is stored.
    const std::string manualFolder = editor.manualLocation(true);
    // The folder string is a named local, so the pointer from c_str() stays valid throughout the
    // constructor call.
    QLLocalLink* manual = new QLLocalLink(CRect(274, 28, 304, 57), &editor, 420, frame,
                                          manualFolder.empty() ? nullptr : manualFolder.c_str(), true);
    manual->hoverBitmap = editor.getBmp(1121);
    manual->fillColor = CColor{0, 0, 0, 255};
    place(manual, 0, about);
    QLWebLink* web = new QLWebLink(CRect(51, 212, 264, 280), &editor, 422, frame, nullptr);
    web->hoverBitmap = editor.getBmp(1121);
    web->fillColor = CColor{0, 0, 0, 255};
    place(web, 0, about);
}
