#pragma once
// What the plug-in benchmarks share: a host callback that answers the time request with a
// record the benchmark fills, preferences kept out of the user's own, and a cycle count per
// stereo frame.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "QLLib/foundation/QLLIB.h"
#include "platform/vst/AEffect.h"
#include "platform/vst/VstOpcodes.h"
#include "platform/vst/VstTypes.h"

namespace zarbench {

inline VstTimeInfo& hostTime()
{
    static VstTimeInfo info;
    return info;
}

inline VstIntPtr benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&hostTime());
    return 0;
}

inline void privatePreferences()
{
    static std::string folder;
    if (!folder.empty())
        return;
    char pattern[] = "/tmp/vyr2-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    folder = made ? made : "/tmp";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    QLLIB::setApplicationName("VYR2");
}

// Time-stamp counter ticks per stereo frame over a benchmark's timed loop: start() before
// the loop, report() after it. Comparable only within one run (the counter runs at a fixed
// rate, the core's clock does not).
class FrameCycles {
public:
    void start() { begin_ = __rdtsc(); }
    void report(benchmark::State& state, int framesPerIteration) const
    {
        const uint64_t ticks = __rdtsc() - begin_;
        const double frames = (double)state.iterations() * framesPerIteration;
        state.counters["cyclesPerFrame"] = frames > 0.0 ? (double)ticks / frames : 0.0;
    }

private:
    uint64_t begin_ = 0;
};

}  // namespace zarbench
