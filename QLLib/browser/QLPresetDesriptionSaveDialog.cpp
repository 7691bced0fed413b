/*
 * Takes a save request in a small panel and passes it to the browser view. A child's change lands
 * in valueChanged, which copies a menu choice into its field or, on the button's release, reports
 * the save and rebuilds the tag cloud. The dialog's own value tells the browser view what
 * happened: it is 1 for a save and goes back to 0 on menu and field events.
 */
#include "QLLib/browser/QLPresetDesriptionSaveDialog.h"

#include <string>

#include "QLLib/browser/QLBrowserShared.h"
#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetDescriptionScreen.h"
#include "QLLib/browser/QLPresetTagCloud.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLTextEdit.h"

QLPresetDesriptionSaveDialog::QLPresetDesriptionSaveDialog(CRect size, CControlListener* listener, int tag,
                                                           QLFrame* frame, QLPresetStorage* storage)
    : QLViewContainer(size, listener, tag, frame), storage(storage)
{
}

QLPresetDesriptionSaveDialog::~QLPresetDesriptionSaveDialog() = default;

// Both children are centred across the width. In a panel of 300 by 200 the field stands at 90, 25
// and the button at 90, 165, which leaves 10 below the button.
void QLPresetDesriptionSaveDialog::doSetup()
{
    fillColor = kBlueCColor;
    flags = kDrawFill;
    const int W = size.getWidth(), H = size.getHeight();
    const CRect r(0, 0, 120, 25);
    addControl(new QLButton(r, this, 24, frame, const_cast<char*>("save"), false, QLButton::kModeMomentary),
               (W - 120) / 2, H - 35);
    addControl(new QLTextEdit(r, this, 0, frame, nullptr, 0), (W - 120) / 2, 25);
}

void QLPresetDesriptionSaveDialog::updateMenuEntries() { fillDescriptionMenus(*this, storage); }

void QLPresetDesriptionSaveDialog::valueChanged(CControl* control)
{
    const long tag = control ? control->getTag() : -1;
    if (tag == 2 || (tag >= 7 && tag <= 10)) {
        // Author menu 2 belongs to field 3, and tag menus 7 to 10 belong to fields 11 to 14, hence
        // the offset of 4.
        const int fieldTag = tag == 2 ? 3 : static_cast<int>(tag) + 4;
        std::string text;
        auto* field = dynamic_cast<QLTextEdit*>(getControlByTag(fieldTag));
        if (qlbrowser::menuChoice(dynamic_cast<QLOptionMenu*>(getControlByTag(static_cast<int>(tag))), text) && field)
            field->textEdit.setText(text.c_str());
        value = 0.0f;
    } else if (tag == 3 || tag == 6 || (tag >= 11 && tag <= 13)) {
        value = 0.0f;
    } else if (tag == 24 && control->getValue() == 0.0f) {
        updateMenuEntries();
        // The value must be set before browserView receives this control. The cloud is rebuilt
        // after that call, so that it takes in changes made there.
        value = 1.0f;
        if (browserView) {
            browserView->valueChanged(this);
            if (QLPresetTagCloud* cloud = browserView->tagCloud) {
                cloud->initalSetup();
                cloud->applyFilter();
                if (cloud->viewMode == 0 || cloud->viewMode == 1) {
                    cloud->setupListView();
                    cloud->tryToExpand();
                }
                cloud->setDirty(true);
            }
        }
    }
    qlbrowser::releaseKeyGrab(this);
}
