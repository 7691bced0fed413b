/*
 * Turns a shared level into a strip frame with a falling peak, or into a coloured bar. In the
 * strip meter, update() takes the level, resets it and requests a redraw, while draw() lowers the
 * peak and chooses the frame, so the peak's speed depends on how often it is drawn. The bar meter
 * reads the level again in draw().
 */
#include "QLLib/gui/QLLevelMeter.h"

#include <cmath>

#include "QLLib/gui/QLControlHelpers.h"

namespace {

// A bar longer than this many pixels only comes from an absurd level; drawing stops there.
constexpr float kLongestBar = 65536.0f;

// The bar's length in pixels; NaN draws no bar.
float barLength(float length)
{
    // NaN fails both comparisons and ends as 0.
    if (length < kLongestBar)
        return length;
    return length > 0.0f ? kLongestBar : 0.0f;
}

}  // namespace

// QLLevelMeterPic

QLLevelMeterPic::QLLevelMeterPic(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* strip,
                                 unsigned int frames, float* level)
    : QLControl(size, listener, tag, frame, nullptr), numFrames(frames), unityFrame(frames), level(level)
{
    setBackground(strip);
}

// Values up to 1 spread over unityFrame frames, and those above share the rest. With 100 frames
// and unityFrame 80, 0.5 gives 40 and 1.414 gives 80 + 0.414 * 48.2, truncated to 99.
uint32_t QLLevelMeterPic::frameOf(float x) const
{
    if (x <= 1.0f)
        return qlTruncWrap(x * (float)unityFrame);
    const float g = (float)(numFrames - unityFrame) * 2.41f;
    return qlTruncWrap((x - 1.0f) * g + (float)unityFrame);
}

void QLLevelMeterPic::update(CDrawContext* context)
{
    (void)context;
    float s = std::sqrt(getMaxValue());
    if (s > 1.414f)
        s = 1.414f;
    // At rest, frame 0 and a zero level match and nothing is redrawn. Silence with a higher frame
    // still showing goes on, so draw() can keep lowering the peak.
    if ((float)lastFrame == (float)numFrames * s)
        return;
    shown = s;
    if (s > peak)
        peak = s;
    resetMaxValue();
    setDirty(true);
}

void QLLevelMeterPic::draw(CDrawContext* context)
{
    if (!isVisible())
        return;
    const uint32_t last = numFrames ? numFrames - 1 : 0;
    uint32_t frame = frameOf(shown);
    if (frame > last)
        frame = last;
    if (peak > shown) {
        // The held peak replaces the current level as the displayed frame until it has fallen
        // away. From 1.0 it drops to 0.945, which is frame 75 when unityFrame is 80.
        peak -= 0.055f;
        if (peak < 0.0f) {
            peak = 0.0f;
            frame = 0;
        } else {
            frame = frameOf(peak);
            if (frame > last)
                frame = last;
        }
    }
    lastFrame = frame > last ? last : frame;
    CBitmap* strip = getBackground();
    if (!strip)
        return;
    CPoint offset(0, (CCoord)lastFrame * size.getHeight());
    if (getTransparency())
        strip->drawTransparent(context, size, offset);
    else
        strip->draw(context, size, offset);
}

// QLLevelMeter

QLLevelMeter::QLLevelMeter(CRect& size, CControlListener* listener, int tag, QLFrame* frame, float* level,
                           bool horizontal)
    : QLControl(size, listener, tag, frame, nullptr), backColor(kBlackCColor), level(level), horizontal(horizontal)
{
}

void QLLevelMeter::draw(CDrawContext* context)
{
    // The fourth root lifts quiet levels: 0.0625 fills half the bar.
    shown = std::sqrt(std::sqrt(qlSource(level)));
    if (!isVisible())
        return;
    context->setFillColor(backColor);
    context->drawRect(size, kDrawFilled);
    CColor line = kYellowCColor;
    line.blue = 0;
    line.alpha = 255;
    uint8_t red = 254;
    if (!horizontal) {
        const int h = size.getHeight();
        if (h <= 0)
            return;
        const float k = 255.0f / (float)h;
        const int y0 = qlTruncInt((float)size.bottom - barLength((float)h * shown));
        if (y0 >= size.bottom)
            return;
        const int m = size.bottom - y0;
        // Green starts at the value that brings it to 255 on the bottom line. For height 100 and a
        // half-full bar, k is 2.55 and green starts at 128; the top line gets 130 and fifty steps
        // end at 255.
        float green = (float)(255 - qlTruncInt((float)m * k));
        for (int y = y0; y < size.bottom; ++y, --red) {
            green += k;
            line.red = red;
            line.green = (uint8_t)qlTruncInt(green);
            context->setFrameColor(line);
            context->drawLine(CPoint(size.left, y), CPoint(size.right, y));
        }
    } else {
        const int w = size.getWidth();
        if (w <= 0)
            return;
        const float k = 255.0f / (float)w;
        const int n = qlTruncInt(barLength((float)w * shown));
        for (int j = 0; j < n; ++j, --red) {
            line.red = red;
            // Green falls from left to right, from 252 at the first column of a 100-pixel bar to
            // about 0 at its full length.
            line.green = (uint8_t)qlTruncInt(255.0f - (float)(j + 1) * k);
            context->setFrameColor(line);
            context->drawLine(CPoint(size.left + j, size.top), CPoint(size.left + j, size.bottom));
        }
    }
}

// Without a context (the frame's ticks pass none) the meter asks to be redrawn instead.
void QLLevelMeter::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (shown == qlSource(level))
        return;
    if (!context) {
        setDirty(true);
        return;
    }
    draw(context);
    setDirty(false);
}
