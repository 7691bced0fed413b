#pragma once
// What the library effect benchmarks share: a time base set up as the plug-in
// object sets its own (control period 16, 44.1 kHz, 120 bpm) with its registries,
// one block of full-scale stereo noise refreshed before every pass, the
// "xRealTime" counter (seconds of audio per second of processing) and the copy
// baseline that refreshing the input alone costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace libbench {

constexpr int kBlock = 512;
constexpr int kPeriod = 16;
constexpr float kRate = 44100.0f;

struct Host {
    QLMemoryManager memory;
    QLBPMChangeManager tempo;
    QLSystemInfo info{kPeriod, &memory, &tempo};
    std::vector<float> srcL, srcR, l, r;
    explicit Host(uint32_t seed = 24680u) : srcL(kBlock), srcR(kBlock), l(kBlock), r(kBlock)
    {
        info.controlPeriod = (float)kPeriod;
        info.controlPeriodInt = kPeriod;
        info.invControlPeriod = 1.0f / (float)kPeriod;
        info.setSampleRate(kRate);
        info.setBPM(120.0);
        for (int i = 0; i < kBlock; ++i) {
            seed = seed * 1664525u + 1013904223u;
            srcL[i] = (float)((double)(seed >> 8) / 8388608.0 - 1.0);
            seed = seed * 1664525u + 1013904223u;
            srcR[i] = (float)((double)(seed >> 8) / 8388608.0 - 1.0);
        }
    }
    void refill()
    {
        std::memcpy(l.data(), srcL.data(), sizeof(float) * kBlock);
        std::memcpy(r.data(), srcR.data(), sizeof(float) * kBlock);
    }
};

inline void report(benchmark::State& state)
{
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * kBlock / kRate, benchmark::Counter::kIsRate);
}

// The baseline: refreshing the input block alone.
inline void copyBaseline(benchmark::State& state)
{
    Host host;
    for (auto _ : state) {
        host.refill();
        benchmark::DoNotOptimize(host.l.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

}  // namespace libbench
