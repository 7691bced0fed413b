/*
 * Reads 16- and 24-bit WAV and AIFF files into left and right float buffers and writes 16-bit
 * stereo files of both kinds. openmode holds the state (0 closed, 1 reading, 2 writing) and format
 * the container (0 WAV, 1 AIFF). Opening for reading parses the header, sets readfunction and
 * leaves the stream at the first sample, from where readfloat() goes on. Opening for writing just
 * creates the file; writefloat() puts out header and samples together. Blocks pass through
 * blockbuffer, and reset() returns the object to its closed state.
 */
#include "QLLib/sampler/QLAudiofile.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Larger than the block sizes set below, 1024 and 972 bytes.
constexpr int kBufferBytes = 4096;

inline uint32_t le32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t be32(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}
inline uint16_t be16(const unsigned char* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// Whole hertz of an 80-bit extended number (0 for negative values, below 2 or from 2^30).
int extendedRate(const unsigned char* in)
{
    // A set sign bit changes the first byte, so negative numbers fail here. The bound on the
    // second byte keeps the shift below at 1 or more and the result under 2^30, which fits an int.
    if (in[0] != 0x40 || in[1] > 28)
        return 0;
    const uint32_t top = (uint32_t)in[2] << 23 | (uint32_t)in[3] << 15 | (uint32_t)in[4] << 7 | (uint32_t)(in[5] >> 1);
    return (int)(top >> (29 - in[1]));
}

// Float to 16 bits, clamped; NaN gives 0.
inline int16_t clampSample(float x)
{
    // Scaling comes first, so infinities are caught by the two limits below. NaN would pass both
    // comparisons and has no defined integer value.
    const float v = x * 32767.0f;
    if (std::isnan(v))
        return 0;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32767.0f)
        return -32767;
    return (int16_t)(int)v;
}

template <int Bytes, int Channels, bool Little>
void convertFrames(const void* src, float* left, float* right, int& position, int bytes)
{
    const int n = bytes / (Bytes * Channels);
    const unsigned char* p = static_cast<const unsigned char*>(src);
    // Both factors are powers of two, so scaling adds no rounding error.
    const float scale = Bytes == 2 ? 1.0f / 32768.0f : 1.0f / 8388608.0f;
    for (int k = 0; k < n; ++k) {
        float v[Channels];
        for (int c = 0; c < Channels; ++c, p += Bytes) {
            int32_t s;
            // The cast to int16_t brings in the sign: bytes 00 80 read as little-endian are
            // 0x8000, which becomes -32768.
            if (Bytes == 2)
                s = Little ? (int16_t)(p[0] | p[1] << 8) : (int16_t)(p[0] << 8 | p[1]);
            else {
                const uint32_t u = Little ? (uint32_t)(p[0] | p[1] << 8 | p[2] << 16) : (uint32_t)(p[0] << 16 | p[1] << 8 | p[2]);
                // Sign extension from 24 bits: 0xFFFFFF becomes -1 and 0x800000 becomes -8388608.
                s = u >= 0x800000u ? (int32_t)u - 0x1000000 : (int32_t)u;
            }
            v[c] = (float)s * scale;
        }
        left[position] = v[0];
        // For mono the last channel is also the first, so both sides get the same sample.
        right[position] = v[Channels - 1];
        ++position;
    }
}

}  // namespace

// The rate given here is what a written header will state. reset() puts it back to 44100, so it
// has to be set again once a file has been closed.
QLAudiofile::QLAudiofile(int rate) : srate(rate) { blockbuffer = new unsigned char[kBufferBytes](); }

QLAudiofile::~QLAudiofile()
{
    // The block buffer belongs to the object for its whole life; closing and reopening files
    // reuses it.
    if (openmode != 0)
        close();
    delete[] blockbuffer;
}

void QLAudiofile::reset()
{
    if (file)
        std::fclose(file);
    file = nullptr;
    // Undoes the 972 that reading a 24-bit file leaves behind.
    blocksize = 1024;
    numsamples = 0;
    srate = 44100;
    numchan = 1;
    // 2 is neither WAV nor AIFF, so writefloat() and rawwritedata() refuse until a file has been
    // opened.
    format = 2;
    gain = 1.0f;
    bitrate = 16;
    openmode = 0;
    readfunction = 0;
}

