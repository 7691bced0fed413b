#include "platform/vstgui/CDrawContext.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include "platform/vstgui/CImageFile.h"

namespace {

// ---------------------------------------------------------------------------------------
// Fonts: DejaVu Sans and DejaVu Sans Bold through FreeType, loaded once per process.

const char* const kFontFolders[] = {"/usr/share/fonts/truetype/dejavu/",
                                    "/usr/share/fonts/dejavu/"};

struct FontFaces {
    std::mutex mutex;
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};  // regular, bold
    bool tried = false;

    // Gives FreeType's memory back when the module goes (a bundle can be unloaded).
    ~FontFaces()
    {
        if (library)
            FT_Done_FreeType(library);
    }

    FT_Face face(bool bold)
    {
        if (!tried) {
            tried = true;
            if (FT_Init_FreeType(&library) != 0) {
                library = nullptr;
                return nullptr;
            }
            const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
            for (int i = 0; i < 2; ++i)
                for (const char* folder : kFontFolders) {
                    std::string path = std::string(folder) + files[i];
                    if (FT_New_Face(library, path.c_str(), 0, &faces[i]) == 0)
                        break;
                    faces[i] = nullptr;
                }
        }
        FT_Face f = faces[bold ? 1 : 0];
        return f ? f : faces[0];
    }
};

FontFaces& fontFaces()
{
    static FontFaces f;
    return f;
}

bool isBold(const CFontRef font, long style)
{
    if (style & kBoldFace)
        return true;
    return font && std::strstr(font->getName(), "Bold") != nullptr;
}

// Sets the pixel size; false when no face could be loaded.
FT_Face sizedFace(FontFaces& faces, bool bold, long size)
{
    FT_Face face = faces.face(bold);
    if (!face)
        return nullptr;
    long px = size < 1 ? 1 : (size > 512 ? 512 : size);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0)
        return nullptr;
    return face;
}

// Texts are bytes; bytes above 127 are taken as Latin-1.
FT_ULong codeOf(char c) { return static_cast<unsigned char>(c); }

long advanceOf(FT_Face face, char c)
{
    if (FT_Load_Char(face, codeOf(c), FT_LOAD_DEFAULT) != 0)
        return 0;
    return (face->glyph->advance.x + 32) >> 6;
}

std::vector<CDrawContext::DrawnText>* gTextRecorder = nullptr;

inline uint32_t opaqueWord(const CColor& c)
{
    return 0xff000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | uint32_t(c.blue);
}

// Toward zero, limited to the coordinate range (NaN gives 0).
inline CCoord truncToCoord(float v)
{
    if (v != v)
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return CCoord(v);
}

inline uint32_t mix(uint32_t s, uint32_t d, unsigned a)
{
    return (s * a + d * (255 - a) + 127) / 255;
}

}  // namespace

// ---------------------------------------------------------------------------------------

CDrawContext::CDrawContext(CFrame* frame, uint32_t* pixels, CCoord width, CCoord height)
    : frame_(frame), pixels_(nullptr), width_(0), height_(0), font_(kNormalFont)
{
    setSurface(pixels, width, height);
    fontSize_ = static_cast<long>(kNormalFont->getSize());
}

CDrawContext::~CDrawContext() = default;

void CDrawContext::setSurface(uint32_t* pixels, CCoord width, CCoord height)
{
    pixels_ = pixels;
    width_ = pixels ? std::max<CCoord>(width, 0) : 0;
    height_ = pixels ? std::max<CCoord>(height, 0) : 0;
    resetClipRect();
}

void CDrawContext::setClipRect(const CRect& clip) { clip_ = clip; }

void CDrawContext::resetClipRect() { clip_ = CRect(0, 0, width_, height_); }

CRect CDrawContext::effectiveClip() const
{
    CRect r = clip_;
    r.bound(CRect(0, 0, width_, height_));
    return r;
}

