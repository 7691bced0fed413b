#pragma once
// QLSamplerPlus: one grain sampler voice. Plays the sample of a QLSamplerPlusData as a
// stream of overlapping grains: every grainDistance + 1 output samples (at block
// granularity, the countdown carrying its overshoot) a grain of grainSize source
// frames starts at the period mark of playPosition, read at `pitch` source frames per
// output sample with linear interpolation under a sine window.
//
// process() runs on the audio thread: no allocation, lock, wait or file access; it
// reads the data only between raising and lowering the data's inUse word, and does
// nothing while the data is not ready. init() and the destructor allocate and free.
#include <cstdint>

class QLMemoryManager;
class QLSystemInfo;
class QLSamplerPlusData;

struct QLGrainWorkBuffer {
    QLMemoryManager* registry = nullptr;  // never registered: stays null
    float* data = nullptr;
    int size = 0;
    int capacity = 0;
    int registered = 0;
    int aligned = 0;
};

class QLSamplerPlus {
public:
    QLSamplerPlus() = default;
    ~QLSamplerPlus();
    QLSamplerPlus(const QLSamplerPlus&) = delete;
    QLSamplerPlus& operator=(const QLSamplerPlus&) = delete;

    // Binds the voice and makes both work buffers one control period of zeros.
    void init(int voiceIndex, QLSystemInfo* info, QLSamplerPlusData* sampleData);
    void setNumGrains(int n);  // clamped to 0..16
    void setGrainSize(int n);
    void setGrainDistance(float d);
    // Source frames per output sample, at least 0.1 (single precision), corrected by
    // the loaded sample's rate against the system rate. Call again after a load.
    void setPitch(double p);
    void process(float* outL, float* outR, int frames);

    int voice = 0;
    int firstSlot = 0;
    QLSystemInfo* systemInfo = nullptr;
    uint32_t playPosition = 0;
    int numGrains = 16;
    int grainSize = 3528;
    float grainDistance = 882.0f;
    double pitch = 1.0;
    QLSamplerPlusData* data = nullptr;
    QLGrainWorkBuffer scratchL;
    QLGrainWorkBuffer scratchR;
    int nextSlot = 0;
    // A look inside the audio block for tests: when set, process() calls it once per
    // call after it has claimed the data and before it reads. Null in use.
    void (*blockHook)(void* user) = nullptr;
    void* blockHookUser = nullptr;

private:
    void processBlock(float* outL, float* outR, int frames);
};
