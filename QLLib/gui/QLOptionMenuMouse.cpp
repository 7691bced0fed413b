// The option menu's opening, placing and closing of its list, the mouse on the
// closed control and in the open list, and the helper that stands for the list.
#include <algorithm>
#include <string>
#include <vector>

#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLScrollbar.h"
#include "QLLib/presets/QLRecentList.h"

namespace {

// Edges count as part of both rectangles: one that ends at x = 10 overlaps one that starts at x =
// 10, given a common y.
bool overlaps(const CRect& a, const CRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

// QLMenuHelper

QLMenuHelper::QLMenuHelper(const CRect& rect, CControlListener* listener, int tag, QLFrame* frame,
                           QLOptionMenu* menu)
    : QLControl(rect, listener, tag, frame, nullptr), menu(menu)
{
    controlType = kTypeMenuHelper;
}

// The helper is the view the frame holds in place of the list: drawing and mouse events pass
// straight to the menu, which keeps all the state. The pointer is used unchecked, so the menu must
// outlive the helper's time in the frame.
void QLMenuHelper::draw(CDrawContext* context)
{
    menu->drawOpen(context);
}

CMouseEventResult QLMenuHelper::onMouseDown(CPoint& where, const long& buttons)
{
    return menu->onMouseDown(where, buttons);
}

CMouseEventResult QLMenuHelper::onMouseUp(CPoint& where, const long& buttons)
{
    return menu->onMouseUp(where, buttons);
}

CMouseEventResult QLMenuHelper::onMouseMoved(CPoint& where, const long& buttons)
{
    return menu->onMouseMoved(where, buttons);
}

bool QLMenuHelper::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return menu->onWheel(where, distance, buttons);
}

// This leads to the menu's close, which in turn calls QLControl::looseFocus on the helper by its
// qualified name. Calling this override from there would run back into close while the helper is
// still attached, without end.
void QLMenuHelper::looseFocus(CDrawContext* context)
{
    menu->looseFocus(context);
}

// Opening and closing

void QLOptionMenu::open(CDrawContext* context, CPoint& where, CRect* rect)
{
    (void)context;
    (void)rect;
    if (current == -1)
        current = 0;
    choiceMade = 0;
    // The recent list is read anew at each opening, before the callback and the measuring below,
    // so both work with the fresh entries.
    if (style & kStyleRecent) {
        removeAllEntry();
        std::vector<std::string> recent;
        getQLRecentList(recentKey.c_str(), &recent, recentCount);
        for (size_t i = 0; i < recent.size(); ++i)
            addEntry(recent[i].c_str(), (int)i, false);
    }
    // A callback returning false stops the opening here: nothing has been placed and isOpen is not
    // set, though recent entries are already rebuilt.
    if (openCallback && !openCallback(this, openCallbackData))
        return;

    const int pitch = rowPitch();
    int width;
    if (hoverListBitmap) {
        width = (int)hoverListBitmap->getWidth();
    } else {
        int widest = 0;
        // Without a picture font, text is measured in a throwaway 1 by 1 context, released by
        // forget below. With one, measure stays null.
        COffscreenContext* measure = nullptr;
        if (!pictureFont) {
            measure = new COffscreenContext(getFrame(), 1, 1, kBlackCColor);
            measure->setFont(font, pitch - fontSizeReduction, -1);
        }
        for (int i = 0; i < nbEntries; ++i)
            widest = std::max(widest, textWidth(measure, entries[i].text.c_str()));
        // A control 80 wide, a widest text of 100 and margins of 4 each give 100 + 4 + 4 + 8 =
        // 116, before room for numbers and the sub-menu arrow is added.
        width = std::max(size.getWidth(), widest) + leftMargin + rightMargin + 8;
        if (style & kStyleNumbered)
            width += 16;
        if (subMenuArrowBitmap)
            width += (int)subMenuArrowBitmap->getWidth();
        else if (hasSubmenu())
            width += textWidth(measure, ">");
        if (measure)
            measure->forget();
    }
    // A limit of 0 is switched off. The minimum is applied last, so it wins if the two conflict.
    if (maxListWidth != 0 && width > maxListWidth)
        width = maxListWidth;
    if (minListWidth != 0 && width < minListWidth)
        width = minListWidth;
    listWidth = width;

    int height = topMargin + bottomMargin + pitch * nbEntries;
    listRect = CRect(0, 0, width, height);
    repairRect(listRect);
    if (hoverListBitmap && getBackground()) {
        listRect.right = (int)getBackground()->getWidth();
        listRect.bottom = (int)getBackground()->getHeight();
    }

    // Starting at 1 or lower down matters for the test further on: a top at or above 0 can then
    // come only from pushing the list up to fit the frame, which means that it is too tall.
    int dy = where.y + listOffsetY;
    if (dy < 1)
        dy = 1;
    listRect.offset(where.x + listOffsetX, dy);
    scrollBar->setVisible(false);
    scrollBarRect = CRect(0, 0, 0, 0);
    CRect frameRect = frame->getViewSize();
    int innerW = frameRect.getWidth() - 4;
    int innerH = frameRect.getHeight() - 4;
    if (listRect.bottom > innerH)
        listRect.offset(0, -(listRect.bottom - innerH));
    if (listRect.right > innerW)
        listRect.offset(-(listRect.right - innerW), 0);

    if ((style & kStyleStriped) && listBackground.top && listBackground.bottom) {
        int pieces = (int)listBackground.top->getHeight() + (int)listBackground.bottom->getHeight();
        if (listRect.getHeight() < pieces)
            listRect.bottom = listRect.top - 25 + pieces;
    }

    // The list is taller than the frame allows, so it gets a scroll bar. In a frame 600 high
    // innerH is 596; a list of 800 gives a scrollRange of 1 - 596 / 800 = 0.255, the share of the
    // list that is out of view. Without a scrollListHeight the list then spans the frame, 0 to
    // 600. The range must be worked out before top and bottom are overwritten.
    if (listRect.top <= 0) {
        int listHeight = listRect.getHeight();
        scrollRange = listHeight != 0 ? 1.0f - (float)innerH / (float)listHeight : 0.0f;
        scrollPosition = 0.0f;
        listRect.top = 0;
        listRect.bottom = scrollListHeight != 0 ? scrollListHeight : innerH + 4;
        // The list is widened by the bar's width so that the bar does not take its room from the
        // text.
        listRect.right += scrollBarWidth;
        CRect bar;
        if (style & kStyleStriped) {
            bar.left = listRect.right - rightMargin;
            bar.right = bar.left + 16;
            bar.top = listRect.top + topMargin;
            bar.bottom = listRect.bottom - bottomMargin;
        } else {
            bar.right = listRect.right - 3;
            bar.left = bar.right - scrollBarWidth;
            bar.top = listRect.top + 2;
            bar.bottom = listRect.bottom - 2;
            const QLResizableBackground& bg = listBackground;
            if (bg.enabled && bg.right && bg.topRight && bg.bottomRight) {
                // The 3 cancels the inset given to bar.right above, so the bar ends exactly where
                // the background's right-hand piece begins. Its top and bottom are likewise moved
                // clear of the corner pieces.
                bar.offset(3 - (int)bg.right->getWidth(), 0);
                bar.top += (int)bg.topRight->getHeight();
                bar.bottom = listRect.bottom - 6 - (int)bg.bottomRight->getHeight();
            }
        }
        scrollBarRect = bar;
        scrollBar->setViewSize(bar);
        scrollBar->setVisible(true);
        scrollBar->thumbColour = scrollBarColor;
        scrollBar->fillColor = scrollBarBackColor;
    }

    // If the list covers the control, the release of the click that opened it could land on a row
    // and choose it. onMouseUp uses this flag to swallow that one release.
    listOverlapsControl = overlaps(listRect, size) ? 1 : 0;
    listDirty = 1;
    hoverIndex = -1;
    isOpen = 1;
    // "none" marks that nothing has been picked since this opening; getFileName and getFilePath
    // then go by the menu's value.
    if (style & kStyleFileChoice)
        selectedPath = "none";
    // The helper takes the list's final rectangle, then joins the frame and becomes modal, so that
    // mouse events reach the list even where it extends beyond the control.
    menuHelper->setViewSize(listRect);
    frame->addView(menuHelper);
    menuHelper->showModal(kModalCloseOnClickOutside, nullptr, 0, nullptr);
    if (extraCallBack)
        extraCallBack->onMenuOpen(this);
}

// Needs an open sub-menu, as the pointer is not checked here. It is cleared first, so a call to
// close on this menu in the meantime does not enter here again.
void QLOptionMenu::closeSubMenu(CDrawContext* context)
{
    QLOptionMenu* sub = openSubMenu;
    openSubMenu = nullptr;
    sub->close(context);
    if (sub->isAttached())
        frame->removeView(sub, true);
}

// Closes from the innermost sub-menu outwards, since closeSubMenu calls close on the next level.
// On a menu that is neither open nor has its helper attached, it returns before the redraw and the
// onMenuClose call.
void QLOptionMenu::close(CDrawContext* context)
{
    if (openSubMenu)
        closeSubMenu(context);
    hoverIndex = -1;
    bool wasOpen = isOpen != 0;
    isOpen = 0;
    if (!wasOpen && !menuHelper->isAttached())
        return;
    // Ends the helper's modality exactly as a control leaving the modal chain.
    menuHelper->QLControl::looseFocus(context);
    if (menuHelper->isAttached())
        frame->removeView(menuHelper, false);
    // A context menu was made visible for its opening, at the click: closed, it must not
    // stay there, drawn over the control below and taking the clicks meant for it.
    if (shownAsPopup) {
        shownAsPopup = 0;
        setVisible(false);
    }
    frame->refreshAll = true;
    if (extraCallBack)
        extraCallBack->onMenuClose(this);
}

void QLOptionMenu::looseFocus(CDrawContext* context)
{
    close(context);
}

// Opens the menu as a popup, one pixel right of and below the given point, or at the control's own
// corner if where is null.
void QLOptionMenu::showModal(QLModalMode mode, CPoint* where, int id, CRect* rect)
{
    (void)mode;
    additionalID = (unsigned)id;
    setVisible(true);
    CPoint at = where ? CPoint(where->x + 1, where->y + 1) : CPoint(size.left, size.top);
    open(nullptr, at, rect);
    // Taken from isOpen after the call, so an opening refused by the callback is not recorded as a
    // popup. close reads this flag to decide whether to hide the control.
    shownAsPopup = isOpen;
}

// Returns the smallest rectangle around this control and its chain of open sub-menus, by
// recursion. The control's own size is used, not the rectangle of its list.
CRect QLOptionMenu::getSizeDirect() const
{
    CRect r = size;
    if (openSubMenu) {
        CRect s = openSubMenu->getSizeDirect();
        r.left = std::min(r.left, s.left);
        r.top = std::min(r.top, s.top);
        r.right = std::max(r.right, s.right);
        r.bottom = std::max(r.bottom, s.bottom);
    }
    return r;
}

void QLOptionMenu::setViewSize(CRect rect)
{
    CBitmap* bg = getBackground();
    // While such a list is open, the background bitmap sets the width and height and rect gives
    // just the corner. The result is moved left if needed, to end at least 5 pixels before the
    // frame's right edge.
    if (bg && hoverListBitmap && isOpen) {
        CRect r(rect.left, rect.top, rect.left + (int)bg->getWidth(), rect.top + (int)bg->getHeight());
        int limit = frame->getViewSize().getWidth() - 5;
        if (r.right > limit)
            r.offset(limit - r.right, 0);
        QLControl::setViewSize(r);
        return;
    }
    QLControl::setViewSize(rect);
    // The area that takes clicks reaches beyond the drawn one: with a mouseMarginX of 4, a control
    // from 10 to 50 reacts from 6 to 54.
    setMouseableArea(CRect(rect.left - mouseMarginX, rect.top - mouseMarginY, rect.right + mouseMarginX,
                           rect.bottom + mouseMarginY));
}

// Mouse

CMouseEventResult QLOptionMenu::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return kMouseEventNotHandled;
    // Holds inMouseDown at 1 until the method returns by whichever path. onMouseMoved ignores
    // moves in that time, such as those arriving while a listener is still at work.
    struct Flag {
        int32_t& f;
        explicit Flag(int32_t& f) : f(f) { f = 1; }
        ~Flag() { f = 0; }
    } pressing(inMouseDown);

