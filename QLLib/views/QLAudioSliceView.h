#pragma once
// QLAudioSliceView: the lower view of the slice sampler's editor. It shows the frames of
// the sampler's range with the current slot's 17 boundaries as numbered red lines; a
// click grabs the nearest boundary, which then follows the mouse, passing its neighbours
// so that the boundaries stay in order. The boundaries are written straight into the
// sampler's slice table. UI thread.
#include "QLLib/views/QLAudioRangeView.h"

class QLAudioSliceView : public QLAudioRangeView {
public:
    QLAudioSliceView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLSliceSampler* sampler);
    ~QLAudioSliceView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void preDraw() override;
    // The frame of the range under x.
    int64_t frameAt(int x) const;

    int32_t selectedBoundary = -1;

private:
    uint32_t* boundaries() const;
};
