#pragma once
// QLSliceSampler: plays slices of one loaded stereo sample. Sixteen slots each cut the
// sample into 16 slices by 17 boundaries (slice k from boundary k up to boundary
// k + 1); the current slot is re-cut by equal division or transient detection, and
// trigger() starts one of 16 voices on a slice of it. process() mixes one control
// period of every playing voice into outLeft/outRight.
//
// Hand-over, no lock: the loader lowers `ready`, waits (at most 2000 yields) for the
// audio side's `inUse` to read 0, ends every voice, then releases and replaces the
// channels and raises `ready`. trigger() and process() raise `inUse` before they test
// `ready`.
// trigger() and process() run on one thread (the audio side) and neither allocates;
// the loader and the chunk run on the user-interface thread.
//
// Chunk 'sdcm' version 1: the tag, the version, the 16 x 17 boundaries (slot 0 first)
// and the sample path as a chunk string ("empty" when none; relative to the content
// samples folder when it lies there).
#include <atomic>
#include <cstdint>
#include <string>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/sampler/QLSliceSampleReader.h"

class QLSystemInfo;

class QLSliceSampler : public QLChunkableClass {
public:
    static constexpr int kTag = 0x7364636D;  // 'sdcm'
    static constexpr int kVersion = 1;
    static constexpr int kVoices = 16;

    explicit QLSliceSampler(QLSystemInfo& info);
    ~QLSliceSampler() override;
    QLSliceSampler(const QLSliceSampler&) = delete;
    QLSliceSampler& operator=(const QLSliceSampler&) = delete;

    // 3 foreign tag or no path (the slots already read), 2 newer version, 0 sample not
    // found, else 1.
    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;
    void setPresetName(const char* text) override { name = text ? text : ""; }
    const char* getPresetNamePtr() override { return name.c_str(); }

    void init(int value) { initValue = value; }
    // 1 when the sample is in place and ready; unless keepSlices the current slot is
    // then divided equally.
    int loadFile(char* path, bool keepSlices);
    int findAndLoadFile(std::string folder, std::string fileName);
    void clear();
    void doMathSlice();
    void doRandSlice() {}
    void doSensSlice(float s);
    // Starts the lowest idle voice on slice `slice` of the current slot; ignored while
    // not ready, with every voice busy, for an empty slice or one that reaches past
    // the sample.
    void trigger(unsigned int slice, float pitch, float attack, float release, float gain, float hold, bool reverse);
    void process();
    static void Float32_To_Int16(short** dst, float** src, unsigned int count);

    std::atomic<int> inUse{0};
    std::atomic<int> ready{0};
    // A look inside the audio block for tests: when set, process() calls it once per
    // block after it has claimed the sample and before any voice reads. Null in use.
    void (*blockHook)(void* user) = nullptr;
    void* blockHookUser = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    int outLength = 0;  // floats in each output block
    float* sampleLeft = nullptr;
    float* sampleRight = nullptr;
    uint32_t rangeStart = 0;
    uint32_t rangeEnd = 0;
    int frames = 0;
    int changeCount = 1234;
    int currentSlot = 0;
    QLSliceSampleReader readers[kVoices];
    QLSliceSampleReader* activeReaders[kVoices] = {};
    QLSystemInfo* systemInfo;
    uint32_t slices[16][17] = {};
    uint32_t activeCount = 0;
    int sampleRate = 0;
    int initValue = 0;
    std::string name;
    std::string path;

private:
    void releaseChannels();
    int failLoad();
};
