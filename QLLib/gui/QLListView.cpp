/*
 * Shows rows of text, turns mouse and wheel input into a selection or a scroll position, and
 * caches the drawn result in an off-screen picture. The body keeps its scroll position as a
 * fraction of the rows that do not fit, and derives the first visible row from it when drawing or
 * handling the mouse. A picked row travels as the body's value to the list's valueChanged, which
 * stores it and tells the outer listener. Anything that alters the look must set the list's redraw
 * as well as the dirty flag, or the old picture is copied again.
 */
#include "QLLib/gui/QLListView.h"

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLScrollbar.h"

// QLListViewDetail

QLListViewDetail::QLListViewDetail(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr), visibleRows(size.getHeight() / 16)
{
}

// Counts whole rows, so a height of 100 with rows of 16 gives 6. A height of zero gives no visible
// rows and also turns off drawing, clicks and scrolling, which test rowHeight before dividing by
// it.
void QLListViewDetail::setEntryHeight(unsigned int height)
{
    rowHeight = (int32_t)height;
    visibleRows = height ? (int32_t)((unsigned)size.getHeight() / height) : 0;
}

// The result counts from the top of the view; the scroll position is not added, so firstVisible()
// is still needed to get an entry index.
int QLListViewDetail::ypixtoindex(int y) const
{
    return rowHeight ? (y - size.top) / rowHeight : 0;
}

int QLListViewDetail::firstVisible() const
{
    int n = (int)entries.size();
    if (n <= visibleRows)
        return 0;
    // With 30 entries, 10 visible rows and a position of 0.5, the first row is 20 * 0.5 = 10.
    return qlPixels((float)(n - visibleRows) * scrollPosition);
}

float QLListViewDetail::absToRel(int index) const
{
    int n = (int)entries.size();
    if (n == visibleRows)
        return 0.0f;
    // The small addition keeps the later truncation from landing one row short. For index 7 with
    // 30 entries and 10 visible rows, 7 / 20 + 0.0001 = 0.3501, and 0.3501 * 20 = 7.002 comes back
    // as 7.
    return (float)((double)index / (double)(n - visibleRows) + 0.0001);
}

int QLListViewDetail::relToAbs(float position) const
{
    return qlPixels((float)((int)entries.size() - visibleRows) * position);
}

int QLListViewDetail::getVirtualHeight()
{
    return (int)entries.size() * rowHeight;
}

bool QLListViewDetail::takesMouse() const
{
    return isVisible() && getMouseEnabled();
}

// The list copies its stored picture while redraw is 0, so marking just the body dirty would not
// show the new rows.
void QLListViewDetail::changed()
{
    if (list)
        list->redraw = 1;
    setDirty(true);
}

// Needs a positive rowHeight and content at least as high as the view; both callers check this
// first.
void QLListViewDetail::scrollToRow(float first, bool clampLow)
{
    int n = (int)entries.size();
    int row = qlPixels(first);
    if (row < 0)
        row = 0;
    // Stops the scroll where the last entry reaches the bottom. With 30 rows of 16 in a height of
    // 160, last is 30 - 10 = 20, so a request for row 25 becomes 20; its position of 1.0001 is
    // then cut to 1.
    float last = (float)n - (float)size.getHeight() / (float)rowHeight;
    if ((float)row > last)
        row = qlTruncInt(last);
    // Nothing is left to scroll here, and the division below would be by zero.
    if (n == visibleRows) {
        scrollPosition = 0.0f;
        return;
    }
    float p = (float)((double)row / (double)(n - visibleRows) + 0.0001);
    if (p > 1.0f)
        p = 1.0f;
    if (clampLow && p < 0.0f)
        p = 0.0f;
    scrollPosition = p;
}

CMouseEventResult QLListViewDetail::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    const CRect& area = getMouseableArea();
    if (!takesMouse() || !area.pointInsideInclusive(where) || rowHeight <= 0)
        return kMouseEventNotHandled;
    // A row within the view, not an entry index: onMouseMoved measures the drag from it and
    // onMouseUp compares the release with it.
    pressedRow = (where.y - size.top) / rowHeight;
    listFlags |= kFlagPressed;
    listFlags &= ~(uint32_t)kFlagDragged;
    // With this flag the row is reported at once, and a release on the same row without a drag
    // reports it again.
    if (listFlags & kFlagReportOnPress) {
        setValue((float)(firstVisible() + pressedRow));
        if (listener)
            listener->valueChanged(this);
    }
    return kMouseEventHandled;
}

CMouseEventResult QLListViewDetail::onMouseMoved(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!takesMouse() || !(listFlags & (kFlagTrackMoves | kFlagPressed)) || rowHeight <= 0)
        return kMouseEventHandled;
    int r = (where.y - size.top) / rowHeight;
    int n = (int)entries.size();
    if (r == pressedRow || n * rowHeight < size.getHeight())
        return kMouseEventHandled;
    // Set once the pointer reaches another row, so that the release ends a scroll and does not
    // pick an entry.
    listFlags |= kFlagDragged;
    // The rows follow the pointer: dragging from row 5 up to row 3 raises the first row by 2.
    // pressedRow then moves along, so the next event adds just its own distance.
    int first = firstVisible() + (pressedRow - r);
    pressedRow = r;
    scrollToRow((float)first, true);
    changed();
    return kMouseEventHandled;
}

