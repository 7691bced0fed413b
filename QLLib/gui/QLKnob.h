#pragma once
// The library's continuous control: a rotary knob drawn from a film strip (frames
// stacked top to bottom), or a fader whose handle slides along the control. Its
// value changes by dragging, by a click that jumps to the pointer (fader modes), by
// the wheel and by a reset to the default value; a right or Control click opens an
// attached context menu. It can follow an external float every tick and paint an
// overlay marker for another one. UI thread only; it owns none of its bitmaps,
// its menu or the external floats.
#include "QLLib/gui/QLControl.h"

class QLKnob : public QLControl {
public:
    QLKnob(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* strip, int frameHeight,
           int numFrames, float speed);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void setViewAndMouseSize(CRect rect) override;
    void addMenu(QLControl* m) override { menu = m; }

    // The fraction shown: the value source mapped through sourceMin..sourceMax, or the value.
    float displayFraction() const;
    // The strip frame for a fraction; may lie outside the strip under the plain rule.
    int frameIndex(float v) const;

    CPoint lastMousePoint;
    QLControl* menu = nullptr;
    CBitmap* stripBitmap;
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* overlayBitmap = nullptr;
    float* valueSource = nullptr;
    float* overlaySource = nullptr;
    float* heldFlag = nullptr;
    int32_t frameHeight;
    int32_t numFrames;
    int32_t orientation = 0;
    int32_t overlayDrawMode = 0;
    int32_t overlayAlpha = 0;
    int32_t mouseMargin = 0;
    float lastOverlayValue = 0.0f;
    float sourceMax = 1.0f;
    float sourceMin = 0.0f;
    float speed;
    int32_t mode = 0;
    int32_t dragging = 0;
    int32_t springBack = 0;
    int32_t horizontal = 0;
    int32_t noDraw = 0;
    int32_t evenFrames = 0;
    int32_t menuAtClick = 1;

private:
    bool overlayGateOpen() const;
    void drawLayers(CDrawContext* context, const CRect* update);
};
