/*
 * Draws a background picture or one frame of a vertical film strip, then a fixed text and a
 * formatted number over it, and turns drags and wheel steps into value changes. On a tick, update
 * copies the followed float into the control's value and asks for a redraw when the strip offset
 * differs from the one draw recorded last; a running drag suspends that copying. A mode float,
 * when set, chooses between the text and the number.
 */
#include "QLLib/gui/QLDisplay.h"

#include <cstdio>

#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLPictureFont.h"

QLDisplay::QLDisplay(CRect size, CControlListener* listener, int tag, QLFrame* frame, char* initialText,
                     bool showValue)
    : QLControl(size, listener, tag, frame, nullptr), showValue(showValue ? 1 : 0)
{
    controlType = kTypeDisplay;
    textColor = kBlackCColor;
    if (initialText)
        text = initialText;
    setDirty(true);
}

QLDisplay::QLDisplay(CRect size, CControlListener* listener, int tag, QLFrame* frame)
    : QLDisplay(size, listener, tag, frame, nullptr, true)
{
}

// The string is copied, so the caller keeps its buffer. Null leaves the old text in place, while
// an empty string removes it.
void QLDisplay::setstr(const char* newText)
{
    if (!newText)
        return;
    text = newText;
    setDirty(true);
}

// Resets format, range and margins but keeps the strip bitmap, the followed value and the texts.
// Frame height and count become 0, so an owner that uses a strip must set both again afterwards.
void QLDisplay::ctrlInit()
{
    sourceMin = 0.0f;
    sourceMax = 1.0f;
    speed = 1.0f;
    lowerLimit = -300000.0f;
    width = 3;
    precision = 3;
    lastFrameOffset = -1;
    lastModeSwitch = -1.0f;
    textColor = kBlackCColor;
    controlType = kTypeDisplay;
    modeSwitch = nullptr;
    frameHeight = 0;
    numFrames = 0;
    marginLeft = marginTop = marginRight = marginBottom = 0;
    alpha = 0;
    alphaBlend = 0;
    integerFrames = 0;
    integerValue = 0;
    horizontal = 0;
    centreVertically = 0;
    textAlign = kLeftText;
}

// The prefix always travels as an argument: a '%' in it is shown, never interpreted.
std::string QLDisplay::numberText()
{
    char buffer[256];
    const float v = getValue();
    if (infoSource) {
        std::snprintf(buffer, sizeof buffer, "%s", infoSource->getInfoText());
    } else if (strConvert) {
        char converted[256] = {0};
        // The converter gets no length: it must stay within 256 bytes including the terminator.
        // The next line only guarantees that the result ends inside the buffer.
        strConvert(v, converted);
        converted[sizeof converted - 1] = 0;
        std::snprintf(buffer, sizeof buffer, "%s%s", prefix.c_str(), converted);
    } else if (integerValue) {
        std::snprintf(buffer, sizeof buffer, "%d%s", qlTruncInt(v), unit.c_str());
    } else if (!prefix.empty()) {
        // With prefix "Gain", width 3, precision 3, value 0.5 and unit " dB" this gives "Gain
        // 0.500 dB"; the width is a minimum and pads short numbers with blanks.
        std::snprintf(buffer, sizeof buffer, "%s %*.*f%s", prefix.c_str(), (int)width, (int)precision, (double)v,
                      unit.c_str());
    } else {
        std::snprintf(buffer, sizeof buffer, "%*.*f%s", (int)width, (int)precision, (double)v, unit.c_str());
    }
    // Tested last, so below the limit this text replaces whichever format was chosen above, the
    // info text included.
    if (v < lowerLimit)
        return underLimitText.substr(0, 255);
    return buffer;
}

// Without a followed value the control's own value, taken as 0 to 1, picks the frame. With one,
// the source is either the frame number itself or is scaled from its range: 11 frames and 0.57 in
// a range of 0 to 1 give 5.7, so frame 5.
int QLDisplay::stripFrame() const
{
    if (!stripBitmap)
        return -1;
    if (!valueSource)
        return qlPixels((float)(numFrames - 1) * getValue());
    const float source = qlSource(valueSource);
    if (integerFrames)
        return qlPixels(source);
    float f = ((source - sourceMin) / (sourceMax - sourceMin)) * (float)(numFrames - 1);
    // Adding a half before the truncation rounds to the closest frame: 5.7 becomes 6.2 and shows
    // frame 6 instead of 5.
    if (nearestFrames)
        f += 0.5f;
    return qlPixels(f);
}

void QLDisplay::inset(CRect& rect) const
{
    rect.left += marginLeft;
    rect.top += marginTop;
    rect.right -= marginRight;
    rect.bottom -= marginBottom;
}

