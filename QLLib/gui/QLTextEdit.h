#pragma once
// Text fields wrapping the kit's single-line editor so that they take part in
// layers, drawing and the frame like every control. QLTextEdit starts editing on a
// click and raises the editor's key-grab flag so that the host hands every key to
// the plug-in; looseFocus ends the edit and lowers it. QLBPMControl shows a time
// base's tempo and writes the typed tempo into it when an edit ends (below 45 it
// takes 45, from 500 up and non-finite texts are ignored). Their lifetime is their
// owner's: remember and forget count on the embedded editor and never delete.
// UI thread only; the tempo field writes the time base without a lock.
#include "QLLib/gui/QLControl.h"

class QLSystemInfo;

class QLTextEdit : public QLControl {
public:
    QLTextEdit(const CRect& size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* background,
               int style);

    void remember() override;
    void forget() override;
    void draw(CDrawContext* context) override;
    void setDirty(const bool state = true) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    void setBackground(CBitmap* background) override;
    void looseFocus(CDrawContext* context) override;
    using QLControl::looseFocus;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    virtual void takeFocus(CDrawContext* context);
    using CView::takeFocus;

    void setText(int v);
    void setText(float v);
    long editControlRect(CDrawContext* context, CPoint& delta, long& mode);

    CTextEdit textEdit;

private:
    void setKeyGrab(bool on);
};

class QLBPMControl : public QLControl, public CControlListener {
public:
    QLBPMControl(QLSystemInfo& timeBase, const CRect& size, int tag, QLFrame* frame, CBitmap* background);

    void remember() override;
    void forget() override;
    void draw(CDrawContext* context) override;
    void setDirty(const bool state = true) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void setBackground(CBitmap* background) override;
    void looseFocus(CDrawContext* context) override;
    using QLControl::looseFocus;
    void update(CDrawContext* context) override;
    virtual void takeFocus(CDrawContext* context);
    using CView::takeFocus;
    void valueChanged(CControl* control) override;
    long editControlRect(CDrawContext* context, CPoint& delta, long& mode);

    CTextEdit textEdit;
    QLSystemInfo* timeBase;
    double lastShownTempo = 0.0;
    int32_t textAlign = 0;
};
