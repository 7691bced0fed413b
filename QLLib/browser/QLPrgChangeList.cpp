/*
 * Maps pixels to program slots through one relative scroll position, and turns mouse gestures and
 * drops into changes of the storage's program list. Drawing, hit testing, edge scrolling and drops
 * take their top slot from relToAbs(scrollPosition), so they agree on what is in view. A press
 * stores pressedSlot, the first movement copies it to draggedSlot, and the release decides between
 * a click and a move. Presets from the result list arrive separately, as a "drop" message to
 * notify(), while update() scrolls during either kind of drag.
 */
#include "QLLib/browser/QLPrgChangeList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "QLLib/browser/QLBrowserShared.h"
#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/presets/QLPresetStorage.h"

using qlbrowser::kRowHeight;

QLPrgChangeList::QLPrgChangeList(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                                 QLPresetStorage* storage, QLPresetBrowserView* browserView)
    : QLControl(size, listener, tag, frame, nullptr), storage(storage), browserView(browserView)
{
}

QLPrgChangeList::~QLPrgChangeList() = default;

int QLPrgChangeList::rows() const
{
    // Counts whole rows only: a height of 100 gives 7, and the 2 pixels left over are ignored. An
    // empty or upside-down rectangle gives 0.
    int h = size.bottom - size.top;
    return h > 0 ? h / kRowHeight : 0;
}

int QLPrgChangeList::relToAbs(float rel) { return qlbrowser::firstRow(rel, kSlots, rows()); }

float QLPrgChangeList::positionFor(int first) const
{
    // The height is divided as a float, so a partial row counts in the scrollable range. A height
    // of 140 leaves 128 - 10 = 118 rows to scroll, and first slot 59 becomes 0.5. When every slot
    // fits, the result is 0 instead of a division by zero or a negative range. Nothing is clipped
    // here; update() does that itself.
    float d = static_cast<float>(kSlots) - static_cast<float>(size.bottom - size.top) / 14.0f;
    return d > 0.0f ? static_cast<float>(first) / d : 0.0f;
}

float QLPrgChangeList::absToRel(int abs) { return positionFor(abs); }

int QLPrgChangeList::slotAt(const CPoint& where)
{
    int64_t k = qlbrowser::hitRow(size, where, kSlots);
    if (k < 0)
        return -1;
    // hitRow counts from the top of the view, so the top slot is added: row 3 with slot 20 on top
    // is slot 23.
    int64_t slot = relToAbs(scrollPosition) + k;
    return slot < kSlots ? static_cast<int>(slot) : -1;
}

CMouseEventResult QLPrgChangeList::onMouseDown(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!isVisible() || !size.pointInsideInclusive(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    // A press beside every slot (the partial row past the last) presses none: a drag from
    // there must not move the slot pressed before.
    const int slot = slotAt(where);
    mouseDownPoint = where;
    pressedSlot = slot;
    draggedSlot = -1;
    if (slot >= 0)
        value = static_cast<float>(slot);
    return kMouseEventHandled;
}

CMouseEventResult QLPrgChangeList::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!isVisible() || !getMouseEnabled() || buttons == 0)
        return kMouseEventNotHandled;
    // Any movement, even one pixel, starts the drag, and coming back to the press point does not
    // end it. After a press beside the slots pressedSlot is -1, so nothing is dragged.
    if (where.x != mouseDownPoint.x || where.y != mouseDownPoint.y)
        draggedSlot = pressedSlot;
    return kMouseEventHandled;
}

bool QLPrgChangeList::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    (void)where;
    if (!isVisible())
        return false;
    // The last argument is the same scrollable range positionFor() divides by; the two must stay
    // equal for wheel and edge scrolling to agree.
    scrollPosition = qlbrowser::wheelPosition(relToAbs(scrollPosition), distance, buttons,
                                              static_cast<float>(kSlots) -
                                                  static_cast<float>(size.bottom - size.top) / 14.0f);
    setDirty(true);
    return true;
}

CMouseEventResult QLPrgChangeList::onMouseUp(CPoint& where, const long& buttons)
{
    (void)buttons;
    if (!(size.pointInsideInclusive(where) && draggedSlot >= 0) && pressedSlot < 0) {
        hoverSlot = draggedSlot = -1;
        return kMouseEventHandled;
    }
    // A release beside every slot gives -1 and changes nothing in the list. Releasing on the
    // pressed slot counts as a click even if the pointer moved in between. Dragging from slot 5
    // and releasing on slot 9 calls move(5, 9).
    int slot = slotAt(where);
    if (slot >= 0) {
        if (slot == pressedSlot) {
            value = static_cast<float>(slot);
            if (listener)
                listener->valueChanged(this);
        } else if (storage) {
            storage->midiPrgList.move(draggedSlot, slot);
        }
    }
    setDirty(true);
    hoverSlot = draggedSlot = -1;
    return kMouseEventHandled;
}

