/*
 * Draws a folder tree as a scrolled list of 15-pixel rows and turns clicks, drags and the PLAY
 * button into paths for a listener. The tree model holds the rows and the selection; the view adds
 * scroll positions, the visible row count and the text overflow. Mouse down picks a row through
 * the model, and a release outside the view reports it. The control value is set just before each
 * listener call and moved on right after it, so a listener has to read value and path during the
 * call. Whatever changes the row count must be followed by computeHiddenY().
 */
#include "QLLib/browser/QLBrowserView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "QLLib/browser/QLPreview.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLScrollbar.h"

namespace {

bool isFolderRow(const QLItem* r) { return (r->state & kQLItemFolder) != 0; }

// A folder is drawn one step further left than a file of the same level: at level 2 a folder has
// depth 1 and a file depth 2.
int depthOf(const QLItem* r) { return isFolderRow(r) ? r->level - 1 : r->level; }

}  // namespace

QLBrowserView::QLBrowserView(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(size, listener, tag, frame, nullptr)
{
    // The buffer has no initialiser in the class, so it is ended here to read as an empty string
    // until a path is fetched.
    path[0] = 0;
    CControlListener* self = this;
    playButton = new QLButton(CRect(size.left + 102, size.top - 1, size.left + 187, size.top + 10), self, 4, frame,
                              const_cast<char*>("PLAY"), false, QLButton::kModeStep);
    scrollbarX = new QLScrollbarX(CRect(size.left + 2, size.bottom - 13, size.right - 21, size.bottom - 2), self, 2,
                                  frame, hiddenX, positionX);
    scrollbarY = new QLScrollbarY(CRect(size.right - 13, size.top + 19, size.right - 2, size.bottom - 18), self, 3,
                                  frame, hiddenY, positionY);
    scrollbarX->zoomEnabled = 0;
    scrollbarY->zoomEnabled = 0;
    // The stored branch is opened before the filter runs, and the size is set last because it
    // works out the scroll range from the resulting row count. setViewSize() uses both scroll bars
    // without a null test, so they must exist by now.
    loadoptions();
    browser.filterall();
    setViewSize(size);
}

QLBrowserView::~QLBrowserView()
{
    // The preferences are written from the model's current selection. The loop then also deletes
    // the two extra controls, so whoever sets those pointers hands over ownership; unset ones are
    // null, which delete accepts.
    saveoptions();
    for (QLControl* c : {extraControl1, extraControl2, static_cast<QLControl*>(scrollbarX),
                         static_cast<QLControl*>(scrollbarY), static_cast<QLControl*>(playButton)})
        delete c;
}

void QLBrowserView::computeHiddenY()
{
    float h = 0.0f;
    // The hidden share of the list: 300 pixels show 20 rows, so with 50 rows h = 1 - 20 / 50 =
    // 0.6. A list shorter than the view gives a negative value, which ends as 0.
    if (browser.itemCount > 0)
        h = 1.0f - (static_cast<float>(listArea.height()) / 15.0f) / static_cast<float>(browser.itemCount);
    hiddenY = h > 0.0f ? h : 0.0f;  // NaN and negatives give 0
}

void QLBrowserView::setViewSize(CRect rect)
{
    // The geometry below is taken from size, not from rect, so the base class has to be called
    // first.
    QLControl::setViewSize(rect);
    scrollbarX->setViewSize(CRect(size.left, size.bottom - 12, size.right, size.bottom));
    scrollbarY->setViewSize(CRect(size.right - 14, size.top, size.right, size.bottom));
    listArea = CRect(size.left, size.top, size.right - 14, size.bottom - 12);
    int h = listArea.height();
    // Only whole rows count, so 100 pixels give 6. The test for a positive height keeps a very
    // small view from turning a negative number into a huge unsigned one.
    visibleRows = h > 0 ? static_cast<unsigned>(h) / rowHeight : 0u;
    computeHiddenY();
}

unsigned QLBrowserView::firstVisibleRow() const
{
    // Without this test the unsigned subtraction below would wrap when all rows fit.
    if (browser.itemCount < visibleRows)
        return 0;
    // With 50 rows, 20 of them visible and a position of 0.5, the first row is 15. Results outside
    // 0 to 10000 fall back to row 0.
    float f = static_cast<float>(browser.itemCount - visibleRows) * positionY;
    int first = truncSat(f);
    return first < 0 || first > 10000 ? 0u : static_cast<unsigned>(first);
}

void QLBrowserView::draw(CDrawContext* context)
{
    if (isVisible() && context)
        drawcontent(context);
}

void QLBrowserView::drawcontent(CDrawContext* context)
{
    CRect frameSize(0, 0, 0, 0);
    if (frame)
        frame->getSize(frameSize);
    // The off-screen area is as large as the whole frame, so children and rows can be drawn at
    // their normal coordinates. Only the view's own rectangle is copied to the screen at the end.
    COffscreenContext off(frame, frameSize.getWidth(), frameSize.getHeight(), backgroundColour);
    if (!off.getPixels())
        return;
    for (QLControl* c : {extraControl1, extraControl2, static_cast<QLControl*>(scrollbarX),
                         static_cast<QLControl*>(scrollbarY), static_cast<QLControl*>(playButton)})
        if (c)
            c->draw(&off);
    off.setFont(font ? font : kSystemFont, fontSize);
    off.setFontColor(textColour);
    off.setFillColor(backgroundColour);
    off.fillRect(listArea);

    const int listWidth = listArea.getWidth();
    int widest = 0;
    const unsigned first = firstVisibleRow();
    // The first row is looked up by index and the rest are reached through next. An empty list
    // yields no row, and the loop does not start.
    QLItem* row = browser.getItem(first);
    for (unsigned i = 0; i < visibleRows && row; ++i, row = row->next) {
        const unsigned index = first + i;
        const int d = depthOf(row);
        // Text starts 12 pixels in plus 7 for each step of depth, so a row of depth 1 begins at 19
        // and its icon at 9. The right edge uses the overflow measured by the previous draw, since
        // this one is still measuring.
        CRect r(listArea.left + 12 + 7 * d, listArea.top + 15 * static_cast<int>(i),
                listArea.left + listWidth + overflow, listArea.top + 15 * static_cast<int>(i + 1));
        CPoint icon(r.left - 10, r.top + 2);
        // A folder at level 1 without the real-path flag gets the drive icon, other folders get
        // the folder icon, and files get none.
        if (isFolderRow(row)) {
            if (row->level == 1 && !(row->state & kQLItemRealPath))
                drawiconhd(&off, icon);
            else
                drawiconfolder(&off, icon);
        }
        // The selection may have been extended upwards, with its end before its start, so the two
        // are put in order before the test.
        const unsigned lo = std::min(browser.selectionStart, browser.selectionEnd);
        const unsigned hi = std::max(browser.selectionStart, browser.selectionEnd);
        if (index >= lo && index <= hi) {
            off.setFillColor(selectionColour);
            off.fillRect(r);
        }
        off.setFillColor(isFolderRow(row) ? kBlueCColor : fileColour);
        const char* name = row->name ? row->name : "";
        off.drawString(name, r, false, kLeftText);
        // Measures how far the text reaches past the list: depth 2, a 200-pixel name and a
        // 180-pixel list give 14 + 200 + 14 - 180 = 48. Only rows drawn now are counted, so the
        // value changes while scrolling.
        widest = std::max(widest, 7 * d + static_cast<int>(off.getStringWidth(name)) + 14 - listWidth);
    }
    overflow = std::max(widest, 0);
    off.copyFrom(context, size, CPoint(size.left, size.top));
}

void QLBrowserView::drawiconhd(CDrawContext* context, CPoint p)
{
    const CCoord x = p.x, y = p.y;
    context->setFillColor(textColour);
    context->setFrameColor(textColour);
    context->drawRect(CRect(x, y, x + 9, y + 9), kDrawFilledAndStroked);
    static const int kDots[][2] = {{1, 1}, {2, 1}, {1, 2}, {1, 7}, {1, 8}, {2, 8},
                                   {8, 1}, {7, 1}, {8, 2}, {8, 7}, {7, 8}, {8, 8}};
    // Painting three pixels near each corner in the background colour makes the filled square look
    // round; the small frame drawn afterwards forms the hub.
    for (const auto& d : kDots)
        context->drawPoint(CPoint(x + d[0], y + d[1]), backgroundColour);
    context->setFrameColor(backgroundColour);
    context->drawRect(CRect(x + 3, y + 3, x + 6, y + 6));
}

void QLBrowserView::drawiconfolder(CDrawContext* context, CPoint p)
{
    const CCoord x = p.x, y = p.y;
    context->setFrameColor(textColour);
    context->drawRect(CRect(x, y, x + 9, y + 9));
    for (int i = 0; i < 3; ++i)
        context->drawPoint(CPoint(x + i, y), backgroundColour);
    context->setFrameColor(textColour);
    context->drawLine(CPoint(x + 1, y + 1), CPoint(x + 1, y + 9));
    static const int kDots[][2] = {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}};
    for (const auto& d : kDots)
        context->drawPoint(CPoint(x + d[0], y + d[1]), textColour);
}

