#pragma once
// QLPresetDesriptionSaveDialog: the preset browser's small save panel, a name field
// and a "save" button. On the button's release it refills its author and tag menus,
// reports itself to the browser view and rebuilds the browser's tag cloud. UI thread
// only.
#include "QLLib/gui/QLViewContainer.h"
#include "QLLib/presets/QLPresetDescription.h"

class QLPresetBrowserView;
class QLPresetStorage;

class QLPresetDesriptionSaveDialog : public QLViewContainer, public CControlListener {
public:
    QLPresetDesriptionSaveDialog(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                                 QLPresetStorage* storage);
    ~QLPresetDesriptionSaveDialog() override;

    virtual void doSetup();
    void valueChanged(CControl* control) override;
    void updateMenuEntries();

    QLPresetDescription description;
    QLPresetStorage* storage;
    QLPresetBrowserView* browserView = nullptr;  // set by the dialog's owner
};
