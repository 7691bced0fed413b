/*
 * Draws one column per step and turns mouse input into edits of the table's arrays, which are
 * written in place. Every path first asks steps(), which is 0 unless the edit row exists, so the
 * code after that test may index the glide flags. A press picks the column and the kind of drag,
 * moves carry it on while mouseHeld is set, and the release ends it; painted, toggledAtDown and
 * valueDrag pass the state between the three handlers. Changes made elsewhere are noticed by
 * polling in update().
 */
#include "QLLib/views/QLGlideTableView.h"

#include <cstdlib>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/models/QLGlideTable.h"

// The table, both pictures and graphHeight are set from outside afterwards; until the table and
// the marker picture are there, draw() returns at once and presses are not handled.
QLGlideTableView::QLGlideTableView(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr)
{
}

QLGlideTableView::~QLGlideTableView() = default;

uint32_t QLGlideTableView::steps() const
{
    // A table whose edit row does not exist has no steps to show or edit.
    return (table && editGlides()) ? table->columns : 0u;
}

// Whole pixels only: a width of 200 with 16 steps gives 12, and the 8 pixels left over at the
// right belong to no column.
uint32_t QLGlideTableView::columnWidth() const
{
    const uint32_t n = steps();
    return n ? (uint32_t)(size.right - size.left) / n : 0u;
}

float* QLGlideTableView::rowValues(uint32_t row) const
{
    return (table && table->values && row < table->rows) ? table->values[row] : nullptr;
}

int* QLGlideTableView::editGlides() const
{
    return (table && table->glides && table->values && table->editRow < table->rows) ? table->glides[table->editRow]
                                                                                      : nullptr;
}

// Both edges of a column count as inside and the first match wins, so a shared border goes to the
// left column. Returns -1 in the leftover pixels.
int QLGlideTableView::columnAt(int x) const
{
    const int64_t w = columnWidth();
    const uint32_t n = steps();
    for (uint32_t k = 0; k < n; ++k)
        if (x >= size.left + (int64_t)k * w && x <= size.left + (int64_t)(k + 1) * w)
            return (int)k;
    return -1;
}

// Fraction of the way down the graph, clamped to 0 to 1; mouseValue() inverts it. With top 20 and
// graphHeight 100, y 45 gives 0.25, hence a value of 0.75.
float QLGlideTableView::pixToY(unsigned int y) const
{
    const int64_t top = size.top, yy = (int64_t)(int)y;
    if (yy > top + graphHeight)
        return 1.0f;
    if (yy < top || graphHeight == 0)
        return 0.0f;
    return (float)(yy - top) / (float)graphHeight;
}

int QLGlideTableView::yToPix(float f) const
{
    return size.top + qlTruncInt((float)graphHeight * f);
}

unsigned int QLGlideTableView::xToPix(unsigned int k) const
{
    return (unsigned)size.left + k * columnWidth();
}

unsigned int QLGlideTableView::pixToX(unsigned int x) const
{
    const uint32_t w = columnWidth(), n = steps();
    // The width is also 0 when there are no steps, so this keeps both the division and n - 1 below
    // valid.
    if (w == 0)
        return 0;
    const uint32_t k = (x - (uint32_t)size.left) / w;
    return k >= n ? n - 1 : k;
}

float QLGlideTableView::mouseValue(int y) const
{
    return 1.0f - pixToY((unsigned)y);
}

// Callers must have seen steps() > 0, since the flag row is not checked here.
void QLGlideTableView::toggle(uint32_t k)
{
    int& g = editGlides()[k];
    g = g == 1 ? 0 : 1;
}

void QLGlideTableView::valueChanged(CControl*)
{
    setDirty(true);
}

void QLGlideTableView::draw(CDrawContext* context)
{
    if (!isVisible() || !markerBitmap || !table)
        return;
    context->setFrameColor(kWhiteCColor);
    const uint32_t n = steps();
    // Heights come from the play row but flags from the edit row; steps() vouches for the latter
    // alone, hence the separate null test.
    const float* values = rowValues(table->playRow);
    if (n == 0 || !values)
        return;
    const int* glides = editGlides();
    const CCoord w = (CCoord)columnWidth(), h = (CCoord)graphHeight;
    for (uint32_t i = 0; i < n; ++i) {
        const CCoord x0 = size.left + (CCoord)i * w, x1 = x0 + w;
        // The last step takes the first one as its neighbour, so the curve wraps around.
        const CCoord ya = yToPix(1.0f - values[i]), yb = yToPix(1.0f - values[(i + 1) % n]);
        if (glides[i] == 0) {
            if (lineBitmap) {
                lineBitmap->draw(context, CRect(x0, ya - 1, x1, ya), CPoint(0, h - 1));
                CRect link(x1, ya, x1 + 1, ya);
                if (ya < yb)
                    link = CRect(x1, ya - 1, x1 + 1, yb);
                else if (ya > yb)
                    link = CRect(x1, yb, x1 + 1, ya);
                // A full drop from 1 to 0 spans ya - 1 to top + h, which is h + 1 rows; one is cut
                // to fit the graph height.
                if (link.bottom - link.top > h)
                    link.bottom -= 1;
                lineBitmap->draw(context, link, CPoint(0, 2 * h * (h + 1)));
            } else {
                context->moveTo(CPoint(x0, ya));
                context->lineTo(CPoint(x1, ya));
            }
            continue;
        }
        if (lineBitmap) {
            // The height difference selects the slope's place in the line picture. With h 100 and
            // d 30, a rise reads from row 31 * 99 = 3069 and a fall from 10100 + 2970 = 13070.
            const CCoord d = std::abs(ya - yb);
            if (ya > yb)
                lineBitmap->draw(context, CRect(x0, d <= 3 ? yb - 1 : yb, x1, ya + 1), CPoint(0, (d + 1) * (h - 1)));
            else if (ya < yb)
                lineBitmap->draw(context, CRect(x0, ya, x1, yb), CPoint(0, h * (h + 1) + d * (h - 1)));
            else
                lineBitmap->draw(context, CRect(x0, ya - 1, x1, ya), CPoint(0, h - 1));
        } else {
            context->moveTo(CPoint(x0, ya));
            context->lineTo(CPoint(x1, yb));
        }
        markerBitmap->draw(context, CRect(x0, size.top + h, x1, size.bottom), CPoint(0, 0));
    }
}

