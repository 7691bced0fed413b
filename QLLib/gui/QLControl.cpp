/*
 * Supplies the behaviour shared by the library's controls: visibility by flag and layer, a name
 * drawn above the control, delayed hover info, a chain of modal controls and a drop shadow.
 * Entering and leaving with the mouse arm two countdowns, which hoverTick lowers at each update
 * until it shows or hides the attached info controls. Modal controls remember the one they
 * replaced, so showModal and looseFocus work as a stack kept in the frame and in previousModal.
 */
#include "QLLib/gui/QLControl.h"

#include <climits>
#include <cmath>
#include <cstring>
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/gui/QLFrame.h"

namespace {
// Countdowns keep decreasing below -1 and never wrap.
inline void countDown(int32_t& c)
{
    // Stopping at the minimum matters because a wrapped counter would come down through -1 again
    // and fire an unrequested show or hide.
    if (c > INT32_MIN)
        --c;
}
}  // namespace

// The frame may be null; the font is then null and the font size 10.
QLControl::QLControl(const CRect& rect, CControlListener* listener, int tag, QLFrame* frame,
                     CBitmap* background)
    : CControl(rect, listener, tag, background),
      frame(frame),
      fillColor(kBlueCColor),
      textColor(kBlackCColor),
      font(frame ? frame->defaultFont : nullptr),
      fontSize(frame ? frame->defaultFontSize : 10)
{
    pParentFrame = frame;
}

QLControl::~QLControl() { delete[] name; }

// Keeps its own copy of the text. Null removes the name, and draw then shows no label.
void QLControl::setName(const char* text)
{
    delete[] name;
    name = nullptr;
    if (!text)
        return;
    const size_t n = std::strlen(text);
    name = new char[n + 1];
    std::memcpy(name, text, n + 1);
}

void QLControl::setRectDirty(CRect rect, bool) { invalidRect(rect); }

bool QLControl::isVisible() const
{
    if (!visible)
        return false;
    if (!layerMask)
        return true;
    // A layer outside 0..127 has no bit in the mask: it counts as hidden.
    if (layer < 0 || layer > 127)
        return false;
    // The mask is an array of 32-bit words and needs four of them to cover layers up to 127. Layer
    // 37 is bit 5 of word 1.
    return (layerMask[layer / 32] >> (layer % 32)) & 1u;
}

void QLControl::draw(CDrawContext* context)
{
    if (!name || !context)
        return;
    // The font is set before measuring, so the label is centred by its own width.
    context->setFont(font, 12);
    const CCoord w = context->getStringWidth(name);
    CRect label;
    // A name wider than the control overhangs both sides equally: with left 10, width 40 and text
    // width 60, the label runs from 0 to 60.
    label.left = size.left + (size.width() - w) / 2;
    label.right = label.left + w;
    // The label occupies the 12 rows above the control, outside size, so invalidating size alone
    // does not repaint it.
    label.top = size.top - 12;
    label.bottom = size.top;
    const CColor col = *QLLIB::getQLColor(kQLCol1);
    context->setFontColor(col);
    context->setFrameColor(col);
    context->drawString(name, label, false, kCenterText);
}

bool QLControl::isDirty() const
{
    // A hidden control reports itself as not dirty, so its old area must be invalidated separately
    // when it disappears, as hideInfo does.
    if (!isVisible())
        return false;
    return CControl::isDirty();
}

void QLControl::setVisible(bool flag)
{
    visible = flag;
    setDirty(true);
}

CMouseEventResult QLControl::onMouseDown(CPoint& where, const long&)
{
    // This tests the drawn size, whereas hitTest uses the mouseable area, so a click in a wider
    // margin passes hitTest but is not handled here.
    if (isVisible() && size.pointInsideInclusive(where))
        return kMouseEventHandled;
    return kMouseEventNotHandled;
}

CMouseEventResult QLControl::onMouseUp(CPoint&, const long&) { return kMouseEventNotHandled; }

CMouseEventResult QLControl::onMouseMoved(CPoint&, const long&) { return kMouseEventNotHandled; }

CMouseEventResult QLControl::onMouseEntered(CPoint&, const long&)
{
    // A delay of 2 fires on the third tick, as the counter goes 1, 0, -1. Clearing the other
    // countdown cancels a pending hide.
    showCountdown = frame ? frame->infoShowDelay : 2;
    hideCountdown = -1;
    return kMouseEventHandled;
}

CMouseEventResult QLControl::onMouseExited(CPoint&, const long&)
{
    hideCountdown = frame ? frame->infoHideDelay : 5;
    showCountdown = -1;
    return kMouseEventHandled;
}

bool QLControl::hitTest(const CPoint& where, const long)
{
    return mouseableArea.pointInsideInclusive(where) && isVisible() && getMouseEnabled();
}

void QLControl::setListener(CControlListener* l) { listener = l; }

int QLControl::dropRequest(void**, int, int, CPoint&, bool) { return 0; }

void QLControl::showModal(QLModalMode, CPoint*, int, CRect*)
{
    if (!frame)
        return;
    // Showing the modal control again must not make it its own predecessor.
    if (frame->modalControl && frame->modalControl != this)
        previousModal = frame->modalControl;
    frame->modalControl = this;
    // Removing and adding the control again makes it the frame's most recently added view. A
    // control that was not in the frame is not added.
    if (frame->removeView(this, false))
        frame->addView(this);
    CRect r = size;
    // The shadow lies to the right of and below size, so the repainted area has to grow by
    // shadowSize on those two sides.
    if (flags & kDrawShadow) {
        r.right += shadowSize;
        r.bottom += shadowSize;
    }
    if (frame->getVerticalOffset() != 0)
        r.bottom += frame->getVerticalOffset();
    frame->invalidRect(r);
    setDirty(true);
}

