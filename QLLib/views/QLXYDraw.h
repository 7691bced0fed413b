#pragma once
// QLXYDraw: shows a pixel buffer its owner draws into and fades it toward a colour on
// every tick, so older drawing dims away. The image and both sources belong to the owner.
#include "QLLib/gui/QLControl.h"

class QLRawBlit;

class QLXYDraw : public QLControl {
public:
    QLXYDraw(CRect& rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLXYDraw() override;

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;

    QLRawBlit* image = nullptr;
    CColor* fadeColorSource = nullptr;
    float* fadeSource = nullptr;  // share of the picture kept per tick, 0..1
};
