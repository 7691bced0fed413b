// Random blits and copies (fixed seed): offsets past the strip, inverted, empty and huge
// rectangles and clips. Each must touch nothing outside its surface and give the pixels a
// plain per-pixel reference gives.
#include <climits>
#include <random>

#include "tests/QLLib/gui/GuiTestSupport.h"

namespace {

// The surface is small against the random coordinates, so many shapes cross its edges. kGuard is
// the number of pixels watched on either side of it.
constexpr int kW = 37, kH = 23, kGuard = 64;
constexpr uint32_t kSentinel = 0xa5a5a5a5u;

// One draw in six takes any 32-bit value, one lies within 3 of either limit, and the other four
// fall in -30 to 59, around the surface, so that most rounds have a chance to hit it.
CCoord randomCoord(std::mt19937& rng)
{
    switch (rng() % 6) {
    case 0:
        return CCoord(int32_t(rng()));  // anywhere in the 32-bit range
    case 1:
        return (rng() & 1) ? INT32_MAX - CCoord(rng() % 4) : INT32_MIN + CCoord(rng() % 4);
    default:
        return CCoord(int(rng() % 90) - 30);
    }
}

CRect randomRect(std::mt19937& rng)
{
    const CCoord l = randomCoord(rng), t = randomCoord(rng);
    if (rng() % 3 == 0)
        return CRect(l, t, randomCoord(rng), randomCoord(rng));  // often inverted or huge
    // Width and height run from -5 to 34, so some rectangles are empty or inverted. The sums are
    // made in 64 bits because l or t can already be at the 32-bit limit.
    return CRect(l, t, CCoord(int64_t(l) + int(rng() % 40) - 5), CCoord(int64_t(t) + int(rng() % 40) - 5));
}

// A pixel surface with a strip of sentinels before and after it in one block of memory, so a write
// just outside the surface changes a sentinel instead of going unnoticed.
struct Surface {
    std::vector<uint32_t> memory = std::vector<uint32_t>(size_t(kW * kH + 2 * kGuard), kSentinel);
    uint32_t* pixels() { return memory.data() + kGuard; }
    bool guardsIntact() const
    {
        // Each step checks one pixel from the front and its counterpart from the back, so one loop
        // covers both strips.
        for (int i = 0; i < kGuard; ++i)
            if (memory[size_t(i)] != kSentinel || memory[memory.size() - 1 - size_t(i)] != kSentinel)
                return false;
        return true;
    }
};

// The blit rules pixel by pixel, over the surface only.
void referenceBlit(uint32_t* px, const CRect& clip, const std::vector<uint32_t>& src, int sw, int sh,
                   const CRect& rect, const CPoint& offset, int mode, unsigned alpha, bool keyed, uint32_t key)
{
    // Walking the surface and asking whether each pixel is covered needs no clipping arithmetic,
    // and a huge rectangle costs no more than a small one.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Left and top are inclusive, right and bottom exclusive. An empty or inverted
            // rectangle holds no pixel and so draws nothing.
            if (!(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom))
                continue;
            if (!(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom))
                continue;
            // The offset names the source pixel that lands on the rectangle's top left corner:
            // with offset.x 2 and rect.left 10, x = 12 reads column 4. In 32 bits an offset near
            // the limit would overflow.
            const int64_t sx = int64_t(offset.x) + x - rect.left, sy = int64_t(offset.y) + y - rect.top;
            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh)
                continue;
            const uint32_t s = src[size_t(sy) * size_t(sw) + size_t(sx)];
            // A copy takes the pixel as it is, alpha included, with neither key nor blending.
            if (mode == 3) {  // copy
                px[y * kW + x] = s;
                continue;
            }
            // The key is compared without alpha, so a pixel of the key colour is skipped whatever
            // its alpha. Only this mode looks at the key.
            if (mode == 1 && keyed && (s & 0xffffff) == key)
                continue;
            unsigned a = s >> 24;
            // The blend alpha scales the pixel's own alpha, rounded to the nearest: 128 with 128
            // gives (16384 + 127) / 255 = 64.
            if (mode == 2)
                a = (a * alpha + 127) / 255;
            if (a == 0)
                continue;
            uint32_t& d = px[y * kW + x];
            auto mix = [a](uint32_t sc, uint32_t dc) { return (sc * a + dc * (255 - a) + 127) / 255; };
            // Alpha is mixed towards 255 instead of the source's alpha: a source alpha of 128 over
            // an empty pixel gives 128, and an opaque destination stays opaque.
            d = (mix(255, d >> 24) << 24) | (mix((s >> 16) & 255, (d >> 16) & 255) << 16) |
                (mix((s >> 8) & 255, (d >> 8) & 255) << 8) | mix(s & 255, d & 255);
        }
}

}  // namespace

