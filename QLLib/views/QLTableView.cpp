/*
 * Draws a table of steps as bars, a curve, a film strip or a ready-made pixel graph, and edits its
 * steps and loop range with the mouse. The table's flags select the layout, the drawing path and
 * the edits allowed. onMouseDown decides what kind of drag begins and stores its anchor,
 * onMouseMoved writes to the table accordingly, and onMouseUp ends it. update compares the table
 * with what it saw last and marks the view dirty on a difference. draw and the freehand drag hold
 * the table's reading flag between aquirelock and releaseLock.
 */
#include "QLLib/views/QLTableView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSyncTypes.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/models/QLTable.h"
#include "QLLib/views/QLEnvelopeView.h"

namespace {

// These bits are tested in the buttons argument of a press: the command bit draws a straight line
// of values, the alt bit shifts all steps together, and the control-key bit opens the menu like
// the right button.
constexpr long kCommandBit = 0x20;
constexpr long kAltBit = 0x40;
constexpr long kControlKeyBit = 0x80;

bool contains(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

QLTableView::QLTableView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, bool mark)
    : QLControl(rect, listener, tag, frame, nullptr), graphBuffer(rect), layoutMark(mark)
{
    graphBuffer.preCacheColorFade();
    setDirty(true);
    layout();
}

// The view owns its child controls, the snapshot and the value cache. The table itself, the
// overlay table and the menu are not deleted here.
QLTableView::~QLTableView()
{
    for (QLControl*& c : childControls) {
        delete c;
        c = nullptr;
    }
    delete snapshotTable;
    freeValueCache();
}

// Without a table no flag is set, so flag tests need no null check of their own. The flags are
// atomic and can change between two calls, which is why longer methods work from one copy.
int QLTableView::flagsOf() const
{
    return table ? table->flags.load() : 0;
}

// ---------------------------------------------------------------------------- layout

void QLTableView::setViewSize(CRect rect)
{
    CView::setViewSize(rect, true);
    layout();
}

// Takes the ruler's 8 pixels off the top of the graph and the loop strip's setting1 pixels off the
// bottom: a view from 0 to 100 with both, and setting1 at 10, leaves a graph from 8 to 90. The
// rectangle of an absent ruler or strip keeps its old value, so its flag must be tested before it
// is used.
void QLTableView::layout()
{
    graphRect = size;
    if (table) {
        const int f = flagsOf();
        if (f & kTableRuler) {
            rulerRect = CRect(size.left, size.top, size.right, size.top + 8);
            graphRect.top = size.top + 8;
            if (showRulerButton)
                rulerButtonRect = CRect(graphRect.right + 2, rulerRect.top, graphRect.right + 12, rulerRect.bottom);
        }
        if (f & kTableLoopStrip) {
            graphRect.bottom -= table->setting1;
            loopRect = CRect(graphRect.left, graphRect.bottom, graphRect.right, graphRect.bottom + table->setting1);
            repairRect(loopRect);
        }
    }
    // Comes last so that the pixel buffer gets the final size of the graph.
    graphBuffer.setSize(graphRect);
}

void QLTableView::freeValueCache()
{
    if (!valueCacheData)
        return;
    // The memory manager must forget the block before it is freed, or it would still hold its
    // address.
    if (valueCacheManager && valueCacheRegistered)
        valueCacheManager->removeResetMemory(valueCacheData);
    // The block goes back to the allocator it came from, so valueCacheAligned must not change
    // while a cache exists.
    if (valueCacheAligned)
        QLDeAlocAligned(valueCacheData);
    else
        delete[] valueCacheData;
    valueCacheData = nullptr;
    valueCacheCapacity = valueCacheSize = 0;
}

// Stores the pointer without taking ownership. The resize that follows is needed because the new
// table's flags may ask for a different layout.
void QLTableView::setTable(QLTable* t)
{
    table = t;
    setViewSize(size);
    if (!table || !(flagsOf() & kTableWatchValues))
        return;
    const uint32_t n = table->count;
    // A cache that is large enough is kept with its old contents; the next update finds the
    // differences and redraws.
    if (n <= valueCacheCapacity) {
        valueCacheSize = n;
        return;
    }
    // The cache grows by copying: going from 16 to 32 steps keeps the first 16 values and sets the
    // others to 0. The old block may be freed only after the copy, and the new one is registered
    // once it is in place.
    float* fresh = valueCacheAligned ? static_cast<float*>(QLAlocAligned((int)(n * sizeof(float)))) : new float[n];
    std::fill(fresh, fresh + n, 0.0f);
    if (valueCacheData)
        std::memcpy(fresh, valueCacheData, valueCacheCapacity * sizeof(float));
    freeValueCache();
    valueCacheData = fresh;
    valueCacheCapacity = valueCacheSize = n;
    if (valueCacheManager && valueCacheRegistered)
        valueCacheManager->addResetMemory(valueCacheData, (int)(n * sizeof(float)));
}

void QLTableView::valueChanged(CControl* control)
{
    if (!control)
        return;
    const long tag = control->getTag();
    // The buttons act when their value becomes 1, so letting go of one does not run its command a
    // second time.
    const bool pressed = control->getValue() == 1.0f;
    switch (tag) {
    case kCopyTag:
        if (table && pressed)
            table->copy();
        break;
    case kPasteTag:
        if (table && pressed)
            table->paste();
        break;
    case kRandomizeTag:
        if (table && pressed)
            table->randomize();
        break;
    case kDefaultTag:
        if (table && pressed)
            table->defaultize();
        break;
    default: QLMSGBOX("unknown value innQLTableView valuechanged : val:"); break;
    }
    setDirty(true);
}

// Arms the countdown that shows the info and cancels the one that hides it; leaving the view does
// the opposite.
CMouseEventResult QLTableView::onMouseEntered(CPoint&, const long&)
{
    if (frame)
        showCountdown = frame->infoShowDelay;
    hideCountdown = -1;
    return kMouseEventHandled;
}

CMouseEventResult QLTableView::onMouseExited(CPoint&, const long&)
{
    // While a button is held the info stays up even outside the view; onMouseUp arms the hiding
    // then.
    if (!mouseIsDown && frame)
        hideCountdown = frame->infoHideDelay;
    showCountdown = -1;
    return kMouseEventHandled;
}

// ---------------------------------------------------------------------- graph and mapping

bool QLTableView::aquirelock()
{
    if (!table)
        return false;
    // The reading flag is raised before the busy flag is examined. In the other order the table
    // could turn busy between the test and the raising, and neither side would notice. When the
    // table is busy the flag is lowered again and the caller has to go without: there is no
    // waiting.
    table->flags.fetch_or(kTableReading);
    if (table->flags.load() & kTableBusy) {
        table->flags.fetch_and(~kTableReading);
        return false;
    }
    return true;
}

void QLTableView::releaseLock()
{
    // The flag is a single bit and not a count, so a nested pair would end the outer hold early.
    if (table)
        table->flags.fetch_and(~kTableReading);
}

void QLTableView::updateGraphBuffer()
{
    if (!table)
        return;
    const float g = glideSource ? *glideSource : 0.0f;
    lastGlide = g;
    float* values = graphBuffer.values;
    const int width = graphBuffer.bounds.getWidth();
    if (!values || width <= 0)
        return;
    // Every step gets the same whole number of columns and the remainder repeats the last step:
    // 100 columns for 8 steps gives w = 12, and the last 4 columns hold the last value. The
    // smaller of width and valueCount keeps the writes inside the buffer.
    const uint32_t W = std::min<uint32_t>((uint32_t)width, (uint32_t)graphBuffer.valueCount);
    const uint32_t n = table->count;
    const uint32_t w = n ? W / n : 0u;
    // A glide beyond the step's columns stays within them.
    const uint32_t r = std::min<uint32_t>(qlTruncUnsigned(g * (float)w), w);
    float p = r > 0 ? 0.0f : (n ? table->getValue(0u) : 0.0f);
    uint32_t c = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const float v = table->getValueRelative(i);
        const uint32_t stepEnd = c + w;
        if (r > 0) {
            // The first r columns of a step climb evenly from the previous value p to the new
            // value v. With r = 4, p = 0 and v = 1 they hold 0, 0.25, 0.5 and 0.75, and the rest
            // of the step holds 1.
            values[c] = p;
            for (uint32_t k = 1; k < r; ++k)
                values[c + k] = values[c + k - 1] + (v - p) / (float)r;
            c += r;
        }
        for (; c < stepEnd; ++c)
            values[c] = v;
        p = v;
    }
    for (; c < W; ++c)
        values[c] = p;
    if (flagsOf() & kTableBipolar)
        graphBuffer.bufferDrawFillBipolarRaw();
    else
        graphBuffer.bufferDrawFillRaw(0);
}

