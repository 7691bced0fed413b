/*
 * Implements two scrollbars and a two-axis drag pad that turn pointer movement into position and
 * zoom values. Each bar has two modes: with a scrolledView it shows a thumb sized to the visible
 * share of that view, using the shared templates, and without one it shows a block whose length
 * follows zoom. A press records an anchor, and each move applies the distance from that anchor and
 * then moves it, so drags add up step by step. In thumb mode, drawing records where the thumb was
 * put and update compares against that to decide on a redraw.
 */
#include "QLLib/gui/QLScrollbar.h"

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/gui/QLControlHelpers.h"

namespace {

float clampUnit(float v)
{
    if (v > 1.0f)
        return 1.0f;
    if (v < 0.0f)
        return 0.0f;
    return v;
}

// All four edges count as inside.
bool inside(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The vertical mode both bars share: a thumb over a scrolled view.
template <class Bar>
int thumbHeight(Bar& bar)
{
    // The thumb takes the same share of the bar as the view shows of its content. A 200 pixel bar
    // over a 100 pixel view with 400 pixels of content gives r = 4, f = 0.25 and a thumb of 50.
    int h = bar.getViewSize().getHeight();
    if (!bar.scrolledView)
        return h;
    int viewHeight = bar.scrolledView->getViewSize().getHeight();
    // A view of zero height gives r = 0 and so a thumb filling the bar, instead of a division by
    // zero.
    float r = viewHeight != 0 ? (float)(unsigned)bar.scrolledView->getVirtualHeight() / (float)viewHeight : 0.0f;
    float f = r < 1.0f ? 1.0f : 1.0f / r;
    // The smallest thumb is 15 pixels, or the height of its bitmaps together so that they do not
    // overlap. The result can exceed a very short bar, which callers have to allow for.
    int m = 15;
    if (bar.thumbTopBitmap) {
        m = (int)bar.thumbTopBitmap->getHeight() +
            (bar.thumbMiddleBitmap ? (int)bar.thumbMiddleBitmap->getHeight() : 0) +
            (bar.thumbBottomBitmap ? (int)bar.thumbBottomBitmap->getHeight() : 0);
    }
    int t = qlPixels((float)h * f);
    return t > m ? t : m;
}

template <class Bar>
int thumbPlace(Bar& bar, int t)
{
    const CRect& r = bar.getViewSize();
    // Position 0 puts the thumb at the top and 1 at the bottom. A bar from 10 with height 200, a
    // thumb of 50 and position 0.5 gives 10 + 75 = 85.
    return r.top + qlPixels((float)(r.getHeight() - t) * bar.position);
}

template <class Bar>
void drawThumb(Bar& bar, CDrawContext* context)
{
    const CRect& r = bar.getViewSize();
    int t = thumbHeight(bar);
    // Recorded before the early return below, so checkThumb does not keep asking for redraws when
    // no thumb is shown.
    bar.thumbTop = thumbPlace(bar, t);
    bar.thumbBottom = bar.thumbTop + t;
    if (t >= r.getHeight())
        return;
    // The picture needs all three parts; if one is absent, a plain white block is drawn.
    if (!bar.thumbTopBitmap || !bar.thumbMiddleBitmap || !bar.thumbBottomBitmap) {
        context->setFillColor(kWhiteCColor);
        context->drawRect(CRect(r.left + 1, bar.thumbTop, r.right - 1, bar.thumbBottom), kDrawFilled);
        return;
    }
    int capTop = (int)bar.thumbTopBitmap->getHeight();
    int capBottom = (int)bar.thumbBottomBitmap->getHeight();
    int middle = (int)bar.thumbMiddleBitmap->getHeight();
    CPoint origin(0, 0);
    bar.thumbTopBitmap->draw(context, CRect(r.left + 1, bar.thumbTop, r.right - 1, bar.thumbTop + capTop), origin);
    bar.thumbBottomBitmap->draw(context, CRect(r.left + 1, bar.thumbBottom - capBottom, r.right - 1, bar.thumbBottom),
                                origin);
    int end = bar.thumbBottom - capBottom;
    // A middle part without height would never advance the loop below.
    if (middle <= 0)
        return;
    for (int y = bar.thumbTop + capTop; y < end; y += middle) {
        // The last tile is cut at the lower cap: a gap of 25 with tiles of 10 is filled by 10, 10
        // and 5.
        int bottom = y + middle < end ? y + middle : end;
        bar.thumbMiddleBitmap->draw(context, CRect(r.left + 1, y, r.right - 1, bottom), origin);
    }
}

// Press with a scrolled view: 1 on the thumb (a drag follows), 3 after paging or
// when everything fits. paged is set when the position moved by a page.
template <class Bar>
CMouseEventResult pressThumb(Bar& bar, CPoint& where, bool& paged)
{
    paged = false;
    QLControl* view = bar.scrolledView;
    if (view->getVirtualHeight() <= view->getViewSize().getHeight())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Stored before the hit test so that a drag starting on the thumb measures from the press
    // point.
    bar.anchorX = where.x;
    bar.anchorY = where.y;
    const CRect& r = bar.getViewSize();
    int t = thumbHeight(bar);
    int top = thumbPlace(bar, t);
    if (where.x >= r.left && where.x <= r.right && where.y >= top && where.y <= top + t)
        return kMouseEventHandled;
    // A page is the thumb's share of the bar: 50 of 200 moves position by 0.25.
    float page = (float)t / (float)r.getHeight();
    if (where.y < top) {
        bar.position = bar.position - page;
        if (bar.position < 0.0f)
            bar.position = 0.0f;
    } else {
        bar.position = bar.position + page;
        if (bar.position > 1.0f)
            bar.position = 1.0f;
    }
    // Lets the caller do the redraws and notification, which differ between the two bars.
    paged = true;
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

template <class Bar>
void dragThumb(Bar& bar, CPoint& where)
{
    int h = bar.getViewSize().getHeight();
    int t = thumbHeight(bar);
    // Movement is measured against the free travel h - t, so the thumb keeps pace with the
    // pointer: 15 pixels over a travel of 150 changes position by 0.1. When the thumb exactly
    // fills the bar there is no travel, and dividing would fail.
    if (h - t != 0)
        bar.position = clampUnit(bar.position + (float)(where.y - bar.anchorY) / (float)(h - t));
    // Moving the anchor makes the next call add only the new distance.
    bar.anchorX = where.x;
    bar.anchorY = where.y;
    bar.scrolledView->setDirty(true);
}

template <class Bar>
bool wheelToView(Bar& bar, const CPoint& where, const float& distance, const long& buttons)
{
    if (!inside(bar.getViewSize(), where) || !bar.scrolledView)
        return false;
    const CRect& v = bar.scrolledView->getViewSize();
    // The pointer is over the bar, so the view is given a point just inside its own top left
    // corner instead.
    CPoint at(v.left + 1, v.top + 1);
    bar.scrolledView->onWheel(at, distance, buttons);
    bar.setDirty(true);
    return true;
}

// Finds changes made elsewhere, such as a wheel scroll or a new content height, by comparing with
// the last drawn thumb. It does not store the new place; drawThumb does that, so the difference
// remains until the redraw.
template <class Bar>
void checkThumb(Bar& bar)
{
    if (!bar.isVisible() || !bar.scrolledView)
        return;
    int t = thumbHeight(bar);
    int top = thumbPlace(bar, t);
    if (top != bar.thumbTop || top + t != bar.thumbBottom)
        bar.setDirty(true);
}

}  // namespace

// QLScrollbarX

QLScrollbarX::QLScrollbarX(CRect size, CControlListener* listener, int tag, QLFrame* frame, float& zoom,
                           float& position)
    : QLControl(size, listener, tag, frame, nullptr), zoom(zoom), position(position)
{
    fillColor = *QLLIB::getQLColor(kQLCol10);
    textColor = *QLLIB::getQLColor(kQLCol10);
}

int QLScrollbarX::getScrollBarHeight()
{
    return thumbHeight(*this);
}

void QLScrollbarX::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (scrolledView) {
        drawThumb(*this, context);
        return;
    }
    int w = size.getWidth();
    int h = size.getHeight();
    // One pixel larger each way, because the frame is stroked along w and h themselves; the
    // destination rectangle grows to match.
    COffscreenContext* off = new COffscreenContext(getFrame(), w + 1, h + 1, *QLLIB::getQLColor(kQLCol11));
    off->setFillColor(fillColor);
    off->setFrameColor(textColor);
    off->drawRect(CRect(0, 0, w, h), kDrawStroked);
    int inner = w - 2;
    // Zoom 0 fills the inner width and zoom 1 leaves 5 pixels. With inner = 105, zoom 0.5 gives
    // 0.5 * 100 + 5 = 55, and position 0.5 then puts left at 25 + 1 = 26.
    int thumb = qlPixels((1.0f - zoom) * (float)(inner - 5) + 5.0f);
    int left = qlPixels((float)(inner - thumb) * position + 1.0f);
    off->drawRect(CRect(left, 1, left + thumb, h - 1), kDrawFilled);
    CRect dest(size.left, size.top, size.right + 1, size.bottom + 1);
    off->copyFrom(context, dest, CPoint(0, 0));
    // Releases the temporary context; this must come after the copy.
    off->forget();
}

CMouseEventResult QLScrollbarX::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!isVisible() || !inside(size, where))
        return kMouseEventNotHandled;
    if (!scrolledView) {
        // Without a scrolled view a press changes no value; it only sets the start for
        // onMouseMoved.
        anchorX = where.x;
        anchorY = where.y;
        setDirty(true);
        return kMouseEventHandled;
    }
    bool paged = false;
    CMouseEventResult result = pressThumb(*this, where, paged);
    // Paging asks for no move or up events, so the listener has to be told here.
    if (paged) {
        if (listener)
            listener->valueChanged(this);
        setDirty(true);
        scrolledView->setDirty(true);
    }
    return result;
}

