/*
 * Moves samples between an open stream and a pair of float buffers, block by block, and supplies
 * the checked file operations that the header readers and writers build on. A derived class parses
 * its header into the shared fields first; getData() then seeks to dataOffset and picks a
 * converter by format. Each converter is the same frame loop combined with a small decoder for one
 * sample layout. The write side goes through the put functions, whose byte order follows
 * littleEndian, so headers and samples of one file agree.
 */
#include "QLLib/sampler/QLAudioFileBase.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>

namespace {

// An unsigned number of n bytes in the given byte order.
inline uint64_t assemble(const unsigned char* p, int n, bool littleEndian)
{
    // The first byte taken ends up highest, so little-endian input is walked from its end: 34 12
    // gives 0x1234.
    uint64_t v = 0;
    if (littleEndian)
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | p[i];
    else
        for (int i = 0; i < n; ++i)
            v = (v << 8) | p[i];
    return v;
}

// Two's complement of an n-byte number.
inline int64_t signedOf(uint64_t v, int n)
{
    // Eight bytes already fill an int64_t, and the subtraction below could overflow for negative
    // values of that width.
    if (n >= 8)
        return (int64_t)v;
    // Flipping the sign bit and subtracting its weight extends the sign without a branch: for two
    // bytes, 0xFFFE becomes 0x7FFE - 0x8000 = -2.
    const uint64_t sign = (uint64_t)1 << (8 * n - 1);
    return (int64_t)(v ^ sign) - (int64_t)sign;
}

inline short toSample16(float x)
{
    // NaN fails both range tests below, and converting it to an integer is undefined, so it is
    // taken out first.
    if (std::isnan(x))
        return 0;
    if (x > 1.0f)
        return 32767;
    if (x < -1.0f)
        return -32767;
    // The cast cuts towards zero: 0.5 gives 16383, and -1 gives -32767, so -32768 is not produced.
    return (short)(int)(x * 32767.0f);
}

}  // namespace

QLAudioFileBase::~QLAudioFileBase() { closeFile(); }

bool QLAudioFileBase::open(const char* path, bool write)
{
    if (!path)
        return false;
    FILE* f = std::fopen(path, write ? "wb" : "rb");
    if (!f)
        return false;
    // Set after fopen() succeeded, so a failed open leaves the previous stream and mode as they
    // were.
    file = f;
    writing = write ? 1 : 0;
    return true;
}

void QLAudioFileBase::close()
{
    if (file) {
        if (writing == 1)
            std::fflush(file);
        std::fclose(file);
    }
    // channels, sampleRate, format and dataBytes keep their last values; callers can tell a closed
    // file by the null stream and the frame count of 0.
    file = nullptr;
    dataOffset = 0;
    frames = 0;
    bits = 0;
}

void QLAudioFileBase::closeFile()
{
    if (file)
        close();
}

unsigned int QLAudioFileBase::refuse()
{
    close();
    return 0;
}

int64_t QLAudioFileBase::fileSize()
{
    // Asking the descriptor leaves the read position alone, so a header reader can call this in
    // the middle of its walk.
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0)
        return -1;
    return (int64_t)st.st_size;
}

bool QLAudioFileBase::seekTo(int64_t offset)
{
    // The null test here and in the two functions below lets callers chain these calls without
    // testing the stream themselves.
    return file && offset >= 0 && fseeko(file, (off_t)offset, SEEK_SET) == 0;
}

bool QLAudioFileBase::readExactly(void* dst, size_t n)
{
    // A short read counts as failure, though the stream has then moved on and part of dst may be
    // filled.
    return file && std::fread(dst, 1, n, file) == n;
}

bool QLAudioFileBase::writeExactly(const void* src, size_t n)
{
    return file && std::fwrite(src, 1, n, file) == n;
}

int QLAudioFileBase::frameBytes(int format)
{
    // Indexed by the format code, so its order must follow the enum: code 10, stereo 24-bit, gives
    // 6.
    static const int kBytes[15] = {0, 1, 2, 3, 4, 4, 8, 8, 2, 4, 6, 8, 8, 16, 16};
    return format >= 0 && format <= 14 ? kBytes[format] : 0;
}

// ---- reading ----

