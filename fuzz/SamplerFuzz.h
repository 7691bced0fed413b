#pragma once
// Helpers of the sampler's fuzz targets: a reading chunk over words, and a seed made
// of a selector byte and the words an object writes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLChunkableClass.h"
#include "fuzz/FuzzSupport.h"

namespace samplerfuzz {

// A chunk holding a copy of the words (free it with delete).
inline QLChunk* chunkOf(const std::vector<uint32_t>& w, float tempo = 120.0f)
{
    QLChunk* c = new QLChunk;
    uint32_t* copy = new uint32_t[w.empty() ? 1 : w.size()];
    std::copy(w.begin(), w.end(), copy);
    c->attach(copy, (uint32_t)w.size());
    c->tempo = tempo;
    return c;
}

// Both passes of object.write into out; false when they disagree.
inline bool writeTwice(QLChunkableClass& object, QLChunk& out)
{
    object.write(out);
    const uint32_t counted = out.position;
    out.allocate();
    out.position = 0;
    object.write(out);
    return out.position == counted && !out.failed;
}

// The selector byte followed by the object's words, little-endian.
inline std::vector<uint8_t> seedOf(uint8_t selector, QLChunkableClass& object)
{
    std::vector<uint8_t> bytes = {selector};
    QLChunk out;
    if (writeTwice(object, out))
        for (uint32_t i = 0; i < out.position; ++i)
            vyr2fuzz::appendWord(bytes, out.data[i]);
    return bytes;
}

}  // namespace samplerfuzz
