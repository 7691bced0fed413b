#pragma once
// QLListLine: the list-choice sibling of QLBtnLine.
//
// Each step of each layer holds the index of an entry of a list of `entryCount`
// entries (0..entryCount-1, as floats); stepping a value wraps around the list.
// Layers, edit and play layer, layered init, copy, paste, shift, randomise and
// the chunk layout are those of the button line; a stored entry count is never
// applied, the owner keeps the list's length.
//
// Threads: no lock of its own; views edit the values in place. init, deInit,
// read and createClone allocate or free; the other operations allocate nothing.
#include <cstdint>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLInitInterface.h"

class QLChunk;
class QLSystemInfo;

class QLListLine : public QLChunkableClass, public QLInitInterface {
public:
    static constexpr uint32_t kChunkMarker = 0x05798B0Du;
    static constexpr int kChunkVersion = 1;

    explicit QLListLine(QLSystemInfo& system, bool noRegister = false);
    ~QLListLine() override;
    QLListLine(const QLListLine&) = delete;
    QLListLine& operator=(const QLListLine&) = delete;

    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;

    void doFullInit() override { defaultize(); }
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned from, unsigned to) override;
    void doDimensionalPaste(unsigned from, unsigned to) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned from, unsigned to) override { leftShift(from, to); }
    void doDimensionalRightShift(unsigned from, unsigned to) override { rightShift(from, to); }
    QLInitInterface* createClone() override;

    void init(unsigned steps, unsigned layers);
    void deInit();
    void defaultize();
    void randomize();
    void mutate();
    void leftShift(unsigned from, unsigned to);
    void rightShift(unsigned from, unsigned to);
    void copy(unsigned from, unsigned to);
    void paste(unsigned from, unsigned to);

    void incValue(unsigned i);
    void deIncValue(unsigned i);
    void downShift(unsigned from, unsigned to);
    void upShift(unsigned from, unsigned to);
    void getYData(float* dst);
    float* getYDataRaw();

    // The edit layer's values, or null when the line has no such layer.
    float* getEditValues() const;

    QLSystemInfo* system;
    float** layers = nullptr;
    uint32_t steps = 0;
    uint32_t layerCount = 0;
    float entryCount = 1.0f;
    uint32_t spareLayer = 0;
    uint32_t editLayer = 0;
    uint32_t playLayer = 0;
    float randomZeroChance = 0.0f;  // -1.0: a random step is never 0
    float defaultValue = 0.0f;
    // The step the views mark as current; set by the owner, not by the line.
    int currentStep = 0;

private:
    void pasteFrom(QLListLine* clip, unsigned from, unsigned to);
    void freeLayers();
};
