#pragma once
// The construction of the editor's window, area by area. open() creates the layers, the
// images and every control in the order of the area list (that order is also the drawing
// order, and the reverse of the order in which clicks are offered), then performs the
// tail: steppers wired to their menus, stored values re-sent, fonts and pop-ups attached,
// the front list added last so that it lies above everything else.
#include <vector>

#include "QLLib/gui/QLControl.h"

class QLButton;
class QLFrame;
class QLViewContainer;
class QLZarOvodiv;
class QLZarOvodivEditor;

struct QLZarEditorBuild {
    QLZarOvodivEditor& editor;
    QLZarOvodiv& zar;
    QLFrame* frame;
    // Controls created early but added to the frame after the last control.
    std::vector<QLControl*> front;

    // The areas, in construction order.
    void layers();          // the 34 layer containers
    void images();          // every image, by tag
    void mainKnobs();       // vowel A, vowel B, resonance
    void lfoButtonsArea();  // LFO mode menu, MIDI pop-ups of the trigger buttons
    void seqStepArea();     // SEQ Reset, step curves, glide switches, step editor
    void pageModulation();  // pop-ups and strip knobs of the EF and LFO settings
    void seqModulation();   // speed fader, its pop-ups, bar and strip knobs; the random pop-up
    void wblPage();         // SEQ speed label, then the WBL page with its pop-ups and strip knobs
    void stripArea();       // strip step buttons, strip row menu, the pages' list menus
    void seqDirectionArea();  // direction selector and its hidden menu
    void seqRandomButton();   // the sequencer's random switch
    void cutoffPopup();     // cutoff pop-up and its strip knobs
    void driveArea();       // drive knob and the hidden drive-type menu
    void mainPopups();      // resonance, drive and mix pop-ups and their strip knobs
    void mainPanel();       // dials, cutoff, mix and volume knobs, hidden type menus, vowel mode
    void vowelPopups();     // vowel A and vowel B pop-ups and their strip knobs
    void aboutArea();       // the about screen's switches, map buttons, version and links
    void volumePopup();     // volume pop-up and its strip knobs
    void panelExtras();     // about button, meters, filter selector, menu openers and their areas
    void browserArea();     // the preset browser, straight on the frame
    void tabStrip();        // the tab strip's click area
    void pageMenu();        // the hidden page menu
    void bypassButton();    // the 1 x 1 bypass control
    void tail();

    // The EF and LFO pages' parts of the areas above.
    void lfoTriggerButtons();  // audio and manual trigger
    void lfoPageControls();    // Reset, trigger meter, mode button, wave pad
    void efPageControls();     // scope, Reset, scope pad
    void efModulation();       // gain fader; the EF pop-ups with their bars and the release curve
    void lfoModulation();      // rate, wave and trigger faders; the LFO pop-ups, bars and rate displays
    void efCurves();           // attack, release and frequency-range curves and faders
    void efSourceButton();     // the envelope follower's source switch
    // The contents of the pop-up layers first..last (and the strip knobs of their amounts).
    void popupContents(int firstLayer, int lastLayer);
    // One pop-up's own controls, and the strip knobs of its amounts, apart: for the
    // stretches that build them with page controls between.
    void popupControls(int layer);
    void popupStripKnobs(int layer);

    // The control pattern's last steps: the layer index, then where it goes (a layer
    // container index, -1 the frame, -2 the front list) and its editor field.
    void place(QLControl* control, int layer, int container = -1);
    void keep(QLControl* control);
};

// A button with its background and a mouse margin on every side, not yet placed.
QLButton* makeButton(QLZarEditorBuild& b, int tag, const CRect& rect, int bitmap, int mode, int margin);
