// The library's filters at 44.1 kHz stereo, blocks of 512 frames in control periods of
// 16 (clock, then 16 frames), one core: each type and variant of the multi-type filter
// at a steady cutoff, each with the cutoff moving on every tick (the glide restarts and
// every stage's column is renewed), the classic filter, the analog filter and each mode
// of the direct filter, and its two state-variable modes swept on short calls. A plain
// stereo biquad over the same buffers is the baseline of the same run. The "xRealTime"
// counter is seconds of audio per second of processing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

constexpr int kBlock = 512;
constexpr int kPeriod = 16;
constexpr float kRate = 44100.0f;

struct TimeBase {
    QLMemoryManager memory;
    QLSystemInfo info{kPeriod, &memory, nullptr};
    explicit TimeBase(float rate = kRate)
    {
        info.controlPeriod = (float)kPeriod;
        info.controlPeriodInt = kPeriod;
        info.invControlPeriod = 1.0f / (float)kPeriod;
        info.setSampleRate(rate);
    }
};

struct Signal {
    std::vector<float> inL, inR, l, r;
    Signal() : inL(kBlock), inR(kBlock), l(kBlock), r(kBlock)
    {
        uint32_t seed = 1;
        for (int i = 0; i < kBlock; ++i) {
            seed = seed * 1664525u + 1013904223u;
            inL[i] = ((float)(seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
            seed = seed * 1664525u + 1013904223u;
            inR[i] = ((float)(seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
        }
    }
    void fresh()
    {
        std::memcpy(l.data(), inL.data(), sizeof(float) * kBlock);
        std::memcpy(r.data(), inR.data(), sizeof(float) * kBlock);
    }
};

void count(benchmark::State& state, float rate = kRate)
{
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * kBlock / rate, benchmark::Counter::kIsRate);
}

// An effect in control periods; `tick` runs before each clock (a parameter change).
void runEffect(benchmark::State& state, QLEffect& fx, const std::function<void(int)>& tick = nullptr)
{
    Signal s;
    int ticks = 0;
    for (auto _ : state) {
        s.fresh();
        for (int at = 0; at < kBlock; at += kPeriod) {
            if (tick)
                tick(ticks++);
            fx.clock();
            fx.blockprocess(s.l.data() + at, s.r.data() + at, kPeriod);
        }
        benchmark::DoNotOptimize(s.l.data());
        benchmark::DoNotOptimize(s.r.data());
        benchmark::ClobberMemory();
    }
    count(state);
}

// range(0): 0..9 types, 10..19 vowel variants; range(1): 1 moves the cutoff every tick.
void BM_MultiType(benchmark::State& state)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    const int index = (int)state.range(0);
    fx.setParameter(3, index < 10 ? 0.0f : 1.0f);
    fx.setParameter(2, (float)(index % 10) / 10.0f + 0.05f);
    fx.setParameter(1, 0.8f);
    fx.setParameter(0, 0.5f);
    for (int t = 0; t < 100; ++t)
        fx.clock();
    if (state.range(1))
        runEffect(state, fx, [&fx](int t) { fx.setParameter(0, (t & 1) ? 0.45f : 0.55f); });
    else
        runEffect(state, fx);
}
BENCHMARK(BM_MultiType)->ArgsProduct({benchmark::CreateDenseRange(0, 19, 1), {0, 1}});

void BM_Classic(benchmark::State& state)
{
    TimeBase tb;
    QLVYRClassic fx(0, tb.info, nullptr);
    fx.setParameter(0, 0.6f);
    fx.setParameter(1, 0.3f);
    fx.setParameter(2, 0.8f);
    runEffect(state, fx);
}
BENCHMARK(BM_Classic);

void BM_Analog(benchmark::State& state)
{
    TimeBase tb;
    QLAnalogFilter fx(0, tb.info);
    fx.setParameter(0, 0.6f);
    fx.setParameter(1, 0.8f);
    runEffect(state, fx);
}
BENCHMARK(BM_Analog);

// One blockprocessWet per block of 512 with steady arguments.
void BM_Direct(benchmark::State& state)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    const int mode = (int)state.range(0);
    fx.prepare(mode, 0.5f, 0.8f);
    Signal s;
    for (auto _ : state) {
        s.fresh();
        fx.blockprocessWet(s.l.data(), s.r.data(), kBlock, mode, 0.5f, 0.8f);
        benchmark::DoNotOptimize(s.l.data());
        benchmark::DoNotOptimize(s.r.data());
        benchmark::ClobberMemory();
    }
    count(state);
}
BENCHMARK(BM_Direct)->DenseRange(0, 4, 1);

// The direct filter's state-variable modes (0 and 2) with the cutoff swept as a player
// sweeps it, a new value on every call of 3, 7 or 16 frames: calls shorter than the control
// period keep each step of their glides from adding energy, a period's call glides free.
void BM_DirectMoved(benchmark::State& state)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    const int mode = (int)state.range(0), call = (int)state.range(1);
    fx.prepare(mode, 0.5f, 0.8f);
    Signal s;
    int calls = 0;
    for (auto _ : state) {
        s.fresh();
        for (int at = 0; at < kBlock; at += call, ++calls) {
            const float cutoff = 0.5f + 0.3f * std::sin((float)(calls % 4096) * (6.2831853f / 4096.0f));
            const int n = call < kBlock - at ? call : kBlock - at;
            fx.blockprocessWet(s.l.data() + at, s.r.data() + at, n, mode, cutoff, 0.8f);
        }
        benchmark::DoNotOptimize(s.l.data());
        benchmark::DoNotOptimize(s.r.data());
        benchmark::ClobberMemory();
    }
    count(state);
}
BENCHMARK(BM_DirectMoved)->ArgsProduct({{0, 2}, {3, 7, 16}});

