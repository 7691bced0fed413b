#include "platform/vstgui/CImageFile.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

bool sizeAcceptable(int64_t w, int64_t h)
{
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t readLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Value of the bits of mask in v, scaled to 0..255; 255 when the mask is empty.
uint32_t maskedChannel(uint32_t v, uint32_t mask, uint32_t emptyValue)
{
    if (!mask)
        return emptyValue;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    uint32_t m = mask >> shift;
    uint32_t x = (v & mask) >> shift;
    return static_cast<uint32_t>((uint64_t(x) * 255 + m / 2) / m);
}

// Where a reader takes a picture's bytes from: bytes in memory, or an open file read a
// piece at a time (a large picture is then never held twice).
class ByteSource {
public:
    explicit ByteSource(uint64_t size) : size_(size) {}
    virtual ~ByteSource() = default;
    uint64_t size() const { return size_; }
    // Copies n bytes from offset `at`; false when they do not all lie within the source or
    // cannot be read.
    bool read(uint64_t at, size_t n, uint8_t* to)
    {
        return at <= size_ && n <= size_ - at && fetch(at, n, to);
    }

private:
    virtual bool fetch(uint64_t at, size_t n, uint8_t* to) = 0;
    uint64_t size_;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : ByteSource(size), data_(data) {}

private:
    bool fetch(uint64_t at, size_t n, uint8_t* to) override
    {
        if (n)
            std::memcpy(to, data_ + at, n);
        return true;
    }
    const uint8_t* data_;
};

class FileSource : public ByteSource {
public:
    FileSource(int fd, uint64_t size) : ByteSource(size), fd_(fd) {}

private:
    bool fetch(uint64_t at, size_t n, uint8_t* to) override
    {
        if (gImageFileReadHook)
            gImageFileReadHook(at, n);
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, to + got, n - got, off_t(at + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;  // the file changed under us, or cannot be read
            got += size_t(r);
        }
        return true;
    }
    int fd_;
};

}  // namespace

void (*gImageFileReadHook)(uint64_t at, size_t n) = nullptr;

namespace {

struct PNGSource {
    ByteSource* bytes;
    uint64_t at;
};

void readFromSource(png_structp png, png_bytep out, png_size_t length)
{
    PNGSource* src = static_cast<PNGSource*>(png_get_io_ptr(png));
    if (!src->bytes->read(src->at, length, out))
        png_error(png, "truncated");
    src->at += length;
}

void quietWarning(png_structp, png_const_charp) {}

// Bad files are an expected outcome here: refuse them without printing.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Decodes into words, each holding one pixel's straight 8-bit R, G, B and A bytes in that
// order; false on any error. Kept free of C++ objects with destructors between setjmp and
// the calls that may jump.
bool decodePNGRows(PNGSource* src, std::vector<uint32_t>& words, std::vector<png_bytep>& rows,
                   png_uint_32& width, png_uint_32& height)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, src, readFromSource);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (!sizeAcceptable(width, height))
        png_error(png, "size");
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);  // palette to RGB, low bit depths to 8, tRNS to alpha
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "layout");
    words.resize(size_t(width) * size_t(height));
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(words.data() + size_t(y) * size_t(width));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

