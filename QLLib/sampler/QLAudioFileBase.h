#pragma once
// QLAudioFileBase: the whole-file audio readers and writers (QLAudioFileWAV,
// QLAudioFileAIFF) share this base. openFile() reads a header into the fields below,
// getData() converts the complete sample data into two float buffers (left, right;
// a mono file fills both alike), writeFile() writes a 16-bit stereo header and
// setData() appends the samples.
//
// Sample scales: 8-bit v / 256 (WAV bytes are unsigned, 128 is zero; AIFF bytes are
// signed), 16-bit v / 32768, 24-bit v / 2^23, 32-bit v / 2^31, 64-bit v / 2^63,
// floats as they are (doubles rounded to single).
//
// Sizes from a file are never trusted: the header readers clamp or refuse them, and
// getData() never stores more than `frames` frames into the caller's buffers.
// Not for the audio thread: file I/O.
#include <cstdint>
#include <cstdio>

class QLAudioFileBase {
public:
    // Format codes (`format`).
    enum {
        kNoFormat = 0,
        kMono8 = 1, kMono16, kMono24, kMono32, kMono32Float, kMono64, kMono64Float,
        kStereo8 = 8, kStereo16, kStereo24, kStereo32, kStereo32Float, kStereo64, kStereo64Float,
    };
    static constexpr int kBlockBytes = 1024;
    // Whole frames of both 3- and 6-byte layouts.
    static constexpr int kBlockBytes24 = 972;

    QLAudioFileBase() = default;
    virtual ~QLAudioFileBase();
    QLAudioFileBase(const QLAudioFileBase&) = delete;
    QLAudioFileBase& operator=(const QLAudioFileBase&) = delete;

    // Frame count of the opened file, 0 on failure.
    virtual unsigned int openFile(const char* path) = 0;
    // 1 when the file was created and its header written, else 0.
    virtual int writeFile(const char* path, unsigned int frames, unsigned int rate, unsigned int third) = 0;
    virtual int writeHeader(unsigned int frames, unsigned int rate, unsigned int third) = 0;

    // "wb" or "rb"; does not close a stream already open.
    bool open(const char* path, bool write);
    void close();
    void closeFile();

    // buffers[0] left, buffers[1] right, each at least `frames` floats. 1 or 0.
    int getData(float** buffers);
    // Appends frames 16-bit stereo frames; 1 or 0 (a short write closes the file).
    int setData(float** buffers, unsigned int frames, bool closeAfter);

    // Converters: the whole frames in the first `bytes` bytes of src, stored from
    // index position on; position advances by the frames stored.
    int readMono8Bit(char* src, float** buffers, int& position, int bytes);
    int readStereo8Bit(char* src, float** buffers, int& position, int bytes);
    int readMono16Bit(char* src, float** buffers, int& position, int bytes);
    int readStereo16Bit(char* src, float** buffers, int& position, int bytes);
    int readMono24Bit(char* src, float** buffers, int& position, int bytes);
    int readStereo24Bit(char* src, float** buffers, int& position, int bytes);
    int readMono32Bit(char* src, float** buffers, int& position, int bytes);
    int readStereo32Bit(char* src, float** buffers, int& position, int bytes);
    int readMono32BitFloat(char* src, float** buffers, int& position, int bytes);
    int readStereo32BitFloat(char* src, float** buffers, int& position, int bytes);
    int readMono64Bit(char* src, float** buffers, int& position, int bytes);
    int readStereo64Bit(char* src, float** buffers, int& position, int bytes);
    int readMono64BitFloat(char* src, float** buffers, int& position, int bytes);
    int readStereo64BitFloat(char* src, float** buffers, int& position, int bytes);

    static void put8Bit(unsigned char* destination, unsigned char value);
    void put16Bit(unsigned char* destination, unsigned short value);
    void put32Bit(unsigned char* destination, int value);
    static void putTag(char* destination, const char* tag);

    // Bytes per frame of a format code, 0 for none.
    static int frameBytes(int format);

    FILE* file = nullptr;
    int32_t dataOffset = 0;
    uint32_t frames = 0;
    int32_t dataBytes = 0;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    int32_t format = 0;
    uint32_t bits = 0;
    int32_t fileKind = 0;      // 0 base, 1 WAV, 2 AIFF
    int32_t littleEndian = 0;  // byte order of the multi-byte sample values
    int32_t writing = 0;

protected:
    // Closes the stream after a refused header; always 0.
    unsigned int refuse();
    // Size of the open file in bytes, -1 when unknown.
    int64_t fileSize();
    bool seekTo(int64_t offset);
    bool readExactly(void* dst, size_t n);
    bool writeExactly(const void* src, size_t n);

private:
    template <int Bytes, int Channels, typename Decode>
    int convert(const char* src, float** buffers, int& position, int bytes, Decode decode);
};
