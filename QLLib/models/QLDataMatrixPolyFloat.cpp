/*
 * Holds the values in one aligned block per column and layer, and edits the blocks of currentLayer
 * only. Clearing, randomising and shifting write through setValue and so leave whole numbers,
 * whereas paste, clone and read copy the floats as they are. copy puts a clone into one of two
 * shared clipboards, and pasteFrom later reads that clone with its own size and layer.
 */
#include "QLLib/models/QLDataMatrixPolyFloat.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLModelSupport.h"

using QLModelSupport::truncToInt;

QLDataMatrixPolyFloat::QLDataMatrixPolyFloat(QLSystemInfo* systemIn, bool noRegisterIn, unsigned dimXIn,
                                             unsigned dimYIn, unsigned layersIn, unsigned stateCountIn,
                                             float defaultValueIn, int editModeIn, int drawModeIn,
                                             unsigned initLayerIn)
    : QLInitInterface(initLayerIn, noRegisterIn),
      QLDataMatrixBase(dimXIn, dimYIn, layersIn, editModeIn, drawModeIn),
      defaultValue(defaultValueIn),
      system(systemIn),
      stateCount(stateCountIn)
{
    classTag = 0;
    // Done before joining the list: if an allocation throws, no half-built matrix has been listed.
    allocateCells();
    QLModelSupport::joinInitList(system, static_cast<QLInitInterface*>(this));
}

QLDataMatrixPolyFloat::~QLDataMatrixPolyFloat()
{
    freeCells();
    QLModelSupport::leaveInitList(system, static_cast<QLInitInterface*>(this));
}

void QLDataMatrixPolyFloat::allocateCells()
{
    const uint64_t count = static_cast<uint64_t>(layers) * dimX;
    // The pointers start null, so that after a failed block freeCells does not meet garbage in the
    // rest of the array.
    cells = new float*[count]();
    for (uint64_t c = 0; c < count; ++c) {
        // At least one float, so that a matrix without rows still has real blocks.
        float* block = QLAlocAlignedQLFloat(static_cast<int>(std::max(dimY, 1u)));
        if (!block) {
            // This also nulls cells, which hasLayer and write test: a read that fails here leaves
            // the matrix with its new size but no storage.
            freeCells();
            throw std::bad_alloc();
        }
        std::fill(block, block + dimY, defaultValue);
        cells[c] = block;
    }
}

void QLDataMatrixPolyFloat::freeCells()
{
    if (!cells)
        return;
    const uint64_t count = static_cast<uint64_t>(layers) * dimX;
    for (uint64_t c = 0; c < count; ++c)
        QLDeAlocAligned(cells[c]);
    delete[] cells;
    cells = nullptr;
}

int QLDataMatrixPolyFloat::getValueAnimationState(unsigned x, unsigned y) const
{
    if (!hasLayer())
        return 0;
    return truncToInt(column(x)[y]);
}

void QLDataMatrixPolyFloat::setValue(unsigned x, unsigned y, int v)
{
    if (!hasLayer())
        return;
    column(x)[y] = static_cast<float>(v);
}

int QLDataMatrixPolyFloat::incValue(unsigned x, unsigned y)
{
    if (!hasLayer())
        return 0;
    // With stateCount 4, 3 steps to 4 and wraps to 0; with stateCount 0 or 1, a value of 0 stays
    // 0.
    float v = column(x)[y] + 1.0f;
    if (v >= static_cast<float>(stateCount))
        v = 0.0f;
    column(x)[y] = v;
    return truncToInt(v);
}

int QLDataMatrixPolyFloat::deIncValue(unsigned x, unsigned y)
{
    if (!hasLayer())
        return 0;
    float v = column(x)[y] - 1.0f;
    // With stateCount 4, stepping down from 0 gives 3. stateCount is unsigned, so without the test
    // 0 - 1 would wrap to a huge value.
    if (v < 0.0f)
        v = stateCount > 0 ? static_cast<float>(stateCount - 1) : 0.0f;  // no states: stays 0
    column(x)[y] = v;
    return truncToInt(v);
}

