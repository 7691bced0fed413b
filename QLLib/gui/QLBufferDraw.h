#pragma once
// Graph renderers: an array of values 0..1, one per pixel column, drawn into a pixel
// buffer as an anti-aliased curve with the area below it, above it, or between it and
// the middle row filled. The edge shades come from two 256-entry colour ramps built when
// the colours change, so rendering stores whole pixel words and never blends.
//
// QLBufferDrawAuto resamples a ring buffer that another thread keeps writing (its values,
// write index and length) to one value per column, oldest at the left.
//
// Whatever the values, sizes or ring state, nothing is written outside the pixel buffer or
// read outside the ring. UI thread only.
#include "QLLib/gui/QLRawBlit.h"

class QLBufferDraw {
public:
    explicit QLBufferDraw(CRect r);
    virtual ~QLBufferDraw();
    QLBufferDraw(const QLBufferDraw&) = delete;
    QLBufferDraw& operator=(const QLBufferDraw&) = delete;

    void allocDrawBuffer();
    void setWidthHeight(unsigned int w, unsigned int h);
    void setSize(const CRect& r);
    void preCacheColorFade();

    void bufferDrawFillRaw(unsigned int first);
    void bufferDrawFillInvertRaw();
    void bufferDrawFillBipolarRaw();
    void bufferDrawFill(CDrawContext* c);
    void bufferDrawFillInvert(CDrawContext* c);
    void bufferDrawFillBipolar(CDrawContext* c);
    // bufferDrawFillRaw(0) with two line colours: columns 0 .. split - 1 in lineColor, the
    // columns from split on in c (their edges shaded from c). The colours and ramps stay.
    void bufferDrawFillRawSplit(unsigned int split, CColor c);

    CColor backRamp[256];
    CColor fillRamp[256];
    float* values = nullptr;
    CColor lineColor;
    CColor backColor;
    CColor fillColor;
    CRect bounds;
    QLRawBlit* blit;
    size_t valueCount = 0;  // entries of values (width + 1)

private:
    enum Kind { kBelow, kAbove, kBipolar };
    // The line colour and its two ramps.
    struct Shades {
        const CColor* back;
        const CColor* fill;
        CColor line;
    };
    // Columns from `split` on take `second`'s shades (when given).
    void render(Kind kind, unsigned int first, unsigned int split = 0, const Shades* second = nullptr);
};

class QLBufferDrawAuto {
public:
    QLBufferDrawAuto(CRect r, float* source, unsigned int* writePosition, unsigned int length);
    virtual ~QLBufferDrawAuto();

    void prepareDraw();
    void drawFilled(CDrawContext* c);
    void drawFilledInvert(CDrawContext* c);
    void drawFilledBipolar(CDrawContext* c);
    void drawFilledRaw() { graph.bufferDrawFillRaw(0); }
    void drawFilledInvertRaw() { graph.bufferDrawFillInvertRaw(); }
    void drawFilledBipolarRaw() { graph.bufferDrawFillBipolarRaw(); }

    QLBufferDraw graph;
    float* source;
    unsigned int* writePosition;
    unsigned int length;
};
