#pragma once
// Text drawn from a bitmap: one glyph per printable ASCII character (32..126), cut from a
// vertical strip of equally tall bands, with the library's text-fitting helpers. Texts
// are shortened with two dots; nothing allocates. UI thread only.
#include <cstdint>
#include <string>
#include "platform/vstgui/vstgui.h"

class QLPictureFont {
public:
    QLPictureFont();
    virtual ~QLPictureFont();

    uint32_t getStringWidth(const char* text);
    void cutName(const char* text, char* buffer, unsigned int maxWidth);
    void draw(CDrawContext* context, CRect rect, const char* text, unsigned int align,
              bool centreVertically, bool shorten);
    void drawAlphaBlend(CDrawContext* context, CRect rect, const char* text, unsigned int alpha,
                        bool centre, bool shorten);

    CBitmap* bitmap = nullptr;
    uint32_t height = 10;
    uint8_t widths[95];
    std::string name = "none";
    int32_t spacing = 0;
    int32_t spacingReduction = 0;
    int32_t transparent = 0;
    int32_t shortening = 0;

private:
    // Places the text (centred when asked), shortens it through `again` when it does not
    // fit, and hands each glyph's destination and source to `blit`.
    template <class Again, class Blit>
    void layout(CDrawContext* context, const CRect& rect, const char* text, bool centred, bool shorten,
                Again again, Blit blit);
    static unsigned glyphOf(char c);
    int32_t effectiveSpacing() const { return shortening ? spacing - spacingReduction : spacing; }
};

void drawStringAligned(CDrawContext* context, CRect rect, const char* text, unsigned int align);
std::string cutStringReverse(const char* text, CDrawContext* context, const CRect& rect);
std::string cutStringReverseFolder(const char* text, CDrawContext* context, const CRect& rect);
std::string cutStringReverseFolder(const char* text, QLPictureFont* font, const CRect& rect);