// Gives a fractional position in the table. Points left of the graph give the first position and
// points right of it n - 1, so a drag may leave the view.
float QLTableView::recttotablex(int x) const
{
    if (!table)
        return 0.0f;
    const float n = (float)table->count;
    if (x < graphRect.left)
        return 0.0f;
    if (x > graphRect.right)
        return n - 1.0f;
    const float span = (float)((int64_t)graphRect.right - graphRect.left);
    const float along = (float)((int64_t)x - graphRect.left);
    // A graph without width (or a table without steps) shows only its first position.
    if (span == 0.0f || n == 0.0f)
        return 0.0f;
    const int f = flagsOf();
    // A step grid without interpolation ignores zoom and scroll: with 16 steps on 320 pixels, 50
    // pixels in is position 2.5. The right edge itself gives n, one past the last step, so an
    // index taken from here has to be compared with the count.
    if ((f & kTableStepGrid) && !(f & kTableInterpolate))
        return along / (span / n);
    // shown is the number of steps visible at this zoom, and scrollX places that window. With 64
    // steps, zoomX 0.5 and scrollX 1, the window begins at step 32 and its middle is 48.
    const float shown = (float)qlTruncInt((1.0f - zoomX) * n);
    return (n - shown) * scrollX + along * shown / span;
}

float QLTableView::recttotabley(int y) const
{
    if (!table || y > graphRect.bottom)
        return 0.0f;
    if (y < graphRect.top)
        return 1.0f;
    const float h = (float)((int64_t)graphRect.bottom - graphRect.top);
    if (h == 0.0f)
        return 0.0f;
    // The inverse of yOfRelative. At zoomY 1 the view shows a sixth of the range: the bottom edge
    // stands for 0 with scrollY at 1 and for 5/6 with scrollY at 0.
    return ((float)((int64_t)graphRect.bottom - y) / h + 5.0f * zoomY * (1.0f - scrollY)) / (1.0f + 5.0f * zoomY);
}

