/*
 * Places the zones of a sampler instrument on a key and velocity grid and edits them by mouse and
 * by file drops. Zone rectangles are not stored: zoneRect derives them from each zone's key and
 * velocity fields, and pixtokey and pixtoVelo turn pointer positions back into those units. A
 * press picks a zone and records the grab offset that onMouseMoved needs, while a drag's enter and
 * move calls fill the preview fields that draw and onDrop read. Picking a zone or dropping a
 * container calls the listener with value 0, moving a zone with value 1.
 */
#include "QLLib/views/QLMappingEditor.h"

#include <algorithm>
#include <cstdio>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLScrollbar.h"
#include "QLLib/sampler/QLSampleZone.h"

namespace {

// Takes 64 bits so that a sum such as the dragged low key plus the root offset can be formed
// without overflow before it is cut to 0..127.
int clampMidi(int64_t v)
{
    return v < 0 ? 0 : (v > 127 ? 127 : (int)v);
}

// All four edges count as inside. Two zones that share an edge both hold a point on it, and
// onMouseDown then settles on the one later in the list.
bool contains(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The file name of a path without its folder and extension.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The dot is looked for after the folder is cut off, so a dot in a folder name does no harm:
    // "/kits.v2/kick" gives "kick" and "/a/kick.01.wav" gives "kick.01".
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

QLMappingEditor::QLMappingEditor(CRect rect, CControlListener* listener, int tag, QLFrame* frame, bool noBars)
    : QLControl(rect, listener, tag, frame, nullptr), noScrollbars(noBars)
{
    if (!noScrollbars) {
        // The tags 0, 1 and 2 given here are the ones valueChanged accepts, and child returns the
        // controls in the same order.
        scrollBarX = new QLScrollbarX(rect, this, 0, frame, zoomX, scrollX);
        scrollBarY = new QLScrollbarY(rect, this, 1, frame, zoomY, scrollY);
        scrollCorner = new QLScrollXY(rect, this, 2, frame, zoomX, zoomY, scrollX, scrollY);
        scrollBarX->zoomMax = 0.95f;
    }
    setDirty(true);
    // Has to come after the scrollbars are made, because it places them, and it gives graphRect
    // its first real value.
    setViewSize(rect);
    fontSize = 16;
}

// Whatever is stored in extraChild is deleted with the view, so it must be a heap object with no
// other owner. The zones and the bitmaps are left alone.
QLMappingEditor::~QLMappingEditor()
{
    delete scrollBarX;
    delete scrollBarY;
    delete scrollCorner;
    delete extraChild;
}

// The index fixes the order in which children are drawn, ticked and offered a press. An entry is
// null for an editor made without scrollbars or without an extra child, so loops over all four
// must test for it.
QLControl* QLMappingEditor::child(int i) const
{
    switch (i) {
    case 0: return scrollBarX;
    case 1: return scrollBarY;
    case 2: return scrollCorner;
    default: return extraChild;
    }
}

// Compares addresses without reading through the pointer, so it works even when the zone has
// already been deleted. A missing zone list clears the selection too.
QLSampleZone* QLMappingEditor::selection()
{
    // The instrument may have dropped the zone since it was selected.
    if (selectedZone && (!zones || std::find(zones->begin(), zones->end(), selectedZone) == zones->end()))
        selectedZone = nullptr;
    return selectedZone;
}

void QLMappingEditor::setViewSize(CRect& rect)
{
    // graphRect starts as the whole view and loses 14 pixels on the right and 12 at the bottom
    // when there are scrollbars: a 400 by 200 view keeps a grid of 386 by 188.
    CView::setViewSize(rect, true);
    graphRect = size;
    const CCoord L = size.left, T = size.top, R = size.right, B = size.bottom;
    if (!noScrollbars) {
        // Each control takes the presses on its own strip only: the editor asks them in order,
        // and one whose mouse area still covered the grid would take and decline every press.
        // The bars' strips run under the corner, which is asked last: their mouse areas stop
        // short of it.
        const CRect bars[3] = {CRect(L, B - 12, R, B), CRect(R - 14, T, R, B), CRect(R - 14, B - 12, R, B)};
        const CRect areas[3] = {CRect(L, B - 12, R - 14, B), CRect(R - 14, T, R, B - 12), bars[2]};
        for (int i = 0; i < 3; ++i) {
            // The qualified name calls QLControl's own resize, whatever the child's class may
            // define under that name.
            child(i)->QLControl::setViewSize(bars[i]);
            child(i)->setMouseableArea(areas[i]);
        }
        for (int i = 0; i < 3; ++i)
            child(i)->setVisible(true);
        graphRect = CRect(L, T, R - 14, B - 12);
    } else if (scrollBarX) {
        for (int i = 0; i < 3; ++i)
            child(i)->setVisible(false);
    }
}

void QLMappingEditor::setVisible(bool flag)
{
    visible = flag;
    setMouseEnabled(flag);
}

// Key 127 falls on the right edge, not one column before it. With the grid at 0 and 386 wide, key
// 60 is at 182, key 127 at 386, and the end of the last column, keytopix(128), at 389, slightly
// outside the grid.
int QLMappingEditor::keytopix(int key) const
{
    const float w = (float)graphRect.getWidth();
    return graphRect.left + qlTruncInt((float)key / 127.0f * w);
}

// Velocity grows upwards while y grows downwards, hence the subtraction from the bottom: on a grid
// from 0 to 188, velocity 64 is 94 pixels up, at y 94.
int QLMappingEditor::velotopix(int velocity) const
{
    const float h = (float)graphRect.getHeight();
    return graphRect.bottom - qlTruncInt((float)velocity / 127.0f * h);
}

// The result is not limited: a point left of the grid can give a negative key and one to the right
// more than 127, so callers clamp it. Both directions truncate, so a round trip can lose a key: on
// a grid 386 wide key 60 maps to pixel 182, which maps back to 59.
int QLMappingEditor::pixtokey(int x) const
{
    const float w = (float)graphRect.getWidth();
    // A grid without width has only its first key.
    return w > 0.0f ? qlTruncInt((float)((int64_t)x - graphRect.left) / w * 127.0f) : 0;
}

// Measured up from the bottom and, like pixtokey, not limited to 0..127. On a grid 188 high, y 94
// gives 63.5 and so velocity 63.
int QLMappingEditor::pixtoVelo(int y) const
{
    const float h = (float)graphRect.getHeight();
    return h > 0.0f ? qlTruncInt((float)((int64_t)graphRect.bottom - y) / h * 127.0f) : 0;
}

// The upper key and velocity are taken one further so that the rectangle includes them; without
// that a zone of one key would have no width. Key 60 alone on a grid 386 wide runs from 182 to
// 185.
CRect QLMappingEditor::zoneRect(const QLSampleZone& z) const
{
    return CRect(keytopix(z.lowKey), velotopix(z.highVelocity + 1), keytopix(z.highKey + 1), velotopix(z.lowVelocity));
}

// Cuts each bound to 0..127 but does not put low and high in order. The caller has to store the
// returned zone, which its callers here do by adding it to the zone list.
QLSampleZone* QLMappingEditor::newZone(int low, int high, int root, int lowVelocity, int highVelocity)
{
    auto* z = new QLSampleZone(clampMidi(low), clampMidi(high), clampMidi(root));
    z->lowVelocity = clampMidi(lowVelocity);
    z->highVelocity = clampMidi(highVelocity);
    z->userValue = 0;
    z->tune = 0.0f;
    z->selected = 0;
    return z;
}

// -------------------------------------------------------------------------------- mouse

CMouseEventResult QLMappingEditor::onMouseDown(CPoint& where, const long& buttons)
{
    // Tests the whole view and not graphRect, so that presses on the scrollbar strips get as far
    // as the children at the end.
    if (!contains(size, where) || !visible || !zones)
        return kMouseEventNotHandled;
    // The new zone covers one key at all velocities. It is neither selected nor reported to the
    // listener; the whole frame is marked for redrawing instead.
    if (buttons & kDoubleClick) {
        const int k = clampMidi(pixtokey(where.x));
        zones->push_back(newZone(k, k, k, 0, 127));
        if (frame)
            frame->setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    bool hit = false;
    // The loop runs on after a hit, so the last zone in the list wins where several overlap,
    // matching the order in which draw paints them. The listener is called once per zone hit and
    // must not add or remove zones meanwhile, since the list is still being walked.
    for (QLSampleZone* z : *zones) {
        if (z->lowKey > 127 || z->highKey < 0 || z->lowVelocity > 127 || z->highVelocity < 0)
            continue;
        if (!contains(zoneRect(*z), where))
            continue;
        hit = true;
        selectedZone = z;
        setValue(0.0f);
        if (listener)
            listener->valueChanged(this);
        // The distance in pixels from the zone's top left corner to the pointer. onMouseMoved
        // subtracts it, so the zone does not jump to the pointer when the drag begins.
        grabOffset = CPoint(where.x - keytopix(z->lowKey), where.y - velotopix(z->highVelocity + 1));
    }
    if (!hit && selectedZone) {
        selectedZone = nullptr;
        if (listener)
            listener->valueChanged(this);
    }
    setDirty(true);
    for (int i = 0; i < 4; ++i)
        if (QLControl* c = child(i))
            if (c->hitTest(where, 0))
                return c->onMouseDown(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult QLMappingEditor::onMouseMoved(CPoint& where, const long& buttons)
{
    // Goes through selection() so that a zone removed from the list since the press is not written
    // to.
    if (QLSampleZone* z = (buttons & kLButton) ? selection() : nullptr) {
        // The zone keeps its spans; both stay on the instrument's 128 keys and velocities.
        const int keySpan = std::max(0, std::min(127, z->highKey - z->lowKey));
        const int rootOffset = z->rootKey - z->lowKey;
        const int velocitySpan = std::max(0, std::min(127, z->highVelocity - z->lowVelocity));
        // Limiting the low key by the span stops the zone at the edge instead of squeezing it: a
        // zone on 60..71 has span 11, so its low key ends at 116 and its high key at 127. The next
        // line does the same for velocity from the top edge.
        const int newLow = std::max(0, std::min(127 - keySpan, pixtokey(where.x - grabOffset.x)));
        const int newTop = std::max(velocitySpan, std::min(127, pixtoVelo(where.y - grabOffset.y)));
        z->lowKey = newLow;
        z->highKey = newLow + keySpan;
        z->rootKey = clampMidi((int64_t)newLow + rootOffset);
        z->highVelocity = newTop;
        z->lowVelocity = newTop - velocitySpan;
        setValue(1.0f);
        if (listener)
            listener->valueChanged(this);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLMappingEditor::onMouseUp(CPoint&, const long&)
{
    return kMouseEventHandled;
}

// -------------------------------------------------------------------------------- drags

int QLMappingEditor::spanOfHeight(int y) const
{
    // The height of the pointer chooses how many keys each dropped file spans beyond its first: 24
    // at the top of the view or above it, 0 at the bottom or below. In a view 200 high, 50 pixels
    // from the top gives 0.75 * 24 = 18.
    const int64_t t = size.top, b = size.bottom;
    if (y > b)
        return 0;
    const float f = (y < t || b == t) ? 0.0f : (float)(y - t) / (float)(b > t ? b - t : t - b);
    return qlTruncInt((1.0f - f) * 24.0f);
}

void QLMappingEditor::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    long itemSize = 0, type = 0;
    void* item = drag ? drag->first(itemSize, type) : nullptr;
    dropCount = drag ? (int32_t)drag->getCount() : 0;
    // Names are gathered and the preview is switched on for files alone; another kind of item
    // leaves dropActive as it was.
    if (item && type == CDragContainer::kFile) {
        dropNames.clear();
        // A container that runs out of items before its count ends the list there.
        for (int32_t i = 0; i < dropCount && item; ++i) {
            dropNames.push_back(baseName(static_cast<const char*>(item)));
            item = drag->next(itemSize, type);
        }
        dropActive = true;
    }
    dropKey = pixtokey(where.x);
    dropSpan = spanOfHeight(dragPosition.y);
    dropLowVelocity = 0;
    dropHighVelocity = 127;
    if (stackDrops)
        dropSpan = 1;
}

void QLMappingEditor::onDragMove(CDragContainer*, const CPoint& where)
{
    setDirty(true);
    // When files go side by side, the pointer's height sets the span and is kept in dragPosition,
    // from which onDrop works the span out again. Stacked files follow the key under the pointer
    // and ignore the height.
    if (!stackDrops) {
        dropSpan = spanOfHeight(where.y);
        dragPosition = where;
    }
    dropKey = pixtokey(where.x);
}

void QLMappingEditor::onDragLeave(CDragContainer*, const CPoint&)
{
    dropActive = false;
    setDirty(true);
}

bool QLMappingEditor::onDrop(CDragContainer* drag, const CPoint&)
{
    long itemSize = 0, type = 0;
    void* item = drag ? drag->first(itemSize, type) : nullptr;
    // Kept in 64 bits because a span is added for every file. Files that run past the last key are
    // all placed on key 127.
    int64_t k = dropKey;
    const int s = spanOfHeight(dragPosition.y);
    // Both bounds are raised before each zone is made, so the first file gets velocities 1..2 and
    // the second 2..3, all on the one key because dropSpan is 0.
    if (stackDrops) {
        dropLowVelocity = 0;
        dropHighVelocity = 1;
    }
    for (int32_t i = 0; i < dropCount && item && zones; ++i) {
        if (stackDrops) {
            dropSpan = 0;
            ++dropLowVelocity;
            ++dropHighVelocity;
        }
        QLSampleZone* z = newZone((int)std::min<int64_t>(k, 127), (int)std::min<int64_t>(k + dropSpan, 127),
                                  (int)std::min<int64_t>(k, 127), dropLowVelocity, dropHighVelocity);
        // The item's text is copied because load is handed a pointer to writable characters.
        std::string path(static_cast<const char*>(item));
        z->sample.load(&path[0], nullptr, nullptr);
        zones->push_back(z);
        if (i == 0)
            selectedZone = z;
        item = drag->next(itemSize, type);
        // Side by side, the next file starts just after the last: from key 60 with a span of 11
        // the files take 60..71, 72..83 and so on.
        if (!stackDrops)
            k += s + 1;
    }
    setValue(0.0f);
    if (listener)
        listener->valueChanged(this);
    dropActive = false;
    setDirty(true);
    return true;
}

// Lays the paths out from fileKeySpan and fileRootOffset rather than from the pointer's height.
// With 11 and 5 from key 48, the zones are 48..59 with root 53, then 60..71 with root 65. A null
// path still gets its zone, without a sample, so created lines up with items. The listener is not
// called.
int QLMappingEditor::onDrop(void** items, long count, long, CPoint& where, std::vector<QLSampleZone*>* created)
{
    int64_t k = pixtokey(where.x);
    for (long i = 0; i < count && zones && items; ++i) {
        QLSampleZone* z = newZone((int)std::min<int64_t>(k, 127), (int)std::min<int64_t>(k + fileKeySpan, 127),
                                  (int)std::min<int64_t>(k + fileRootOffset, 127), 0, 127);
        if (items[i]) {
            std::string path(static_cast<const char*>(items[i]));
            z->sample.load(&path[0], nullptr, nullptr);
        }
        zones->push_back(z);
        if (created)
            created->push_back(z);
        k += (int64_t)fileKeySpan + 1;
    }
    setDirty(true);
    return 1;
}

int QLMappingEditor::onDrop(void** items, long count, long type, CPoint& where)
{
    return onDrop(items, count, type, where, nullptr);
}

void QLMappingEditor::valueChanged(CControl* control)
{
    if (!control)
        return;
    // The scrollbars carry tags 0 to 2. Any other control that names this view as its listener
    // brings up the message box.
    const long tag = control->getTag();
    if (tag >= 0 && tag <= 2)
        setDirty(true);
    else
        QLMSGBOX("unknown value in patternvaluechanged : val:");
}

// ------------------------------------------------------------------------ tick and draw

void QLMappingEditor::update(CDrawContext* context)
{
    if (!isVisible() || !zones)
        return;
    // A dirty view skips its children's ticks, as draw is due to paint them anyway.
    if (!isDirty())
        for (int i = 0; i < 4; ++i)
            if (QLControl* c = child(i))
                c->update(context);
}

// Writes one character per row, 14 pixels apart, centred between the sides of r. A long text is
// not cut off at the bottom of r.
void QLMappingEditor::writeDown(CDrawContext* context, const std::string& text, const CRect& r, int lineHeight)
{
    char glyph[4];
    for (size_t i = 0; i < text.size(); ++i) {
        std::snprintf(glyph, sizeof glyph, "%c", text[i]);
        const CCoord top = r.top + 14 * (CCoord)i;
        context->drawString(glyph, CRect(r.left, top, r.right, top + lineHeight), false, kCenterText);
    }
}

void QLMappingEditor::draw(CDrawContext* context)
{
    if (!visible || !zones || !frame || !context)
        return;
    CRect frameSize;
    frame->getSize(frameSize);
    // The off-screen picture is as large as the frame, so everything can be drawn at its frame
    // coordinates. The copy at the end takes the view's own rectangle from it.
    COffscreenContext off(frame, frameSize.getWidth(), frameSize.getHeight(), backColor);
    for (int i = 0; i < 4; ++i)
        if (QLControl* c = child(i))
            c->draw(&off);
    const CCoord L = graphRect.left, T = graphRect.top, R = graphRect.right, B = graphRect.bottom;
    off.setFrameColor(kBlackCColor);
    for (int i = 0; i < 128; ++i) {
        // m is the key's place in its octave: 1, 3, 6, 8 and 10 are the black keys, and 0, the C,
        // is drawn lightest to mark the octaves.
        const int m = i % 12;
        const bool black = m == 1 || m == 3 || m == 6 || m == 8 || m == 10;
        off.setFillColor(black ? CColor{100, 100, 100, 0} : (m == 0 ? CColor{220, 220, 220, 0} : CColor{150, 150, 150, 0}));
        off.drawRect(CRect(keytopix(i), T, keytopix(i + 1), B), kDrawFilled);
        off.moveTo(CPoint(keytopix(i), T));
        off.lineTo(CPoint(keytopix(i), B));
    }
    for (int v = 0; v <= 120; v += 12) {
        off.moveTo(CPoint(L, velotopix(v)));
        off.lineTo(CPoint(R, velotopix(v)));
    }
    off.setFrameColor(gridColor);
    off.drawRect(graphRect, kDrawStroked);
    const CColor zoneColor = kGreenCColor;
    off.setFillColor(zoneColor);
    off.setFont(font, fontSize);
    QLSampleZone* current = selection();
    const size_t n = zones->size();
    for (QLSampleZone* z : *zones) {
        if (z->lowVelocity > 127 || z->highVelocity < 0 || z->lowKey > 127 || z->highKey < 0)
            continue;
        const CRect r = zoneRect(*z);
        off.setFrameColor(gridColor);
        off.drawRect(r, kDrawStroked);
        // The selected zone gets its outline here and its filling after the loop, so that it lies
        // on top of the others. Above 300 zones the rest stay as bare outlines.
        if (z == current || n > 300)
            continue;
        // A zone whose sample has no left channel data is shown in red and without its root key.
        if (!z->sample.left) {
            off.setFillColor(kRedCColor);
            off.drawRect(r, kDrawFilled);
        } else {
            if (zoneBitmap)
                zoneBitmap->drawAlphaBlend(&off, r, CPoint(0, 0), 136);
            else
                off.drawRect(r, kDrawFilled);
            off.drawRect(r, kDrawStroked);
            off.setFillColor(z->selected ? CColor{205, 200, 150, 0} : CColor{255, 200, 50, 0});
            off.drawRect(CRect(keytopix(z->rootKey), r.top, keytopix(z->rootKey + 1), r.bottom - 1), kDrawFilled);
        }
        // The root key strip or the red fill changed the fill colour; the next zone relies on the
        // zone colour when there is no bitmap.
        off.setFillColor(zoneColor);
    }
    if (current) {
        const CRect r = zoneRect(*current);
        off.setFillColor(kWhiteCColor);
        if (selectedZoneBitmap)
            selectedZoneBitmap->drawAlphaBlend(&off, r, CPoint(0, 0), 136);
        else
            off.drawRect(r, kDrawFilled);
        off.setFrameColor(gridColor);
        off.drawRect(r, kDrawStroked);
        off.setFillColor(current->selected ? CColor{205, 200, 150, 0} : kYellowCColor);
        off.drawRect(CRect(keytopix(current->rootKey), r.top, keytopix(current->rootKey + 1), r.bottom - 1), kDrawFilled);
        off.setFillColor(zoneColor);
        off.setFontColor(kWhiteCColor);
        writeDown(&off, current->sample.sampleName, r, frame->defaultFontSize);
    }
    if (dropActive) {
        off.setFillColor(CColor{150, 150, 250, 254});
        // Set afresh on each draw because the loop below raises both; otherwise the preview would
        // climb with every repaint.
        if (stackDrops) {
            dropLowVelocity = 1;
            dropHighVelocity = 2;
        }
        int key = dropKey, c = 0;
        bool firstName = true;
        for (const std::string& name : dropNames) {
            if (stackDrops) {
                ++c;
                ++dropLowVelocity;
                ++dropHighVelocity;
            }
            const CRect r(keytopix(key), velotopix(dropHighVelocity), keytopix(key + dropSpan + 1), velotopix(dropLowVelocity));
            off.drawRect(r, kDrawFilled);
            off.setFrameColor(gridColor);
            off.drawRect(r, kDrawStroked);
            if (!stackDrops) {
                writeDown(&off, name, r, frame->defaultFontSize);
                // The velocity bounds are written on the first zone alone, since files laid side
                // by side share them.
                if (firstName) {
                    char text[16];
                    std::snprintf(text, sizeof text, "%d", dropHighVelocity);
                    off.drawString(text, CRect(r.left, r.top, r.right, r.top + 14), false, kLeftText);
                    std::snprintf(text, sizeof text, "%d", dropLowVelocity);
                    off.drawString(text, CRect(r.left, r.bottom - 14, r.right, r.bottom), false, kLeftText);
                }
                key += dropSpan + 1;
            } else {
                // A layer is too thin to hold text, so the names are listed above it, each 16
                // pixels higher than the one before.
                off.drawString(name.c_str(), CRect(r.left, r.top - 16 * c, r.left + 100, r.top + frame->defaultFontSize - 16 * c),
                               false, kCenterText);
            }
            firstName = false;
        }
    }
    setDirty(false);
    off.copyFrom(context, size, CPoint(size.left, size.top));
}