int QLAudioFileBase::getData(float** buffers)
{
    if (!file || !buffers || !buffers[0] || !buffers[1])
        return 0;
    // Each call starts again at the first sample, wherever the stream stood before.
    if (!seekTo(dataOffset))
        return 0;
    // 1024 is a multiple of 1, 2, 4, 8 and 16 but not of 3, while 972 is 324 x 3 and 162 x 6. No
    // frame is therefore split between two blocks, which the converters could not join again.
    const int bpf = frameBytes(format);
    // 3- and 6-byte frames go in blocks that hold whole frames of both.
    const int block = bpf == 3 || bpf == 6 ? kBlockBytes24 : kBlockBytes;
    // Never more frames than the caller's buffers hold, whatever the size field says.
    int64_t remaining = dataBytes > 0 ? dataBytes : 0;
    // Computed in 64 bits, as the frame count times up to 16 bytes can exceed an int.
    if (bpf > 0 && remaining > (int64_t)frames * bpf)
        remaining = (int64_t)frames * bpf;
    char buf[kBlockBytes];
    int position = 0;
    for (;;) {
        const int n = remaining >= block ? block : (int)remaining;
        // On a failed read the blocks converted so far stay in the caller's buffers. With no
        // sample bytes n is 0, nothing is read and the call still returns 1.
        if (n > 0 && !readExactly(buf, (size_t)n))
            return 0;
        switch (format) {
        case kMono8: readMono8Bit(buf, buffers, position, n); break;
        case kMono16: readMono16Bit(buf, buffers, position, n); break;
        case kMono24: readMono24Bit(buf, buffers, position, n); break;
        case kMono32: readMono32Bit(buf, buffers, position, n); break;
        case kMono32Float: readMono32BitFloat(buf, buffers, position, n); break;
        case kMono64: readMono64Bit(buf, buffers, position, n); break;
        case kMono64Float: readMono64BitFloat(buf, buffers, position, n); break;
        case kStereo8: readStereo8Bit(buf, buffers, position, n); break;
        case kStereo16: readStereo16Bit(buf, buffers, position, n); break;
        case kStereo24: readStereo24Bit(buf, buffers, position, n); break;
        case kStereo32: readStereo32Bit(buf, buffers, position, n); break;
        case kStereo32Float: readStereo32BitFloat(buf, buffers, position, n); break;
        case kStereo64: readStereo64Bit(buf, buffers, position, n); break;
        case kStereo64Float: readStereo64BitFloat(buf, buffers, position, n); break;
        default: break;
        }
        remaining -= n;
        // A short block is the last one; data that fills its blocks exactly ends by the second
        // test instead.
        if (n < block || remaining == 0)
            return 1;
    }
}

template <int Bytes, int Channels, typename Decode>
int QLAudioFileBase::convert(const char* src, float** buffers, int& position, int bytes, Decode decode)
{
    // Bytes behind the last whole frame are dropped: 7 bytes of 16-bit stereo give one frame.
    const int n = bytes / (Bytes * Channels);
    if (n <= 0)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    float* left = buffers[0];
    float* right = buffers[1];
    for (int k = 0; k < n; ++k, p += Bytes * Channels) {
        const float l = decode(p);
        left[position] = l;
        // Mono input is decoded once and stored on both sides. The index is the caller's variable,
        // so the next block continues where this one stopped.
        right[position] = Channels == 2 ? decode(p + Bytes) : l;
        ++position;
    }
    return n;
}

