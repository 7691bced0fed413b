#pragma once
// QLAudioZoomView: the upper strip of the slice sampler's editor. It shows the whole
// sample with the sampler's range as a start marker (green) and an end marker (red);
// dragging near either end moves that end, dragging in the middle moves the whole range.
// The range is written straight into the sampler. UI thread.
#include "QLLib/views/QLAudioRangeView.h"

class QLAudioZoomView : public QLAudioRangeView {
public:
    QLAudioZoomView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLSliceSampler* sampler);
    ~QLAudioZoomView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void preDraw() override;
    // The frame of the whole sample under x.
    int frameAt(int x) const;

    int32_t dragMode = 0;
    int32_t grabOffset = 0;
    int32_t rangeLength = 0;
};
