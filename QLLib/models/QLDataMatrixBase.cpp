/*
 * Writes and reads the header words that both data matrices put first, so the field order in the
 * two functions has to stay the same.
 */
#include "QLLib/models/QLDataMatrixBase.h"

#include "QLLib/foundation/QLChunk.h"

void QLDataMatrixBase::writeHeader(QLChunk& chunk, uint32_t marker, int version, uint32_t stateCount) const
{
    chunk.addInt(static_cast<int>(marker));
    chunk.addInt(version);
    chunk.addVal(dimX);
    chunk.addVal(dimY);
    chunk.addVal(layers);
    chunk.addVal(stateCount);
}

bool QLDataMatrixBase::readHeader(QLChunk& chunk, StoredSize& stored)
{
    if (chunk.wordsLeft() < kHeaderWords)
        return false;
    // Consumed all the same, so that dimX is taken from the third word.
    chunk.getInt();  // marker, not tested
    chunk.getInt();  // version, not tested
    chunk.getVal(stored.dimX);
    chunk.getVal(stored.dimY);
    chunk.getVal(stored.layers);
    chunk.getVal(stored.stateCount);
    return true;
}
