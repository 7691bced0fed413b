/*
 * Shows a changing number of rectangles or bitmap pieces whose places, sizes and looks are read
 * from outside float arrays. saveLocal keeps truncated copies of them, update compares these with
 * the sources to notice changes, and draw paints from them. With setupSuperBlit the view is
 * composed in memory instead: DrawSuperBlit fills the buffer and draw merely copies it to the
 * screen. update and draw do nothing while localCount is 0, so a caller has to run saveLocal
 * first. Mouse events are passed to the listener through mouseEvent.
 */
#include "QLLib/gui/QLPolyObjectView.h"

#include <algorithm>
#include <vector>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLRawBlit.h"

namespace {

// The raw copy's word (red in the top byte, alpha in the lowest) as a pixel word.
inline uint32_t rawToPixel(uint32_t w)
{
    // Rotates the word right by one byte: 0x11223344 becomes 0x44112233, with alpha on top.
    return (w >> 8) | (w << 24);
}

const uint32_t kNoBackground = (0u << 24) | (0u << 16) | (200u << 8) | 50u;

}  // namespace

QLPolyObjectView::QLPolyObjectView(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr)
{
    setBackground(nullptr);
    setTransparency(false);
    useAlpha = false;
}

QLPolyObjectView::~QLPolyObjectView()
{
    // The view owns its composed buffers and the local copies, but not the source arrays, which
    // are only read through pointers.
    freeComposed();
    for (int32_t* a : locals)
        delete[] a;
}

void QLPolyObjectView::freeComposed()
{
    delete superBlit;
    // draw takes a null superBlit as the sign to paint object by object, so the pointer must not
    // outlive the buffer.
    superBlit = nullptr;
    QLDeAlocAligned(backgroundPixels);
    QLDeAlocAligned(objectPixels);
    backgroundPixels = nullptr;
    objectPixels = nullptr;
}

void QLPolyObjectView::setObjectSources(const float* count, const float* x, const float* y, const float* width,
                                        const float* height, const float* alpha, const float* sourceX,
                                        const float* sourceY, const float* red, const float* green,
                                        const float* blue)
{
    countSource = count;
    // The order must match the role constants that index sources and locals.
    const float* bound[kRoles] = {x, y, width, height, alpha, sourceX, sourceY, red, green, blue};
    std::copy(bound, bound + kRoles, sources);
    bool valid = count && x && y && width && height;
    // colourMode and objectBitmap decide which sources are required, so they have to be set before
    // this call. Alpha is optional in both modes.
    if (colourMode)
        valid = valid && red && green && blue;
    else
        valid = valid && objectBitmap && sourceX && sourceY;
    // A null countSource is the off switch: saveLocal, draw and the picking methods return early
    // on it.
    if (!valid)
        countSource = nullptr;
}

void QLPolyObjectView::saveLocal()
{
    if (!countSource)
        return;
    const int n = qlTruncInt(qlSource(countSource));
    const int old = localCount;
    localCount = n;
    // The arrays only grow. The old contents need not be kept, since the loops below refill every
    // bound role; a role without a source keeps undefined values and must not be read.
    if (n > old && n > capacity) {
        for (int32_t*& a : locals) {
            delete[] a;
            a = new int32_t[(size_t)n];
        }
        capacity = n;
    }
    for (int k = 0; k < kRoles; ++k) {
        if (!sources[k])
            continue;
        for (int i = 0; i < n; ++i)
            locals[k][i] = qlTruncInt(qlSource(sources[k] + i));
    }
}

// Edges in 64 bits: the copies hold any truncated value. Drawing limits them to 2^24.
void QLPolyObjectView::edges(int i, int64_t& left, int64_t& right, int64_t& anchor, int64_t& far) const
{
    // x counts from the left edge and y upward from the bottom. In a view with left 10 and bottom
    // 200, an object with x 5, y 30, width 20 and height 40 gets left 15, right 35, anchor 170 and
    // far 130.
    left = (int64_t)size.left + locals[kX][i];
    right = left + locals[kWidth][i];
    anchor = (int64_t)size.bottom - locals[kY][i];
    far = anchor - locals[kHeight][i];
}