void QLBrowserView::drawiconcd(CDrawContext*, CPoint) {}

QLControl* QLBrowserView::childAt(const CPoint& where)
{
    // The first hit wins, so where children overlap the extra controls come before the scroll bars
    // and the PLAY button. Callers get null for a point on the list itself.
    for (QLControl* c : {extraControl1, extraControl2, static_cast<QLControl*>(scrollbarX),
                         static_cast<QLControl*>(scrollbarY), static_cast<QLControl*>(playButton)})
        if (c && c->hitTest(where, 0))
            return c;
    return nullptr;
}

CMouseEventResult QLBrowserView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInsideInclusive(where))
        return kMouseEventNotHandled;
    // Children come first because some of them lie over the list; a click on them must not select
    // the row below.
    if (QLControl* child = childAt(where))
        return child->onMouseDown(where, buttons);
    try {
        if (frame)
            frame->setCursor(1);
        // The list shares its top edge with the view, so after the inside test the difference is
        // not negative. With first row 15, a click 40 pixels down gives 15 + 2 = 17. An index past
        // the last row leaves current null.
        const unsigned index =
            firstVisibleRow() + static_cast<unsigned>(where.y - listArea.top) / rowHeight;
        if (buttons & kControl)
            current = index < browser.itemCount ? browser.hitshift(index) : nullptr;
        else
            current = index < browser.itemCount ? browser.hit(index) : nullptr;
        if (frame)
            frame->setCursor(0);
    } catch (const std::exception&) {
        QLMSGBOX("realtimeAssertion in %s %d", "../QLLib/QLBrowserView", 335);
    }
    // A row returned by the model starts a drag, with value 1 until the button is released.
    if (current) {
        if (frame)
            frame->setCursor(4);
        value = 1.0f;
        setDirty(true);
        return kMouseEventHandled;
    }
    // No row to drag means that a folder may have been folded in or out, so the rows are filtered
    // again before the scroll ranges are derived from them.
    browser.filterall();
    computeHiddenY();
    const float w = static_cast<float>(listArea.getWidth());
    // The hidden share of the width: a 200-pixel list with an overflow of 50 gives 1 - 200 / 250 =
    // 0.2. The self-comparison below turns the NaN from 0 / 0 into 0.
    const float hx = 1.0f - w / (w + static_cast<float>(overflow));
    hiddenX = hx == hx ? hx : 0.0f;
    setDirty(true);
    return kMouseEventNotHandled;
}

