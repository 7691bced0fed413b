// Bitmap font and text fitting: measuring, shortening with two dots, placement of the
// glyphs, and the front and path shortening helpers.
#include <cstring>

#include "QLLib/gui/QLPictureFont.h"
#include "tests/QLLib/gui/GuiTestSupport.h"

namespace {

// A sheet whose glyph g is filled with colour g + 1 (blue channel), opaque.
struct SheetFont {
    CBitmap* sheet;
    QLPictureFont font;
    explicit SheetFont(int height = 10)
    {
        sheet = guitest::makeBitmap(12, 95 * height, [height](int, int y) { return 0xff000000u | uint32_t(y / height + 1); });
        font.bitmap = sheet;
        font.height = uint32_t(height);
    }
    ~SheetFont() { sheet->forget(); }
};

// First and last column of a row holding glyph pixels (blue != 0), -1 when none.
std::pair<int, int> span(COffscreenContext& ctx, int y)
{
    int first = -1, last = -1;
    for (int x = 0; x < ctx.getWidth(); ++x)
        if (ctx.getPixels()[y * ctx.getWidth() + x] & 0xff) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

std::string cut(QLPictureFont& f, const char* text, unsigned maxWidth)
{
    char buffer[128];
    std::strcpy(buffer, text);
    f.cutName(text, buffer, maxWidth);
    return buffer;
}

}  // namespace

TEST(QLPictureFontTest, MeasuresAndShortens)
{
    QLPictureFont f;
    EXPECT_EQ(f.height, 10u);
    EXPECT_EQ(f.name, "none");
    EXPECT_EQ(f.getStringWidth(""), 0u);
    f.spacing = 2;
    EXPECT_EQ(f.getStringWidth("abc"), 36u);
    f.spacing = 0;
    f.widths[63] = 4;  // the underscore: stands in for every character outside 32..126
    EXPECT_EQ(f.getStringWidth("\x7f\x1f\xe9"), 12u);
    f.widths[63] = 10;

    struct Case {
        unsigned maxWidth;
        const char* result;
    } cases[] = {{45, "ab.."}, {35, "ab"}, {25, "a"}, {15, "a"}, {60, "abcdef"}};
    for (const Case& c : cases)
        EXPECT_EQ(cut(f, "abcdef", c.maxWidth), c.result) << c.maxWidth;
    EXPECT_EQ(cut(f, "ab", 15), "a");
    EXPECT_EQ(cut(f, "a", 5), "a");
    EXPECT_EQ(cut(f, "abc", 25), "ab");
    // With the reduction applied while shortening, more fits.
    f.spacing = 2;
    f.spacingReduction = 2;
    f.shortening = 1;
    EXPECT_EQ(cut(f, "abcdef", 45), "ab..");
    EXPECT_EQ(f.getStringWidth("abcd"), 40u);
}

TEST(QLPictureFontTest, PlacesGlyphsLeftCentredAndShortened)
{
    SheetFont s;
    QLPictureFont& f = s.font;
    COffscreenContext ctx(nullptr, 200, 40, kBlackCColor);
    auto clear = [&] { std::fill(ctx.getPixels(), ctx.getPixels() + 200 * 40, 0xff000000u); };

    f.spacing = 1;
    f.draw(&ctx, CRect(10, 0, 100, 10), "ab", 0, false, false);
    EXPECT_EQ(span(ctx, 0), std::make_pair(11, 31));  // the spacing stands before the first glyph too
    clear();
    f.spacing = 0;
    f.draw(&ctx, CRect(10, 0, 51, 10), "abc", 1, false, false);
    EXPECT_EQ(span(ctx, 0).first, 15);
    clear();
    f.draw(&ctx, CRect(10, 0, 51, 10), "abc", 2, false, false);  // narrower: centred like 1
    EXPECT_EQ(span(ctx, 0).first, 15);
    clear();
    f.draw(&ctx, CRect(10, 0, 40, 10), "abc", 2, false, false);  // exactly as wide: from the left
    EXPECT_EQ(span(ctx, 0).first, 10);
    clear();
    f.draw(&ctx, CRect(10, 0, 30, 10), "abc", 2, false, false);  // wider, not shortened: whole text
    EXPECT_EQ(span(ctx, 0), std::make_pair(10, 39));
    clear();
    f.draw(&ctx, CRect(10, 20, 100, 40), "a", 0, true, false);  // centred vertically
    EXPECT_EQ(span(ctx, 24).first, -1);
    EXPECT_EQ(span(ctx, 25).first, 10);
    EXPECT_EQ(span(ctx, 34).first, 10);
    clear();
    f.draw(&ctx, CRect(10, 0, 25, 10), "ab", 0, false, true);  // shortened to its first character
    EXPECT_EQ(span(ctx, 0), std::make_pair(10, 19));
    EXPECT_EQ(f.shortening, 0);
    clear();
    f.draw(&ctx, CRect(10, 0, 15, 10), "a", 0, false, true);  // one character: drawn whole
    EXPECT_EQ(span(ctx, 0), std::make_pair(10, 19));
    clear();
    const std::string longText(130, 'x');
    f.draw(&ctx, CRect(0, 0, 30, 10), longText.c_str(), 0, false, true);  // too long to shorten
    EXPECT_EQ(span(ctx, 0), std::make_pair(0, 199));
    clear();
    f.drawAlphaBlend(&ctx, CRect(10, 0, 55, 10), "abcdef", 255, false, true);
    EXPECT_EQ(span(ctx, 0), std::make_pair(10, 49));  // "ab.." is 40 wide
    // The dots are glyph 14 (colour 15), after a (2) and b (3).
    EXPECT_EQ(ctx.getPixels()[35] & 0xff, 15u);
    f.bitmap = nullptr;
    f.draw(&ctx, CRect(0, 0, 10, 10), "a", 0, false, false);  // no sheet: nothing
    f.bitmap = s.sheet;
    f.draw(&ctx, CRect(0, 0, 10, 10), nullptr, 0, false, false);
}

TEST(QLPictureFontTest, FitsTextsToRectangles)
{
    COffscreenContext ctx(nullptr, 300, 30, kBlackCColor);
    ctx.setFont(kNormalFont, 12);
    const CCoord dots = ctx.getStringWidth("..");
    const std::string path = "/Users/me/Music/Presets";
    EXPECT_EQ(cutStringReverseFolder(path.c_str(), &ctx, CRect(0, 0, 300, 10)), path);
    const CCoord w = ctx.getStringWidth("c/Presets");
    std::string cutPath = cutStringReverseFolder(path.c_str(), &ctx, CRect(0, 0, w + 1, 10));
    EXPECT_EQ(cutPath, "../Presets");
    EXPECT_EQ(cutStringReverseFolder("ab/cdefghijklmnop", &ctx, CRect(0, 0, 5, 10)), "ab/cdefghijklmnop");
    EXPECT_EQ(cutStringReverseFolder("/a", &ctx, CRect(0, 0, 1, 10)), "/a");

    const std::string front = cutStringReverse("abcdefgh", &ctx, CRect(0, 0, dots + ctx.getStringWidth("fgh"), 10));
    EXPECT_EQ(front, "..fgh");
    EXPECT_EQ(cutStringReverse("abcdefgh", &ctx, CRect(0, 0, 1, 10)), "..");
    EXPECT_EQ(cutStringReverse("abc", &ctx, CRect(0, 0, 200, 10)), "abc");

    SheetFont s;
    EXPECT_EQ(cutStringReverseFolder("/aa/bb/cc", &s.font, CRect(0, 0, 45, 10)), "../cc");
    EXPECT_EQ(cutStringReverseFolder("/aa/bb/cc", &s.font, CRect(0, 0, 90, 10)), "/aa/bb/cc");

    std::vector<CDrawContext::DrawnText> texts;
    CDrawContext::setTextRecorder(&texts);
    drawStringAligned(&ctx, CRect(0, 0, ctx.getStringWidth("Drive") + 1, 10), "Drive Amount", 0);
    drawStringAligned(&ctx, CRect(0, 0, 200, 10), "Drive", 1);
    drawStringAligned(&ctx, CRect(0, 0, 5, 10), "Drive", 2);
    drawStringAligned(&ctx, CRect(0, 0, 200, 10), "Drive", 3);  // nothing
    const std::string huge(400, 'w');
    drawStringAligned(&ctx, CRect(0, 0, 100000, 10), huge.c_str(), 0);
    CDrawContext::setTextRecorder(nullptr);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Drive");
    EXPECT_EQ(texts[0].align, kLeftText);
    EXPECT_EQ(texts[1].align, kCenterText);
    EXPECT_EQ(texts[2].text, "Drive");
    EXPECT_EQ(texts[2].align, kLeftText);
    EXPECT_EQ(texts[3].text.size(), 255u);
}
