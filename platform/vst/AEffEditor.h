#pragma once
// Base of an effect's editor: knows its effect and the host window it was opened in.
// The host (through the effect's dispatcher) opens, closes and idles it, asks its size
// and passes it keys. All of this runs on the host's UI thread.
#include "platform/vst/VstTypes.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr);
    virtual ~AEffEditor();

    virtual AudioEffect* getEffect() { return effect; }
    // Sets *rect to the editor's rectangle; the base has none.
    virtual bool getRect(ERect** rect);
    // Builds the editor inside the given host window.
    virtual bool open(void* ptr);
    virtual void close();
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    virtual void draw(ERect* rect);
    virtual VstInt32 mouse(VstInt32 x, VstInt32 y);
    virtual VstInt32 key(VstInt32 keyCode);
    // Key handlers answer true when they took the key.
    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    virtual bool onWheel(float distance);
    virtual bool setKnobMode(VstInt32 mode);

protected:
    AudioEffect* effect;
    void* systemWindow;  // host window while open, else null
};