void QLTableView::drawAntiAliased(CDrawContext* context)
{
    if (!graphBuffer.blit->pixels) {
        graphBuffer.blit->draw(context, graphRect, CPoint(0, 0));
        updateGraphBuffer();
    }
    graphBuffer.blit->draw(context, graphRect, CPoint(0, 0));
}

// The largest width up to the view's own in which n equal bars with gaps of one pixel fit exactly.
// For 16 steps and 200 pixels this is 47 + 9 * 16 = 191, or 16 bars of 11 and 15 gaps. A view too
// narrow for bars of 2 pixels gets its own width back.
unsigned int QLTableView::getOptimalWidth() const
{
    const int64_t w = size.getWidth();
    const int64_t n = table ? table->count : 0;
    if (n == 0 || w < 3 * n - 1)
        return (unsigned)(w > 0 ? w : 0);
    return (unsigned)(3 * n - 1 + (w - 3 * n + 1) / n * n);
}

void QLTableView::setColors(CColor line, CColor background, CColor fill)
{
    setGraphColors(graphBuffer, line, background, fill);
}

// ----------------------------------------------------------------------------- editing

int QLTableView::stepUnder(int x) const
{
    // With an empty table a point to the right of the graph gives -1, so callers limit or check
    // the result before using it as an index.
    return qlTruncInt(recttotablex(x));
}

// The raw graph is a stored picture and has to be rebuilt after a change; the other drawing paths
// read the table each time.
void QLTableView::afterEdit()
{
    setDirty(true);
    if (flagsOf() & kTableRawGraph)
        updateGraphBuffer();
}

