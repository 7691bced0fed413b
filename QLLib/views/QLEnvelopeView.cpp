/*
 * Turns five envelope parameters into a curve with one value per pixel column and shows it from a
 * pre-rendered buffer. On a tick, update() compares the five source floats with its copies; a
 * difference makes updateGraphBuffer() refill the columns through fillEnvelopeColumns() and render
 * them, and marks the view dirty. draw() then copies the finished pixels and does no curve work.
 */
#include "QLLib/views/QLEnvelopeView.h"

#include "QLLib/foundation/QLConvert.h"

void fillEnvelopeColumns(float* values, size_t count, int width, float a, float h, float d, float s, float r,
                         bool attackColumn)
{
    if (!values || width <= 0 || count == 0)
        return;
    // Stages stop at the width and at the array, whatever the parameters say.
    const uint32_t w = (uint32_t)width < count ? (uint32_t)width : (uint32_t)count;
    // A stage parameter of 1 spans a fifth of the width: at width 100 an attack of 0.5 takes 20 *
    // 0.5 = 10 columns.
    const float q = (float)width / 5.0f;
    uint32_t col = 0;
    // Counts from the current col; the 64-bit sum keeps a huge length from wrapping before the cut
    // to w.
    auto stageEnd = [&](float length) {
        const uint64_t end = (uint64_t)col + qlTruncUnsigned(length);
        return end < w ? (uint32_t)end : w;
    };
    const uint32_t m = qlTruncUnsigned(q * a);
    if (m == 0) {
        if (attackColumn && col < w)
            values[col++] = 0.0f;
    } else {
        const uint32_t end = stageEnd(q * a);
        for (uint32_t i = 0; col < end; ++i)
            values[col++] = (float)i / (float)m;
    }
    for (const uint32_t end = stageEnd(q * h); col < end;)
        values[col++] = 1.0f;
    const float decayLength = q * d;
    const float decayStep = decayLength == 0.0f ? 0.0f : (1.0f - s) / decayLength;
    float v = 1.0f;
    for (const uint32_t end = stageEnd(decayLength); col < end; v -= decayStep)
        values[col++] = v;
    // Equals 5 - a - h - d - r, which leaves r fifths for the release: with all four at 0.5 and
    // width 100, 30 columns are used, sustain takes 60 and release gets 10.
    const float sustainLength = ((1.0f - a) + 1.0f) + (1.0f - h) + (1.0f - d) + (1.0f - r);
    for (const uint32_t end = stageEnd(q * sustainLength); col < end;)
        values[col++] = s;
    // Release takes whatever columns are left, so fractions lost by truncation end up here and the
    // values are filled up to w.
    const uint32_t remaining = w - col;
    const float releaseStep = remaining == 0 ? 0.0f : s / (float)remaining;
    for (v = s; col < w; v -= releaseStep)
        values[col++] = v;
}

void setGraphColors(QLBufferDraw& graph, CColor line, CColor background, CColor fill)
{
    if (graph.lineColor == line && graph.backColor == background && graph.fillColor == fill)
        return;
    graph.lineColor = line;
    graph.backColor = background;
    graph.fillColor = fill;
    graph.preCacheColorFade();
}

QLEnvelopeView::QLEnvelopeView(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr), graphBuffer(rect)
{
    // Edge shades stay defined for an owner that never sets colours.
    graphBuffer.preCacheColorFade();
}

QLEnvelopeView::~QLEnvelopeView() = default;

void QLEnvelopeView::setColors(CColor line, CColor background, CColor fill)
{
    setGraphColors(graphBuffer, line, background, fill);
}

void QLEnvelopeView::setViewSize(CRect rect)
{
    QLControl::setViewSize(rect);
    graphBuffer.setSize(rect);
}

void QLEnvelopeView::draw(CDrawContext* context)
{
    if (isVisible())
        graphBuffer.blit->draw(context, graphBuffer.bounds, CPoint(0, 0));
}

void QLEnvelopeView::update(CDrawContext* context)
{
    // A hidden view leaves the copies alone, so a change made meanwhile is noticed on the first
    // visible tick.
    if (!isVisible() || !graphBuffer.blit->pixels)
        return;
    if (attackSource && holdSource && decaySource && sustainSource && releaseSource) {
        bool changed = false;
        float* copies[5] = {&lastAttack, &lastHold, &lastDecay, &lastSustain, &lastRelease};
        const float* sources[5] = {attackSource, holdSource, decaySource, sustainSource, releaseSource};
        for (int i = 0; i < 5; ++i)
            if (*copies[i] != *sources[i]) {
                *copies[i] = *sources[i];
                changed = true;
            }
        if (changed) {
            updateGraphBuffer();
            setDirty(true);
        }
    }
    QLControl::update(context);
}

void QLEnvelopeView::updateGraphBuffer()
{
    const int w = graphBuffer.bounds.getWidth();
    // A graph without columns has nothing to fill or end.
    if (!graphBuffer.values || w <= 0)
        return;
    fillEnvelopeColumns(graphBuffer.values, graphBuffer.valueCount, w, lastAttack, lastHold, lastDecay, lastSustain,
                        lastRelease, true);
    // The release loop stops one step above 0, so the end is put on the bottom edge here.
    graphBuffer.values[w - 1] = 0.0f;
    graphBuffer.bufferDrawFillRaw(0);
}
