/*
 * Picture controls that follow outside values or the mouse, and helpers that build stretchable
 * backgrounds from bitmap pieces. The plain image recomputes its place and bitmap source on each
 * tick and caches the source for drawing. The draggable one follows the mouse, reports the phases
 * of the drag to its listener and returns home on release. Partial redraws shift the bitmap source
 * by as much as they cut from the destination, so the picture stays in place. Coordinates are
 * summed in 64 bits and clamped before they go back into rectangles.
 */
#include "QLLib/gui/QLImage.h"

#include <algorithm>
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLFrame.h"

float myzero = 0.0f;

namespace {

// Works on a copy, so the rectangles passed in stay unchanged.
CRect unionOf(const CRect& a, const CRect& b)
{
    CRect u = a;
    u.unite(b);
    return u;
}

CRect boundTo(const CRect& update, const CRect& view)
{
    CRect r = update;
    r.bound(view);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------

QLImage::QLImage(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* bitmap,
                 CBitmap* hoverBitmap)
    : QLControl(size, listener, tag, frame, nullptr),
      bitmap(bitmap ? bitmap : hoverBitmap),
      hoverBitmap(hoverBitmap),
      homeRect(size)
{
    controlType = kTypeImage;
    // Images start out ignoring the mouse; the frame's view search skips them until an owner
    // enables it.
    setMouseEnabled(false);
}

QLImage::~QLImage() = default;

void QLImage::update(CDrawContext*)
{
    // A hidden image gets no hover ticks, so info that is still showing has to be taken down here.
    if (!visible) {
        if (infoShown)
            hideInfo();
        return;
    }
    if (isVisible()) {
        // These pointers are read without a null check, so each must point to a float before the
        // first tick.
        const float ox = qlSource(offsetX), oy = qlSource(offsetY), gw = qlSource(growWidth), gh = qlSource(growHeight);
        lastOffsetX = ox;
        lastOffsetY = oy;
        lastGrowWidth = gw;
        lastGrowHeight = gh;
        // Built from the home rectangle, not the current one, so offsets do not add up from tick
        // to tick. A home of 10 to 110 with offset 5 and growth 20 becomes 15 to 135. Offset and
        // growth are added before truncation, so 0.5 and 0.5 move the right edge by 1 and the left
        // by 0.
        const CRect target(clampCoord(int64_t(truncSat(ox)) + homeRect.left),
                           clampCoord(int64_t(truncSat(oy)) + homeRect.top),
                           clampCoord(int64_t(truncSat(ox + gw)) + homeRect.right),
                           clampCoord(int64_t(truncSat(oy + gh)) + homeRect.bottom));
        if (target != size) {
            // The old rectangle is saved before the move because the area it uncovers must be
            // repainted together with the new one.
            const CRect old = size;
            setViewSize(target);
            invalidRect(unionOf(old, target));
        }
    }
    // Compared as whole pixels: a source going from 1.2 to 1.9 causes no redraw.
    const int32_t sx = truncSat(qlSource(sourceX));
    if (sx != lastSourceX) {
        lastSourceX = sx;
        setDirty(true);
    }
    const int32_t sy = truncSat(qlSource(sourceY));
    if (sy != lastSourceY) {
        lastSourceY = sy;
        setDirty(true);
    }
    hoverTick(false);
}

// Picks the hover bitmap while the mouse is over the image, if there is one. Opacity runs from 0
// to 255 and only its low eight bits are used, so 127.9 gives 127 but 256 gives 0. It has an
// effect only with useAlpha set.
void QLImage::paint(CDrawContext* context, const CRect& dest, const CPoint& source)
{
    CBitmap* picture = hovered && hoverBitmap ? hoverBitmap : bitmap;
    if (!picture)
        return;
    if (useAlpha && opacity)
        picture->drawAlphaBlend(context, dest, source, static_cast<unsigned char>(truncSat(qlSource(opacity)) & 0xff));
    else if (getTransparency())
        picture->drawTransparent(context, dest, source);
    else
        picture->draw(context, dest, source);
}

void QLImage::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    // Uses the source position cached by update, so a changed source shows only after the next
    // tick.
    paint(context, size, CPoint(lastSourceX, lastSourceY));
    QLControl::draw(context);
}

void QLImage::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible())
        return;
    // For a view starting at 100 and an update starting at 130, the bitmap is read 30 pixels
    // further right, which keeps the picture in register with what is already on screen.
    const CRect r = boundTo(updateRect, size);
    paint(context, r,
          CPoint(clampCoord(int64_t(lastSourceX) + r.left - size.left),
                 clampCoord(int64_t(lastSourceY) + r.top - size.top)));
}