CMouseEventResult QLTableView::onMouseDown(CPoint& point, const long& buttons)
{
    if (!contains(size, point) || !isVisible() || !table || !(flagsOf() & kTableMouseEdit))
        return kMouseEventNotHandled;
    lastMouse = point;
    const uint32_t n = table->count;
    // The test for an empty rectangle is needed because contains counts the edges: a button that
    // was never laid out would still claim the point at its corner.
    if (contains(rulerButtonRect, point) && !rulerButtonRect.isEmpty()) {
        if (listener)
            listener->valueChanged(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & (kRButton | kControlKeyBit)) && menu) {
        menu->setVisible(true);
        // The menu is told which control and which step it was opened for, since it is shared
        // state that outlives this press.
        menu->setAdditionalID((unsigned)getTag());
        menu->setAdditionalIDOffset((unsigned)stepUnder(point.x));
        // The same width drawBars uses with the sync grid: 320 pixels and 16 steps give (320 - 32
        // + 2) / 16 = 18.
        const uint32_t columnWidth = n ? (uint32_t)(size.getWidth() - 2 * (int64_t)n + 2) / n : 0u;
        CRect column(point.x, size.top, point.x + (CCoord)columnWidth, size.bottom);
        CPoint at = point;
        menu->showModal(kModalCloseOnClickOutside, &at, (int)getTag(), &column);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    dragPoint = point;
    loopDrag = false;
    const int f = flagsOf();
    if ((f & kTableLoopStrip) && contains(loopRect, point)) {
        loopDrag = true;
        dragLoopStart = dragLoopEnd = dragLoopWhole = false;
        // Decides which part of the loop the drag holds. Outside the loop it is the nearer end;
        // inside, the first and last fifth hold their ends and the middle moves the whole. For a
        // loop from 4 to 14, positions below 6 take the start and those above 12 the end. An empty
        // loop hit exactly takes the start.
        const float p = recttotablex(point.x), s = table->loopStart, e = table->loopEnd;
        if (p < s) {
            dragLoopStart = true;
        } else if (p > e) {
            dragLoopEnd = true;
        } else if (e == s) {
            dragLoopStart = true;
        } else {
            const float r = (p - s) / (e - s);
            if (r < 0.2f) {
                dragLoopStart = true;
            } else if (r > 0.8f) {
                dragLoopEnd = true;
            } else {
                dragLoopWhole = true;
                loopGrabStep = qlTruncInt(p);
            }
        }
        mouseIsDown = true;
        return kMouseEventHandled;
    }
    // A toggle is complete with the press. mouseIsDown stays unset, so later moves change nothing.
    if (f & kTableToggle) {
        const int i = stepUnder(point.x);
        if (i >= 0 && (uint32_t)i < n)
            table->setValueRelative((unsigned)i, table->getValueRelative((unsigned)i) == 0.0f ? 1.0f : 0.0f);
        afterEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    for (QLControl* c : childControls)
        if (c && c->hitTest(point, 0))
            return c->onMouseDown(point, buttons);
    anchorStep = (uint32_t)std::max(0, stepUnder(point.x));
    anchorValue = recttotabley(point.y);
    if (!(buttons & kAltBit)) {
        table->setValueRelative(anchorStep, anchorValue);
    } else {
        dragValue = 0.0f;
        // The snapshot is made once and reused, but sized on every press because the table's count
        // may have changed. It holds the values from which the offset drag starts.
        if (!snapshotTable)
            snapshotTable = new QLTable(*table->system, (int)n);
        snapshotTable->setSize(n, kQLTableReset);
        for (uint32_t j = 0; j < n; ++j)
            snapshotTable->setValueRelative(j, table->getValueRelative(j));
        offsetDrag = true;
    }
    showInfo();
    mouseIsDown = true;
    fineAdjust = (buttons & kShift) != 0;
    lineMode = (buttons & kCommandBit) != 0;
    // Read after a plain press has written its value, so a fine drag goes on from what the table
    // now holds under the pointer.
    if (fineAdjust)
        dragValue = table->getValueRelative(recttotablex(dragPoint.x));
    // Raised here and lowered in onMouseUp. Menu, loop and toggle presses have returned before
    // this point and leave it alone.
    if (editingIndicator)
        *editingIndicator = 1.0f;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLTableView::onMouseMoved(CPoint& point, const long& buttons)
{
    if (!mouseIsDown || !table)
        return kMouseEventHandled;
    const int dx = point.x - lastMouse.x, dy = point.y - lastMouse.y;
    lastMouse = point;
    dragPoint.x += dx;
    dragPoint.y += dy;
    const uint32_t n = table->count;
    if (offsetDrag) {
        // Moving up makes dy negative and so raises the value; 500 pixels cover the full range.
        dragValue += -0.002f * (float)dy;
        // Each move starts from the snapshot and not from the table. Steps that were cut off at 0
        // or 1 therefore regain their distance from the others when the pointer comes back.
        for (uint32_t j = 0; j < n && snapshotTable; ++j)
            table->setValueRelative(j, clamp01(dragValue + snapshotTable->getValueRelative(j)));
        afterEdit();
        return kMouseEventHandled;
    }
    // A fine drag changes the anchor step alone, wherever the pointer goes sideways: 50 pixels up
    // add 0.1.
    if (fineAdjust && !loopDrag) {
        dragValue += -0.002f * (float)dy;
        table->setValueRelative(anchorStep, dragValue);
        afterEdit();
        return kMouseEventHandled;
    }
    if (!loopDrag) {
        // While the table is busy the move writes nothing, and the drag goes on with the next one.
        if (!aquirelock())
            return kMouseEventHandled;
        // A move without buttons means the release did not arrive here. The drag ends, though this
        // last position is still written.
        if (buttons == 0) {
            mouseIsDown = false;
            dragLoopStart = dragLoopEnd = dragLoopWhole = false;
        }
        const float v = recttotabley(dragPoint.y);
        if (!lineMode) {
            // Fills every step between the previous and the present pointer position, so that a
            // quick movement leaves no gaps: from step 3 to step 7, steps 3 to 7 all get the value
            // at the pointer.
            const int x0 = dragPoint.x - dx, x1 = dragPoint.x;
            const int from = std::max(0, stepUnder(std::min(x0, x1))), to = stepUnder(std::max(x0, x1));
            for (int i = from; i <= to; ++i)
                table->setValueRelative((unsigned)i, v);
        } else {
            const int s = std::max(0, stepUnder(dragPoint.x));
            const int anchor = (int)anchorStep;
            // On the anchor step the pointer sets the height at which the line begins.
            if (s == anchor) {
                anchorValue = v;
                table->setValueRelative((unsigned)s, v);
            } else {
                // Draws a straight line from the anchor to the pointer. With 0.2 at step 4 and the
                // pointer at 1.0 over step 8, steps 5 to 8 get 0.4, 0.6, 0.8 and 1.0. The anchor
                // keeps its value, and count cannot be 0 here because the steps differ.
                const int count = std::abs(s - anchor), direction = s >= anchor ? 1 : -1;
                for (int k = 1; k <= count; ++k)
                    table->setValueRelative((unsigned)(anchor + direction * k),
                                            anchorValue + (float)k * (v - anchorValue) / (float)count);
            }
        }
        afterEdit();
        releaseLock();
        return kMouseEventHandled;
    }
    if (buttons == 0) {
        loopGrabStep = 0;
        dragLoopStart = dragLoopEnd = dragLoopWhole = false;
        releaseLock();
        return kMouseEventHandled;
    }
    int64_t s = qlTruncInt(table->loopStart), e = qlTruncInt(table->loopEnd);
    const int64_t c = stepUnder(dragPoint.x);
    if (dragLoopStart) {
        s = c;
    } else if (dragLoopEnd) {
        e = c;
    } else {
        // The shift is counted from the last move and not from the press, so loopGrabStep has to
        // follow the pointer. Going from step 5 to 7 turns a loop of 4..8 into 6..10.
        const int64_t d = c - loopGrabStep;
        loopGrabStep = (int32_t)c;
        s += d;
        e += d;
    }
    // setting2 is the shortest loop allowed. One that is too short is first extended at its end
    // and then, where the table stops, at its start: with 16 steps and a minimum of 4, 14..15
    // becomes 14..16 and then 12..16.
    const int64_t m = table->setting2, N = n;
    if (e - s < m) {
        e = s + m <= N ? s + m : N;
        if (e - s < m)
            s = e - m < 0 ? 0 : e - m;
    }
    // A bound outside 0..count is not written, and the table keeps the one it had.
    if (s >= 0 && s <= N)
        table->loopStart = (float)s;
    if (e >= 0 && e <= N)
        table->loopEnd = (float)e;
    setValue(0.0f);
    if (listener)
        listener->valueChanged(this);
    afterEdit();
    releaseLock();
    return kMouseEventHandled;
}

CMouseEventResult QLTableView::onMouseUp(CPoint&, const long& buttons)
{
    if (frame)
        hideCountdown = frame->infoHideDelay;
    offsetDrag = false;
    mouseIsDown = false;
    // Ends a loop drag early, as it never raised the editing indicator and has already refreshed
    // the view on each move. loopDrag itself stays set until the next press.
    if (loopDrag && buttons == 0) {
        loopGrabStep = 0;
        dragLoopStart = dragLoopEnd = dragLoopWhole = false;
        return kMouseEventHandled;
    }
    if (!loopDrag && buttons == 0)
        dragLoopStart = dragLoopEnd = dragLoopWhole = false;
    if (editingIndicator)
        *editingIndicator = 0.0f;
    afterEdit();
    return kMouseEventHandled;
}

bool QLTableView::onWheel(const CPoint& point, const float& distance, const long& buttons)
{
    // The minus sign here and the one in the subtraction below cancel out, so a positive distance
    // raises the value: one unit adds 0.35 * 0.05 = 0.0175, or a quarter of that with Shift.
    float d = -0.35f * distance;
    if (buttons & kShift)
        d *= 0.25f;
    if (!contains(size, point) || !isVisible() || !table || !(flagsOf() & kTableMouseEdit))
        return false;
    const int i = stepUnder(point.x);
    if (i >= 0 && (uint32_t)i < table->count) {
        // Integer tables move by one whole unit per call, however large the distance, and ignore
        // Shift. The result is held between minimum and maximum.
        if (flagsOf() & kTableInteger) {
            const float current = table->getValue((unsigned)i);
            float v = (float)qlTruncInt(distance > 0.0f ? current + 1.0f : current - 1.0f);
            v = std::max(table->minimum, std::min(table->maximum, v));
            table->setValue(i, v);
        } else {
            table->setValueRelative((unsigned)i, clamp01(table->getValueRelative((unsigned)i) - 0.05f * d));
        }
    }
    afterEdit();
    return true;
}

// ----------------------------------------------------------------------------- drawing

int QLTableView::yOfRelative(float v) const
{
    // Turns a relative value into a y coordinate under the vertical zoom, held within the graph.
    // With a height of 100 and zoomY 0.2 the scale is 2: at scrollY 1 the value 0.25 lies 50
    // pixels up and 0.5 reaches the top, while at scrollY 0 it is 0.75 that lies 50 up.
    const float h = (float)((int64_t)graphRect.bottom - graphRect.top);
    const float z = 1.0f + 5.0f * zoomY;
    const float offset = (1.0f - scrollY) * (h - h * z);
    const int p = std::max(0, std::min(qlTruncInt(h), qlTruncInt(h * (z * v) + offset)));
    return graphRect.bottom - p;
}

void QLTableView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    // layoutMark is normally the opposite of the table's layout bit. Finding them equal means the
    // bit has flipped since the last tick, so the mark is flipped as well and the view laid out
    // once.
    if (table && ((flagsOf() & kTableLayoutBit) != 0) == layoutMark) {
        layoutMark = !layoutMark;
        setViewSize(size);
    }
    for (QLControl* c : childControls)
        if (c)
            c->update(context);
    if (table) {
        const int f = flagsOf();
        // The play position is compared with the last one seen, so a table that is not moving
        // causes no redraw.
        if ((f & kTablePlayPos) && table->readPosition != lastPlayPos) {
            lastPlayPos = table->readPosition;
            if (f & kTableRawGraph)
                updateGraphBuffer();
            setDirty(true);
        }
        if (glideSource && *glideSource != lastGlide) {
            if (f & kTableRawGraph)
                updateGraphBuffer();
            setDirty(true);
        }
        const int row = table->getYChange();
        if (row != lastYChange) {
            lastYChange = row;
            setDirty(true);
        }
    }
    QLControl::update(context);
    QLControl::update(context);
    if (table && (flagsOf() & kTableWatchValues) && valueCacheData) {
        bool changed = false;
        // The table may have grown beyond the cache since setTable, so the shorter length counts.
        const uint32_t n = std::min(valueCacheCapacity, table->count);
        for (uint32_t i = 0; i < n; ++i) {
            const float v = table->getValue(i);
            // The loop does not stop at the first difference: the whole copy must be brought up to
            // date, or the remaining differences would cause more redraws on later ticks.
            if (valueCacheData[i] != v) {
                valueCacheData[i] = v;
                changed = true;
            }
        }
        if (changed)
            setDirty(true);
    }
}

void QLTableView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!checkUpdate(updateRect) || !isVisible() || !table)
        return;
    // Just the raw graph can be copied in part. The other paths draw the whole view again.
    if (!(flagsOf() & kTableRawGraph)) {
        draw(context);
        return;
    }
    graphBuffer.blit->draw(context, graphRect, CPoint(0, 0));
    if (firstDraw)
        updateGraphBuffer();
    firstDraw = false;
    // The buffer covers the graph: the part to copy again is measured from its corner.
    CRect r = updateRect;
    r.bound(graphRect);
    graphBuffer.blit->draw(context, r, CPoint(r.left - graphRect.left, r.top - graphRect.top));
}

