// Construction of the SEQ page (layer 5) and the WBL page (layer 8): the step curves, glide
// switches, step editor, speed fader with its bar and label, direction selector and random
// switch of the sequencer; the wobble knob with its ring and rate label, the wave selectors
// in a ring, the set-all selector, the phase curve and fader, random and Reset of the wobble.
// Each function is one stretch of the window's construction order; the pop-up contents and
// strip knobs that lie between the page's controls are built at their places here.
#include "QLLib/gui/QLBtnLineView.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLPolyObjectView.h"
#include "QLLib/gui/QLRadioMatrix.h"
#include "plugin/editor/QLZarEditorBuild.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr int kSeqLayer = 5;
constexpr int kWblLayer = 8;
constexpr int kFrontList = -2;

// Knobs of the two pages: the strip, its geometry and speed, the start and default values.
struct PageKnob {
    int tag;
    CRect rect;
    int bitmap;
    int frameHeight, frames;
    float speed, start, defaultValue;
    enum Kind { kRotary, kSelector, kFader } kind;
};

QLKnob* pageKnob(QLZarEditorBuild& b, const PageKnob& k, float* value, int layer)
{
    QLKnob* knob = new QLKnob(k.rect, &b.editor, k.tag, b.frame, b.editor.getBmp(k.bitmap), k.frameHeight, k.frames,
                              k.speed);
    if (k.kind == PageKnob::kSelector) {
        // One frame per wave: min(trunc(16 v), 15).
        knob->evenFrames = 1;
    } else if (k.kind == PageKnob::kFader) {
        // Absolute along x, the strip drawn whole as a handle moved by the value.
        knob->mode = 2;
        knob->horizontal = 1;
        knob->orientation = 1;
    }
    knob->valueSource = value;
    knob->sourceMin = 0.0f;
    knob->sourceMax = 1.0f;
    knob->setValue(*value);
    knob->setValue(k.start);
    knob->setDefaultValue(k.defaultValue);
    knob->mouseMargin = 5;
    knob->setViewSize(k.rect);
    knob->menuAtClick = 0;
    b.place(knob, layer);
    return knob;
}

// A display drawing frames of a strip from a value; no text, no number, no clicks.
QLDisplay* stripDisplay(QLZarEditorBuild& b, int tag, const CRect& rect, int bitmap, int frameHeight, int frames,
                        float* value, int layer, bool frameNumbers = false)
{
    QLDisplay* d = new QLDisplay(rect, &b.editor, tag, b.frame, const_cast<char*>(""), false);
    d->font = b.frame->defaultFont;
    d->fontSize = 12;
    d->valueSource = value;
    d->sourceMin = 0.0f;
    d->sourceMax = 1.0f;
    d->stripBitmap = b.editor.getBmp(bitmap);
    d->frameHeight = frameHeight;
    d->numFrames = frames;
    d->integerFrames = frameNumbers ? 1 : 0;
    d->setMouseEnabled(false);
    b.place(d, layer);
    return d;
}

// A hover display beside the frame: hidden until its knob is hovered, above everything.
QLDisplay* hoverDisplay(QLZarEditorBuild& b, int tag, const char* text, bool valuePart)
{
    QLDisplay* d = new QLDisplay(CRect(610, 18, 700, 30), &b.editor, tag, b.frame, const_cast<char*>(text), valuePart);
    d->font = b.frame->defaultFont;
    d->fontSize = 12;
    d->setBackground(b.editor.getBmp(1121));
    d->setMouseEnabled(false);
    d->setVisible(false);
    b.place(d, kWblLayer, kFrontList);
    return d;
}

QLPolyObjectView* stepCurve(QLZarEditorBuild& b, int tag, int bitmap, const float* widths)
{
    QLZarOvodiv& z = b.zar;
    QLZarEditorValues& ev = z.editorValues;
    QLPolyObjectView* view = new QLPolyObjectView(CRect(233, 376, 489, 440), &b.editor, tag, b.frame);
    view->objectBitmap = b.editor.getBmp(bitmap);
    view->drawBackground = 0;
    view->setMouseEnabled(false);
    view->setObjectSources(&ev.stepCount, z.stepDisplayX, ev.stepZeros, widths, z.stepDisplaySize, nullptr,
                           ev.stepZeros, ev.stepSourceRows, z.stepDisplaySize, z.stepDisplaySize,
                           z.stepDisplaySize);
    view->saveLocal();
    b.place(view, kSeqLayer);
    return view;
}