// The same modes with the cutoff and the resonance moved once a control period (the first
// call of each period carries the new values) on calls of 1, 4 or 8 frames: each move's
// first step spends what its stages earned, read about the input's part; the band-pass (mode
// 1) switches on what its states earned.
void BM_DirectMovedEachPeriod(benchmark::State& state)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    const int mode = (int)state.range(0), call = (int)state.range(1);
    const int period = tb.info.controlPeriodInt;
    fx.prepare(mode, 0.5f, 0.8f);
    Signal s;
    int periods = 0;
    float cutoff = 0.5f, res = 0.8f;
    for (auto _ : state) {
        s.fresh();
        for (int at = 0; at < kBlock; at += call) {
            if (at % period == 0) {
                ++periods;
                cutoff = 0.5f + 0.3f * std::sin((float)(periods % 4096) * (6.2831853f / 4096.0f));
                res = periods % 2 ? 0.8f : 0.6f;
            }
            const int n = call < kBlock - at ? call : kBlock - at;
            fx.blockprocessWet(s.l.data() + at, s.r.data() + at, n, mode, cutoff, res);
        }
        benchmark::DoNotOptimize(s.l.data());
        benchmark::DoNotOptimize(s.r.data());
        benchmark::ClobberMemory();
    }
    count(state);
}
BENCHMARK(BM_DirectMovedEachPeriod)->ArgsProduct({{0, 1, 2}, {1, 4, 8}});

// The band-pass with its resonance alone moved every period (the cutoff held at 0.5): each
// switch weighs whether the two pairs' forms agree, then carries the reading.
void BM_DirectResonanceMovedEachPeriod(benchmark::State& state)
{
    TimeBase tb;
    QLDirectFilter fx(tb.info);
    const int call = (int)state.range(0);
    const int period = tb.info.controlPeriodInt;
    fx.prepare(1, 0.5f, 0.8f);
    Signal s;
    int periods = 0;
    float res = 0.8f;
    for (auto _ : state) {
        s.fresh();
        for (int at = 0; at < kBlock; at += call) {
            if (at % period == 0)
                res = 0.5f + 0.5f * std::sin((float)(++periods % 4096) * (6.2831853f / 4096.0f));
            const int n = call < kBlock - at ? call : kBlock - at;
            fx.blockprocessWet(s.l.data() + at, s.r.data() + at, n, 1, 0.5f, res);
        }
        benchmark::DoNotOptimize(s.l.data());
        benchmark::DoNotOptimize(s.r.data());
        benchmark::ClobberMemory();
    }
    count(state);
}
BENCHMARK(BM_DirectResonanceMovedEachPeriod)->Arg(1)->Arg(4)->Arg(8);

