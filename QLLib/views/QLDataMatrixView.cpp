/*
 * Shows a matrix as a grid of bitmap cells and lets the mouse edit it. Drawing and hit testing
 * share cellSpan, so a click lands on the cell that was painted there. The matrix's editMode
 * decides what a press does and what it leaves for the drag: a value to paint in dragValue, or a
 * cell to swap in dragCellX and dragCellY. Edits reach the matrix immediately, while the listener
 * hears of a mouse edit at release.
 */
#include "QLLib/views/QLDataMatrixView.h"

#include "QLLib/models/QLDataMatrixBase.h"

namespace {

uint32_t cellSpan(CCoord from, CCoord to, uint32_t cells)
{
    // Whole pixels only: 100 pixels for 16 cells give 6 each and leave 4 unused at the far edge.
    // No cells gives 0, which callers treat as nothing to hit.
    return cells ? (uint32_t)(to - from) / cells : 0u;
}

}  // namespace

QLDataMatrixView::QLDataMatrixView(CRect size, CControlListener* listener, int tag, QLFrame* frame, bool)
    : QLControl(size, listener, tag, frame, nullptr)
{
}

QLDataMatrixView::~QLDataMatrixView() = default;

// Neither pointer is deleted by this view, so both must stay valid while it draws.
void QLDataMatrixView::init(QLDataMatrixBase* m, CBitmap* bitmap)
{
    matrix = m;
    cellBitmap = bitmap;
    setViewSize(size);
}

void QLDataMatrixView::setViewSize(CRect r)
{
    CView::setViewSize(r, true);
}

bool QLDataMatrixView::hasCells() const
{
    // Also false when there are more cells than pixels along either axis, since a cell would then
    // be 0 pixels wide or high.
    return matrix && cellSpan(size.left, size.right, matrix->dimX) > 0 && cellSpan(size.top, size.bottom, matrix->dimY) > 0;
}

bool QLDataMatrixView::inside(const CPoint& p) const
{
    return p.x >= size.left && p.x <= size.right && p.y >= size.top && p.y <= size.bottom;
}

unsigned int QLDataMatrixView::pixToX(unsigned int px) const
{
    const uint32_t cw = matrix ? cellSpan(size.left, size.right, matrix->dimX) : 0u;
    if (cw == 0)
        return 0;
    const uint32_t x = (px - (uint32_t)size.left) / cw;
    // Pixels left over by the division belong to the last column: with 16 cells of 6 pixels,
    // offset 98 gives 16 and is cut to 15.
    return x >= matrix->dimX ? matrix->dimX - 1 : x;
}

unsigned int QLDataMatrixView::pixToY(unsigned int py) const
{
    const uint32_t ch = matrix ? cellSpan(size.top, size.bottom, matrix->dimY) : 0u;
    if (ch == 0)
        return 0;
    const uint32_t y = (py - (uint32_t)size.top) / ch;
    return y >= matrix->dimY ? matrix->dimY - 1 : y;
}

void QLDataMatrixView::draw(CDrawContext* context)
{
    if (!visible || !matrix || !cellBitmap || !isVisible() || matrix->dimX == 0)
        return;
    const CCoord cw = (CCoord)cellSpan(size.left, size.right, matrix->dimX);
    const CCoord ch = (CCoord)cellSpan(size.top, size.bottom, matrix->dimY);
    for (uint32_t x = 0; x < matrix->dimX; ++x)
        for (uint32_t y = 0; y < matrix->dimY; ++y) {
            int s = matrix->getValueAnimationState(x, y);
            // With zeroIsEmpty set, state 0 becomes -1 and is skipped, and state 1 uses the first
            // picture.
            if (zeroIsEmpty)
                s -= 1;
            if (s < 0)
                continue;
            const CRect cell(size.left + (CCoord)x * cw, size.top + (CCoord)y * ch, size.left + (CCoord)(x + 1) * cw,
                             size.top + (CCoord)(y + 1) * ch);
            // The bitmap holds its states stacked downwards, each one cell high: state 3 with
            // 20-pixel cells is read from y 60.
            const CPoint offset(0, s * ch);
            switch (matrix->drawMode) {
            case 0: cellBitmap->draw(context, cell, offset); break;
            case 1: cellBitmap->drawTransparent(context, cell, offset); break;
            case 2: cellBitmap->drawAlphaBlend(context, cell, offset, (unsigned char)(matrix->getAlphaDrawValue() & 255)); break;
            default: break;
            }
        }
}

