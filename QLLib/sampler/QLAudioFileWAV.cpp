/*
 * Reads a WAVE header by walking its chunks, and writes a fixed 44-byte one. The walk ends at the
 * first "data" chunk, after which the kept "fmt " bytes are turned into one of the base class's
 * format codes, with the bytes per frame as the main key. getData() and setData() of the base
 * class then handle the samples, relying on the fields set here and on the stream position the
 * writer leaves.
 */
#include "QLLib/sampler/QLAudioFileWAV.h"

#include <cstdint>
#include <cstring>

namespace {

inline uint32_t le32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

}  // namespace

QLAudioFileWAV::QLAudioFileWAV()
{
    // Kind 1 makes the base class treat 8-bit samples as unsigned around 128.
    fileKind = 1;
    littleEndian = 1;
}

unsigned int QLAudioFileWAV::openFile(const char* path)
{
    if (!open(path, false))
        return 0;
    writing = 0;
    return readHeader();
}

unsigned int QLAudioFileWAV::readHeader()
{
    if (!file)
        return 0;
    unsigned char head[12];
    if (!seekTo(0) || !readExactly(head, sizeof head))
        return refuse();
    const int64_t length = fileSize();
    unsigned char fmt[16];
    bool haveFormat = false;
    // 64-bit offsets: a chunk size cannot carry the walk backwards or wrap it.
    int64_t offset = 12;
    for (;;) {
        unsigned char ch[8];
        if (!seekTo(offset) || !readExactly(ch, sizeof ch))
            return refuse();
        const uint32_t size = le32(ch + 4);
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            // The first 16 bytes hold the fields used here; a longer chunk is skipped over by its
            // size further down.
            if (!readExactly(fmt, sizeof fmt))
                return refuse();
            haveFormat = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            // Sample data before any format: nothing says how to read it.
            if (!haveFormat)
                return refuse();
            // offset can be as large as INT32_MAX here, so adding 8 may leave the range of the
            // 32-bit field.
            dataOffset = (int32_t)(offset + 8 > INT32_MAX ? INT32_MAX : offset + 8);
            int64_t present = length - (offset + 8);
            if (present < 0)
                present = 0;
            if (present > INT32_MAX)
                present = INT32_MAX;
            // A size of 5000 with 3000 bytes present gives 3000. Sizes with the top bit set are
            // compared apart from the rest and take what is present.
            dataBytes = size >= 0x80000000u || (int64_t)size > present ? (int32_t)present : (int32_t)size;
            break;
        }
        offset += 8 + (int64_t)size + (size & 1u);
        if (offset > INT32_MAX)
            return refuse();
    }

    const uint16_t tag = le16(fmt);
    channels = le16(fmt + 2);
    if (channels > 2)
        return refuse();
    sampleRate = le32(fmt + 4);
    const uint16_t align = le16(fmt + 12);
    bits = le16(fmt + 14);
    const bool mono = channels == 1;
    int chosen = -1;  // -1: no row fits, the format stays as it was
    // Some frame sizes fit two layouts: 2 bytes are mono 16-bit or stereo 8-bit, told apart by the
    // channels. Where integer and float share a width, tag 1 means integer and tag 3 float.
    switch (align) {
    case 1: chosen = kMono8; break;
    case 2: chosen = mono ? kMono16 : kStereo8; break;
    case 3: chosen = kMono24; break;
    case 4:
        if (!mono)
            chosen = kStereo16;
        else if (tag == 1)
            chosen = kMono32;
        else if (tag == 3)
            chosen = kMono32Float;
        break;
    case 6: chosen = kStereo24; break;
    case 8:
        if (tag == 1)
            chosen = mono ? kMono64 : kStereo32;
        else if (tag == 3)
            chosen = mono ? kMono64Float : kStereo32Float;
        break;
    case 16:
        if (tag == 1)
            chosen = kStereo64;
        else if (tag == 3)
            chosen = kStereo64Float;
        break;
    default:
        // An align of 0 lands here too, which keeps the division below from dividing by zero.
        return refuse();
    }
    if (chosen >= 0)
        format = chosen;
    frames = (uint32_t)dataBytes / align;
    return format != kNoFormat ? frames : 0;
}

int QLAudioFileWAV::writeFile(const char* path, unsigned int count, unsigned int rate, unsigned int third)
{
    if (!open(path, true))
        return 0;
    writing = 1;
    return writeHeader(count, rate, third);
}

int QLAudioFileWAV::writeHeader(unsigned int count, unsigned int rate, unsigned int)
{
    if (!file)
        return 0;
    if (!seekTo(0)) {
        close();
        return 0;
    }
    unsigned char riff[12], fmtHead[8], body[16], dataHead[8];
    putTag((char*)riff, "RIFF");
    // 36 is "WAVE" (4), the format chunk (8 + 16) and the data head (8); 1000 frames give 4036
    // here and 4000 in the data size.
    put32Bit(riff + 4, (int)(36u + 4u * count));
    putTag((char*)riff + 8, "WAVE");
    putTag((char*)fmtHead, "fmt ");
    put32Bit(fmtHead + 4, 16);
    put16Bit(body, 1);
    put16Bit(body + 2, 2);
    put32Bit(body + 4, (int)rate);
    // Bytes per second, at 4 bytes a frame: 44100 gives 176400.
    put32Bit(body + 8, (int)(rate * 4u));
    put16Bit(body + 12, 4);
    put16Bit(body + 14, 16);
    putTag((char*)dataHead, "data");
    put32Bit(dataHead + 4, (int)(4u * count));
    // The pieces follow each other without gaps, so on success the stream stands at byte 44, where
    // the samples begin.
    if (!writeExactly(riff, 12) || !writeExactly(fmtHead, 8) || !writeExactly(body, 16) ||
        !writeExactly(dataHead, 4) || !writeExactly(dataHead + 4, 4)) {
        close();
        return 0;
    }
    return 1;
}