inline void CDrawContext::plot(CCoord x, CCoord y, uint32_t word)
{
    if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom && x >= 0 &&
        y >= 0 && x < width_ && y < height_)
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = word;
}

void CDrawContext::plotPen(CCoord x, CCoord y, uint32_t word)
{
    if (lineWidth_ <= 1) {
        plot(x, y, word);
        return;
    }
    CCoord o = (lineWidth_ - 1) / 2;
    CRect r(x - o, y - o, x - o + lineWidth_, y - o + lineWidth_);
    r.bound(effectiveClip());
    for (CCoord yy = r.top; yy < r.bottom; ++yy)
        fillSpan(yy, r.left, r.right, word);
}

void CDrawContext::fillSpan(CCoord y, CCoord x0, CCoord x1, uint32_t word)
{
    CRect c = effectiveClip();
    if (y < c.top || y >= c.bottom)
        return;
    x0 = std::max(x0, c.left);
    x1 = std::min(x1, c.right);
    if (x0 >= x1)
        return;
    uint32_t* row = pixels_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
    std::fill(row + x0, row + x1, word);
}

void CDrawContext::blendPixel(CCoord x, CCoord y, uint32_t word, unsigned a)
{
    if (a == 0 || !(x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom &&
                    x >= 0 && y >= 0 && x < width_ && y < height_))
        return;
    uint32_t& d = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    if (a >= 255) {
        d = (word & 0x00ffffffu) | 0xff000000u;
        return;
    }
    uint32_t r = mix((word >> 16) & 0xff, (d >> 16) & 0xff, a);
    uint32_t g = mix((word >> 8) & 0xff, (d >> 8) & 0xff, a);
    uint32_t b = mix(word & 0xff, d & 0xff, a);
    uint32_t al = mix(255, d >> 24, a);
    d = (al << 24) | (r << 16) | (g << 8) | b;
}

// ---------------------------------------------------------------------------------------
// Lines

void CDrawContext::lineTo(const CPoint& point)
{
    drawLine(pen_, point);
    pen_ = point;
}

void CDrawContext::drawLine(const CPoint& p1, const CPoint& p2)
{
    if (!pixels_)
        return;
    const uint32_t word = opaqueWord(frameColor_);
    const int64_t dx = int64_t(p1.x) - p2.x;
    const int64_t dy = int64_t(p1.y) - p2.y;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const CRect c = effectiveClip();
    // Steps along the major axis from `start`; only those that can reach the clip are
    // walked, the minor position accumulated by repeated addition of the slope.
    auto run = [&](int64_t start, int64_t steps, int64_t lo, int64_t hi, float from, float slope, bool horizontal) {
        const int64_t k0 = std::max<int64_t>(0, lo - lineWidth_ - start);
        const int64_t k1 = std::min<int64_t>(steps, hi + lineWidth_ - start);
        if (k0 >= k1)
            return;
        float acc = from + 0.5f;
        if (k0 > 0)
            acc += float(k0) * slope;
        for (int64_t k = k0; k < k1; ++k, acc += slope) {
            const CCoord major = CCoord(start + k), minor = truncToCoord(acc);
            if (horizontal)
                plotPen(major, minor, word);
            else
                plotPen(minor, major, word);
        }
    };
    if (ady < adx) {
        const CPoint& L = p1.x < p2.x ? p1 : p2;
        const CPoint& R = p1.x < p2.x ? p2 : p1;
        run(L.x, adx, c.left, c.right, float(L.y), float(int64_t(R.y) - L.y) / float(adx), true);
    } else if (ady > 0) {
        const CPoint& T = p1.y < p2.y ? p1 : p2;
        const CPoint& B = p1.y < p2.y ? p2 : p1;
        run(T.y, ady, c.top, c.bottom, float(T.x), float(int64_t(B.x) - T.x) / float(ady), false);
    }
}

