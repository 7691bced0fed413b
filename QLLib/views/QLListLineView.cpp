/*
 * Edits the steps of a list line, where each step holds an entry index as a float. Mouse and wheel
 * input is resolved to a step by stepAt, then written through the pointer from values(). A plain
 * click instead opens the row menu, which reports the chosen cell back through valueChanged. The
 * press handler sets up dragValue, dragStep and mouseIsDown, which the move handler relies on, and
 * the tick marks the view dirty when the line's current step or layer changes.
 */
#include "QLLib/views/QLListLineView.h"

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/models/QLListLine.h"
#include "QLLib/views/QLListLineViewMenu.h"

namespace {

constexpr long kCommandBit = 0x20;
constexpr long kControlKeyBit = 0x80;

bool contains(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

QLListLineView::QLListLineView(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr)
{
    // One menu is created here and reused for each opening; openRowMenu gives it its real place,
    // and the destructor deletes it.
    rowMenu = new QLListLineViewMenu(size, nullptr, 0, frame);
}

QLListLineView::~QLListLineView()
{
    // An open row menu is the frame's: it is taken down first, so that the frame keeps no
    // pointer to it, and then deleted with the view.
    if (menuOpen)
        rowMenu->looseFocus(nullptr);
    delete rowMenu;
}

float* QLListLineView::values() const
{
    // Null without a line or without steps. Handlers that index the result first get a step from
    // stepAt, which returns -1 in both cases.
    return listLine && listLine->steps ? listLine->getEditValues() : nullptr;
}

bool QLListLineView::usable(const CPoint& where) const
{
    return contains(getMouseableArea(), where) && isVisible() && listLine;
}

int QLListLineView::stepAt(const CPoint& where) const
{
    if (!listLine || listLine->steps == 0)
        return -1;
    const CRect& area = getMouseableArea();
    if (where.y < area.top || where.y > area.bottom)
        return -1;
    // Whole pixels are used, so a remainder at the right belongs to no step: 16 steps in 100
    // pixels are 6 wide and end at 96, and a click at 98 gives -1. Edges count for both neighbours
    // and the lower step wins.
    const int64_t w = (uint32_t)(area.right - area.left) / listLine->steps;
    for (uint32_t i = 0; i < listLine->steps; ++i)
        if (where.x >= area.left + (int64_t)i * w && where.x <= area.left + (int64_t)(i + 1) * w)
            return (int)i;
    return -1;
}

// The entry wraps at both ends: with five entries, up from 4 gives 0 and down from 0 gives 4. The
// step must be one that stepAt returned.
void QLListLineView::stepEntry(int step, bool up)
{
    float& v = values()[step];
    const float entries = listLine->entryCount;
    if (up)
        v = (v + 1.0f >= entries) ? 0.0f : v + 1.0f;
    else
        v = (v <= 0.0f) ? entries - 1.0f : v - 1.0f;
}

void QLListLineView::draw(CDrawContext* context)
{
    if (!isVisible() || !listLine || !stepBitmap || listLine->steps == 0)
        return;
    const float* v = values();
    const CCoord bw = stepBitmap->getWidth();
    const CCoord h = size.bottom - size.top;
    for (uint32_t i = 0; i < listLine->steps; ++i) {
        int frameIndex = qlTruncInt(v[i]);
        // With zeroIsEmpty, value 0 draws nothing and value 1 shows frame 0.
        if (zeroIsEmpty) {
            if (v[i] == 0.0f)
                continue;
            frameIndex -= 1;
        }
        CBitmap* bitmap = (currentStepBitmap && (int)i == listLine->currentStep) ? currentStepBitmap : stepBitmap;
        const CRect r(size.left + (CCoord)i * bw, size.top, size.left + (CCoord)(i + 1) * bw, size.bottom);
        // The product is taken in 64 bits and clamped, so a large entry cannot overflow the
        // coordinate.
        bitmap->draw(context, r, CPoint(0, (CCoord)clampCoord((int64_t)frameIndex * h)));
    }
}

void QLListLineView::openRowMenu(const CPoint& where, int step)
{
    const CRect& area = getMouseableArea();
    const CCoord mw = rowMenu->menuBitmap->getWidth(), mh = rowMenu->menuBitmap->getHeight();
    const CCoord half = mw / 2;
    // The menu is centred on the click and pushed back into the area: 100 wide in an area from 0
    // to 300, a click at 280 gives 230, then 200. A nonzero menuOffsetX replaces that result
    // without the clamping, and menuCentred replaces both.
    CCoord left = where.x - half;
    if (left + mw > area.right)
        left = area.right - mw;
    else if (left < area.left)
        left = area.left;
    if (menuOffsetX != 0)
        left = where.x + menuOffsetX;
    if (menuCentred == 1) {
        const CCoord w = (CCoord)((uint32_t)(area.right - area.left) / listLine->steps);
        // This puts the middle of the menu over the middle of the step: for step 3, width 20 and
        // half 50, left is size.left + 20 and the centre size.left + 70.
        left = size.left - half + step * w + w / 2;
    }
    const CCoord top = where.y + menuOffsetY;
    const CRect placed(left, top, left + mw, top + mh);
    // Both rectangles are needed: the menu tests clicks against the mouseable area but draws and
    // tracks the pointer by its view size.
    rowMenu->setMouseableArea(placed);
    rowMenu->setViewSize(placed);
    rowMenu->step = step;
    rowMenu->hoverEntry = -1;
    rowMenu->showModal(kModalCloseOnClickOutside, nullptr, 0, nullptr);
    if (frame && !frame->isChild(rowMenu))
        frame->addView(rowMenu);
    rowMenu->setDirty(true);
    // The menu clears this flag when it closes; the destructor reads it to know whether the menu
    // must be taken down first.
    menuOpen = 1;
    showInfo();
}

CMouseEventResult QLListLineView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!usable(where) || !rowMenu->menuBitmap)
        return kMouseEventNotHandled;
    const int step = stepAt(where);
    if (step < 0) {
        setDirty(true);
        return kMouseEventHandled;
    }
    float* v = values();
    // The pressed step is only sampled here; onMouseMoved then writes that value into each step it
    // meets.
    if ((buttons & kLButton) && (buttons & kShift)) {
        mouseIsDown = 1;
        dragValue = v[step];
        setDirty(true);
        return kMouseEventHandled;
    }
    if (buttons & kCommandBit) {
        stepEntry(step, (buttons & kLButton) != 0);
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!(buttons & (kRButton | kControlKeyBit))) {
        if (verticalDragEdit && (buttons & kLButton)) {
            dragStep = (uint32_t)step;
            lastMouse = where;
            mouseIsDown = 1;
            // This is the inverse of the rounding in onMouseMoved, so a drag without vertical
            // movement keeps the entry: entry 3 of 5 gives 2.5 / 4 = 0.625, and 4 * 0.625 + 0.5 is
            // 3 again.
            dragValue = (v[step] - 0.5f) / (listLine->entryCount - 1.0f);
            setDirty(true);
            return kMouseEventHandled;
        }
        openRowMenu(where, step);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The shared menu learns its target from the view's tag and the step, passed as additional ID
    // and offset.
    if (menu && (buttons & kShift)) {
        menu->setVisible(true);
        menu->setAdditionalID((unsigned)getTag());
        menu->setAdditionalIDOffset((unsigned)step);
        CPoint at = where;
        CRect r(where.x, size.top, size.right, size.bottom);
        menu->showModal(kModalCloseOnClickOutside, &at, (int)getTag(), &r);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    v[step] = 0.0f;
    mouseIsDown = 1;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLListLineView::onMouseUp(CPoint& where, const long& buttons)
{
    if (!usable(where))
        return kMouseEventNotHandled;
    if (buttons & kRButton)
        mouseIsDown = 0;
    return kMouseEventHandled;
}

CMouseEventResult QLListLineView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!mouseIsDown)
        return kMouseEventHandled;
    const int k = stepAt(where);
    if (k < 0)
        return kMouseEventHandled;
    float* v = values();
    if ((buttons & kLButton) && (buttons & kShift)) {
        v[k] = dragValue;
        setDirty(true);
    } else if (buttons & kRButton) {
        v[k] = 0.0f;
        setDirty(true);
    } else if (verticalDragEdit && (buttons & kLButton) && dragStep < listLine->steps) {
        // Moving up raises the value, 0.01 per pixel: with five entries, 25 pixels make one entry.
        // lastMouse is renewed on each move, so only the new distance is added.
        dragValue += (float)(where.y - lastMouse.y) * -0.01f;
        dragValue = dragValue < 0.0f ? 0.0f : (dragValue > 0.99f ? 0.99f : dragValue);
        lastMouse = where;
        v[dragStep] = (float)qlTruncInt((listLine->entryCount - 1.0f) * dragValue + 0.5f);
        setDirty(true);
    }
    return kMouseEventHandled;
}

bool QLListLineView::onWheel(const CPoint& where, const float& distance, const long&)
{
    if (!contains(getMouseableArea(), where) || !isVisible())
        return false;
    if (!listLine)
        return false;
    const int step = stepAt(where);
    // Between steps the wheel event is consumed without a change.
    if (step < 0)
        return true;
    stepEntry(step, distance > 0.0f);
    setDirty(true);
    return true;
}

void QLListLineView::update(CDrawContext* context)
{
    QLControl::update(context);
    // The closing menu sets this flag, and the whole frame is repainted on the next tick, because
    // the menu may have covered other views.
    if (frameRefreshPending) {
        frameRefreshPending = 0;
        if (frame)
            frame->setDirty(true);
    }
    if (listLine) {
        if (currentStepBitmap && listLine->currentStep != shownCurrentStep) {
            shownCurrentStep = listLine->currentStep;
            setDirty(true);
        }
        if (listLine->editLayer != shownEditLayer) {
            shownEditLayer = listLine->editLayer;
            setDirty(true);
        }
    }
    QLControl::update(context);
}

void QLListLineView::valueChanged(CControl* control)
{
    if (!control)
        return;
    // Menu cells count from 0, but with zeroIsEmpty 0 means empty, so cell 0 is stored as 1. The
    // step is checked again since the line can have become shorter while the menu was open.
    const float entry = control->getValue() + (zeroIsEmpty ? 1.0f : 0.0f);
    if (float* v = values())
        if (rowMenu->step >= 0 && (uint32_t)rowMenu->step < listLine->steps)
            v[rowMenu->step] = entry;
    if (frame)
        hideCountdown = frame->infoHideDelay;
    setDirty(true);
}
