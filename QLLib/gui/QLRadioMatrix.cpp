/*
 * Turns pointer positions into a row-major cell index for the matrix, and into fractions plus
 * button state for the mouse area. Both kinds of control store their new state first and call the
 * listener afterwards, so a listener can read the fresh value. The matrix also listens to its two
 * step buttons, and draws the index from selectionSource when that is set, otherwise its own
 * value.
 */
#include "QLLib/gui/QLRadioMatrix.h"

#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLControlHelpers.h"

// QLRadioMatrix

QLRadioMatrix::QLRadioMatrix(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr)
{
}

// The result is clamped because the division can overshoot. With a width of 100 and 3 columns a
// cell is 33 wide, so offset 99 gives 99 / 33 = 3, which becomes 2.
int QLRadioMatrix::pixToX(unsigned int px) const
{
    const int w = columns > 0 ? size.getWidth() / columns : 0;
    // The cast back to int restores negative coordinates, so a pointer dragged off the left gives
    // column 0.
    if ((int)px < size.left || w <= 0)
        return 0;
    int column = ((int)px - size.left) / w;
    return column > columns - 1 ? columns - 1 : column;
}

int QLRadioMatrix::pixToY(unsigned int py) const
{
    const int h = rows > 0 ? size.getHeight() / rows : 0;
    if ((int)py < size.top || h <= 0)
        return 0;
    int row = ((int)py - size.top) / h;
    return row > rows - 1 ? rows - 1 : row;
}

int QLRadioMatrix::cellAt(const CPoint& where) const
{
    // Cells are numbered row by row: with 4 columns, row 2 and column 1 give 9.
    return pixToY((unsigned)where.y) * columns + pixToX((unsigned)where.x);
}

CMouseEventResult QLRadioMatrix::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!size.pointInsideInclusive(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    setValue((float)cellAt(where));
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLRadioMatrix::onMouseMoved(CPoint& where, const long& buttons)
{
    // Plain hovering is consumed without touching the selection.
    if (buttons == 0)
        return kMouseEventHandled;
    setValue((float)cellAt(where));
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLRadioMatrix::onMouseUp(CPoint& where, const long& buttons)
{
    (void)buttons;
    // Stores the final cell but does not notify the listener; presses and drags have already done
    // so.
    setValue((float)cellAt(where));
    return kMouseEventHandled;
}

void QLRadioMatrix::valueChanged(CControl* control)
{
    // Steps only on a report of zero, so a button that goes to 1 and back to 0 moves the selection
    // once.
    if (control->getValue() != 0.0f)
        return;
    const float current = selectionSource ? qlSource(selectionSource) : getValue();
    if (control->getTag() == 10051) {
        float v = current + 1.0f;
        // Wraps at both ends: with count 4, stepping up from 3 gives 0 and stepping down from 0
        // gives 3.
        if (v >= (float)count)
            v = 0.0f;
        setValue(v);
    } else if (control->getTag() == 10052) {
        float v = current - 1.0f;
        if (v < 0.0f)
            v = (float)(count - 1);
        setValue(v);
    } else {
        QLMSGBOX("unknown value in RadioMatrix::valueChanged : val:");
        return;
    }
    if (listener)
        listener->valueChanged(this);
}

void QLRadioMatrix::draw(CDrawContext* context)
{
    CBitmap* bg = getBackground();
    if (!isVisible() || !selectedBitmap || !bg)
        return;
    bg->draw(context, size, CPoint(0, 0));
    if (columns <= 0 || rows <= 0)
        return;
    const int i = qlTruncInt(selectionSource ? qlSource(selectionSource) : getValue());
    if (i < 0)
        return;
    const int w = size.getWidth() / columns;
    const int h = size.getHeight() / rows;
    // The same offset places the cell on screen and finds its picture in selectedBitmap, so both
    // pictures must share one layout.
    const CPoint offset((i % columns) * w, (i / columns) * h);
    CRect cell(size.left + offset.x, size.top + offset.y, size.left + offset.x + w, size.top + offset.y + h);
    selectedBitmap->draw(context, cell, offset);
}

void QLRadioMatrix::update(CDrawContext* context)
{
    (void)context;
    updateInfo();
}

// QLMouseArea

QLMouseArea::QLMouseArea(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr)
{
}

void QLMouseArea::take(const CPoint& where, long buttons)
{
    leftDown = (buttons & kLButton) ? 1.0f : 0.0f;
    rightDown = (buttons & kRButton) ? 1.0f : 0.0f;
    x = (float)(where.x - size.left) / (float)(size.right - size.left);
    y = (float)(where.y - size.top) / (float)(size.bottom - size.top);
    shiftDown = (buttons & kShift) ? 1.0f : 0.0f;
    commandDown = (buttons & kCommand) ? 1.0f : 0.0f;
}

CMouseEventResult QLMouseArea::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideInclusive(where) || !isVisible())
        return kMouseEventNotHandled;
    take(where, buttons);
    setValue(x);
    if (beginEndEdit)
        beginEdit();
    if (listener)
        listener->valueChanged(this);
    // Set only for an accepted press; onMouseMoved ignores drags that began elsewhere.
    pressed = 1;
    return kMouseEventHandled;
}

CMouseEventResult QLMouseArea::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!pressed)
        return kMouseEventHandled;
    take(where, buttons);
    if (clamp) {
        x = clip01(x);
        y = clip01(y);
    }
    setValue(x);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLMouseArea::onMouseUp(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    commandDown = 0.0f;
    leftDown = 0.0f;
    rightDown = 0.0f;
    shiftDown = 0.0f;
    // The listener sees the buttons released while x and y still hold the last reported position.
    if (listener)
        listener->valueChanged(this);
    pressed = 0;
    setDirty(true);
    // Closes the edit opened by the press, after the last valueChanged.
    if (beginEndEdit)
        endEdit();
    hideCountdown = frame->infoHideDelay;
    return kMouseEventHandled;
}