void QLTableView::draw(CDrawContext* context)
{
    if (!isVisible() || !table)
        return;
    // A busy table is not drawn. The view stays dirty in that case, because the flag is cleared
    // only after drawing.
    if (!aquirelock())
        return;
    // The bar and film strip paths divide by the count, so an empty table has to stop here, and
    // the reading flag must be lowered on the way out.
    if (table->count == 0) {
        releaseLock();
        return;
    }
    // Runs one tick first so that the layout and the stored values match the table before anything
    // is painted.
    if (firstDraw) {
        update(nullptr);
        firstDraw = false;
    }
    const int f = flagsOf();
    if (f & kTableRawGraph)
        drawAntiAliased(context);
    else if (stepBitmap)
        drawFilmStrip(context);
    else
        drawVector(context);
    setDirty(false);
    releaseLock();
}

// r is the distance above the table's minimum. For a table from -1 to 1 the zero line has r = 1
// and range 2, so it lies at half the height.
void QLTableView::drawLevelLine(CDrawContext* context, float r)
{
    const float range = std::fabs(table->maximum - table->minimum);
    if (range == 0.0f)
        return;  // a table without range has no level to mark
    float level = r / range;
    if (level > table->maximum)
        level = table->maximum;
    else if (level < table->minimum)
        level = 0.0f;
    const int y = qlTruncInt((float)graphRect.bottom - level * (float)graphRect.getHeight());
    context->setFrameColor(gridColor);
    context->moveTo(CPoint(graphRect.left, y));
    context->lineTo(CPoint(graphRect.right, y));
}

