/*
 * Copies the owner's pixels to the screen and, on a tick while visible with image and sources set,
 * fades them in place and marks the view dirty.
 */
#include "QLLib/views/QLXYDraw.h"

#include "QLLib/gui/QLRawBlit.h"

QLXYDraw::QLXYDraw(CRect& rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr)
{
}

QLXYDraw::~QLXYDraw() = default;

void QLXYDraw::draw(CDrawContext* context)
{
    if (image && isVisible())
        image->draw(context, size, CPoint(0, 0));
}

void QLXYDraw::update(CDrawContext*)
{
    if (!isVisible() || !image || !fadeColorSource || !fadeSource)
        return;
    // A source of 0.9 gives a fade of 0.1.
    const float amount = 1.0f - *fadeSource;
    image->fadeWithColor(*fadeColorSource, amount);
    setDirty(true);
}
