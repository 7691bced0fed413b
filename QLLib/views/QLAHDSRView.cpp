/*
 * Watches five envelope floats through pointers and turns them into graph columns. update()
 * compares them with the values last plotted and, on a difference, calls updateBuffer() and marks
 * the view dirty; draw() then renders the columns and copies them to the context. Until all five
 * pointers are set, update() does nothing.
 */
#include "QLLib/views/QLAHDSRView.h"

#include "QLLib/gui/QLFrame.h"
#include "QLLib/views/QLEnvelopeView.h"

QLAHDSRView::QLAHDSRView(CRect& rect, CControlListener* listener, int tag, QLFrame* frame, bool)
    : QLControl(rect, listener, tag, frame, nullptr), graphBuffer(rect)
{
    graphBuffer.allocDrawBuffer();
    graphBuffer.preCacheColorFade();
}

QLAHDSRView::~QLAHDSRView()
{
    if (offscreenBitmap)
        offscreenBitmap->forget();
}

// Dereferences all five sources unchecked, so they must be set first; update() tests them before
// calling. The curve is computed from the same copies that update() later compares against.
void QLAHDSRView::updateBuffer()
{
    lastAttack = *attackSource;
    lastHold = *holdSource;
    lastDecay = *decaySource;
    lastSustain = *sustainSource;
    lastRelease = *releaseSource;
    fillEnvelopeColumns(graphBuffer.values, graphBuffer.valueCount, size.getWidth(), lastAttack, lastHold, lastDecay,
                        lastSustain, lastRelease, false);
}

void QLAHDSRView::update(CDrawContext*)
{
    if (!isVisible() || !attackSource || !holdSource || !decaySource || !sustainSource || !releaseSource)
        return;
    if (*attackSource != lastAttack || *holdSource != lastHold || *decaySource != lastDecay ||
        *sustainSource != lastSustain || *releaseSource != lastRelease) {
        updateBuffer();
        setDirty(true);
    }
}

void QLAHDSRView::draw(CDrawContext* context)
{
    if (!visible)
        return;
    graphBuffer.bufferDrawFillRaw(0);
    graphBuffer.blit->draw(context, graphBuffer.bounds, CPoint(0, 0));
}

void QLAHDSRView::createOffScreen()
{
    if (!frame)
        return;
    // CBitmap is reference counted: the old reference has to be dropped before the pointer is
    // overwritten, or it would leak.
    if (offscreenBitmap)
        offscreenBitmap->forget();
    offscreenBitmap = new CBitmap(*frame, size.getWidth(), size.getHeight());
}

CMouseEventResult QLAHDSRView::onMouseDown(CPoint& point, const long&)
{
    const bool inside = point.x >= size.left && point.x <= size.right && point.y >= size.top && point.y <= size.bottom;
    if (!inside || !visible || !attackSource)
        return kMouseEventNotHandled;
    clickPosition = point;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult QLAHDSRView::onMouseUp(CPoint&, const long&)
{
    return kMouseEventHandled;
}

CMouseEventResult QLAHDSRView::onMouseMoved(CPoint&, const long&)
{
    setDirty(true);
    return kMouseEventHandled;
}
