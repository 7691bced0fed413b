#pragma once
// An effect's sample buffers moved, for a test, into blocks of the test's own with rows
// of NaN on both sides: a read outside a buffer turns the output into NaN and a write
// outside it shows in the rows, in every build (the sanitizers see neither while the
// stray index stays inside the allocated capacity). The buffers get their own blocks
// back before the effect frees them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "QLLib/effects/QLDSPBuffer.h"

namespace guitartest {

class GuardedBuffers {
public:
    static constexpr size_t kGuard = 1u << 16;

    GuardedBuffers() = default;
    GuardedBuffers(const GuardedBuffers&) = delete;
    GuardedBuffers& operator=(const GuardedBuffers&) = delete;
    ~GuardedBuffers()
    {
        for (size_t i = 0; i < buffers.size(); ++i)
            buffers[i]->data = saved[i];
    }

    // From now on the buffer's first `length` samples (copied over) lie between the rows.
    void guard(QLResetBuffer& buffer, int length)
    {
        std::vector<float> b(length + 2 * kGuard, std::numeric_limits<float>::quiet_NaN());
        std::copy(buffer.data, buffer.data + length, b.begin() + kGuard);
        blocks.push_back(std::move(b));
        buffers.push_back(&buffer);
        saved.push_back(buffer.data);
        buffer.data = blocks.back().data() + kGuard;
    }

    bool rowsIntact() const
    {
        for (const std::vector<float>& b : blocks)
            for (size_t i = 0; i < kGuard; ++i)
                if (!std::isnan(b[i]) || !std::isnan(b[b.size() - 1 - i]))
                    return false;
        return true;
    }

private:
    std::vector<std::vector<float>> blocks;
    std::vector<QLResetBuffer*> buffers;
    std::vector<float*> saved;
};

}  // namespace guitartest