CMessageResult QLPrgChangeList::notify(CBaseObject* sender, CMessageId message)
{
    (void)sender;
    if (!message || std::strcmp(message, "drop") != 0 || !isVisible() || !storage)
        return kMessageNotified;
    CPoint where;
    if (!frame || !frame->getCurrentMouseLocation(where))
        return kMessageNotified;
    int first = relToAbs(scrollPosition);
    if (first < 0 || first >= kSlots)
        return kMessageNotified;
    int slot = slotAt(where);
    if (slot < 0)
        return kMessageNotified;
    int preset = browserView && browserView->resultList ? browserView->resultList->draggedPreset : -1;
    // draggedPreset indexes the descriptions, so it is checked against their count before use; -1
    // stands for no preset.
    if (preset >= 0 && static_cast<unsigned>(preset) < storage->descriptionCount) {
        const QLPresetDescription& d = storage->descriptions[preset];
        std::string path;
        uint32_t words = 0;
        uint32_t* image = qlbrowser::presetFilePath(*storage, d, path)
                              ? qlbrowser::readWholeFile(path, &words, qlbrowser::kHeaderBytes)
                              : nullptr;
        // A null image leaves the slot as it was, without a message. The format message appears
        // only when there is an image and fillSlot() refuses it.
        if (image && !qlbrowser::fillSlot(storage->midiPrgList.slots[slot], image, words, d.name))
            qlbrowser::showInvalidFormat();
    }
    setDirty(true);
    hoverSlot = -1;
    return kMessageNotified;
}

void QLPrgChangeList::update(CDrawContext* context)
{
    (void)context;
    bool presetDragged = browserView && browserView->resultList && browserView->resultList->draggedPreset >= 0;
    if (!presetDragged && draggedSlot < 0)
        return;
    CPoint where;
    if (!frame || !frame->getCurrentMouseLocation(where))
        return;
    if (!size.pointInsideInclusive(where)) {
        setDirty(true);
        return;
    }
    int first = relToAbs(scrollPosition);
    int newFirst = first;
    int slot = slotAt(where);
    if (slot >= 0) {
        int k = slot - first;
        // Scrolls down when less than one whole row is left below the pointer's row. With a height
        // of 140, row 9 scrolls (140 < 154) and row 8 does not (140 < 140 is false). The top row
        // scrolls up; each call moves by one slot at most.
        if (size.bottom < size.top + kRowHeight * (k + 2))
            newFirst = first + 1;
        else if (k == 0)
            newFirst = first - 1;
    }
    // At slot 0 an upward step asks for first slot -1, which gives a negative position; the clip
    // holds the list at its start.
    scrollPosition = clip01(positionFor(newFirst));
    setDirty(true);
}

void QLPrgChangeList::draw(CDrawContext* context)
{
    if (!isVisible() || !storage)
        return;
    context->setFont(kSystemFont, 12, -1);
    context->setFontColor(kWhiteCColor);
    context->setFrameColor(kGreyCColor);
    const int first = relToAbs(scrollPosition);
    if (first < 0 || first >= kSlots)
        return;
    const CCoord left = size.left, right = size.right, top = size.top, bottom = size.bottom;
    for (int slot = first; slot < kSlots; ++slot) {
        const int k = slot - first;
        const CCoord rowTop = top + 1 + kRowHeight * k;
        const CCoord rowBottom = rowTop + kRowHeight;
        if (rowTop > bottom)
            break;
        // Striping follows the slot number, not the row on screen, so the stripes travel with
        // their slots while scrolling.
        if (slot % 2 == 0)
            qlbrowser::drawStripe(context, stripeBitmap, left + 3, right, rowTop, rowBottom);
        if (slot == selectedSlot && highlightLeft && highlightMiddle && highlightRight)
            drawLeftMiddleRight(context, highlightLeft, highlightMiddle, highlightRight,
                                CRect(left + 4, rowTop, right, rowBottom));
        if (slot == hoverSlot) {
            context->setFrameColor(kRedCColor);
            context->drawRect(CRect(left + 2, top + kRowHeight * k, right - 2, top + kRowHeight * k + kRowHeight));
        }
        // A row cut off by the lower edge gets its stripe and highlight but no text. With a height
        // of 145, row 10 starts at 141 and would end at 155, so drawing stops here.
        if (rowBottom > bottom)
            break;
        std::string number = std::to_string(slot + 1);
        CRect numberRect(left + 4, rowTop + 2, right, rowBottom + 2);
        if (numberFont)
            numberFont->draw(context, numberRect, number.c_str(), 0, false, false);
        else
            context->drawString(number.c_str(), numberRect, false, kLeftText);
        std::string name = qlbrowser::shownName(storage->midiPrgList.slots[slot].name);
        CRect nameRect(left + 28, rowTop + 2, right, rowBottom + 2);
        if (pictureFont)
            pictureFont->draw(context, nameRect, name.c_str(), 0, false, true);
        else
            context->drawString(name.c_str(), nameRect, false, kCenterText);
    }
}
