#pragma once
// QLWaveFormView: a read-only picture of a modulation wave (sine, square, saw, triangle or
// sixteen random steps) repeated across the view as a bipolar curve. A wave value picks
// the shape and a rate value 0..1 how many periods fit (about 1.05 to 20). The picture is
// recomputed into an off-screen buffer when either value changes. UI thread.
#include "QLLib/gui/QLBufferDraw.h"
#include "QLLib/gui/QLControl.h"

class QLWaveFormView : public QLControl {
public:
    QLWaveFormView(CRect rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLWaveFormView() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void setColors(CColor line, CColor background, CColor fill);
    void updateGraphBuffer();

    QLBufferDraw graphBuffer;
    float* rateSource = nullptr;
    float* waveSource = nullptr;
    float lastRate = -1.0f;
    float lastWave = -1.0f;
    uint32_t fadeFrameWidth = 0;
    CColor fadeFrameColor = {0, 0, 0, 255};
    float randomSteps[16];

private:
    bool sourceChanged() const;
    void paint(CDrawContext* context, const CRect& rect, const CPoint& offset);
};
