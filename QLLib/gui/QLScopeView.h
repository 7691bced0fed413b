#pragma once
// A passive view showing the scrolling history of a signal: a ring buffer of floats that
// the owner (the audio processing) keeps writing, drawn as a filled curve, newest at the
// right. It renders at most once per drawn frame from its per-tick update.
#include "QLLib/gui/QLBufferDraw.h"
#include "QLLib/gui/QLControl.h"

class QLScopeView : public QLControl {
public:
    QLScopeView(CRect size, CControlListener* listener, int tag, QLFrame* frame);
    ~QLScopeView() override;

    void setColors(CColor line, CColor back, CColor fill);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect r) override;

    int32_t firstDrawDone = 0;
    QLBufferDrawAuto autoGraph;
    int32_t fillMode = 0;
    int32_t rendered = 0;

private:
    void firstDraw(CDrawContext* context);
};
