#pragma once
// Picture elements: a value-driven image whose position, size and source offset follow
// floats the owner exposes, a plain background picture, a picture the user can drag
// (reporting -1 at the start, 0 per move and 1 on release), a frame of any size drawn
// from corner and edge bitmaps, and a bar drawn from two caps and a tiled middle.
// UI thread only; the floats behind an image's pointers may be written by another
// thread and are read once per tick.
#include <string>
#include "QLLib/gui/QLControl.h"

// The float 0.0 that value-driven images point at by default.
extern float myzero;

class QLImage : public QLControl {
public:
    QLImage(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* bitmap,
            CBitmap* hoverBitmap);
    ~QLImage() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    void update(CDrawContext* context) override;

    static float* getZeroFloat() { return &myzero; }

    CBitmap* bitmap;
    CBitmap* hoverBitmap;
    float* offsetX = &myzero;
    float* offsetY = &myzero;
    float lastOffsetX = 0.f;
    float lastOffsetY = 0.f;
    float* growWidth = &myzero;
    float* growHeight = &myzero;
    float* sourceX = &myzero;
    float* sourceY = &myzero;
    float lastGrowWidth = 0.f;
    float lastGrowHeight = 0.f;
    int32_t lastSourceX = 0;
    int32_t lastSourceY = 0;
    float* opacity = nullptr;
    CRect homeRect;
    int32_t hovered = 0;
    int32_t clickable = 0;

private:
    void paint(CDrawContext* context, const CRect& dest, const CPoint& source);
};

class QLBackgroundImage : public QLControl {
public:
    QLBackgroundImage(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* bitmap);
    ~QLBackgroundImage() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;

    CPoint offset;
};

class QLDragImage : public QLControl {
public:
    QLDragImage(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* bitmap);
    ~QLDragImage() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;

    CPoint lastMousePoint;
    std::string label;
    CBitmap* bitmap;
    CBitmap* altBitmap = nullptr;
    float dragAlpha = 0.f;
    CRect homeRect;
    int32_t sourceY = 0;
    int32_t hoverAlpha = 0;
    int32_t hovered = 0;
    int32_t useAltBitmap = 0;
    int32_t dragging = 0;
    int32_t showLabel = 0;

private:
    CBitmap* picture() const;
    void report(float phase);
    void moveTo(const CRect& target);
};

struct QLResizableBackground {
    CBitmap* topLeft;
    CBitmap* topRight;
    CBitmap* top;
    CBitmap* bottomLeft;
    CBitmap* bottomRight;
    CBitmap* bottom;
    CBitmap* left;
    CBitmap* right;
    CColor centerColor;
    int32_t enabled;

    void draw(CRect r, CDrawContext* context);
};

void drawLeftMiddleRight(CDrawContext* context, CBitmap* left, CBitmap* middle, CBitmap* right, CRect r);
