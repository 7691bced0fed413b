// MIDI learn from the editor: arming and cancelling a learn from a pop-up's learn button,
// forgetting a parameter's controller bindings, the MIDI-learn menu, the two MIDI settings
// and the controller-map files; also the pop-ups' Reset buttons and the strip's list menus.
//
// UI thread. The controller lists are read and appended to by the MIDI intake on the
// real-time thread: every removal goes through the plug-in object, which raises its
// MIDI-map flag and waits, bounded, for the audio callback to leave its block first.
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLViewContainer.h"
#include "plugin/editor/QLIntEqualCondition.h"
#include "plugin/editor/QLZarEditorPopups.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// Strip list entry to list value: the plug-in object multiplies by 5 and truncates, and
// this factor keeps every entry 0..4 whole.
constexpr float kStripListFactor = 0.20001f;

}  // namespace

void QLZarOvodivEditor::forgetBindings(int id) { zarPlugin->forgetControllers(id); }

bool QLZarOvodivEditor::dispatchModulation(int tag, CControl* control)
{
    QLZarOvodiv& z = *zarPlugin;
    const float v = control->getValue();

    if (QLZarPopups::isReset(tag)) {
        z.setParameter(tag, v * 0.5f);
        return true;
    }
    if (tag >= 287 && tag <= 290) {
        z.setParameter(tag, v * kStripListFactor);
        return true;
    }
    if (const QLZarPopups::Popup* p = QLZarPopups::byLearnButton(tag)) {
        QLViewContainer* layer = layers[p->layer];
        const int target = layer ? layer->getAdditionalID() : -1;
        if (v == 1.0f) {
            // Forget the old bindings before arming, so that a controller completing the
            // learn meanwhile keeps its new binding.
            forgetBindings(target);
            z.learnTarget.store(target);
        } else {
            z.learnTarget.store(-1);
        }
        if (QLButton* button = dynamic_cast<QLButton*>(control)) {
            delete button->condition;
            button->condition = new QLIntEqualCondition(&z.learnTarget, target);
        }
        return true;
    }
    if (const QLZarPopups::Popup* p = QLZarPopups::byForgetButton(tag)) {
        QLViewContainer* layer = layers[p->layer];
        if (v == 0.0f && layer)
            forgetBindings(layer->getAdditionalID());
        return true;
    }
    switch (tag) {
    case kLearnMenuTag: {
        const int target = learnMenu ? learnMenu->getAdditionalID() : -1;
        if (v == 0.0f) {
            z.learnSubIndex.store(0);
            z.learnTarget.store(target);
        } else if (v == 1.0f) {
            forgetBindings(target);
        }
        return true;
    }
    case 411:
        z.setRegEntryValue(0, v != 0.0f ? 1 : 0, true);
        return true;
    case 414:
        z.setRegEntryValue(1, v != 0.0f ? 1 : 0, true);
        return true;
    case 416:
        if (v == 1.0f)
            z.importMidiCCMap(static_cast<char*>(nullptr));
        return true;
    case 417:
        if (v == 1.0f)
            z.exportMidiCCMap(static_cast<char*>(nullptr));
        return true;
    default:
        return false;
    }
}