int QLAudiofile::close()
{
    reset();
    return 1;
}

// ---- opening ----

int QLAudiofile::openafread(char* path)
{
    // A file that is still open is closed first, and its fields are cleared with it.
    if (openmode != 0)
        reset();
    if (format == -1)
        return 4;
    // Results: 1 for success, 3 for a path that is too short or cannot be opened, 4 for format -1,
    // and 0 or 2 from the header checks.
    if (!path || std::strlen(path) < 2)
        return 3;
    file = std::fopen(path, "rb");
    if (!file)
        return 3;
    unsigned char id[4];
    // Stays 2 when the file is shorter than 4 bytes or starts with another tag. The header readers
    // are entered with those 4 bytes already consumed.
    int code = 2;
    if (std::fread(id, 1, 4, file) == 4) {
        if (std::memcmp(id, "RIFF", 4) == 0)
            code = readwavheader();
        else if (std::memcmp(id, "FORM", 4) == 0)
            code = readaifheader();
    }
    if (code != 1) {
        reset();
        return code;
    }
    // Set after the header was accepted, because the read functions take openmode 1 to mean that
    // numsamples, bitrate and readfunction are valid.
    openmode = 1;
    return 1;
}

int QLAudiofile::openafwrite(char* path)
{
    if (openmode != 0)
        reset();
    if (format == -1)
        return 4;
    if (!path || !*path)
        return 0;
    // Empties a file that already exists under this path.
    file = std::fopen(path, "w+b");
    if (!file)
        return 0;
    openmode = 2;
    // The last letter of the path picks the container: "a.aif" and "a.aiff" give AIFF, "a.wav"
    // gives WAV. The comparison is case-sensitive.
    format = path[std::strlen(path) - 1] == 'f' ? 1 : 0;
    return 1;
}

int64_t QLAudiofile::bytesLeft()
{
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0)
        return 0;
    // ftello() accounts for what the stream has buffered, so this is the position of the next byte
    // to be read. When position or size is unknown the result is 0, and callers then skip or
    // accept nothing.
    const int64_t at = (int64_t)ftello(file);
    return at >= 0 && st.st_size > at ? (int64_t)st.st_size - at : 0;
}

bool QLAudiofile::readBytes(void* dst, int64_t n)
{
    // A length of 0 succeeds on an open file without touching dst.
    return n >= 0 && file && (n == 0 || std::fread(dst, 1, (size_t)n, file) == (size_t)n);
}

bool QLAudiofile::skipBytes(int64_t n)
{
    // Seeking past the end of a file is not an error for fseeko(), so the distance is checked
    // beforehand.
    if (n < 0 || n > bytesLeft())
        return false;
    return fseeko(file, (off_t)n, SEEK_CUR) == 0;
}

void QLAudiofile::takeDataSize(uint64_t bytes, int bytesPerSample)
{
    // Must be called with the stream at the first sample, since it counts the bytes from there to
    // the end, and after numchan was set.
    const uint64_t present = (uint64_t)bytesLeft();
    if (bytes > present)
        bytes = present;
    // Whole frames: 1000 bytes of 24-bit stereo make 1000 / 6 = 166. The count is also held within
    // an int.
    const uint64_t n = bytes / (uint64_t)(numchan * bytesPerSample);
    numsamples = n > 0x7FFFFFFFu ? 0x7FFFFFFF : (int)n;
}

int QLAudiofile::seektoident(char* ident)
{
    if (!file || !ident)
        return 0;
    // The search runs byte by byte from the current position and takes no notice of chunk sizes.
    // On success the stream stands right behind the four characters, so the next read gets the
    // chunk's size field. ident must have at least four characters.
    const unsigned char* want = reinterpret_cast<const unsigned char*>(ident);
    int matched = 0;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF)
            return 0;
        if (matched == 0) {
            if (c == want[0])
                matched = 1;
        } else if (c == want[matched]) {
            if (++matched == 4)
                return 1;
        } else {
            // The differing byte is not tried as a first byte.
            matched = 0;
        }
    }
}