void QLDataMatrixPolyFloat::swapValues(unsigned x1, unsigned y1, unsigned x2, unsigned y2)
{
    if (!hasLayer())
        return;
    std::swap(column(x1)[y1], column(x2)[y2]);
}

void QLDataMatrixPolyFloat::defaultize()
{
    // Cut here because setValue takes an int: a defaultValue of 1.7 fills the layer with 1,
    // although allocateCells stores 1.7 itself.
    const int v = truncToInt(defaultValue);
    for (uint32_t x = 0; x < dimX; ++x)
        for (uint32_t y = 0; y < dimY; ++y)
            setValue(x, y, v);
}

void QLDataMatrixPolyFloat::randomize()
{
    if (!hasLayer())
        return;
    // With no states at all every value is 0, as with a single state.
    const float top = stateCount > 0 ? static_cast<float>(stateCount - 1) : 0.0f;
    for (uint32_t x = 0; x < dimX; ++x)
        for (uint32_t y = 0; y < dimY; ++y) {
            const float u = QLLIB::getRandValue(0);
            const float p = randomZeroChance;
            float v;
            // Adding 0.5 before the cut rounds to the nearest state: with stateCount 4, top is 3
            // and u = 0.4 gives 1.7, stored as 1. With a rest chance, u only decides about the
            // rest; a second draw picks the value, because reusing u would leave out the draws at
            // or below p.
            if (p == 0.0f)
                v = std::trunc(u * top + 0.5f);
            else if (u <= p)
                v = 0.0f;
            else
                v = std::trunc(QLLIB::getRandValue(0) * top + 0.5f);
            setValue(x, y, truncToInt(v));
        }
}

void QLDataMatrixPolyFloat::leftShift(unsigned from, unsigned to)
{
    if (!hasLayer())
        return;
    const uint32_t end = to == 0 ? dimX : to;
    if (end == 0)
        return;
    // The first column is saved before the loop overwrites it. For from 1 and to 4, columns A B C
    // become B C A.
    const std::vector<float> kept(column(from), column(from) + dimY);
    for (uint32_t x = from; x + 1 < end; ++x) {
        const float* next = column(x + 1);
        for (uint32_t y = 0; y < dimY; ++y)
            setValue(x, y, truncToInt(next[y]));
    }
    for (uint32_t y = 0; y < dimY; ++y)
        setValue(end - 1, y, truncToInt(kept[y]));
}

void QLDataMatrixPolyFloat::rightShift(unsigned from, unsigned to)
{
    if (!hasLayer())
        return;
    const uint32_t end = to == 0 ? dimX : to;
    if (end == 0)
        return;
    std::vector<float> carried(column(from), column(from) + dimY);
    std::vector<float> there(dimY);
    // carried holds the column displaced by the previous step, and there saves the current one
    // before it is overwritten. For from 1 and to 4, columns A B C become C A B.
    for (uint32_t x = from + 1; x < end; ++x) {
        const float* col = column(x);
        std::copy(col, col + dimY, there.begin());
        for (uint32_t y = 0; y < dimY; ++y)
            setValue(x, y, truncToInt(carried[y]));
        carried.swap(there);
    }
    for (uint32_t y = 0; y < dimY; ++y)
        setValue(from, y, truncToInt(carried[y]));
}

void QLDataMatrixPolyFloat::copy(unsigned a, unsigned b)
{
    QLModelSupport::putClone(*this, s_datamatrixCopyHelper, copyGroupId, a, b);
}

void QLDataMatrixPolyFloat::paste(unsigned from, unsigned to)
{
    pasteFrom(s_datamatrixCopyHelper, copyGroupId, from, to);
}

void QLDataMatrixPolyFloat::doDimensionalCopy(unsigned a, unsigned b)
{
    QLModelSupport::putClone(*this, s_datamatrixDimensionalCopyHelper, dimensionalCopyId, a, b);
}

void QLDataMatrixPolyFloat::doDimensionalPaste(unsigned from, unsigned to)
{
    pasteFrom(s_datamatrixDimensionalCopyHelper, dimensionalCopyId, from, to);
}