namespace {

template <int Bytes>
struct IntScale {
    bool littleEndian;
    float operator()(const unsigned char* p) const
    {
        const int64_t v = signedOf(assemble(p, Bytes, littleEndian), Bytes);
        if (Bytes == 8)
            return (float)((long double)v / 9223372036854775808.0L);
        // The divisor is 2^(bits - 1), so the most negative value gives exactly -1 and the largest
        // stays just below 1. A double holds integers of up to 32 bits exactly, which leaves the
        // cast to float as the one rounding step.
        return (float)((double)v / (double)((uint64_t)1 << (8 * Bytes - 1)));
    }
};

// 8-bit samples: WAV stores them unsigned around 128, AIFF signed; both scale by 1/256.
struct ByteScale {
    bool isUnsigned;
    float operator()(const unsigned char* p) const
    {
        // Both forms end in -128 to 127, so 8-bit samples reach from -0.5 to just under 0.5. A WAV
        // byte of 0 gives -128 / 256 = -0.5.
        const int v = isUnsigned ? (int)p[0] - 128 : (int)(signed char)p[0];
        return (float)v / 256.0f;
    }
};

struct Float32 {
    bool littleEndian;
    float operator()(const unsigned char* p) const
    {
        // assemble() has already put the bytes in order, so the bit pattern can be copied into a
        // float whatever the byte order of the machine. Values outside -1 to 1 are passed on
        // unclamped.
        const uint32_t u = (uint32_t)assemble(p, 4, littleEndian);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
};

struct Float64 {
    bool littleEndian;
    float operator()(const unsigned char* p) const
    {
        const uint64_t u = assemble(p, 8, littleEndian);
        double d;
        std::memcpy(&d, &u, 8);
        return (float)d;
    }
};

}  // namespace

// Single bytes have no byte order; what differs between the file kinds is their sign, so fileKind
// decides here while littleEndian decides for the wider formats below.
int QLAudioFileBase::readMono8Bit(char* s, float** b, int& pos, int n) { return convert<1, 1>(s, b, pos, n, ByteScale{fileKind == 1}); }
int QLAudioFileBase::readStereo8Bit(char* s, float** b, int& pos, int n) { return convert<1, 2>(s, b, pos, n, ByteScale{fileKind == 1}); }
int QLAudioFileBase::readMono16Bit(char* s, float** b, int& pos, int n) { return convert<2, 1>(s, b, pos, n, IntScale<2>{littleEndian != 0}); }
int QLAudioFileBase::readStereo16Bit(char* s, float** b, int& pos, int n) { return convert<2, 2>(s, b, pos, n, IntScale<2>{littleEndian != 0}); }
int QLAudioFileBase::readMono24Bit(char* s, float** b, int& pos, int n) { return convert<3, 1>(s, b, pos, n, IntScale<3>{littleEndian != 0}); }
int QLAudioFileBase::readStereo24Bit(char* s, float** b, int& pos, int n) { return convert<3, 2>(s, b, pos, n, IntScale<3>{littleEndian != 0}); }
int QLAudioFileBase::readMono32Bit(char* s, float** b, int& pos, int n) { return convert<4, 1>(s, b, pos, n, IntScale<4>{littleEndian != 0}); }
int QLAudioFileBase::readStereo32Bit(char* s, float** b, int& pos, int n) { return convert<4, 2>(s, b, pos, n, IntScale<4>{littleEndian != 0}); }
int QLAudioFileBase::readMono32BitFloat(char* s, float** b, int& pos, int n) { return convert<4, 1>(s, b, pos, n, Float32{littleEndian != 0}); }
int QLAudioFileBase::readStereo32BitFloat(char* s, float** b, int& pos, int n) { return convert<4, 2>(s, b, pos, n, Float32{littleEndian != 0}); }
int QLAudioFileBase::readMono64Bit(char* s, float** b, int& pos, int n) { return convert<8, 1>(s, b, pos, n, IntScale<8>{littleEndian != 0}); }
int QLAudioFileBase::readStereo64Bit(char* s, float** b, int& pos, int n) { return convert<8, 2>(s, b, pos, n, IntScale<8>{littleEndian != 0}); }
int QLAudioFileBase::readMono64BitFloat(char* s, float** b, int& pos, int n) { return convert<8, 1>(s, b, pos, n, Float64{littleEndian != 0}); }
int QLAudioFileBase::readStereo64BitFloat(char* s, float** b, int& pos, int n) { return convert<8, 2>(s, b, pos, n, Float64{littleEndian != 0}); }

// ---- writing ----

int QLAudioFileBase::setData(float** buffers, unsigned int count, bool closeAfter)
{
    // Nothing is positioned here: the samples go to wherever the stream stands, so the header must
    // have been written first.
    if (!file || !buffers || !buffers[0] || !buffers[1])
        return 0;
    unsigned char block[kBlockBytes];
    unsigned int done = 0;
    while (done < count) {
        // 256 frames of 4 bytes fill the 1024-byte block exactly; 600 frames go out as 256, 256
        // and 88.
        const unsigned int n = count - done < 256u ? count - done : 256u;
        for (unsigned int i = 0; i < n; ++i) {
            put16Bit(block + 4 * i, (unsigned short)toSample16(buffers[0][done + i]));
            put16Bit(block + 4 * i + 2, (unsigned short)toSample16(buffers[1][done + i]));
        }
        if (!writeExactly(block, 4u * n)) {
            close();
            return 0;
        }
        // Flushing per block hands finished blocks to the system before the next one is converted.
        std::fflush(file);
        done += n;
    }
    if (closeAfter)
        close();
    return 1;
}

void QLAudioFileBase::put8Bit(unsigned char* d, unsigned char v) { d[0] = v; }

void QLAudioFileBase::put16Bit(unsigned char* d, unsigned short v)
{
    if (littleEndian) {
        d[0] = (unsigned char)(v & 0xFF);
        d[1] = (unsigned char)(v >> 8);
    } else {
        d[0] = (unsigned char)(v >> 8);
        d[1] = (unsigned char)(v & 0xFF);
    }
}

void QLAudioFileBase::put32Bit(unsigned char* d, int value)
{
    const uint32_t v = (uint32_t)value;
    // Byte i carries bits 8i to 8i + 7 and goes to index i or, big-endian, to 3 - i: 46 is stored
    // as 00 00 00 2E.
    for (int i = 0; i < 4; ++i)
        d[littleEndian ? i : 3 - i] = (unsigned char)(v >> (8 * i));
}

void QLAudioFileBase::putTag(char* d, const char* tag)
{
    if (!d || !tag)
        return;
    // The terminating zero is not copied, so a four-letter tag does not touch the field behind it.
    for (; *tag; ++tag)
        *d++ = *tag;
}
