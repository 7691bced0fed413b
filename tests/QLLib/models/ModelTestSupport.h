#pragma once
// Helpers of the data-model tests: a time base with its reset registry, chunks
// written in the two passes and read back, and the shared random sequence.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace modeltest {

struct TimeBase {
    QLMemoryManager memory;
    QLSystemInfo system{16, &memory, nullptr};
};

// Writes obj with the counting and the writing pass; the chunk is rewound for reading.
inline void writeChunk(QLChunkableClass& obj, QLChunk& c)
{
    obj.write(c);
    c.allocate();
    c.position = 0;
    obj.write(c);
    c.position = 0;
}

// A chunk holding exactly the given words, rewound.
inline void wordsChunk(QLChunk& c, const std::vector<uint32_t>& words)
{
    uint32_t* w = new uint32_t[words.size() ? words.size() : 1];
    for (size_t i = 0; i < words.size(); ++i)
        w[i] = words[i];
    c.attach(w, (uint32_t)words.size());
}

// Writes object with the counting and the writing pass from an empty chunk; rewound.
template <typename T>
void writeTwoPass(T& object, QLChunk& chunk)
{
    chunk.countOnly = 1;
    chunk.position = 0;
    object.write(chunk);
    chunk.allocate();
    chunk.position = 0;
    object.write(chunk);
    chunk.position = 0;
}

// Every word a chunk holds; its position is kept.
inline std::vector<uint32_t> wordsOf(const QLChunk& chunk)
{
    std::vector<uint32_t> w;
    QLChunk& c = const_cast<QLChunk&>(chunk);
    const uint32_t keep = c.position;
    c.position = 0;
    for (uint32_t i = 0; i < c.heldWords; ++i)
        w.push_back(static_cast<uint32_t>(c.getInt()));
    c.position = keep;
    return w;
}

// A chunk written with exactly the given words through the chunk's own writer, rewound.
inline void chunkFromWords(QLChunk& chunk, const std::vector<uint32_t>& words)
{
    chunk.countOnly = 1;
    chunk.position = static_cast<uint32_t>(words.size());
    chunk.allocate();
    chunk.position = 0;
    for (uint32_t w : words)
        chunk.addInt(static_cast<int>(w));
    chunk.position = 0;
}

inline uint32_t bits(float f)
{
    uint32_t u;
    static_assert(sizeof u == sizeof f, "32-bit float");
    __builtin_memcpy(&u, &f, sizeof u);
    return u;
}

// One layer of a step line's table (button or list line), and a layer set from values.
template <typename Line>
std::vector<float> layer(const Line& b, unsigned l)
{
    return std::vector<float>(b.layers[l], b.layers[l] + b.steps);
}

template <typename Line>
void setLayer(Line& b, unsigned l, const std::vector<float>& v)
{
    std::copy(v.begin(), v.end(), b.layers[l]);
}

// The next n values of the shared generator from seed; the seed is set again
// afterwards, so the operation under test draws the same values.
inline std::vector<float> draws(int seed, int n)
{
    QLLIB::setRandStart(seed);
    std::vector<float> u;
    for (int i = 0; i < n; ++i)
        u.push_back(QLLIB::getRandValue(0));
    QLLIB::setRandStart(seed);
    return u;
}

// The generator state after n draws from seed.
inline int stateAfter(int seed, int n)
{
    const int saved = QLLIB::getRandStart();
    QLLIB::setRandStart(seed);
    for (int i = 0; i < n; ++i)
        QLLIB::getRandValue(0);
    const int s = QLLIB::getRandStart();
    QLLIB::setRandStart(saved);
    return s;
}

}  // namespace modeltest