CMouseEventResult QLBrowserView::onMouseUp(CPoint& where, const long& buttons)
{
    (void)buttons;
    // A release inside the view is not a drop: it only asks for a redraw and the listener hears
    // nothing.
    if (size.pointInsideInclusive(where)) {
        setDirty(true);
        return kMouseEventNotHandled;
    }
    value = 2.0f;
    // Valid only during the listener call; it is cleared straight afterwards.
    severalSelected = browser.selectionStart != browser.selectionEnd ? 1 : 0;
    if (current)
        browser.getpath(current, path);
    if (listener)
        listener->valueChanged(this);
    severalSelected = 0;
    value = 4.0f;
    if (frame)
        frame->setCursor(0);
    setDirty(true);
    return kMouseEventNotHandled;
}

CMouseEventResult QLBrowserView::onMouseMoved(CPoint& where, const long& buttons)
{
    // A move without a pressed button is handled as a release, so a drag ends even if its button
    // went up unnoticed.
    if (buttons == 0)
        onMouseUp(where, buttons);
    return kMouseEventNotHandled;
}

int QLBrowserView::onWheel(CDrawContext* context, const CPoint& where, float distance)
{
    (void)where;
    const uint32_t n = browser.itemCount - visibleRows;
    if (n != 0) {
        const float nf = static_cast<float>(n);
        // The position is turned into rows, moved and turned back: with 30 hidden rows, position
        // 0.5 and distance 3 it becomes 18 / 30 = 0.6. Testing n for zero first avoids a division
        // by zero.
        positionY = clip01((nf * positionY + distance) / nf);
    }
    draw(context);
    return 1;
}