// A clickable image swallows the click without changing a value or telling the listener.
CMouseEventResult QLImage::onMouseDown(CPoint& where, const long&)
{
    return clickable && size.pointInsideInclusive(where) ? kMouseEventHandled : kMouseEventNotHandled;
}

bool QLImage::hitTest(const CPoint& where, const long) { return clickable && size.pointInsideInclusive(where); }

CMouseEventResult QLImage::onMouseEntered(CPoint&, const long&)
{
    hovered = 1;
    // Without a hover bitmap the picture looks the same either way, so no redraw is needed.
    if (hoverBitmap)
        setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLImage::onMouseExited(CPoint&, const long&)
{
    hovered = 0;
    if (hoverBitmap)
        setDirty(true);
    return kMouseEventHandled;
}

// ---------------------------------------------------------------------------------------

QLBackgroundImage::QLBackgroundImage(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                                     CBitmap* bitmap)
    : QLControl(size, listener, tag, frame, nullptr)
{
    if (bitmap)
        setBackground(bitmap);
}

QLBackgroundImage::~QLBackgroundImage() = default;

void QLBackgroundImage::draw(CDrawContext* context)
{
    if (!isVisible() || !pBackground)
        return;
    pBackground->draw(context, size, offset);
}

void QLBackgroundImage::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible() || !pBackground)
        return;
    const CRect r = boundTo(updateRect, size);
    // The same shift as for a full draw with the cut-off part added, so a partial redraw lines up
    // with the fixed offset.
    pBackground->draw(context, r,
                      CPoint(clampCoord(int64_t(offset.x) + r.left - size.left),
                             clampCoord(int64_t(offset.y) + r.top - size.top)));
}

// Declines clicks so that the background does not capture the mouse.
CMouseEventResult QLBackgroundImage::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }

// ---------------------------------------------------------------------------------------

QLDragImage::QLDragImage(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* bitmap)
    : QLControl(size, listener, tag, frame, nullptr), bitmap(bitmap), homeRect(size)
{
    controlType = kTypeImage;
}

QLDragImage::~QLDragImage() = default;

CBitmap* QLDragImage::picture() const { return useAltBitmap && altBitmap ? altBitmap : bitmap; }

// The value carries the phase of the drag, not a setting: -1 when it starts, 0 for each move and 1
// when it is released. The listener is called synchronously in the middle of the mouse handling.
void QLDragImage::report(float phase)
{
    value = phase;
    if (listener)
        listener->valueChanged(this);
}

// Repaints the old and new places together, so the picture leaves no trail behind.
void QLDragImage::moveTo(const CRect& target)
{
    const CRect old = size;
    setViewSize(target);
    invalidRect(unionOf(old, target));
}

