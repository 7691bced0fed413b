/*
 * Keeps one selected row and one state per entry in two parallel float arrays that allocate makes
 * anew for each size. A click goes through incValue, which either selects a row or steps the
 * state; setValue changes the row alone. write stores no entries, so after read every row and
 * state is 0.
 */
#include "QLLib/models/QLDataMatrixMonoFloat.h"

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLModelSupport.h"

QLDataMatrixMonoFloat::QLDataMatrixMonoFloat(QLSystemInfo* systemIn, bool noRegisterIn, unsigned dimXIn,
                                             unsigned dimYIn, unsigned layersIn, unsigned stateCountIn,
                                             int editModeIn, int drawModeIn, unsigned initLayerIn)
    : QLInitInterface(initLayerIn, noRegisterIn),
      QLDataMatrixBase(dimXIn, dimYIn, layersIn, editModeIn, drawModeIn),
      system(systemIn),
      stateCount(stateCountIn)
{
    classTag = 0;
    allocate();
    QLModelSupport::joinInitList(system, static_cast<QLInitInterface*>(this));
}

QLDataMatrixMonoFloat::~QLDataMatrixMonoFloat()
{
    delete[] rowOf;
    delete[] stateOf;
    QLModelSupport::leaveInitList(system, static_cast<QLInitInterface*>(this));
}

void QLDataMatrixMonoFloat::allocate()
{
    delete[] rowOf;
    delete[] stateOf;
    // Both pointers are null before the first new, so an allocation that throws during read does
    // not leave the destructor old arrays to free again.
    rowOf = nullptr;
    stateOf = nullptr;
    rowOf = new float[entries()]();
    stateOf = new float[entries()]();
}

void QLDataMatrixMonoFloat::setValue(unsigned x, unsigned, int v)
{
    // A matrix without layers has no entries to set.
    if (x >= entries())
        return;
    rowOf[x] = static_cast<float>(v);
}

int QLDataMatrixMonoFloat::incValue(unsigned x, unsigned y)
{
    if (x >= entries())
        return 0;
    // Selecting another row keeps the old state. With stateCount 4, repeated clicks on the
    // selected row give 1, 2, 3, 1; since rowOf starts at 0, the very first click on row 0 already
    // steps.
    if (rowOf[x] != static_cast<float>(y)) {
        rowOf[x] = static_cast<float>(y);
    } else {
        stateOf[x] = stateOf[x] + 1.0f;
        if (stateOf[x] >= static_cast<float>(stateCount))
            stateOf[x] = 1.0f;
    }
    const float s = stateOf[x];
    // States are small whole numbers; anything else reads as 0.
    return (s >= 0.0f && s < 2147483648.0f) ? static_cast<int>(s) : 0;
}

void QLDataMatrixMonoFloat::write(QLChunk& chunk)
{
    writeHeader(chunk, kMarker, kVersion, stateCount);
}

int QLDataMatrixMonoFloat::read(QLChunk& chunk, bool skip)
{
    StoredSize stored;
    if (!readHeader(chunk, stored))
        return 0;
    // Nothing in the chunk bounds the announced size, so it is bounded here.
    if (static_cast<uint64_t>(stored.layers) * stored.dimX > kMaxStoredCells)
        return 0;
    if (skip)
        return 1;
    dimX = stored.dimX;
    dimY = stored.dimY;
    layers = stored.layers;
    stateCount = stored.stateCount;
    allocate();
    return 1;
}
