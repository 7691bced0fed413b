#pragma once
// Edits a range on a horizontal track: a lower end (the control's value) and an
// upper end, each with a handle, the bar between them and an optional marker for a
// third value. Dragging a handle moves that end; a click between the handles grabs
// the nearer one (when the range spans the track) or moves the whole range. The
// lower end is reported under the control's tag, the upper under upperTag. The
// three values can follow external floats, which it shows and never writes.
// UI thread only.
#include "QLLib/gui/QLControl.h"

class QLMinMaxControl : public QLControl {
public:
    QLMinMaxControl(CRect size, CControlListener* listener, int tag, int upperTag, QLFrame* frame);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void addMenu(QLControl* m) override { menu = m; }

    // The quantised value of a fraction when steps is set.
    float quantise(float f) const;

    QLControl* menu = nullptr;
    CBitmap* lowerHandleBitmap = nullptr;
    CBitmap* upperHandleBitmap = nullptr;
    CBitmap* rangeBitmap = nullptr;
    CBitmap* invertedRangeBitmap = nullptr;
    CColor rangeColour;
    CColor invertedRangeColour;
    CColor markerColour;
    CPoint lastMousePoint;
    float* lowerSource = nullptr;
    float* upperSource = nullptr;
    float* markerSource = nullptr;
    float upperValue = 1.0f;
    float markerValue = -1.0f;
    int32_t stepSpan = 0;
    int32_t upperTag;
    int32_t lowerTag;
    int32_t rangeInset = 2;
    int32_t markerInset = 3;
    int32_t rangeAlpha = 128;
    int32_t steps = 0;
    int32_t independent = 0;
    int32_t push = 0;
    int32_t grabbedLower = 0;
    int32_t rangeDrag = 0;
    int32_t dragging = 0;

private:
    // Handle positions: x1 of the lower, x2 of the upper handle, with widths w1, w2.
    void handles(int w1, int w2, int& x1, int& x2) const;
    float lowerEnd() const { return lowerSource ? *lowerSource : getValue(); }
    float upperEnd() const { return upperSource ? *upperSource : upperValue; }
    float pointerFraction(const CPoint& where) const;
    void grab(bool lower);
};
