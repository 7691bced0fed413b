/*
 * Keeps a block of 32-bit pixel words that callers paint with fills, lines and blends, then copy
 * to a context. The memory belongs to an off-screen surface made by the first draw; a real size
 * change or dealloc drops it, and painting does nothing until another draw makes a new one. The
 * primitives clip against stride and height, and the blending ones leave the alpha byte of the
 * word as it was. The colour helpers at the end work on separate channels and need no buffer.
 */
#include "QLLib/gui/QLRawBlit.h"

#include <algorithm>
#include "QLLib/gui/QLControl.h"

namespace {

// One channel of a weighted blend, kept as its low 8 bits.
inline uint32_t channel(float v) { return uint32_t(truncSat(v)) & 0xffu; }

}  // namespace

QLRawBlit::QLRawBlit(unsigned int width, unsigned int h)
{
    if (width == 0 && h == 0) {
        stride = 0;
        height = 0;
        pixelCount = 0;
        return;
    }
    // Rounds down to a multiple of four and adds four, so widths 100 to 103 all give a stride of
    // 104.
    stride = (width & ~3u) + 4;
    height = h;
    pixelCount = stride * height;
}

QLRawBlit::~QLRawBlit() { delete surface; }

void QLRawBlit::setSize(unsigned int width, unsigned int h)
{
    // Compares padded strides, so going from width 100 to 103 keeps the surface and its contents.
    if ((width & ~3u) + 4 == stride && h == height)
        return;
    stride = (width & ~3u) + 4;
    height = h;
    pixelCount = stride * height;
    dealloc();
}

// Only drops the old surface; the memory itself is made in draw.
void QLRawBlit::alloc() { dealloc(); }

void QLRawBlit::dealloc()
{
    // pixels points into the surface, so both must be cleared together or the primitives would
    // write to freed memory.
    delete surface;
    surface = nullptr;
    pixels = nullptr;
}

void QLRawBlit::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    // This call gives callers a buffer to paint into; what they paint appears with the next draw.
    // If the surface yields no pixels, it is still kept, so the primitives remain idle until
    // dealloc or a size change.
    if (!surface) {
        surface = new COffscreenContext(context ? context->getFrame() : nullptr, long(stride), long(height),
                                        kBlackCColor);
        // The surface holds exactly stride x height words, or none when it could not be made.
        pixels = surface->getPixels();
        return;
    }
    surface->copyFrom(context, rect, offset);
}

CColor QLRawBlit::getpixelColor(unsigned int x, unsigned int y) const
{
    if (!pixels || x >= stride || y >= height)
        return charToCol(0, 0, 0, 0);
    const uint32_t w = pixels[size_t(y) * stride + x];
    return charToCol(uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(w >> 24));
}

void QLRawBlit::fill(CColor c)
{
    if (!pixels)
        return;
    std::fill(pixels, pixels + pixelCount, charToIntCol(c.red, c.green, c.blue, c.alpha));
}

void QLRawBlit::drawPixel(unsigned int x, unsigned int y, CColor c)
{
    if (pixels && x < stride && y < height)
        pixels[size_t(y) * stride + x] = charToIntCol(c.red, c.green, c.blue, c.alpha);
}

// Weight 0 keeps the old pixel and 1 takes the new colour. Old red 100 and new red 200 at weight
// 0.25 give 75 + 50 = 125. The weight should stay within 0 to 1, because channel wraps values over
// 255 instead of limiting them.
void QLRawBlit::blendWord(uint32_t& word, CColor c, float w)
{
    const float keep = 1.0f - w;
    const uint32_t r = channel(float((word >> 16) & 0xff) * keep + float(c.red) * w);
    const uint32_t g = channel(float((word >> 8) & 0xff) * keep + float(c.green) * w);
    const uint32_t b = channel(float(word & 0xff) * keep + float(c.blue) * w);
    word = (word & 0xff000000u) | (r << 16) | (g << 8) | b;
}

void QLRawBlit::drawPixel(unsigned int x, unsigned int y, CColor c, float w)
{
    if (pixels && x < stride && y < height)
        blendWord(pixels[size_t(y) * stride + x], c, w);
}

void QLRawBlit::horizLine(unsigned int y, unsigned int x1, unsigned int x2, CColor c)
{
    if (!pixels || y >= height || x1 >= x2)
        return;
    // x2 is exclusive. Clipping can move it to or below x1, hence the second test.
    x2 = std::min(x2, stride);
    if (x1 >= x2)
        return;
    uint32_t* row = pixels + size_t(y) * stride;
    std::fill(row + x1, row + x2, charToIntCol(c.red, c.green, c.blue, c.alpha));
}

