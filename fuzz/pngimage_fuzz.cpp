// PNG pictures: the input is decoded as the GUI kit decodes a bitmap file; a picture it
// accepts must hold exactly width x height pixels and blit into a small surface at a few
// film-strip offsets without touching anything outside.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CImagePixels image;
    if (decodePNGImage(data, size, image))
        vyr2fuzz::checkDecoded(image);
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    const std::string folder(dir);
    const uint32_t px[6] = {0xff000000u, 0x80ff0000u, 0x0000ff00u, 0xff0000ffu, 0x7f7f7f7fu, 0xffffffffu};
    return writePNGImage(folder + "/rgba.png", px, 3, 2, 3, true) &&
           writePNGImage(folder + "/rgb.png", px, 2, 3, 2, false);
}
