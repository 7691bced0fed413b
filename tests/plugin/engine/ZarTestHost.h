#pragma once
// The plug-in object's tests use the shared test host: it answers vendor and product
// strings and records every call.
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/engine/QLZarOvodiv.h"
#include "tests/support/TestHost.h"

namespace zartest {

using testsupport::HostCall;
using testsupport::TestHost;
using testsupport::host;
using testsupport::hostCallback;
using testsupport::resetHost;

using Words = std::vector<uint32_t>;

// The plug-in's state as the host stores it, as little-endian words.
inline Words stateOf(QLZarOvodiv& z)
{
    void* data = nullptr;
    const VstInt32 bytes = z.getChunk(&data);
    Words w((size_t)bytes / 4);
    const unsigned char* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = (uint32_t)b[4 * i] | (uint32_t)b[4 * i + 1] << 8 | (uint32_t)b[4 * i + 2] << 16 |
               (uint32_t)b[4 * i + 3] << 24;
    return w;
}

inline void restore(QLZarOvodiv& z, Words w) { z.setChunk(w.data(), (VstInt32)(w.size() * 4)); }

inline uint32_t floatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

}  // namespace zartest
