#pragma once
// Scroll bars and a two-axis drag pad that move floats their owner binds to them.
//
// QLScrollbarX: with a scrolled view (a control whose virtual height exceeds its
// height) a vertical bar whose thumb shows and sets a scroll position 0..1, pages
// on clicks beside the thumb and passes the wheel on to the view; without one a
// horizontal bar for a position and a zoom. QLScrollbarY is its vertical twin.
// QLScrollXY changes two floats by dragging, a second pair while Shift is held.
// UI thread only; none of them owns its bitmaps, view or floats.
#include "QLLib/gui/QLControl.h"

class QLScrollbarX : public QLControl {
public:
    QLScrollbarX(CRect size, CControlListener* listener, int tag, QLFrame* frame, float& zoom, float& position);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;

    // The thumb height in the vertical mode (the bar's height without a scrolled view).
    int getScrollBarHeight();

    int32_t anchorX = 0;
    int32_t anchorY = 0;
    QLControl* scrolledView = nullptr;
    CBitmap* thumbTopBitmap = nullptr;
    CBitmap* thumbMiddleBitmap = nullptr;
    CBitmap* thumbBottomBitmap = nullptr;
    int32_t thumbTop = 0;
    int32_t thumbBottom = 0;
    float& zoom;
    float& position;
    float zoomMax = 1.0f;
    int32_t zoomEnabled = 1;
};

class QLScrollbarY : public QLControl {
public:
    QLScrollbarY(CRect size, CControlListener* listener, int tag, QLFrame* frame, float& zoom, float& position);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;

    int getScrollBarHeight();

    CColor thumbColour;
    CBitmap* thumbTopBitmap = nullptr;
    CBitmap* thumbMiddleBitmap = nullptr;
    CBitmap* thumbBottomBitmap = nullptr;
    QLControl* scrolledView = nullptr;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    int32_t thumbTop = 0;
    int32_t thumbBottom = 0;
    float& zoom;
    float& position;
    int32_t zoomEnabled = 1;
};

class QLScrollXY : public QLControl {
public:
    QLScrollXY(CRect size, CControlListener* listener, int tag, QLFrame* frame, float& xValue, float& yValue,
               float& xValueShift, float& yValueShift);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    int32_t anchorX = 0;
    int32_t anchorY = 0;
    float& xValue;
    float& yValue;
    float& xValueShift;
    float& yValueShift;
    float xShiftMax = 1.0f;
    float yShiftMax = 1.0f;
};
