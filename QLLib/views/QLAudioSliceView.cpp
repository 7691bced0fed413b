/*
 * Converts between frames and pixels in both directions: draw places the current slot's boundaries
 * over the prepared picture, and the mouse handlers turn x back into a frame through frameAt. A
 * press picks a boundary and stores its index in selectedBoundary; moves then act on that index,
 * so they do nothing until a press has selected one. Edits go directly into the sampler's table
 * and are reported to the listener.
 */
#include "QLLib/views/QLAudioSliceView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/sampler/QLSliceSampler.h"

QLAudioSliceView::QLAudioSliceView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLSliceSampler* s)
    : QLAudioRangeView(rect, listener, tag, frame, s)
{
}

QLAudioSliceView::~QLAudioSliceView() = default;

uint32_t* QLAudioSliceView::boundaries() const
{
    // The slot is clamped to 0 to 15 so that a stray slot number cannot index outside the slice
    // table.
    const int slot = std::max(0, std::min(15, sampler->currentSlot));
    return sampler->slices[slot];
}

void QLAudioSliceView::preDraw()
{
    // The bottom 13 pixels stay free for the boundary numbers; draw copies the picture into this
    // same rectangle.
    renderRange(CRect(size.left, size.top, size.right, size.bottom - 13));
}

int64_t QLAudioSliceView::frameAt(int x) const
{
    const int64_t width = std::llabs((int64_t)size.right - size.left);
    const int64_t start = *rangeStartSource, end = *rangeEndSource;
    if (width == 0)
        return start;
    // With a width of 200 and a range of 1000 to 5000, an x 50 pixels from the left gives 1000 +
    // 0.25 * 4000 = 2000.
    return qlTruncInt((float)start + (float)((int64_t)x - std::min(size.left, size.right)) / (float)width * (float)(end - start));
}

void QLAudioSliceView::draw(CDrawContext* context)
{
    if (sampler->ready.load() && renderer.offscreen)
        renderer.offscreen->copyFrom(context, CRect(size.left, size.top, size.right, size.bottom - 13), CPoint(0, 0));
    context->setFrameColor(kRedCColor);
    const uint32_t start = *rangeStartSource, end = *rangeEndSource;
    const float span = (float)(start > end ? start - end : end - start);
    const uint32_t low = std::min(start, end);
    const uint32_t* b = boundaries();
    char text[16];
    for (int k = 0; k <= 16; ++k) {
        if (b[k] < start || b[k] > end)
            continue;
        // An empty range puts every boundary at its left edge.
        const float along = span > 0.0f ? (float)(b[k] - low) / span : 0.0f;
        const CCoord x = qlTruncInt(along * (float)size.getWidth() + (float)size.left);
        context->moveTo(CPoint(x, size.top));
        context->lineTo(CPoint(x, size.bottom));
        std::snprintf(text, sizeof text, "%i", k);
        context->drawString(text, CRect(x - 4, size.bottom - 15, x + 12, size.bottom), false, kCenterText);
    }
    setDirty(false);
}

CMouseEventResult QLAudioSliceView::onMouseDown(CPoint& where, const long&)
{
    const bool inside = where.x >= size.left && where.x <= size.right && where.y >= size.top && where.y <= size.bottom;
    if (!inside || !getMouseEnabled())
        return kMouseEventNotHandled;
    selectedBoundary = -1;
    const int64_t f = frameAt(where.x);
    uint32_t* b = boundaries();
    for (int k = 0; k < 16; ++k) {
        // The segments are half open, so an empty one between two equal boundaries never matches.
        // A frame outside them all leaves selectedBoundary at -1.
        if (!((int64_t)b[k] <= f && f < (int64_t)b[k + 1]))
            continue;
        // The nearer end is taken and a tie goes to the lower one: between 100 and 200, frame 150
        // takes k and 151 takes k + 1.
        selectedBoundary = (f - b[k] > (int64_t)b[k + 1] - f) ? k + 1 : k;
        b[selectedBoundary] = (uint32_t)f;
        if (listener)
            listener->valueChanged(this);
        break;
    }
    return kMouseEventHandled;
}

CMouseEventResult QLAudioSliceView::onMouseMoved(CPoint& where, const long&)
{
    const bool inside = where.x >= size.left && where.x <= size.right && where.y >= size.top && where.y <= size.bottom;
    if (!inside || !getMouseEnabled() || selectedBoundary < 0)
        return kMouseEventNotHandled;
    // Clamped at 0 because the cast to unsigned below would turn a negative frame into a huge one.
    const int64_t f = std::max<int64_t>(0, frameAt(where.x));
    uint32_t* b = boundaries();
    // A fast move may pass several neighbours at once: each passed one moves up (or down)
    // a place, so that the boundaries stay in order and none is lost.
    int k = selectedBoundary;
    // With 100, 200, 300 and the third dragged to 50, 200 and 100 each move up a place and the
    // result is 50, 100, 200 with index 0 selected.
    while (k > 0 && (int64_t)b[k - 1] >= f) {
        b[k] = b[k - 1];
        --k;
    }
    // Stopping at k = 15 keeps b[k + 1] within the 17 boundaries.
    while (k <= 15 && f >= (int64_t)b[k + 1]) {
        b[k] = b[k + 1];
        ++k;
    }
    b[k] = (uint32_t)f;
    selectedBoundary = k;
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLAudioSliceView::onMouseUp(CPoint&, const long&)
{
    setDirty(true);
    return kMouseEventNotHandled;
}
