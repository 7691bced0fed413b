#pragma once
// QLDataMatrixView: the editor of a data matrix (dimX x dimY cells of small whole-number
// states). Each cell shows one frame of a film strip chosen by its state; the mouse and
// the wheel edit the cells in the matrix's edit mode (paint, move, step, step and move).
// The view reports to its listener when a drag ends. UI thread; the matrix is the owner's.
#include "QLLib/gui/QLControl.h"

class QLDataMatrixBase;

class QLDataMatrixView : public QLControl {
public:
    QLDataMatrixView(CRect size, CControlListener* listener, int tag, QLFrame* frame, bool unused);
    ~QLDataMatrixView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect size) override;

    void init(QLDataMatrixBase* matrix, CBitmap* bitmap);
    unsigned int pixToX(unsigned int px) const;
    unsigned int pixToY(unsigned int py) const;

    CBitmap* cellBitmap = nullptr;
    CPoint lastMouse;
    QLDataMatrixBase* matrix = nullptr;
    int32_t dragValue = 0;
    uint32_t dragCellX = 0;
    uint32_t dragCellY = 0;
    int32_t mouseIsDown = 0;
    int32_t shownLayer = 0;
    int32_t zeroIsEmpty = 1;

private:
    // False while the matrix or the view leaves cells without size: the mouse is ignored then.
    bool hasCells() const;
    bool inside(const CPoint& p) const;
};
