#include "QLLib/models/QLDataMatrixMonoFloat.h"

#include <algorithm>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLDataMatrixMonoFloat::QLDataMatrixMonoFloat(QLSystemInfo* systemIn, bool noRegisterIn, unsigned dimXIn,
                                             unsigned dimYIn, unsigned layersIn, unsigned stateCountIn,
                                             int editModeIn, int drawModeIn, unsigned initLayerIn)
    : QLInitInterface(initLayerIn, noRegisterIn), system(systemIn), stateCount(stateCountIn)
{
    classTag = 0;
    editMode = editModeIn;
    drawMode = drawModeIn;
    dimX = dimXIn;
    dimY = dimYIn;
    layers = layersIn;
    allocate();
    if (system && !noRegister)
        system->initInterfaces.push_back(static_cast<QLInitInterface*>(this));
}

QLDataMatrixMonoFloat::~QLDataMatrixMonoFloat()
{
    delete[] rowOf;
    delete[] stateOf;
    if (system && !noRegister) {
        auto& list = system->initInterfaces;
        auto it = std::find(list.begin(), list.end(), static_cast<QLInitInterface*>(this));
        if (it != list.end())
            list.erase(it);
    }
}

void QLDataMatrixMonoFloat::allocate()
{
    delete[] rowOf;
    delete[] stateOf;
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
    chunk.addInt(static_cast<int>(kMarker));
    chunk.addInt(kVersion);
    chunk.addVal(dimX);
    chunk.addVal(dimY);
    chunk.addVal(layers);
    chunk.addVal(stateCount);
}

int QLDataMatrixMonoFloat::read(QLChunk& chunk, bool skip)
{
    if (chunk.wordsLeft() < kHeaderWords)
        return 0;
    chunk.getInt();  // marker, not tested
    chunk.getInt();  // version, not tested
    unsigned storedX = 0, storedY = 0, storedLayers = 0, storedStates = 0;
    chunk.getVal(storedX);
    chunk.getVal(storedY);
    chunk.getVal(storedLayers);
    chunk.getVal(storedStates);
    // Nothing in the chunk bounds the announced size, so it is bounded here.
    if (static_cast<uint64_t>(storedLayers) * storedX > kMaxStoredCells)
        return 0;
    if (skip)
        return 1;
    dimX = storedX;
    dimY = storedY;
    layers = storedLayers;
    stateCount = storedStates;
    allocate();
    return 1;
}