const PageKnob kSpeedFader = {18, CRect(260, 456, 398, 466), 1021, 33, 128, 0.64f, 0.6416f, 0.58f, PageKnob::kFader};
const PageKnob kSetAll = {23, CRect(236, 393, 260, 417), 1151, 24, 16, 0.5f, 0.8f, 1.0f, PageKnob::kSelector};
const PageKnob kWobble = {20, CRect(326, 399, 393, 463), 1121, 81, 129, 1.0f, 0.0f, 0.0f, PageKnob::kRotary};
const PageKnob kPhase = {21, CRect(428, 379, 516, 407), 1121, 10, 1, 1.4f, 0.48f, 0.5f, PageKnob::kFader};
const PageKnob kPhaseFader = {274, CRect(428, 408, 516, 418), 1021, 10, 1, 1.4f, 0.48f, 0.0f, PageKnob::kFader};

// The wave selectors around the wobble knob, in parameter order, with their hover display.
struct WaveSelector {
    int tag;
    CRect rect;
    int display;
};
const WaveSelector kWaves[12] = {
    {219, CRect(302, 450, 322, 470), 236}, {220, CRect(296, 430, 316, 450), 242},
    {221, CRect(297, 410, 317, 430), 241}, {222, CRect(306, 391, 326, 411), 235},
    {223, CRect(320, 377, 340, 397), 234}, {224, CRect(339, 370, 359, 390), 240},
    {225, CRect(360, 370, 380, 390), 239}, {226, CRect(379, 377, 399, 397), 233},
    {227, CRect(393, 391, 413, 411), 238}, {228, CRect(402, 410, 422, 430), 232},
    {229, CRect(402, 430, 422, 450), 237}, {230, CRect(396, 450, 416, 470), 231},
};

}  // namespace

void QLZarEditorBuild::seqStepArea()
{
    QLButton* reset = makeButton(*this, 106, CRect(210, 485, 234, 509), 1118, QLButton::kModeMomentary, 5);
    reset->valueSource = &zar.seqSourceResetOn;
    place(reset, kSeqLayer);

    stepCurve(*this, 107, 1130, zar.glideMarksOff);
    stepCurve(*this, 108, 1129, zar.glideMarksOn);

    QLBtnLineView* glides = new QLBtnLineView(CRect(233, 363, 489, 374), &editor, 109, frame);
    glides->model = &zar.stepButtons;
    glides->stepBitmap = editor.getBmp(1128);
    glides->zeroFrame = 0;
    glides->notifyListener = 1;
    place(glides, kSeqLayer);

    QLMouseArea* steps = new QLMouseArea(CRect(233, 376, 489, 441), &editor, 111, frame);
    steps->clamp = 1;
    place(steps, kSeqLayer);
}

void QLZarEditorBuild::seqModulation()
{
    QLZarEditorValues& ev = zar.editorValues;
    pageKnob(*this, kSpeedFader, &zar.seqTempo, kSeqLayer);
    popupContents(QLZarLayer::modPopupSeqTempo, QLZarLayer::modPopupSeqTempo);

    // The speed's modulation bar, one pixel high, from the fader's position.
    QLPolyObjectView* bar = new QLPolyObjectView(CRect(264, 453, 395, 454), &editor, 202, frame);
    bar->objectBitmap = editor.getBmp(1120);
    bar->drawBackground = 0;
    bar->setObjectSources(&ev.barOne, &zar.seqTempoKnobOffset, &ev.barZero, &zar.seqTempoModShown, &ev.barOne,
                          nullptr, &ev.barColumn, &ev.seqTempoBarRow, nullptr, nullptr, nullptr);
    bar->saveLocal();
    place(bar, kSeqLayer);

    popupContents(QLZarLayer::modPopupSeqRandom, QLZarLayer::modPopupSeqRandom);
}