void QLRawBlit::vertLine(unsigned int x, unsigned int y1, unsigned int y2, CColor c)
{
    if (!pixels || x >= stride || y1 >= y2)
        return;
    // y2 is exclusive; a y1 beyond the clipped end makes the loop run zero times.
    y2 = std::min(y2, height);
    const uint32_t word = charToIntCol(c.red, c.green, c.blue, c.alpha);
    for (unsigned int y = y1; y < y2; ++y)
        pixels[size_t(y) * stride + x] = word;
}

void QLRawBlit::fadeWithColor(CColor c, float w)
{
    if (!pixels)
        return;
    // The colour's share is the same for every pixel, so it is worked out once. It is made a whole
    // number before the addition, so results can differ slightly from blendWord.
    const float kr = float(truncSat(float(c.red) * w));
    const float kg = float(truncSat(float(c.green) * w));
    const float kb = float(truncSat(float(c.blue) * w));
    const float keep = 1.0f - w;
    for (uint32_t i = 0; i < pixelCount; ++i) {
        uint32_t& word = pixels[i];
        const uint32_t r = channel(float((word >> 16) & 0xff) * keep + kr);
        const uint32_t g = channel(float((word >> 8) & 0xff) * keep + kg);
        const uint32_t b = channel(float(word & 0xff) * keep + kb);
        word = (word & 0xff000000u) | (r << 16) | (g << 8) | b;
    }
}

void QLRawBlit::fadeWithRawBlit(QLRawBlit* other, float w)
{
    if (!pixels || !other || !other->pixels)
        return;
    const float keep = 1.0f - w;
    // Words are paired by position in memory, so rows line up only if both buffers have the same
    // stride. The shorter buffer sets the end.
    const uint32_t n = std::min(pixelCount, other->pixelCount);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t& word = pixels[i];
        const uint32_t o = other->pixels[i];
        const uint32_t r = channel(float((o >> 16) & 0xff) * w + float((word >> 16) & 0xff) * keep);
        const uint32_t g = channel(float((o >> 8) & 0xff) * w + float((word >> 8) & 0xff) * keep);
        const uint32_t b = channel(float(o & 0xff) * w + float(word & 0xff) * keep);
        word = (word & 0xff000000u) | (r << 16) | (g << 8) | b;
    }
}

// Walks the longer axis one pixel at a time and derives the other coordinate from the slope. The
// end point with the larger coordinate on that axis is not plotted, so two equal points draw
// nothing. The plot callback must check bounds itself, since only the longer axis is clipped here.
template <class Plot>
void QLRawBlit::stepLine(const CPoint& p1, const CPoint& p2, Plot plot)
{
    if (!pixels)
        return;
    // Widened to 64 bits so that subtracting extreme coordinates cannot overflow.
    const int64_t dx = int64_t(p1.x) - p2.x, dy = int64_t(p1.y) - p2.y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // Steps that cannot land inside the buffer are skipped; inside, the position is
    // accumulated by repeated addition from the first step that can.
    auto run = [&](int64_t start, int64_t steps, int64_t limit, float from, float s, bool horizontal) {
        // With start -10, 30 steps and limit 100, k runs from 10 up to but not including 30.
        const int64_t k0 = std::max<int64_t>(0, -start);
        const int64_t k1 = std::min<int64_t>(steps, limit - start);
        if (k0 >= k1)
            return;
        // The added half turns truncation into rounding: from (0,0) to (4,2) the sums 0.5, 1.0,
        // 1.5, 2.0 give y = 0, 1, 1, 2.
        float acc = from + 0.5f;
        if (k0 > 0)
            acc += float(k0) * s;
        for (int64_t k = k0; k < k1; ++k, acc += s) {
            const int32_t other = truncSat(acc);
            if (horizontal)
                plot(int64_t(start + k), int64_t(other));
            else
                plot(int64_t(other), int64_t(start + k));
        }
    };
    if (ady < adx) {
        // Ordering the ends makes the walk run left to right whichever way the caller passed them.
        // Exact diagonals take the other branch.
        const CPoint& L = p1.x < p2.x ? p1 : p2;
        const CPoint& R = p1.x < p2.x ? p2 : p1;
        run(L.x, adx, stride, float(L.y), float(int64_t(R.y) - L.y) / float(adx), true);
    } else if (ady > 0) {
        const CPoint& T = p1.y < p2.y ? p1 : p2;
        const CPoint& B = p1.y < p2.y ? p2 : p1;
        run(T.y, ady, height, float(T.x), float(int64_t(B.x) - T.x) / float(ady), false);
    }
}

