#pragma once
// The kit's editor on an effect's editor base: owns a frame while open, steps it from the
// host's idle calls and passes keys and wheel to it; edit gestures reach the effect.
#include "platform/vst/AEffEditor.h"
#include "platform/vstgui/CFrame.h"

// What a frame and its controls may ask of their editor.
class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    virtual void doIdleStuff() {}
    virtual void beginEdit(long index) { (void)index; }
    virtual void endEdit(long index) { (void)index; }
    virtual long getKnobMode() const { return 0; }
    virtual CFrame* getFrame() const { return frame; }

protected:
    CFrame* frame = nullptr;
};

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;
    void close() override;
    // Steps the frame once, unless already inside an idle call.
    void idle() override;
    void draw(ERect* rect) override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;
    bool setKnobMode(VstInt32 mode) override;

    virtual void setParameter(VstInt32 index, float value);
    void beginEdit(long index) override;
    void endEdit(long index) override;
    void doIdleStuff() override;
    long getKnobMode() const override { return knobMode; }

protected:
    ERect rect;
    bool inIdleStuff = false;
    static long knobMode;
};
