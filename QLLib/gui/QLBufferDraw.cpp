/*
 * Turns an array of values, one per column, into a filled curve in a pixel buffer, and can feed
 * that array from a ring buffer. The drawing calls end in render, which clears the buffer, fills
 * the area beside the curve and then shades its edges from two colour ramps; the variants that
 * take a context copy the result to bounds afterwards. The ramps are derived from the three
 * colours, so preCacheColorFade has to run before drawing and after a colour change. The ring
 * buffer class refills graph.values in prepareDraw before it draws.
 */
#include "QLLib/gui/QLBufferDraw.h"

#include <algorithm>
#include <cmath>
#include "QLLib/foundation/QLSharedValue.h"
#include "QLLib/gui/QLControl.h"

namespace {

// Ramp index of a weight: trunc(w * 255), kept inside the table.
inline int rampIndex(float w)
{
    // Accumulated float weights can land slightly below 0 or above 1, and the clamp keeps those
    // from indexing outside the 256 entries.
    const int32_t i = truncSat(w * 255.0f);
    return i < 0 ? 0 : (i > 255 ? 255 : i);
}

// Entry 0 is the plain target colour and entry 255 the line colour, so a ramp index is the share
// of line in the pixel. At i = 255, k is 1/256 and a channel difference of at most 255 truncates
// to 0, which leaves the line colour exact. From 255 to 0, entry 128 has k = 0.5 and gives 255 -
// 127 = 128.
void buildRamp(CColor* ramp, const CColor& line, const CColor& to)
{
    auto one = [](uint8_t from, uint8_t target, float k) {
        return uint8_t((int32_t(from) + truncSat(float(int32_t(target) - int32_t(from)) * k)) & 0xff);
    };
    for (int i = 0; i < 256; ++i) {
        const float k = 1.0f - float(i) * 0.00390625f;
        ramp[i] = charToCol(one(line.red, to.red, k), one(line.green, to.green, k), one(line.blue, to.blue, k),
                            one(line.alpha, to.alpha, k));
    }
}

// Runs longer than this many rows outside the picture are clipped to it.
constexpr int64_t kClipRunsBeyond = 1 << 16;

}  // namespace

QLBufferDraw::QLBufferDraw(CRect r)
    : lineColor(charToCol(255, 128, 128, 0)),
      backColor(charToCol(0, 0, 0, 0)),
      fillColor(charToCol(255, 255, 255, 0)),
      bounds(r),
      blit(new QLRawBlit(unsigned(std::max<CCoord>(r.width(), 0)), unsigned(std::max<CCoord>(r.height(), 0))))
{
    allocDrawBuffer();
}

QLBufferDraw::~QLBufferDraw()
{
    delete[] values;
    delete blit;
}

// The array is reallocated with zeros, so earlier values are lost. It has one entry more than the
// width, and render takes valueCount - 1 as its column limit. A width of 0 or less leaves values
// null, which makes render return at once.
void QLBufferDraw::allocDrawBuffer()
{
    delete[] values;
    values = nullptr;
    valueCount = 0;
    const CCoord W = bounds.width();
    if (W > 0) {
        values = new float[size_t(W) + 1]();
        valueCount = size_t(W) + 1;
    }
}

void QLBufferDraw::setWidthHeight(unsigned int w, unsigned int h)
{
    blit->setSize(w, h);
    // The array depends on the width alone, so a change of height keeps the values. The new right
    // edge must be stored before allocDrawBuffer, which reads bounds.width().
    if (int64_t(bounds.width()) != int64_t(w)) {
        bounds.right = clampCoord(int64_t(bounds.left) + w);
        allocDrawBuffer();
    }
    bounds.right = clampCoord(int64_t(bounds.left) + w);
    bounds.bottom = clampCoord(int64_t(bounds.top) + h);
}

