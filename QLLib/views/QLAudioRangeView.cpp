/*
 * Keeps a waveform picture in step with the slice sampler: when the tick finds a new change count
 * it calls the subclass's preDraw, which comes back through renderRange with the rectangle to
 * fill.
 */
#include "QLLib/views/QLAudioRangeView.h"

#include <algorithm>

#include "QLLib/sampler/QLSliceSampler.h"

QLAudioRangeView::QLAudioRangeView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLSliceSampler* s)
    : QLControl(rect, listener, tag, frame, nullptr), changeCountSource(&s->changeCount),
      rangeStartSource(&s->rangeStart), rangeEndSource(&s->rangeEnd), sampler(s)
{
}

void QLAudioRangeView::renderRange(const CRect& area)
{
    if (!sampler->ready.load() || !sampler->sampleLeft)
        return;
    // A range reaching past the sample reads only the frames there are.
    const uint32_t frames = (uint32_t)std::max(0, sampler->frames);
    const uint32_t start = std::min(*rangeStartSource, frames);
    // An end below start is raised to it, so the unsigned length cannot wrap: with 1000 frames, a
    // range of 900 to 1200 renders 100.
    const uint32_t end = std::max(start, std::min(*rangeEndSource, frames));
    renderer.preDraw(area, sampler->sampleLeft + start, end - start, frame);
}

void QLAudioRangeView::update(CDrawContext*)
{
    if (*changeCountSource != seenChangeCount) {
        seenChangeCount = *changeCountSource;
        preDraw();
        setDirty(true);
    }
    updateInfo();
}
