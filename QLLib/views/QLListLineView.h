#pragma once
// QLListLineView: the editor of a list line, a row of steps that each hold the index of
// one entry of a list of choices. Each step shows one frame of a film strip; a click
// opens the entry grid (QLListLineViewMenu) over the step, Shift-drags paint one entry,
// right-drags clear, Command-clicks and the wheel step through the entries, and an
// optional vertical drag slides a step's entry. UI thread; the list line is the owner's.
#include "QLLib/gui/QLControl.h"

class QLListLine;
class QLListLineViewMenu;

class QLListLineView : public QLControl, public CControlListener {
public:
    QLListLineView(CRect size, CControlListener* listener, int tag, QLFrame* frame);
    ~QLListLineView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;
    void addMenu(QLControl* m) override { menu = m; }
    void valueChanged(CControl* control) override;

    // The step under a point of the mouseable area, or -1.
    int stepAt(const CPoint& where) const;

    QLControl* menu = nullptr;
    QLListLine* listLine = nullptr;
    QLListLineViewMenu* rowMenu = nullptr;
    CPoint lastMouse;
    CBitmap* stepBitmap = nullptr;
    CBitmap* currentStepBitmap = nullptr;
    int32_t shownCurrentStep = 0;
    uint32_t shownEditLayer = 0;
    uint32_t dragStep = 0;
    float dragValue = 0.0f;
    int32_t menuOffsetY = 0;
    int32_t menuOffsetX = 0;
    int32_t menuCentred = 0;
    int32_t mouseIsDown = 0;
    int32_t zeroIsEmpty = 0;
    int32_t menuOpen = 0;
    int32_t frameRefreshPending = 0;
    int32_t verticalDragEdit = 0;

private:
    bool usable(const CPoint& where) const;
    float* values() const;
    void stepEntry(int step, bool up);
    void openRowMenu(const CPoint& where, int step);
};
