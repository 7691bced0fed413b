#pragma once
// Helpers of the data-model tests: a time base with its reset registry, chunks
// written in the two passes and read back, and the shared random sequence.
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

inline uint32_t bits(float f)
{
    uint32_t u;
    static_assert(sizeof u == sizeof f, "32-bit float");
    __builtin_memcpy(&u, &f, sizeof u);
    return u;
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
