#pragma once
// QLLayeredLine: what the button line and the list line have in common.
//
// A line holds `layerCount` layers, each an aligned array of `steps` floats.
// Every editing operation works on `editLayer`; the owner plays `playLayer`.
// As a QLInitInterface the line takes part in layered init, copy, paste, shift
// and randomise, through the two clipboards of its kind; its chunk holds a six
// word header (marker, version, layers, steps, edit layer, value range) and then
// every layer. The kinds differ in what their values mean (valueRange), how
// they reset and draw them, and what they take from a stored header.
//
// Threads: no lock of its own. The editor edits the values in place and the
// owner copies the play layer out. init, deInit, read and createClone allocate
// or free; the other operations allocate nothing.
#include <cstdint>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLInitInterface.h"

class QLChunk;
class QLCopyHelper;
class QLSystemInfo;

class QLLayeredLine : public QLChunkableClass, public QLInitInterface {
public:
    static constexpr uint32_t kChunkMarker = 0x05798B0Du;
    static constexpr int kChunkVersion = 1;

    ~QLLayeredLine() override;
    QLLayeredLine(const QLLayeredLine&) = delete;
    QLLayeredLine& operator=(const QLLayeredLine&) = delete;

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
    virtual void defaultize() = 0;
    virtual void randomize() = 0;
    // Moves every non-zero value of the edit layer upwards at random, wrapping
    // within the value range.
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
    uint32_t editLayer = 0;
    uint32_t spareLayer = 0;
    uint32_t playLayer = 0;
    float randomZeroChance = 0.0f;
    float defaultValue = 0.0f;
    // The step the views highlight; set by the owner, not by the line.
    int currentStep = 0;

protected:
    // Unless noRegister, the line joins the initInterfaces list of system for its lifetime.
    QLLayeredLine(QLSystemInfo& system, bool noRegister, int classTag);

    // An empty, unregistered line of the same kind, for a clipboard clone.
    virtual QLLayeredLine* newClone() = 0;
    // The copy clipboard (keyed by copyGroupId) and the layer clipboard (keyed
    // by dimensionalCopyId) of this kind of line.
    virtual QLCopyHelper& copyClipboard() const = 0;
    virtual QLCopyHelper& dimensionalClipboard() const = 0;
    // The extent of the values (a maximum, an entry count): mutate wraps within
    // it and the header's sixth word stores it.
    virtual float valueRange() const = 0;
    // What a line that applies a stored chunk takes from its sixth word.
    virtual void applyStoredRange(int) {}
    // True when a stored line of these dimensions is read over and not applied.
    virtual bool keepsOwnDimensions(unsigned /*storedLayers*/, unsigned /*storedSteps*/) const { return false; }

private:
    QLLayeredLine* sameKind(QLInitInterface* clip) const;
    void pasteFrom(QLLayeredLine* clip, unsigned from, unsigned to);
    void freeLayers();
};
