#pragma once
// Reading and writing picture files for the GUI kit: PNG through libpng (every colour
// type and bit depth, interlaced or not) and BMP through our own reader (24- and 32-bit,
// 8-bit with palette, rows bottom-up or top-down). Decoded pixels are words as in
// CDrawContext (alpha, red, green, blue, not premultiplied).
//
// Readers take bytes from outside: every size is checked against the data before use, and
// a file that lacks what its header announces is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CImagePixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> words;  // width * height, top row first
};

// Largest picture accepted by the readers (either side, and in pixels overall). Film strips
// stack their frames downwards: 129 frames of a 230-pixel dial reach 29670 pixels.
constexpr int32_t kMaxImageSide = 32768;
constexpr int64_t kMaxImagePixels = 16 * 1024 * 1024;

bool decodePNGImage(const uint8_t* data, size_t size, CImagePixels& out);
bool decodeBMPImage(const uint8_t* data, size_t size, CImagePixels& out);
// By content: PNG signature or "BM".
bool decodeImage(const uint8_t* data, size_t size, CImagePixels& out);
// Reads a picture file. Only a regular file is read (a fifo or device under a picture's
// name would wait or never end), and only one whose header gives at most maxWidth x
// maxHeight pixels: the size is checked before the file is read whole or decoded. A file
// written or truncated through the file (write, truncate and the like) while it is read is
// refused (see readImageFile's source for what is seen). Stores through a shared mapping of
// the file (mmap) are not seen: the system stamps them at most once a page between its
// write-backs, so a store to a page already written before the read began is taken, and the
// picture may mix old and new pixels. On a refusal *why, when given, says why ("" for a
// file that is not there).
bool readImageFile(const std::string& path, CImagePixels& out, int32_t maxWidth = kMaxImageSide,
                   int32_t maxHeight = kMaxImageSide, std::string* why = nullptr);

// Called before each read a picture file's reader makes of the file, with the piece's
// offset and length (tests count the reads, or change the file there); null in use.
extern void (*gImageFileReadHook)(uint64_t at, size_t n);

// Writes rows of `stride` words; with alpha the PNG is RGBA, otherwise RGB.
bool writePNGImage(const std::string& path, const uint32_t* words, int32_t width, int32_t height,
                   int32_t stride, bool withAlpha);
