/*
 * Encodes and decodes 32-bit words at a moving position in one buffer. Typed adds end in storeWord
 * and typed gets in fetchWord, while byte runs and string text are copied directly. Saving runs
 * writeHeader and the object's words to count, then allocate, then the same two steps to store;
 * loading runs attach and then readHeader. The bounds checks rest on heldWords, and failed stays
 * set once raised, through allocate and attach too, so one check after the last word covers the
 * whole pass.
 */
#include "QLLib/foundation/QLChunk.h"

#include <cstring>
#include <utility>

#include "QLLib/foundation/QLLIB.h"

namespace {

// Words are encoded byte by byte so the stored layout is little-endian on any processor.
inline void putWordLE(uint32_t* w, uint32_t v)
{
    // The lowest byte goes first: 0x0193A7DA is stored as DA A7 93 01.
    unsigned char* b = reinterpret_cast<unsigned char*>(w);
    b[0] = static_cast<unsigned char>(v & 0xFFu);
    b[1] = static_cast<unsigned char>((v >> 8) & 0xFFu);
    b[2] = static_cast<unsigned char>((v >> 16) & 0xFFu);
    b[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t getWordLE(const uint32_t* w)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(w);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

inline uint32_t floatBits(float v)
{
    uint32_t u;
    // Copying the bytes keeps the exact bit pattern and avoids the undefined behaviour of reading
    // a float through an integer pointer.
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline float bitsFloat(uint32_t u)
{
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Words needed for n bytes of string text.
inline uint64_t paddedWords(uint64_t n) { return (n + 3u) / 4u; }

}  // namespace

QLChunk::QLChunk() = default;

QLChunk::~QLChunk() { freeData(); }

// The member defaults have already set data to null here, so the freeData() inside the assignment
// has nothing to free.
QLChunk::QLChunk(QLChunk&& other) noexcept { *this = std::move(other); }

QLChunk& QLChunk::operator=(QLChunk&& other) noexcept
{
    if (this != &other) {
        freeData();
        formatId = other.formatId;
        chunkVersion = other.chunkVersion;
        tempo = other.tempo;
        sampleRate = other.sampleRate;
        data = other.data;
        position = other.position;
        size = other.size;
        countOnly = other.countOnly;
        dataAttached = other.dataAttached;
        heldWords = other.heldWords;
        failed = other.failed;
        // The source must give up the pointer, or both destructors would free the same buffer; its
        // position and size stay as they were.
        other.data = nullptr;
        other.heldWords = 0;
        other.dataAttached = 0;
    }
    return *this;
}

void QLChunk::freeData()
{
    delete[] data;
    data = nullptr;
    heldWords = 0;
}

// Reads move the position even past the end, so the comparison keeps the unsigned subtraction from
// wrapping.
uint32_t QLChunk::wordsLeft() const { return position < heldWords ? heldWords - position : 0u; }

bool QLChunk::storeWord(uint32_t v)
{
    // The position is left to the caller, which advances it whether or not the store succeeded.
    if (data && position < heldWords) {
        putWordLE(data + position, v);
        return true;
    }
    failed = 1;
    return false;
}

uint32_t QLChunk::fetchWord()
{
    uint32_t v = 0;
    if (data && position < heldWords)
        v = getWordLE(data + position);
    else
        failed = 1;
    ++position;
    return v;
}

void QLChunk::addFloat(float v)
{
    if (!countOnly)
        storeWord(floatBits(v));
    ++position;
}

float QLChunk::getFloat() { return bitsFloat(fetchWord()); }

void QLChunk::getFloat(float& v) { v = getFloat(); }

void QLChunk::stepBack() { --position; }

void QLChunk::add128Bit(QLBitfield128 b)
{
    for (uint32_t w : b.words)
        addInt(static_cast<int>(w));
}

QLBitfield128 QLChunk::get128Bit()
{
    QLBitfield128 b;
    for (uint32_t& w : b.words)
        w = fetchWord();
    return b;
}

void QLChunk::get128Bit(QLBitfield128& b) { b = get128Bit(); }

void QLChunk::addInt(int v)
{
    if (!countOnly)
        storeWord(static_cast<uint32_t>(v));
    ++position;
}

int QLChunk::getInt() { return static_cast<int>(fetchWord()); }

void QLChunk::getInt(int& v) { v = getInt(); }

void QLChunk::addVal(int v) { addInt(v); }
void QLChunk::addVal(unsigned v) { addInt(static_cast<int>(v)); }
void QLChunk::addVal(float v) { addFloat(v); }
void QLChunk::getVal(int& v) { getInt(v); }
void QLChunk::getVal(unsigned& v) { v = static_cast<unsigned>(getInt()); }
void QLChunk::getVal(float& v) { getFloat(v); }

void QLChunk::writeBytes(const void* src, unsigned n)
{
    if (!countOnly) {
        uint64_t room = static_cast<uint64_t>(wordsLeft()) * 4u;
        uint64_t copy = n < room ? n : room;
        if (copy > 0 && src)
            std::memcpy(reinterpret_cast<unsigned char*>(data + position), src, static_cast<size_t>(copy));
        if (copy < n)
            failed = 1;
    }
    position += n / 4u;
}

void QLChunk::readNextBytes(char* dst, unsigned n)
{
    uint64_t avail = static_cast<uint64_t>(wordsLeft()) * 4u;
    uint64_t copy = n < avail ? n : avail;
    if (dst) {
        if (copy > 0)
            std::memcpy(dst, reinterpret_cast<const unsigned char*>(data + position), static_cast<size_t>(copy));
        if (copy < n)
            std::memset(dst + copy, 0, static_cast<size_t>(n - copy));
    }
    if (copy < n)
        failed = 1;
    position += n / 4u;
}

void QLChunk::addString(const char* src, int n) { writeBytes(src, n > 0 ? static_cast<unsigned>(n) : 0u); }

void QLChunk::getString(char* dst, int n) { readNextBytes(dst, n > 0 ? static_cast<unsigned>(n) : 0u); }

void QLChunk::addString(const char* s)
{
    if (!s) {
        if (!countOnly)
            storeWord(0);
        ++position;
        return;
    }
    size_t len = std::strlen(s);
    if (!countOnly) {
        if (storeWord(static_cast<uint32_t>(len))) {
            // storeWord succeeded, so position is below heldWords and the subtraction cannot go
            // under 0. The text starts one word later because position still points at the length
            // word.
            uint64_t room = static_cast<uint64_t>(heldWords - position - 1u) * 4u;
            uint64_t copy = len < room ? len : room;
            if (copy > 0)
                std::memcpy(reinterpret_cast<unsigned char*>(data + position + 1), s, static_cast<size_t>(copy));
            if (copy < len)
                failed = 1;
        }
    }
    // Unused bytes of the last word are zero because allocate() cleared the buffer. For "Hello"
    // the length word is 5, the text takes (5 + 3) / 4 = 2 words and the position moves by 3.
    position += static_cast<uint32_t>(1u + paddedWords(len));
}

char* QLChunk::getString()
{
    int len = getInt();
    if (len == 0)
        return nullptr;
    // Comparing in words before allocating limits the new block to what the chunk really holds:
    // with 2 words left, a length of 8 passes and 9, needing 3 words, fails.
    if (len < 0 || paddedWords(static_cast<uint64_t>(len)) > wordsLeft()) {
        // A length the chunk cannot hold: the rest of the data is not trustworthy.
        failed = 1;
        if (position < heldWords)
            position = heldWords;
        return nullptr;
    }
    char* text = new char[static_cast<size_t>(len) + 1];
    std::memcpy(text, reinterpret_cast<const unsigned char*>(data + position), static_cast<size_t>(len));
    text[len] = 0;
    position += static_cast<uint32_t>(paddedWords(static_cast<uint64_t>(len)));
    return text;
}

void QLChunk::getString(std::string& s)
{
    char* text = getString();
    if (text) {
        s.assign(text);
        delete[] text;
    }
}

void QLChunk::allocate()
{
    freeData();
    if (position > 0) {
        data = new uint32_t[position]();
        heldWords = position;
    }
    dataAttached = 1;
    countOnly = 0;
}

void QLChunk::writeHeader(bool descriptionFollows)
{
    if (countOnly) {
        chunkVersion = QLLIB::getPresetVersion();
        position += kHeaderWords;
        return;
    }
    // After allocate() the position still holds the counted total, header included, which becomes
    // the size word. Rewinding and adding five words then leaves the position at word 5, where the
    // object's write() continues.
    uint32_t total = position;
    position = 0;
    addInt(static_cast<int>(total));
    addInt(QLLIB::getPresetVersion());
    addFloat(tempo);
    addFloat(sampleRate);
    addInt(static_cast<int>(descriptionFollows ? kChunkFileWithDescriptionId : kChunkFileId));
}

void QLChunk::readHeader()
{
    position = 0;
    size = static_cast<uint32_t>(getInt());
    chunkVersion = getInt();
    tempo = getFloat();
    sampleRate = getFloat();
    formatId = static_cast<uint32_t>(getInt());
}

void QLChunk::attach(uint32_t* words, uint32_t count)
{
    // Handing back the block already held must not free it before it is taken over.
    if (words != data)
        freeData();
    data = words;
    heldWords = words ? count : 0u;
    dataAttached = words ? 1 : 0;
    position = 0;
}

void QLChunk::detach()
{
    data = nullptr;
    heldWords = 0;
    dataAttached = 0;
}