CMouseEventResult QLDataMatrixView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!inside(where) || !visible || !matrix || !hasCells())
        return kMouseEventNotHandled;
    QLDataMatrixBase& m = *matrix;
    // Shift with the right button steps every cell once. It returns before mouseIsDown is set, so
    // no drag follows.
    if ((buttons & kRButton) && (buttons & kShift)) {
        for (uint32_t x = 0; x < m.dimX; ++x)
            for (uint32_t y = 0; y < m.dimY; ++y)
                m.incValue(x, y);
        setDirty(true);
        return kMouseEventNotHandled;
    }
    lastMouse = where;
    mouseIsDown = 1;
    const uint32_t x = pixToX((uint32_t)where.x), y = pixToY((uint32_t)where.y);
    switch (m.editMode) {
    // Mode 0 changes nothing at the press; it picks up the cell's state, which the drag then
    // paints into the cells it crosses.
    case 0: dragValue = m.getValueAnimationState(x, y); break;
    case 1:
        dragCellX = x;
        dragCellY = y;
        break;
    case 2:
        dragValue = (buttons & kRButton) ? m.deIncValue(x, y) : m.incValue(x, y);
        // The mask includes the double-click bit, so the row is filled for shift alone but not on
        // a double click. The command test below does the same for the column.
        if ((buttons & (kShift | kDoubleClick)) == kShift) {
            for (uint32_t c = 0; c < m.dimX; ++c)
                m.setValue(c, y, dragValue);
        } else if ((buttons & (kCommand | kDoubleClick)) == kCommand) {
            for (uint32_t r = 0; r < m.dimY; ++r)
                m.setValue(x, r, dragValue);
        }
        break;
    case 3:
        // Mode 3 steps the cell at the press and then drags it by swapping, as mode 1 does.
        dragValue = m.incValue(x, y);
        dragCellX = x;
        dragCellY = y;
        break;
    default: break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLDataMatrixView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!matrix || !mouseIsDown || !hasCells())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    QLDataMatrixBase& m = *matrix;
    lastMouse = where;
    const uint32_t x = pixToX((uint32_t)where.x), y = pixToY((uint32_t)where.y);
    switch (m.editMode) {
    case 0: m.setValue(x, y, dragValue); break;
    case 2:
        m.setValue(x, y, dragValue);
        if (buttons & kShift) {
            for (uint32_t c = 0; c < m.dimX; ++c)
                m.setValue(c, y, dragValue);
        } else if (buttons & kCommand) {
            for (uint32_t r = 0; r < m.dimY; ++r)
                m.setValue(x, r, dragValue);
        }
        break;
    case 1:
    case 3:
        // Swaps only on entering another cell; repeating the swap within one cell would undo it on
        // every second move.
        if (x != dragCellX || y != dragCellY) {
            m.swapValues(dragCellX, dragCellY, x, y);
            // The dragged value now sits in the new cell, so the next swap starts there. Dragging
            // A across B and C gives B, C, A.
            dragCellX = x;
            dragCellY = y;
        }
        break;
    default: break;
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLDataMatrixView::onMouseUp(CPoint&, const long&)
{
    mouseIsDown = 0;
    // The listener is told here whether or not the press changed a cell.
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

bool QLDataMatrixView::onWheel(const CPoint& where, const float& distance, const long&)
{
    if (!inside(where) || !isVisible())
        return false;
    if (hasCells()) {
        const uint32_t x = pixToX((uint32_t)where.x), y = pixToY((uint32_t)where.y);
        // A distance of 0 or less steps the value down.
        if (distance > 0.0f)
            matrix->incValue(x, y);
        else
            matrix->deIncValue(x, y);
        setDirty(true);
    }
    // The wheel counts as handled anywhere inside the visible view, even when there are no cells
    // to change.
    return true;
}

void QLDataMatrixView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    // The layer is polled, so a switch made elsewhere repaints the grid at the next tick.
    if (matrix && (int32_t)matrix->currentLayer != shownLayer) {
        shownLayer = (int32_t)matrix->currentLayer;
        setDirty(true);
    }
    QLControl::update(context);
}
