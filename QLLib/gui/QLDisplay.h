#pragma once
// Shows a fixed text, a formatted number and/or a frame of a film strip chosen by
// an external float, over an optional background. With the value flag set the
// number is the control's value and dragging changes it; the wheel changes it in
// any case. It can follow an external float every tick or show another control's
// info text. UI thread only; bitmaps, sources and the menu are not owned.
#include <string>

#include "QLLib/gui/QLControl.h"

class QLDisplay : public QLControl {
public:
    QLDisplay(CRect size, CControlListener* listener, int tag, QLFrame* frame, char* text, bool showValue);
    QLDisplay(CRect size, CControlListener* listener, int tag, QLFrame* frame);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;
    void addMenu(QLControl* m) override { menu = m; }

    void setstr(const char* newText);
    void setstrconvert(void (*convert)(float, char*)) { strConvert = convert; }
    void ctrlInit();
    // The number text the display shows for its value (at most 255 characters).
    std::string numberText();
    // The strip frame shown, or -1 without a strip.
    int stripFrame() const;

    void (*strConvert)(float, char*) = nullptr;
    QLControl* menu = nullptr;
    QLControl* infoSource = nullptr;
    float* modeSwitch = nullptr;
    float lastModeSwitch = -1.0f;
    CBitmap* stripBitmap = nullptr;
    int32_t textAlign = kLeftText;
    std::string text;
    std::string unit;
    std::string prefix;
    std::string underLimitText;
    CPoint lastMousePoint;
    float* valueSource = nullptr;
    float sourceMax = 1.0f;
    float sourceMin = 0.0f;
    float speed = 1.0f;
    float lowerLimit = -300000.0f;
    int32_t width = 3;
    int32_t precision = 3;
    int32_t frameHeight = 0;
    int32_t numFrames = 0;
    int32_t lastFrameOffset = -1;
    int32_t marginLeft = 0;
    int32_t marginTop = 0;
    int32_t marginRight = 0;
    int32_t marginBottom = 0;
    int32_t alpha = 0;
    int32_t alphaBlend = 0;
    int32_t showValue;
    int32_t dragging = 0;
    int32_t integerFrames = 0;
    int32_t integerValue = 0;
    int32_t horizontal = 0;
    int32_t nearestFrames = 0;
    int32_t centreVertically = 0;
    // Texts drawn with a picture font are shortened to fit (off by default).
    int32_t shortenText = 0;

private:
    void drawLine(CDrawContext* context, CRect& rect, const char* line);
    void inset(CRect& rect) const;
};