    if (!isOpen) {
        if (!getMouseableArea().pointInsideInclusive(where))
            return kMouseEventNotHandled;
        if ((buttons & kRButton) && contextMenu) {
            CRect r = contextMenu->getViewSize();
            // The context menu is moved to the click first across, then down, keeping its size.
            // Its own showModal then opens the list there.
            r.offset(where.x - r.left, 0);
            contextMenu->setViewSize(r);
            r.offset(0, where.y - r.top);
            contextMenu->setViewSize(r);
            contextMenu->showModal(kModalCloseOnClickOutside, &where, getTag(), nullptr);
            contextMenu->setAdditionalID((unsigned)getTag());
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        CPoint at(size.left, size.top);
        open(nullptr, at, nullptr);
        hideInfo();
        return kMouseEventHandled;
    }

    // The bar lies within listRect, so it is tested before the rows; otherwise a press on it would
    // choose the entry beneath.
    if (scrollBar->isVisible() && scrollBarRect.pointInsideInclusive(where)) {
        scrollDragging = 1;
        scrollBar->onMouseDown(where, buttons);
        listDirty = 1;
        return kMouseEventHandled;
    }
    if (openSubMenu && openSubMenu->onMouseDown(where, buttons) == kMouseEventHandled)
        return kMouseEventHandled;
    // Without a rootMenu this menu is the root itself. Closing starts from the root because close
    // works down through the open sub-menus, so the whole chain goes at once.
    QLOptionMenu* top = rootMenu ? rootMenu : this;
    if (!listRect.pointInsideInclusive(where)) {
        top->looseFocus(nullptr);
        return kMouseEventHandled;
    }
    const int pitch = rowPitch();
    const int first = firstVisibleEntry();
    const int t = listRect.top + topMargin;
    // With pitch 20, t = 104 and first = 3, a press at y = 150 gives 3 + 46 / 20 = 5. The test
    // against t is needed because integer division rounds towards zero, so a press just above the
    // first row would count as that row. A press in the bottom margin can give k past the end.
    if (pitch > 0 && where.y >= t) {
        int k = first + (where.y - t) / pitch;
        if (k < nbEntries) {
            // A disabled entry still becomes current, but it tells no one and leaves the list
            // open.
            current = k;
            QLControl::setValue((float)k);
            if (entries[k].enabled) {
                // Set before the list closes, so that the release of this same press is swallowed
                // in onMouseUp and does not choose a second time.
                choiceMade = 1;
                valueChanged(this);
                top->looseFocus(nullptr);
            }
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult QLOptionMenu::onMouseUp(CPoint& where, const long& buttons)
{
    (void)buttons;
    // Reset at once, so just the first release after the opening is swallowed.
    if (listOverlapsControl) {
        listOverlapsControl = 0;
        return kMouseEventHandled;
    }
    if (scrollDragging)
        return kMouseEventHandled;
    struct Flag {
        int32_t& f;
        explicit Flag(int32_t& f) : f(f) { f = 1; }
        ~Flag() { f = 0; }
    } releasing(inMouseDown);

    // Allows choosing in one gesture: press on the closed control, drag to a row and release. If
    // the press already made the choice, the release does nothing more.
    if (listRect.pointInsideInclusive(where)) {
        if (choiceMade)
            return kMouseEventHandled;
        const int pitch = rowPitch();
        const int t = listRect.top + topMargin;
        if (pitch > 0 && where.y >= t) {
            int k = firstVisibleEntry() + (where.y - t) / pitch;
            if (k < nbEntries) {
                current = k;
                QLControl::setValue((float)k);
                const QLOptionMenuEntryInfo& e = entries[k];
                // Releasing on a heading, a disabled entry or one with a sub-menu makes it current
                // but keeps the list open.
                if (!e.heading && !e.subMenu && e.enabled) {
                    valueChanged(this);
                    choiceMade = 1;
                    (rootMenu ? rootMenu : this)->looseFocus(nullptr);
                }
            }
        }
        return kMouseEventHandled;
    }
    // Released outside the list, a control with one of these flags steps its value by one,
    // wrapping at the ends: with 5 entries, back from 0 gives 4 and forward from 4 gives 0. If
    // both are set, stepping back wins.
    if (stepBackOnRelease || stepOnRelease) {
        int64_t v = qlTruncInt(getValue());
        if (stepBackOnRelease) {
            v -= 1;
            if (v < 0)
                v = nbEntries - 1;
        } else {
            v += 1;
            if (v == nbEntries)
                v = 0;
        }
        setValue((float)v);
        if (listener)
            listener->valueChanged(this);
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult QLOptionMenu::onMouseMoved(CPoint& where, const long& buttons)
{
    if (inMouseDown)
        return kMouseEventHandled;
    if (openSubMenu)
        openSubMenu->onMouseMoved(where, buttons);
    if (scrollDragging) {
        // A drag of the scroll bar ends at the first move without a button held; onMouseUp leaves
        // scrollDragging as it is.
        if (!(buttons & (kLButton | kMButton | kRButton))) {
            scrollDragging = 0;
        } else {
            // The position is compared before and after, so the list area is invalidated just when
            // the drag really scrolled it.
            float before = scrollPosition;
            scrollBar->onMouseMoved(where, buttons);
            if (scrollPosition != before)
                frame->invalidRect(listRect);
        }
        listDirty = 1;
    }
    return kMouseEventHandled;
}
