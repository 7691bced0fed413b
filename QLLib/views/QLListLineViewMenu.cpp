/*
 * Shows a grid of entries over a list line and hands the chosen one to the owning view. getRect
 * gives the cell geometry that hit testing and highlighting share, relative to the menu's corner.
 * A choice is set as the control's value before the owner is called, since the owner reads it from
 * there. Closing goes through looseFocus, which resets the owner's state and takes the menu out of
 * the frame.
 */
#include "QLLib/views/QLListLineViewMenu.h"

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/models/QLListLine.h"
#include "QLLib/views/QLListLineView.h"

namespace {

bool contains(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

QLListLineViewMenu::QLListLineViewMenu(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr)
{
}

QLListLineViewMenu::~QLListLineViewMenu() = default;

unsigned int QLListLineViewMenu::getRect(CRect& r, unsigned int index) const
{
    // A grid without columns has no entries: every index lands in column 0 of row 0.
    const uint32_t row = columns ? index / columns : 0u;
    // With four columns, index 6 is row 1, column 2; cells of 20 by 10 from a grid corner at 5, 5
    // put it at 45, 15 to 65, 25.
    const uint32_t column = columns ? index - row * columns : 0u;
    const int64_t x = gridLeft + (int64_t)column * cellWidth;
    const int64_t y = gridTop + (int64_t)row * cellHeight;
    r = CRect(clampCoord(x), clampCoord(y), clampCoord(x + cellWidth), clampCoord(y + cellHeight));
    repairRect(r);
    return column;
}

int QLListLineViewMenu::entryAt(const CPoint& relative) const
{
    const uint64_t entries = (uint64_t)columns * rows;
    // The limit keeps the index within int. On an edge shared by two cells the lower index is
    // returned.
    for (uint64_t i = 0; i < entries && i < 0x7fffffff; ++i) {
        CRect r;
        getRect(r, (unsigned)i);
        if (contains(r, relative))
            return (int)i;
    }
    return -1;
}

void QLListLineViewMenu::reportEntries(const CPoint& where, const CPoint& origin)
{
    const CPoint relative(where.x - origin.x, where.y - origin.y);
    const uint64_t entries = (uint64_t)columns * rows;
    // The loop goes on after a hit: a point on a shared edge reports each cell touching it in
    // rising order, so the owner keeps the last one.
    for (uint64_t i = 0; i < entries && i < 0x7fffffff; ++i) {
        CRect r;
        getRect(r, (unsigned)i);
        if (!contains(r, relative))
            continue;
        setValue((float)i);
        if (owner)
            owner->valueChanged(this);
    }
}

CMouseEventResult QLListLineViewMenu::onMouseDown(CPoint& where, const long&)
{
    const CRect& area = getMouseableArea();
    if (contains(area, where))
        reportEntries(where, CPoint(area.left, area.top));
    // A press closes the menu in either case; outside the area it does so without a choice.
    looseFocus(nullptr);
    return kMouseEventHandled;
}

CMouseEventResult QLListLineViewMenu::onMouseUp(CPoint& where, const long&)
{
    // A release outside leaves the menu open, while one inside chooses and closes.
    if (contains(getMouseableArea(), where)) {
        reportEntries(where, CPoint(size.left, size.top));
        looseFocus(nullptr);
    }
    return kMouseEventHandled;
}

void QLListLineViewMenu::looseFocus(CDrawContext* context)
{
    setDirty(true);
    if (owner) {
        owner->menuOpen = 0;
        owner->frameRefreshPending = 1;
        if (frame)
            owner->hideCountdown = frame->infoHideDelay;
    }
    // The false keeps the frame from releasing the menu, which belongs to the owning view and is
    // opened again later.
    if (frame)
        frame->removeView(this, false);
    QLControl::looseFocus(context);
}

void QLListLineViewMenu::update(CDrawContext*)
{
    CPoint p;
    if (!frame || !frame->getCurrentMouseLocation(p))
        return;
    const int entry = entryAt(CPoint(p.x - size.left, p.y - size.top));
    // Off the grid the last highlight stays, and a resting pointer causes no repaint.
    if (entry >= 0 && entry != hoverEntry) {
        hoverEntry = entry;
        setDirty(true);
    }
}

void QLListLineViewMenu::drawEntry(CDrawContext* context, CBitmap* bitmap, int entry)
{
    CRect r;
    getRect(r, (unsigned)entry);
    // The source is taken before the offset: the highlight pictures are laid out like the whole
    // menu, so a cell is cut from its own place in them.
    const CPoint source(r.left, r.top);
    r.offset(size.left, size.top);
    bitmap->draw(context, r, source);
}

void QLListLineViewMenu::draw(CDrawContext* context)
{
    if (!isVisible() || !menuBitmap)
        return;
    menuBitmap->draw(context, size, CPoint(0, 0));
    if (selectedBitmap && listLine && step >= 0 && (uint32_t)step < listLine->steps) {
        int k = qlTruncInt(listLine->getEditValues()[step]);
        // An empty step becomes -1 here and gets no highlight.
        if (zeroIsEmpty)
            k -= 1;
        if (k >= 0)
            drawEntry(context, selectedBitmap, k);
    }
    if (hoverBitmap && hoverEntry >= 0)
        drawEntry(context, hoverBitmap, hoverEntry);
}
