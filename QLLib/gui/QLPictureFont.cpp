/*
 * Draws text glyph by glyph from a bitmap strip and shortens text that is too wide for its
 * rectangle. Both draw methods settle the alignment and hand over to layout, which measures the
 * text, has cutName shorten it if asked, and then draws the result through a second call of the
 * same method with shortening off. The shortening field is shared state: while it is 1, measuring
 * and drawing use the reduced spacing. The free functions fit text from the end, from the front or
 * at a folder boundary, mostly with the context's own font.
 */
#include "QLLib/gui/QLPictureFont.h"

#include <algorithm>
#include <cstring>
#include "QLLib/gui/QLControl.h"

namespace {

constexpr size_t kFontBuffer = 128;      // shortening buffer of the bitmap font
constexpr size_t kAlignBuffer = 256;     // drawStringAligned's working text
constexpr size_t kReverseBuffer = 512;   // front and path shortening

// The text limited to what a working buffer of `size` bytes holds.
std::string limited(const char* text, size_t size)
{
    // One byte is left for the terminator, so a size of 256 keeps at most 255 characters.
    const size_t n = strnlen(text, size - 1);
    return std::string(text, n);
}

}  // namespace

// The widths are single bytes, so memset gives every glyph a width of 10 until real widths are
// filled in.
QLPictureFont::QLPictureFont() { std::memset(widths, 10, sizeof widths); }

QLPictureFont::~QLPictureFont() = default;

unsigned QLPictureFont::glyphOf(char c)
{
    // The signed cast makes bytes from 128 up negative, so they fail the range test like control
    // characters and get glyph 63, the underscore. 'A' is 65 and gives glyph 33.
    const int v = static_cast<signed char>(c);
    return v >= 32 && v <= 126 ? unsigned(v - 32) : 63u;
}

uint32_t QLPictureFont::getStringWidth(const char* text)
{
    if (!text)
        return 0;
    uint32_t w = 0;
    // A negative spacing wraps to a large unsigned number, but the sum wraps back, so glyphs can
    // be set closer. Three glyphs of width 10 with spacing 2 measure 36.
    const uint32_t s = uint32_t(effectiveSpacing());
    for (const char* p = text; *p; ++p)
        w += uint32_t(widths[glyphOf(*p)]) + s;
    return w;
}

// Shortens in place: buffer must be writable and already hold a copy of text, which stays
// untouched as the source of the first letters.
void QLPictureFont::cutName(const char* text, char* buffer, unsigned int maxWidth)
{
    if (!text || !buffer)
        return;
    size_t len = std::strlen(buffer);
    size_t before = len;  // the length before the latest pass
    // Each pass drops one character and moves the two dots left: "abcdef" becomes "abc..", then
    // "ab..", then "a..". The test on before keeps len - 3 from going below 0.
    while (getStringWidth(buffer) > maxWidth && before >= 4) {
        buffer[len - 3] = '.';
        buffer[len - 2] = '.';
        buffer[len - 1] = 0;
        before = len;
        --len;
    }
    const size_t textLen = std::strlen(text);
    // With so little room the dots would take more space than the letters, so "a.." is replaced by
    // the first two letters, or by one if two are too wide.
    if (len == 3 && textLen >= 2) {
        buffer[0] = text[0];
        buffer[1] = text[1];
        buffer[2] = 0;
        // Measured again because two letters can be wider than one letter and two dots.
        if (getStringWidth(buffer) > maxWidth)
            buffer[1] = 0;
    } else if (len == 2 && textLen >= 1) {
        // Reached when even one letter with dots was too wide; a single letter stays, whether it
        // fits or not.
        buffer[0] = text[0];
        buffer[1] = 0;
    }
}

template <class Again, class Blit>
void QLPictureFont::layout(CDrawContext* context, const CRect& rect, const char* text, bool centred,
                           bool shorten, Again again, Blit blit)
{
    const uint32_t W = getStringWidth(text);
    const uint32_t R = uint32_t(rect.width());
    // With left 10, R = 100 and W = 60 the text starts at 10 + 20 = 30. The unsigned difference is
    // meaningful only for W up to R; a wider text gets its x from the branch below.
    int64_t x = centred ? rect.left + int64_t((R - W) / 2) : rect.left;
    if (W > R) {
        // The text and its terminator must fit the buffer; a longer text is drawn from the left
        // edge without shortening.
        if (shorten && std::strlen(text) < kFontBuffer) {
            char buffer[kFontBuffer];
            std::strcpy(buffer, text);
            // Must stay set until again has returned, so that the text is drawn with the same
            // reduced spacing it was measured with.
            shortening = 1;
            cutName(text, buffer, R);
            again(buffer);
            shortening = 0;
            return;
        }
        x = rect.left;
    }
    // The spacing stands before every glyph; the font never clips its glyphs.
    const int64_t s = effectiveSpacing();
    const int64_t visibleEnd = context->effectiveClip().right;
    int64_t right = x;
    // Stops at the first glyph that would start at or beyond the clip's right edge; one that is
    // partly visible is still drawn.
    for (const char* p = text; *p && right < visibleEnd; ++p) {
        const unsigned g = glyphOf(*p);
        const int64_t left = right + s;
        right = left + widths[g];
        // Bands lie one below the other in glyph order, so with a height of 10 the 'A', glyph 33,
        // is taken from y = 330.
        blit(CRect(clampCoord(left), rect.top, clampCoord(right), clampCoord(int64_t(rect.top) + height)),
             CPoint(0, clampCoord(int64_t(g) * height)));
    }
}