void QLBufferDraw::setSize(const CRect& r)
{
    blit->setSize(unsigned(std::max<CCoord>(r.width(), 0)), unsigned(std::max<CCoord>(r.height(), 0)));
    if (bounds.width() != r.width()) {
        // Stored ahead of allocDrawBuffer, which sizes the array from bounds.
        bounds = r;
        allocDrawBuffer();
    }
    bounds = r;
}

void QLBufferDraw::preCacheColorFade()
{
    buildRamp(backRamp, lineColor, backColor);
    buildRamp(fillRamp, lineColor, fillColor);
}

// Walks the columns left to right with three rows in hand: prev, cur and next. After the first
// column, column x draws the row of values[x - 1] and looks ahead to values[x], so the curve sits
// one column to the right of its values. Rows may lie outside the picture; put and fillRows drop
// those parts.
void QLBufferDraw::render(Kind kind, unsigned int first, unsigned int split, const Shades* second)
{
    if (!blit->pixels || !values)
        return;
    const int64_t W = std::min<int64_t>(bounds.width(), int64_t(valueCount) - 1);
    const int64_t H = bounds.height();
    const int64_t rows = blit->height, stride = blit->stride;
    uint32_t* const px = blit->pixels;
    // The whole buffer is cleared, so with first > 0 the columns before it show the background.
    blit->fill(backColor);

    auto put = [&](int64_t x, int64_t y, const CColor& c) {
        if (x >= 0 && y >= 0 && x < stride && y < rows)
            px[size_t(y) * size_t(stride) + size_t(x)] = QLRawBlit::charToIntCol(c.red, c.green, c.blue, c.alpha);
    };
    auto fillRows = [&](int64_t x, int64_t y0, int64_t y1) {  // rows y0 .. y1 - 1
        y0 = std::max<int64_t>(y0, 0);
        y1 = std::min<int64_t>(y1, rows);
        for (int64_t y = y0; y < y1; ++y)
            put(x, y, fillColor);
    };
    auto rowOf = [&](float v, float& f) {
        // Value 0 maps to row H - 2 and value 1 to row 2, which leaves room for the shaded
        // neighbour rows. With H = 100, 0.5 gives 98 - 48 = 50. The part lost in truncation is
        // returned in f for the anti-aliasing.
        const float Y = float(H - 2) - v * float(H - 4);
        const int32_t r = truncSat(Y);
        f = Y - float(r);
        return int64_t(r);
    };
    // M is the row of value 0.5, the base line of the bipolar fill.
    const int64_t M = (H - 2) - (H - 4) / 2;
    const CColor* B = backRamp;
    const CColor* F = fillRamp;
    CColor line = lineColor;

    int64_t prev = 0;
    for (int64_t x = first; x < W; ++x) {
        if (second && x == int64_t(split)) {
            B = second->back;
            F = second->fill;
            line = second->line;
        }
        float f;
        int64_t cur, next;
        if (x == int64_t(first)) {
            cur = rowOf(values[x], f);
            // No column precedes the first one, so it is treated as flat.
            prev = next = cur;
        } else {
            cur = rowOf(values[x - 1], f);
            float ignored;
            next = rowOf(values[x], ignored);
        }

        // Area.
        if (kind == kBelow)
            fillRows(x, cur, H);
        else if (kind == kAbove)
            fillRows(x, 0, cur);
        else if (cur > M)
            fillRows(x, M, cur);
        else if (cur < M)
            fillRows(x, cur, M);

        // True while the curve keeps its direction, with a level step counted as not rising. Rows
        // 50, 40, 30 are monotonic; 50, 40, 45 form a peak. Three equal rows are monotonic too,
        // and the second run then draws the single line pixel.
        const bool monotonic = (cur < prev) == (next < cur);

        // Run from the previous column (or from the look-ahead at a peak or trough).
        int64_t target = prev;
        // At a peak or trough both neighbours lie on the same side, so one run covers both and the
        // longer one is taken.
        if (!monotonic && std::llabs(prev - cur) <= std::llabs(next - cur))
            target = next;
        const int64_t n = std::llabs(target - cur);
        if (n > 0) {
            const int64_t dir = target < cur ? 1 : -1;
            // Weights grow towards the curve without reaching 1. From target 10 to cur 13, n is 3
            // and rows 10, 11 and 12 get 0.25, 0.5 and 0.75; row 13 is drawn later.
            const float d = 1.0f / float(n + 1);
            auto rampOf = [&](int64_t r) -> const CColor* {
                if (kind == kBelow)
                    return cur < prev ? F : B;
                if (kind == kAbove)
                    return cur < prev ? B : F;
                // For the bipolar fill, the side facing the middle row fades to the fill colour
                // and the other side to the background, so the choice is made per row.
                return (r > M) != (cur < prev) ? F : B;
            };
            int64_t j0 = 1, j1 = n;
            if (n > kClipRunsBeyond) {  // only values far out of range get here
                // The first step whose row is inside the picture: row 0 when moving down, row rows
                // - 1 when moving up. The weight below starts from j0 - 1 steps, so the shading
                // matches an unclipped run.
                const int64_t a = dir > 0 ? -target + 1 : target - rows + 2;
                j0 = std::max<int64_t>(1, a);
                j1 = std::min<int64_t>(n, j0 + rows + 1);
            }
            float w = float(j0 - 1) * d;
            for (int64_t j = j0; j <= j1; ++j) {
                w += d;
                const int64_t r = target + (j - 1) * dir;
                put(x, r, rampOf(r)[rampIndex(w)]);
            }
        }

        // Run to the next column; a peak or trough is one pixel of the line colour.
        if (monotonic) {
            const int64_t dir = cur < next ? 1 : -1;
            const int64_t m = std::llabs(next - cur);
            // Here the run starts on the curve at full weight and fades. From cur 20 to next 17,
            // rows 20, 19, 18 and 17 get 1, 0.75, 0.5 and 0.25.
            const float dec = 1.0f / float(m + 1);
            auto rampOf = [&](int64_t r) -> const CColor* {
                if (kind == kBelow)
                    return next >= cur ? F : B;
                if (kind == kAbove)
                    return next < cur ? F : B;
                return (next < cur) != (r < M) ? F : B;
            };
            int64_t j0 = 0, j1 = m;
            if (m > kClipRunsBeyond) {
                const int64_t a = dir > 0 ? -cur : cur - rows + 1;
                j0 = std::max<int64_t>(0, a);
                j1 = std::min<int64_t>(m, j0 + rows + 1);
            }
            float w = 1.0f - float(j0) * dec;
            for (int64_t j = j0; j <= j1; ++j, w -= dec) {
                const int64_t r = cur + j * dir;
                put(x, r, rampOf(r)[rampIndex(w)]);
            }
        } else {
            put(x, cur, line);
        }

        // Flat segment: shade the rows next to the curve by its fraction.
        if (std::llabs(cur - prev) <= 1) {
            if (cur - 1 <= next) {
                const CColor* up = kind == kBelow ? B : (kind == kAbove ? F : (cur - 1 > M ? F : B));
                put(x, cur - 1, up[rampIndex(1.0f - f)]);
            }
            if (next <= cur + 1) {
                const CColor* down = kind == kBelow ? F : (kind == kAbove ? B : (cur + 1 < M ? F : B));
                put(x, cur + 1, down[rampIndex(f)]);
            }
        }
        prev = cur;
    }
    // Drawn last so that the middle line stays visible over fills and edges, across all columns
    // whatever first is.
    if (kind == kBipolar)
        for (int64_t x = 0; x < W; ++x)
            put(x, M, lineColor);
}

