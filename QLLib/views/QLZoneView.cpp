/*
 * Turns mouse, drop and menu events into edits of the zones in zoneHandler and paints the result.
 * A press is mapped from x to a slot, and the slot plus firstKey gives the key; startDrag then
 * sets up the zone, the edge or move mode and the pushing for the gesture. onMouseMoved works from
 * that state until onMouseUp clears dragZone. A drop keeps its own key range, which zonedraw shows
 * as a marker. On a tick, update asks the container whether a repaint is due.
 */
#include "QLLib/views/QLZoneView.h"

#include <cstdio>
#include <vector>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/models/QLZone.h"
#include "QLLib/models/QLZoneHandlerInterface.h"

namespace {

// The kit's cursor numbers.
constexpr int kCursorDefault = 0;
constexpr int kCursorHSize = 2;
constexpr int kCursorHand = 9;
// Held at the press, this bit makes the drag move the zone even from an edge key.
constexpr long kCommandBit = 0x20;
constexpr long kAppleBit = 0x80;

}  // namespace

QLZoneView::QLZoneView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLZoneHandlerInterface* handler)
    : QLControl(rect, listener, tag, frame, nullptr), zoneHandler(handler)
{
}

QLZoneView::~QLZoneView() = default;

int QLZoneView::firstKey() const
{
    return firstKeySource ? qlTruncInt(*firstKeySource) : 0;
}

float QLZoneView::keyWidth() const
{
    // 480 pixels over 48 keys give 10. The width stays fractional and callers multiply before
    // truncating, so rounding errors do not add up along the strip.
    return visibleKeys >= 1 ? (float)((int64_t)size.right - size.left) / (float)visibleKeys : 0.0f;
}

int QLZoneView::slotAt(int x, int y) const
{
    if (visibleKeys < 1 || y < size.top || y > size.bottom)
        return -1;
    const float kw = keyWidth();
    const int64_t span = qlTruncInt(kw);
    for (int p = 0; p < visibleKeys; ++p) {
        // Both ends of a column count, so neighbours can share a pixel and the lower slot wins:
        // with columns 10 wide, offset 10 is still slot 0.
        const int64_t left = size.left + (int64_t)qlTruncInt((float)p * kw);
        if (x >= left && x <= left + span)
            return p;
    }
    return -1;
}

void QLZoneView::report(float value)
{
    setValue(value);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
}

// ------------------------------------------------------------------------------- mouse

void QLZoneView::startDrag(QLZone* z, int key, const long& buttons)
{
    downKey = dragKey = key;
    moveMode = (buttons & kCommandBit) != 0;
    dragZone = z;
    const int width = z->hi + 1 - z->lo;
    // The half of the zone under the pointer picks the edge: in 40..43 keys 40 and 41 take the low
    // one. A one-key zone takes the high edge.
    dragLowEdge = key < z->lo + width / 2;
    // Inner keys move the zone, so in 40..43 only 40 and 43 stretch it. A one-key zone is
    // stretched unless the command bit is held.
    if (width > 1 && key != z->lo && key != z->hi)
        moveMode = true;
    // Keeps the grabbed key under the pointer: 40..47 taken at 42 gives 2, so a pointer at 45 asks
    // for a low key of 43.
    grabOffset = downKey - z->lo;
    pushNeighbours = alwaysPush || (buttons & kShift);
    zoneHandler->keyClicked(key);
    if (frame)
        frame->setCursor(moveMode ? kCursorHand : kCursorHSize);
    report(1.0f);
}

