#pragma once
// The nine gate-triggered effects behind one table, and small drivers shared by the
// loopers' tests: gates opened at a known frame, signals built from ramps and clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/loopers/QLBeatStretcher.h"
#include "QLLib/loopers/QLLooperX.h"
#include "QLLib/loopers/QLLooperX2.h"
#include "QLLib/loopers/QLRepeater.h"
#include "QLLib/loopers/QLReverserX.h"
#include "QLLib/loopers/QLReverserX2.h"
#include "QLLib/loopers/QLScratchLooper.h"
#include "QLLib/loopers/QLTapeFingerX.h"
#include "QLLib/loopers/QLVinyl.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace looptest {

struct Maker {
    std::string name;
    int gate;  // index of the gate parameter, -1 for none
    std::function<QLEffect*(QLSystemInfo&, QLPowerSyncList*)> make;
};

inline std::vector<Maker> makers()
{
    return {
        {"QLLooperX", 4, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLLooperX(1, i, l); }},
        {"QLLooperX2", 4, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLLooperX2(1, i, l); }},
        {"QLRepeater", 4, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLRepeater(1, i, l); }},
        {"QLReverserX", 3, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLReverserX(1, i, l); }},
        {"QLReverserX2", 3, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLReverserX2(1, i, l); }},
        {"QLBeatStretcher", 3, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLBeatStretcher(1, i, l); }},
        {"QLScratchLooper", 5, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLScratchLooper(1, i, l); }},
        {"QLTapeFingerX", 2, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLTapeFingerX(1, i, l); }},
        {"QLVinyl", 3, [](QLSystemInfo& i, QLPowerSyncList* l) { return new QLVinyl(1, i, l); }},
    };
}

// A ramp n x step: every sample tells the frame it was recorded at.
inline std::vector<float> ramp(size_t n, float step = 1e-5f)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (float)i * step;
    return v;
}

// Runs frames of left/right through the effect in control periods, clock() first.
inline void runStereo(QLEffect& fx, std::vector<float>& l, std::vector<float>& r, size_t from, size_t to)
{
    fxtest::run(fx, l.data() + from, r.data() + from, (int)(to - from));
}

// The same signal in both channels, processed with the gate parameter set at frame
// `at` (a multiple of 16) to `value`; returns the left output.
inline std::vector<float> gated(QLEffect& fx, int gateIndex, const std::vector<float>& in, size_t at,
                                float value = 1.0f)
{
    std::vector<float> l = in, r = in;
    runStereo(fx, l, r, 0, at);
    fx.setParameter((unsigned int)gateIndex, value);
    runStereo(fx, l, r, at, l.size());
    return l;
}

using testsupport::writeFloats;

// The buffers of one of the nine effects.
inline std::vector<QLDSPBuffer*> buffersOf(QLEffect& fx)
{
    if (auto* e = dynamic_cast<QLLooperX*>(&fx))
        return {&e->bufferLeft, &e->bufferRight, &e->ringLeft, &e->ringRight, &e->preGateLeft, &e->preGateRight};
    if (auto* e = dynamic_cast<QLLooperX2*>(&fx))
        return {&e->bufferLeft, &e->bufferRight};
    if (auto* e = dynamic_cast<QLRepeater*>(&fx))
        return {&e->bufferLeft, &e->bufferRight};
    if (auto* e = dynamic_cast<QLReverserCore*>(&fx))
        return {&e->bufferLeft, &e->bufferRight};
    if (auto* e = dynamic_cast<QLBeatStretcher*>(&fx))
        return {&e->frozenLeft, &e->frozenRight, &e->historyLeft, &e->historyRight, &e->wetLeft, &e->wetRight};
    if (auto* e = dynamic_cast<QLScratchLooper*>(&fx))
        return {&e->bufferLeft, &e->bufferRight, &e->snapshotLeft, &e->snapshotRight};
    if (auto* e = dynamic_cast<QLTapeFingerX*>(&fx))
        return {&e->bufferLeft, &e->bufferRight};
    if (auto* e = dynamic_cast<QLVinyl*>(&fx))
        return {&e->bufferLeft, &e->bufferRight};
    return {};
}

// Guard rows around an effect's buffers, so that the plain build sees what the
// sanitized one sees: each block moves into a larger one whose rows before index 0 and
// from the capacity on hold NaN, so a read outside a buffer turns the output
// non-finite and a write there shows in the rows (checked when the guard ends). The
// effect gets its own blocks back, with what was written meanwhile, when the guard
// ends; no buffer may grow while it stands (set it up after the last tempo or rate
// change).
class BufferGuard {
public:
    static constexpr size_t kRows = 8192;

    explicit BufferGuard(QLEffect& effect) : fx(effect)
    {
        for (QLDSPBuffer* b : buffersOf(fx)) {
            Guarded g{b, b->getData(), b->getCapacity(), {}};
            if (!g.own)
                continue;
            g.block.assign(g.capacity + 2 * kRows, std::nanf(""));
            std::memcpy(g.block.data() + kRows, g.own, g.capacity * sizeof(float));
            guarded.push_back(std::move(g));
        }
        for (Guarded& g : guarded)
            g.buffer->data = g.block.data() + kRows;
        repoint();
    }
    ~BufferGuard()
    {
        for (Guarded& g : guarded) {
            EXPECT_EQ(g.buffer->getData(), g.block.data() + kRows) << fx.effectName << ": a buffer moved";
            EXPECT_EQ(g.buffer->getCapacity(), g.capacity) << fx.effectName << ": a buffer grew";
            for (size_t i = 0; i < kRows; ++i)
                if (!std::isnan(g.block[i]) || !std::isnan(g.block[kRows + g.capacity + i])) {
                    ADD_FAILURE() << fx.effectName << ": a write outside a buffer, guard row " << i;
                    break;
                }
            std::memcpy(g.own, g.block.data() + kRows, g.capacity * sizeof(float));
            g.buffer->data = g.own;
        }
        repoint();
    }
    BufferGuard(const BufferGuard&) = delete;
    BufferGuard& operator=(const BufferGuard&) = delete;

private:
    struct Guarded {
        QLDSPBuffer* buffer;
        float* own;
        size_t capacity;
        std::vector<float> block;
    };
    // The stretcher's reader keeps pointers to its material.
    void repoint()
    {
        if (auto* e = dynamic_cast<QLBeatStretcher*>(&fx)) {
            e->readers[0].sourceLeft = e->frozenLeft.getData();
            e->readers[0].sourceRight = e->frozenRight.getData();
        }
    }
    QLEffect& fx;
    std::vector<Guarded> guarded;
};

using fxtest::judge;

}  // namespace looptest
