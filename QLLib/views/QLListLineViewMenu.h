#pragma once
// QLListLineViewMenu: the pop-up grid of entries from which the list-line view lets the
// user choose one step's entry. It draws its picture, marks the step's entry and the one
// under the pointer, reports a click to the view that opened it and closes again. The
// view owns it, places it and makes it the frame's modal control. UI thread.
#include "QLLib/gui/QLControl.h"

class QLListLine;
class QLListLineView;

class QLListLineViewMenu : public QLControl {
public:
    QLListLineViewMenu(CRect size, CControlListener* listener, int tag, QLFrame* frame);
    ~QLListLineViewMenu() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    void looseFocus(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    // Entry index's rectangle relative to the menu's top-left corner; returns its column.
    unsigned int getRect(CRect& r, unsigned int index) const;

    uint32_t columns = 0;
    uint32_t rows = 0;
    int32_t gridLeft = 0;
    int32_t gridTop = 0;
    CBitmap* menuBitmap = nullptr;
    CBitmap* selectedBitmap = nullptr;
    CBitmap* hoverBitmap = nullptr;
    int32_t zeroIsEmpty = 0;
    int32_t step = -1;
    int32_t hoverEntry = -1;
    int32_t cellWidth = 10;
    int32_t cellHeight = 10;
    QLListLineView* owner = nullptr;
    QLListLine* listLine = nullptr;

private:
    // Reports every entry that holds the point (relative to origin); false when none.
    void reportEntries(const CPoint& where, const CPoint& origin);
    int entryAt(const CPoint& relative) const;
    void drawEntry(CDrawContext* context, CBitmap* bitmap, int entry);
};
