// Opening the editor's window: the frame, the MIDI-learn menu, the areas in their order,
// then the tail.
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLViewContainer.h"
#include "plugin/editor/QLBitmapFactory.h"
#include "plugin/editor/QLZarEditorBuild.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// The areas of the window in construction order. The pages, their pop-up contents, the
// modulation strip, the about screen and the preset browser take their places in this
// list between the panel's areas.
using Area = void (QLZarEditorBuild::*)();
// open() runs these on one build object and calls tail() only after the last, because tail() finds
// controls by tag and skips those it cannot find. An area left out would therefore lose its menus
// and hover displays without any error.
const Area kAreas[] = {
    &QLZarEditorBuild::layers,
    &QLZarEditorBuild::images,
    &QLZarEditorBuild::mainKnobs,
    &QLZarEditorBuild::lfoButtonsArea,
    &QLZarEditorBuild::seqStepArea,
    &QLZarEditorBuild::pageModulation,
    &QLZarEditorBuild::seqModulation,
    &QLZarEditorBuild::wblPage,
    &QLZarEditorBuild::stripArea,
    &QLZarEditorBuild::seqDirectionArea,
    &QLZarEditorBuild::efCurves,
    &QLZarEditorBuild::seqRandomButton,
    &QLZarEditorBuild::efSourceButton,
    &QLZarEditorBuild::cutoffPopup,
    &QLZarEditorBuild::driveArea,
    &QLZarEditorBuild::mainPopups,
    &QLZarEditorBuild::mainPanel,
    &QLZarEditorBuild::vowelPopups,
    &QLZarEditorBuild::aboutArea,
    &QLZarEditorBuild::volumePopup,
    &QLZarEditorBuild::panelExtras,
    &QLZarEditorBuild::browserArea,
    &QLZarEditorBuild::tabStrip,
    &QLZarEditorBuild::pageMenu,
    &QLZarEditorBuild::bypassButton,
};

// Step buttons and the option menu they step.
struct Stepper {
    // All three are control tags, looked up through editor.control() in tail().
    int next, previous, menu;
};
const Stepper kSteppers[] = {{443, 444, 442}, {276, 277, 290}, {280, 281, 287}, {282, 283, 289}, {284, 285, 288}};

// Parameters re-sent when the window opens, in this order, so that menus, pages and
// images follow the stored state.
const int kRefreshed[] = {278, 314, 362, 363, 364, 373, 374, 375, 376, 377, 378,
                          379, 380, 381, 382, 383, 384, 385, 386, 387, 493};

// Pop-up layers and the controls that open them with a context click.
struct PopupOwners {
    // Index into the editor's layers array.
    int layer;
    // tail() visits all 18 places and skips zeros instead of stopping at the first, so a full row
    // such as midiPopupDriveAmts needs no terminator. A longer row means raising the 18.
    int owners[18];  // zero-terminated (tag 0, the bypass, owns none)
};
const PopupOwners kPopups[] = {
    {QLZarLayer::modPopupVowelA, {6}},
    {QLZarLayer::modPopupVowelB, {7}},
    {QLZarLayer::modPopupResonance, {2}},
    {QLZarLayer::midiPopupLfoTrigOnOff, {16}},
    {QLZarLayer::midiPopupLfoTrigger, {15, 24}},
    {QLZarLayer::modPopupLfoRate, {12}},
    {QLZarLayer::modPopupLfoWave, {13}},
    {QLZarLayer::modPopupEfGain, {11}},
    {QLZarLayer::modPopupSeqTempo, {18}},
    {QLZarLayer::modPopupLfoTrigSens, {14}},
    {QLZarLayer::modPopupEfAttack, {8, 297}},
    {QLZarLayer::modPopupEfRelease, {298, 9}},
    {QLZarLayer::modPopupEfFreqRange, {299, 10}},
    {QLZarLayer::modPopupSeqRandom, {17}},
    {QLZarLayer::modPopupWobble, {20}},
    {QLZarLayer::modPopupWblRandom, {22}},
    {QLZarLayer::midiPopupWblSetAll, {23}},
    {QLZarLayer::midiPopupWblPhase, {21, 274}},
    {QLZarLayer::modPopupCutoff, {1}},
    {QLZarLayer::modPopupDrive, {3}},
    {QLZarLayer::modPopupMix, {4}},
    {QLZarLayer::modPopupVolume, {5}},
    {QLZarLayer::midiPopupCutoffAmts, {25, 26, 28, 27}},
    {QLZarLayer::midiPopupResoAmts, {45, 47, 46, 29, 30, 32, 31}},
    {QLZarLayer::midiPopupDriveAmts, {48, 50, 49, 66, 68, 67, 33, 34, 36, 35, 78, 79, 81, 80, 82, 83, 85, 84}},
    {QLZarLayer::midiPopupMixAmts, {51, 53, 52, 69, 71, 70, 75, 77, 76, 37, 38, 40, 39}},
    {QLZarLayer::midiPopupVolumeAmts, {54, 56, 55, 41, 42, 44, 43}},
    {QLZarLayer::midiPopupLfoRateAmts, {57, 59, 58}},
    {QLZarLayer::midiPopupLfoWaveAmts, {60, 62, 61}},
    {QLZarLayer::midiPopupLfoTrigAmts, {63, 65, 64}},
    {QLZarLayer::midiPopupWblKnobAmts, {72, 74, 73}},
};

