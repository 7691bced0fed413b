#pragma once
// A software pixel buffer that graph views write word by word and copy to the screen in
// one operation, with the colour helpers of the library.
//
// Pixel words hold alpha in bits 24-31, red 16-23, green 8-15, blue 0-7. Rows are
// `stride` words, (width & ~3) + 4, always wider than the caller's width. The memory is
// the off-screen context made by the first draw(); until then `pixels` is null and the
// primitives do nothing. Every primitive stays inside the buffer whatever its arguments
// (coordinates outside are skipped, lines are clipped), so that callers' bad values never
// reach memory around it. UI thread only.
#include <cstdint>
#include "platform/vstgui/vstgui.h"

struct QLFloatArray3 {
    float v[3];
    float& operator[](int i) { return v[i]; }
    const float& operator[](int i) const { return v[i]; }
};

class QLRawBlit {
public:
    QLRawBlit(unsigned int width, unsigned int height);
    virtual ~QLRawBlit();
    QLRawBlit(const QLRawBlit&) = delete;
    QLRawBlit& operator=(const QLRawBlit&) = delete;

    void setSize(unsigned int width, unsigned int height);
    void alloc();
    void dealloc();
    // First call: makes the surface (opaque black) and copies nothing. Later calls copy
    // the buffer from offset on into rect of the context.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset);

    static uint32_t charToIntCol(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
    {
        return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    CColor getpixelColor(unsigned int x, unsigned int y) const;
    void fill(CColor c);
    void drawPixel(unsigned int x, unsigned int y, CColor c);
    void drawPixel(unsigned int x, unsigned int y, CColor c, float w);
    void horizLine(unsigned int y, unsigned int x1, unsigned int x2, CColor c);
    void vertLine(unsigned int x, unsigned int y1, unsigned int y2, CColor c);
    void fadeWithColor(CColor c, float w);
    void fadeWithRawBlit(QLRawBlit* other, float w);
    void drawLine(CPoint& p1, CPoint& p2, CColor c);
    void drawLineBlended(CPoint& p1, CPoint& p2, CColor c, float w);
    void drawFadingFrame(CColor c, unsigned int n);

    uint32_t* pixels = nullptr;
    uint32_t stride;
    uint32_t height;
    uint32_t pixelCount;
    COffscreenContext* surface = nullptr;

private:
    template <class Plot>
    void stepLine(const CPoint& p1, const CPoint& p2, Plot plot);
    void blendWord(uint32_t& word, CColor c, float w);
};

CColor charToCol(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
CColor intToCol(int r, int g, int b, int a);
int colToInt(CColor c);
CColor intToCol(int v);
void calcCol(float t, CColor a, CColor b, CColor& out);
void calcCol(float t, const QLFloatArray3& a, const QLFloatArray3& b, CColor& out);
CColor multCol(CColor& c, float f);
void colorAdd(CColor& c, unsigned int d);
