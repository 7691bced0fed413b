// Pixel buffer and colour helpers: sizes, the surface's life, primitives at their edges
// and beyond them, and the colour arithmetic.
#include <cmath>
#include <limits>
#include <vector>

#include "QLLib/gui/QLRawBlit.h"
#include "tests/QLLib/gui/GuiTestSupport.h"

TEST(QLRawBlitTest, StrideAndSurfaceLife)
{
    struct Size {
        unsigned w, h, stride, count;
    } sizes[] = {{8, 3, 12, 36}, {7, 3, 8, 24}, {0, 5, 4, 20}, {0, 0, 0, 0}, {1, 1, 4, 4}};
    // The stride is the next multiple of four above the width, so 8 gives 12 and at least one
    // spare column follows each row; only 0 by 0 stays at 0. The pixel count includes the spare
    // columns: 12 * 3 = 36.
    for (const Size& s : sizes) {
        QLRawBlit b(s.w, s.h);
        EXPECT_EQ(b.stride, s.stride) << s.w;
        EXPECT_EQ(b.pixelCount, s.count) << s.w;
        EXPECT_EQ(b.pixels, nullptr);
    }
    QLRawBlit b(6, 4);
    b.fill(kRedCColor);  // before the first draw: nothing to write into
    COffscreenContext screen(nullptr, 10, 10, kWhiteCColor);
    b.draw(&screen, CRect(0, 0, 8, 4), CPoint(0, 0));
    ASSERT_NE(b.pixels, nullptr);
    EXPECT_EQ(screen.getPixels()[0], 0xffffffffu);  // the first draw copies nothing
    EXPECT_EQ(b.pixels[0], 0xff000000u);            // the surface starts opaque black
    b.fill(MakeCColor(1, 2, 3, 4));
    b.draw(&screen, CRect(0, 0, 8, 4), CPoint(0, 0));
    // Column 7 is a spare one (width 6, stride 8) and is copied too, because the rectangle is 8
    // wide. The word holds alpha in its top byte, then red, green and blue.
    EXPECT_EQ(screen.getPixels()[7], 0x04010203u);  // copied straight, alpha included
    EXPECT_EQ(screen.getPixels()[8], 0xffffffffu);
    b.setSize(7, 4);  // same stride and height: the picture stays
    EXPECT_NE(b.pixels, nullptr);
    // Width 9 raises the stride from 8 to 12, so the old surface no longer fits and is dropped
    // until the next draw.
    b.setSize(9, 4);
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_EQ(b.stride, 12u);
    b.draw(&screen, CRect(0, 0, 8, 4), CPoint(0, 0));
    b.dealloc();
    EXPECT_EQ(b.pixels, nullptr);
}

