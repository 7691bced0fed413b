/*
 * Turns mouse and wheel events into edits of the edit layer's row of floats, and draws that row
 * from film strips. stepAt gives -1 when there is no row, so a step index of 0 or more also tells
 * the handlers that values() is not null. A press records the step and its value, moves paint from
 * them, and the release cycles the step only if neither press nor drag changed anything. update
 * polls the model, so a new highlight or edit layer marks the view dirty without a call from the
 * model.
 */
#include "QLLib/gui/QLBtnLineView.h"

#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/models/QLBtnLine.h"

QLBtnLineView::QLBtnLineView(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr)
{
}

float* QLBtnLineView::values() const
{
    if (!model || !model->layers || model->editLayer >= model->layerCount)
        return nullptr;
    return model->layers[model->editLayer];
}

int QLBtnLineView::stepAt(const CPoint& where) const
{
    const int n = values() ? (int)model->steps : 0;
    if (n <= 0)
        return -1;
    const CRect& a = getMouseableArea();
    if (where.y < a.top || where.y > a.bottom)
        return -1;
    // Integer division leaves pixels at the right that belong to no step: a width of 100 with 16
    // steps gives 6 each, and offsets from 97 on return -1.
    const int64_t w = (int64_t)(uint32_t)(a.right - a.left) / n;
    for (int j = 0; j < n; ++j) {
        int64_t left = (int64_t)a.left + j * w;
        // Both borders count, so a shared border goes to the lower step, which is tested first.
        if (where.x >= left && where.x <= left + w)
            return j;
    }
    return -1;
}

void QLBtnLineView::cycleUp(int step)
{
    float* v = values();
    // With a maximum of 3 a step runs 0, 1, 2, 3, 0.
    v[step] = v[step] == model->maximum ? 0.0f : v[step] + 1.0f;
}

void QLBtnLineView::cycleDown(int step)
{
    float* v = values();
    v[step] = v[step] <= 0.0f ? model->maximum : v[step] - 1.0f;
}

// Only 0 and 1: a step that was set in any way is switched off.
void QLBtnLineView::toggleSingle(int step)
{
    float* v = values();
    // Must be read before clear() zeroes the row, this step included.
    const float old = v[step];
    clear();
    v[step] = qlTruncInt(old) == 0 ? 1.0f : 0.0f;
}

void QLBtnLineView::clear()
{
    float* v = values();
    for (uint32_t i = 0; i < model->steps; ++i)
        v[i] = 0.0f;
}

void QLBtnLineView::tell()
{
    if (notifyListener && listener)
        listener->valueChanged(this);
}

void QLBtnLineView::valueChanged(CControl* control)
{
    (void)control;
    setDirty(true);
}

CMouseEventResult QLBtnLineView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!getMouseableArea().pointInsideInclusive(where) || !isVisible() || !model)
        return kMouseEventNotHandled;
    dragChanged = 0;
    const int j = stepAt(where);
    if (j < 0)
        return kMouseEventHandled;
    showInfo();
    float* v = values();
    if (singleSelect == 1) {
        toggleSingle(j);
        tell();
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // This test and the Shift test must come before the plain right-button branch, which would
    // otherwise take both as an erase.
    if ((buttons & kRButton) && (buttons & kDoubleClick)) {
        clear();
        tell();
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & kRButton) && (buttons & kShift) && menu) {
        menu->setVisible(true);
        menu->setAdditionalID((unsigned)getTag());
        menu->setAdditionalIDOffset((unsigned)j);
        CRect r(where.x, size.top, size.right, size.bottom);
        menu->showModal(kModalCloseOnClickOutside, &where, getTag(), &r);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & kRButton) {
        v[j] = 0.0f;
        dragValue = 0.0f;
        // Keeps the release from cycling the erased step up again.
        dragChanged = 1;
        tell();
        setDirty(true);
    } else {
        dragValue = v[j];
        // An empty step is switched on at once, so a drag paints its new value. A set step waits
        // for the release: a 2 can be dragged as 2, or becomes 3 on a plain click if the maximum
        // allows.
        if (dragValue == 0.0f) {
            pressChanged = 1;
            cycleUp(j);
            dragValue = v[j];
            tell();
            setDirty(true);
        }
    }
    pressedStep = j;
    dragging = 1;
    return kMouseEventHandled;
}