CMouseEventResult QLScrollbarX::onMouseMoved(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (scrolledView) {
        dragThumb(*this, where);
    } else {
        int dx = where.x - anchorX;
        int dy = where.y - anchorY;
        anchorX = where.x;
        anchorY = where.y;
        // Vertical movement zooms and horizontal movement scrolls. At 0.005 per pixel, 200 pixels
        // cover the whole range from 0 to 1.
        if (zoomEnabled) {
            zoom = zoom + (float)dy * 0.005f;
            if (zoom > zoomMax)
                zoom = zoomMax;
            if (zoom < 0.0f)
                zoom = 0.0f;
        }
        position = clampUnit(position + (float)dx * 0.005f);
    }
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLScrollbarX::onMouseUp(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    setDirty(true);
    return kMouseEventHandled;
}

bool QLScrollbarX::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return wheelToView(*this, where, distance, buttons);
}

void QLScrollbarX::update(CDrawContext* context)
{
    (void)context;
    checkThumb(*this);
}

// QLScrollbarY

QLScrollbarY::QLScrollbarY(CRect size, CControlListener* listener, int tag, QLFrame* frame, float& zoom,
                           float& position)
    : QLControl(size, listener, tag, frame, nullptr), zoom(zoom), position(position)
{
    thumbColour = kWhiteCColor;
    fillColor = kBlackCColor;
}