// Hover displays shown while their knob is under the mouse.
struct HoverPair {
    // Tags again; a pair takes effect only if both controls exist.
    int owner, display;
};
const HoverPair kHovers[] = {{23, 214},  {230, 231}, {228, 232}, {226, 233}, {223, 234}, {222, 235}, {219, 236},
                             {229, 237}, {227, 238}, {225, 239}, {224, 240}, {221, 241}, {220, 242}};

}  // namespace

// Finishes the window once every area has built its controls: rewires the step buttons, re-sends
// stored parameters, hands out bitmaps, attaches pop-ups and hover displays, and adds the front
// controls last.
void QLZarEditorBuild::tail()
{
    for (const Stepper& s : kSteppers) {
        // A tag with no option menu behind it gives a null listener, and its two buttons then
        // report to nobody.
        QLOptionMenu* menu = dynamic_cast<QLOptionMenu*>(editor.control(s.menu));
        CControlListener* listener = menu ? menu->asListener() : nullptr;
        const int pair[2][2] = {{s.next, QLOptionMenu::kTagStepForward}, {s.previous, QLOptionMenu::kTagStepBack}};
        for (const auto& p : pair)
            if (QLButton* button = dynamic_cast<QLButton*>(editor.control(p[0]))) {
                // From here a click goes to the menu and not to the editor's valueChanged. Button
                // 443, for example, gives up its own tag for kTagStepForward and reports to menu
                // 442, whose new value then reaches the plug-in object under tag 442.
                button->setListener(listener);
                button->setTag(p[1]);
                // The button now only sends steps, so it must not follow a plug-in value any more.
                button->valueSource = nullptr;
            }
    }

    // This has to come after the areas, so that the controls which follow these parameters already
    // exist when the values arrive.
    for (int id : kRefreshed)
        zar.setParameter(id, zar.reapplyValue(id));

    frame->infoHideDelay = 5;
    frame->infoShowDelay = 2;
    for (int id = 1048; id <= 1051; ++id)
        if (CBitmap* icon = editor.getBmp(id))
            icon->setTransparentColor(CColor{255, 255, 255, 255});
    // The sheet numbers are not in ascending order: font 0 takes 1035 and font 5 takes 1032. All
    // six font objects must exist by now, since they are used without a null check.
    for (int i = 0; i < 6; ++i) {
        static const int kSheets[6] = {1035, 1034, 1033, 1031, 1030, 1032};
        editor.fonts[i]->bitmap = editor.getBmp(kSheets[i]);
    }

    // The layer serves as the control's context menu. Several owners can share one layer: tags 25
    // to 28 all open midiPopupCutoffAmts.
    for (const PopupOwners& p : kPopups)
        for (int owner : p.owners)
            if (owner)
                if (QLControl* c = editor.control(owner))
                    c->addMenu(editor.layers[p.layer]);
    for (const HoverPair& h : kHovers) {
        QLControl* owner = editor.control(h.owner);
        QLControl* display = editor.control(h.display);
        if (owner && display)
            owner->setMouseOverControl(display);
    }

    // Views added later are drawn over earlier ones and get the mouse first, so the controls
    // collected in front must be added after everything else.
    for (QLControl* c : front)
        frame->addView(c);
    front.clear();
    // Needs the finished controls, because it hangs the slot menus on them.
    editor.attachControllerSlots();
    frame->setDirty(true);
}

