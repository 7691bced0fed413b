#pragma once
// What the file dialogs need of the plug-in's editor: its key-grab flag (the value
// the editor's grabsAllKeys() reports) and the frame that parents the dialogs.
//
// The editor lives above this library, so the file chooser reaches it through this
// interface: an editor class derives from AEffEditor (or its GUI-kit descendant)
// and from QLKeyGrabInterface, and the chooser finds the interface on the editor
// the plug-in object holds (AudioEffect::getEditor). An editor without it simply
// has no flag raised. UI thread only.
class CFrame;

class QLKeyGrabInterface {
public:
    virtual ~QLKeyGrabInterface() {}

    // 1 while a save dialog is open, 0 once it has closed.
    virtual void setKeyGrab(int flag) = 0;
    // The frame handed to a dialog's delegate; null when the editor has none.
    virtual CFrame* getDialogFrame() { return nullptr; }
};