int QLAudiofile::readwavheader()
{
    unsigned char b[16];
    if (!readBytes(b, 4))  // RIFF size
        return 2;
    if (!readBytes(b, 4) || std::memcmp(b, "WAVE", 4) != 0)
        return 2;
    if (!seektoident((char*)"fmt "))
        return 2;
    // The second read overwrites the size, which is not used: the next chunk is searched for, not
    // computed.
    if (!readBytes(b, 4) || !readBytes(b, 16))  // chunk size, then the fields
        return 2;
    const int tag = le16(b), channelCount = le16(b + 2);
    if (tag != 1 || channelCount < 1 || channelCount > 2)
        return 2;
    numchan = channelCount;
    srate = (int)le32(b + 4);
    const int align = le16(b + 12), sampleBits = le16(b + 14);
    // Frame size, bit depth and channels must agree with each other. The four codes are odd
    // because those are the little-endian converters in convertBlock().
    int function;
    if (align == 2 && sampleBits == 16 && numchan == 1)
        function = 1;
    else if (align == 4 && sampleBits == 16 && numchan == 2)
        function = 5;
    else if (align == 3 && sampleBits == 24 && numchan == 1)
        function = 3;
    else if (align == 6 && sampleBits == 24 && numchan == 2)
        function = 7;
    else
        return 2;
    bitrate = sampleBits;
    // From here on a failure gives 0, while the unsupported formats above give 2.
    if (!seektoident((char*)"data"))
        return 0;
    if (!readBytes(b, 4))
        return 0;
    // The stream is now at the first sample and has to stay there, as readfloat() starts at the
    // current position.
    takeDataSize(le32(b), bitrate / 8);
    format = 0;
    readfunction = function;
    return 1;
}

int QLAudiofile::readaifheader()
{
    unsigned char b[8], comm[18];
    if (!readBytes(b, 4))  // FORM size
        return 0;
    if (!readBytes(b, 4) || std::memcmp(b, "AIFF", 4) != 0)
        return 0;
    // COMM must directly follow the form type; other chunks are accepted between COMM and SSND.
    if (!readBytes(b, 4) || std::memcmp(b, "COMM", 4) != 0)
        return 0;
    if (!readBytes(b, 4))
        return 0;
    const uint32_t commSize = be32(b);
    if (commSize < 18 || !readBytes(comm, 18))
        return 2;
    const int channelCount = be16(comm), sampleBits = be16(comm + 6);
    const uint32_t commFrames = be32(comm + 2);
    if (channelCount < 1 || channelCount > 2 || (sampleBits != 16 && sampleBits != 24))
        return 2;
    // Steps over what a longer COMM carries behind its 18 known bytes, plus the pad byte of an odd
    // size.
    if (!skipBytes((int64_t)commSize - 18 + (commSize & 1u)))
        return 2;
    // The chunks after COMM, by their sizes, up to SSND.
    for (;;) {
        if (!readBytes(b, 8))
            return 0;
        const uint32_t size = be32(b + 4);
        if (std::memcmp(b, "SSND", 4) != 0) {
            // An odd chunk is followed by a pad byte that its size leaves out: size 7 skips 8
            // bytes.
            if (!skipBytes((int64_t)size + (size & 1u)))
                return 0;
            continue;
        }
        // Eight bytes are taken by the two words in front of the samples; the check also keeps
        // size - 8 below from wrapping.
        if (size < 8 || !readBytes(b, 8))
            return 2;
        // The first word is the distance from the end of the two words to the first sample.
        const uint32_t offset = be32(b);
        if (offset > size - 8 || !skipBytes(offset))
            return 2;
        numchan = channelCount;
        bitrate = sampleBits;
        srate = extendedRate(comm + 8);
        const int bytesPerSample = bitrate / 8;
        // No more frames than COMM states and the chunk holds.
        uint64_t bytes = (uint64_t)(size - 8 - offset);
        const uint64_t stated = (uint64_t)commFrames * (uint64_t)(numchan * bytesPerSample);
        // 1000 stereo 16-bit frames state 4000 bytes; in a chunk with room for 4096 the last 96
        // are left out.
        if (stated < bytes)
            bytes = stated;
        takeDataSize(bytes, bytesPerSample);
        format = 1;
        // Reads format, numchan and bitrate, so it has to come after all three are set.
        setreadfunction();
        return 1;
    }
}

