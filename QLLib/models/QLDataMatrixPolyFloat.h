#pragma once
// A data matrix with a value in every cell: each value is a state 0 ..
// stateCount - 1 that clicks step up or down. It can be cleared, randomised with
// a rest probability, rotated column-wise, copied and pasted through two
// process-wide clipboards (keyed by copyGroupId and dimensionalCopyId) and is
// serialised with all its values. Every random draw uses the library's shared
// generator.
//
// No synchronisation of its own; everything runs on the editing thread and may
// allocate. Coordinates are not checked (x below dimX, y below dimY); the value
// operations do nothing while currentLayer is not below layers.
#include <cstdint>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLInitInterface.h"
#include "QLLib/models/QLDataMatrixBase.h"

class QLChunk;
class QLCopyHelper;
class QLSystemInfo;

class QLDataMatrixPolyFloat : public QLChunkableClass, public QLInitInterface, public QLDataMatrixBase {
public:
    static constexpr uint32_t kMarker = 0x04E3176Du;
    static constexpr int kVersion = 1;

    // Allocates layers x dimX cells of dimY values, each defaultValue. Unless
    // noRegister, the matrix joins the initInterfaces list of system.
    QLDataMatrixPolyFloat(QLSystemInfo* system, bool noRegister, unsigned dimX, unsigned dimY, unsigned layers,
                          unsigned stateCount, float defaultValue, int editMode = 0, int drawMode = 0,
                          unsigned initLayer = 0);
    ~QLDataMatrixPolyFloat() override;
    QLDataMatrixPolyFloat(const QLDataMatrixPolyFloat&) = delete;
    QLDataMatrixPolyFloat& operator=(const QLDataMatrixPolyFloat&) = delete;

    // Marker, version, dimX, dimY, layers, stateCount, then every value (cell
    // index layer x dimX + x, within a cell y = 0 first).
    void write(QLChunk& chunk) override;
    // Takes the stored size (keeping the cells when it is unchanged) and the
    // stored values; with skip it consumes them and changes nothing. Returns 1;
    // 0 (nothing changed) when the chunk cannot hold its header and the values it announces or
    // the stored size exceeds kMaxStoredCells.
    int read(QLChunk& chunk, bool skip) override;

    int getValueAnimationState(unsigned x, unsigned y) const override;
    int incValue(unsigned x, unsigned y) override;
    int deIncValue(unsigned x, unsigned y) override;
    void swapValues(unsigned x1, unsigned y1, unsigned x2, unsigned y2) override;
    void setValue(unsigned x, unsigned y, int v) override;

    void doFullInit() override {}
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned a, unsigned b) override;
    void doDimensionalPaste(unsigned from, unsigned to) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned from, unsigned to) override { leftShift(from, to); }
    void doDimensionalRightShift(unsigned from, unsigned to) override { rightShift(from, to); }
    QLInitInterface* createClone() override;

    // Every cell of the current layer := defaultValue cut to a whole number.
    void defaultize();
    void randomize();
    // Column rotations of from .. to - 1 (to 0: up to the last column); values
    // are stored as whole numbers.
    void leftShift(unsigned from, unsigned to);
    void rightShift(unsigned from, unsigned to);
    // Column clipboard: a clone with the column range a .. b - 1 (a == b: all).
    void copy(unsigned a, unsigned b);
    // Copies the clipboard's columns cyclically over from .. to - 1 (from == to: all).
    void paste(unsigned from, unsigned to);

    float randomZeroChance = 0.0f;
    float defaultValue = 0.0f;
    QLSystemInfo* system;     // not owned
    float** cells = nullptr;  // layers x dimX aligned blocks of dimY floats; owned
    uint32_t stateCount = 0;

private:
    void allocateCells();
    void freeCells();
    bool hasLayer() const { return cells && currentLayer < layers; }
    float* column(unsigned x) const { return cells[currentLayer * dimX + x]; }
    void pasteFrom(QLCopyHelper& clipboard, int key, unsigned from, unsigned to);
};