void QLDataMatrixPolyFloat::pasteFrom(QLCopyHelper& clipboard, int key, unsigned from, unsigned to)
{
    const QLDataMatrixPolyFloat* clip = dynamic_cast<const QLDataMatrixPolyFloat*>(clipboard.find(key));
    if (!clip || !hasLayer() || !clip->hasLayer())
        return;
    const uint32_t destFirst = from != to ? from : 0;
    const uint32_t destEnd = from != to ? to : dimX;
    if (destFirst >= destEnd)
        return;
    // The clipboards are shared by every instance, so the clip may be smaller
    // than this matrix: it is addressed with its own size, its column range is
    // cut to the columns it has, and only the rows both have are copied.
    uint32_t srcFirst = 0;
    uint32_t srcEnd = dimX;
    if (clip->copyRangeFrom != clip->copyRangeTo) {
        srcFirst = clip->copyRangeFrom;
        srcEnd = clip->copyRangeTo;
    }
    srcEnd = std::min(srcEnd, clip->dimX);
    if (srcFirst >= srcEnd)
        return;
    const uint32_t rowsToCopy = std::min(dimY, clip->dimY);
    // With clip columns 1 and 2 pasted over 0 to 4, the sources run 1, 2, 1, 2, 1. Rows beyond the
    // clip's dimY keep their values.
    uint32_t s = srcFirst;
    for (uint32_t x = destFirst; x < destEnd; ++x) {
        const float* src = clip->column(s);
        std::copy(src, src + rowsToCopy, column(x));
        if (++s >= srcEnd)
            s = srcFirst;
    }
}

QLInitInterface* QLDataMatrixPolyFloat::createClone()
{
    // The argument true keeps the clone out of the init list. currentLayer is taken along below
    // because pasteFrom reads the clip's columns from the clip's own layer.
    QLDataMatrixPolyFloat* c =
        new QLDataMatrixPolyFloat(system, true, dimX, dimY, layers, stateCount, 0.0f, 2, 0);
    if (cells) {
        const uint64_t count = static_cast<uint64_t>(layers) * dimX;
        for (uint64_t i = 0; i < count; ++i)
            std::copy(cells[i], cells[i] + dimY, c->cells[i]);
    }
    c->currentLayer = currentLayer;
    QLModelSupport::copyCloneKeys(*this, *c);
    return static_cast<QLInitInterface*>(c);
}

void QLDataMatrixPolyFloat::write(QLChunk& chunk)
{
    writeHeader(chunk, kMarker, kVersion, stateCount);
    // Every announced value is written even without storage, since read refuses a chunk that holds
    // fewer values than its header promises.
    const uint64_t count = static_cast<uint64_t>(layers) * dimX;
    for (uint64_t c = 0; c < count; ++c)
        for (uint32_t y = 0; y < dimY; ++y)
            chunk.addFloat(cells ? cells[c][y] : 0.0f);
}

int QLDataMatrixPolyFloat::read(QLChunk& chunk, bool skip)
{
    StoredSize stored;
    if (!readHeader(chunk, stored))
        return 0;
    const unsigned storedX = stored.dimX, storedY = stored.dimY, storedLayers = stored.layers;
    // The announced size must be plausible and its values must all be in the
    // chunk before anything is allocated or changed.
    const uint64_t storedCells = static_cast<uint64_t>(storedLayers) * storedX;
    // The cell limit is tested first and bounds the product: at most 2^20 cells times a 32-bit row
    // count fits in 64 bits.
    if (storedCells > kMaxStoredCells || storedCells * storedY > chunk.wordsLeft())
        return 0;
    if (skip) {
        for (uint64_t i = 0; i < storedCells * storedY; ++i)
            chunk.getFloat();
        return 1;
    }
    const bool sameSize =
        storedX == dimX && storedY == dimY && storedLayers == layers && stored.stateCount == stateCount;
    if (!sameSize || !cells) {
        stateCount = stored.stateCount;
        // Has to run before dimX and layers change, because freeCells counts the blocks from them.
        freeCells();
        dimX = storedX;
        dimY = storedY;
        layers = storedLayers;
        allocateCells();
    }
    for (uint64_t c = 0; c < storedCells; ++c)
        for (uint32_t y = 0; y < storedY; ++y)
            cells[c][y] = chunk.getFloat();
    return 1;
}