void QLAudiofile::setreadfunction()
{
    static const int kChoice[2][2][2] = {{{1, 3}, {5, 7}}, {{0, 2}, {4, 6}}};  // [format][stereo][24-bit]
    if ((format != 0 && format != 1) || (numchan != 1 && numchan != 2))
        return;
    // Stereo 24-bit AIFF takes [1][1][1], which is 6. Even entries are big-endian converters, odd
    // ones little-endian.
    readfunction = kChoice[format][numchan - 1][bitrate == 16 ? 0 : 1];
}

// ---- reading ----

void QLAudiofile::read16bitmono(void* s, float* l, float* r, int& p, int n) { convertFrames<2, 1, false>(s, l, r, p, n); }
// The functions ending in sw decode little-endian data and their partners big-endian data, set by
// the last template argument.
void QLAudiofile::read16bitmonosw(void* s, float* l, float* r, int& p, int n) { convertFrames<2, 1, true>(s, l, r, p, n); }
void QLAudiofile::read24bitmono(void* s, float* l, float* r, int& p, int n) { convertFrames<3, 1, false>(s, l, r, p, n); }
void QLAudiofile::read24bitmonosw(void* s, float* l, float* r, int& p, int n) { convertFrames<3, 1, true>(s, l, r, p, n); }
void QLAudiofile::read16bitstereo(void* s, float* l, float* r, int& p, int n) { convertFrames<2, 2, false>(s, l, r, p, n); }
void QLAudiofile::read16bitstereosw(void* s, float* l, float* r, int& p, int n) { convertFrames<2, 2, true>(s, l, r, p, n); }
void QLAudiofile::read24bitstereo(void* s, float* l, float* r, int& p, int n) { convertFrames<3, 2, false>(s, l, r, p, n); }
void QLAudiofile::read24bitstereosw(void* s, float* l, float* r, int& p, int n) { convertFrames<3, 2, true>(s, l, r, p, n); }

void QLAudiofile::convertBlock(int bytes, float* left, float* right, int& position)
{
    // These numbers are the ones in setreadfunction() and readwavheader(); the three places must
    // change together. For another value nothing is stored and position stays put.
    switch (readfunction) {
    case 0: read16bitmono(blockbuffer, left, right, position, bytes); break;
    case 1: read16bitmonosw(blockbuffer, left, right, position, bytes); break;
    case 2: read24bitmono(blockbuffer, left, right, position, bytes); break;
    case 3: read24bitmonosw(blockbuffer, left, right, position, bytes); break;
    case 4: read16bitstereo(blockbuffer, left, right, position, bytes); break;
    case 5: read16bitstereosw(blockbuffer, left, right, position, bytes); break;
    case 6: read24bitstereo(blockbuffer, left, right, position, bytes); break;
    case 7: read24bitstereosw(blockbuffer, left, right, position, bytes); break;
    default: break;
    }
}

int QLAudiofile::readBlocks(float* left, float* right, int64_t total, bool progress)
{
    int64_t remaining = total;
    int position = 0;
    for (;;) {
        // Called before each block with the share done so far, so 1 is never reported: 2048 bytes
        // in blocks of 1024 give 0 and 0.5. total must not be 0 here, which readfloat() sees to.
        if (progress && progressfunc && progressdata)
            progressfunc((float)(total - remaining) / (float)total, progressdata);
        // The last, shorter block. A total of 0 also arrives here and returns 0.
        if (remaining < blocksize) {
            if (remaining <= 0 || !readBytes(blockbuffer, remaining))
                return 0;
            convertBlock((int)remaining, left, right, position);
            return 1;
        }
        if (!readBytes(blockbuffer, blocksize))
            return 0;
        convertBlock(blocksize, left, right, position);
        remaining -= blocksize;
        // Data that ends on a block boundary must finish here; another pass would find nothing
        // left and report failure.
        if (remaining == 0)
            return 1;
    }
}