void QLBufferDraw::bufferDrawFillRaw(unsigned int first) { render(kBelow, first); }

void QLBufferDraw::bufferDrawFillRawSplit(unsigned int split, CColor c)
{
    if (!blit->pixels || !values)
        return;
    // The second colour's ramps are built here, so the graph's own ramps stay as they are.
    CColor back[256], fill[256];
    buildRamp(back, c, backColor);
    buildRamp(fill, c, fillColor);
    const Shades second{back, fill, c};
    render(kBelow, 0, split, &second);
}
void QLBufferDraw::bufferDrawFillInvertRaw() { render(kAbove, 0); }
void QLBufferDraw::bufferDrawFillBipolarRaw() { render(kBipolar, 0); }

void QLBufferDraw::bufferDrawFill(CDrawContext* c)
{
    bufferDrawFillRaw(0);
    blit->draw(c, bounds, CPoint(0, 0));
}

void QLBufferDraw::bufferDrawFillInvert(CDrawContext* c)
{
    bufferDrawFillInvertRaw();
    blit->draw(c, bounds, CPoint(0, 0));
}

void QLBufferDraw::bufferDrawFillBipolar(CDrawContext* c)
{
    bufferDrawFillBipolarRaw();
    blit->draw(c, bounds, CPoint(0, 0));
}

