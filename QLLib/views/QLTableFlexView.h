#pragma once
// QLTableFlexView: a read-only graph of a value source sampled at one position per pixel
// column, filled from the bottom and rebuilt on every idle tick while visible. It takes
// no mouse input. UI thread; the source is the owner's.
#include "QLLib/gui/QLBufferDraw.h"
#include "QLLib/gui/QLControl.h"

// What a flexible table view shows: count values, read at fractional positions 0..count-1.
class QLTableFlexSource {
public:
    virtual ~QLTableFlexSource() = default;
    virtual int32_t getCount() = 0;
    virtual float getValueAt(float position) = 0;
};

class QLTableFlexView : public QLControl {
public:
    QLTableFlexView(CRect rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLTableFlexView() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void updateGraphBuffer();
    // Resizes the view and its renderer (the base's virtual resize keeps the renderer).
    void setViewSize(CRect& rect);

    QLBufferDraw graphBuffer;
    uint32_t fadeFrameWidth = 0;
    CColor fadeFrameColor = {0, 0, 0, 255};
    QLTableFlexSource* source = nullptr;
};