// Paints from back to front: background, ruler button, level lines, overlay, the table itself,
// grid, ruler, loop mark and play line. Later parts cover earlier ones, so the order matters.
void QLTableView::drawVector(CDrawContext* context)
{
    const int f = flagsOf();
    const CCoord L = graphRect.left, T = graphRect.top, B = graphRect.bottom;
    const CCoord w = graphRect.getWidth();
    if (!(f & kTableNoBackground)) {
        context->setFillColor(backColor);
        if (backgroundBitmap)
            backgroundBitmap->draw(context, size, CPoint(0, 0));
        else
            context->drawRect(CRect(size.left + 1, size.top + 1, size.right, size.bottom), kDrawFilled);
    }
    if (f & kTableRulerButton) {
        context->setFrameColor(gridColor);
        context->drawRect(rulerButtonRect, kDrawStroked);
        const CCoord y = rulerButtonRect.top + (rulerButtonRect.bottom - rulerButtonRect.top) / 2;
        context->moveTo(CPoint(rulerButtonRect.left + 1, y));
        context->lineTo(CPoint(rulerButtonRect.right - 1, y));
    }
    context->setLineWidth(1);
    if (showZeroLine)
        drawLevelLine(context, 0.0f - table->minimum);
    if (showDefaultLine)
        drawLevelLine(context, table->defaultValue - table->minimum);
    if (overlayTable && w > 0) {
        context->setFrameColor(gridColor);
        // The overlay uses its own count but the same zoom and scroll, so both tables show the
        // same share of their length even when their counts differ.
        const float m = (float)overlayTable->count;
        const float k = (float)qlTruncInt((1.0f - zoomX) * m);
        float q = (m - k) * scrollX;
        const float dq = k / (float)w;
        for (CCoord i = 0; i < w; ++i, q += dq) {
            const CPoint p(L + i, yOfRelative(overlayTable->getValueRelative(q)));
            if (i == 0)
                context->moveTo(p);
            else
                context->lineTo(p);
        }
    }
    context->setLineWidth(2);
    context->setFrameColor(barColor);
    // Stays at -1 unless drawCurve finds the play position in the visible part. The line itself
    // waits until the end so that nothing covers it.
    CCoord playColumn = -1;
    bool havePlay = false;
    if (!(f & kTableInterpolate)) {
        drawBars(context);
    } else if (w > 0) {
        drawCurve(context, playColumn);
        havePlay = playColumn >= 0;
    }
    context->setLineWidth(1);
    context->setFrameColor(gridColor);
    if (f & kTableSyncGrid)
        drawSyncGrid(context);
    if (f & kTableRuler)
        drawRuler(context);
    if (f & kTableLoopStrip) {
        context->setFillColor(markColor);
        const float W = (float)loopRect.getWidth(), n = (float)table->count;
        // Scales steps to pixels: with 16 steps on 320 pixels a loop of 4..8 is marked from 80 to
        // 160.
        context->drawRect(CRect(loopRect.left + qlTruncInt(table->loopStart / n * W), loopRect.top,
                                loopRect.left + qlTruncInt(W * table->loopEnd / n), loopRect.bottom),
                          kDrawFilled);
    }
    if (havePlay) {
        context->setFrameColor(markColor);
        context->moveTo(CPoint(playColumn, T + 1));
        context->lineTo(CPoint(playColumn, B - 1));
    }
}