void QLRawBlit::drawLine(CPoint& p1, CPoint& p2, CColor c)
{
    const uint32_t word = charToIntCol(c.red, c.green, c.blue, c.alpha);
    stepLine(p1, p2, [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < int64_t(stride) && y < int64_t(height))
            pixels[size_t(y) * stride + size_t(x)] = word;
    });
}

void QLRawBlit::drawLineBlended(CPoint& p1, CPoint& p2, CColor c, float w)
{
    stepLine(p1, p2, [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < int64_t(stride) && y < int64_t(height))
            blendWord(pixels[size_t(y) * stride + size_t(x)], c, w);
    });
}

void QLRawBlit::drawFadingFrame(CColor c, unsigned int n)
{
    if (!pixels || n == 0)
        return;
    // Weights fall evenly from the outer ring inwards: n = 3 gives a step of 0.25 and weights
    // 0.75, 0.5, 0.25.
    const float step = 1.0f / (float(n) + 1.0f);
    float w = 1.0f;
    // Signed copies, so that differences such as S - i - 2 may go negative instead of wrapping
    // round.
    const int64_t S = stride, H = height;
    // Rings past the middle of the buffer have no pixels.
    const int64_t rings = std::min<int64_t>(n, std::max(S, H) / 2 + 1);
    for (int64_t i = 0; i < rings; ++i) {
        w -= step;
        // The horizontal runs leave out the corners, which the vertical runs below include;
        // otherwise corners would be blended twice.
        if (i + 1 < S - i - 1)
            for (int64_t x = i + 1; x <= S - i - 2; ++x) {
                drawPixel(unsigned(x), unsigned(i), c, w);
                if (H - 1 - i >= 0)
                    drawPixel(unsigned(x), unsigned(H - 1 - i), c, w);
            }
        if (i < H - i)
            for (int64_t y = i; y <= H - 1 - i; ++y) {
                drawPixel(unsigned(i), unsigned(y), c, w);
                if (S - 1 - i >= 0)
                    drawPixel(unsigned(S - 1 - i), unsigned(y), c, w);
            }
    }
}

// ---------------------------------------------------------------------------------------

CColor charToCol(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    CColor c;
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
    return c;
}

CColor intToCol(int r, int g, int b, int a)
{
    return charToCol(uint8_t(r & 0xff), uint8_t(g & 0xff), uint8_t(b & 0xff), uint8_t(a & 0xff));
}

int colToInt(CColor c)
{
    // Red goes in the top byte and alpha in the lowest, unlike a pixel word. Channels 1, 2, 3, 4
    // give 0x01020304 here but 0x04010203 from charToIntCol, so the two forms must not be mixed.
    return int((uint32_t(c.red) << 24) | (uint32_t(c.green) << 16) | (uint32_t(c.blue) << 8) | c.alpha);
}

CColor intToCol(int v)
{
    const uint32_t u = uint32_t(v);
    return charToCol(uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u));
}

void calcCol(float t, CColor a, CColor b, CColor& out)
{
    // t is the share of a: 1 gives a and 0 gives b. With 100 and 200 at t = 0.25, the result is
    // 100 + 100 * 0.75 = 175.
    const float k = 1.0f - t;
    auto mixOne = [k](uint8_t x, uint8_t y) {
        return uint8_t((int32_t(x) + truncSat(float(int32_t(y) - int32_t(x)) * k)) & 0xff);
    };
    out = charToCol(mixOne(a.red, b.red), mixOne(a.green, b.green), mixOne(a.blue, b.blue),
                    mixOne(a.alpha, b.alpha));
}

void calcCol(float t, const QLFloatArray3& a, const QLFloatArray3& b, CColor& out)
{
    const float k = 1.0f - t;
    uint8_t ch[3];
    for (int i = 0; i < 3; ++i)
        ch[i] = uint8_t(truncSat((b[i] - a[i]) * k + a[i]) & 0xff);
    // The inputs are taken on a 0 to 255 scale without scaling, and alpha is fixed because the
    // arrays carry none.
    out = charToCol(ch[0], ch[1], ch[2], 254);
}

CColor multCol(CColor& c, float f)
{
    // Keeps the low 8 bits, so 200 * 1.5 = 300 becomes 44; alpha is not scaled.
    return charToCol(uint8_t(truncSat(float(c.red) * f) & 0xff), uint8_t(truncSat(float(c.green) * f) & 0xff),
                     uint8_t(truncSat(float(c.blue) * f) & 0xff), c.alpha);
}

void colorAdd(CColor& c, unsigned int d)
{
    // Sums wrap at 256: 250 + 10 gives 4, and adding 255 lowers a channel by one.
    const uint8_t add = uint8_t(d & 0xff);
    c.red = uint8_t(c.red + add);
    c.green = uint8_t(c.green + add);
    c.blue = uint8_t(c.blue + add);
}
