/*
 * Turns numbers, bit fields and strings into little-endian words and moves them straight to or
 * from a file. Number writers go through putWord() and encodeLE(), number readers through
 * takeWord() and decodeLE(), while raw blocks bypass the byte conversion. Problems do not
 * interrupt a sequence of calls: they set the flag failed, which nothing here clears, so a caller
 * can check once at the end. A written file needs close() or destruction as its last step, because
 * only then does its size word get a value.
 */
#include "QLLib/foundation/QLStreamChunk.h"

#include <cstring>

namespace {

// Shifts make the stored order independent of the processor: 0x01020304 becomes the bytes 04 03 02
// 01.
inline void encodeLE(unsigned char* b, uint32_t v)
{
    b[0] = static_cast<unsigned char>(v & 0xFFu);
    b[1] = static_cast<unsigned char>((v >> 8) & 0xFFu);
    b[2] = static_cast<unsigned char>((v >> 16) & 0xFFu);
    b[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t decodeLE(const unsigned char* b)
{
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

inline bool usablePath(const char* path) { return path && std::strlen(path) >= 2; }

}  // namespace

QLStreamChunk::QLStreamChunk() { countOnly = 0; }

// Must run before the member file is destroyed, since that object's own close would put the file
// in place with its size word unpatched.
QLStreamChunk::~QLStreamChunk() { close(); }

void QLStreamChunk::openWrite(const char* path)
{
    // Finishes an earlier file with its size word patched; file.openForWrite() would also close
    // it, but without the patch.
    close();
    if (!usablePath(path))
        return;
    if (file.openForWrite(path)) {
        writeHeader(false);
        writeMode = 1;
    }
}

void QLStreamChunk::openRead(const char* path)
{
    close();
    if (!usablePath(path))
        return;
    if (file.openForRead(path))
        readHeader();
}

bool QLStreamChunk::close()
{
    if (!file.isOpen())
        return false;
    if (writeMode) {
        writeMode = 0;
        // getSize() reports the current position, so it has to be taken before rewind(), which
        // would turn it into 0. With writes only appending, the position is the length: 40 bytes
        // give 10 words.
        uint32_t words = static_cast<uint32_t>(file.getSize()) / 4u;
        file.rewind();
        unsigned char b[4];
        encodeLE(b, words);
        // The result needs no check here, because the file object remembers a failed write and its
        // close() then returns false.
        file.write(b, 4);
        return file.close();
    }
    file.close();
    return false;
}

bool QLStreamChunk::putWord(uint32_t v)
{
    if (!file.isOpen() || !file.isWriting()) {
        failed = 1;
        return false;
    }
    unsigned char b[4];
    encodeLE(b, v);
    if (!file.write(b, 4)) {
        failed = 1;
        return false;
    }
    return true;
}

uint32_t QLStreamChunk::takeWord()
{
    unsigned char b[4];
    if (!file.isOpen() || !file.read(b, 4)) {
        failed = 1;
        return 0;
    }
    return decodeLE(b);
}

void QLStreamChunk::addFloat(float v)
{
    uint32_t u;
    // Copies the bit pattern rather than converting the value: 1.0f travels as the word
    // 0x3F800000.
    std::memcpy(&u, &v, sizeof u);
    putWord(u);
}

float QLStreamChunk::getFloat()
{
    uint32_t u = takeWord();
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

void QLStreamChunk::getFloat(float& v) { v = getFloat(); }

QLBitfield128 QLStreamChunk::get128Bit()
{
    QLBitfield128 b;
    for (uint32_t& w : b.words)
        w = takeWord();
    return b;
}

void QLStreamChunk::get128Bit(QLBitfield128& b) { b = get128Bit(); }

void QLStreamChunk::addInt(int v) { putWord(static_cast<uint32_t>(v)); }

int QLStreamChunk::getInt() { return static_cast<int>(takeWord()); }

void QLStreamChunk::getInt(int& v) { v = getInt(); }

void QLStreamChunk::writeBytes(const void* src, unsigned n)
{
    if (n == 0)
        return;
    // file.write() takes an int, so a larger n would turn negative in the cast.
    if (!file.isOpen() || !file.isWriting() || n > 0x7FFFFFFFu || !file.write(src, static_cast<int>(n)))
        failed = 1;
}

void QLStreamChunk::readNextBytes(char* dst, unsigned n)
{
    if (n == 0 || !dst)
        return;
    size_t got = 0;
    // Reads through the raw FILE because the partial count is needed, which file.read() does not
    // report. With 10 bytes wanted and 6 left, 6 are delivered, 4 are zeroed and failed is set.
    if (file.isOpen() && !file.isWriting())
        got = std::fread(dst, 1, n, file.file);
    if (got < n) {
        std::memset(dst + got, 0, n - got);
        failed = 1;
    }
}

void QLStreamChunk::addString(const char* src, int n) { writeBytes(src, n > 0 ? static_cast<unsigned>(n) : 0u); }

void QLStreamChunk::getString(char* dst, int n) { readNextBytes(dst, n > 0 ? static_cast<unsigned>(n) : 0u); }

void QLStreamChunk::addString(const char* s)
{
    size_t len = s ? std::strlen(s) : 0;
    if (len > 0x7FFFFFF0u) {  // not representable in a length word
        failed = 1;
        return;
    }
    // An empty or null text is just a zero length word, and getString() returns null for both.
    if (!putWord(static_cast<uint32_t>(len)) || len == 0)
        return;
    writeBytes(s, static_cast<unsigned>(len));
    static const unsigned char zeros[4] = {0, 0, 0, 0};
    // Fills up to a whole word so that the next item starts on a word boundary: length 5 gets 3
    // zeros, length 8 gets none thanks to the outer modulo.
    size_t pad = (4u - len % 4u) % 4u;
    if (pad)
        writeBytes(zeros, static_cast<unsigned>(pad));
}

char* QLStreamChunk::getString()
{
    int len = getInt();
    if (len == 0)
        return nullptr;
    long padded = (static_cast<long>(len) + 3) / 4 * 4;
    // Checked before allocating, so a damaged length word cannot request a huge buffer.
    if (len < 0 || padded > 0x7FFFFFFFL || padded > file.remaining()) {
        failed = 1;
        file.skipToEnd();
        return nullptr;
    }
    // The extra byte holds the terminator when the length is already a multiple of 4. The caller
    // owns the array and releases it with delete[].
    char* text = new char[static_cast<size_t>(padded) + 1];
    if (!file.read(text, static_cast<int>(padded))) {
        delete[] text;
        failed = 1;
        return nullptr;
    }
    text[len] = 0;
    return text;
}

void QLStreamChunk::getString(std::string& s)
{
    char* text = getString();
    // On null, s keeps its previous content, so an empty stored text does not clear it.
    if (text) {
        s.assign(text);
        delete[] text;
    }
}

int QLStreamChunk::readNext4Bytes()
{
    unsigned char b[4] = {0, 0, 0, 0};
    if (!file.isOpen() || !file.read(b, 4))
        failed = 1;
    int v;
    std::memcpy(&v, b, sizeof v);
    return v;
}