void QLTableView::drawBars(CDrawContext* context)
{
    const int f = flagsOf();
    const int n = (int)table->count;
    const CCoord L = graphRect.left, T = graphRect.top, B = graphRect.bottom;
    const CCoord w = graphRect.getWidth(), h = graphRect.getHeight();
    context->setFrameColor(gridColor);
    context->setLineWidth(1);
    context->setLineStyle((f & kTableDashed) ? kLineOnOffDash : kLineSolid);
    context->setFillColor(barColor);
    // Whole pixels per bar, with the gap left out. For 320 pixels and 16 steps this is 19 with a
    // gap of 1, or 18 with a gap of 2 under the sync grid; the stride is 20 both times.
    const CCoord width = (f & kTableSyncGrid) ? (w + 2 - 2 * n) / n : w / n - 1;
    const CCoord gap = (f & kTableSyncGrid) ? 2 : 1;
    const CCoord stride = width + gap;
    context->setFrameColor(outlineColor);
    const CCoord middle = B - h / 2;
    bool havePrevious = false;
    CCoord previousTop = 0;
    for (int i = 0; i < n; ++i) {
        const CCoord x0 = L + 1 + i * stride, x1 = L + 2 + width + i * stride;
        const float v = table->getValueRelative((unsigned)i);
        // The step being played keeps the bar colour and the others take the mark colour. The
        // comparison is exact, so a position between two steps highlights none.
        if (f & kTablePlayPos)
            context->setFillColor(table->readPosition == (float)i ? barColor : markColor);
        const CCoord bh = qlTruncInt((float)(h - 1) * v);
        if (f & kTableBipolar) {
            // A bipolar bar reaches from the middle line to its value. Above the middle its top
            // and bottom come out swapped, which is why the rectangle is repaired before it is
            // drawn.
            CRect r(x0, middle, x1, B - bh);
            repairRect(r);
            context->drawRect(r, kDrawFilled);
            continue;
        }
        if (bh != 0) {
            if (barBitmap) {
                CRect r(x0, B - bh, x1 - 1, B);
                repairRect(r);
                if (f & kTableTransparentBars)
                    barBitmap->drawTransparent(context, r, CPoint(0, 0));
                else
                    barBitmap->draw(context, r, CPoint(0, 0));
            } else {
                context->drawRect(CRect(x0, B - bh, x1, B), kDrawFilled);
            }
        }
        // Joins the tops of neighbouring bars with an upright line at the left edge of the later
        // one. A bar of height 0 is not painted but still counts as a neighbour.
        if (havePrevious && (f & kTableConnectSteps)) {
            context->moveTo(CPoint(x0, previousTop));
            context->lineTo(CPoint(x0, B - bh));
        }
        havePrevious = true;
        previousTop = B - bh;
    }
    if (f & kTableStepGrid) {
        context->setFrameColor(gridColor);
        for (int k = 0; k < n; ++k) {
            const CCoord x = L + 1 + width + k * stride;
            context->moveTo(CPoint(x, T + 1));
            context->lineTo(CPoint(x, B));
        }
    }
    // Puts the line style back, as the dashes would otherwise carry over into the grid and ruler
    // drawn next.
    context->setLineStyle(kLineSolid);
}

void QLTableView::drawCurve(CDrawContext* context, CCoord& playColumn)
{
    const int f = flagsOf();
    const CCoord L = graphRect.left, B = graphRect.bottom, w = graphRect.getWidth();
    const float m = (float)table->count;
    const float k = (float)qlTruncInt((1.0f - zoomX) * m);
    float q = (m - k) * scrollX;
    // One table position per pixel column: 64 steps at zoomX 0.5 show 32 over 320 pixels, so dq is
    // 0.1.
    const float dq = k / (float)w;
    for (CCoord i = 0; i < w; ++i, q += dq) {
        const CPoint p(L + i, yOfRelative(table->getValueRelative(q)));
        if (i == 0)
            context->moveTo(p);
        else
            context->lineTo(p);
        // Several columns can lie within dq of the play position, and the last of them is kept.
        // When the position is scrolled out of view playColumn stays as it came in.
        if ((f & kTablePlayPos) && std::fabs(table->readPosition - q) <= dq)
            playColumn = L + i;
        // Drops a line to the bottom edge in each column and then returns to the curve, so that
        // the next segment starts from the curve and not from the bottom.
        if (f & kTableCurveFill) {
            context->lineTo(CPoint(L + i, B));
            context->moveTo(p);
        }
    }
}

void QLTableView::drawSyncGrid(CDrawContext* context)
{
    const CCoord L = graphRect.left, T = graphRect.top, R = graphRect.right, B = graphRect.bottom;
    const float w = (float)graphRect.getWidth();
    // V is the number of beats visible and F the first of them.
    const float V = (1.0f - zoomX) * table->beats;
    if (!(V > 0.0f) || !(w > 0.0f))
        return;  // nothing visible to divide
    const float F = (table->beats - V) * scrollX;
    const double* sync = getSyncValues();
    // The finest of the straight lengths 1/64 .. 1/1 whose lines lie 16 pixels apart.
    float g = (float)sync[0];
    for (int entry = 7; entry >= 1; --entry)
        if ((float)sync[entry] / V * w >= 16.0f) {
            g = (float)sync[entry];
            break;
        }
    float s = g / V * w;
    const float ratio = F / g;
    // Finds the first line to the right of the edge. With F = 5 and lines every 2 beats the ratio
    // is 2.5, so beat 6 lies half a spacing in. When F falls exactly on a line, the first one
    // drawn is a full spacing in.
    float x = (float)L + (1.0f - (ratio - std::trunc(ratio))) * s;
    // A spacing of 0 would keep both loops from ending. Doubling then thins the lines until they
    // are at least 8 pixels apart: 3 becomes 6 and then 12.
    if (s <= 0.0f)
        s = 1.0f;
    while (s < 8.0f)
        s *= 2.0f;
    for (; x < (float)R; x += s) {
        const CCoord xi = qlTruncInt(x);
        context->moveTo(CPoint(xi, T));
        context->lineTo(CPoint(xi, B));
    }
}

