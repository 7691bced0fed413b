/*
 * Reduces a run of samples to one signed peak per pixel column and joins the peaks into a polyline
 * in an off-screen context, which is reused while the requested size stays the same.
 */
#include "QLLib/views/QLAudioDraw.h"

#include <cmath>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/gui/QLFrame.h"

QLAudioDraw::~QLAudioDraw()
{
    delete offscreen;
}

void QLAudioDraw::preDraw(CRect rect, const float* data, unsigned int frames, QLFrame* frame)
{
    const CCoord W = rect.getWidth(), H = rect.getHeight();
    if (offscreen && (offscreen->getWidth() != W || offscreen->getHeight() != H)) {
        delete offscreen;
        offscreen = nullptr;
    }
    if (!offscreen)
        offscreen = new COffscreenContext(frame, W, H, backgroundColor);
    offscreen->setFillColor(backgroundColor);
    offscreen->drawRect(CRect(0, 0, W, H), kDrawFilled);
    offscreen->setFrameColor(lineColor);
    offscreen->moveTo(CPoint(0, H / 2));
    // A picture without columns has nothing to step over.
    if (W < 1 || !data)
        return;
    const float step = (float)frames / (float)W;
    float p = 0.0f;
    for (CCoord x = 0; x < W; ++x, p += step) {
        const int64_t i = qlTruncInt(p);
        float value = 0.5f;
        // Zero frames make step 0, so the second test fails and value stays 0.5, a flat line at
        // mid-height.
        if ((float)frames > (float)i + step && (float)i < (float)i + step) {
            float high = 0.0f, low = 0.0f;
            for (int64_t k = i; (float)k < (float)i + step && k < (int64_t)frames; ++k) {
                high = std::max(high, data[k]);
                low = std::min(low, data[k]);
            }
            value = (std::fabs(high) > std::fabs(low) ? high : low) * 0.5f + 0.5f;
        }
        // With H 100, a peak of 0.5 gives value 0.75, h 75 and y 25, since y grows downward; a
        // peak of 1.2 gives 110 and is clamped to the top.
        int h = qlTruncInt(value * (float)H);
        CCoord y;
        if (h > H) {
            h = H;
            y = 0;
        } else if (h < 0) {
            h = 0;
            y = H;
        } else {
            y = H - h;
        }
        offscreen->lineTo(CPoint(x, y));
        // As h equals H - y, this point mirrors the first about the middle: from y 25 the stroke
        // runs to 75.
        if (step > 128.0f)
            offscreen->lineTo(CPoint(x, h));
        else if (step > 32.0f)
            offscreen->lineTo(CPoint(x, H / 2));
    }
}