CRect QLPolyObjectView::objectRect(int i) const
{
    int64_t left, right, anchor, far;
    edges(i, left, right, anchor, far);
    // Sorting the edges gives a proper rectangle for negative widths or heights too; the example
    // above becomes top 130 and bottom 170.
    return CRect(qlPixels((double)std::min(left, right)), qlPixels((double)std::min(anchor, far)),
                 qlPixels((double)std::max(left, right)), qlPixels((double)std::max(anchor, far)));
}

bool QLPolyObjectView::hits(int i, const CPoint& p) const
{
    int64_t left, right, anchor, far;
    edges(i, left, right, anchor, far);
    return left <= p.x && p.x <= right && anchor <= p.y && p.y <= far;
}

int QLPolyObjectView::hitObject(const CPoint& p) const
{
    const int n = qlTruncInt(qlSource(countSource));
    // The count is read live and may have grown since the last saveLocal, so localCount keeps the
    // index within the copied values. The lowest matching index wins.
    for (int i = 0; i < n && i < localCount; ++i) {
        if (hits(i, p))
            return i;
    }
    return -1;
}

void QLPolyObjectView::update(CDrawContext* context)
{
    QLControl::update(context);
    if (!isVisible() || localCount == 0)
        return;
    bool changed = false;
    for (int k = 0; k < kRoles && !changed; ++k) {
        if (!sources[k])
            continue;
        for (int i = 0; i < localCount; ++i) {
            // The comparison uses truncated values, as the copies do: a move from 3.2 to 3.9
            // causes no redraw, one from 3.9 to 4.0 does.
            if (locals[k][i] != qlTruncInt(qlSource(sources[k] + i))) {
                changed = true;
                break;
            }
        }
    }
    if (!changed)
        return;
    // draw only copies the composed buffer, so it has to be brought up to date here; without one,
    // draw calls saveLocal itself.
    if (superBlit && superBlit->pixels) {
        saveLocal();
        DrawSuperBlit();
    }
    setDirty(true);
}

void QLPolyObjectView::draw(CDrawContext* context)
{
    if (!isVisible() || !countSource || localCount == 0)
        return;
    if (superBlit) {
        superBlit->draw(context, size, CPoint(0, 0));
        return;
    }
    if (drawBackground) {
        if (CBitmap* bg = getBackground()) {
            bg->draw(context, size, CPoint(0, 0));
        } else {
            context->setFillColor(kWhiteCColor);
            context->drawRect(size, kDrawFilled);
        }
    }
    saveLocal();
    // Later objects are painted over earlier ones.
    for (int i = 0; i < localCount; ++i) {
        const CRect r = objectRect(i);
        if (colourMode) {
            context->setFillColor(MakeCColor((uint8_t)locals[kRed][i], (uint8_t)locals[kGreen][i],
                                             (uint8_t)locals[kBlue][i], 255));
            context->drawRect(r, kDrawFilled);
        } else if (objectBitmap) {
            const CPoint offset(qlPixels(qlSource(sources[kSourceX] + i)), qlPixels(qlSource(sources[kSourceY] + i)));
            // Alpha blending takes precedence over plain transparency and needs both the flag and
            // a bound alpha source.
            if (useAlpha && sources[kAlpha])
                objectBitmap->drawAlphaBlend(context, r, offset, (unsigned char)locals[kAlpha][i]);
            else if (getTransparency())
                objectBitmap->drawTransparent(context, r, offset);
            else
                objectBitmap->draw(context, r, offset);
        }
    }
}