CMouseEventResult QLZoneView::onMouseDown(CPoint& where, const long& buttons)
{
    const CRect& area = getMouseableArea();
    const bool inside = where.x >= area.left && where.x <= area.right && where.y >= area.top && where.y <= area.bottom;
    if (!inside || !isVisible() || !zoneHandler)
        return kMouseEventNotHandled;
    const int slot = slotAt(where.x, where.y);
    if (slot >= 0) {
        const int key = firstKey() + slot;
        showInfo();
        QLZone* zone = zoneHandler->keyToZone(key);
        // The menu comes before removal, so the right button removes a zone only when no menu is
        // set.
        if (contextMenu && (buttons & (kRButton | kAppleBit))) {
            zoneHandler->keyClicked(key);
            invalid();
            const CRect& menuSize = contextMenu->getViewSize();
            contextMenu->setViewSize(CRect(where.x, where.y, where.x + menuSize.getWidth(), where.y + menuSize.getHeight()));
            CPoint at = where;
            contextMenu->showModal(kModalCloseOnClickOutside, &at, (int)getTag(), nullptr);
            contextMenu->setAdditionalID((unsigned)key);
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        if (deleteEnabled && zone && ((buttons & kRButton) || (doubleClickDeletes && (buttons & kDoubleClick)))) {
            zoneHandler->remZone(zone);
            report(1.0f);
            return kMouseEventHandled;
        }
        if (zone) {
            startDrag(zone, key, buttons);
            return kMouseEventHandled;
        }
        if (buttons & kLButton) {
            if (!multiZone) {
                // An empty single-zone container has nothing to stretch.
                QLZone* first = zoneHandler->IndexToZone(0);
                // The single zone grows to the pressed key before the drag starts: 40..50 pressed
                // at 55 becomes 40..55, and the drag holds its high edge.
                if (first) {
                    if (key < first->lo)
                        first->setHiLoKey(key, first->hi);
                    else if (key > first->hi)
                        first->setHiLoKey(first->lo, key);
                    startDrag(first, key, buttons);
                    return kMouseEventHandled;
                }
            } else if (QLZone* created = zoneHandler->createZone(newZoneType)) {
                created->setHiLoKey(key, key);
                setDirty(true);
                if (zoneHandler->addZone(created)) {
                    startDrag(created, key, buttons);
                    return kMouseEventHandled;
                }
                // A refused zone still belongs to this method and is freed here.
                delete created;
            }
        }
    }
    if (multiZone)
        return kMouseEventHandled;
    QLZone* first = zoneHandler->IndexToZone(0);
    if (!first)
        return kMouseEventHandled;
    // A press in the mouseable area but beside the view stretches the single zone to the first or
    // last visible key; with 48 keys from 24 on, the last is 71.
    if (where.x < size.left) {
        first->setHiLoKey(firstKey(), first->hi);
        startDrag(first, firstKey(), buttons);
    } else if (where.x > size.right) {
        const int last = firstKey() + visibleKeys - 1;
        first->setHiLoKey(first->lo, last);
        startDrag(first, last, buttons);
    }
    return kMouseEventHandled;
}

CMouseEventResult QLZoneView::onMouseUp(CPoint&, const long&)
{
    dragZone = nullptr;
    if (frame) {
        hideCountdown = frame->infoHideDelay;
        frame->setCursor(kCursorDefault);
    }
    setValue(0.0f);
    if (listener)
        listener->valueChanged(this);
    hideInfo();
    setDirty(true);
    return kMouseEventHandled;
}

// Looks through the keys for zones other than the dragged one. A zone that may not be pushed ends
// the search with true; when pushable is null, any other zone does. An empty range returns false.
bool QLZoneView::othersIn(int from, int to, QLZone* pushable, bool& pushableFound) const
{
    pushableFound = false;
    for (int k = from; k <= to; ++k) {
        QLZone* z = zoneHandler->keyToZone(k);
        if (!z || z == dragZone)
            continue;
        if (z != pushable)
            return true;
        pushableFound = true;
    }
    return false;
}

void QLZoneView::moveLowEdge(int key, int lo)
{
    if (key < lo) {
        QLZone* neighbour = pushNeighbours ? zoneHandler->keyToZone(lo - 1) : nullptr;
        bool found = false;
        if (othersIn(key, lo - 1, neighbour, found))
            return;
        if (found && !(key > neighbour->lo))
            return;  // the neighbour keeps at least one key
    }
    // The touching neighbour also follows a shrinking edge: moving 40 to 42 stretches 30..39 to
    // 30..41. It is looked up through the old edge, so this comes before setLo.
    if (pushNeighbours)
        if (QLZone* n = zoneHandler->keyToZone(lo - 1))
            if (n != dragZone && n->hi != key - 1)
                n->setHi(key - 1);
    if (key != dragZone->lo)
        dragZone->setLo(key);
    setDirty(true);
}

// Mirrors moveLowEdge: with pushing on, 40..47 beside 48..55 dragged to 50 gives 40..50 beside
// 51..55, and 55 or beyond is refused. The search starts at hi itself, which othersIn skips as the
// dragged zone's own key.
void QLZoneView::moveHighEdge(int key, int hi)
{
    if (key > hi) {
        QLZone* neighbour = pushNeighbours ? zoneHandler->keyToZone(hi + 1) : nullptr;
        bool found = false;
        if (othersIn(hi, key, neighbour, found))
            return;
        if (found && !(key < neighbour->hi))
            return;
    }
    if (pushNeighbours)
        if (QLZone* n = zoneHandler->keyToZone(hi + 1))
            if (n != dragZone && n->lo != key + 1)
                n->setLo(key + 1);
    if (key != dragZone->hi)
        dragZone->setHi(key);
    setDirty(true);
}

// Continues the drag that startDrag set up. The pointer's y is overwritten first, so only x picks
// the key; an x outside every slot leaves the zones as they are.
CMouseEventResult QLZoneView::onMouseMoved(CPoint& where, const long&)
{
    where.y = getMouseableArea().top + 1;
    if (visibleKeys < 1)
        return kMouseEventHandled;
    const int slot = slotAt(where.x, where.y);
    if (slot < 0 || !dragZone || !zoneHandler)
        return kMouseEventHandled;
    const int key = slot + firstKey();
    if (moveMode) {
        dragKey = key;
        const int target = key - grabOffset;
        const int width = dragZone->hi - dragZone->lo + 1;
        // The whole zone must fit: with a limit of 128, a zone of 4 keys can start at 124 at most.
        // The sum is 64-bit so that a large target cannot overflow it.
        bool allowed = target >= lowestKey && (int64_t)target + width <= keyLimit;
        for (int k = target; allowed && k < target + width; ++k) {
            QLZone* z = zoneHandler->keyToZone(k);
            allowed = !z || z == dragZone;
        }
        if (allowed)
            dragZone->setHiLoKey(target, target + width - 1);
        setDirty(true);
        return kMouseEventHandled;
    }
    const int lo = dragZone->lo, hi = dragZone->hi;
    if (!dragLowEdge) {
        // Dragging the high edge below the low key switches edges instead of inverting the range:
        // 40..47 dragged to 36 becomes 36..47 if those keys are free.
        if (key < lo) {
            dragLowEdge = true;
            moveLowEdge(key, lo);
        } else {
            moveHighEdge(key, hi);
        }
    } else {
        if (key > hi) {
            dragLowEdge = false;
            moveHighEdge(key, hi);
        } else {
            moveLowEdge(key, lo);
        }
    }
    return kMouseEventHandled;
}

long QLZoneView::onKeyDown(VstKeyCode&)
{
    return 0;
}

long QLZoneView::onKeyUp(VstKeyCode&)
{
    return 0;
}

// ------------------------------------------------------------------------------- drops

int QLZoneView::dropRequest(void**, int zoneType, int kind, CPoint& where, bool perform)
{
    if (kind != kDropKind)
        return 0;
    const bool inside = where.x >= size.left && where.x <= size.right && where.y >= size.top && where.y <= size.bottom;
    if (!inside || !zoneHandler) {
        if (dropLowKey != -1)
            invalidRect(size);
        dropLowKey = dropHighKey = -1;
        return 0;
    }
    const float width = (float)((int64_t)size.right - size.left), height = (float)((int64_t)size.bottom - size.top);
    // A view without width or height puts every point on its first key and lowest span.
    const int key = firstKey() + (width > 0.0f ? qlTruncInt((float)(where.x - size.left) / width * (float)visibleKeys) : 0);
    int maxHi = 0;
    if (!zoneHandler->getPossibleRange(key, maxHi)) {
        if (dropLowKey != -1)
            invalidRect(size);
        dropLowKey = dropHighKey = -1;
    } else {
        // The pointer's height picks the size: the bottom gives one key, halfway up 6.5 truncates
        // to 6 and gives seven, and the top thirteenth reaches 12 and takes everything up to
        // maxHi.
        const int span = height > 0.0f ? qlTruncInt((1.0f - (float)(where.y - size.top) / height) * 13.0f) : 0;
        const int high = span > 11 ? maxHi : std::min(key + span, maxHi);
        if (high != dropHighKey || key != dropLowKey || zoneType != dropType) {
            dropLowKey = key;
            dropHighKey = high;
            dropType = zoneType;
            invalidRect(size);
        }
    }
    if (!perform)
        return 1;
    // The keys are -1 when the container refused the range above, and then no zone is made.
    if (dropLowKey != -1)
        if (QLZone* zone = zoneHandler->createZone(zoneType)) {
            zone->setHiLoKey(dropLowKey, dropHighKey);
            if (!zoneHandler->addZone(zone))
                delete zone;
        }
    dropLowKey = dropHighKey = -1;
    setDirty(true);
    return 1;
}

void QLZoneView::valueChanged(CControl* control)
{
    // Only a value of exactly 1 runs a command, so a control going back to 0 just causes a
    // repaint.
    if (control && zoneHandler && control->getValue() == 1.0f) {
        switch (control->getTag()) {
        case kClearTag: zoneHandler->clearZones(false); break;
        case kCopyTag: zoneHandler->copyDimensional(); break;
        case kPasteTag: zoneHandler->pasteDimensional(); break;
        default: break;
        }
    }
    setDirty(true);
    if (frame)
        frame->setDirty(true);
}

// ------------------------------------------------------------------------ tick and draw

void QLZoneView::update(CDrawContext*)
{
    updateInfo();
    if (!zoneHandler)
        return;
    zoneHandler->tryCleanUp();
    const int ident = zoneHandler->getRedrawIdent();
    // A new ident repaints and returns, which leaves a pending redrawRequest for a later tick.
    if (ident != lastRedrawIdent) {
        lastRedrawIdent = ident;
        setDirty(true);
        return;
    }
    if (zoneHandler->redrawRequest != 0) {
        setDirty(true);
        zoneHandler->redrawRequest = 0;
    }
}

void QLZoneView::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (CBitmap* background = getBackground())
        background->draw(context, size, CPoint(0, 0));
    if (zoneHandler)
        zonedraw(context);
    setDirty(false);
}

