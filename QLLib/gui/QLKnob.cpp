/*
 * Draws a value as a frame of a film strip or a sliding handle and turns drags, clicks and wheel
 * steps into new values. Full and partial redraws share drawLayers(), which stacks background,
 * strip and overlay. A press sets dragging and, if beginEndEdit is set, opens an edit; moves
 * change the value only while dragging is set, and the release clears it and closes the edit.
 * Between drags, update() copies the external source into the value and asks for a redraw only
 * when something changed.
 */
#include "QLLib/gui/QLKnob.h"

#include <cstdio>

#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLOverlayGate.h"
#include "platform/vst/AudioEffect.h"

namespace {

// Alpha counts in mode 1 only, cut to 8 bits; a mode outside 0 to 2 draws nothing.
void drawBy(CBitmap* b, int mode, int alpha, CDrawContext* c, const CRect& r, const CPoint& o)
{
    if (mode == 0)
        b->draw(c, r, o);
    else if (mode == 1)
        b->drawAlphaBlend(c, r, o, (unsigned char)alpha);
    else if (mode == 2)
        b->drawTransparent(c, r, o);
}

}  // namespace

QLKnob::QLKnob(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* strip, int frameHeight,
               int numFrames, float speed)
    : QLControl(size, listener, tag, frame, nullptr),
      stripBitmap(strip),
      frameHeight(frameHeight),
      numFrames(numFrames),
      speed(speed)
{
    controlType = kTypeKnob;
}

// sourceMax must differ from sourceMin, since their difference is the divisor. With a range of 0
// to 10, a source of 5 gives 0.5.
float QLKnob::displayFraction() const
{
    if (valueSource)
        return (qlSource(valueSource) - sourceMin) / (sourceMax - sourceMin);
    return getValue();
}

int QLKnob::frameIndex(float v) const
{
    if (evenFrames) {
        // With 64 frames, 0.5 gives frame 32 and 1.0 gives 64, one past the end, which becomes 63.
        // The unsigned comparison also catches a negative index.
        int i = qlPixels((double)numFrames * (double)v);
        if ((unsigned)i >= (unsigned)numFrames)
            i = numFrames - 1;
        return i;
    }
    // Here 1.0 lands exactly on the last frame, 63 of 64. Nothing is clamped, so drawLayers() has
    // to check the index.
    return qlPixels((float)(numFrames - 1) * v);
}

// The gate is closed when the plug-in is absent, isn't a QLOverlayGateSource or returns no float,
// and while that float is exactly 1.
bool QLKnob::overlayGateOpen() const
{
    auto* source = dynamic_cast<QLOverlayGateSource*>(frame ? frame->plugin : nullptr);
    const float* gate = source ? source->getOverlayGate() : nullptr;
    return gate && qlSource(gate) != 1.0f;
}

