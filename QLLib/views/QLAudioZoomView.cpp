/*
 * Maps pixels linearly onto the full frame count and lets the mouse edit the range in place. A
 * press chooses dragMode from where it falls in the current range; moves apply that mode, write
 * both ends back and tell the listener; release returns the mode to 0. Moving the whole range also
 * relies on grabOffset and rangeLength, which are set only at the press.
 */
#include "QLLib/views/QLAudioZoomView.h"

#include <algorithm>
#include <cstdlib>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/sampler/QLSliceSampler.h"

QLAudioZoomView::QLAudioZoomView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLSliceSampler* s)
    : QLAudioRangeView(rect, listener, tag, frame, s)
{
}

QLAudioZoomView::~QLAudioZoomView() = default;

void QLAudioZoomView::preDraw()
{
    renderRange(size);
}

int QLAudioZoomView::frameAt(int x) const
{
    const int64_t width = std::llabs((int64_t)size.right - size.left);
    // A strip without width shows no frames to point at.
    if (width == 0)
        return 0;
    // In a strip 400 pixels wide over 8000 frames, an x 100 pixels from the left gives frame 2000.
    return qlTruncInt((float)((int64_t)x - std::min(size.left, size.right)) / (float)width * (float)sampler->frames);
}

void QLAudioZoomView::draw(CDrawContext* context)
{
    if (sampler->ready.load() && renderer.offscreen)
        renderer.offscreen->copyFrom(context, size, CPoint(0, 0));
    const float frames = (float)sampler->frames;
    if (frames <= 0.0f)
        return;  // no sample: the markers have no place
    const float width = (float)size.getWidth();
    const struct {
        uint32_t frame;
        CColor colour;
    } markers[2] = {{*rangeStartSource, kGreenCColor}, {*rangeEndSource, kRedCColor}};
    for (const auto& m : markers) {
        const CCoord x = qlTruncInt((float)m.frame / frames * width + (float)size.left);
        context->setFrameColor(m.colour);
        context->moveTo(CPoint(x, size.top));
        context->lineTo(CPoint(x, size.bottom));
    }
    setDirty(false);
}

CMouseEventResult QLAudioZoomView::onMouseDown(CPoint& where, const long& buttons)
{
    const bool inside = where.x >= size.left && where.x <= size.right && where.y >= size.top && where.y <= size.bottom;
    if (!inside || !getMouseEnabled())
        return kMouseEventNotHandled;
    const int64_t f = frameAt(where.x);
    const int64_t start = *rangeStartSource, end = *rangeEndSource;
    // For a range of 3000 to 6000, a press before 4000 drags the start, one after 5000 drags the
    // end, and one between them moves the whole range.
    const int64_t third = (end - start) / 3;
    if (f < start + third) {
        dragMode = 1;
        // Applied at once, so the end jumps to the click without waiting for a move.
        onMouseMoved(where, buttons);
    } else if (f > end - third) {
        dragMode = 2;
        onMouseMoved(where, buttons);
    } else {
        dragMode = 3;
        grabOffset = (int32_t)(f - start);
        // The length is remembered because a move against the sample's edge shortens the written
        // range; the next move away restores it.
        rangeLength = (int32_t)(end - start);
    }
    return kMouseEventHandled;
}

CMouseEventResult QLAudioZoomView::onMouseMoved(CPoint& where, const long&)
{
    setDirty(true);
    const int64_t f = frameAt(where.x);
    const int64_t frames = sampler->frames;
    int64_t start = *rangeStartSource, end = *rangeEndSource;
    switch (dragMode) {
    case 1:
        // Keeps the ends more than 200 frames apart: with the end at 6000, a frame of 5800 or
        // later is ignored and the start stays put.
        if (f < end - 200)
            start = f < 0 ? 0 : f;
        break;
    case 2:
        if (f > start + 200)
            end = f > frames ? frames : f;
        break;
    case 3:
        if (f > 0 && f < frames) {
            // With a grab offset of 500 and a length of 3000, frame 200 gives -300 to 2700, which
            // is cut to 0 to 2700.
            start = f - grabOffset;
            end = start + rangeLength;
            if (start < 0)
                start = 0;
            if (end > frames)
                end = frames;
        }
        break;
    default: break;
    }
    *rangeStartSource = (uint32_t)std::max<int64_t>(0, start);
    *rangeEndSource = (uint32_t)std::max<int64_t>(0, end);
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult QLAudioZoomView::onMouseUp(CPoint&, const long&)
{
    dragMode = 0;
    setDirty(true);
    return kMouseEventNotHandled;
}
