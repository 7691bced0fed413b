// BMP pictures: the input is decoded by the GUI kit's BMP reader; a picture it accepts
// must hold exactly width x height pixels and blit into a small surface at a few
// film-strip offsets without touching anything outside.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CImagePixels image;
    if (decodeBMPImage(data, size, image))
        vyr2fuzz::checkDecoded(image);
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    // A 2 x 2 24-bit picture, bottom row first.
    std::vector<uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                0, 0, 1, 0, 24, 0};
    bmp.resize(54, 0);
    const uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    bmp.insert(bmp.end(), rows, rows + 16);
    return vyr2fuzz::writeBytes(std::string(dir) + "/rgb24.bmp", bmp.data(), bmp.size());
}