// ---------------------------------------------------------------------------------------

QLBufferDrawAuto::QLBufferDrawAuto(CRect r, float* source, unsigned int* writePosition, unsigned int length)
    : graph(r), source(source), writePosition(writePosition), length(length)
{
    graph.lineColor = charToCol(169, 169, 169, 255);
    graph.backColor = charToCol(118, 118, 118, 255);
    graph.fillColor = charToCol(109, 130, 109, 255);
    // Must follow the three colour assignments, since the ramps are computed from them.
    graph.preCacheColorFade();
}

QLBufferDrawAuto::~QLBufferDrawAuto() = default;

// Picks one ring sample per column, starting just after the write position. The Raw drawing calls
// of this class do not run it, so their callers must do so first to show current data.
void QLBufferDrawAuto::prepareDraw()
{
    const int64_t W = std::min<int64_t>(graph.bounds.width(), int64_t(graph.valueCount) - 1);
    if (W <= 0 || !graph.values || !source || !writePosition || length == 0)
        return;
    // Length is copied once, so the modulo, the step and the index check agree on one ring size.
    const unsigned int L = length;
    const float Lf = float(L);
    const float step = Lf / float(W);
    // A write position the writer left out of range is taken within the ring.
    float p = float(qlLoadShared(*writePosition) % L) + step;
    if (p >= Lf)
        p = p - Lf;
    const int32_t s = truncSat(step);
    // The start is rounded down to a multiple of the whole step, so successive draws pick the same
    // samples while the curve scrolls. With L = 1000, W = 100 and write position 257, p is 267 and
    // the start 260. With fewer samples than columns s is 0, and the start is 0 instead of a
    // division by zero.
    const int64_t start = s > 0 ? (int64_t(truncSat(p)) / s) * s : 0;
    float pos = float(start);
    for (int64_t i = 0; i < W; ++i) {
        int64_t index = truncSat(pos);
        if (index < 0 || index >= int64_t(L))
            index = 0;
        float v = qlLoadShared(source[index]);
        // Written as a negated range test so that NaN fails it too. Out-of-range values become 0;
        // they are not clamped to the nearer end.
        if (!(v >= 0.0f && v <= 1.0f))
            v = 0.0f;
        graph.values[i] = v;
        pos = pos + step;
        if (pos >= Lf)
            pos = 0.0f;
    }
}

void QLBufferDrawAuto::drawFilled(CDrawContext* c)
{
    prepareDraw();
    graph.bufferDrawFill(c);
}

void QLBufferDrawAuto::drawFilledInvert(CDrawContext* c)
{
    prepareDraw();
    graph.bufferDrawFillInvert(c);
}

void QLBufferDrawAuto::drawFilledBipolar(CDrawContext* c)
{
    prepareDraw();
    graph.bufferDrawFillBipolar(c);
}