void CDrawContext::polyLine(const CPoint* points, long count)
{
    for (long i = 1; points && i < count; ++i)
        drawLine(points[i - 1], points[i]);
}

// ---------------------------------------------------------------------------------------
// Shapes

void CDrawContext::drawRect(const CRect& rect, const CDrawStyle style)
{
    if (!pixels_ || rect.isEmpty())
        return;
    const CRect c = effectiveClip();
    if (style != kDrawStroked) {
        const uint32_t word = opaqueWord(fillColor_);
        CRect r = rect;
        r.bound(c);
        for (CCoord y = r.top; y < r.bottom; ++y)
            fillSpan(y, r.left, r.right, word);
    }
    if (style != kDrawFilled) {
        const uint32_t word = opaqueWord(frameColor_);
        const int64_t w = lineWidth_;
        // Border pixels inside the rectangle, lineWidth thick.
        CRect top(rect.left, rect.top, rect.right, CCoord(std::min<int64_t>(rect.bottom, rect.top + w)));
        CRect bottom(rect.left, CCoord(std::max<int64_t>(rect.top, int64_t(rect.bottom) - w)), rect.right,
                     rect.bottom);
        CRect left(rect.left, rect.top, CCoord(std::min<int64_t>(rect.right, rect.left + w)), rect.bottom);
        CRect right(CCoord(std::max<int64_t>(rect.left, int64_t(rect.right) - w)), rect.top, rect.right,
                    rect.bottom);
        for (CRect r : {top, bottom, left, right}) {
            r.bound(c);
            for (CCoord y = r.top; y < r.bottom; ++y)
                fillSpan(y, r.left, r.right, word);
        }
    }
}

namespace {
// Pixel (x, y) of an ellipse inscribed in r: its centre inside, in exact integer terms.
inline bool inEllipse(const CRect& r, int64_t x, int64_t y)
{
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    const int64_t ex = 2 * x + 1 - (int64_t(r.left) + r.right);
    const int64_t ey = 2 * y + 1 - (int64_t(r.top) + r.bottom);
    // (ex / w)^2 + (ey / h)^2 <= 1; sizes are bounded by the caller so this cannot overflow.
    return ex * ex * h * h + ey * ey * w * w <= w * w * h * h;
}
}  // namespace

void CDrawContext::drawEllipse(const CRect& rect, const CDrawStyle style)
{
    if (!pixels_ || rect.isEmpty())
        return;
    // Limited to sizes whose arithmetic is exact in 64 bits.
    if (int64_t(rect.right) - rect.left > 30000 || int64_t(rect.bottom) - rect.top > 30000)
        return;
    CRect r = rect;
    r.bound(effectiveClip());
    const uint32_t fill = opaqueWord(fillColor_);
    const uint32_t edge = opaqueWord(frameColor_);
    for (CCoord y = r.top; y < r.bottom; ++y)
        for (CCoord x = r.left; x < r.right; ++x) {
            if (!inEllipse(rect, x, y))
                continue;
            bool border = !inEllipse(rect, x - 1, y) || !inEllipse(rect, x + 1, y) ||
                          !inEllipse(rect, x, y - 1) || !inEllipse(rect, x, y + 1);
            if (style != kDrawFilled && border)
                plot(x, y, edge);
            else if (style != kDrawStroked)
                plot(x, y, fill);
        }
}