// Draws every layer, limited to update when given (the partial redraw).
void QLKnob::drawLayers(CDrawContext* context, const CRect* update)
{
    if (!isVisible() || noDraw)
        return;
    CRect area = size;
    if (update) {
        area.left = update->left > size.left ? update->left : size.left;
        area.top = update->top > size.top ? update->top : size.top;
        area.right = update->right < size.right ? update->right : size.right;
        area.bottom = update->bottom < size.bottom ? update->bottom : size.bottom;
        if (area.right <= area.left || area.bottom <= area.top)
            return;
    }
    // The source offset has to follow the clipped corner or the picture would shift: with the
    // control at x 10 and an update starting at 25, drawing starts 15 pixels into the bitmap.
    const CPoint o(area.left - size.left, area.top - size.top);
    const float v = displayFraction();
    if (backgroundBitmap)
        backgroundBitmap->draw(context, area, o);
    if (stripBitmap) {
        CRect dest = area;
        CPoint src(o.x, 0);
        bool draws = true;
        if (mode == 2) {
            src = CPoint(0, 0);
            int bw = (int)stripBitmap->getWidth();
            int bh = (int)stripBitmap->getHeight();
            if (orientation == 1) {
                // The handle travels the control's width less its own, so it stays inside for 0 to
                // 1: width 100, handle 20 and value 0.5 put it 40 pixels from the left.
                int x = size.left + qlPixels((double)(size.getWidth() - bw) * (double)v);
                dest = CRect(x, size.top, x + bw, size.top + bh);
            } else if (orientation == 2) {
                // Screen y grows downwards, so the fraction is inverted to put 1.0 at the top.
                int y = size.top + qlPixels((double)(size.getHeight() - bh) * (1.0 - (double)v));
                dest = CRect(size.left, y, size.left + bw, y + bh);
            } else if (!update) {
                dest = size;
            }
        } else {
            int i = frameIndex(v);
            // A frame outside the strip draws nothing.
            draws = i >= 0 && i < numFrames;
            // Frame 3 of height 40 with a clip offset of 5 starts at source row 125.
            src.y = qlPixels((double)i * frameHeight) + o.y;
        }
        if (draws) {
            if (update)
                drawBy(stripBitmap, overlayDrawMode, overlayAlpha, context, dest, src);
            else if (getTransparency())
                stripBitmap->drawTransparent(context, dest, src);
            else
                stripBitmap->draw(context, dest, src);
        }
    } else {
        context->setFillColor(kWhiteCColor);
        context->drawRect(update ? area : size, kDrawFilled);
        char text[64];
        // The text shows the raw source, not the mapped fraction.
        std::snprintf(text, sizeof text, "%2.2f", valueSource ? qlSource(valueSource) : getValue());
        context->setFont(font, fontSize, -1);
        context->setFontColor(kBlackCColor);
        context->drawString(text, size, false, kCenterText);
    }
    if (overlayBitmap && orientation != 0 && overlaySource) {
        const float r = qlSource(overlaySource);
        // A negative overlay value hides the marker, as does one equal to the shown value.
        if (r >= 0.0f && r != v) {
            lastOverlayValue = r;
            if (!overlayGateOpen())
                return;
            CRect dest = size;
            CPoint src(0, 0);
            int ow = (int)overlayBitmap->getWidth();
            int oh = (int)overlayBitmap->getHeight();
            if (orientation == 1) {
                int x = size.left + qlPixels((float)(size.getWidth() - ow) * r);
                dest = CRect(x, size.top, x + ow, size.bottom);
            } else if (orientation == 2) {
                int y = size.top + qlPixels((float)(size.getHeight() - oh) * r);
                dest = CRect(size.left, y, size.right, y + oh);
            } else if (orientation == 3) {
                // The inner rounding picks a whole frame before multiplying by the height, so the
                // source row starts on a frame edge and not between two frames.
                src.y = qlPixels((double)qlPixels((float)(numFrames - 1) * r) * frameHeight);
            }
            drawBy(overlayBitmap, overlayDrawMode, overlayAlpha, context, dest, src);
        }
    }
    QLControl::draw(context);
}

void QLKnob::draw(CDrawContext* context)
{
    drawLayers(context, nullptr);
}

void QLKnob::drawRect(CDrawContext* context, const CRect& updateRect)
{
    drawLayers(context, &updateRect);
}