int QLScrollbarY::getScrollBarHeight()
{
    return thumbHeight(*this);
}

void QLScrollbarY::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (scrolledView) {
        drawThumb(*this, context);
        return;
    }
    context->setFillColor(fillColor);
    context->drawRect(size, kDrawFilled);
    context->setFrameColor(thumbColour);
    context->drawRect(size, kDrawStroked);
    // Leaves a margin of 2 pixels at each end, which top adds back below. For a bar from 10 to
    // 119, h is 105 and position 0 puts the block at 12.
    int h = (size.bottom - 2) - (size.top + 2);
    int thumb = qlPixels((1.0f - zoom) * (float)(h - 5) + 5.0f);
    int top = qlPixels((float)(h - thumb) * position + (float)(size.top + 2));
    context->setFillColor(thumbColour);
    context->drawRect(CRect(size.left + 2, top, size.right - 2, top + thumb), kDrawFilled);
}

CMouseEventResult QLScrollbarY::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!scrolledView) {
        anchorX = where.x;
        anchorY = where.y;
        setDirty(true);
        return kMouseEventHandled;
    }
    bool paged = false;
    CMouseEventResult result = pressThumb(*this, where, paged);
    // With a scrolled view this bar does not call its listener, neither here nor while dragging;
    // the change shows through the redraws.
    if (paged) {
        setDirty(true);
        scrolledView->setDirty(true);
    }
    return result;
}

