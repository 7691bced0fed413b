#pragma once
// What the plug-in benchmarks share: a host callback that answers the time request with a
// record the benchmark fills, preferences kept out of the user's own, and a cycle count per
// stereo frame.
#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <time.h>

#include <chrono>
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
// the loop, report() after it. The thread's processor time is converted at the counter's
// rate (its ticks over the loop's wall time), so that time spent waiting for the processor
// on a busy machine does not count. Comparable only within one run.
class FrameCycles {
public:
    void start()
    {
        wall_ = std::chrono::steady_clock::now();
        cpu_ = threadSeconds();
        ticks_ = __rdtsc();
    }
    void report(benchmark::State& state, int framesPerIteration) const
    {
        const double ticks = (double)(__rdtsc() - ticks_);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
        const double cpu = threadSeconds() - cpu_;
        const double frames = (double)state.iterations() * framesPerIteration;
        state.counters["cyclesPerFrame"] = frames > 0.0 && wall > 0.0 ? cpu * (ticks / wall) / frames : 0.0;
    }

private:
    static double threadSeconds()
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
    }
    std::chrono::steady_clock::time_point wall_;
    double cpu_ = 0.0;
    uint64_t ticks_ = 0;
};

}  // namespace zarbench
