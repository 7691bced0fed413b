// Picture files: PNG (every colour type, interlaced) and BMP (24-, 32- and 8-bit, either row
// order) written by PIL, or by libpng itself, decode to the pixels PIL reads from them; bad
// files give nothing.
#include <png.h>

#include <cstring>

#include "platform/vstgui/CImageFile.h"
#include "tests/QLLib/gui/GuiTestSupport.h"

namespace {

// An interlaced RGBA picture written through libpng.
bool writeInterlaced(const std::string& path, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x * 37 + y);
            p[1] = uint8_t(y * 23);
            p[2] = uint8_t(x ^ y);
            p[3] = uint8_t(255 - x * 9);
        }
        rows[size_t(y)] = &rgba[size_t(y) * size_t(w) * 4];
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// The same BMP with its rows stored top-down (negative height).
std::vector<uint8_t> topDown(const std::vector<uint8_t>& bmp)
{
    std::vector<uint8_t> out(bmp);
    int32_t h;
    std::memcpy(&h, &bmp[22], 4);
    const int32_t w = int32_t(bmp[18] | (bmp[19] << 8) | (bmp[20] << 16) | (bmp[21] << 24));
    const int bits = bmp[28] | (bmp[29] << 8);
    const size_t rowBytes = ((size_t(w) * size_t(bits) + 31) / 32) * 4;
    const size_t at = bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) | (size_t(bmp[13]) << 24);
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(&out[at + size_t(r) * rowBytes], &bmp[at + size_t(h - 1 - r) * rowBytes], rowBytes);
    const int32_t neg = -h;
    std::memcpy(&out[22], &neg, 4);
    return out;
}

const char* kWriteAndDump = R"PY(
import sys, os
from PIL import Image
d = sys.argv[1]
w, h = 13, 7
rgba = Image.new('RGBA', (w, h))
for y in range(h):
    for x in range(w):
        rgba.putpixel((x, y), ((x * 19 + y * 7) % 256, (y * 41) % 256, (x * y * 5) % 256, (x * 20 + 3) % 256))
rgb = rgba.convert('RGB')
rgba.save(os.path.join(d, 'rgba.png'))
rgb.save(os.path.join(d, 'rgb.png'))
rgba.convert('L').save(os.path.join(d, 'gray.png'))
rgba.convert('LA').save(os.path.join(d, 'gray_alpha.png'))
rgb.convert('1').save(os.path.join(d, 'bilevel.png'))
pal = rgb.convert('P', palette=Image.ADAPTIVE, colors=16)
pal.save(os.path.join(d, 'palette.png'))
pal.save(os.path.join(d, 'palette_key.png'), transparency=3)
pal.save(os.path.join(d, 'palette8.bmp'))
rgb.save(os.path.join(d, 'rgb24.bmp'))
rgba.save(os.path.join(d, 'rgb32.bmp'))
for name in sorted(os.listdir(d)):
    if name.endswith('.png') or name.endswith('.bmp'):
        im = Image.open(os.path.join(d, name)).convert('RGBA')
        open(os.path.join(d, name + '.rgba'), 'wb').write(im.tobytes())
        print(name, im.size[0], im.size[1])
)PY";

}  // namespace

TEST(ImageFiles, DecodeToThePixelsPILReads)
{
    const std::string py = guitest::pythonWithPil();
    if (py.empty())
        GTEST_FAIL() << "python3 with numpy and PIL is not available (the test command installs it)";
    testsupport::TempDir dir;
    ASSERT_TRUE(writeInterlaced(dir.file("interlaced.png"), 11, 9));
    std::string out;
    ASSERT_EQ(guitest::runPython(py, kWriteAndDump, out, {dir.path()}), 0);
    EXPECT_NE(out.find("palette8.bmp"), std::string::npos);

    std::vector<std::string> names;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        names.push_back(line.substr(0, line.find(' ')));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    ASSERT_EQ(names.size(), 11u);
    testsupport::writeFile(dir.file("rgb24_topdown.bmp"), topDown(guitest::readAll(dir.file("rgb24.bmp"))));
    testsupport::writeFile(dir.file("rgb24_topdown.bmp.rgba"), guitest::readAll(dir.file("rgb24.bmp.rgba")));
    testsupport::writeFile(dir.file("palette8_topdown.bmp"), topDown(guitest::readAll(dir.file("palette8.bmp"))));
    testsupport::writeFile(dir.file("palette8_topdown.bmp.rgba"), guitest::readAll(dir.file("palette8.bmp.rgba")));
    names.push_back("rgb24_topdown.bmp");
    names.push_back("palette8_topdown.bmp");

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CImagePixels image;
        ASSERT_TRUE(readImageFile(dir.file(name), image));
        const std::vector<uint8_t> expected = guitest::readAll(dir.file(name + ".rgba"));
        ASSERT_EQ(expected.size(), image.words.size() * 4);
        size_t wrong = 0;
        for (size_t i = 0; i < image.words.size(); ++i) {
            const uint32_t w = image.words[i];
            const uint8_t got[4] = {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(w >> 24)};
            wrong += std::memcmp(got, &expected[i * 4], 4) != 0;
        }
        EXPECT_EQ(wrong, 0u);
    }

    // By name from the resource folder, as the editor loads them.
    CBitmap::setResourceFolder(dir.path());
    CBitmap named("rgb.png");
    EXPECT_EQ(named.getWidth(), 13);
    EXPECT_EQ(named.getHeight(), 7);
    CBitmap::setResourceFolder(dir.path() + "/none");
    CBitmap missing("rgb.png");
    EXPECT_EQ(missing.getWidth(), 0);
    EXPECT_FALSE(missing.isLoaded());
}

TEST(ImageFiles, RefuseFilesThatLackWhatTheirHeadersAnnounce)
{
    // A 24-bit BMP header announcing 4 x 4 pixels, then fewer rows than that.
    std::vector<uint8_t> bmp(54 + 16 * 3, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 4;
    bmp[22] = 4;
    bmp[26] = 1;
    bmp[28] = 24;
    CImagePixels image;
    EXPECT_TRUE(decodeBMPImage(bmp.data(), bmp.size(), image));
    EXPECT_EQ(image.width, 4);
    EXPECT_FALSE(decodeBMPImage(bmp.data(), bmp.size() - 1, image));
    EXPECT_EQ(image.width, 0);
    bmp[22] = 0xff;  // height 255: rows missing
    EXPECT_FALSE(decodeBMPImage(bmp.data(), bmp.size(), image));

    // A PNG cut short, and bytes that are no picture at all.
    const uint32_t px[4] = {0xff102030u, 0x80405060u, 0u, 0xffffffffu};
    testsupport::TempDir dir;
    ASSERT_TRUE(writePNGImage(dir.file("a.png"), px, 2, 2, 2, true));
    std::vector<uint8_t> png = guitest::readAll(dir.file("a.png"));
    EXPECT_TRUE(decodePNGImage(png.data(), png.size(), image));
    EXPECT_EQ(image.words[1], 0x80405060u);
    EXPECT_FALSE(decodePNGImage(png.data(), png.size() / 2, image));
    const uint8_t junk[] = {'B', 'M', 1, 2, 3};
    EXPECT_FALSE(decodeImage(junk, sizeof junk, image));
}