CMouseEventResult QLListViewDetail::onMouseUp(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!isVisible() || !(listFlags & kFlagPressed) || !getMouseEnabled() || rowHeight <= 0)
        return kMouseEventHandled;
    if (!(listFlags & kFlagDragged)) {
        int r = (where.y - size.top) / rowHeight;
        // When the content is shorter than the view, moves never set kFlagDragged, so this
        // comparison is what rejects a release on another row.
        if (r == pressedRow) {
            setValue((float)(firstVisible() + r));
            if (listener)
                listener->valueChanged(this);
        }
        listFlags &= ~(uint32_t)kFlagPressed;
    }
    return kMouseEventHandled;
}

bool QLListViewDetail::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    (void)where;
    if (!isVisible())
        return false;
    int n = (int)entries.size();
    // A list too short to scroll still consumes the wheel event.
    if (n * rowHeight < size.getHeight() || rowHeight <= 0)
        return true;
    float step = (buttons & kControl) ? 20.0f : 1.0f;
    // A positive distance goes towards the start. From row 10, a distance of 1 leads to row 9;
    // with Control it asks for -10, which scrollToRow raises to 0.
    scrollToRow((float)firstVisible() - distance * step, false);
    changed();
    return true;
}

void QLListViewDetail::draw(CDrawContext* context)
{
    if (!isVisible() || rowHeight <= 0)
        return;
    // The off-screen picture starts at 0, 0, while size keeps the place in the frame that the
    // mouse code needs.
    CRect area = (listFlags & kFlagAtOrigin) ? CRect(0, 0, size.getWidth(), size.getHeight()) : size;
    const int n = (int)entries.size();
    const int f = firstVisible();
    // Fixed rows may run past the last entry; those rows reach the entry drawer as "empty" and are
    // left blank without one.
    const int end = (listFlags & kFlagFixedRows) ? f + visibleRows : n;
    if (f >= end)
        return;
    CRect row(area.left, area.top, area.right, area.top + rowHeight);
    // A row that would be cut off at the bottom is not drawn.
    for (int i = f; i < end && row.bottom <= area.bottom; ++i, row.offset(0, rowHeight)) {
        const bool beyond = i >= n;
        if (entryDraw) {
            // A row can be first and last at once, giving 3. Last also marks the final row that
            // fits, even when more entries follow.
            int state = i == f ? kQLStateFirst : 0;
            if (i == end - 1 || row.bottom + rowHeight > area.bottom)
                state |= kQLStateLast;
            if (beyond)
                state |= kQLStateEmpty;
            // The drawer receives a reference it may change; the copy protects the rectangle that
            // the loop steps along.
            CRect copy = row;
            entryDraw(context, copy, beyond ? "empty" : entries[(size_t)i].c_str(), i, (QLState)state,
                      entryDrawData);
        } else if (!beyond) {
            if (pictureFont) {
                pictureFont->draw(context, row, entries[(size_t)i].c_str(), 0, false, true);
            } else {
                context->setFont(font, fontSize, -1);
                context->setFontColor(textColor);
                context->drawString(entries[(size_t)i].c_str(), row, false, kCenterText);
            }
        }
    }
}

// QLListView

QLListView::QLListView(CRect size, CControlListener* listener, int tag, QLFrame* frame, bool noScrollBar)
    : QLViewContainer(size, listener, tag, frame)
{
    const int w = size.getWidth();
    const int h = size.getHeight();
    if (!noScrollBar) {
        // Tags 0 for the body and 1 for the bar are how valueChanged tells them apart. The body
        // has to exist first, since the bar is built on its scroll position.
        detail = new QLListViewDetail(CRect(0, 0, w - 20, h), this, 0, frame);
        scrollBar = new QLScrollbarX(CRect(0, 0, 20, h), this, 1, frame, detail->scrollPosition,
                                     detail->scrollPosition);
        scrollBar->fillColor = *QLLIB::getQLColor(kQLCol10);
        scrollBar->textColor = *QLLIB::getQLColor(kQLCol10);
        scrollBar->scrolledView = detail;
        addControl(scrollBar, w - 20, 0);
    } else {
        detail = new QLListViewDetail(CRect(0, 0, w, h), this, 0, frame);
    }
    addControl(detail, 0, 0);
    detail->list = this;
    detail->listFlags |= QLListViewDetail::kFlagAtOrigin;
}

QLListView::~QLListView()
{
    if (offscreen)
        offscreen->forget();
}

void QLListView::valueChanged(CControl* control)
{
    redraw = 1;
    // Scrolling just redraws; a value from the body is a selection and is passed on to the outer
    // listener.
    if (control->getTag() == 0) {
        selected = qlTruncInt(detail->getValue());
        if (listener)
            listener->valueChanged(this);
    }
    setDirty(true);
}