void QLPictureFont::draw(CDrawContext* context, CRect rect, const char* text, unsigned int align,
                         bool centreVertically, bool shorten)
{
    if (!bitmap || !text || !context)
        return;
    if (centreVertically && int64_t(height) < int64_t(rect.height()))
        rect.top = clampCoord(rect.top + (int64_t(rect.height()) - int64_t(height)) / 2);
    const uint32_t W = getStringWidth(text);
    const uint32_t R = uint32_t(rect.width());
    // Align 2 centres like 1 but only a text narrower than the rectangle.
    const bool centred = (align == 1 && W <= R) || (align == 2 && W < R);
    layout(
        context, rect, text, centred, shorten,
        [&](const char* shortened) { draw(context, rect, shortened, align, false, false); },
        [&](const CRect& dest, const CPoint& source) {
            if (transparent)
                bitmap->drawTransparent(context, dest, source);
            else
                bitmap->draw(context, dest, source);
        });
}

void QLPictureFont::drawAlphaBlend(CDrawContext* context, CRect rect, const char* text, unsigned int alpha,
                                   bool centre, bool shorten)
{
    if (!bitmap || !text || !context)
        return;
    const bool centred = centre && getStringWidth(text) <= uint32_t(rect.width());
    layout(
        context, rect, text, centred, shorten,
        [&](const char* shortened) { drawAlphaBlend(context, rect, shortened, alpha, centre, false); },
        [&](const CRect& dest, const CPoint& source) {
            // Only the low byte of alpha counts, so 256 acts like 0.
            bitmap->drawAlphaBlend(context, dest, source, static_cast<unsigned char>(alpha & 0xff));
        });
}

// ---------------------------------------------------------------------------------------

void drawStringAligned(CDrawContext* context, CRect rect, const char* text, unsigned int align)
{
    if (!context || !text)
        return;
    const CCoord R = rect.width();
    if (align == 0 || align == 1) {
        std::string copy = limited(text, kAlignBuffer);
        // Characters are dropped from the end without dots until the rest fits, down to an empty
        // text if need be.
        while (!copy.empty() && context->getStringWidth(copy.c_str()) > R)
            copy.pop_back();
        context->drawString(copy.c_str(), rect, false, align == 0 ? kLeftText : kCenterText);
    } else if (align == 2) {
        // This mode never shortens: a text that is not narrower than the rectangle starts at the
        // left, so its beginning stays visible.
        const bool centred = uint32_t(context->getStringWidth(text)) < uint32_t(R);
        context->drawString(text, rect, false, centred ? kCenterText : kLeftText);
    }
}

std::string cutStringReverse(const char* text, CDrawContext* context, const CRect& rect)
{
    if (!text || !context)
        return std::string();
    const uint32_t R = uint32_t(rect.width());
    if (uint32_t(context->getStringWidth(text)) <= R)
        return text;
    const std::string copy = limited(text, kReverseBuffer);
    std::string result = "..";
    // Starts at 2 because the dots take the place of at least two characters: "abcdef" is tried as
    // "..cdef", then "..def". The first that fits keeps the most of the end.
    for (size_t k = 2; k < copy.size(); ++k) {
        result = ".." + copy.substr(k);
        if (uint32_t(context->getStringWidth(result.c_str())) <= R)
            return result;
    }
    return "..";
}

namespace {

template <class Width>
std::string cutAtFolder(const std::string& text, int64_t R, Width widthOf)
{
    // Cuts only at a slash, so folder names stay whole: "/aa/bb/c.wav" can become "../bb/c.wav".
    // When no cut is narrow enough the text comes back uncut.
    for (size_t i = 2; i < text.size(); ++i) {
        if (text[i] != '/')
            continue;
        if (widthOf(text.c_str() + i - 1) < R)
            return ".." + text.substr(i);
    }
    return text;
}

}  // namespace

std::string cutStringReverseFolder(const char* text, CDrawContext* context, const CRect& rect)
{
    if (!text || !context)
        return std::string();
    const int64_t R = int64_t(rect.right) - rect.left;
    if (context->getStringWidth(text) < R)
        return text;
    return cutAtFolder(limited(text, kReverseBuffer), R,
                       [&](const char* s) { return int64_t(context->getStringWidth(s)); });
}

std::string cutStringReverseFolder(const char* text, QLPictureFont* font, const CRect& rect)
{
    if (!text || !font)
        return std::string();
    const uint32_t R = uint32_t(rect.width());
    if (font->getStringWidth(text) <= R)
        return text;
    return cutAtFolder(limited(text, kReverseBuffer), int64_t(R),
                       [&](const char* s) { return int64_t(font->getStringWidth(s)); });
}
