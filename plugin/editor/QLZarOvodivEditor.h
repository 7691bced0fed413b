#pragma once
// The plug-in's editor object. The plug-in object creates it with its window closed and
// keeps it until it is destroyed; the host binding opens and closes its window. Its
// 25 ms timer runs only when the plug-in object was built with its start flag.
//
// It also holds the layer set through which the plug-in object shows and hides groups
// of controls: 128 bits in four words, layer i being bit (i mod 32) of word i / 32.
// setParameter changes it on whatever thread calls it, without a lock, also while the
// window is closed.
#include <cstdint>

#include "QLLib/foundation/QLGuiTimer.h"
#include "platform/vst/AEffEditor.h"

class AudioEffect;
class CView;
class QLFrame;

class QLZarOvodivEditor : public AEffEditor, public QLTimerReceiver {
public:
    static constexpr int kTimerIntervalMs = 25;

    QLZarOvodivEditor(AudioEffect* effect, bool startTimer);
    ~QLZarOvodivEditor() override;
    QLZarOvodivEditor(const QLZarOvodivEditor&) = delete;
    QLZarOvodivEditor& operator=(const QLZarOvodivEditor&) = delete;

    // Shows the about layer modally when the editor holds one; otherwise nothing.
    virtual void openAbout();
    // Opens the manual page under the installation folder.
    virtual void openHelp();
    // The key-grab flag: 1 while a text field is edited or a save dialog is open.
    virtual bool grabsAllKeys() { return grabKeys != 0; }
    // With the window open and a frame, marks the frame for a complete redraw at the
    // next idle; otherwise nothing.
    virtual void update();

    bool onTimer() override { return true; }

    int grabKeys = 0;             // written by text fields and the file chooser
    CView* aboutLayer = nullptr;  // exists only while the window is open
    QLFrame* frame = nullptr;     // exists only while the window is open
    uint32_t layerSet[4] = {1u, 0u, 0u, 0u};  // layer 0 is always shown
    QLGuiTimer timer;
};
