// The library's basic effects at 44.1 kHz stereo, blocks of 512 frames handed over in
// control periods of 16 (clock() first where the effect asks for it), one core. Each
// block starts from the same full-scale noise. The "xRealTime" counter is seconds of
// audio per second of processing; "Copy" is the cost of refreshing the input alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLChorus.h"
#include "QLLib/effects/QLDelay.h"
#include "QLLib/effects/QLEQ.h"
#include "QLLib/effects/QLFlanger.h"
#include "QLLib/effects/QLLofi.h"
#include "QLLib/effects/QLLoop.h"
#include "QLLib/effects/QLPhaser.h"
#include "QLLib/effects/QLPitcher.h"
#include "QLLib/effects/QLReverb.h"
#include "QLLib/effects/QLReverb2.h"

#include "bench/LibBenchHost.h"

namespace {

using libbench::kBlock;
using libbench::kPeriod;
using libbench::report;

// The noise block these benches have always measured with.
struct Host : libbench::Host {
    Host() : libbench::Host(12345u) {}
};

// `move`, where given, sets values before each period's call (from the period's frame in
// the block): automation that switches a filter's coefficients every period.
void runEffect(benchmark::State& state, const std::function<QLEffect*(QLSystemInfo&)>& make,
               const std::function<void(QLEffect&)>& setup, bool perCallParameters = false,
               const std::function<void(QLEffect&, int)>& move = nullptr)
{
    Host host;
    std::unique_ptr<QLEffect> fx(make(host.info));
    setup(*fx);
    fx->prepare();
    QLLoop* loop = dynamic_cast<QLLoop*>(fx.get());
    const bool clocked = fx->needsClock();
    std::vector<float> values(fx->values, fx->values + fx->numParams);
    for (auto _ : state) {
        host.refill();
        for (int at = 0; at < kBlock; at += kPeriod) {
            float* l = host.l.data() + at;
            float* r = host.r.data() + at;
            if (perCallParameters)
                fx->setParameter(0, values[0]);
            if (move)
                move(*fx, at);
            if (loop)
                loop->blockcontinuescall(l, r, kPeriod);
            if (clocked)
                fx->clock();
            fx->blockprocess(l, r, kPeriod);
        }
        benchmark::DoNotOptimize(host.l.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

template <class T>
std::function<QLEffect*(QLSystemInfo&)> maker()
{
    return [](QLSystemInfo& info) { return new T(1, info); };
}

void setAll(QLEffect& fx, std::initializer_list<float> v)
{
    unsigned int i = 0;
    for (float x : v)
        fx.setParameter(i++, x);
}

void BM_Copy(benchmark::State& state) { libbench::copyBaseline(state); }

void BM_Delay(benchmark::State& state)
{
    runEffect(state, maker<QLDelay>(), [](QLEffect& fx) {
        setAll(fx, {0.3f, 0.6f, 0.3f, 0.4f});
        fx.setdrywet(0.5f);
    });
}

void BM_Flanger(benchmark::State& state)
{
    runEffect(state, maker<QLFlanger>(), [](QLEffect& fx) { setAll(fx, {0.3f, 0.7f, 0.7f, 0.5f, 0.5f}); });
}

void BM_Phaser(benchmark::State& state)
{
    runEffect(state, [](QLSystemInfo& info) { return new QLPhaser(1, info, nullptr); },
              [](QLEffect& fx) {
                  setAll(fx, {0.3f, 0.7f, 0.7f, 0.7f, 0.5f});  // the default 5 stages
                  fx.setdrywet(1.0f);
              });
}

void BM_Pitcher(benchmark::State& state)
{
    runEffect(state, maker<QLPitcher>(), [](QLEffect& fx) { setAll(fx, {0.8f}); });
}

void BM_Looper(benchmark::State& state)
{
    runEffect(state, maker<QLLoop>(), [](QLEffect& fx) {
        setAll(fx, {0.5f, 0.9f, 0.2f});
        fx.setdrywet(0.5f);
    });
}

void BM_Amp(benchmark::State& state)
{
    runEffect(
        state, maker<QLAmp>(), [](QLEffect& fx) { setAll(fx, {0.8f, 0.3f, 0.0f}); }, true);
}

void BM_EQ(benchmark::State& state)
{
    runEffect(state, maker<QLEQ>(), [](QLEffect& fx) { setAll(fx, {0.7f, 0.3f, 0.6f}); });
}

void BM_SVFFilter(benchmark::State& state)
{
    runEffect(state, maker<QL3StateFilter>(), [](QLEffect& fx) { setAll(fx, {0.5f, 0.7f, 0.4f}); });
}

// Cutoff swept up over each block and Resonance high: every period switches the stage.
void BM_SVFFilterSwept(benchmark::State& state)
{
    runEffect(
        state, maker<QL3StateFilter>(), [](QLEffect& fx) { setAll(fx, {0.5f, 0.9f, 0.4f}); }, false,
        [](QLEffect& fx, int at) { fx.setParameter(0, 0.1f + 0.8f * (float)at / (float)kBlock); });
}

void BM_Chorus(benchmark::State& state)
{
    runEffect(state, maker<QLChorus>(), [](QLEffect& fx) {
        setAll(fx, {0.5f, 0.6f, 0.1f, 0.5f});
        fx.setdrywet(0.5f);
    });
}

void BM_Lofi(benchmark::State& state)
{
    runEffect(state, maker<QLLofi>(), [](QLEffect& fx) {
        setAll(fx, {0.5f, 0.1f, 0.3f, 0.5f});
        fx.setdrywet(0.7f);
    });
}

void BM_Reverb(benchmark::State& state)
{
    runEffect(state, maker<QLReverb>(), [](QLEffect& fx) {
        setAll(fx, {0.7f, 0.5f, 0.5f, 1.0f, 0.2f});
        fx.setdrywet(0.4f);
    });
}

void BM_Reverb2(benchmark::State& state)
{
    runEffect(state, maker<QLReverb2>(), [](QLEffect& fx) {
        setAll(fx, {0.7f, 0.5f, 0.5f, 1.0f, 0.2f, 0.8f});
        fx.setdrywet(0.4f);
    });
}

}  // namespace

BENCHMARK(BM_Copy);
BENCHMARK(BM_Delay);
BENCHMARK(BM_Flanger);
BENCHMARK(BM_Phaser);
BENCHMARK(BM_Pitcher);
BENCHMARK(BM_Looper);
BENCHMARK(BM_Amp);
BENCHMARK(BM_EQ);
BENCHMARK(BM_SVFFilter);
BENCHMARK(BM_SVFFilterSwept);
BENCHMARK(BM_Chorus);
BENCHMARK(BM_Lofi);
BENCHMARK(BM_Reverb);
BENCHMARK(BM_Reverb2);

BENCHMARK_MAIN();
