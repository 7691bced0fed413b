#pragma once
// The window-level view of a library editor. Every direct child is a QLControl. It adds
// to the kit frame one modal control that takes all mouse and wheel input while set, the
// per-tick update of every control, a full-refresh request, the hover-info delays, the
// default font that new controls copy, the shadow bitmap and the plug-in object.
#include "QLLib/gui/QLControl.h"

class AudioEffect;
class QLEditorBase;
class QLSystemInfo;

class QLFrame : public CFrame {
public:
    QLFrame(const CRect& rect, void* systemWindow, QLEditorBase* editor);
    ~QLFrame() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& rect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    void looseFocus() override;
    CView* getViewAt(const CPoint& where, bool deep = false) const override;
    void idle() override;
    virtual QLSystemInfo* getSystemInfo();

    QLEditorBase* getQLEditor() const { return qlEditor; }

    QLControl* modalControl = nullptr;
    AudioEffect* plugin;
    CBitmap* shadowBitmap = nullptr;
    CFontRef defaultFont = nullptr;
    int32_t defaultFontSize = 10;
    int32_t infoShowDelay = 2;
    int32_t infoHideDelay = 5;
    bool refreshAll = false;
    bool refreshModalOnly = false;
    // The editor's bitmap table (slot k holds the bitmap of id 1000 + k); not owned.
    CBitmap** bitmapTable = nullptr;

private:
    // The modal control when it is not an attached direct child of this frame.
    QLControl* detachedModal() const;

    QLEditorBase* qlEditor;
};