CMouseEventResult QLDragImage::onMouseDown(CPoint& where, const long&)
{
    if (!size.pointInsideInclusive(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    dragging = 1;
    lastMousePoint = where;
    report(-1.0f);
    return kMouseEventHandled;
}

CMouseEventResult QLDragImage::onMouseMoved(CPoint& where, const long& buttons)
{
    if (dragging && buttons != 0) {
        // The step since the last event is added to both edges, so the size is kept: from 50 to 57
        // shifts left and right by 7.
        const int64_t dx = int64_t(where.x) - lastMousePoint.x, dy = int64_t(where.y) - lastMousePoint.y;
        lastMousePoint = where;
        // Reported before the rectangle moves: the listener sees the new mouse point but the
        // previous rectangle.
        report(0.0f);
        const CRect moved(clampCoord(size.left + dx), clampCoord(size.top + dy), clampCoord(size.right + dx),
                          clampCoord(size.bottom + dy));
        if (moved != size)
            moveTo(moved);
    }
    return kMouseEventHandled;
}

CMouseEventResult QLDragImage::onMouseUp(CPoint&, const long&)
{
    // Cleared first, so the repaint at home no longer shows the drag picture. By the time 1 is
    // reported the control is already home; lastMousePoint still holds the last position from the
    // drag.
    dragging = 0;
    moveTo(homeRect);
    report(1.0f);
    return kMouseEventHandled;
}

CMouseEventResult QLDragImage::onMouseEntered(CPoint& where, const long&)
{
    if (!mouseableArea.pointInsideInclusive(where))
        return kMouseEventNotHandled;
    hovered = 1;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLDragImage::onMouseExited(CPoint&, const long&)
{
    hovered = 0;
    setDirty(true);
    return kMouseEventHandled;
}

void QLDragImage::update(CDrawContext*) { hoverTick(false); }

void QLDragImage::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    drawRect(context, size);
    QLControl::draw(context);
}

// Nothing is painted at rest: the picture appears only during a drag, or under the mouse when
// hoverAlpha is not 0. The control therefore acts as an invisible handle over whatever lies
// beneath it.
void QLDragImage::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible())
        return;
    CBitmap* pic = picture();
    if (dragging) {
        const CRect r = boundTo(updateRect, size);
        // Reading starts at column 0 and row sourceY of the bitmap, moved by the part the update
        // rectangle cuts off.
        const CPoint source(clampCoord(int64_t(r.left) - size.left), clampCoord(int64_t(sourceY) + r.top - size.top));
        if (pic) {
            if (useAlpha)
                pic->drawAlphaBlend(context, r, source, static_cast<unsigned char>(truncSat(dragAlpha) & 0xff));
            else if (getTransparency())
                pic->drawTransparent(context, r, source);
            else
                pic->draw(context, r, source);
        }
        if (showLabel) {
            context->setFont(font, fontSize);
            context->setFontColor(textColor);
            // Centred in the full rectangle rather than the update part, otherwise the label would
            // jump with each partial redraw. It is drawn even without a bitmap.
            context->drawString(label.c_str(), size, false, kCenterText);
        }
    } else if (hovered && hoverAlpha != 0 && pic) {
        pic->drawAlphaBlend(context, size, CPoint(0, sourceY), static_cast<unsigned char>(hoverAlpha & 0xff));
    }
}

// ---------------------------------------------------------------------------------------

namespace {

// A missing bitmap counts as size 0, so the layout sums below work with any piece left out.
CCoord widthOf(CBitmap* b) { return b ? b->getWidth() : 0; }
CCoord heightOf(CBitmap* b) { return b ? b->getHeight() : 0; }

// Tiles `tile` along one axis from `from` while the position is below `limit` (compared
// unsigned), the last tile cut at the limit. A zero-sized or missing tile ends the loop,
// as does passing the end of the visible area.
// Tiles that end before the visible area are stepped over in one go.
inline int64_t firstVisibleTile(int64_t from, int64_t step, int64_t visibleStart)
{
    // Keeps the tiles on their grid: from 10 in steps of 20 with the visible area starting at 75
    // gives 70, the tile that covers 75. The step must be positive, which the callers check first.
    return from + step <= visibleStart ? from + ((visibleStart - from) / step) * step : from;
}

template <class Place>
void tile(CBitmap* tile, CCoord step, int64_t from, int64_t limit, int64_t visibleStart, int64_t visibleEnd,
          Place place)
{
    // Compared unsigned, a start left of 0 either ends the loop at once or only reaches
    // tiles that end left of 0: nothing of it can be seen.
    if (!tile || step <= 0 || from < 0)
        return;
    // From 10 in steps of 20 up to a limit of 55 this places 10 to 30, 30 to 50 and 50 to 55. The
    // test against INT32_MAX keeps the cast to a coordinate in range.
    for (int64_t x = firstVisibleTile(from, step, visibleStart);
         uint32_t(x) < uint32_t(limit) && x < visibleEnd && x <= INT32_MAX; x += step)
        place(CCoord(x), CCoord(std::min<int64_t>(x + step, limit)));
}

}  // namespace