void QLZarEditorBuild::seqDirectionArea()
{
    QLMouseArea* direction = new QLMouseArea(CRect(407, 446, 492, 465), &editor, 19, frame);
    direction->clamp = 1;
    place(direction, kSeqLayer);

    // The direction's own menu only carries parameter 296: hidden, without a layer.
    QLOptionMenu* menu = new QLOptionMenu(CRect(113, 215, 153, 235), &editor, 296, frame, "", 0);
    for (int i = 0; i < 4; ++i)
        menu->addEntry("entry", i, false);
    frame->addView(menu);
    menu->setVisible(false);
    keep(menu);
}

void QLZarEditorBuild::seqRandomButton()
{
    QLButton* random = makeButton(*this, 17, CRect(232, 446, 248, 462), 1121, QLButton::kModeMomentary, 5);
    random->valueSource = &zar.seqRandomOn;
    // Its pop-up opens where the pop-up stands, as the knobs' do.
    random->menuAtClick = 0;
    place(random, kSeqLayer);
}

void QLZarEditorBuild::wblPage()
{
    QLZarOvodiv& z = zar;
    // The speed label of the SEQ page opens this stretch.
    stripDisplay(*this, 212, CRect(337, 468, 362, 477), 1131, 9, 20, &z.seqTempoDisplay, kSeqLayer, true);

    pageKnob(*this, kSetAll, &z.wblSetAll, kWblLayer);
    QLDisplay* setAll = hoverDisplay(*this, 214, "", true);
    setAll->prefix = "All at once  ";
    setAll->width = 3;
    setAll->precision = 0;
    setAll->valueSource = &z.wblSetAllDisplay;
    setAll->sourceMin = 0.0f;
    setAll->sourceMax = 1.0f;
    popupContents(QLZarLayer::midiPopupWblSetAll, QLZarLayer::midiPopupWblSetAll);

    float* const waves[12] = {&z.wblWave1, &z.wblWave2, &z.wblWave3, &z.wblWave4,  &z.wblWave5,  &z.wblWave6,
                              &z.wblWave7, &z.wblWave8, &z.wblWave9, &z.wblWave10, &z.wblWave11, &z.wblWave12};
    for (int i = 0; i < 12; ++i) {
        const int n = i + 1;
        pageKnob(*this, PageKnob{kWaves[i].tag, kWaves[i].rect, 1138 + n, 20, 16, 0.5f, 0.8f, 1.0f, PageKnob::kSelector},
                 waves[i], kWblLayer);
    }

    QLButton* random = makeButton(*this, 22, CRect(240, 447, 256, 463), 1121, QLButton::kModeMomentary, 5);
    random->valueSource = &z.wblRandomOn;
    random->menuAtClick = 0;
    place(random, kWblLayer);
    for (int tag = 231; tag <= 242; ++tag)
        hoverDisplay(*this, tag, "Wobble LFO Wave", false);
    popupContents(QLZarLayer::modPopupWblRandom, QLZarLayer::modPopupWblRandom);

    QLButton* reset = makeButton(*this, 252, CRect(210, 485, 234, 509), 1118, QLButton::kModeMomentary, 5);
    reset->valueSource = &z.wblSourceResetOn;
    place(reset, kWblLayer);

    pageKnob(*this, kWobble, &z.wobbleKnob, kWblLayer);
    pageKnob(*this, kPhase, &z.wblPhase, kWblLayer);
    stripDisplay(*this, 253, CRect(319, 392, 400, 473), 1137, 81, 129, &z.wobbleKnobQuantized, kWblLayer);
    popupStripKnobs(QLZarLayer::modPopupWobble);
    // The ring: its end, then the mask of its start over it.
    stripDisplay(*this, 255, CRect(339, 412, 380, 453), 1136, 41, 129, &z.wobbleModShown, kWblLayer);
    stripDisplay(*this, 256, CRect(339, 412, 380, 453), 1135, 41, 129, &z.wobbleBaseShown, kWblLayer);
    popupControls(QLZarLayer::modPopupWobble);
    stripDisplay(*this, 265, CRect(352, 422, 367, 443), 1138, 21, 12, &z.wobbleKnobShown, kWblLayer);
    popupContents(QLZarLayer::midiPopupWblKnobAmts, QLZarLayer::midiPopupWblKnobAmts);
    popupContents(QLZarLayer::midiPopupWblPhase, QLZarLayer::midiPopupWblPhase);

    pageKnob(*this, kPhaseFader, &z.wblPhase2, kWblLayer);
}
