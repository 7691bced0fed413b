#pragma once
// Controls of the GUI kit: a view with a value in a range, a default value, a tag and a
// listener that hears of changes and of the edit gestures around them.
//
// A new control has value 0, default value 0.5 and range 0 .. 1. It is dirty while its
// value differs from the value recorded by the last setDirty(false), or while its dirty
// flag is set.
#include "platform/vstgui/CView.h"

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    virtual long controlModifierClicked(CControl* control, long buttons)
    {
        (void)control;
        (void)buttons;
        return 0;
    }
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    float getRange() const { return vmax - vmin; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void setTag(long val) { tag = val; }
    long getTag() const { return tag; }
    virtual void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() const { return wheelInc; }

    // Edit gestures: the listener first, then the frame's editor (host automation).
    virtual void beginEdit();
    virtual void endEdit();

    // Limits the value to the range.
    virtual void bounceValue();
    // With Command held: takes the default value and answers true.
    virtual bool checkDefaultValue(long buttons);

    bool isDirty() const override;
    void setDirty(const bool state = true) override;

protected:
    CControlListener* listener;
    long tag;
    float value = 0.f;
    float oldValue = 1.f;
    float defaultValue = 0.5f;
    float vmin = 0.f;
    float vmax = 1.f;
    float wheelInc = 0.1f;
};