void QLBrowserView::valueChanged(CControl* control)
{
    switch (control ? control->getTag() : -1) {
    case 0:
    case 2:
    case 3:
        setDirty(true);
        break;
    case 4:
        value = 3.0f;
        // A selection beyond the list, possible after restoring a stored index, leaves path with
        // its earlier contents.
        if (browser.selectionStart < browser.itemCount)
            browser.getpath(browser.selectionStart, path);
        if (listener)
            listener->valueChanged(this);
        value = 4.0f;
        break;
    default:
        break;
    }
}

void QLBrowserView::update(CDrawContext* context)
{
    if (isDirty() && context) {
        draw(context);
        setDirty(false);
    }
    // When the preview has stopped by itself, PLAY is switched off here, since the view polls the
    // player on each update.
    if (preview && preview->playing == 0 && playButton && playButton->getValue() != 0.0f) {
        playButton->setValue(0.0f);
        playButton->setDirty(true);
    }
    if (isVisible())
        for (QLControl* c : {extraControl1, extraControl2, static_cast<QLControl*>(scrollbarX),
                             static_cast<QLControl*>(scrollbarY), static_cast<QLControl*>(playButton)})
            if (c)
                c->update(context);
}

int QLBrowserView::rowIndexOrEnd(int index) const
{
    // An index past the end becomes five rows before it, so 60 in a list of 40 gives 35. A
    // negative index passes through unchanged.
    return index < static_cast<int>(browser.itemCount) ? index : static_cast<int>(browser.itemCount) - 5;
}

void QLBrowserView::loadoptions()
{
    QLRegistry registry(QLLIB::getApplicationName());
    int v = 0;
    if (registry.getkeyvalue("autoplay", &v))
        browser.autoplay = v;
    v = 0;
    registry.getkeyvalue("ignorefloppy", &v);
    ignoreFloppy = v;
    // Both ends get the same row, so a restored selection is a single entry. The index is not
    // compared with the list here; code that fetches its path does so first.
    if (registry.getkeyvalue("selectedentry", &v))
        browser.selectionStart = browser.selectionEnd = static_cast<unsigned>(v);
    char text[1024] = {0};
    if (registry.getkeyvalue("lastpath", text))
        targetRow = rowIndexOrEnd(browser.openbranch(text));
    if (!registry.getkeyvalue("ignorefloppy", &v))
        ignoreFloppy = 0;
}

void QLBrowserView::saveoptions()
{
    QLRegistry registry(QLLIB::getApplicationName());
    registry.setkeyvalue("autoplay", browser.autoplay);
    registry.setkeyvalue("ignorefloppy", ignoreFloppy);
    registry.setkeyvalue("selectedentry", static_cast<int>(browser.selectionStart));
    char text[QLBrowser::kPathSize] = {0};
    // Without a valid selection an empty path is stored. Only the start of a selection over
    // several rows is kept.
    if (browser.selectionStart < browser.itemCount) {
        browser.getpath(browser.selectionStart, text);
        killseperatorifhere(text);
    }
    registry.setkeyvalue("lastpath", text);
}

int QLBrowserView::gotopath(char* where)
{
    // Opens the branch and notes its row, but leaves the scroll position and the selection fields
    // of this view's model to others.
    targetRow = rowIndexOrEnd(browser.openbranch(where));
    return targetRow;
}

void QLBrowserView::addfavstomenu(QLOptionMenu* menu)
{
    if (!menu)
        return;
    QLRegistry registry(QLLIB::getApplicationName());
    // Reads the keys "favourite0" to "favourite9". A key without a value is skipped, and the later
    // entries still pass their own key number to the menu.
    for (int i = 0; i < 10; ++i) {
        char key[32];
        std::snprintf(key, sizeof(key), "favourite%d", i);
        char text[1024] = {0};
        if (registry.getkeyvalue(key, text))
            menu->addEntry(text, i, false);
    }
}
