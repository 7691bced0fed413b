/*
 * Draws a wave curve from two floats that the owner points at. On a tick, update compares them
 * with the values last drawn; if either differs it calls updateGraphBuffer, which refills the
 * column values and renders them, and then marks the view dirty. Both draw and drawRect go through
 * paint, which brings a stale or empty buffer up to date before copying it to the screen.
 */
#include "QLLib/views/QLWaveFormView.h"

#include <cmath>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLWaveTables.h"
#include "QLLib/views/QLEnvelopeView.h"

QLWaveFormView::QLWaveFormView(CRect rect, CControlListener* listener, int tag, QLFrame* frame)
    : QLControl(rect, listener, tag, frame, nullptr), graphBuffer(rect)
{
    graphBuffer.allocDrawBuffer();
    graphBuffer.preCacheColorFade();
    // Spreads a random value of 0..1 over -1..1, once per view, so the random shape stays the same
    // across redraws.
    for (float& step : randomSteps)
        step = 2.0f * QLLIB::getRandValue(0) - 1.0f;
}

QLWaveFormView::~QLWaveFormView() = default;

void QLWaveFormView::setColors(CColor line, CColor background, CColor fill)
{
    setGraphColors(graphBuffer, line, background, fill);
}

void QLWaveFormView::setViewSize(CRect rect)
{
    QLControl::setViewSize(rect);
    graphBuffer.setSize(rect);
}

bool QLWaveFormView::sourceChanged() const
{
    // A source that is not set counts as unchanged. Both last values start at -1, so a first value
    // of 0 or more counts as a change.
    return (rateSource && *rateSource != lastRate) || (waveSource && *waveSource != lastWave);
}

void QLWaveFormView::update(CDrawContext*)
{
    if (!isVisible())
        return;
    if (sourceChanged()) {
        updateGraphBuffer();
        setDirty(true);
    }
}

void QLWaveFormView::updateGraphBuffer()
{
    if (!rateSource || !waveSource)
        return;
    // Stored before the range check below, so a wave value that selects nothing is not tried again
    // on every tick.
    lastWave = *waveSource;
    lastRate = *rateSource;
    const int width = graphBuffer.bounds.getWidth();
    const uint32_t w = width > 0 ? (uint32_t)width : 0u;
    // The kind goes through int: negative wave values select nothing, as do NaN and 5 up.
    if (!(lastWave > -1.0f && lastWave < 5.0f))
        return;
    const int kind = (int)lastWave;
    // The random steps read one entry past the last as the first, like the tables' guard point.
    float steps[17];
    for (int i = 0; i < 16; ++i)
        steps[i] = randomSteps[i];
    steps[16] = randomSteps[0];
    const float* table = kind == 0 ? getSineTable()
                         : kind == 1 ? getPureSquare()
                         : kind == 2 ? getSawTable()
                         : kind == 3 ? getTriTable()
                                     : steps;
    const float period = kind == 4 ? 16.0f : 1024.0f;
    const int lastIndex = kind == 4 ? 16 : 1024;
    if (w > 0 && graphBuffer.values && graphBuffer.valueCount >= w) {
        // For 100 columns of a 1024-entry table base is 10.24. Rate 0 divides it by 0.95 for a
        // step of about 10.8, rate 1 by 0.05 for 204.8, five columns a period.
        const float base = period / (float)w;
        const float scale = std::fmaf(-0.9f, lastRate, 0.95f);
        const float step = (1.0f / scale) * base;
        float* values = graphBuffer.values;
        values[0] = table[0] * 0.5f + 0.5f;
        float phase = step;
        for (uint32_t x = 1; x < w; ++x) {
            if (phase > period) {
                phase -= period;
                // A view too narrow for its rate steps more than a period per column.
                if (phase > period)
                    phase = std::fmod(phase, period);
            }
            int index = qlTruncInt(phase);
            // A phase equal to the period is not wrapped and reads the guard entry, 1024 or 16. A
            // rate above about 1.06 makes the step negative, and the clamp then holds index 0.
            index = index < 0 ? 0 : (index > lastIndex ? lastIndex : index);
            values[x] = table[index] * 0.5f + 0.5f;
            phase += step;
        }
    }
    graphBuffer.bufferDrawFillBipolarRaw();
    graphBuffer.blit->drawFadingFrame(fadeFrameColor, fadeFrameWidth);
}

void QLWaveFormView::paint(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    QLRawBlit* blit = graphBuffer.blit;
    if (sourceChanged()) {
        if (!blit->pixels)
            blit->draw(context, rect, offset);
        update(context);
    }
    if (!blit->pixels) {
        blit->draw(context, size, CPoint(0, 0));
        updateGraphBuffer();
    }
    blit->draw(context, rect, offset);
}

void QLWaveFormView::draw(CDrawContext* context)
{
    if (isVisible())
        paint(context, size, CPoint(0, 0));
}

void QLWaveFormView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!checkUpdate(updateRect) || !isVisible())
        return;
    CRect r = updateRect;
    r.bound(size);
    // The offset is the clipped rectangle's place inside the view: an update starting 30 pixels
    // right of size.left reads the buffer from column 30.
    paint(context, r, CPoint(r.left - size.left, r.top - size.top));
}

CMouseEventResult QLWaveFormView::onMouseDown(CPoint&, const long&)
{
    return kMouseEventNotHandled;
}

CMouseEventResult QLWaveFormView::onMouseUp(CPoint&, const long&)
{
    return kMouseEventNotHandled;
}

CMouseEventResult QLWaveFormView::onMouseMoved(CPoint&, const long&)
{
    return kMouseEventNotHandled;
}