void QLTableView::drawRuler(CDrawContext* context)
{
    context->setFillColor(*QLLIB::getQLColor(kQLCol10));
    context->drawRect(rulerRect, kDrawFilled);
    const float w = (float)graphRect.getWidth();
    const float V = (1.0f - zoomX) * table->beats;
    if (V > 0.0f && w > 0.0f) {
        const float F = (table->beats - V) * scrollX;
        const float P = (1.0f / V) * w;
        int b = qlTruncInt(F);
        // Starts at the beat that is partly hidden at the left. With F = 5.25 and P = 40, b is 5
        // and x lies 10 pixels before the edge.
        float x = (float)graphRect.left + (1.0f - (F - (float)b)) * P - P;
        context->setFont(font, fontSize);
        char text[32];
        for (; x < (float)graphRect.right; x += P, ++b) {
            CRect label(qlTruncInt(x) - 3, rulerRect.top, qlTruncInt(x) + 16, rulerRect.bottom);
            // A label that sticks out on the left is pushed back in, unless more than 14 of its 19
            // pixels are hidden, in which case it is dropped. Beat 5 from the example above sticks
            // out by 13 and is moved right by 13.
            const CCoord d = rulerRect.left - label.left;
            if (d > 14)
                continue;
            if (d > 0)
                label.offset(d, 0);
            if (label.right > rulerRect.right)
                label.offset(rulerRect.right - label.right, 0);
            // Four beats make a bar and both are numbered from 1. Beat 4 is labelled 2; beat 5 is
            // 2.2 when beats are over 30 pixels wide, just 2 in grey when over 20, and is left out
            // below that.
            if (b % 4 == 0) {
                context->setFontColor(kBlackCColor);
                std::snprintf(text, sizeof text, "%d", b / 4 + 1);
            } else if (P > 20.0f) {
                context->setFontColor(CColor{25, 25, 25, 0});
                if (P > 30.0f)
                    std::snprintf(text, sizeof text, "%d.%d", b / 4 + 1, b - 4 * (b / 4) + 1);
                else
                    std::snprintf(text, sizeof text, "%d", b - 4 * (b / 4) + 1);
            } else {
                continue;
            }
            context->drawString(text, label, false, kLeftText);
        }
    }
    context->setFrameColor(kBlackCColor);
    context->drawRect(rulerRect, kDrawStroked);
}

void QLTableView::drawFilmStrip(CDrawContext* context)
{
    const int f = flagsOf();
    const uint32_t n = table->count;
    // All cells have the same whole width, so a remainder stays free at the right: 200 pixels for
    // 16 steps gives cells of 12 and leaves 8.
    const CCoord c = (CCoord)((uint32_t)size.getWidth() / n);
    const CCoord H = size.getHeight();
    const CCoord B = graphRect.bottom, h = graphRect.getHeight();
    context->setFrameColor(outlineColor);
    const float range = std::fabs(table->maximum - table->minimum);
    const bool integer = range > 1.0f && (f & kTableInteger);
    int previousTop = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const float v = table->getValueRelative(i);
        // An integer table uses its distance from the minimum directly as the picture number.
        // Other tables spread their relative value over the strip: 0.5 with 32 frames gives 15.
        const int frameIndex = integer ? qlTruncInt(table->getValue(i) - table->minimum)
                                       : qlTruncInt(v * (float)(stripFrames - 1));
        const CRect cell(size.left + (CCoord)i * c, size.top, size.left + (CCoord)(i + 1) * c, size.bottom);
        // The frames lie one below another, each as high as the view. The product is formed in 64
        // bits and limited before it becomes a coordinate.
        const CPoint offset(0, (CCoord)clampCoord((int64_t)frameIndex * H));
        if (getTransparency())
            stepBitmap->drawTransparent(context, cell, offset);
        else
            stepBitmap->draw(context, cell, offset);
        const int t = qlTruncInt(v * (float)(h - 1));
        if (!integer && (f & kTableConnectSteps) && i > 0) {
            const CCoord x = cell.left - 1;
            CCoord a = B - previousTop;
            // Keeps the line's start off the bottom edge when the previous step was at 0.
            if (a >= B)
                a = B - 1;
            const CCoord u = B - t;
            // The line joins two steps at the border between their cells. Equal heights need none,
            // so neither branch handles them.
            if (a < u) {
                context->moveTo(CPoint(x, a + 1));
                context->lineTo(CPoint(x, u + 1));
            } else if (a > u) {
                context->moveTo(CPoint(x, u));
                context->lineTo(CPoint(x, a + 2));
            }
        }
        previousTop = t;
    }
    // For integer tables the connecting lines take their heights from levelMap instead of
    // computing them from the value, and are drawn in a second pass over the finished cells.
    if (integer && levelMap && (f & kTableConnectSteps) && n && range <= (float)levelMap->count) {
        auto heightOf = [this](uint32_t i) {
            const int index = qlTruncInt(table->getValue(i) - table->minimum);
            // Values outside the map have no height of their own.
            return (index >= 0 && (uint32_t)index < levelMap->count) ? levelMap->heights[index] : 0;
        };
        for (uint32_t i = 1; i < n; ++i) {
            const CCoord x = size.left - 1 + (CCoord)i * c;
            context->moveTo(CPoint(x, B + 1 - heightOf(i - 1)));
            context->lineTo(CPoint(x, B + 1 - heightOf(i)));
        }
    }
}
