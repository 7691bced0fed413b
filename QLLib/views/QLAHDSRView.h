#pragma once
// QLAHDSRView: a read-only graph of a five-stage envelope from five floats its owner
// exposes. It recomputes its column values when a value changed and renders the curve on
// every draw. Its renderer keeps the size of its construction. UI thread.
#include "QLLib/gui/QLBufferDraw.h"
#include "QLLib/gui/QLControl.h"

class QLAHDSRView : public QLControl {
public:
    QLAHDSRView(CRect& rect, CControlListener* listener, int tag, QLFrame* frame, bool unused);
    ~QLAHDSRView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& point, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& point, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& point, const long& buttons) override;
    void update(CDrawContext* context) override;
    void updateBuffer();
    void createOffScreen();

    CBitmap* offscreenBitmap = nullptr;  // owned
    QLBufferDraw graphBuffer;
    CPoint clickPosition;
    float* attackSource = nullptr;
    float* holdSource = nullptr;
    float* decaySource = nullptr;
    float* sustainSource = nullptr;
    float* releaseSource = nullptr;
    float lastAttack = 0.0f, lastHold = 0.0f, lastDecay = 0.0f, lastSustain = 0.0f, lastRelease = 0.0f;
};
