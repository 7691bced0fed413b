#pragma once
// The library's container: a control that owns child controls (kept in frame
// coordinates, moved along when it moves) and passes drawing, invalidation, mouse, wheel,
// key and drag events and the per-tick update on to them. Shown modally it closes itself
// by the rule of its modal mode.
#include <vector>
#include "QLLib/gui/QLControl.h"

struct QLCtrlPos {
    QLControl* control;
    int32_t x;
    int32_t y;
    bool owned;
};

class QLViewContainer : public QLControl {
public:
    QLViewContainer(CRect rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLViewContainer() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool isDirty() const override;
    void invalid() override;
    void setVisible(bool flag) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using QLControl::onWheel;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDragContainer* drag, const CPoint& where) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    void looseFocus() override;
    // Ending its modality (the frame taking the focus away, the modal chain unwinding)
    // closes a container that is shown modally, so a closed pop-up never stays in the
    // frame; otherwise (a container inside another, not shown) it is the base's.
    void looseFocus(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    void showModal(QLModalMode mode, CPoint* where, int tag, CRect* rect) override;
    bool isViewContainer() const override { return true; }
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void setAdditionalID(unsigned id) override { additionalId = static_cast<int32_t>(id); }
    int getAdditionalID() override { return additionalId; }

    virtual void addControl(QLControl* control, int x, int y);
    virtual void setAllVisible(bool flag);
    virtual void setAllDirty(bool flag);
    virtual void setControlPositionAbsolut(CPoint& where, int tag);
    virtual void setNewRelativePosition(CPoint where, int tag);

    void removeAll();
    void removeControl(QLControl* control);
    QLControl* getControlByTag(int tag);
    QLCtrlPos* getControlPosByTag(int tag);
    QLControl* getViewAt(const CPoint& where);
    QLControl* getCurrentView();

    std::vector<QLCtrlPos*> children;
    QLControl* mouseHolder = nullptr;
    QLControl* hoverChild = nullptr;
    QLControl* dragChild = nullptr;
    QLModalMode forcedModalMode = kModalNone;
    QLModalMode modalMode = kModalNone;
    int32_t additionalId = -1;

protected:
    void placeChild(QLCtrlPos* pos, CCoord left, CCoord top);
    QLControl* targetAt(const CPoint& where);
};
