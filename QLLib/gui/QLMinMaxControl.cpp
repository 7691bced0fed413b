/*
 * Draws a two-ended range and edits it with the mouse. A press decides between grabbing one end
 * and moving the whole range, moves then change the stored ends and notify the listener, and the
 * release closes the edit. When external floats are attached, update looks for differences while
 * no drag is running and draw copies them into the stored values. Because draw copies them during
 * a drag too, the listener must carry each edit back to those floats, or the handle returns to its
 * old place.
 */
#include "QLLib/gui/QLMinMaxControl.h"

#include <cstdlib>

#include "QLLib/gui/QLControlHelpers.h"

namespace {

// Index 0 maps to exactly 0, other indexes to the middle of their step: with 4 steps the values
// are 0, 0.375, 0.625 and 0.875, so 1 is not reached.
float stepValue(int index, int steps)
{
    return index == 0 ? 0.0f : ((float)index + 0.5f) / (float)steps;
}

}  // namespace

QLMinMaxControl::QLMinMaxControl(CRect size, CControlListener* listener, int tag, int upperTag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr),
      rangeColour(kRedCColor),
      invertedRangeColour(kGreenCColor),
      markerColour(kWhiteCColor),
      upperTag(upperTag),
      lowerTag(tag)
{
}

// Rounds to the nearest index: with 4 steps, 0.5 gives 0.5 * 3 + 0.5 = 2 and so 0.625. A value
// already on a step stays there. steps must not be zero; the mouse code checks that first.
float QLMinMaxControl::quantise(float f) const
{
    return stepValue(qlTruncInt(f * (float)(steps - 1) + 0.5f), steps);
}

void QLMinMaxControl::handles(int w1, int w2, int& x1, int& x2) const
{
    const int w = size.getWidth();
    // Dependent ends share the track left over by both handles, and the upper is shifted by w1, so
    // equal values put the handles side by side. On a track of 100 with handles of 10, two values
    // of 0.5 give offsets 40 and 50. Independent ends each use their own travel, here 45 for both,
    // and may cross.
    if (!independent) {
        x1 = size.left + qlPixels((getValue() * (float)(w - w1 - w2)));
        x2 = size.left + qlPixels((upperValue * (float)(w - w1 - w2))) + w1;
    } else {
        x1 = size.left + qlPixels((getValue() * (float)(w - w1)));
        x2 = size.left + qlPixels((upperValue * (float)(w - w2)));
    }
}

// Positions beyond the track count as its ends, so a drag that leaves the control still reaches 0
// or 1.
float QLMinMaxControl::pointerFraction(const CPoint& where) const
{
    if (where.x > size.right)
        return 1.0f;
    if (where.x < size.left)
        return 0.0f;
    return (float)(where.x - size.left) / (float)size.getWidth();
}

void QLMinMaxControl::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (CBitmap* bg = getBackground())
        bg->draw(context, size, CPoint(0, 0));
    if (lowerSource)
        setValue(qlSource(lowerSource));
    if (upperSource)
        upperValue = qlSource(upperSource);
    if (markerSource)
        markerValue = qlSource(markerSource);
    const int w1 = lowerHandleBitmap ? (int)lowerHandleBitmap->getWidth() : 2;
    const int w2 = upperHandleBitmap ? (int)upperHandleBitmap->getWidth() : 2;
    int x1 = 0;
    int x2 = 0;
    handles(w1, w2, x1, x2);
    if (lowerHandleBitmap && lowerSource)
        lowerHandleBitmap->draw(context, CRect(x1, size.top, x1 + w1, size.bottom), CPoint(0, 0));
    if (upperHandleBitmap && upperSource)
        upperHandleBitmap->draw(context, CRect(x2, size.top, x2 + w2, size.bottom), CPoint(0, 0));
    // The ends have crossed and a gap remains between the handles, so the bar runs from the upper
    // handle's right edge to the lower handle's left edge.
    if (independent && getValue() > upperValue && x2 + w2 < x1) {
        if (invertedRangeBitmap) {
            invertedRangeBitmap->draw(context, CRect(x2 + w2, size.top, x1, size.bottom), CPoint(0, 0));
        } else {
            context->setFillColor(invertedRangeColour);
            context->drawRect(CRect(x2 + w2, size.top + rangeInset, x1, size.bottom - rangeInset), kDrawFilled);
        }
    } else if (upperValue > getValue() && x2 > x1 + w1) {
        CRect bar(x1 + w1, size.top + rangeInset, x2, size.bottom - rangeInset);
        if (rangeBitmap) {
            rangeBitmap->drawAlphaBlend(context, bar, CPoint(0, 0), (unsigned char)rangeAlpha);
        } else {
            context->setFillColor(rangeColour);
            context->drawRect(bar, kDrawFilled);
        }
        if (markerSource) {
            // The marker uses the same scale as dependent handles, so its bar starts at the lower
            // handle and ends where its value falls between them.
            int end = size.left + w1 + qlPixels(((float)(size.getWidth() - w1 - w2) * markerValue));
            context->setFillColor(markerColour);
            context->drawRect(CRect(x1 + w1, size.top + markerInset, end, size.bottom - markerInset), kDrawFilled);
        }
    }
}