int QLAudiofile::readfloat(float* left, float* right, int n)
{
    if (openmode != 1 || !left || !right || n < 0)
        return 0;
    // 1024 is not a multiple of 3 or 6, so blocks of that size would cut frames apart. At 972,
    // 1000 stereo frames (6000 bytes) take 6 blocks of 162 frames and a last one of 28.
    if (bitrate == 24)
        blocksize = 972;
    // Reading goes on from where the last call stopped, so a file can be fetched in pieces. Asking
    // for more frames than are left returns 0, with the full blocks before that already stored.
    return readBlocks(left, right, (int64_t)(bitrate / 8) * numchan * n, false);
}

int QLAudiofile::readfloat(float* left, float* right)
{
    if (openmode != 1 || !left || !right)
        return 0;
    // Both buffers need room for numsamples floats. Clearing them first leaves silence behind the
    // point where a read fails.
    std::memset(left, 0, sizeof(float) * (size_t)numsamples);
    std::memset(right, 0, sizeof(float) * (size_t)numsamples);
    const int64_t total = (int64_t)numchan * numsamples * (bitrate / 8);
    if (bitrate == 24)
        blocksize = 972;
    // Also keeps the progress fraction from dividing by 0.
    if (total == 0)
        return 0;
    return readBlocks(left, right, total, true);
}

int QLAudiofile::readshort(short* left, short* right)
{
    if (openmode != 1 || !left || !right)
        return 0;
    // The converted file is held in full as floats before the caller's buffers are touched, so a
    // failed read leaves those unchanged. An allocation that fails gives null and a result of 0.
    float* l = new (std::nothrow) float[numsamples > 0 ? numsamples : 1];
    float* r = new (std::nothrow) float[numsamples > 0 ? numsamples : 1];
    int ok = l && r ? readfloat(l, r) : 0;
    if (ok) {
        for (int i = 0; i < numsamples; ++i) {
            // No clamping is needed, as the converters yield values from -1 to just below 1. Read
            // by 1/32768 and scaled by 32767, a sample of 16384 comes back as 16383.
            left[i] = (short)(int)(l[i] * 32767.0f);
            right[i] = (short)(int)(r[i] * 32767.0f);
        }
    }
    // Reached on each path; deleting null is allowed, so one failed allocation needs no special
    // case.
    delete[] l;
    delete[] r;
    return ok;
}

// ---- writing ----

int QLAudiofile::writewavheader(int n)
{
    unsigned char h[44];
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = (unsigned char)(v >> (8 * i));
    };
    auto put16 = [&](int at, uint32_t v) {
        h[at] = (unsigned char)v;
        h[at + 1] = (unsigned char)(v >> 8);
    };
    std::memcpy(h, "RIFF", 4);
    // 36 header bytes follow this field, then 4 bytes per frame: 1000 frames give 4036.
    put32(4, 36u + 4u * (uint32_t)n);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, (uint32_t)srate);
    put32(28, (uint32_t)srate * 4u);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, 4u * (uint32_t)n);
    return rawwrite(h, 44);
}

int QLAudiofile::writeaifheader(int n)
{
    // Zeroed because the two words of SSND, the low half of the rate's mantissa and a rate of 0
    // are not written below.
    unsigned char h[54] = {};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = (unsigned char)(v >> (24 - 8 * i));
    };
    auto put16 = [&](int at, uint32_t v) {
        h[at] = (unsigned char)(v >> 8);
        h[at + 1] = (unsigned char)v;
    };
    std::memcpy(h, "FORM", 4);
    put32(4, 46u + 4u * (uint32_t)n);
    std::memcpy(h + 8, "AIFFCOMM", 8);
    put32(16, 18);
    put16(20, 2);
    put32(22, (uint32_t)n);
    put16(26, 16);
    // The rate as an 80-bit extended number: exponent, then the mantissa with its
    // leading bit explicit.
    const uint32_t rate = srate > 0 ? (uint32_t)srate : 0u;
    // Without this test a rate of 0 would have no set bit for the loop to stop at.
    if (rate > 0) {
        int p = 31;
        while (!(rate & (1u << p)))
            --p;
        // 16383 is the bias of the exponent and p the position of the highest set bit. For 44100 p
        // is 15, giving 0x400E and the mantissa 0xAC440000.
        put16(28, (uint32_t)(16383 + p));
        put32(30, rate << (31 - p));
    }
    std::memcpy(h + 38, "SSND", 4);
    put32(42, 8u + 4u * (uint32_t)n);
    return rawwrite(h, 54);
}

