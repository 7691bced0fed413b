/*
 * Turns mouse events into state changes according to mode, and draws the state as a film strip
 * frame, a converted value or a plain box with text on top. A press or release changes the value
 * and then reports it through qlNotifyEdit, while an external source or condition is copied into
 * the value in draw without such a report. The update method just compares those inputs with the
 * value and marks the button dirty, so the next draw picks them up. The button must have a frame,
 * because the mouse handlers read its info delays.
 */
#include "QLLib/gui/QLButton.h"

#include <cstring>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLPictureFont.h"

namespace {

// The text must not be null. The copy comes from new[] and belongs to the caller, which releases
// it with delete[].
char* copyText(const char* text)
{
    size_t n = std::strlen(text);
    char* copy = new char[n + 2];
    std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace

QLButton::QLButton(CRect size, CControlListener* listener, int tag, QLFrame* frame, char* text, bool on, int mode)
    : QLControl(size, listener, tag, frame, nullptr), stateFont(kNormalFont), mode(mode)
{
    controlType = kTypeButton;
    textColor = *QLLIB::getQLColor(kQLCol1);
    value = on ? 1.0f : 0.0f;
    // Null or empty text leaves label null, and draw then falls back to altLabel.
    if (text && *text)
        label = copyText(text);
}

QLButton::~QLButton()
{
    // The menu, valueSource and altLabel pointers are borrowed and not released here.
    delete[] label;
    delete condition;
}

void QLButton::setButtonText(const char* text)
{
    // Empty text is ignored, so this call cannot remove a label.
    if (!text || !*text)
        return;
    delete[] label;
    label = copyText(text);
}

void QLButton::setViewSize(CRect rect)
{
    QLControl::setViewSize(rect);
    // The margins widen the clickable area beyond the drawn one. They are applied here, so a
    // changed margin takes effect at the next setViewSize.
    setMouseableArea(CRect(rect.left - mouseMarginX, rect.top - mouseMarginY, rect.right + mouseMarginX,
                           rect.bottom + mouseMarginY));
}

void QLButton::onMenuOpen(QLOptionMenu*)
{
    setValue(1.0f);
    setDirty(true);
}

void QLButton::onMenuClose(QLOptionMenu*)
{
    setValue(0.0f);
    setDirty(true);
}

CMouseEventResult QLButton::onMouseDown(CPoint& where, const long& buttons)
{
    // A hidden button ignores clicks unless activeWhenHidden is set.
    if (!getMouseableArea().pointInsideInclusive(where) || (!isVisible() && !activeWhenHidden))
        return kMouseEventNotHandled;
    if (mode == kModeMenu && menu) {
        if (auto* optionMenu = dynamic_cast<QLOptionMenu*>(menu)) {
            CPoint corner(size.left, size.top);
            optionMenu->open(nullptr, corner, nullptr);
        }
        // The click is reported as not handled even though the menu was opened, and pressed and
        // the value stay untouched on this path.
        return kMouseEventNotHandled;
    }
    // With a menu attached, a right or control click ends here, so the kRButton tests further down
    // matter just for buttons without a menu.
    if ((buttons & (kRButton | kControl)) && menu) {
        CRect area = getMouseableArea();
        if (menuAtClick) {
            CRect r = menu->getViewSize();
            // The menu's top left corner is moved to the click point, first horizontally and then
            // vertically.
            r.offset(where.x - r.left, 0);
            menu->setViewSize(r);
            r.offset(0, where.y - r.top);
            menu->setViewSize(r);
            menu->showModal(kModalCloseOnClickOutside, &where, getTag(), &area);
        } else {
            menu->showModal(kModalCloseOnClickOutside, nullptr, getTag(), &area);
        }
        menu->setAdditionalID((unsigned)getTag());
        // No release event follows, which is why pressed is not set before this point.
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    showInfo();
    pressed = 1;
    switch (mode) {
    case kModeStep: {
        float v = getValue() + 1.0f;
        // Wraps after the last state: with numStates = 3 the value runs 0, 1, 2, 0. A right click
        // returns to 0 directly, but with two states it steps like a left click.
        if (v >= (float)numStates)
            v = 0.0f;
        if ((buttons & kRButton) && numStates > 2)
            v = 0.0f;
        setValue(v);
        break;
    }
    case kModeToggle:
        // Any lit state goes to 0. From 0, a left click gives 1 and a right click 2, so listeners
        // can tell them apart.
        if (getValue() != 0.0f)
            setValue(0.0f);
        else
            setValue((buttons & kRButton) ? 2.0f : 1.0f);
        break;
    // The press just redraws; the step and its notification come from onMouseUp.
    case kModeStepOnRelease:
        setDirty(true);
        return kMouseEventHandled;
    // Covers the momentary and setting modes, and also kModeMenu when no menu is attached.
    default:
        setValue(1.0f);
        break;
    }
    qlNotifyEdit(this, beginEndEdit);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLButton::onMouseUp(CPoint& where, const long& buttons)
{
    pressed = 0;
    // The press showed the info and disarmed its countdown, so the release starts the delay after
    // which it disappears.
    hideCountdown = frame->infoHideDelay;
    // The release is tested against the drawn size, not the wider mouseable area, so letting go in
    // the margin cancels the step.
    if (mode == kModeStepOnRelease && buttons == 0 && size.pointInsideInclusive(where)) {
        float v = getValue() + 1.0f;
        if (v >= (float)numStates)
            v = 0.0f;
        setValue(v);
        qlNotifyEdit(this, beginEndEdit);
    }
    // The momentary modes differ in when they reset: this one needs a non-zero value,
    // kModeMomentaryClean needs buttons to be 0, and kModeMomentaryAlways resets on each release.
    if (mode == kModeMomentary && getValue() != 0.0f) {
        setValue(0.0f);
        hideCountdown = frame->infoHideDelay;
        qlNotifyEdit(this, beginEndEdit);
    }
    if (mode == kModeMomentaryClean && buttons == 0) {
        setValue(0.0f);
        hideCountdown = frame->infoHideDelay;
        qlNotifyEdit(this, beginEndEdit);
        return kMouseEventHandled;
    }
    if (mode == kModeMomentaryAlways) {
        setValue(0.0f);
        qlNotifyEdit(this, beginEndEdit);
    }
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLButton::onMouseMoved(CPoint& where, const long& buttons)
{
    if (mode == kModeMomentaryAlways && getValue() == 1.0f && !(buttons & (kLButton | kRButton)))
        qlNotifyEdit(this, beginEndEdit);
    if (mode == kModeStepOnRelease) {
        int inside = getMouseableArea().pointInsideInclusive(where) ? 1 : 0;
        // Redraws when the pointer crosses the edge, not on each move.
        if (inside != hovered) {
            hovered = inside;
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult QLButton::onMouseEntered(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    hovered = 1;
    // A countdown set to -1 is disarmed: the next tick takes it to -2, and hoverTick acts just on
    // reaching -1.
    hideCountdown = -1;
    showCountdown = frame->infoShowDelay;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLButton::onMouseExited(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    hovered = 0;
    showCountdown = -1;
    hideCountdown = frame->infoHideDelay;
    setDirty(true);
    return kMouseEventHandled;
}

// Layout bit 4 selects three frames by pressed and hover and ignores the value; bit 8 does so by
// lit and hover. Otherwise each state owns a group of frames: normal, then pressed if bit 1 is
// set, then hover if bit 2 is set. With layout 3 and value 2, the group starts at 6, pressed gives
// 7 and hover 8.
int QLButton::frameIndex() const
{
    const int bit0 = frameLayout & 1;
    const int bit1 = (frameLayout >> 1) & 1;
    if (frameLayout & 4)
        return pressed ? 1 : hovered ? 2 : 0;
    if (frameLayout & 8)
        return getValue() != 0.0f ? 1 : hovered ? 2 : 0;
    int f = qlPixels(getValue()) * (1 + bit0 + bit1);
    if (pressed && bit0)
        f += 1;
    else if (hovered && bit1)
        f += 1 + bit0;
    return f;
}

void QLButton::drawText(CDrawContext* context, const char* text)
{
    if (pictureFont) {
        // A picture font takes precedence over the normal font, and alignments other than centred
        // are passed as 0.
        pictureFont->draw(context, size, text, textAlign == kCenterText ? 1 : 0, false, false);
        return;
    }
    context->setFont(font, fontSize, -1);
    context->setFontColor(textColor);
    context->drawString(text, size, false, (CHoriTxtAlign)textAlign);
}

void QLButton::draw(CDrawContext* context)
{
    if (!isVisible() || noDraw)
        return;
    if (valueSource)
        setValue(qlSource(valueSource));
    // Evaluated after valueSource, so the condition wins when both are set.
    if (condition)
        setValue(condition->isTrue() ? 1.0f : 0.0f);
    if (CBitmap* strip = getBackground()) {
        strip->draw(context, size, CPoint(0, frameIndex() * size.getHeight()));
    } else if (strConvert && valueSource) {
        context->setFillColor(fillColor);
        context->drawRect(size, kDrawFilled);
        // The converter gets no length, so it must stay within these 64 bytes; the last one is
        // forced to zero before drawing.
        char text[64] = {0};
        strConvert(qlSource(valueSource), text);
        text[sizeof text - 1] = 0;
        drawText(context, text);
    } else {
        context->setFrameColor(*QLLIB::getQLColor(kQLCol1));
        context->setFillColor(*QLLIB::getQLColor(getValue() != 0.0f ? kQLCol10 : kQLCol0));
        context->drawRect(size, kDrawFilled);
        context->drawRect(size, kDrawStroked);
    }
    if (const char* text = label ? label : altLabel)
        drawText(context, text);
    if (!stateTexts.empty()) {
        uint32_t s = qlTruncWrap(getValue());
        // A state without an entry draws no state text.
        if (s < stateTexts.size()) {
            CRect r = size;
            r.offset(stateTextOffsetX, stateTextOffsetY);
            context->setFont(stateFont, stateFontSize, -1);
            context->setFontColor(stateTexts[s].colour);
            context->drawString(stateTexts[s].text.c_str(), r, false, (CHoriTxtAlign)stateTextAlign);
        }
    }
    QLControl::draw(context);
}

void QLButton::update(CDrawContext* context)
{
    (void)context;
    if (isVisible()) {
        if (valueSource && qlSource(valueSource) != getValue()) {
            setDirty(true);
            hideCountdown = frame->infoHideDelay;
        }
        if (condition && (condition->isTrue() ? 1.0f : 0.0f) != getValue())
            setDirty(true);
    }
    // Runs for hidden buttons as well, so that hoverTick can take down info that is still showing.
    updateInfo();
}
