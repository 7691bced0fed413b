/*
 * Samples a value source into a pixel buffer and copies that buffer to the screen. Each tick of a
 * visible view refills the values through updateGraphBuffer and marks the view dirty, while draw
 * and drawRect merely copy the finished picture, so a change in the source shows after the next
 * update.
 */
#include "QLLib/views/QLTableFlexView.h"

QLTableFlexView::QLTableFlexView(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr), graphBuffer(rect)
{
    graphBuffer.allocDrawBuffer();
    graphBuffer.preCacheColorFade();
}

QLTableFlexView::~QLTableFlexView() = default;

void QLTableFlexView::setViewSize(CRect& rect)
{
    CView::setViewSize(rect, true);
    graphBuffer.setSize(rect);
}

void QLTableFlexView::update(CDrawContext*)
{
    if (!isVisible())
        return;
    updateGraphBuffer();
    setDirty(true);
}

void QLTableFlexView::updateGraphBuffer()
{
    // Without a source, or a source without values, there is nothing to sample.
    if (!source)
        return;
    const int32_t count = source->getCount();
    if (count < 1)
        return;
    const int width = graphBuffer.bounds.getWidth();
    const uint32_t w = width > 0 ? (uint32_t)width : 0u;
    if (w > 0 && graphBuffer.values && graphBuffer.valueCount >= w) {
        // Dividing by w keeps the last column short of the last value: 5 values over 4 columns are
        // read at 0, 1, 2 and 3. The check above ensures that count - 1 is not negative.
        const float step = (float)(uint32_t)(count - 1) / (float)w;
        float position = 0.0f;
        for (uint32_t i = 0; i < w; ++i, position += step)
            graphBuffer.values[i] = source->getValueAt(position);
    }
    graphBuffer.bufferDrawFillRaw(0);
    graphBuffer.blit->drawFadingFrame(fadeFrameColor, fadeFrameWidth);
}

void QLTableFlexView::draw(CDrawContext* context)
{
    if (isVisible())
        graphBuffer.blit->draw(context, size, CPoint(0, 0));
}

void QLTableFlexView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!checkUpdate(updateRect) || !isVisible())
        return;
    CRect r = updateRect;
    r.bound(size);
    // The picture's origin is the view's corner: with the view at 100 and the clipped part at 130,
    // copying starts 30 pixels in.
    graphBuffer.blit->draw(context, r, CPoint(r.left - size.left, r.top - size.top));
}

CMouseEventResult QLTableFlexView::onMouseDown(CPoint&, const long&)
{
    return kMouseEventNotHandled;
}

CMouseEventResult QLTableFlexView::onMouseUp(CPoint&, const long&)
{
    return kMouseEventNotHandled;
}

CMouseEventResult QLTableFlexView::onMouseMoved(CPoint&, const long&)
{
    return kMouseEventNotHandled;
}
