#pragma once
// Shows and edits one row of step buttons: the edit layer of a QLBtnLine, each step
// one frame of a film strip chosen by its value, one bitmap width per step. Click
// switches or cycles a step, dragging paints the pressed value, the right button
// erases, a right double click clears the row, the wheel cycles a step, and Shift
// with the right button opens an attached menu. The model's values are edited in
// place, without a lock. UI thread only; model, bitmaps and menu are not owned.
#include "QLLib/gui/QLControl.h"

class QLBtnLine;

class QLBtnLineView : public QLControl, public CControlListener {
public:
    QLBtnLineView(CRect rect, CControlListener* listener, int tag, QLFrame* frame);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using QLControl::onWheel;
    void update(CDrawContext* context) override;
    void addMenu(QLControl* m) override { menu = m; }
    void valueChanged(CControl* control) override;

    // The step under a point of the mouse area, or -1.
    int stepAt(const CPoint& where) const;

    QLControl* menu = nullptr;
    QLBtnLine* model = nullptr;
    CBitmap* stepBitmap = nullptr;
    CBitmap* highlightBitmap = nullptr;
    int32_t shownHighlight = -1;
    int32_t shownLayer = -1;
    int32_t pressedStep = 0;
    float dragValue = 0.0f;
    int32_t singleSelect = 0;
    int32_t dragChanged = 0;
    int32_t dragging = 0;
    int32_t pressChanged = 0;
    int32_t notifyListener = 0;
    int32_t zeroFrame = 0;

private:
    float* values() const;
    void cycleUp(int step);
    void cycleDown(int step);
    void toggleSingle(int step);
    void clear();
    void tell();
};
