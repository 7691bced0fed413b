#include "plugin/engine/QLMouseAreaChunk.h"

#include "QLLib/foundation/QLChunk.h"

QLMouseAreaChunk::QLMouseAreaChunk() { classTag = 6; }

int QLMouseAreaChunk::read(QLChunk& chunk, bool skip)
{
    chunk.getInt();  // version: every version is read the same way
    const int n = chunk.getInt();
    for (int i = 0; i < n; ++i) {
        // A count larger than the words held belongs to a damaged record: stop at the end.
        if (chunk.wordsLeft() == 0) {
            chunk.failed = 1;
            break;
        }
        const float v = chunk.getFloat();
        // A stored record never holds more than six values; surplus words of a foreign
        // record are consumed so that the next record starts in the right place.
        if (!skip && i < kSlots && values[i])
            *values[i] = v;
    }
    return 1;
}

void QLMouseAreaChunk::write(QLChunk& chunk)
{
    chunk.addInt(kVersion);
    chunk.addInt(kSlots);
    for (int i = 0; i < kSlots; ++i)
        chunk.addFloat(values[i] ? *values[i] : 0.0f);
}
