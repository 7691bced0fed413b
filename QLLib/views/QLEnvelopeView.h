#pragma once
// QLEnvelopeView: a read-only graph of a five-stage envelope (attack, hold, decay, sustain
// level, release) filled from the bottom edge. It watches five floats its owner exposes
// and, on an idle tick on which one changed, recomputes one value per pixel column and
// renders them into its off-screen pixel buffer; drawing only copies that buffer. UI thread.
#include <cstddef>

#include "QLLib/gui/QLBufferDraw.h"
#include "QLLib/gui/QLControl.h"

// The five-stage curve as one value per column, for `width` columns of `values` (which
// holds `count` entries; stages never run past either). With `attackColumn` an attack
// without length still takes one column at 0.
void fillEnvelopeColumns(float* values, size_t count, int width, float attack, float hold, float decay,
                         float sustain, float release, bool attackColumn);

class QLEnvelopeView : public QLControl {
public:
    QLEnvelopeView(CRect rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLEnvelopeView() override;

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void setColors(CColor line, CColor background, CColor fill);
    void updateGraphBuffer();

    QLBufferDraw graphBuffer;
    // Start unlike any value, so that the first tick with sources computes the curve.
    float lastAttack = -1.0f, lastHold = -1.0f, lastDecay = -1.0f, lastSustain = -1.0f, lastRelease = -1.0f;
    float* attackSource = nullptr;
    float* holdSource = nullptr;
    float* decaySource = nullptr;
    float* sustainSource = nullptr;
    float* releaseSource = nullptr;
};

// Gives a renderer new colours and rebuilds its ramps, unless all three are unchanged.
void setGraphColors(QLBufferDraw& graph, CColor line, CColor background, CColor fill);
