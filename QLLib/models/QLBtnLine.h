#pragma once
// QLBtnLine: a row of step buttons held in several layers.
//
// Each layer is an aligned array of `steps` floats, 0 (off) and 1 (on), or whole
// numbers up to `maximum` for buttons with more states. Every editing operation
// works on `editLayer`; the owner plays `playLayer`. As a QLInitInterface the
// line takes part in layered init, copy, paste, shift and randomise; its chunk
// holds every layer.
//
// Threads: no lock of its own. The editor edits the values in place and the
// plug-in's parameter handler copies the play layer out. init, deInit, read and
// createClone allocate or free; the other operations allocate nothing.
#include <cstdint>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLInitInterface.h"

class QLChunk;
class QLSystemInfo;

class QLBtnLine : public QLChunkableClass, public QLInitInterface {
public:
    static constexpr uint32_t kChunkMarker = 0x05798B0Du;
    static constexpr int kChunkVersion = 1;

    explicit QLBtnLine(QLSystemInfo& system, bool noRegister = false);
    ~QLBtnLine() override;
    QLBtnLine(const QLBtnLine&) = delete;
    QLBtnLine& operator=(const QLBtnLine&) = delete;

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

    // Allocates `layers` arrays of `steps` values set to defaultValue; nothing when
    // the dimensions are unchanged and the storage exists.
    void init(unsigned steps, unsigned layers);
    void deInit();
    void defaultize();
    void randomize();
    void mutate();
    void leftShift(unsigned from, unsigned to);
    void rightShift(unsigned from, unsigned to);
    void copy(unsigned from, unsigned to);
    void paste(unsigned from, unsigned to);

    // The edit layer's values, or null when the line has no such layer.
    float* getEditValues() const;

    QLSystemInfo* system;
    float** layers = nullptr;
    uint32_t steps = 0;
    uint32_t layerCount = 0;
    float maximum = 1.0f;
    uint32_t editLayer = 0;
    uint32_t spareLayer = 0;
    uint32_t playLayer = 0;
    float randomZeroChance = 0.0f;
    float defaultValue = 0.0f;
    int alternate = 0;
    // The step the views highlight; set by the owner, not by the line.
    int currentStep = 0;
    // Set by an owner that relies on the line keeping its steps and layers (the
    // plug-in's 16 step buttons): a stored line of other dimensions is then
    // read over and not applied.
    int fixedDimensions = 0;

private:
    void pasteFrom(QLBtnLine* clip, unsigned from, unsigned to);
    void freeLayers();
};