CMouseEventResult QLBtnLineView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!dragging)
        return kMouseEventHandled;
    const int j = stepAt(where);
    if (j < 0 || j == pressedStep)
        return kMouseEventHandled;
    float* v = values();
    if (!(buttons & kRButton)) {
        // Fills every step between the pressed one and the pointer, so a fast drag leaves no gaps:
        // pressed at 2 and moved to 5, it writes 5, 4 and 3. pressedStep stays put, so each move
        // paints from the origin.
        if (j < pressedStep) {
            for (int s = j; s < pressedStep; ++s)
                v[s] = dragValue;
        } else {
            for (int s = j; s > pressedStep; --s)
                v[s] = dragValue;
        }
    } else {
        // Erasing touches only the step under the pointer.
        v[j] = 0.0f;
    }
    tell();
    dragChanged = 1;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLBtnLineView::onMouseUp(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!dragging)
        return kMouseEventHandled;
    hideCountdown = frame->infoHideDelay;
    const int j = stepAt(where);
    if (j >= 0 && !dragChanged && !pressChanged) {
        cycleUp(j);
        tell();
    }
    pressChanged = 0;
    dragging = 0;
    setDirty(true);
    return kMouseEventHandled;
}

bool QLBtnLineView::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    (void)buttons;
    if (!getMouseableArea().pointInsideInclusive(where) || !isVisible() || !model)
        return false;
    const int j = stepAt(where);
    if (j < 0)
        return true;
    // In single-select mode the wheel direction does not matter.
    if (singleSelect == 1)
        toggleSingle(j);
    else if (distance > 0.0f)
        cycleUp(j);
    else
        cycleDown(j);
    tell();
    setDirty(true);
    return true;
}

void QLBtnLineView::update(CDrawContext* context)
{
    if (model) {
        if (model->currentStep != shownHighlight) {
            shownHighlight = model->currentStep;
            setDirty(true);
        }
        if ((int32_t)model->editLayer != shownLayer) {
            shownLayer = (int32_t)model->editLayer;
            setDirty(true);
        }
    }
    QLControl::update(context);
}

void QLBtnLineView::draw(CDrawContext* context)
{
    float* v = values();
    if (!isVisible() || !v || !stepBitmap)
        return;
    const int n = (int)model->steps;
    const int b = stepBitmap->getWidth();
    const int h = size.getHeight();
    // -1 matches no step, so without a highlight strip every step uses the normal one.
    const int highlight = highlightBitmap ? model->currentStep : -1;
    for (int j = 0; j < n; ++j) {
        const uint32_t value = qlTruncWrap(qlSource(v + j));
        // Without zeroFrame, value 1 shows frame 0, and value 0 wraps to 0xFFFFFFFF, which is
        // skipped and leaves the step undrawn.
        const uint32_t f = zeroFrame ? value : value - 1u;
        if (f == 0xFFFFFFFFu)
            continue;
        CBitmap* strip = j == highlight ? highlightBitmap : stepBitmap;
        // Taken in 64 bits because a large frame number times the height would overflow an int
        // before the range check.
        const int64_t offset = (int64_t)f * h;
        // A frame past the strip draws nothing.
        if (offset >= strip->getHeight())
            continue;
        // Steps are spaced by bitmap width here but by mouse-area width over the step count in
        // stepAt; clicks match the picture when the mouse area starts at the same left edge and is
        // n bitmaps wide.
        CRect r(size.left + j * b, size.top, size.left + j * b + b, size.bottom);
        strip->draw(context, r, CPoint(0, (CCoord)offset));
    }
}
