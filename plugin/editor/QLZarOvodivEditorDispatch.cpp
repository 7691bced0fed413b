// valueChanged: every control of the window reports here; its tag selects what the plug-in
// object receives. Host parameters (0..85) go out as automation, every tag without a
// handler of its own as a plain parameter change; the control is marked dirty in all cases.
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLRadioMatrix.h"
#include "QLLib/gui/QLViewContainer.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// Entry index to list value: the plug-in object multiplies by 22 and truncates, and this
// factor (not 1/22) brings every index 0..21 back unchanged.
constexpr float kFilterListFactor = 0.0454645f;
// The LFO mode button's state 0, 1 or 2 to the mode parameter's value.
constexpr float kThird = 1.0f / 3.0f;

}  // namespace

void QLZarOvodivEditor::valueChanged(CControl* control)
{
    const WorkerHold hold(zarPlugin);
    if (!control)
        return;
    const int tag = int(control->getTag());
    for (int slot = 0; slot < 3; ++slot)
        if (controllerMenus[slot] && control == controllerMenus[slot]) {
            slotMenuChanged(slot, controllerMenus[slot]);
            return;
        }
    dispatch(tag, control);
    // A new knob position shows on its bar before the next idle pass.
    showModulationRanges();
    control->setDirty(true);
}

void QLZarOvodivEditor::dispatch(int tag, CControl* control)
{
    QLZarOvodiv& z = *zarPlugin;
    const float v = control->getValue();
    auto openLayer = [&](int index) {
        if (v == 0.0f && layers[index])
            layers[index]->showModal(kModalCloseOnAnyClick, nullptr, 0, nullptr);
    };
    switch (tag) {
    // Buttons of host parameters send half their value: on arrives as 0.5.
    case 0:
    case 15:
    case 16:
    case 17:
    case 22:
    case 24:
        z.setParameterAutomated(tag, v * 0.5f);
        return;
    case 380:
    case 92:   // LFO Reset
    case 103:  // EF Reset
    case 106:  // SEQ Reset
    case 252:  // WBL Reset
        z.setParameter(tag, v * 0.5f);
        return;
    case 95:
        z.setParameter(95, v * kThird);
        return;
    case 100:
    case 104:
        // The wave pad and the scope pad hand over where they were pressed, x first.
        if (QLMouseArea* area = dynamic_cast<QLMouseArea*>(control)) {
            (tag == 100 ? z.lfoPadX : z.efPadX) = area->x;
            (tag == 100 ? z.lfoPadY : z.efPadY) = area->y;
            z.setParameter(tag, v);
        }
        return;
    case 297:  // the EF curves' faders: plain values, their partners follow
    case 298:
    case 299:
        z.setParameter(tag, v);
        return;
    case 19:
        // The direction selector: the click position first, then the automated parameter.
        if (QLMouseArea* area = dynamic_cast<QLMouseArea*>(control))
            z.seqDirectionFloat0 = area->x;
        z.setParameterAutomated(19, v);
        return;
    case 111:
        // The step editor: button state, x and y, then x as the parameter's value.
        if (QLMouseArea* area = dynamic_cast<QLMouseArea*>(control)) {
            z.stepDrawPressed = area->leftDown;
            z.stepDrawX = area->x;
            z.stepDrawY = area->y;
            z.setParameter(111, area->x);
        }
        return;
    case 439:
        openLayer(QLZarLayer::aboutLayer);
        return;
    case 445:
        openLayer(QLZarLayer::filterMenuLayer);
        return;
    case 471:
        openLayer(QLZarLayer::driveMenuLayer);
        return;
    case 442:
        z.setParameter(442, v * kFilterListFactor);
        return;
    case 447:
        // The grid takes the press state and the row position before its column.
        if (QLMouseArea* area = dynamic_cast<QLMouseArea*>(control)) {
            z.filterGridPressed = area->leftDown;
            z.filterGridX = area->y;
            z.setParameter(447, area->x);
        }
        return;
    case 473:
        if (QLMouseArea* area = dynamic_cast<QLMouseArea*>(control)) {
            z.driveMenuChoice = area->y;
            z.setParameter(473, area->x);
        }
        return;
    case 481:
        if (QLMouseArea* area = dynamic_cast<QLMouseArea*>(control)) {
            z.mouseAreaFloat0 = area->x;
            z.setParameter(481, area->x);
        }
        return;
    default:
        break;
    }
    if (dispatchModulation(tag, control))
        return;
    if (tag >= 0 && tag < QLZarOvodiv::kNumParams)
        z.setParameterAutomated(tag, v);
    else
        z.setParameter(tag, v);
}