void QLPolyObjectView::setupSuperBlit()
{
    if (superBlit)
        freeComposed();
    // Without an object bitmap superBlit stays null, and draw keeps painting object by object.
    if (!objectBitmap)
        return;
    const uint32_t w = (uint32_t)std::max(0, (int)size.getWidth());
    const uint32_t h = (uint32_t)std::max(0, (int)size.getHeight());
    const uint32_t bw = (uint32_t)objectBitmap->getWidth();
    const uint32_t bh = (uint32_t)objectBitmap->getHeight();
    superBlit = new QLRawBlit(w, h);
    // The 4 extra bytes keep the request above zero for an empty view or bitmap.
    backgroundPixels = (uint32_t*)QLAlocAligned((int)(w * h * 4 + 4));
    objectPixels = (uint32_t*)QLAlocAligned((int)(bw * bh * 4 + 4));
    objectWidth = bw;
    objectHeight = bh;
    if (!backgroundPixels || !objectPixels) {
        // Drops everything when either buffer is missing, so draw falls back to direct painting
        // instead of showing a buffer that is never filled.
        freeComposed();
        return;
    }
    // The background fills at most the view; where it does not reach, the default colour stays.
    std::fill(backgroundPixels, backgroundPixels + (size_t)w * h, kNoBackground);
    if (CBitmap* bg = getBackground()) {
        const uint32_t gw = (uint32_t)bg->getWidth();
        const uint32_t gh = (uint32_t)bg->getHeight();
        std::vector<uint32_t> raw((size_t)gw * gh);
        if (!raw.empty() && bg->CopyRawData(raw.data())) {
            // Copies only the area shared by view and background. The two differ in row length, so
            // each side is indexed with its own width.
            for (uint32_t y = 0; y < std::min(h, gh); ++y) {
                for (uint32_t x = 0; x < std::min(w, gw); ++x)
                    backgroundPixels[(size_t)y * w + x] = rawToPixel(raw[(size_t)y * gw + x]);
            }
        }
    }
    if (bw * bh > 0 && objectBitmap->CopyRawData(objectPixels)) {
        for (size_t i = 0; i < (size_t)bw * bh; ++i)
            objectPixels[i] = rawToPixel(objectPixels[i]);
    } else {
        // A size of 0 makes DrawSuperBlit skip every object pixel, which leaves just the
        // background.
        objectWidth = objectHeight = 0;
    }
}

void QLPolyObjectView::DrawSuperBlit()
{
    if (!superBlit || !superBlit->pixels || !backgroundPixels || !objectPixels)
        return;
    const uint32_t w = (uint32_t)std::max(0, (int)size.getWidth());
    // Limited to the buffer's height. The background rows are located with the current width, so
    // it must equal the width setupSuperBlit used.
    const uint32_t h = std::min((uint32_t)std::max(0, (int)size.getHeight()), superBlit->height);
    const uint32_t stride = superBlit->stride;
    uint32_t* buffer = superBlit->pixels;
    // Restoring the whole background first removes the objects from their former places. The
    // buffer's rows may be longer than the view's, hence the separate stride.
    for (uint32_t r = 0; r < h; ++r)
        std::copy(backgroundPixels + (size_t)r * w, backgroundPixels + (size_t)r * w + std::min(w, stride),
                  buffer + (size_t)r * stride);
    const uint64_t objectWords = (uint64_t)objectWidth * objectHeight;
    for (int i = 0; i < localCount; ++i) {
        const int64_t x = locals[kX][i];
        const int64_t y = locals[kY][i];
        // A negative start turns into a huge unsigned value and fails the test below. With x = -5
        // and width 20, c0 is 4294967291 and c1 is 15, so the object is left out entirely. The
        // same holds for rows that start above the view.
        uint32_t c0 = (uint32_t)x;
        uint32_t c1 = (uint32_t)(x + locals[kWidth][i]);
        if (c1 > w)
            c1 = w;
        uint32_t r0 = (uint32_t)((int64_t)h - y - locals[kHeight][i]);
        uint32_t r1 = (uint32_t)((int64_t)h - y);
        if (r1 > h)
            r1 = h;
        if (c0 >= c1 || r0 >= r1)
            continue;
        const float transparency = sources[kAlpha] ? qlSource(sources[kAlpha] + i) : 0.0f;
        // The source gives transparency, not opacity: 0 becomes a weight of 250 and 0.5 becomes
        // 125.
        const uint32_t a = qlTruncUnsigned((1.0f - transparency) * 250.0f);
        const float sx = sources[kSourceX] ? qlSource(sources[kSourceX] + i) : 0.0f;
        const float sy = sources[kSourceY] ? qlSource(sources[kSourceY] + i) : 0.0f;
        // The start offset is a single pixel index into the bitmap: with a width of 64, sy = 2 and
        // sx = 5 it is 2 * 64 + 5 = 133.
        const uint32_t s0 = qlTruncUnsigned(sy * (float)objectWidth + (float)qlTruncInt(sx));
        for (uint32_t r = r0; r < r1; ++r) {
            for (uint32_t c = c0; c < c1; ++c) {
                const uint64_t index = (uint64_t)s0 + (uint64_t)(r - r0) * objectWidth + (c - c0);
                // An object may be larger than the rest of its bitmap; pixels past the end leave
                // the background visible.
                if (index >= objectWords)
                    continue;
                const uint32_t src = objectPixels[index];
                // Combines the object's weight with the pixel's own alpha: 250 and 255 give 63750
                // >> 8 = 249. At 0 the pixel is skipped.
                const uint32_t k = (a * (src >> 24)) >> 8;
                if (k == 0)
                    continue;
                uint32_t& dst = buffer[(size_t)r * stride + c];
                // The destination keeps its alpha byte; only the three colour bytes are blended.
                uint32_t out = dst & 0xFF000000u;
                for (int shift = 16; shift >= 0; shift -= 8) {
                    const uint32_t s = (src >> shift) & 0xFFu;
                    const uint32_t d = (dst >> shift) & 0xFFu;
                    // The old colour is weighted with 255 - k, the new one with a, so the pixel's
                    // alpha weakens only the background part. With a = 250, k = 249, d = 100 and s
                    // = 200 the result is (600 + 50000) >> 8 = 197.
                    out |= ((((255u - k) * d + a * s) >> 8) & 0xFFu) << shift;
                }
                dst = out;
            }
        }
    }
}