// The listener receives just the control, so the tag tells it which end is edited. Moving the
// whole range does not come through here and leaves the tag as it was.
void QLMinMaxControl::grab(bool lower)
{
    dragging = 1;
    grabbedLower = lower ? 1 : 0;
    setTag(lower ? lowerTag : upperTag);
}

CMouseEventResult QLMinMaxControl::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return kMouseEventNotHandled;
    rangeDrag = 0;
    dragging = 0;
    grabbedLower = 0;
    lastMousePoint = where;
    // Without a picture a handle is 5 wide for the mouse, against 2 in draw, which makes it easier
    // to hit.
    const int w1 = lowerHandleBitmap ? (int)lowerHandleBitmap->getWidth() : 5;
    const int w2 = upperHandleBitmap ? (int)upperHandleBitmap->getWidth() : 5;
    int x1 = 0;
    int x2 = 0;
    handles(w1, w2, x1, x2);
    const bool inRows = where.y >= size.top && where.y <= size.bottom;
    // A press left of the lower handle also grabs it, and likewise right of the upper one. The
    // lower end is tested first and wins where the handles overlap.
    if ((where.x >= x1 && where.x <= x1 + w1 && inRows) || where.x < x1) {
        grab(true);
    } else if ((where.x >= x2 && where.x <= x2 + w2 && inRows) || where.x > x2 + w2) {
        grab(false);
    } else {
        // Without sources the stored ends stand for them.
        const float lower = lowerEnd();
        const float upper = upperEnd();
        // A range that fills the track has no room to move, so the nearer handle is taken instead;
        // at equal distance that is the upper one.
        if (upper == 1.0f && lower == 0.0f) {
            grab(std::abs(where.x - x1) < std::abs(where.x - x2));
        } else {
            rangeDrag = 1;
            // Keeps the width in steps for the drag. With 4 steps, ends at 0.375 and 0.875 are
            // indexes 1 and 3, a span of 2.
            stepSpan = qlTruncInt(upper * (float)(steps - 1) + 0.5f) - qlTruncInt(lower * (float)(steps - 1) + 0.5f);
        }
        dragging = 1;
    }
    // This comes after the grab so that the menu gets the tag of the chosen end, and returns
    // before beginEdit so that opening a menu starts no edit.
    if ((buttons & kRButton) && menu) {
        CRect r = menu->getViewSize();
        r.moveTo(where.x, where.y);
        menu->setViewSize(r);
        menu->setVisible(true);
        CRect area = getMouseableArea();
        menu->showModal(kModalCloseOnClickOutside, &where, (int)getTag(), &area);
        menu->setAdditionalID((unsigned)getTag());
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (beginEndEdit)
        beginEdit();
    showInfo();
    return kMouseEventHandled;
}

CMouseEventResult QLMinMaxControl::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!(buttons & (kLButton | kRButton)) || !dragging)
        return kMouseEventNotHandled;
    const int previousX = lastMousePoint.x;
    lastMousePoint = where;
    if (rangeDrag) {
        const float step = (float)(where.x - previousX) / (float)size.getWidth();
        float lower = lowerEnd() + step;
        float upper = upperEnd() + step;
        // A move that would take either end past its limit is dropped whole, which keeps the width
        // of the range.
        if (!(upper <= getMax() && lower >= getMin()))
            return kMouseEventHandled;
        if (steps) {
            // Only the lower end is rounded; the upper follows at the stored span. Rounding both
            // separately could change the width along the way.
            int k = qlTruncInt(lower * (float)(steps - 1) + 0.5f);
            lower = stepValue(k, steps);
            upper = stepValue(k + stepSpan, steps);
        }
        setValue(qlClamp(lower, 0.0f, 1.0f));
        upperValue = qlClamp(upper, 0.0f, 1.0f);
    } else {
        float f = pointerFraction(where);
        if (steps)
            f = quantise(f);
        // Clamping follows rounding, so the limits win over the step grid.
        f = qlClamp(f, getMin(), getMax());
        if (grabbedLower) {
            setValue(f);
            // Dependent ends may not cross. With the upper end at 0.5, dragging the lower to 0.7
            // takes the upper along to 0.7 when push is set, and otherwise stops the lower at 0.5.
            if (!independent && getValue() > upperValue) {
                if (push)
                    upperValue = getValue();
                else
                    setValue(upperValue);
            }
        } else {
            upperValue = f;
            if (!independent && upperValue < getValue()) {
                if (push)
                    setValue(upperValue);
                else
                    upperValue = getValue();
            }
        }
    }
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLMinMaxControl::onMouseUp(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    dragging = 0;
    // Reported before endEdit, so the final value still belongs to the open edit. This happens
    // even if the pointer never moved.
    if (listener)
        listener->valueChanged(this);
    if (beginEndEdit)
        endEdit();
    setDirty(true);
    return kMouseEventHandled;
}

void QLMinMaxControl::update(CDrawContext* context)
{
    (void)context;
    if (!isVisible())
        return;
    // Just compares and asks for a redraw; draw does the copying. During a drag the floats may lag
    // behind the pointer, so they are not compared.
    if (!dragging) {
        if ((lowerSource && qlSource(lowerSource) != getValue()) ||
            (upperSource && qlSource(upperSource) != upperValue) ||
            (markerSource && qlSource(markerSource) != markerValue))
            setDirty(true);
    }
    updateInfo();
}