namespace {

bool decodePNG(ByteSource& bytes, CImagePixels& out)
{
    out = CImagePixels();
    uint8_t signature[8];
    if (!bytes.read(0, 8, signature) || png_sig_cmp(signature, 0, 8) != 0)
        return false;
    PNGSource src{&bytes, 0};
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    // The rows are decoded straight into the picture's words (4 bytes a pixel either way)
    // and each word then rearranged where it stands: no second copy of a large picture.
    if (!decodePNGRows(&src, out.words, rows, width, height)) {
        out = CImagePixels();
        return false;
    }
    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    for (uint32_t& word : out.words) {
        uint8_t p[4];
        std::memcpy(p, &word, 4);
        word = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return true;
}

// The BMP fields this reader uses lie within the first 70 bytes (the 14-byte file header,
// the 40-byte info header and up to four channel masks).
constexpr size_t kBMPHead = 70;
// The most the BMP reader reads at once.
constexpr uint64_t kBMPPiece = uint64_t(1) << 20;

bool decodeBMP(ByteSource& bytes, CImagePixels& out)
{
    out = CImagePixels();
    const uint64_t size = bytes.size();
    uint8_t data[kBMPHead] = {};
    if (size < 14 + 12 || !bytes.read(0, size_t(std::min<uint64_t>(size, kBMPHead)), data) || data[0] != 'B' ||
        data[1] != 'M')
        return false;
    const uint32_t pixelOffset = readLE32(data + 10);
    const uint32_t headerSize = readLE32(data + 14);
    if (headerSize < 40 || uint64_t(14) + headerSize > size)
        return false;  // the old 12-byte core header is not read
    const int32_t width = static_cast<int32_t>(readLE32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(readLE32(data + 22));
    const uint16_t planes = readLE16(data + 26);
    const uint16_t bits = readLE16(data + 28);
    const uint32_t compression = readLE32(data + 30);
    uint32_t colorsUsed = readLE32(data + 46);
    if (planes != 1 || rawHeight == INT32_MIN)
        return false;
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (!sizeAcceptable(width, height))
        return false;

    // Channel masks: BI_RGB defaults, or BI_BITFIELDS masks after the 40-byte header
    // (inside a larger header, or following it).
    uint32_t rMask = 0x00ff0000, gMask = 0x0000ff00, bMask = 0x000000ff, aMask = 0;
    if (compression == 3 || compression == 6) {
        if (bits != 32 && bits != 16)
            return false;
        const uint32_t maskBytes = compression == 6 ? 16 : 12;
        if (uint64_t(14) + 40 + maskBytes > size)
            return false;
        rMask = readLE32(data + 54);
        gMask = readLE32(data + 58);
        bMask = readLE32(data + 62);
        aMask = (compression == 6 || headerSize >= 56) ? readLE32(data + 66) : 0;
    } else if (compression != 0) {
        return false;  // run-length and embedded formats are not read
    } else if (bits == 32) {
        aMask = 0;  // BI_RGB: the fourth byte is unused
    }
    if (bits != 8 && bits != 24 && bits != 32 && !(bits == 16 && (compression == 3 || compression == 6)))
        return false;

    std::vector<uint32_t> palette;
    if (bits == 8) {
        if (colorsUsed == 0)
            colorsUsed = 256;
        if (colorsUsed > 256)
            return false;
        const uint64_t paletteAt = uint64_t(14) + headerSize;
        uint8_t entries[256 * 4];
        if (!bytes.read(paletteAt, size_t(colorsUsed) * 4, entries))
            return false;
        for (uint32_t i = 0; i < colorsUsed; ++i) {
            const uint8_t* p = entries + i * 4;
            palette.push_back(0xff000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
        }
    }

    const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (pixelOffset < 14 + headerSize || uint64_t(pixelOffset) + rowBytes * uint64_t(height) > size)
        return false;  // the file lacks the rows its header announces

    out.width = width;
    out.height = static_cast<int32_t>(height);
    out.words.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // The rows are read as many at a time as fit a piece of kBMPPiece bytes (a row at the
    // least): a large film strip takes a few reads, not one a row.
    const int64_t rowsPerPiece = std::max<int64_t>(1, int64_t(kBMPPiece / rowBytes));
    std::vector<uint8_t> piece(static_cast<size_t>(rowBytes * uint64_t(std::min(rowsPerPiece, height))));
    for (int64_t row = 0; row < height; ++row) {
        const int64_t inPiece = row % rowsPerPiece;
        if (inPiece == 0) {
            const int64_t rows = std::min(rowsPerPiece, height - row);
            if (!bytes.read(pixelOffset + rowBytes * uint64_t(row), size_t(rowBytes * uint64_t(rows)), piece.data())) {
                out = CImagePixels();
                return false;
            }
        }
        const uint8_t* src = piece.data() + size_t(rowBytes * uint64_t(inPiece));
        const int64_t y = topDown ? row : height - 1 - row;
        uint32_t* dst = out.words.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t word;
            if (bits == 8) {
                const uint8_t index = src[x];
                word = index < palette.size() ? palette[index] : 0xff000000u;
            } else if (bits == 24) {
                const uint8_t* p = src + x * 3;
                word = 0xff000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            } else {
                const uint32_t v = bits == 32 ? readLE32(src + x * 4) : readLE16(src + x * 2);
                word = (maskedChannel(v, aMask, 255) << 24) | (maskedChannel(v, rMask, 0) << 16) |
                       (maskedChannel(v, gMask, 0) << 8) | maskedChannel(v, bMask, 0);
            }
            dst[x] = word;
        }
    }
    return true;
}

bool decodeFrom(ByteSource& bytes, CImagePixels& out)
{
    uint8_t magic[2];
    if (bytes.read(0, 2, magic) && magic[0] == 'B' && magic[1] == 'M')
        return decodeBMP(bytes, out);
    return decodePNG(bytes, out);
}

}  // namespace

bool decodePNGImage(const uint8_t* data, size_t size, CImagePixels& out)
{
    MemorySource bytes(data, data ? size : 0);
    return decodePNG(bytes, out);
}

bool decodeBMPImage(const uint8_t* data, size_t size, CImagePixels& out)
{
    MemorySource bytes(data, data ? size : 0);
    return decodeBMP(bytes, out);
}

bool decodeImage(const uint8_t* data, size_t size, CImagePixels& out)
{
    MemorySource bytes(data, data ? size : 0);
    return decodeFrom(bytes, out);
}

namespace {

uint32_t readBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The picture's size from its header (PNG IHDR, BMP info header); false when the first
// bytes are neither.
bool headerSize(const uint8_t* head, size_t n, int64_t* width, int64_t* height)
{
    if (n >= 24 && png_sig_cmp(head, 0, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
        *width = readBE32(head + 16);
        *height = readBE32(head + 20);
        return true;
    }
    if (n >= 26 && head[0] == 'B' && head[1] == 'M') {
        *width = int32_t(readLE32(head + 18));
        const int64_t h = int32_t(readLE32(head + 22));
        *height = h < 0 ? -h : h;
        return true;
    }
    return false;
}

bool refuse(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
    return false;
}

}  // namespace

bool readImageFile(const std::string& path, CImagePixels& out, int32_t maxWidth, int32_t maxHeight, std::string* why)
{
    out = CImagePixels();
    if (why)
        why->clear();
    // Not blocking: opening a fifo for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(why, errno == ENOENT ? "" : std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(why, "not a regular file");
    const int64_t limitW = std::min<int64_t>(maxWidth, kMaxImageSide);
    const int64_t limitH = std::min<int64_t>(maxHeight, kMaxImageSide);
    // The most a file of such a picture needs: stored rows twice over, and room for its
    // other chunks.
    const int64_t maxBytes = std::min<int64_t>(int64_t(1) << 30, 2 * (limitW * 4 + 1) * limitH + (int64_t(1) << 20));
    if (st.st_size <= 0)
        return refuse(why, "empty");
    if (st.st_size > maxBytes)
        return refuse(why, std::to_string(st.st_size) + " bytes, more than a picture of " + std::to_string(limitW) +
                               " x " + std::to_string(limitH) + " pixels needs");
    // The file is decoded as it is read, a piece at a time: its header first, whose size is
    // checked before anything else is read.
    FileSource bytes(fd, uint64_t(st.st_size));
    uint8_t head[26];
    const size_t headBytes = size_t(std::min<int64_t>(st.st_size, int64_t(sizeof head)));
    if (!bytes.read(0, headBytes, head))
        return refuse(why, "shorter than its size");
    int64_t width = 0, height = 0;
    if (headerSize(head, headBytes, &width, &height) && (width > limitW || height > limitH))
        return refuse(why, std::to_string(width) + " x " + std::to_string(height) + " pixels, larger than the " +
                               std::to_string(limitW) + " x " + std::to_string(limitH) + " it may have");
    if (!decodeFrom(bytes, out))
        return refuse(why, "not a PNG or BMP picture that can be read");
    // A file written while it was read would give a mix of old and new rows: it is refused.
    // Every write through the file stamps its change time, and a truncation its size.
    // Reading the stamp above marks it as seen, and Linux since 6.13 then stamps the next
    // change on its fine clock on the file systems that support it (ext4, XFS, Btrfs,
    // tmpfs), so that no such write after the first look goes unseen there; elsewhere a
    // write within one clock tick of the file's previous change can. Stores through a shared
    // mapping are another matter: the system stamps the file at most when a page of it is
    // first stored to after its last write-back, so stores to a page written before the first
    // look leave no stamp and are taken as they come. What a writer left half-written before
    // the first look is the file's content and is taken as it stands.
    struct stat after;
    if (fstat(fd, &after) != 0 || after.st_size != st.st_size || after.st_ino != st.st_ino ||
        after.st_dev != st.st_dev || after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != st.st_mtim.tv_nsec || after.st_ctim.tv_sec != st.st_ctim.tv_sec ||
        after.st_ctim.tv_nsec != st.st_ctim.tv_nsec) {
        out = CImagePixels();
        return refuse(why, "changed while it was read");
    }
    return true;
}

bool writePNGImage(const std::string& path, const uint32_t* words, int32_t width, int32_t height,
                   int32_t stride, bool withAlpha)
{
    if (!words || width <= 0 || height <= 0 || stride < width)
        return false;
    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * channels);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t w = words[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
            uint8_t* p = &bytes[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * channels];
            p[0] = uint8_t(w >> 16);
            p[1] = uint8_t(w >> 8);
            p[2] = uint8_t(w);
            if (withAlpha)
                p[3] = uint8_t(w >> 24);
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}
