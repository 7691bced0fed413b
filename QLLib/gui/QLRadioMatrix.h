#pragma once
// QLRadioMatrix: a grid of mutually exclusive cells over a picture of the whole
// matrix; a click selects the cell under the pointer (its index is the value) and
// the selected cell is copied from a second picture in its selected look; step
// buttons (tags 10051, 10052) move the selection. QLMouseArea: an invisible
// rectangle that reports where in it the pointer was pressed and dragged, as
// fractions, with the button and modifier state. UI thread only.
#include "QLLib/gui/QLControl.h"

class QLRadioMatrix : public QLControl, public CControlListener {
public:
    QLRadioMatrix(CRect size, CControlListener* listener, int tag, QLFrame* frame);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override;

    int pixToX(unsigned int px) const;
    int pixToY(unsigned int py) const;
    int cellAt(const CPoint& where) const;

    // The owner sets the source and the grid; until then the matrix is one cell.
    float* selectionSource = nullptr;
    CBitmap* selectedBitmap = nullptr;
    int32_t count = 1;
    int32_t columns = 1;
    int32_t rows = 1;
};

class QLMouseArea : public QLControl {
public:
    QLMouseArea(CRect size, CControlListener* listener, int tag, QLFrame* frame);

    void draw(CDrawContext* context) override { (void)context; }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    float leftDown = 0.0f;
    float rightDown = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float shiftDown = 0.0f;
    float commandDown = 0.0f;
    int32_t clamp = 1;
    int32_t pressed = 0;

private:
    void take(const CPoint& where, long buttons);
};