int QLAudiofile::writefloat(float* left, float* right, int n)
{
    // 3 means the file is not open for writing, 0 any other failure and 1 success.
    if (openmode != 2)
        return 3;
    if (format != 0 && format != 1)
        return 0;
    // The size fields are 32 bits wide.
    if (n < 0 || (uint64_t)n * 4u + 46u > 0xFFFFFFFFu || (n > 0 && (!left || !right)))
        return 0;
    // The header goes to the current position with n as the final count and is not patched later,
    // so a file has to be written by a single call.
    if (!(format == 0 ? writewavheader(n) : writeaifheader(n)))
        return 0;
    // Samples use the byte order of their container: low byte first for WAV, high byte first for
    // AIFF.
    const bool little = format == 0;
    int64_t remaining = (int64_t)n * 4;
    int done = 0;
    for (;;) {
        const int bytes = remaining >= blocksize ? blocksize : (int)remaining;
        if (bytes <= 0)
            return 0;
        const int count = bytes / 4;
        for (int i = 0; i < count; ++i) {
            // Each frame takes 4 bytes, left then right; values beyond full scale are limited
            // instead of wrapping round.
            const int16_t s[2] = {clampSample(left[done + i]), clampSample(right[done + i])};
            for (int c = 0; c < 2; ++c) {
                const uint16_t u = (uint16_t)s[c];
                blockbuffer[4 * i + 2 * c] = (unsigned char)(little ? u & 0xFF : u >> 8);
                blockbuffer[4 * i + 2 * c + 1] = (unsigned char)(little ? u >> 8 : u & 0xFF);
            }
        }
        if (!rawwrite(blockbuffer, bytes))
            return 0;
        done += count;
        remaining -= bytes;
        // The second test ends the loop after a short block, the first when the data fills its
        // blocks exactly.
        if (remaining == 0 || bytes < blocksize)
            return 1;
    }
}

// ---- raw transfers ----

int QLAudiofile::rawwrite(const void* src, int n)
{
    return file && n >= 0 && (n == 0 || std::fwrite(src, 1, (size_t)n, file) == (size_t)n) ? 1 : 0;
}

int QLAudiofile::rawwriteswapped(const void* src, int n)
{
    // The length is checked before anything is written, because the bytes are reversed in groups
    // of four.
    if (n < 0 || n % 4 != 0)
        return 0;
    const unsigned char* s = static_cast<const unsigned char*>(src);
    // Reversing into a small buffer leaves the caller's data as it was: 11 22 33 44 goes out as 44
    // 33 22 11.
    unsigned char q[4];
    for (int i = 0; i < n; i += 4) {
        q[0] = s[i + 3];
        q[1] = s[i + 2];
        q[2] = s[i + 1];
        q[3] = s[i];
        if (!rawwrite(q, 4))
            return 0;
    }
    return 1;
}

int QLAudiofile::rawwritedata(const void* src, int n)
{
    // WAV data is passed through in the order given and AIFF data is reversed by fours; with any
    // other format nothing is written.
    if (format == 0)
        return rawwrite(src, n);
    if (format == 1)
        return rawwriteswapped(src, n);
    return 0;
}

int QLAudiofile::rawreadunswapped(void* dst, int n) { return readBytes(dst, n) ? 1 : 0; }

int QLAudiofile::rawreadreal(void* dst, int n) { return rawreadunswapped(dst, n); }

int QLAudiofile::rawread(void* dst, int n)
{
    // A bad length is turned down before the stream moves. After a short read the bytes that
    // arrived stay in dst unreversed.
    if (n < 0 || n % 4 != 0 || !readBytes(dst, n))
        return 0;
    unsigned char* d = static_cast<unsigned char*>(dst);
    for (int i = 0; i < n; i += 4) {
        std::swap(d[i], d[i + 3]);
        std::swap(d[i + 1], d[i + 2]);
    }
    return 1;
}

int QLAudiofile::rawreadswapped(void* dst, int n) { return rawread(dst, n); }

int QLAudiofile::swap4bytes(int v)
{
    // Done on an unsigned value, since right shifts of a negative int would pull in sign bits.
    // 0x11223344 becomes 0x44332211.
    const uint32_t u = (uint32_t)v;
    return (int)((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}
