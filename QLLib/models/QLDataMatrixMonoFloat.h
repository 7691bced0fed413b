#pragma once
// A data matrix that holds one chosen row per column and a state for that
// choice. It serialises only its dimensions. No synchronisation of its own;
// coordinates are not checked (x below dimX).
#include <cstdint>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLInitInterface.h"
#include "QLLib/models/QLDataMatrixBase.h"

class QLChunk;
class QLSystemInfo;

class QLDataMatrixMonoFloat : public QLChunkableClass, public QLInitInterface, public QLDataMatrixBase {
public:
    static constexpr uint32_t kMarker = 0x04E31728u;
    static constexpr int kVersion = 1;

    // rowOf and stateOf get layers x dimX entries, all 0. Unless noRegister,
    // the matrix joins the initInterfaces list of system.
    QLDataMatrixMonoFloat(QLSystemInfo* system, bool noRegister, unsigned dimX, unsigned dimY, unsigned layers,
                          unsigned stateCount, int editMode = 0, int drawMode = 0, unsigned initLayer = 0);
    ~QLDataMatrixMonoFloat() override;
    QLDataMatrixMonoFloat(const QLDataMatrixMonoFloat&) = delete;
    QLDataMatrixMonoFloat& operator=(const QLDataMatrixMonoFloat&) = delete;

    // The six header words only.
    void write(QLChunk& chunk) override;
    // Takes the stored size; rowOf and stateOf are made anew, all 0. With skip
    // the words are consumed and nothing changes. Returns 1; 0 (nothing
    // changed) when the chunk is shorter than the header or the stored size
    // exceeds kMaxStoredCells.
    int read(QLChunk& chunk, bool skip) override;

    int getValueAnimationState(unsigned, unsigned) const override { return 0; }
    // Selects row y of column x; on the selected row steps the state
    // 1 .. stateCount - 1 cyclically. Returns the state.
    int incValue(unsigned x, unsigned y) override;
    void swapValues(unsigned, unsigned, unsigned, unsigned) override {}
    // rowOf[x] := v.
    void setValue(unsigned x, unsigned y, int v) override;

    QLSystemInfo* system;      // not owned
    uint32_t stateCount = 0;
    float* rowOf = nullptr;    // layers x dimX entries; owned
    float* stateOf = nullptr;  // layers x dimX entries; owned

private:
    void allocate();
    uint64_t entries() const { return static_cast<uint64_t>(layers) * dimX; }
};