TEST(RandomBlits, TouchNothingOutsideAndEqualTheReference)
{
    std::mt19937 rng(20261212u);
    // Both begin with the same sentinels and are never reset, so each round blends over the
    // results of the rounds before it.
    Surface got, want;
    CDrawContext ctx(nullptr, got.pixels(), kW, kH);
    for (int round = 0; round < 1500; ++round) {
        const int sw = int(rng() % 9), sh = int(rng() % 9);  // 0 gives an empty bitmap
        std::vector<uint32_t> src(size_t(sw) * size_t(sh));
        // A quarter of the pixels get the key colour with alpha 0, 85 or 170, as a random pixel
        // would hardly ever match the key.
        for (uint32_t& p : src)
            p = (rng() % 4 == 0) ? 0x00ff00u | (uint32_t(rng() % 3) << 24) * 85 : uint32_t(rng());
        CBitmap bmp;
        bmp.setPixels(src, sw, sh);
        const bool keyed = rng() % 2 == 0;
        if (keyed)
            bmp.setTransparentColor(kGreenCColor);
        const CRect clip = rng() % 4 == 0 ? randomRect(rng) : CRect(0, 0, kW, kH);
        ctx.setClipRect(clip);
        const CRect rect = randomRect(rng);
        const CPoint offset(randomCoord(rng), randomCoord(rng));
        const int mode = int(rng() % 4);
        const unsigned alpha = rng() % 256;
        CRect effective = clip;
        effective.bound(CRect(0, 0, kW, kH));
        switch (mode) {
        case 0:
            bmp.draw(&ctx, rect, offset);
            break;
        case 1:
            bmp.drawTransparent(&ctx, rect, offset);
            break;
        case 2:
            bmp.drawAlphaBlend(&ctx, rect, offset, static_cast<unsigned char>(alpha));
            break;
        default: {
            COffscreenContext off(nullptr, sw, sh, kBlackCColor);
            // With a width or height of 0 there may be no pixels to fill.
            if (off.getPixels())
                std::copy(src.begin(), src.end(), off.getPixels());
            off.copyFrom(&ctx, rect, offset);
            // The reference must then have no source either; an empty src makes both sizes passed
            // to it 0.
            if (!off.getPixels())
                src.clear();
            break;
        }
        }
        referenceBlit(want.pixels(), effective, src, src.empty() ? 0 : sw, src.empty() ? 0 : sh, rect, offset, mode,
                      alpha, keyed, 0x00ff00u);
        ASSERT_TRUE(got.guardsIntact()) << "round " << round;
        // Compares the whole memory, so pixels that should have stayed untouched count as much as
        // the drawn ones.
        ASSERT_EQ(got.memory, want.memory) << "round " << round;
    }
}

TEST(RandomBlits, ShapesAndTextStayInsideTheirSurface)
{
    std::mt19937 rng(7u);
    Surface s;
    CDrawContext ctx(nullptr, s.pixels(), kW, kH);
    // At size 30 the font is larger than the surface is high, so text has to be cut at its edges.
    ctx.setFont(kNormalFont, 30);
    for (int round = 0; round < 400; ++round) {
        ctx.setClipRect(rng() % 3 == 0 ? randomRect(rng) : CRect(0, 0, kW, kH));
        ctx.setLineWidth(CCoord(rng() % 4));
        const CRect r = randomRect(rng);
        const CPoint pts[4] = {CPoint(randomCoord(rng), randomCoord(rng)), CPoint(randomCoord(rng), randomCoord(rng)),
                               CPoint(int(rng() % 60) - 10, int(rng() % 40) - 10), CPoint(randomCoord(rng), 5)};
        ctx.drawRect(r, CDrawStyle(rng() % 3));
        // Larger ellipses are left out. The sides are taken in 64 bits, since right minus left can
        // exceed 32; inverted rectangles give a negative side and are still drawn.
        if (int64_t(r.right) - r.left < 200 && int64_t(r.bottom) - r.top < 200)
            ctx.drawEllipse(r, CDrawStyle(rng() % 3));
        ctx.drawLine(pts[2], CPoint(int(rng() % 60) - 10, int(rng() % 40) - 10));
        // Strokes from a point near the surface to one at height 5 whose x can lie anywhere in the
        // 32-bit range.
        ctx.drawPolygon(pts + 2, 2, kDrawStroked);
        ctx.drawString("Filter", r, rng() % 2, CHoriTxtAlign(rng() % 3));
        // There is no reference for shapes and text, so only the guards are checked, after every
        // round, to name the round that broke them.
        ASSERT_TRUE(s.guardsIntact()) << "round " << round;
    }
}
