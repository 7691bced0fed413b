#pragma once
// Checks shared by the picture-reader fuzz targets.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CImageFile.h"

namespace vyr2fuzz {

// A decoded picture holds its pixels; blitting it at offsets inside and past its strip
// changes nothing around the surface it is drawn into.
inline void checkDecoded(const CImagePixels& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.words.size() != size_t(image.width) * size_t(image.height)) {
        std::fprintf(stderr, "a decoded picture does not hold width x height pixels\n");
        std::abort();
    }
    CBitmap bitmap;
    bitmap.setPixels(image.words, image.width, image.height);
    bitmap.setTransparentColor(kWhiteCColor);
    const int w = 8, h = 6, guard = 16;
    std::vector<uint32_t> memory(size_t(w * h + 2 * guard), 0xdeadbeefu);
    CDrawContext context(nullptr, memory.data() + guard, w, h);
    const CPoint offsets[] = {CPoint(0, 0), CPoint(0, image.height - 2), CPoint(-3, 5), CPoint(image.width, 0)};
    for (const CPoint& o : offsets) {
        bitmap.draw(&context, CRect(-2, -2, 7, 9), o);
        bitmap.drawTransparent(&context, CRect(1, 1, 8, 6), o);
        bitmap.drawAlphaBlend(&context, CRect(3, 0, 20, 20), o, 100);
    }
    for (int i = 0; i < guard; ++i)
        if (memory[size_t(i)] != 0xdeadbeefu || memory[memory.size() - 1 - size_t(i)] != 0xdeadbeefu) {
            std::fprintf(stderr, "a blit wrote outside its surface\n");
            std::abort();
        }
}

}  // namespace vyr2fuzz