TEST(QLRawBlitTest, PrimitivesFollowTheirRulesAndStayInside)
{
    QLRawBlit b(6, 4);  // stride 8
    COffscreenContext screen(nullptr, 1, 1);
    // Even an empty rectangle makes the surface, which the primitives need.
    b.draw(&screen, CRect(), CPoint());
    b.fill(kBlackCColor);
    const CColor w = kWhiteCColor;
    // The arguments are row, first column and end column, the end left out: columns 2 to 4. Equal
    // columns, as in the next call, draw nothing.
    b.horizLine(1, 2, 5, w);
    b.horizLine(2, 5, 5, w);
    EXPECT_EQ(b.getpixelColor(1, 1), kBlackCColor);
    EXPECT_EQ(b.getpixelColor(2, 1), w);
    EXPECT_EQ(b.getpixelColor(4, 1), w);
    EXPECT_EQ(b.getpixelColor(5, 1), kBlackCColor);
    EXPECT_EQ(b.getpixelColor(5, 2), kBlackCColor);

    for (int dir = 0; dir < 2; ++dir) {
        b.fill(kBlackCColor);
        CPoint p(0, 0), q(4, 2);
        if (dir)
            b.drawLine(q, p, w);
        else
            b.drawLine(p, q, w);
        // The line climbs half a row per column and halves round up: 0.5 gives row 1, 1.5 gives
        // row 2. The right end (4, 2) is left out in both directions, so swapping the points
        // changes nothing.
        for (auto xy : {std::make_pair(0, 0), std::make_pair(1, 1), std::make_pair(2, 1), std::make_pair(3, 2)})
            EXPECT_EQ(b.getpixelColor(unsigned(xy.first), unsigned(xy.second)), w) << dir;
        EXPECT_EQ(b.getpixelColor(4, 2), kBlackCColor);
    }

    b.fill(MakeCColor(100, 100, 100, 7));
    b.drawFadingFrame(MakeCColor(200, 0, 50, 0), 1);  // outermost ring at weight 0.5
    // Half of each: (100 + 200) / 2 = 150, (100 + 0) / 2 = 50, (100 + 50) / 2 = 75. The buffer
    // keeps its own alpha.
    EXPECT_EQ(b.getpixelColor(0, 0), MakeCColor(150, 50, 75, 7));
    EXPECT_EQ(b.getpixelColor(7, 3), MakeCColor(150, 50, 75, 7));  // the last spare column
    EXPECT_EQ(b.getpixelColor(1, 1), MakeCColor(100, 100, 100, 7));

    // Nothing outside the buffer is written, whatever the arguments: the primitives run
    // on the buffer's rows placed between guard rows, which must keep their pattern.
    const uint32_t guardRows = 64, guardWord = 0x5a5a5a5au;
    std::vector<uint32_t> guarded((b.height + 2 * guardRows) * b.stride, guardWord);
    uint32_t* const own = b.pixels;
    // The buffer's 4 rows of 8 words now start at word 64 * 8 = 512 of the guarded block, so a
    // stray write up to 64 rows away lands in a guard word.
    b.pixels = guarded.data() + guardRows * b.stride;
    b.fill(kBlackCColor);
    CPoint far1(-100000, 3), far2(100000, -7), big1(INT32_MIN, INT32_MIN), big2(INT32_MAX, INT32_MAX);
    // These points sit on or just past the last valid column 7 and row 3, where an off-by-one
    // would show.
    CPoint edge1(-1, -1), edge2(8, 4), corner(7, 3), below(3, 40), right(40, 2);
    b.drawLine(far1, far2, w);
    b.drawLine(big1, big2, w);
    b.drawLine(edge1, edge2, w);
    b.drawLine(corner, below, w);
    b.drawLine(corner, right, w);
    b.drawLineBlended(big2, far1, w, std::numeric_limits<float>::quiet_NaN());
    b.drawLineBlended(corner, below, w, 0.5f);
    b.horizLine(9, 0, 100, w);
    b.horizLine(4, 0, 8, w);
    b.horizLine(3, 0, 1000000, w);
    EXPECT_EQ(b.getpixelColor(7, 3), w) << "the primitives do reach the last word";
    b.vertLine(100, 0, 4, w);
    b.vertLine(8, 0, 4, w);
    b.vertLine(7, 2, 1000000, w);
    b.drawPixel(8, 0, w);
    b.drawPixel(7, 4, w);
    b.drawPixel(0, 4, w, 0.5f);
    b.drawPixel(8, 3, w, 0.5f);
    b.drawFadingFrame(w, 4000000000u);
    b.fadeWithColor(w, std::numeric_limits<float>::infinity());
    QLRawBlit small(2, 2);
    // The other buffer needs a surface of its own before it can be blended in.
    small.draw(&screen, CRect(), CPoint());
    b.fadeWithRawBlit(&small, 0.5f);  // fewer pixels in the other buffer: only those
    b.fadeWithRawBlit(nullptr, 0.5f);
    // Reading outside the buffer gives the all-zero colour.
    EXPECT_EQ(b.getpixelColor(100, 100), MakeCColor(0, 0, 0, 0));
    for (size_t i = 0; i < guarded.size(); ++i) {
        if (i < guardRows * b.stride || i >= (guardRows + b.height) * b.stride) {
            ASSERT_EQ(guarded[i], guardWord) << "guard word " << i << " written";
        }
    }
    // The guarded words belong to the vector, so b gets its own surface back before it is
    // destroyed.
    b.pixels = own;
}

TEST(QLRawBlitTest, ColourHelpers)
{
    EXPECT_EQ(QLRawBlit::charToIntCol(1, 2, 3, 4), 0x04010203u);
    // Here red is in the top byte and alpha in the lowest, unlike charToIntCol, so the two word
    // formats can't be mixed.
    EXPECT_EQ(uint32_t(colToInt(MakeCColor(1, 2, 3, 4))), 0x01020304u);
    EXPECT_EQ(intToCol(int(0x01020304)), MakeCColor(1, 2, 3, 4));
    // Each channel keeps its low byte: 257 becomes 1 and -1 becomes 255.
    EXPECT_EQ(intToCol(257, -1, 3, 4), MakeCColor(1, 255, 3, 4));
    EXPECT_EQ(charToCol(9, 8, 7, 6), MakeCColor(9, 8, 7, 6));
    const CColor a = MakeCColor(10, 200, 30, 0), b = MakeCColor(250, 0, 30, 255);
    CColor out;
    calcCol(1.0f, a, b, out);
    EXPECT_EQ(out, a);
    calcCol(0.0f, a, b, out);
    EXPECT_EQ(out, b);
    calcCol(0.5f, a, b, out);
    // The weight belongs to the first colour. Fractions are cut off: alpha (0 + 255) / 2 = 127.5
    // gives 127.
    EXPECT_EQ(out, MakeCColor(130, 100, 30, 127));
    QLFloatArray3 fa{{10.f, 20.f, 30.f}}, fb{{110.f, 220.f, 30.f}};
    calcCol(0.5f, fa, fb, out);
    EXPECT_EQ(out, MakeCColor(60, 120, 30, 254));
    CColor c = MakeCColor(200, 100, 50, 9);
    EXPECT_EQ(multCol(c, 0.5f), MakeCColor(100, 50, 25, 9));
    // multCol returns a new colour and leaves its argument alone; alpha is not scaled.
    EXPECT_EQ(c, MakeCColor(200, 100, 50, 9));
    CColor d = MakeCColor(250, 10, 0, 7);
    colorAdd(d, 10);
    // colorAdd changes the colour in place and wraps instead of stopping at 255: 250 + 10 = 260
    // gives 4. Alpha stays.
    EXPECT_EQ(d, MakeCColor(4, 20, 10, 7));
}
