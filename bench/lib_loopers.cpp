// The gate-triggered loopers and speed effects at 44.1 kHz stereo, blocks of 512 frames
// handed over in control periods of 16 (clock() first), one core, gate open and fully
// wet. Each block starts from the same full-scale noise; every 86 blocks (about a
// second) the gate closes and opens again, so that repeats, stops and recordings keep
// running rather than settling into their idle paths. The "xRealTime" counter is seconds
// of audio per second of processing; "Copy" is the cost of refreshing the input alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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

#include "bench/LibBenchHost.h"

namespace {

constexpr int kRetrigger = 86;
using libbench::kBlock;
using libbench::kPeriod;
using libbench::report;

// The noise block these benches have always measured with.
struct Host : libbench::Host {
    Host() : libbench::Host(12345u) {}
};

// gate: index of the gate parameter (-1: none); params: values from index 0 on.
void runEffect(benchmark::State& state, const std::function<QLEffect*(QLSystemInfo&)>& make, int gate,
               std::initializer_list<float> params)
{
    Host host;
    std::unique_ptr<QLEffect> fx(make(host.info));
    unsigned int i = 0;
    for (float v : params)
        fx->setParameter(i++, v);
    fx->setdrywet(1.0f);
    if (gate >= 0)
        fx->setParameter((unsigned int)gate, 1.0f);
    int blocks = 0;
    for (auto _ : state) {
        host.refill();
        if (gate >= 0 && ++blocks == kRetrigger) {
            blocks = 0;
            fx->setParameter((unsigned int)gate, 0.0f);
            fx->setParameter((unsigned int)gate, 1.0f);
        }
        for (int at = 0; at < kBlock; at += kPeriod) {
            fx->clock();
            fx->blockprocess(host.l.data() + at, host.r.data() + at, kPeriod);
        }
        benchmark::DoNotOptimize(host.l.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

template <class T>
std::function<QLEffect*(QLSystemInfo&)> maker()
{
    return [](QLSystemInfo& info) { return new T(1, info, nullptr); };
}

void BM_Copy(benchmark::State& state) { libbench::copyBaseline(state); }

void BM_LooperX(benchmark::State& state) { runEffect(state, maker<QLLooperX>(), 4, {0.6f, 0.8f, 0.3f, 0.9f}); }
void BM_LooperX2(benchmark::State& state) { runEffect(state, maker<QLLooperX2>(), 4, {0.6f, 0.7f, 0.4f, 0.6f}); }
void BM_Repeater(benchmark::State& state) { runEffect(state, maker<QLRepeater>(), 4, {0.4f, 1.0f, 0.9f, 0.5f}); }
void BM_ReverserX(benchmark::State& state) { runEffect(state, maker<QLReverserX>(), 3, {0.6f, 0.5f, 0.5f}); }
void BM_ReverserX2(benchmark::State& state) { runEffect(state, maker<QLReverserX2>(), 3, {0.6f, 0.5f, 0.5f}); }
void BM_BeatStretcher(benchmark::State& state)
{
    runEffect(state, maker<QLBeatStretcher>(), 3, {0.5f, 0.7f, 0.3f});
}
void BM_ScratchLooper(benchmark::State& state)
{
    runEffect(state, maker<QLScratchLooper>(), 5, {0.8f, 0.7f, 0.3f, 0.6f, 0.7f});
}
void BM_TapeFingerX(benchmark::State& state) { runEffect(state, maker<QLTapeFingerX>(), 2, {1.0f, 0.5f}); }
void BM_Vinyl(benchmark::State& state) { runEffect(state, maker<QLVinyl>(), 3, {0.3f, 0.3f, 0.6f}); }

BENCHMARK(BM_Copy);
BENCHMARK(BM_LooperX);
BENCHMARK(BM_LooperX2);
BENCHMARK(BM_Repeater);
BENCHMARK(BM_ReverserX);
BENCHMARK(BM_ReverserX2);
BENCHMARK(BM_BeatStretcher);
BENCHMARK(BM_ScratchLooper);
BENCHMARK(BM_TapeFingerX);
BENCHMARK(BM_Vinyl);

}  // namespace

BENCHMARK_MAIN();
