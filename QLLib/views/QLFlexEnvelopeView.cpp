/*
 * Draws a breakpoint envelope and edits it with the mouse, three number displays and two menus.
 * One set of conversions between pixels and envelope units, governed by zoom and scroll, serves
 * both drawing and hit testing. onMouseDown() offers a press to the children first, then picks a
 * point, a slope handle or the zoom bar and sets one drag flag; onMouseMoved() acts on that flag
 * until onMouseUp() clears it and tells the listener. The children report to valueChanged(), which
 * tells them apart by tag. setEnvelope() must supply an envelope before the view lays out its
 * parts, draws or reacts.
 */
#include "QLLib/views/QLFlexEnvelopeView.h"

#include <cstring>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSyncTypes.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/presets/QLFileChooser.h"
#include "QLLib/views/QLFlexEnvelope.h"
#include "platform/vst/AudioEffectX.h"

namespace {

// The edges count as inside, so even a rectangle of zeros contains the point (0, 0). That is why
// onMouseDown() tests the box rectangles with isEmpty() first.
bool inside(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

CRect ordered(CCoord l, CCoord t, CCoord r, CCoord b)
{
    CRect rect(l, t, r, b);
    repairRect(rect);
    return rect;
}

float clampTo(float v, float lo, float hi)
{
    return v > hi ? hi : (v < lo ? lo : v);
}

// The index of an entry is its value in the menu and its case number in valueChanged(), so the
// order of both must match.
const char* const kEditEntries[7] = {"Load", "Save", "Sync to Speed", "mirror", "reverse", "random", "rnd slope"};
// Size, version, tempo, sample rate and format id stand before the envelope record: 5 words, 20
// bytes.
constexpr int kEnvelopeHeaderWords = 5;

}  // namespace

QLFlexEnvelopeView::QLFlexEnvelopeView(CRect& size, CControlListener* listener, int tag, QLFrame* frame, bool)
    : QLControl(size, listener, tag, frame, nullptr)
{
    // The tags 0 to 4 are what valueChanged() switches on, and child() numbers the controls the
    // same way.
    positionDisplay = new QLDisplay(CRect(), this, 0, frame);
    slopeDisplay = new QLDisplay(CRect(), this, 1, frame);
    valueDisplay = new QLDisplay(CRect(), this, 2, frame);
    syncMenu = new QLOptionMenu(CRect(), this, 3, frame, nullptr, 2);
    syncMenu->fontSize = 14;
    // Entry values run from 0 to 23 for the sync types 1 to 24; valueChanged() adds the 1 back.
    for (int t = 1; t <= 24; ++t)
        syncMenu->addEntry(getSyncName((QLSyncTypes)t), t - 1, false);
    syncMenu->setValue(2.0f);
    editMenu = new QLOptionMenu(CRect(), this, 4, frame, "edit", 0);
    editMenu->fontSize = 14;
    for (int i = 0; i < 7; ++i)
        editMenu->addEntry(kEditEntries[i], i, false);
    // Without an envelope setViewSize() returns before the layout, so the graph starts out as the
    // whole view.
    graphRect = size;
    setDirty(true);
    setViewSize(size);
}

QLFlexEnvelopeView::~QLFlexEnvelopeView()
{
    // The view owns its five child controls. The envelope belongs to someone else and is not
    // deleted.
    delete positionDisplay;
    delete slopeDisplay;
    delete valueDisplay;
    delete syncMenu;
    delete editMenu;
}

QLControl* QLFlexEnvelopeView::child(int i) const
{
    switch (i) {
    case 0: return positionDisplay;
    case 1: return slopeDisplay;
    case 2: return valueDisplay;
    case 3: return syncMenu;
    default: return editMenu;
    }
}

void QLFlexEnvelopeView::setEnvelope(QLFlexEnvelope* e)
{
    envelope = e;
    // The layout depends on the envelope's flags, so it is computed again. After a change to the
    // flags for the side column, displays or zoom bar, setViewSize() has to run once more.
    setViewSize(size);
}

void QLFlexEnvelopeView::setViewSize(CRect r)
{
    QLControl::setViewSize(r);
    if (!envelope)
        return;
    const CRect s = size;
    const int32_t f = envelope->flags;
    const CCoord left = s.left + ((f & kFlexSideColumn) ? 60 : 4);
    // The graph starts as the whole inner area, and the parts below are cut from it in turn. For a
    // view from 0 to 200 in height it spans 4 to 196; the displays move its top to 24, and the
    // zoom bar takes 181 to 196 and leaves the bottom at 176.
    graphRect = ordered(left, s.top + 4, s.right - 4, s.bottom - 4);
    // Order on screen from left to right; child() uses another order.
    QLDisplay* displays[3] = {positionDisplay, valueDisplay, slopeDisplay};
    if (f & kFlexDisplays) {
        displayStripRect = CRect(graphRect.left, graphRect.top, graphRect.right, graphRect.top + 15);
        graphRect.top += 20;
        const CCoord w = (displayStripRect.right - displayStripRect.left) / 3;
        for (int i = 0; i < 3; ++i) {
            displays[i]->setVisible(true);
            displays[i]->setViewSize(CRect(displayStripRect.left + i * w, displayStripRect.top,
                                           displayStripRect.left + (i + 1) * w, displayStripRect.bottom));
        }
    } else {
        // Hidden displays also lose their area, so that they take no room in the layout.
        for (QLDisplay* d : displays) {
            d->setVisible(false);
            d->setViewSize(CRect(0, 0, 0, 0));
        }
    }
    if (f & kFlexZoomBar) {
        zoomBarRect = CRect(graphRect.left, graphRect.bottom - 15, graphRect.right, graphRect.bottom);
        graphRect.bottom -= 20;
    }
    if (f & kFlexSideColumn) {
        // Five equal rows for two menus and three boxes: a view 200 high gives (200 - 8) / 5 = 38
        // each.
        const CCoord h = (s.bottom - s.top - 8) / 5;
        const CCoord y0 = s.top + 4, x0 = s.left + 4, x1 = graphRect.left - 5;
        syncMenu->setViewSize(CRect(x0, y0, x1, y0 + h));
        editMenu->setViewSize(CRect(x0, y0 + h, x1, y0 + 2 * h));
        syncBoxRect = ordered(x0, y0 + 2 * h, x1, y0 + 3 * h);
        slideFixBoxRect = ordered(x0, y0 + 3 * h, x1, y0 + 4 * h);
        markerBoxRect = ordered(x0, y0 + 4 * h, x1, y0 + 5 * h);
    } else {
        syncMenu->setViewSize(CRect(0, 0, 0, 0));
        editMenu->setViewSize(CRect(0, 0, 0, 0));
    }
}

int QLFlexEnvelopeView::fullLength() const
{
    if (!envelope || !envelope->beatLength)
        return 20000;
    // 128 beats scaled by the speed, which is 32 of the envelope's grid steps of 4 * beat * speed.
    return qlTruncInt((double)(*envelope->beatLength * envelope->speed) * 128.0);
}

int QLFlexEnvelopeView::pix2pos(int x) const
{
    if (!envelope || x < graphRect.left)
        return -1;
    const int t = fullLength();
    // v is the visible part of the full length t, and scroll moves it across the hidden rest t -
    // v. With t = 20000, zoom 0.5 and scroll 0.5, the span starts at 5000 and is 10000 long, so
    // pixel 100 of 200 gives 10000. A pixel left of the graph has returned -1 above, which callers
    // treat as no position.
    const int v = qlTruncInt((1.0f - zoom) * (float)t);
    const int64_t width = (int64_t)graphRect.right - graphRect.left;
    // A graph without width shows only the start of the visible span.
    const float along = width > 0 ? (float)((int64_t)x - graphRect.left) / (float)width * (float)v : 0.0f;
    return qlTruncInt(scroll * (float)((int64_t)t - v) + along);
}

int QLFlexEnvelopeView::pos2pix(int pos) const
{
    const float t = (float)fullLength();
    const float v = (1.0f - zoom) * t;
    const int64_t width = (int64_t)graphRect.right - graphRect.left;
    // Written as !(v > 0) so that a NaN span also ends here, before it could become the divisor.
    if (width <= 0 || !(v > 0.0f))
        return graphRect.left;
    const float step = v / (float)width;
    // Inverse of pix2pos(): position 10000 in its example gives (10000 - 5000) / 50 = 100 pixels
    // from the left. Far positions are clamped to the coordinate range instead of wrapping.
    return (int)clampCoord(graphRect.left + (int64_t)qlTruncInt(((float)pos - scroll * (t - v)) / step));
}

float QLFlexEnvelopeView::pix2val(int y) const
{
    if (y < graphRect.top)
        return 1.0f;
    if (y > graphRect.bottom)
        return 0.0f;
    if (graphRect.bottom == graphRect.top)
        return 0.0f;
    // The top is 1 and the bottom 0: in a graph from 24 to 176, y = 62 gives 114 / 152 = 0.75. The
    // tests above clamp presses outside and keep a graph without height from dividing by zero.
    return (float)((int64_t)graphRect.bottom - y) / (float)((int64_t)graphRect.bottom - graphRect.top);
}

int QLFlexEnvelopeView::curvePosition(int x) const
{
    // Same mapping as pix2pos(), but without the -1 for pixels left of the graph, as drawing needs
    // a position for each column.
    const int t = fullLength();
    const int v = qlTruncInt((1.0f - zoom) * (float)t);
    const int64_t width = (int64_t)graphRect.right - graphRect.left;
    const float perPixel = width > 0 ? (float)v / (float)width : 0.0f;
    return qlTruncInt(scroll * (float)((int64_t)t - v) + perPixel * (float)((int64_t)x - graphRect.left));
}

int QLFlexEnvelopeView::valueToY(float v) const
{
    // Inverse of pix2val(): 0.75 in a graph from 24 to 176 gives 176 - 114 = 62. Values outside
    // 0..1 land outside the graph.
    const float h = (float)((int64_t)graphRect.bottom - graphRect.top);
    return qlTruncInt((float)graphRect.bottom - v * h);
}

// ----------------------------------------------------------------------------------- mouse

void QLFlexEnvelopeView::hitWindow(int x, int radius, int& lo, int& hi) const
{
    // The radius is in pixels, so the window in positions shrinks as the zoom grows. At the left
    // edge the lower bound becomes -1, because hitBP() excludes its bounds and a point at position
    // 0 must still be found.
    lo = ((int64_t)x - radius >= graphRect.left) ? pix2pos(x - radius) : -1;
    hi = ((int64_t)x < (int64_t)graphRect.right - radius) ? pix2pos(x + radius) : pix2pos(x);
}

CMouseEventResult QLFlexEnvelopeView::selectPoint(int hit, float value, const long& buttons, const CPoint& where)
{
    // The displays show the point for whatever button was pressed; the left button is needed to
    // select and drag it.
    slopeDisplay->setValue(envelope->getSlopeRelativ(hit));
    valueDisplay->setValue(envelope->points[hit].value);
    positionDisplay->setValue((float)envelope->points[hit].position);
    if (!(buttons & kLButton))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    selectedIndex = hit;
    pointDrag = true;
    // The point jumps to the height of the press at once, and dragPoint then follows the mouse
    // from there.
    envelope->setValueRelativ(hit, value);
    dragPoint = where;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLFlexEnvelopeView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!inside(size, where) || !visible || !envelope)
        return kMouseEventNotHandled;
    lastMouse = where;
    // Children come first, so a press on a display or menu does not also edit the curve beneath
    // it.
    for (int i = 0; i < 5; ++i)
        if (QLControl* c = child(i))
            if (c->hitTest(where, 0))
                return c->onMouseDown(where, buttons);
    QLFlexEnvelope& e = *envelope;
    const bool doubleClick = (buttons & kDoubleClick) != 0;
    if ((e.flags & kFlexZoomBar) && inside(zoomBarRect, where)) {
        if (doubleClick) {
            scroll = 0.0f;
            // Held within the drag's limit, so that some span stays visible.
            zoom = clampTo((float)e.getSize() / (float)fullLength(), 0.0f, 0.98f);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        zoomDrag = true;
        return kMouseEventHandled;
    }
    // Without the side column the box rectangles are empty and hold no press.
    if (!syncBoxRect.isEmpty() && inside(syncBoxRect, where)) {
        e.flags ^= kFlexSnap;
    } else if (!slideFixBoxRect.isEmpty() && inside(slideFixBoxRect, where)) {
        e.flags ^= kFlexSlideFix;
    } else if (!markerBoxRect.isEmpty() && inside(markerBoxRect, where)) {
        // Successive presses cycle through three states: both flags set, release alone, and
        // neither. Leaving the first sets the markers to -1, which matches no point, and returning
        // to it puts them on points 1 and 2.
        if (e.flags & kFlexSustain) {
            e.flags &= ~kFlexSustain;
            e.sustainStart = e.sustainEnd = -1;
        } else if (e.flags & kFlexRelease) {
            e.flags &= ~kFlexRelease;
        } else {
            e.flags |= kFlexSustain | kFlexRelease;
            e.sustainStart = 1;
            e.sustainEnd = 2;
        }
    }
    // The search goes from exact to generous: points within the small radius, then slope handles,
    // then points and handles within the second radius. A handle near the press thus wins over a
    // point farther away.
    int lo, hi;
    hitWindow(where.x, kHitRadius, lo, hi);
    const float v = pix2val(where.y);
    const int hit = e.numPoints > 0 ? e.hitBP(lo, hi, v) : -1;
    // An edit click removes the point it hits and inserts one elsewhere. kFlexNoDoubleClick leaves
    // this to the right button.
    const bool editClick = (buttons & kRButton) || (doubleClick && !(e.flags & kFlexNoDoubleClick));
    if (hit >= 0) {
        if (editClick) {
            // The envelope may refuse the removal, for example with three points left; the press
            // counts as handled all the same. The selection is reset because later points change
            // their index.
            e.removepoint(hit);
            pointDrag = false;
            selectedIndex = 0;
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        return selectPoint(hit, v, buttons, where);
    }
    if (editClick) {
        if (e.numPoints < QLFlexEnvelope::kMaxEditPoints)
            e.insertpoint(pix2pos(where.x), v);
        // Looks the point up again instead of assuming success. The insertion may be refused or
        // the point snapped out of the window, and then -1 means nothing is selected.
        selectedIndex = e.hitBP(lo, hi, v);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (e.numPoints > 1) {
        const int s = e.hitSlope(lo, hi);
        if (s >= 0) {
            // The selected point is the one that ends the segment, as its slope shapes the curve
            // before it.
            selectedIndex = s;
            slopeDrag = true;
            setDirty(true);
            return kMouseEventHandled;
        }
    }
    hitWindow(where.x, kSecondChanceRadius, lo, hi);
    const int near = e.numPoints > 0 ? e.hitBP(lo, hi, v) : -1;
    if (near >= 0)
        return selectPoint(near, v, buttons, where);
    if (e.numPoints <= 1)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const int s = e.hitSlope(lo, hi);
    if (s < 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    selectedIndex = s;
    slopeDrag = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLFlexEnvelopeView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!envelope)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    QLFlexEnvelope& e = *envelope;
    // Drags work on differences: dragPoint gathers them into the place the dragged point should
    // follow.
    const int dx = where.x - lastMouse.x, dy = where.y - lastMouse.y;
    lastMouse = where;
    dragPoint.x += dx;
    dragPoint.y += dy;
    // The selection can be -1 or out of date after an edit, so the index is checked before it is
    // used.
    const bool selected = selectedIndex >= 0 && selectedIndex < e.numPoints;
    if (pointDrag) {
        if (selected) {
            // Value and position are set separately, so when setPosition() refuses to pass a
            // neighbour the point still moves up and down.
            e.setValueRelativ(selectedIndex, pix2val(dragPoint.y));
            const int pos = pix2pos(dragPoint.x);
            if (pos >= 0)  // left of the graph: no position
                e.setPosition(selectedIndex, pos);
            if (e.flags & kFlexDisplays) {
                // Read back from the envelope, because a pinned end, snapping or a refused move
                // can make the result differ from the mouse.
                valueDisplay->setValue(e.points[selectedIndex].value);
                positionDisplay->setValue((float)e.points[selectedIndex].position);
            }
        }
    } else if (slopeDrag) {
        if (selected && selectedIndex >= 1) {
            const float s = e.getSlopeRelativ(selectedIndex);
            // A larger relative slope makes a rising segment sag and a falling one bulge.
            // Switching the sign lets the middle of the curve follow the mouse in both cases.
            const bool rising = e.points[selectedIndex].value >= e.points[selectedIndex - 1].value;
            float step = (float)dy * (rising ? 0.005f : -0.005f);
            // With the left button held the drag is four times finer: 10 pixels change the slope
            // by 0.0125 instead of 0.05.
            step *= (buttons & kLButton) ? 0.25f : 1.0f;
            const float r = clampTo(s + step, 0.0f, 1.0f);
            e.setSlopeRelativ(selectedIndex, r);
            if (e.flags & kFlexDisplays)
                slopeDisplay->setValue(r);
        }
    } else if (zoomDrag) {
        // Vertical movement zooms and horizontal movement scrolls, 0.2 per 100 pixels. The limit
        // of 0.98 keeps 2 percent visible, 400 units of 20000.
        zoom = clampTo(zoom + (float)dy * 0.002f, 0.0f, 0.98f);
        scroll = clampTo(scroll + (float)dx * 0.002f, 0.0f, 1.0f);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLFlexEnvelopeView::onMouseUp(CPoint&, const long&)
{
    // The selection outlives the drag, so that the displays can go on editing that point.
    slopeDrag = pointDrag = zoomDrag = false;
    // The listener hears once at the end of a drag, not for each movement.
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

// --------------------------------------------------------------------------------- drawing

void QLFlexEnvelopeView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (isDirty()) {
        // Without a context the frame redraws the dirty view itself.
        if (context) {
            setDirty(false);
            draw(context);
        }
        return;
    }
    // A clean view lets its children refresh themselves; a dirty one has already drawn them
    // through draw().
    for (int i = 0; i < 5; ++i)
        if (QLControl* c = child(i))
            c->update(context);
}

void QLFlexEnvelopeView::draw(CDrawContext* context)
{
    if (!visible || !envelope || !context || !frame)
        return;
    // While a child is the frame's modal control nothing is drawn, so that the view does not paint
    // over it.
    for (int i = 0; i < 5; ++i)
        if (child(i) && frame->modalControl == child(i))
            return;
    const QLFlexEnvelope& e = *envelope;
    CRect frameSize;
    frame->getSize(frameSize);
    // The buffer has the size of the whole frame, so children and rectangles keep their frame
    // coordinates. The last step copies just the view's own area to the screen.
    COffscreenContext off(frame, frameSize.getWidth(), frameSize.getHeight(), backColor);
    for (int i = 0; i < 5; ++i)
        if (QLControl* c = child(i))
            c->draw(&off);
    if (backgroundBitmap)
        backgroundBitmap->draw(&off, size, CPoint(0, 0));

    const CCoord L = graphRect.left, T = graphRect.top, R = graphRect.right, B = graphRect.bottom;
    off.setFillColor(curveColor);
    off.setFrameColor(frameColor);
    off.drawRect(graphRect, kDrawStroked);
    // A second outline one pixel outside the first gives a double border.
    off.drawRect(CRect(L - 1, T - 1, R + 1, B + 1), kDrawStroked);
    off.setLineWidth(lineWidth);

    if (e.flags & kFlexSideColumn) {
        off.setFont(font, fontSize, -1);
        off.setFontColor(frameColor);
        const struct {
            const CRect& rect;
            bool on;
            const char* label;
        } boxes[3] = {
            {syncBoxRect, (e.flags & kFlexSnap) != 0, "Sync"},
            {slideFixBoxRect, (e.flags & kFlexSlideFix) != 0, "sldfix"},
            {markerBoxRect, (e.flags & (kFlexSustain | kFlexRelease)) != 0,
             (e.flags & kFlexSustain) ? "sustain" : ((e.flags & kFlexRelease) ? "release" : "stop")},
        };
        // A filled box means the option is on. The marker label tests sustain before release, in
        // the same order as the press that cycles them.
        for (const auto& b : boxes) {
            off.drawRect(b.rect, b.on ? kDrawFilledAndStroked : kDrawStroked);
            off.drawString(b.label, b.rect, false, kCenterText);
        }
    }

    if ((e.flags & kFlexGrid) && e.beatLength) {
        const int q = qlTruncInt(*e.beatLength * 4.0f * e.speed);
        // A step below one unit draws no grid.
        if (q >= 1) {
            // The 64-bit counter lets the loop pass INT32_MAX without overflowing; usually it ends
            // earlier, at the right edge.
            for (int64_t p = 0; p <= INT32_MAX; p += q) {
                const int x = pos2pix((int)p);
                if (x >= R)
                    break;
                if (x > L) {
                    off.moveTo(CPoint(x, T));
                    off.lineTo(CPoint(x, B));
                }
            }
        }
    }

    off.setFrameColor(curveColor);
    if (R > L) {
        if (!(e.flags & kFlexBars)) {
            // One curve value per pixel column, joined by lines; the first column sets the
            // starting point.
            off.moveTo(CPoint(L, valueToY(e.getValueByPosition(curvePosition(L)))));
            for (CCoord x = L; x < R; ++x)
                off.lineTo(CPoint(x, valueToY(e.getValueByPosition(curvePosition(x)))));
        } else {
            off.moveTo(CPoint(L + 1, valueToY(e.getValueByPosition(curvePosition(L)))));
            for (CCoord x = L + 1; x < R; ++x) {
                // For each column the line goes to the curve, down to the bottom edge and, without
                // drawing, back up, so that the next column joins at the top.
                const int y = valueToY(e.getValueByPosition(curvePosition(x)));
                off.lineTo(CPoint(x, y));
                off.lineTo(CPoint(x, B));
                off.moveTo(CPoint(x, y));
            }
        }
    }

    const float h = (float)((int64_t)B - T);
    {
        // The play position is a line from the bottom up to the curve, left out while it lies
        // outside the visible span.
        const int x = pos2pix(e.playPosition);
        if (x >= L && x <= R) {
            const float v = e.getValueByPosition(e.playPosition);
            off.moveTo(CPoint(x, B));
            off.lineTo(CPoint(x, (CCoord)clampCoord((int64_t)B - qlTruncInt(v * h))));
        }
    }

    for (int i = 0; i < e.numPoints; ++i) {
        // Markers are compared by index, so one that names no point, such as -1, colours nothing.
        off.setFrameColor((i == e.sustainStart || i == e.sustainEnd) ? markerColor : curveColor);
        const int x = pos2pix(e.points[i].position);
        if (x >= L && x <= R) {
            const int y = valueToY(e.points[i].value);
            off.drawRect(CRect(x - 4, y - 4, x + 4, y + 4), i == selectedIndex ? kDrawFilledAndStroked : kDrawStroked);
        }
        if (i > 0) {
            const int64_t p = e.points[i - 1].position;
            // The same middle as in hitSlope(), so the circle lies where a press looks for the
            // handle. The 64-bit difference cannot overflow for points far apart.
            const int m = (int)(p + ((int64_t)e.points[i].position - p) / 2);
            const int mx = pos2pix(m);
            if (mx >= L && mx <= R) {
                const int y = valueToY(e.getValueByPosition(m));
                off.drawEllipse(CRect(mx - 2, y - 2, mx + 2, y + 2), kDrawStroked);
            }
        }
    }

    off.setFrameColor(frameColor);
    if (e.flags & kFlexDisplays)
        off.drawRect(displayStripRect, kDrawStroked);
    if (e.flags & kFlexZoomBar)
        off.drawRect(zoomBarRect, kDrawStroked);
    setDirty(false);
    off.copyFrom(context, size, CPoint(size.left, size.top));
}

// -------------------------------------------------------------------------- child reports

void QLFlexEnvelopeView::valueChanged(CControl* control)
{
    if (!envelope || !control)
        return;
    QLFlexEnvelope& e = *envelope;
    const float v = control->getValue();
    // Reports of the displays act on the selected point only while one is selected.
    const bool selected = selectedIndex >= 0 && selectedIndex < e.numPoints;
    switch (control->getTag()) {
    case 0:
        // A report of the position display moves no point; it still redraws and reaches the
        // listener below.
        break;
    case 1:
        if (selected)
            e.setSlopeRelativ(selectedIndex, v);
        break;
    case 2:
        if (selected)
            e.setValueRelativ(selectedIndex, v);
        break;
    case 3: {
        const int k = qlTruncInt(v);
        // Menu values outside the 24 entries are ignored; the others become sync types 1 to 24,
        // and resyncTo() scales the positions to the new speed.
        if (k >= 0 && k < 24)
            e.resyncTo((float)getSyncValue((QLSyncTypes)(k + 1)));
        break;
    }
    case 4:
        switch (qlTruncInt(v)) {
        case 0: {
            char path[QLFileChooser::kPathBufferSize] = {0};
            // A cancelled choice returns at once, without a redraw or a report to the listener.
            if (!chooseFile(false, path))
                return;
            // The message is for files that were read but hold no envelope; a file that could not
            // be read gives none.
            if (readEnvelopeFile(e, path) == kFileForeign)
                QLMSGBOX("\t This is no valid %s format!", QLLIB::getApplicationName());
            break;
        }
        case 1: {
            char path[QLFileChooser::kPathBufferSize] = {0};
            if (!chooseFile(true, path))
                return;
            if (!writeEnvelopeFile(e, path))
                MBREAKT("saving failed");
            break;
        }
        // From here on the case numbers follow kEditEntries, so "Sync to Speed" is quantize().
        case 2: e.quantize(); break;
        case 3: e.mirror(); break;
        case 4: e.backward(); break;
        case 5: e.randomize(); break;
        case 6: e.randomizeSlope(); break;
        default: break;
        }
        break;
    default:
        QLMSGBOX("unknown value in QLFlexEnvelopeView : val:");
        break;
    }
    // Reached by the other cases too: the listener gets this view as the sender, not the child
    // control.
    setDirty(true);
    if (listener)
        listener->valueChanged(this);
}

bool QLFlexEnvelopeView::chooseFile(bool save, char* path)
{
    QLFileChooser chooser(frame ? dynamic_cast<AudioEffectX*>(frame->plugin) : nullptr, nullptr, nullptr);
    char extension[] = "qle";
    const int chosen = save ? chooser.save(path, extension, nullptr) : chooser.load(path, extension);
    // A path counts when the chooser reports success, the text is not the word EMPTY and it has at
    // least two characters.
    return chosen && std::strcmp(path, "EMPTY") != 0 && std::strlen(path) >= 2;
}

QLFlexEnvelopeView::FileResult QLFlexEnvelopeView::readEnvelopeFile(QLFlexEnvelope& envelope, const std::string& path)
{
    const int bytes = QLFileio::getFileSizeInBytes(path.c_str());
    if (bytes <= 0)
        return kFileUnreadable;
    std::vector<uint8_t> buffer((size_t)bytes);
    if (!QLFileio::readfrompath(path.c_str(), buffer.data(), bytes))
        return kFileUnreadable;
    // Division drops an incomplete last word: 23 bytes make 5 words, just enough for the header.
    const uint32_t words = (uint32_t)bytes / 4u;
    if (words < (uint32_t)kEnvelopeHeaderWords)
        return kFileForeign;
    // The chunk holds its words in the file's little-endian byte order; trailing bytes
    // that make no whole word are not part of the record.
    uint32_t* data = new uint32_t[words];
    std::memcpy(data, buffer.data(), (size_t)words * 4u);
    QLChunk chunk;
    chunk.attach(data, words);
    // The header is read in the order writeEnvelopeFile() writes it, which leaves the chunk at the
    // first word of the envelope record.
    chunk.size = (uint32_t)chunk.getInt();
    chunk.chunkVersion = chunk.getInt();
    chunk.tempo = chunk.getFloat();
    chunk.sampleRate = chunk.getFloat();
    chunk.formatId = (uint32_t)chunk.getInt();
    // Two format ids are accepted here, while writeEnvelopeFile() writes just the first.
    if (chunk.formatId != QLChunk::kChunkFileId && chunk.formatId != QLChunk::kChunkFileWithDescriptionId)
        return kFileForeign;
    return envelope.loadfromchunk(chunk) ? kFileLoaded : kFileForeign;
}

int QLFlexEnvelopeView::writeEnvelopeFile(const QLFlexEnvelope& envelope, const std::string& path)
{
    QLChunk chunk;
    // The first pass of two, made to learn the size: starting behind the header, savetochunk()
    // advances the position. Four points give 5 + 6 + 3 * 4 = 23 words, 92 bytes.
    chunk.position = kEnvelopeHeaderWords;
    envelope.savetochunk(chunk);
    const uint32_t total = chunk.position;
    chunk.allocate();
    // The second pass starts again at 0 and stores the words. The envelope must not change between
    // the passes, or the record would no longer fit the size.
    chunk.position = 0;
    chunk.addInt((int)total);
    chunk.addInt(QLLIB::getPresetVersion());
    // Tempo and sample rate are written as 0; the reader stores them in its chunk, and
    // loadfromchunk() does not use them.
    chunk.addFloat(0.0f);
    chunk.addFloat(0.0f);
    chunk.addInt((int)QLChunk::kChunkFileId);
    envelope.savetochunk(chunk);
    return QLFileio::writetopath(path.c_str(), chunk.data, (int)(total * 4u));
}