void QLControl::looseFocus(CDrawContext*)
{
    if (!frame)
        return;
    // If B was shown over A, B gives up the modal role here and A gets it back just below. With no
    // predecessor the frame is left without a modal control.
    if (frame->modalControl == this)
        frame->modalControl = nullptr;
    if (previousModal)
        frame->modalControl = previousModal;
    // Cleared so that a second call cannot bring the same predecessor back.
    previousModal = nullptr;
    frame->setDirty(true);
}

// Advances one countdown step. While info is shown just the hide countdown runs; once it is
// hidden, the show countdown moves in the same tick. With stepOnly the visibility check is
// skipped.
void QLControl::hoverTick(bool stepOnly)
{
    // A hidden control drops its info at once, and its countdowns stand still.
    if (!stepOnly && !isVisible()) {
        if (infoShown)
            hideInfo();
        return;
    }
    if (infoShown) {
        countDown(hideCountdown);
        if (hideCountdown == -1)
            hideInfo();
        if (infoShown)
            return;
    }
    countDown(showCountdown);
    if (showCountdown == -1)
        showInfo();
}

void QLControl::update(CDrawContext*) { hoverTick(false); }

// Does the same step as update, for subclasses that override update and still need the info
// timing. Calling both in one pass would count twice as fast.
void QLControl::updateInfo() { hoverTick(false); }

void QLControl::setViewSize(CRect rect) { CView::setViewSize(rect, true); }

void QLControl::setViewAndMouseSize(CRect rect)
{
    // The mouse area is set first because setViewSize is virtual and may replace it, as QLButton
    // does to add its margins.
    setMouseableArea(rect);
    setViewSize(rect);
}

void QLControl::setMouseOverControl(QLControl* info)
{
    if (!info)
        return;
    // The pointer is borrowed: this class does not delete it, so the info control must stay alive
    // as long as it is listed. It is hidden until showInfo.
    mouseOverControls.push_back(info);
    info->setVisible(false);
}

void QLControl::setMouseControl(QLControl* info)
{
    if (!info)
        return;
    mouseControls.push_back(info);
    info->setVisible(false);
}

void QLControl::showInfo()
{
    for (QLControl* c : mouseOverControls) {
        c->setVisible(true);
        c->setDirty(true);
        invalidRect(c->getSizeDirect());
    }
    for (QLControl* c : mouseControls) {
        c->setVisible(true);
        c->setDirty(true);
        invalidRect(c->getSizeDirect());
    }
    infoShown = true;
    // With both countdowns disarmed, the info stays up until a later event, such as the mouse
    // leaving, arms the hide countdown.
    showCountdown = -1;
    hideCountdown = -1;
}

void QLControl::hideInfo()
{
    for (QLControl* c : mouseControls)
        if (c->isVisible()) {
            // The area is invalidated before hiding, since a hidden control no longer reports
            // itself dirty.
            invalidRect(c->getSizeDirect());
            c->setVisible(false);
        }
    for (QLControl* c : mouseOverControls)
        if (c->isVisible()) {
            invalidRect(c->getSizeDirect());
            c->setVisible(false);
        }
    infoShown = false;
}

void QLControl::drawShadow(CDrawContext* context, CRect* rect)
{
    if (!context || !rect)
        return;
    CBitmap* bitmap = frame ? frame->shadowBitmap : nullptr;
    CBitmap* made = nullptr;
    if (!bitmap && frame)
        bitmap = made = new CBitmap(*frame, 1, 1);
    if (!bitmap)
        return;
    const int64_t L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    const uint32_t a0 = uint32_t(shadowAlpha) & 0xffu;
    const uint32_t step = uint32_t(shadowAlphaStep);
    // Lines beyond the clip draw nothing: only the visible ones are walked, each with the
    // alpha it would have had after the lines before it.
    const CRect clip = context->effectiveClip();
    const int64_t n = shadowSize > 0 ? shadowSize : 0;
    auto alphaOf = [&](int64_t i) { return (a0 + uint32_t(uint64_t(i) * step)) & 0xffu; };
    auto pixel = [&](int64_t x, int64_t y, uint32_t a) {
        bitmap->drawAlphaBlend(context, CRect(CCoord(x), CCoord(y), CCoord(x + 1), CCoord(y + 1)),
                               CPoint(0, 0), static_cast<unsigned char>(a));
    };
    // The right strip covers columns R to R + n - 1 and rows T + 1 to B; the bottom strip below
    // stops at column R - 1. They share no pixel, so none is blended twice.
    const int64_t x0 = std::max<int64_t>(R, clip.left), x1 = std::min<int64_t>(R + n, clip.right);
    const int64_t ry0 = std::max<int64_t>(T + 1, clip.top), ry1 = std::min<int64_t>(B + 1, clip.bottom);
    for (int64_t x = x0; x < x1; ++x)
        for (int64_t y = ry0; y < ry1; ++y)
            pixel(x, y, alphaOf(x - R));
    const int64_t y0 = std::max<int64_t>(B, clip.top), y1 = std::min<int64_t>(B + n, clip.bottom);
    const int64_t bx0 = std::max<int64_t>(L + 1, clip.left), bx1 = std::min<int64_t>(R, clip.right);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = bx0; x < bx1; ++x)
            pixel(x, y, alphaOf(y - B));
    if (made)
        made->forget();
}

// Puts swapped edges in order, so left 30 and right 10 become 10 and 30. Each axis is handled
// separately.
void repairRect(CRect& rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
}

float clip01(float value)
{
    // NaN needs its own test, because it fails both comparisons and would be returned unchanged;
    // it becomes 0.
    if (value < 0.0f || std::isnan(value))
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

long _getMouseButtons() { return 0; }
