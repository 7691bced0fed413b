// The library's synced delays and Tamo effects at 44.1 kHz stereo, blocks of 512
// frames handed over in control periods of 16 (clock() first where the effect asks
// for it), one core, each block from the same full-scale noise. The "xRealTime"
// counter is seconds of audio per second of processing; "Copy" is the cost of
// refreshing the input alone, the baseline of the same run.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "QLLib/delays/QLBitCrushTamo.h"
#include "QLLib/delays/QLBitCrushTamo2.h"
#include "QLLib/delays/QLChorusTamo.h"
#include "QLLib/delays/QLChorusTamo2.h"
#include "QLLib/delays/QLDelay16.h"
#include "QLLib/delays/QLDoubleDelay.h"
#include "QLLib/delays/QLFilterDelayTamo.h"
#include "QLLib/delays/QLFlangerTamo.h"
#include "QLLib/delays/QLLevelDelay.h"
#include "QLLib/delays/QLPitchDelay.h"
#include "QLLib/delays/QLReverseDelay.h"
#include "QLLib/delays/QLTonalDelay.h"
#include "bench/LibBenchHost.h"

namespace {

using libbench::Host;
using libbench::kBlock;
using libbench::kPeriod;
using libbench::report;

// Times one library effect per benchmark through a single shared loop. Each BM_ function passes a
// factory, the parameter values in index order and a dry/wet mix; runEffect() builds the effect on
// a Host, sets it up, then calls prepare() once before timing starts. Every pass refills the
// buffers, because blockprocess() is given the same ones each time and would otherwise be fed its
// own output. The effect holds its state across passes, so the figures are for a running effect,
// not a fresh one.
void runEffect(benchmark::State& state, const std::function<QLEffect*(QLSystemInfo&)>& make,
               std::initializer_list<float> parameters, float drywet)
{
    Host host;
    // The factory returns a raw pointer that is owned here. Host is declared first, so it is
    // destroyed last and the info handed to the effect outlives it.
    std::unique_ptr<QLEffect> fx(make(host.info));
    unsigned int i = 0;
    for (float v : parameters)
        fx->setParameter(i++, v);
    fx->setdrywet(drywet);
    fx->prepare();
    // Asked once, after the parameters and prepare() are in place, so the answer is fixed for the
    // run and the query stays out of the timing.
    const bool clocked = fx->needsClock();
    for (auto _ : state) {
        host.refill();
        // 512 / 16 gives 32 calls a pass, at frames 0, 16, ... 496; kBlock must stay a multiple of
        // kPeriod or the last call would run past the block.
        for (int at = 0; at < kBlock; at += kPeriod) {
            if (clocked)
                fx->clock();
            fx->blockprocess(host.l.data() + at, host.r.data() + at, kPeriod);
        }
        benchmark::DoNotOptimize(host.l.data());
        // Makes the compiler treat the samples as read, so their stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_Copy(benchmark::State& state)
{
    libbench::copyBaseline(state);
}

void BM_Delay16(benchmark::State& state)
{
    // The list sets parameters 0, 1 and 2 to 0.3, 0.5 and 0.6; the last argument is the dry/wet
    // mix, not a fourth parameter.
    runEffect(state, [](QLSystemInfo& i) { return new QLDelay16(1, i, nullptr); }, {0.3f, 0.5f, 0.6f}, 0.5f);
}

void BM_PitchDelay(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLPitchDelay(1, i, nullptr); }, {0.7f, 0.5f, 0.5f}, 0.5f);
}

void BM_DoubleDelay(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLDoubleDelay(1, i, nullptr); },
              {0.4f, 0.6f, 1.0f, 0.6f, 1.0f}, 0.5f);
}

void BM_LevelDelay(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLLevelDelay(1, i, nullptr); },
              {0.5f, 0.3f, 0.4f, 0.7f, 0.5f}, 0.7f);
}

void BM_TonalDelay(benchmark::State& state)
{
    // This constructor is called without the third argument that others here take, which is why
    // each benchmark brings its own lambda.
    runEffect(state, [](QLSystemInfo& i) { return new QLTonalDelay(1, i); }, {0.5f, 0.8f, 0.3f, 0.5f, 0.5f},
              0.7f);
}

void BM_FilterDelay(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLFilterDelayTamo(1, i, nullptr); },
              {0.48f, 0.7f, 0.4f, 0.8f}, 0.6f);
}

void BM_Flanger(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLFlangerTamo(1, i); }, {0.78f, 0.52f, 0.52f, 0.32f, 0.49f},
              0.6f);
}

void BM_Chorus(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLChorusTamo(1, i); }, {0.5f, 0.8f, 0.3f, 1.0f}, 0.7f);
}

void BM_Chorus2(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLChorusTamo2(1, i, nullptr); }, {0.3f, 0.4f, 0.3f, 0.5f},
              0.7f);
}

void BM_BitCrush(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLBitCrushTamo(1, i); }, {0.5f, 0.3f}, 0.8f);
}

void BM_BitCrush2(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& i) { return new QLBitCrushTamo2(1, i); }, {0.5f, 0.3f, 0.5f}, 0.8f);
}

void BM_ReverseDelay(benchmark::State& state)
{
    // Sets parameter 0 alone; runEffect() touches no index beyond the list.
    runEffect(state, [](QLSystemInfo& i) { return new QLReverseDelay(1, i); }, {0.5f}, 0.6f);
}

}  // namespace

// Benchmarks run in the order registered here, which differs from the order of the definitions
// above.
BENCHMARK(BM_Copy);
BENCHMARK(BM_Delay16);
BENCHMARK(BM_DoubleDelay);
BENCHMARK(BM_LevelDelay);
BENCHMARK(BM_TonalDelay);
BENCHMARK(BM_FilterDelay);
BENCHMARK(BM_Flanger);
BENCHMARK(BM_BitCrush);
BENCHMARK(BM_PitchDelay);
BENCHMARK(BM_Chorus);
BENCHMARK(BM_Chorus2);
BENCHMARK(BM_BitCrush2);
BENCHMARK(BM_ReverseDelay);

BENCHMARK_MAIN();
