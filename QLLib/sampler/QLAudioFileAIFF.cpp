/*
 * Walks the chunks of an AIFF or AIFC file up to the sample chunk and fills the fields of the base
 * class that getData() works from: format, dataOffset, dataBytes and frames. COMM has to be met
 * before SSND, since its channel count and bit depth say how large the samples are. For writing, a
 * complete header is built from a frame count known in advance, and the stream is left right
 * behind it, where setData() appends the samples.
 */
#include "QLLib/sampler/QLAudioFileAIFF.h"

#include <cstdint>
#include <cstring>

namespace {

inline uint32_t be32(const unsigned char* p)
{
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}
inline uint16_t be16(const unsigned char* p) { return (uint16_t)(p[0] << 8 | p[1]); }

}  // namespace

QLAudioFileAIFF::QLAudioFileAIFF()
{
    // These two values steer the base class: kind 2 makes its 8-bit converters read signed bytes,
    // and littleEndian 0 makes both the converters and put16Bit()/put32Bit() work big-endian.
    fileKind = 2;
    littleEndian = 0;
}

unsigned int QLAudioFileAIFF::openFile(const char* path)
{
    if (!open(path, false))
        return 0;
    writing = 0;
    return readHeader();
}

unsigned int QLAudioFileAIFF::readHeader()
{
    if (!file)
        return 0;
    unsigned char head[12];
    if (!seekTo(0) || !readExactly(head, sizeof head))
        return refuse();
    const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
    bool float32 = false, float64 = false;
    int64_t offset = 12;
    for (;;) {
        unsigned char ch[8];
        if (!seekTo(offset) || !readExactly(ch, sizeof ch))
            return refuse();
        const uint32_t size = be32(ch + 4);
        if (std::memcmp(ch, "COMM", 4) == 0) {
            unsigned char c[18];
            // A COMM that ends early keeps what it had (the file fails further on).
            const size_t got = std::fread(c, 1, sizeof c, file);
            // The part that was not read is zeroed, so the fields below are decoded from defined
            // bytes.
            if (got < sizeof c)
                std::memset(c + got, 0, sizeof c - got);
            channels = be16(c);
            frames = be32(c + 2);
            bits = be16(c + 6);
            sampleRate = decodeSamplerate(c + 8);
            if (aifc && size > 18) {
                unsigned char comp[4];
                if (!readExactly(comp, 4))
                    return refuse();
                if (std::memcmp(comp, "fl32", 4) == 0)
                    float32 = true;
                else if (std::memcmp(comp, "fl64", 4) == 0)
                    float64 = true;
                else
                    return refuse();
            }
        } else if (std::memcmp(ch, "SSND", 4) == 0) {
            unsigned char words[8];
            if (!readExactly(words, sizeof words))
                return refuse();
            // On a new object channels is 0 until a COMM was read, so an SSND that comes first is
            // refused here. A size below 8 would make the subtraction below wrap.
            if (channels > 2 || channels == 0 || size < 8)
                return refuse();
            // A chunk that runs past the end of the file (a cut or damaged file) holds
            // only the bytes present, and the frames are those that fit into them.
            uint64_t body = (uint64_t)size - 8u;
            const int64_t length = fileSize();
            // The samples' area starts 16 bytes into the chunk: 8 for tag and size, 8 for the two
            // words. An unknown file size (-1) ends up as 0 bytes present.
            int64_t present = length - (offset + 16);
            if (present < 0)
                present = 0;
            if (body > (uint64_t)present) {
                body = (uint64_t)present;
                const uint64_t frameBytes = (uint64_t)channels * bits / 8u;
                // The count is lowered, never raised: 1000 stereo 16-bit frames with 2000 bytes
                // present become 2000 / 4 = 500.
                if (frameBytes > 0 && (uint64_t)frames > body / frameBytes)
                    frames = (uint32_t)(body / frameBytes);
            }
            const uint64_t n = (uint64_t)channels * frames * bits / 8u;
            // The samples must fit into the chunk (after its two words) and a 32-bit size.
            if (n > body || n > (uint64_t)INT32_MAX)
                return refuse();
            // Counted back from the end of the body, so a gap ahead of the samples is passed over:
            // offset 38, body 1008 and n 1000 give 38 + 16 + 8 = 62.
            const int64_t start = offset + 16 + (int64_t)body - (int64_t)n;
            if (start > INT32_MAX)
                return refuse();
            const bool mono = channels == 1;
            switch (bits) {
            case 8: format = mono ? kMono8 : kStereo8; break;
            case 16: format = mono ? kMono16 : kStereo16; break;
            case 24: format = mono ? kMono24 : kStereo24; break;
            case 32:
                format = float32 ? (mono ? kMono32Float : kStereo32Float) : (mono ? kMono32 : kStereo32);
                break;
            case 64:
                format = float64 ? (mono ? kMono64Float : kStereo64Float) : (mono ? kMono64 : kStereo64);
                break;
            default:
                return refuse();
            }
            dataOffset = (int32_t)start;
            dataBytes = (int32_t)n;
            return frames;
        }
        // Chunks are padded to an even length and the size leaves the pad byte out: size 5
        // advances by 8 + 5 + 1 = 14. Each step is at least 8, so the walk ends at SSND or at a
        // failed read.
        offset += 8 + (int64_t)size + (size & 1u);
        if (offset > INT32_MAX)
            return refuse();
    }
}

