// Picture files: PNG (every colour type, interlaced) and BMP (24-, 32- and 8-bit, either row
// order) written by PIL, or by libpng itself, decode to the pixels PIL reads from them; bad
// files give nothing.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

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

namespace {

// A 24-bit BMP of w x h pixels whose colour tells its place, rows bottom-up or top-down.
uint32_t placeColour(int x, int y) { return 0xff000000u | uint32_t((x * 7 + y) & 0xff) << 16 | uint32_t(y & 0xff) << 8 | uint32_t((x ^ (y >> 3)) & 0xff); }

std::vector<uint8_t> placeBMP(int w, int h, bool topDownRows, int shift = 0)
{
    const size_t rowBytes = ((size_t(w) * 24 + 31) / 32) * 4;
    std::vector<uint8_t> bmp(54 + rowBytes * size_t(h), 0);
    auto le32 = [&bmp](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    le32(2, uint32_t(bmp.size()));
    le32(10, 54);
    le32(14, 40);
    le32(18, uint32_t(w));
    le32(22, uint32_t(topDownRows ? -h : h));
    bmp[26] = 1;
    bmp[28] = 24;
    for (int y = 0; y < h; ++y) {
        const size_t row = size_t(topDownRows ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = placeColour(x + shift, y);
            uint8_t* p = &bmp[54 + row * rowBytes + size_t(x) * 3];
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    }
    return bmp;
}

// What the read hook does: counts the reads and, at the read of `at`, runs `action`.
struct ReadWatch {
    int reads = 0;
    uint64_t at = UINT64_MAX;
    std::function<void()> action;
};
ReadWatch* gWatch = nullptr;

void watchRead(uint64_t at, size_t)
{
    ++gWatch->reads;
    if (at == gWatch->at && gWatch->action) {
        auto action = std::move(gWatch->action);
        gWatch->action = nullptr;
        action();
    }
}

struct WatchedReads {
    ReadWatch watch;
    WatchedReads()
    {
        gWatch = &watch;
        gImageFileReadHook = watchRead;
    }
    ~WatchedReads()
    {
        gImageFileReadHook = nullptr;
        gWatch = nullptr;
    }
};

// A picture file not written within the last clock tick, as a picture on disk is: its
// times are set back, so that any write during a read moves them.
void writeSettled(const std::string& path, const std::vector<uint8_t>& bytes)
{
    testsupport::writeFile(path, bytes);
    const struct timespec old[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

}  // namespace

// A BMP's rows are read a piece of up to 1 MiB at a time (a large film strip in a few
// reads, not one a row) and decode to the same pixels, in either row order, with pieces
// that end inside the picture.
TEST(ImageFiles, BMPRowsAreReadInFewPiecesToTheSamePixels)
{
    testsupport::TempDir dir;
    struct Case {
        int w, h;
        bool topDown;
        int mostReads;  // header and magic, info header, then the row pieces
    } cases[] = {{160, 160 * 129, false, 3 + 10}, {160, 160 * 129, true, 3 + 10}, {1000, 1001, false, 3 + 3},
                 {3, 5, true, 3 + 1}, {32768, 40, false, 3 + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.topDown ? " top-down" : ""));
        ASSERT_NO_FATAL_FAILURE(writeSettled(dir.file("p.bmp"), placeBMP(c.w, c.h, c.topDown)));
        CImagePixels image;
        int reads = 0;
        {
            WatchedReads watched;
            ASSERT_TRUE(readImageFile(dir.file("p.bmp"), image));
            reads = watched.watch.reads;
        }
        EXPECT_LE(reads, c.mostReads);
        ASSERT_EQ(image.width, c.w);
        ASSERT_EQ(image.height, c.h);
        size_t wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                wrong += image.words[size_t(y) * size_t(c.w) + size_t(x)] != placeColour(x, y);
        EXPECT_EQ(wrong, 0u);
    }
}

// A BMP rewritten in place while its rows are read (the same size, other rows) is refused,
// not taken as a mix of old and new rows; one cut short under the reader leaves no
// picture behind (the size and rows it had set are cleared).
TEST(ImageFiles, BMPChangedWhileItIsReadIsRefusedAndLeavesNoPicture)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("p.bmp");
    const int w = 1000, h = 1200;  // 349 rows a piece: the second piece starts at row 349
    const uint64_t secondPiece = 54 + 3000 * 349;
    const std::vector<uint8_t> before = placeBMP(w, h, false), after = placeBMP(w, h, false, 1);
    ASSERT_EQ(before.size(), after.size());

    struct Case {
        const char* name;
        std::function<void()> change;
        std::string why;
    } cases[] = {
        {"rewritten in place",
         [&] {
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, after.data(), after.size(), 0), ssize_t(after.size()));
             ::close(fd);
         },
         "changed while it was read"},
        {"cut short", [&] { ASSERT_EQ(::truncate(path.c_str(), off_t(secondPiece)), 0); },
         "not a PNG or BMP picture that can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(writeSettled(path, before));
        CImagePixels image;
        std::string why;
        WatchedReads watched;
        watched.watch.at = secondPiece;
        watched.watch.action = c.change;
        EXPECT_FALSE(readImageFile(path, image, kMaxImageSide, kMaxImageSide, &why));
        EXPECT_TRUE(watched.watch.action == nullptr);  // the change was made
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_TRUE(image.words.empty());
    }
    // Left alone, the rewritten file reads as itself.
    CImagePixels image;
    ASSERT_NO_FATAL_FAILURE(writeSettled(path, after));
    ASSERT_TRUE(readImageFile(path, image));
    EXPECT_EQ(image.words[0], placeColour(1, 0));
}

// A PNG is read within the length it is handed, to its end chunk: the bytes of a whole
// file handed over one byte short (or shorter, down to its signature) never decode, though
// the bytes after the length are there and make the file whole.
TEST(ImageFiles, PNGIsReadWithinTheLengthItIsHanded)
{
    testsupport::TempDir dir;
    std::vector<uint32_t> px(3 * 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xff000000u | uint32_t(i * 0x10305u);
    ASSERT_TRUE(writePNGImage(dir.file("p.png"), px.data(), 3, 3, 3, false));
    const std::vector<uint8_t> png = guitest::readAll(dir.file("p.png"));
    ASSERT_EQ(png.size(), 96u);
    CImagePixels image;
    ASSERT_TRUE(decodePNGImage(png.data(), png.size(), image));
    EXPECT_EQ(image.words, px);
    for (size_t n = png.size() - 1; n >= 8; --n) {
        EXPECT_FALSE(decodePNGImage(png.data(), n, image)) << "handed " << n << " of " << png.size() << " bytes";
        EXPECT_TRUE(image.words.empty()) << n;
    }
}