CMouseEventResult QLGlideTableView::onMouseDown(CPoint& where, const long& buttons)
{
    const bool inside = where.x >= size.left && where.x <= size.right && where.y >= size.top && where.y <= size.bottom;
    if (!inside || !isVisible() || !table || !markerBitmap)
        return kMouseEventNotHandled;
    painted = 0;
    valueDrag = 0;
    if (steps() == 0)
        return kMouseEventHandled;
    const int k = columnAt(where.x);
    if (k < 0)
        return kMouseEventHandled;
    int* glides = editGlides();
    // The row exactly at top + graphHeight still counts as graph, which makes the value 0
    // reachable.
    if ((int64_t)where.y > (int64_t)size.top + graphHeight) {
        showInfo();
        if ((buttons & kRButton) && (buttons & kShift) && menu) {
            menu->setVisible(true);
            menu->setAdditionalID((unsigned)getTag());
            menu->setAdditionalIDOffset((unsigned)k);
            CPoint at = where;
            menu->showModal(kModalCloseOnClickOutside, &at, (int)getTag(), nullptr);
            // Leaves before mouseHeld is set, so this press starts no drag.
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        if (buttons & kRButton) {
            paintFlag = 0.0f;
            painted = 1;
            glides[k] = 0;
        } else {
            toggledAtDown = 1;
            toggle((uint32_t)k);
            // The state just toggled to becomes the brush: a flag switched from 0 to 1 makes the
            // drag paint 1.
            paintFlag = (float)glides[k];
        }
    } else {
        valueDrag = 1;
        rowValues(table->editRow)[k] = mouseValue(where.y);
        if (buttons & kShift)
            glides[k] = 1;
    }
    anchorColumn = k;
    mouseHeld = 1;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLGlideTableView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!mouseHeld || steps() == 0)
        return kMouseEventHandled;
    const int64_t w = columnWidth();
    int k = -1;
    for (uint32_t c = 0; c < steps() && k < 0; ++c)
        if (where.x >= size.left + (int64_t)c * w && where.x <= size.left + (int64_t)(c + 1) * w)
            k = (int)c;
    if (k < 0)
        return kMouseEventHandled;
    int* glides = editGlides();
    // A drag begun in the graph keeps setting values even over the strip, where mouseValue()
    // clamps to 0.
    if ((uint32_t)where.y > (uint32_t)size.top + graphHeight && !valueDrag) {
        if (k != anchorColumn) {
            if (buttons & kRButton) {
                glides[k] = 0;
            } else {
                // Fills from the pointer back to the pressed column, so columns skipped by a fast
                // move are painted too. With anchor 2 and k 5 it writes 5, 4 and 3; the anchor was
                // set by the press.
                const int step = k < anchorColumn ? 1 : -1;
                for (int c = k; c != anchorColumn; c += step)
                    glides[c] = qlTruncInt(paintFlag);
            }
            painted = 1;
        }
    } else {
        rowValues(table->editRow)[k] = mouseValue(where.y);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLGlideTableView::onMouseUp(CPoint& where, const long&)
{
    if (frame)
        hideCountdown = frame->infoHideDelay;
    if (steps() > 0 && where.y >= size.top && where.y <= size.bottom) {
        const int k = columnAt(where.x);
        // A press in the strip that toggled or cleared a flag has set toggledAtDown or painted, so
        // its release does not toggle again.
        if (k >= 0 && (int64_t)where.y > (int64_t)size.top + graphHeight && !painted && !toggledAtDown)
            toggle((uint32_t)k);
    }
    toggledAtDown = 0;
    mouseHeld = 0;
    setDirty(true);
    return kMouseEventHandled;
}

void QLGlideTableView::update(CDrawContext*)
{
    updateInfo();
    if (table) {
        // Redraws when the position or the edit row differs from the last one seen; values altered
        // in place elsewhere do not show up in this comparison.
        if (table->position != seenTableWord) {
            seenTableWord = table->position;
            setDirty(true);
        }
        if ((int32_t)table->editRow != seenEditRow) {
            seenEditRow = (int32_t)table->editRow;
            setDirty(true);
        }
    }
    updateInfo();
}
