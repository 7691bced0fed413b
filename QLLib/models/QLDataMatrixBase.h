#pragma once
// The small interface through which the matrix editor works on either data
// matrix: a grid of dimX columns by dimY rows in `layers` layers, edited cell by
// cell. The editor reads the fields directly; every operation has a default.
#include <cstdint>

class QLChunk;

class QLDataMatrixBase {
public:
    // Most cells (columns x layers) a stored matrix may announce; a larger
    // stored size is refused by the readers.
    static constexpr uint64_t kMaxStoredCells = 1u << 20;
    // Words of the stored header of either matrix.
    static constexpr uint32_t kHeaderWords = 6;

    virtual int getValueAnimationState(unsigned /*x*/, unsigned /*y*/) const { return 0; }
    virtual void setValue(unsigned /*x*/, unsigned /*y*/, int /*v*/) {}
    virtual int incValue(unsigned /*x*/, unsigned /*y*/) { return 0; }
    virtual int deIncValue(unsigned /*x*/, unsigned /*y*/) { return 0; }
    virtual void swapValues(unsigned /*x1*/, unsigned /*y1*/, unsigned /*x2*/, unsigned /*y2*/) {}
    // Alpha of the blended drawing mode.
    virtual int getAlphaDrawValue() const { return 128; }

    int editMode = 0;  // 0 paint, 1 move, 2 step, 3 step and move; read by the editor only
    int drawMode = 0;  // 0 plain, 1 transparent, 2 alpha-blended; read by the editor only
    uint32_t dimX = 0;
    uint32_t dimY = 0;
    uint32_t layers = 0;
    uint32_t currentLayer = 0;

protected:
    // The size a stored header announces.
    struct StoredSize {
        unsigned dimX = 0;
        unsigned dimY = 0;
        unsigned layers = 0;
        unsigned stateCount = 0;
    };

    QLDataMatrixBase() = default;
    QLDataMatrixBase(unsigned dimXIn, unsigned dimYIn, unsigned layersIn, int editModeIn, int drawModeIn)
        : editMode(editModeIn), drawMode(drawModeIn), dimX(dimXIn), dimY(dimYIn), layers(layersIn)
    {
    }
    // Not deleted through this interface: the matrices are owned as themselves.
    ~QLDataMatrixBase() = default;

    // Marker, version, dimX, dimY, layers, stateCount.
    void writeHeader(QLChunk& chunk, uint32_t marker, int version, uint32_t stateCount) const;
    // Reads the header's size (marker and version are not tested); false, with
    // nothing consumed, when the chunk is shorter than the header.
    static bool readHeader(QLChunk& chunk, StoredSize& stored);
};
