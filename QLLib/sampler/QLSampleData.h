#pragma once
// QLSampleData: one sample as 16-bit values, mono or stereo, with its loop, rate,
// name and source path; the sample of every zone of a multisample instrument.
//
// Buffers: `left` and `right` (null for mono) hold frames values and a guard entry
// at index frames (a copy of entry 0 after a load; after a record read the first of
// four wrap samples); owned, new[]/delete[].
//
// Hand-over with a consumer on the audio thread: whoever releases or replaces the
// buffers raises `replacing` and waits until `inUseCount` is 0 (the consumer holds it
// above 0 while it reads). Everything here runs on the user-interface thread; the
// loaders and the record reader allocate and do file I/O.
//
// Sample-data record (32-bit chunk words): tag 0xE6D0324A, version 1, frames, store
// flag, loop start, loop end, loop switch; with frames 0 nothing more; store flag 0:
// the path as a chunk string; store flag set: the rate (float), the channel count,
// ceil(frames / 2) words per channel (sample 2k in the upper half, 2k + 1 in the lower
// half) and the name as a chunk string. A first word other than the tag is the frame
// count of an older record without version and rate words.
#include <atomic>
#include <cstdint>
#include <string>

#include "QLLib/foundation/QLChunkableClass.h"

class QLSampleData : public QLChunkableClass {
public:
    static constexpr uint32_t kRecordTag = 0xE6D0324Au;
    using ChangeCallback = void (*)(QLSampleData*, void*);

    QLSampleData();
    ~QLSampleData() override;
    QLSampleData(const QLSampleData&) = delete;
    QLSampleData& operator=(const QLSampleData&) = delete;

    // Reads one sample-data record; with skip the record's words are passed over and
    // nothing changes. 1, or 0 when the record names a file that does not load or the
    // record cannot be whole (the chunk is then marked failed).
    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;

    // Loads a WAV or AIFF file (16/24-bit) as 16-bit samples. 1 loaded; 0 with the
    // object unchanged.
    virtual int load(char* path, void (*progress)(float fraction, void* user), void* user);
    // Writes sampleName + ".wav" into the folder as 16-bit PCM at the sample's rate,
    // both channels (the left twice for mono). The name is used as a file name only:
    // its folder part is dropped, so the file always lands in the folder. 0.
    virtual int save(const char* folder);
    // Releases the sample: no buffers, frames 0, "empty" texts.
    virtual void clear();
    // Replaces the buffers with copies of frames values of each given channel (right
    // null for mono); the sources may lie inside the object's own buffers.
    virtual void load(short* leftSamples, short* rightSamples, int frameCount, float rate);

    void findFirstZeroCross();
    // position -1: the loop point's present value.
    void nextZero(bool start, int position);
    void prevZero(bool start, int position);
    void setLoop(int start, int end);
    void autoAdjust(int&, int&) {}
    float getMax();
    void mult(float factor);
    void normalize(float level);
    // n outside 1 .. frames - 1 changes nothing.
    void cutStart(int n);
    void cutEnd(int n);
    void xfade(int length, int);

    std::string filePath = "empty";
    std::string sampleName = "empty";
    ChangeCallback changeCallback = nullptr;
    void* changeUserData = nullptr;
    short* left = nullptr;
    short* right = nullptr;
    float marker = -1.0f;
    int loopStart = 0;
    int loopEnd = 0;
    int frames = 0;
    int firstZeroCrossing = 0;
    float framesAsFloat = 0.0f;
    float sampleRate = 44100.0f;
    std::atomic<int> replacing{0};
    std::atomic<int> inUseCount{0};
    int storeSamples = 0;
    int writeEmptyRecord = 0;
    int loopOn = 0;
    int newData = 0;

private:
    void waitForConsumer();
    void releaseBuffers();
    // Drops the samples and names; the caller holds `replacing`.
    void empty();
    // The first rising crossing of buf, or -1.
    static int firstRise(const short* buf, int count);
};

// The file-name part of a sample name (after its last '/' or '\\'); empty when that
// part is empty, "." or "..", so that a name read from a file never leaves a folder.
std::string sampleNameAsFileName(const std::string& name);