CMouseEventResult QLPolyObjectView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideInclusive(where) || !isVisible() || !countSource || !pickMode)
        return kMouseEventNotHandled;
    const int i = hitObject(where);
    if (i < 0) {
        lastMouse = where;
        return kMouseEventNotHandled;
    }
    // Kept until the button is released, which lets onMouseMoved go on reporting in pick mode even
    // when the pointer has left the object.
    heldObject = i;
    // The slots are pressed, right button, object index, then the horizontal and vertical
    // movement. They must be filled before the listener is called, as it gets only the view.
    mouseEvent[0] = 1.0f;
    mouseEvent[1] = (buttons & kRButton) ? 1.0f : 0.0f;
    mouseEvent[2] = (float)i;
    mouseEvent[3] = 0.0f;
    mouseEvent[4] = 0.0f;
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult QLPolyObjectView::onMouseMoved(CPoint& where, const long& buttons)
{
    (void)buttons;
    // In pick mode movement counts only while an object is held; with pick mode off every move is
    // reported.
    if (heldObject == -1 && pickMode)
        return kMouseEventNotHandled;
    // The movement is the difference from the last stored position, so lastMouse may be replaced
    // only after both lines.
    mouseEvent[3] = (float)(where.x - lastMouse.x);
    mouseEvent[4] = (float)(where.y - lastMouse.y);
    lastMouse = where;
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLPolyObjectView::onMouseUp(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    if (heldObject == -1 && pickMode)
        return kMouseEventNotHandled;
    heldObject = -1;
    // Cleared before the listener is told, so a release shows up as a pressed slot of 0 and the
    // object index is gone by then.
    std::fill(mouseEvent, mouseEvent + 5, 0.0f);
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

int QLPolyObjectView::mouseToObjectIndex(CPoint& point)
{
    // Written as a negated comparison so that a count that is not a number is rejected as well as
    // zero and negative ones.
    if (!countSource || !(qlSource(countSource) > 0.0f))
        return -1;
    return hitObject(point);
}

void QLPolyObjectView::setViewSize(CRect rect)
{
    QLControl::setViewSize(rect);
    // Both sinks are optional; when bound they receive the new size at every change of the view.
    if (widthSink)
        *widthSink = (float)(rect.right - rect.left);
    if (heightSink)
        *heightSink = (float)(rect.bottom - rect.top);
}