// Paints the centre colour first, then corners, then edges, so the bitmaps cover the fill where
// they overlap. The clip only shortens the tile loops and does not change where a tile lands.
void QLResizableBackground::draw(CRect r, CDrawContext* context)
{
    if (!enabled || !context)
        return;
    const CRect clip = context->effectiveClip();
    context->setFillColor(centerColor);
    // For a 200 by 100 rectangle at 0, 0 with pieces 10 wide on the left, 12 on the right, 8 high
    // on top and 6 at the bottom, this fills 9, 7 to 188, 95.
    context->drawRect(CRect(clampCoord(int64_t(r.left) + widthOf(left) - 1), clampCoord(int64_t(r.top) + heightOf(top) - 1),
                            clampCoord(int64_t(r.right) - widthOf(right)), clampCoord(int64_t(r.bottom) + 1 - heightOf(bottom))),
                      kDrawFilled);
    // Skips missing pieces and reads from the bitmap's corner, so a shortened rectangle shows the
    // first part of the piece instead of squeezing it.
    auto put = [&](CBitmap* b, int64_t l, int64_t t, int64_t rr, int64_t bb) {
        if (b)
            b->draw(context, CRect(clampCoord(l), clampCoord(t), clampCoord(rr), clampCoord(bb)), CPoint(0, 0));
    };
    put(topLeft, r.left, r.top, int64_t(r.left) + widthOf(topLeft), int64_t(r.top) + heightOf(topLeft));
    put(topRight, int64_t(r.right) - widthOf(topRight), r.top, r.right, int64_t(r.top) + heightOf(topRight));
    put(bottomLeft, r.left, int64_t(r.bottom) - heightOf(bottomLeft), int64_t(r.left) + widthOf(bottomLeft), r.bottom);
    put(bottomRight, int64_t(r.right) - widthOf(bottomRight), int64_t(r.bottom) - heightOf(bottomRight), r.right,
        r.bottom);
    // An edge runs between its two corners, whose sizes set the limits: with corners 10 and 12
    // wide in a width of 200 the top tiles cover 10 to 188. Without a corner the edge reaches the
    // border.
    tile(top, widthOf(top), int64_t(r.left) + widthOf(topLeft), int64_t(r.right) - widthOf(topRight), clip.left, clip.right,
         [&](CCoord x, CCoord xr) { put(top, x, r.top, xr, int64_t(r.top) + heightOf(top)); });
    tile(bottom, widthOf(bottom), int64_t(r.left) + widthOf(bottomLeft), int64_t(r.right) - widthOf(bottomRight),
         clip.left, clip.right, [&](CCoord x, CCoord xr) { put(bottom, x, int64_t(r.bottom) - heightOf(bottom), xr, r.bottom); });
    // The side edges work the same way with heights, tiling downwards from below the top corner.
    tile(left, heightOf(left), int64_t(r.top) + heightOf(topLeft), int64_t(r.bottom) - heightOf(bottomLeft),
         clip.top, clip.bottom, [&](CCoord y, CCoord yb) { put(left, r.left, y, int64_t(r.left) + widthOf(left), yb); });
    tile(right, heightOf(right), int64_t(r.top) + heightOf(topRight), int64_t(r.bottom) - heightOf(bottomRight),
         clip.top, clip.bottom, [&](CCoord y, CCoord yb) { put(right, int64_t(r.right) - widthOf(right), y, r.right, yb); });
}

// Draws a bar with fixed ends and a repeated middle over the full height of the rectangle.
void drawLeftMiddleRight(CDrawContext* context, CBitmap* left, CBitmap* middle, CBitmap* right, CRect r)
{
    if (!context)
        return;
    if (left)
        left->draw(context, CRect(r.left, r.top, clampCoord(int64_t(r.left) + widthOf(left)), r.bottom), CPoint(0, 0));
    const int64_t R = int64_t(r.right) - widthOf(right);
    if (right)
        right->draw(context, CRect(clampCoord(R), r.top, r.right, r.bottom), CPoint(0, 0));
    const CCoord w = widthOf(middle);
    // A middle of zero width would never advance the loop below.
    if (!middle || w <= 0)
        return;
    const CRect clip = context->effectiveClip();
    const int64_t visibleEnd = clip.right;
    // The end is tested after drawing, so at least one middle tile is placed even when there is no
    // room. In a bar from 0 to 100 with ends of 10 and a middle of 30, the tiles are 10 to 40, 40
    // to 70 and 70 to 90, the last cut at the right end piece.
    for (int64_t x = firstVisibleTile(int64_t(r.left) + widthOf(left), w, clip.left); x <= INT32_MAX; x += w) {
        middle->draw(context, CRect(CCoord(x), r.top, clampCoord(std::min<int64_t>(x + w, R)), r.bottom), CPoint(0, 0));
        // Also stops once the next tile would start beyond the visible area, so a very wide bar
        // costs only what is on screen.
        if (!(x + w < R) || x + w >= visibleEnd)
            break;
    }
}