void CDrawContext::drawPolygon(const CPoint* points, long count, const CDrawStyle style)
{
    if (!pixels_ || !points || count < 2)
        return;
    if (style != kDrawStroked && count >= 3) {
        const uint32_t word = opaqueWord(fillColor_);
        int64_t minY = points[0].y, maxY = points[0].y;
        for (long i = 1; i < count; ++i) {
            minY = std::min<int64_t>(minY, points[i].y);
            maxY = std::max<int64_t>(maxY, points[i].y);
        }
        const CRect c = effectiveClip();
        int64_t y0 = std::max<int64_t>(minY, c.top), y1 = std::min<int64_t>(maxY, c.bottom);
        std::vector<double> xs;
        for (int64_t y = y0; y < y1; ++y) {
            const double yc = double(y) + 0.5;
            xs.clear();
            for (long i = 0; i < count; ++i) {
                const CPoint& a = points[i];
                const CPoint& b = points[(i + 1) % count];
                if ((a.y <= yc) == (b.y <= yc))
                    continue;
                xs.push_back(a.x + (yc - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                // Pixels whose centre x + 0.5 lies in [xs[i], xs[i + 1]).
                double from = std::ceil(xs[i] - 0.5), to = std::ceil(xs[i + 1] - 0.5);
                from = std::max(from, double(c.left));
                to = std::min(to, double(c.right));
                if (from < to)
                    fillSpan(CCoord(y), CCoord(from), CCoord(to), word);
            }
        }
    }
    if (style != kDrawFilled) {
        for (long i = 0; i < count; ++i)
            drawLine(points[i], points[(i + 1) % count]);
    }
}

void CDrawContext::drawPoint(const CPoint& point, CColor color) { plot(point.x, point.y, opaqueWord(color)); }

CColor CDrawContext::getPoint(const CPoint& p) const
{
    if (!pixels_ || p.x < 0 || p.y < 0 || p.x >= width_ || p.y >= height_)
        return kTransparentCColor;
    return WordToCColor(pixels_[static_cast<size_t>(p.y) * static_cast<size_t>(width_) + static_cast<size_t>(p.x)]);
}

// ---------------------------------------------------------------------------------------
// Text

void CDrawContext::setFont(const CFontRef font, const long& size, const long& style)
{
    if (font)
        font_ = font;
    if (size > 0)
        fontSize_ = size;
    else if (font_)
        fontSize_ = font_->getSize() > 0 ? static_cast<long>(font_->getSize()) : 12;
    fontStyle_ = style >= 0 ? style : (font_ ? font_->getStyle() : 0);
}

CCoord CDrawContext::getStringWidth(const char* text)
{
    if (!text || !*text)
        return 0;
    FontFaces& faces = fontFaces();
    std::lock_guard<std::mutex> lock(faces.mutex);
    FT_Face face = sizedFace(faces, isBold(font_, fontStyle_), fontSize_);
    if (!face)
        return 0;
    long w = 0;
    for (const char* p = text; *p; ++p)
        w += advanceOf(face, *p);
    return static_cast<CCoord>(w);
}

void CDrawContext::setTextRecorder(std::vector<DrawnText>* recorder) { gTextRecorder = recorder; }

void CDrawContext::drawString(const char* text, const CRect& rect, const short opaque,
                              const CHoriTxtAlign hAlign)
{
    if (!text)
        return;
    if (gTextRecorder) {
        DrawnText t;
        t.text = text;
        t.rect = rect;
        t.align = hAlign;
        t.color = fontColor_;
        t.fontName = font_ ? font_->getName() : "";
        t.fontSize = fontSize_;
        t.fontStyle = fontStyle_;
        t.opaque = opaque != 0;
        gTextRecorder->push_back(t);
    }
    if (!pixels_ || rect.isEmpty())
        return;
    if (opaque)
        drawRect(rect, kDrawFilled);
    const CCoord textWidth = getStringWidth(text);

    FontFaces& faces = fontFaces();
    std::lock_guard<std::mutex> lock(faces.mutex);
    FT_Face face = sizedFace(faces, isBold(font_, fontStyle_), fontSize_);
    if (!face)
        return;
    const long ascent = (face->size->metrics.ascender + 63) >> 6;
    const long descent = (-face->size->metrics.descender + 63) >> 6;
    const int64_t baseline = int64_t(rect.top) + (int64_t(rect.height()) - (ascent + descent)) / 2 + ascent;
    int64_t penX = rect.left;
    if (hAlign == kCenterText)
        penX = rect.left + (int64_t(rect.width()) - textWidth) / 2;
    else if (hAlign == kRightText)
        penX = int64_t(rect.right) - textWidth;

    CRect clip = rect;
    clip.bound(effectiveClip());
    if (clip.isEmpty())
        return;
    const uint32_t word = opaqueWord(fontColor_);
    const CRect saved = clip_;
    clip_ = clip;
    for (const char* p = text; *p && penX < clip.right; ++p) {
        if (FT_Load_Char(face, codeOf(*p), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int64_t gx = penX + g->bitmap_left;
        const int64_t gy = baseline - g->bitmap_top;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned row = 0; row < bm.rows; ++row) {
                const int64_t y = gy + row;
                if (y < clip.top || y >= clip.bottom)
                    continue;
                const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
                for (unsigned col = 0; col < bm.width; ++col) {
                    const int64_t x = gx + col;
                    if (x < clip.left || x >= clip.right)
                        continue;
                    blendPixel(CCoord(x), CCoord(y), word, src[col]);
                }
            }
        }
        penX += (g->advance.x + 32) >> 6;
    }
    clip_ = saved;
}

bool CDrawContext::writePNG(const std::string& path) const
{
    if (!pixels_ || width_ <= 0 || height_ <= 0)
        return false;
    return writePNGImage(path, pixels_, width_, height_, width_, false);
}

// ---------------------------------------------------------------------------------------

CBlitArea clipBlit(const CRect& dest, const CRect& clip, const CPoint& srcOffset, int64_t srcWidth,
                   int64_t srcHeight)
{
    CBlitArea a;
    a.dx = int64_t(srcOffset.x) - dest.left;
    a.dy = int64_t(srcOffset.y) - dest.top;
    a.l = std::max<int64_t>({dest.left, clip.left, -a.dx});
    a.t = std::max<int64_t>({dest.top, clip.top, -a.dy});
    a.r = std::min<int64_t>({dest.right, clip.right, srcWidth - a.dx});
    a.b = std::min<int64_t>({dest.bottom, clip.bottom, srcHeight - a.dy});
    return a;
}

COffscreenContext::COffscreenContext(CFrame* frame, long width, long height, const CColor backgroundColor)
    : CDrawContext(frame, nullptr, 0, 0)
{
    if (width > 0 && height > 0 && width <= (1 << 16) && height <= (1 << 16) &&
        int64_t(width) * height <= (int64_t(1) << 28)) {
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        memory_ = new (std::nothrow) uint32_t[n];
        if (memory_) {
            std::fill(memory_, memory_ + n, CColorToWord(backgroundColor));
            setSurface(memory_, CCoord(width), CCoord(height));
        }
    }
}

COffscreenContext::~COffscreenContext() { delete[] memory_; }

void COffscreenContext::copyFrom(CDrawContext* destination, CRect destRect, CPoint srcOffset)
{
    if (!destination || !getPixels() || !destination->getPixels())
        return;
    const CBlitArea area = clipBlit(destRect, destination->effectiveClip(), srcOffset, getWidth(), getHeight());
    if (area.empty())
        return;
    const int64_t l = area.l, t = area.t, r = area.r, b = area.b, sx0 = area.dx, sy0 = area.dy;
    const size_t dw = static_cast<size_t>(destination->getSurfaceWidth());
    const size_t sw = static_cast<size_t>(getWidth());
    for (int64_t y = t; y < b; ++y) {
        const uint32_t* src = getPixels() + static_cast<size_t>(y + sy0) * sw + static_cast<size_t>(l + sx0);
        uint32_t* dst = destination->getPixels() + static_cast<size_t>(y) * dw + static_cast<size_t>(l);
        std::memmove(dst, src, static_cast<size_t>(r - l) * sizeof(uint32_t));
    }
}