void QLDisplay::drawLine(CDrawContext* context, CRect& rect, const char* line)
{
    if (pictureFont) {
        pictureFont->draw(context, rect, line, textAlign == kCenterText ? 1 : 0, centreVertically != 0,
                          shortenText != 0);
        return;
    }
    context->setFont(font, fontSize, -1);
    context->setFontColor(textColor);
    context->drawString(line, rect, false, (CHoriTxtAlign)textAlign);
    // Moves the left edge past the drawn text, so a number drawn next with the same rectangle
    // follows it.
    rect.left += context->getStringWidth(line);
}

void QLDisplay::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    CRect rect = size;
    if (CBitmap* bg = getBackground()) {
        if (alphaBlend)
            bg->drawAlphaBlend(context, size, CPoint(0, 0), (unsigned char)alpha);
        else if (getTransparency())
            bg->drawTransparent(context, size, CPoint(0, 0));
        else
            bg->draw(context, size, CPoint(0, 0));
    } else if (stripBitmap) {
        int index = stripFrame();
        // Multiplied as double so that a huge index saturates instead of overflowing: frame 5 of
        // height 40 starts at 200.
        int offset = qlPixels((double)index * frameHeight);
        if (valueSource)
            lastFrameOffset = offset;
        // A frame outside the strip draws nothing. In frame-number mode the value names
        // the frame and the frame count plays no part: the strip bitmap's own length
        // bounds it (a strip may hold more frames than the count its owner set).
        const bool inStrip = integerFrames && valueSource
                                 ? offset < (int)stripBitmap->getHeight()
                                 : numFrames <= 0 || index < numFrames;
        if (index >= 0 && inStrip) {
            if (getTransparency())
                stripBitmap->drawTransparent(context, size, CPoint(0, offset));
            else
                stripBitmap->draw(context, size, CPoint(0, offset));
        }
    }
    // Without a switch both text and number may show. With one, 0 selects the text, 1 the number,
    // and other values show neither.
    const float mode = modeSwitch ? qlSource(modeSwitch) : -1.0f;
    if (!text.empty() && (!modeSwitch || mode == 0.0f)) {
        inset(rect);
        drawLine(context, rect, text.c_str());
    }
    if (showValue && (!modeSwitch || mode == 1.0f)) {
        std::string number = numberText();
        inset(rect);
        drawLine(context, rect, number.c_str());
    }
}

void QLDisplay::update(CDrawContext* context)
{
    (void)context;
    if (!isVisible())
        return;
    if (modeSwitch) {
        const float mode = qlSource(modeSwitch);
        if (mode != lastModeSwitch) {
            setDirty(true);
            lastModeSwitch = mode;
        }
    }
    // The source is ignored during a drag, otherwise the next tick would overwrite the value the
    // user is setting.
    if (valueSource && !dragging) {
        const float source = qlSource(valueSource);
        if (!integerFrames) {
            float n = (source - sourceMin) / (sourceMax - sourceMin);
            if (n != getValue()) {
                setValue(n);
                // Small source changes that stay on the frame already drawn ask for no redraw
                // here.
                if (qlPixels((double)qlPixels(n * (float)(numFrames - 1)) * frameHeight) != lastFrameOffset)
                    setDirty(true);
            }
        } else if (source != getValue()) {
            setValue(source);
            if (qlPixels((double)qlPixels(source) * frameHeight) != lastFrameOffset)
                setDirty(true);
        }
    }
    updateInfo();
}

CMouseEventResult QLDisplay::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideInclusive(where) || !getMouseEnabled())
        return kMouseEventNotHandled;
    // The menu takes over from here, so no drag starts and the kit is told not to send move or
    // release events.
    if ((buttons & kRButton) && menu) {
        CRect area = getMouseableArea();
        menu->showModal(kModalCloseOnClickOutside, &where, getTag(), &area);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    dragging = 1;
    lastMousePoint = where;
    return kMouseEventHandled;
}

CMouseEventResult QLDisplay::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!showValue || !(buttons & (kLButton | kRButton)) || !dragging)
        return kMouseEventNotHandled;
    // Distance since the previous event, with up or right negative. The negative step below turns
    // it round: 10 pixels up at speed 1 add 0.1, or 0.005 with Shift.
    int d = horizontal ? -(where.x - lastMousePoint.x) : where.y - lastMousePoint.y;
    lastMousePoint = where;
    float step = (buttons & kShift) ? speed * -0.0005f : speed * -0.01f;
    setValue(qlClamp(getValue() + (float)d * step, getMin(), getMax()));
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult QLDisplay::onMouseUp(CPoint& where, const long& buttons)
{
    (void)where;
    (void)buttons;
    dragging = 0;
    // The drag itself keeps fractions, since slow movements would otherwise be lost; only the
    // release cuts 3.7 to 3.
    if (integerValue)
        setValue((float)qlTruncInt(getValue()));
    setDirty(true);
    return kMouseEventNotHandled;
}

bool QLDisplay::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    (void)where;
    (void)buttons;
    if (!getMouseEnabled() || !isVisible())
        return false;
    // One wheel unit adds 0.0175, independent of the drag speed.
    setValue(qlClamp(getValue() + distance * -0.35f * -0.05f, getMin(), getMax()));
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return true;
}
