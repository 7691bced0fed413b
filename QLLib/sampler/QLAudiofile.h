#pragma once
// QLAudiofile: the older block streamer. Reads one WAV (16- or 24-bit PCM, mono or
// stereo) or AIFF file as floats, whole or request by request, or whole as 16-bit
// samples, always through its one block buffer; writes 16-bit stereo WAV or AIFF from
// two float buffers in one call.
//
// Sizes from a file are taken in 64 bits and the data size is clamped to the bytes the
// file holds, so no request reads past the file or allocates more than it holds.
// Written samples are clamped to -32767..32767. One object per thread; not for the
// audio thread (file I/O; readshort allocates).
#include <cstdint>
#include <cstdio>

class QLAudiofile {
public:
    using ProgressFunction = void (*)(float fraction, void* user);

    explicit QLAudiofile(int rate);
    ~QLAudiofile();
    QLAudiofile(const QLAudiofile&) = delete;
    QLAudiofile& operator=(const QLAudiofile&) = delete;

    int close();  // always 1
    // 1 open; 0 no "data" (WAV) or no "AIFF"/"COMM" (AIFF); 2 a header not accepted;
    // 3 no usable path or file; 4 an object that refuses files.
    int openafread(char* path);
    // 1 open; 0 the file cannot be created; 4 an object that refuses files.
    int openafwrite(char* path);

    // The next n frames into left[0..n) and right[0..n); 1 when all were read.
    int readfloat(float* left, float* right, int n);
    // The whole rest of the file (buffers of numsamples); 1 when all were read.
    int readfloat(float* left, float* right);
    int readshort(short* left, short* right);
    // Header and n frames as 16-bit stereo; 1, 0 on failure, 3 when not writing.
    int writefloat(float* left, float* right, int n);

    int readwavheader();
    int readaifheader();
    int writewavheader(int n);
    int writeaifheader(int n);
    int seektoident(char* ident);
    void setreadfunction();

    void read16bitmono(void* src, float* left, float* right, int& position, int bytes);
    void read16bitmonosw(void* src, float* left, float* right, int& position, int bytes);
    void read24bitmono(void* src, float* left, float* right, int& position, int bytes);
    void read24bitmonosw(void* src, float* left, float* right, int& position, int bytes);
    void read16bitstereo(void* src, float* left, float* right, int& position, int bytes);
    void read16bitstereosw(void* src, float* left, float* right, int& position, int bytes);
    void read24bitstereo(void* src, float* left, float* right, int& position, int bytes);
    void read24bitstereosw(void* src, float* left, float* right, int& position, int bytes);

    int rawwrite(const void* src, int n);
    int rawwriteswapped(const void* src, int n);
    int rawwritedata(const void* src, int n);
    int rawread(void* dst, int n);
    int rawreadswapped(void* dst, int n);
    int rawreadunswapped(void* dst, int n);
    int rawreadreal(void* dst, int n);
    static int swap4bytes(int v);

    int getbitrate() const { return bitrate; }
    int getnumchan() const { return numchan; }
    int getsrate() const { return srate; }
    int getformat() const { return format; }
    int getnumsamples() const { return numsamples; }
    void setwaveformat() { format = 0; }
    void setaiffformat() { format = 1; }
    void sethostformat() { format = 1; }

    ProgressFunction progressfunc = nullptr;
    void* progressdata = nullptr;
    int readfunction = 0;
    unsigned char* blockbuffer = nullptr;  // 4096 bytes, owned
    int numsamples = 0;
    int blocksize = 1024;
    int srate;
    int numchan = 1;
    int format = 2;    // 0 WAV, 1 AIFF, 2 none chosen, -1 refuses files
    int openmode = 0;  // 0 closed, 1 reading, 2 writing
    int bitrate = 16;
    float gain = 1.0f;
    FILE* file = nullptr;

private:
    void reset();
    bool readBytes(void* dst, int64_t n);
    bool skipBytes(int64_t n);
    int64_t bytesLeft();
    void convertBlock(int bytes, float* left, float* right, int& position);
    int readBlocks(float* left, float* right, int64_t total, bool progress);
    // Sets numsamples from a data size, clamped to the bytes left in the file.
    void takeDataSize(uint64_t bytes, int bytesPerSample);
};
