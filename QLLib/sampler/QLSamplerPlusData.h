#pragma once
// QLSamplerPlusData: the sample a grain sampler plays (two float channels, optional
// 16-bit copies), its period marks, and the grain slots of every voice (16 per voice)
// through which the voices (QLSamplerPlus) read it.
//
// Hand-over, no lock: the loader lowers `ready`, waits (at most 2000 yields) for the
// audio side's `inUse` to read 0, rebuilds everything and raises `ready` last. The
// audio side raises `inUse` before it tests `ready` and lowers it when done, so a load
// never releases what a block is reading.
//
// Chunk 'smpp' version 2: the tag, the version and the sample path as a chunk string
// (relative to the content samples folder when it lies there; "empty" when none).
// Reading it loads the sample again, or finds a moved file by name.
// Loading, the chunk and destruction belong to the user-interface thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "QLLib/effects/QLDSPWindow.h"
#include "QLLib/foundation/QLChunkableClass.h"

struct QLSamplerPlusGrain {
    QLSamplerPlusGrain() : window(32) {}
    QLDSPWindow window;
    int sampleFrames = 0;
    const float* sourceL = nullptr;
    const float* sourceR = nullptr;
    int frameLimit = 0;  // a grain starts only if it ends before this frame
    double startFrame = 0.0;
    double offset = 0.0;
    double rate = 0.0;
    int length = 0;
    int active = 0;
};

class QLSamplerPlusData : public QLChunkableClass {
public:
    static constexpr int kTag = 0x736D7070;  // 'smpp'
    static constexpr int kVersion = 2;
    static constexpr int kSlotsPerVoice = 16;

    QLSamplerPlusData() = default;
    ~QLSamplerPlusData() override;
    QLSamplerPlusData(const QLSamplerPlusData&) = delete;
    QLSamplerPlusData& operator=(const QLSamplerPlusData&) = delete;

    // 3 foreign tag or no path, 2 newer version, 0 sample not found, else 1.
    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;
    void setPresetName(const char* text) override { name = text ? text : ""; }
    const char* getPresetNamePtr() override { return name.c_str(); }
    const char* getPresetFolderPtr() override { return folder.c_str(); }

    // Once, before the first load.
    void init(int voices);
    void clear();
    // A WAV ('v') or AIFF ('f') file, analysed into period marks; 1 when the sample is
    // in place and ready. Refused: files of at most (rate / 14700) x 1216 frames and
    // rates the analysis cannot use (below 146 Hz or beyond the int range).
    int loadFile(char* path, bool makeInt16);
    int findAndLoadFile(std::string inFolder, std::string fileName);
    static void Float32_To_Int16(short** dst, float** src, unsigned int count);

    QLSamplerPlusGrain* grainSlots = nullptr;
    int* grainCountdown = nullptr;
    std::atomic<int> inUse{0};
    std::atomic<int> ready{0};
    int numVoices = 0;
    int sampleRate = 0;
    uint32_t numFrames = 0;
    int rangeStart = 0;
    int rangeLength = 0;
    float* bufferL = nullptr;
    float* bufferR = nullptr;
    short* bufferL16 = nullptr;
    short* bufferR16 = nullptr;
    std::string name;
    std::string path;
    std::string folder;
    int* periodMarks = nullptr;
    int analysisMode = 0;

private:
    int failLoad();
};
