#pragma once
// QLAudioDraw: renders a waveform once into an off-screen picture that the slice
// sampler's views copy on every draw; they render again only when the sample or the
// range changes. UI thread.
#include "QLLib/gui/QLControl.h"

struct QLAudioDraw {
    QLAudioDraw(CColor background, CColor line) : backgroundColor(background), lineColor(line) {}
    ~QLAudioDraw();
    QLAudioDraw(const QLAudioDraw&) = delete;
    QLAudioDraw& operator=(const QLAudioDraw&) = delete;

    // Renders frames samples of data, one peak a column, into a picture of rect's size.
    void preDraw(CRect rect, const float* data, unsigned int frames, QLFrame* frame);

    COffscreenContext* offscreen = nullptr;  // owned; null until the first rendering
    CColor backgroundColor;
    CColor lineColor;
};