void QLZoneView::drawCell(CDrawContext* context, const CRect& cell, int frameIndex, int alpha)
{
    // The strip's frames are stacked downward, each as tall as the view: in a 20 pixel view frame
    // 5 starts at 100.
    const CPoint offset(0, (CCoord)clampCoord((int64_t)frameIndex * size.getHeight()));
    // Alpha 0 means a plain draw without blending, not an invisible cell.
    if (alpha == 0)
        zoneBitmap->draw(context, cell, offset);
    else
        zoneBitmap->drawAlphaBlend(context, cell, offset, (unsigned char)(alpha & 255));
}

void QLZoneView::zonedraw(CDrawContext* context)
{
    if (visibleKeys < 1)
        return;
    const CCoord L = size.left, T = size.top, R = size.right, B = size.bottom;
    const float kw = keyWidth();
    const int o = firstKey();
    if (!zoneBitmap) {
        context->setFont(font, fontSize, -1);
        context->setFontColor(CColor{0, 0, 0, 255});
    }
    context->setFrameColor(CColor{0, 0, 0, 255});
    const unsigned n = zoneHandler->getNumZones();
    std::vector<QLZone*>* list = zoneHandler->getZones();
    const size_t listed = list ? list->size() : 0;
    if (n > listed) {
        setDirty(true);
        return;
    }
    for (unsigned i = 0; i < n; ++i) {
        // Asked again before each zone, so a lock found during the pass ends it, ghost and drop
        // marker included.
        if (zoneHandler->isAudioLocked())
            return;
        QLZone* zone = list->at(i);
        if (!zone || zone->removed)
            continue;
        if (zoneDrawCallback) {
            zoneDrawCallback(context, zone);
            continue;
        }
        const int loRel = zone->lo - o, hiRel = zone->hi - o;
        if (hiRel < 0 || loRel >= visibleKeys)
            continue;
        // The right border is computed from the key after the last one, just as the next zone's
        // left border is, so touching bars meet without a gap.
        CRect rect(loRel >= 0 ? L + qlTruncInt((float)loRel * kw) : L, T,
                   hiRel >= visibleKeys ? R : L + qlTruncInt((float)(hiRel + 1) * kw), B);
        if (!zoneBitmap) {
            const int m = zone->lo + (zone->hi + 1 - zone->lo) / 2;
            const float t = (float)m / (float)visibleKeys;
            auto channel = [t](unsigned char low, unsigned char high) {
                return (unsigned char)(low + qlTruncInt((float)((int)high - (int)low) * t));
            };
            context->setFillColor(CColor{channel(lowKeyColor.red, highKeyColor.red),
                                         channel(lowKeyColor.green, highKeyColor.green),
                                         channel(lowKeyColor.blue, highKeyColor.blue), lowKeyColor.alpha});
            context->drawRect(rect, kDrawFilled);
            char text[16];
            std::snprintf(text, sizeof text, "%d", (int)i);
            context->drawString(text, rect, false, kCenterText);
        } else {
            // Each look is a block of four frames: g for a single key, then the left end, the
            // middle and the right end.
            const int g = 4 * (zoneHandler->getViewOffset((int)i) + zoneHandler->getStateOffset());
            int c = zone->hi - zone->lo;
            // c is the index of the last cell: with key 24 first, 20..30 has 10 - 4 = 6 and draws
            // seven cells.
            if (loRel < 0)
                c += loRel;
            if (hiRel > visibleKeys)
                c -= hiRel - visibleKeys;
            if (c <= 0) {
                drawCell(context, rect, g, zoneBitmapAlpha);
                if (zoneOverlayCallback)
                    zoneOverlayCallback(context, zone, rect, loRel >= 0 ? zone->lo : o, 1);
            } else {
                const CCoord X = rect.left;
                const CCoord cw = qlTruncInt(kw);
                CCoord right = X;
                for (int k = 0; k <= c; ++k) {
                    const CCoord x = X + qlTruncInt((float)k * kw);
                    // A zone cut at the left starts with a middle cell, since its real end is out
                    // of view.
                    const int frameIndex = k == 0 ? (loRel >= 0 ? g + 1 : g + 2) : (k == c ? g + 3 : g + 2);
                    drawCell(context, CRect(x, T, x + cw, B), frameIndex, zoneBitmapAlpha);
                    right = x + cw;
                }
                if (zoneOverlayCallback)
                    zoneOverlayCallback(context, zone, CRect(X, T, right, B), std::max(loRel, 0) + o, c + 1);
            }
        }
        if (drawZoneOutlines) {
            context->setFrameColor(zoneOutlineColor);
            context->drawRect(rect, kDrawStroked);
        }
    }
    // When a move is blocked, the zone stays behind while dragKey follows the pointer; a
    // half-transparent ghost then shows the place asked for.
    if (dragZone && moveMode && zoneBitmap && dragKey - grabOffset != dragZone->lo) {
        const int g = 4 * (zoneHandler->getViewOffset(zoneHandler->zoneToIndex(dragZone)) + zoneHandler->getStateOffset());
        const int newRel = dragKey - o - grabOffset;
        const int w = dragZone->hi - dragZone->lo + 1;
        if (newRel + w > visibleKeys)
            return;
        int c = dragZone->hi - dragZone->lo;
        // A ghost starting 2 keys before the left border loses its hidden cells: c goes from 3 to
        // 1 and two cells remain. One reaching past the right border is not drawn.
        if (newRel < 0)
            c += newRel;
        const CCoord X = newRel < 0 ? L : L + qlTruncInt((float)newRel * kw);
        const CCoord cw = qlTruncInt(kw);
        for (int k = 0; k <= c; ++k) {
            const CCoord x = X + qlTruncInt((float)k * kw);
            drawCell(context, CRect(x, T, x + cw, B), g + 2, 128);
        }
    }
    if (dropLowKey != -1 && dropHighKey != -1) {
        // The key after the high one closes the marker: keys 36..42 with 24 first and columns of
        // 10 cover offsets 120 to 190.
        const CRect marker(L + qlTruncInt((float)(dropLowKey - o) * kw), T, L + qlTruncInt((float)(dropHighKey + 1 - o) * kw), B);
        context->setFillColor(CColor{255, 0, 0, 255});
        context->drawRect(marker, kDrawFilled);
        context->drawString(zoneHandler->getTypeString(dropType), marker, false, kLeftText);
    }
}