CMouseEventResult QLKnob::onMouseDown(CPoint& where, const long& buttons)
{
    if (!getMouseableArea().pointInsideInclusive(where) || !isVisible())
        return kMouseEventNotHandled;
    // The menu is tested before reset and drag. Both early exits leave dragging at 0, so no later
    // move can change the value.
    if ((buttons & (kRButton | kControl)) && menu) {
        menu->setVisible(true);
        menu->setAdditionalID((unsigned)getTag());
        CRect r = size;
        menu->showModal(kModalCloseOnClickOutside, menuAtClick ? &where : nullptr, getTag(), &r);
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & kApple) || ((buttons & kDoubleClick) && mode == 0)) {
        value = getDefaultValue();
        qlNotifyEdit(this, beginEndEdit);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    showInfo();
    dragging = 1;
    lastMousePoint = where;
    if (heldFlag)
        *heldFlag = 1.0f;
    // Opened before the first value change so the jump below belongs to the same edit; onMouseUp()
    // closes it under the same flag.
    if (beginEndEdit)
        beginEdit();
    // In mode 0 a press only records the start point. The other modes jump to the pointer: from
    // left 10 to right 110, x 35 gives 0.25, and points beyond the ends give 0 or 1.
    if (mode == 0)
        return kMouseEventHandled;
    float v;
    if (horizontal) {
        if (where.x > size.right)
            v = 1.0f;
        else if (where.x < size.left)
            v = 0.0f;
        else
            v = (float)(where.x - size.left) / (float)std::abs(size.right - size.left);
    } else {
        if (where.y > size.bottom)
            v = 0.0f;
        else if (where.y < size.top)
            v = 1.0f;
        else
            v = 1.0f - (float)(where.y - size.top) / (float)std::abs(size.bottom - size.top);
    }
    setValue(v);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLKnob::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!(buttons & (kLButton | kRButton)) || !dragging)
        return kMouseEventNotHandled;
    float v;
    if (mode != 0 && horizontal) {
        if (where.x > size.right)
            v = 1.0f;
        else if (where.x < size.left)
            v = 0.0f;
        else
            v = (float)(where.x - size.left) / (float)std::abs(size.right - size.left);
    } else {
        // Both directions are signed so that moving up or right gives a negative d, which the
        // negative step turns into a rise. At speed 1, ten pixels add 0.1, or 0.005 with Shift.
        int d = horizontal ? -(where.x - lastMousePoint.x) : where.y - lastMousePoint.y;
        // Stored on each move, so d is only the latest increment. As the value is clamped too,
        // reversing after an overshoot takes effect at once.
        lastMousePoint = where;
        float step = (buttons & kShift) ? speed * -0.0005f : speed * -0.01f;
        v = getValue() + (float)d * step;
    }
    if (v > getMax())
        v = getMax();
    if (v < getMin())
        v = getMin();
    setValue(v);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLKnob::onMouseUp(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    dragging = 0;
    hideCountdown = frame->infoHideDelay;
    if (springBack) {
        // The return to the centre is reported before endEdit(), so it's still part of the edit.
        setValue(0.5f);
        if (listener)
            listener->valueChanged(this);
    } else if (heldFlag) {
        *heldFlag = 0.0f;
        if (listener)
            listener->valueChanged(this);
    }
    if (beginEndEdit)
        endEdit();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLKnob::onMouseEntered(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    hideCountdown = -1;
    showCountdown = frame->infoShowDelay;
    return kMouseEventHandled;
}

CMouseEventResult QLKnob::onMouseExited(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    // During a drag the pointer may leave the control without starting the hide countdown;
    // onMouseUp() starts it instead.
    if (!dragging)
        hideCountdown = frame->infoHideDelay;
    showCountdown = -1;
    return kMouseEventHandled;
}

bool QLKnob::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    (void)where;
    // A springBack control refuses the wheel, as no release would follow to bring it back to 0.5.
    if (!isVisible() || springBack)
        return false;
    const float k = (buttons & kShift) ? -0.11f : -0.35f;
    // The two negative factors give a positive step: a distance of 1 adds 0.0175, or 0.0055 with
    // Shift.
    float v = getValue() + distance * k * -0.05f;
    if (v > getMax())
        v = getMax();
    if (v < getMin())
        v = getMin();
    setValue(v);
    qlNotifyEdit(this, beginEndEdit);
    setDirty(true);
    return true;
}

void QLKnob::update(CDrawContext* context)
{
    (void)context;
    if (isVisible()) {
        // The source is ignored during a drag, otherwise each tick would pull the value away from
        // the pointer.
        if (valueSource && !dragging) {
            float n = (qlSource(valueSource) - sourceMin) / (sourceMax - sourceMin);
            if (n != getValue()) {
                setValue(n);
                setDirty(true);
            }
        }
        if (overlayBitmap && orientation != 0 && overlaySource) {
            const float r = qlSource(overlaySource);
            // lastOverlayValue is also written when the overlay is drawn, so an unchanged marker
            // causes no further redraw.
            if (r != lastOverlayValue) {
                lastOverlayValue = r;
                setDirty(true);
            }
        }
    }
    updateInfo();
}

void QLKnob::setViewSize(CRect rect)
{
    QLControl::setViewSize(rect);
    // The mouse area is rebuilt only here, so a new mouseMargin takes effect at the next call. A
    // margin of 4 turns 10..50 into 6..54.
    setMouseableArea(CRect(rect.left - mouseMargin, rect.top - mouseMargin, rect.right + mouseMargin,
                           rect.bottom + mouseMargin));
}

void QLKnob::setViewAndMouseSize(CRect rect)
{
    // setViewSize() already sets the mouse area as well.
    setViewSize(rect);
}
