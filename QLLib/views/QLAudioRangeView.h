#pragma once
// QLAudioRangeView: what the slice sampler's two waveform views share: the sampler they
// show, their pointers into its change count and range, the waveform picture, and the
// per-tick render when the sampler loaded a new sample. UI thread.
#include "QLLib/gui/QLControl.h"
#include "QLLib/views/QLAudioDraw.h"

class QLSliceSampler;

class QLAudioRangeView : public QLControl {
public:
    QLAudioRangeView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLSliceSampler* sampler);

    void update(CDrawContext* context) override;
    // Renders the range of the sample into the picture over `area`, when a sample is ready.
    void renderRange(const CRect& area);
    virtual void preDraw() = 0;

    int64_t seenChangeCount = INT64_MIN;  // unlike any change count: the first tick renders
    int* changeCountSource;
    uint32_t* rangeStartSource;
    uint32_t* rangeEndSource;
    QLAudioDraw renderer{CColor{127, 127, 127, 255}, kWhiteCColor};
    QLSliceSampler* sampler;
};