// The band-pass at its lowest cutoffs, where it runs in double precision and pays each
// switch's debt over the frames after it: the cutoff at 0.01 + 0.01 sin and the resonance
// 0.8 and 0.6 in turn, moved every period, on calls of 1 or 16 frames at 48 and 192 kHz.
void BM_DirectLowCutoffsMovedEachPeriod(benchmark::State& state)
{
    const float rate = (float)state.range(0);
    const int call = (int)state.range(1);
    TimeBase tb(rate);
    QLDirectFilter fx(tb.info);
    const int period = tb.info.controlPeriodInt;
    fx.prepare(1, 0.01f, 0.8f);
    Signal s;
    int periods = 0;
    float cutoff = 0.01f, res = 0.8f;
    for (auto _ : state) {
        s.fresh();
        for (int at = 0; at < kBlock; at += call) {
            if (at % period == 0) {
                ++periods;
                cutoff = 0.01f + 0.01f * std::sin((float)(periods % 4096) * (6.2831853f / 4096.0f));
                res = periods % 2 ? 0.8f : 0.6f;
            }
            const int n = call < kBlock - at ? call : kBlock - at;
            fx.blockprocessWet(s.l.data() + at, s.r.data() + at, n, 1, cutoff, res);
        }
        benchmark::DoNotOptimize(s.l.data());
        benchmark::DoNotOptimize(s.r.data());
        benchmark::ClobberMemory();
    }
    count(state, rate);
}
BENCHMARK(BM_DirectLowCutoffsMovedEachPeriod)->ArgsProduct({{48000, 192000}, {1, 16}});

// The band-pass held at Cutoff 0 (20 Hz) and Resonance 0.8, in double precision from 44.1 kHz
// up, on calls of 16 frames.
void BM_DirectCutoffZeroHeld(benchmark::State& state)
{
    const float rate = (float)state.range(0);
    TimeBase tb(rate);
    QLDirectFilter fx(tb.info);
    fx.prepare(1, 0.0f, 0.8f);
    Signal s;
    for (auto _ : state) {
        s.fresh();
        for (int at = 0; at < kBlock; at += 16)
            fx.blockprocessWet(s.l.data() + at, s.r.data() + at, 16, 1, 0.0f, 0.8f);
        benchmark::DoNotOptimize(s.l.data());
        benchmark::DoNotOptimize(s.r.data());
        benchmark::ClobberMemory();
    }
    count(state, rate);
}
BENCHMARK(BM_DirectCutoffZeroHeld)->Arg(48000)->Arg(192000);

// The baseline: a direct-form biquad per channel over the same buffers.
void BM_BaselineBiquad(benchmark::State& state)
{
    Signal s;
    const float b0 = 0.2f, b1 = 0.4f, b2 = 0.2f, a1 = -0.6f, a2 = 0.3f;
    float x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};
    for (auto _ : state) {
        s.fresh();
        float* ch[2] = {s.l.data(), s.r.data()};
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < kBlock; ++i) {
                const float x = ch[c][i];
                const float y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
                x2[c] = x1[c];
                x1[c] = x;
                y2[c] = y1[c];
                y1[c] = y;
                ch[c][i] = y;
            }
        }
        benchmark::DoNotOptimize(s.l.data());
        benchmark::ClobberMemory();
    }
    count(state);
}
BENCHMARK(BM_BaselineBiquad);

}  // namespace

BENCHMARK_MAIN();