void QLListView::setupScrollBar(unsigned int width, CBitmap* top, CBitmap* middle, CBitmap* bottom)
{
    if (!scrollBar)
        return;
    scrollBar->thumbTopBitmap = top;
    scrollBar->thumbMiddleBitmap = middle;
    scrollBar->thumbBottomBitmap = bottom;
    scrollBar->setViewAndMouseSize(CRect(size.right - (int)width, size.top, size.right, size.bottom));
    detail->setViewAndMouseSize(CRect(size.left, size.top, size.right - (int)width, size.bottom));
    redraw = 1;
}

// Compares the entry count with the visible rows, so it has to run after either changes. With 10
// visible rows the bar appears at the 11th entry.
void QLListView::checkScrollbarVisibility()
{
    if (!scrollBar)
        return;
    bool needed = (unsigned)detail->visibleRows < (unsigned)detail->entries.size();
    if (scrollBar->isVisible() == needed)
        return;
    scrollBar->setVisible(needed);
    if (needed) {
        detail->setViewAndMouseSize(
            CRect(size.left, size.top, size.right - scrollBar->getViewSize().getWidth(), size.bottom));
    } else {
        // Without a bar the list starts at the top again and the body takes the full width.
        detail->scrollPosition = 0.0f;
        detail->setViewAndMouseSize(size);
    }
    redraw = 1;
    setDirty(true);
}

void QLListView::moveScrollToSelected()
{
    if (!scrollBar || !scrollBar->isVisible())
        return;
    const unsigned f = (unsigned)detail->firstVisible();
    const unsigned s = (unsigned)selected;
    // A selection already in view leaves the scroll position alone.
    if (f <= s && s < f + (unsigned)detail->visibleRows)
        return;
    int n = (int)detail->entries.size();
    float p = 0.0f;
    // Makes the selected row the first one: with 30 entries and 10 visible, row 12 gives 0.6001.
    // Row 25 gives 1.2501, cut to 1 below, which shows the last page from row 20.
    if (n != detail->visibleRows)
        p = (float)((double)selected / (double)(n - detail->visibleRows) + 0.0001);
    if (p > 1.0f)
        p = 1.0f;
    detail->scrollPosition = p;
    redraw = 1;
    setDirty(true);
}

void QLListView::drawList(CDrawContext* context)
{
    detail->draw(context);
    if (!scrollBar || !scrollBar->isVisible())
        return;
    const int w = size.getWidth();
    const int h = size.getHeight();
    if (trackBitmap)
        trackBitmap->draw(context, CRect(w - trackOffset, 0, w - trackOffset + trackBitmap->getWidth(), h),
                          CPoint(0, 0));
    // The bar draws in the picture's coordinates for the time of its drawing.
    const CRect kept = scrollBar->getViewSize();
    // With the list at x = 100, a bar at 280 to 300 is drawn at 180 to 200. The qualified call
    // bypasses any override of setViewSize, and the kept rectangle must be restored because it
    // places the bar in the frame.
    scrollBar->CView::setViewSize(
        CRect(kept.left - size.left, 0, kept.right - size.left, kept.getHeight()), false);
    scrollBar->draw(context);
    scrollBar->CView::setViewSize(kept, false);
}

// Renders into the picture when needed; false when there is no picture to copy.
bool QLListView::render()
{
    const int w = size.getWidth();
    const int h = size.getHeight();
    // A changed size is noticed only when redraw is set too, as this return comes before the size
    // check.
    if (offscreen && !redraw)
        return offscreen->getPixels() != nullptr;
    if (!offscreen || offscreen->getWidth() != w || offscreen->getHeight() != h) {
        if (offscreen)
            offscreen->forget();
        offscreen = new COffscreenContext(getFrame(), w, h, fillColor);
    }
    // redraw stays set on this path, so the next draw tries again.
    if (!offscreen->getPixels())
        return false;
    CBitmap* bg = getBackground();
    // The whole picture is covered first, since rows drawn earlier would otherwise show through
    // where the new ones leave gaps.
    if ((flags & kDrawBitmap) && bg) {
        bg->draw(offscreen, CRect(0, 0, w, h), CPoint(0, 0));
    } else {
        offscreen->setFillColor(fillColor);
        offscreen->drawRect(CRect(0, 0, w, h), kDrawFilled);
    }
    drawList(offscreen);
    redraw = 0;
    return true;
}

void QLListView::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (render())
        offscreen->copyFrom(context, size, CPoint(0, 0));
    setDirty(false);
}

void QLListView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isVisible())
        return;
    if (!render())
        return;
    CRect part = updateRect;
    part.bound(size);
    if (part.isEmpty())
        return;
    // The source point is relative to the list: for a list at x = 100, a part starting at 130 is
    // read from x = 30.
    offscreen->copyFrom(context, part, CPoint(part.left - size.left, part.top - size.top));
    setDirty(false);
}