CMouseEventResult QLScrollbarY::onMouseMoved(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (scrolledView) {
        dragThumb(*this, where);
    } else {
        int dx = where.x - anchorX;
        int dy = where.y - anchorY;
        anchorX = where.x;
        anchorY = where.y;
        // Kept so that the listener hears only of real changes, not of dragging on beyond a limit.
        float oldZoom = zoom;
        float oldPosition = position;
        // The axes are the other way round from QLScrollbarX: horizontal movement zooms and
        // vertical movement scrolls.
        if (zoomEnabled)
            zoom = clampUnit(zoom + (float)dx * 0.005f);
        position = clampUnit(position + (float)dy * 0.005f);
        if ((zoom != oldZoom || position != oldPosition) && listener)
            listener->valueChanged(this);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLScrollbarY::onMouseUp(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    setDirty(true);
    return kMouseEventHandled;
}

bool QLScrollbarY::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return wheelToView(*this, where, distance, buttons);
}

void QLScrollbarY::update(CDrawContext* context)
{
    (void)context;
    checkThumb(*this);
}

// QLScrollXY

QLScrollXY::QLScrollXY(CRect size, CControlListener* listener, int tag, QLFrame* frame, float& xValue,
                       float& yValue, float& xValueShift, float& yValueShift)
    : QLControl(size, listener, tag, frame, nullptr),
      xValue(xValue),
      yValue(yValue),
      xValueShift(xValueShift),
      yValueShift(yValueShift)
{
    fillColor = kBlackCColor;
}

void QLScrollXY::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    context->setFrameColor(fillColor);
    context->drawRect(size, kDrawStroked);
    context->setFillColor(textColor);
    // Inset by one pixel so that the fill leaves the frame visible.
    context->drawRect(CRect(size.left + 1, size.top + 1, size.right - 1, size.bottom - 1), kDrawFilled);
}

CMouseEventResult QLScrollXY::onMouseDown(CPoint& where, const long& buttons)
{
    CMouseEventResult result = QLControl::onMouseDown(where, buttons);
    // The base class decides whether the press counts; a refused press leaves the old anchor
    // alone.
    if (result == kMouseEventHandled) {
        anchorX = where.x;
        anchorY = where.y;
    }
    return result;
}

CMouseEventResult QLScrollXY::onMouseMoved(CPoint& where, const long& buttons)
{
    int dx = where.x - anchorX;
    int dy = where.y - anchorY;
    // Updated whether or not shift is held, so pressing or releasing shift during a drag causes no
    // jump in either pair of values.
    anchorX = where.x;
    anchorY = where.y;
    if (buttons & kShift) {
        xValueShift = clampUnit(xValueShift + (float)dx * 0.005f);
        yValueShift = clampUnit(yValueShift + (float)dy * 0.005f);
        // A further upper limit after the 0 to 1 clamp: with yShiftMax at 0.5, a result of 0.7 is
        // stored as 0.5.
        if (yValueShift > yShiftMax)
            yValueShift = yShiftMax;
        if (xValueShift > xShiftMax)
            xValueShift = xShiftMax;
    } else {
        xValue = clampUnit(xValue + (float)dx * 0.005f);
        yValue = clampUnit(yValue + (float)dy * 0.005f);
    }
    // Called on each move, even if both values were already at their limits, so the listener must
    // cope with repeats.
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult QLScrollXY::onMouseUp(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    // Nothing is left to store, as each move has already written its values.
    return kMouseEventHandled;
}