int QLAudioFileAIFF::writeFile(const char* path, unsigned int count, unsigned int rate, unsigned int third)
{
    if (!open(path, true))
        return 0;
    writing = 1;
    return writeHeader(count, rate, third);
}

int QLAudioFileAIFF::writeHeader(unsigned int count, unsigned int rate, unsigned int)
{
    if (!file)
        return 0;
    if (!seekTo(0)) {
        close();
        return 0;
    }
    unsigned char h[54];
    putTag((char*)h, "FORM");
    // 46 is what follows this field besides samples: 4 for "AIFF", 26 for the COMM chunk and 16
    // for the SSND head. With 1000 frames the field holds 4046.
    put32Bit(h + 4, (int)(46u + 4u * count));
    putTag((char*)h + 8, "AIFF");
    putTag((char*)h + 12, "COMM");
    put32Bit(h + 16, 18);
    put16Bit(h + 20, 2);
    put32Bit(h + 22, (int)count);
    put16Bit(h + 26, 16);
    // encodeSamplerate() sets just the leading bytes, so the rest of the ten must be zero
    // beforehand.
    std::memset(h + 28, 0, 10);
    encodeSamplerate(rate, h + 28);
    putTag((char*)h + 38, "SSND");
    put32Bit(h + 42, (int)(8u + 4u * count));
    put32Bit(h + 46, 0);
    put32Bit(h + 50, 0);
    static const int kPieces[][2] = {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 2}, {22, 4},
                                     {26, 2}, {28, 10}, {38, 4}, {42, 4}, {46, 4}, {50, 4}};
    for (const auto& piece : kPieces)
        if (!writeExactly(h + piece[0], (size_t)piece[1])) {
            close();
            return 0;
        }
    return 1;
}

void QLAudioFileAIFF::encodeSamplerate(unsigned int rate, unsigned char* out)
{
    if (rate <= 1) {
        out[0] = 0x3F;
        out[1] = 0xFF;
        out[2] = 0x80;
        return;
    }
    out[0] = 0x40;
    if (rate >= (1u << 30)) {
        out[1] = 0x1D;
        return;
    }
    int p = 31;
    while (!(rate & (1u << p)))
        --p;
    // The biased exponent is 0x3FFF + p, which equals 0x4000 + (p - 1), hence the fixed 0x40 in
    // front. For 44100 p is 15, this byte is 0x0E and the mantissa starts AC 44.
    out[1] = (unsigned char)(p - 1);
    const uint32_t m = rate << (31 - p);
    out[2] = (unsigned char)(m >> 24);
    out[3] = (unsigned char)(m >> 16);
    out[4] = (unsigned char)(m >> 8);
    out[5] = (unsigned char)m;
}

unsigned int QLAudioFileAIFF::decodeSamplerate(const unsigned char* in)
{
    if (in[0] != 0x40 || in[1] > 28)
        return 0;
    const uint32_t top = (uint32_t)in[2] << 23 | (uint32_t)in[3] << 15 | (uint32_t)in[4] << 7 | (uint32_t)(in[5] >> 1);
    // top holds the upper 31 mantissa bits, and the check above keeps the shift between 1 and 29.
    // For 44100 it is 0x56220000 >> 15 = 44100; a fraction is cut off.
    return top >> (29 - in[1]);
}