namespace {

// The editor's frame: a mouse or wheel event reaches the controls, which read and set the
// plug-in object's values, with the program-change worker kept out.
class QLZarFrame : public QLFrame {
public:
    QLZarFrame(const CRect& rect, void* window, QLZarOvodivEditor* editor)
        : QLFrame(rect, window, editor), editor(editor)
    {
    }
    // The hold lasts until the base call has returned, so it covers every control handler the
    // click runs. A handler that ends in valueChanged takes a second hold on the same plug-in
    // object, so holds must be able to nest on one thread.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        const QLZarOvodivEditor::WorkerHold hold(editor->zar());
        return QLFrame::onMouseDown(where, buttons);
    }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override
    {
        const QLZarOvodivEditor::WorkerHold hold(editor->zar());
        return QLFrame::onMouseUp(where, buttons);
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override
    {
        const QLZarOvodivEditor::WorkerHold hold(editor->zar());
        return QLFrame::onMouseMoved(where, buttons);
    }
    // Both wheel overloads are overridden: with only one, wheel events arriving through the other
    // would run without the hold, and its name would be hidden in this class.
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override
    {
        const QLZarOvodivEditor::WorkerHold hold(editor->zar());
        return QLFrame::onWheel(where, distance, buttons);
    }
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override
    {
        const QLZarOvodivEditor::WorkerHold hold(editor->zar());
        return QLFrame::onWheel(where, axis, distance, buttons);
    }

private:
    // Not owned; the frame only borrows it to reach the plug-in object.
    QLZarOvodivEditor* editor;
};

}  // namespace

// Builds the window from scratch and returns true, also when it is already open. The hold spans
// the whole construction, so a program change cannot alter values while controls are being set
// from them.
bool QLZarOvodivEditor::open(void* window)
{
    const WorkerHold hold(zarPlugin);
    if (isOpen())
        return true;
    // Comes after the early return, so a repeated call takes no second reference, and before the
    // first getBmp() and the use of the bitmap table below.
    QLBitmapFactory::addRef();
    // Qualified because the plain name open means this method here.
    QLEditorBase::open = true;
    AEffGUIEditor::open(window);
    // Drops a request left over from before this opening; otherwise the first idle pass would
    // refresh the whole frame for it.
    refreshRequest.store(0, std::memory_order_relaxed);
    syncLayers();

    QLFrame* f = new QLZarFrame(CRect(0, 0, rect.right, rect.bottom), window, this);
    f->useOffscreen(false);
    f->bitmapTable = QLBitmapFactory::bitmaps;
    // Both pointers name the same frame. idle() tests qlFrame before it touches any display value.
    frame = f;
    qlFrame = f;
    f->setBackground(getBmp(1000));
    f->defaultFontSize = 10;

    // The empty rectangle leaves nothing to click, so the menu is only ever popped up by other
    // code. The entry order below is fixed by dispatchModulation(), which takes value 0 as learn
    // and 1 as clear.
    learnMenu = new QLOptionMenu(CRect(0, 0, 0, 0), this, kLearnMenuTag, f, nullptr, 1);
    learnMenu->addEntry("midi Learn", 0, false);
    learnMenu->addEntry("clear", 1, false);
    f->addView(learnMenu);
    f->defaultFont = fontDesc;

    QLZarEditorBuild build{*this, *zarPlugin, f, {}};
    for (Area area : kAreas)
        (build.*area)();
    build.tail();
    // The window holds the manual link: from now on help opens the manual's folder.
    helpOpensFolder = 1;
    syncLayers();
    return true;
}
