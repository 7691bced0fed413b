// The echo reverbs and the spring reverb at 44.1 kHz stereo, defaults, fully wet:
// blocks of 512 frames handed over in control periods of 16 (clock() first), one
// core. "xRealTime" is seconds of audio per second of processing; "Copy" is the cost
// of refreshing the input alone, the baseline to read the others against. The
// "Silence" runs take zeros: they must cost no more than noise. "SpringScalar" hands
// the spring three frames a call, which keeps it on its one-sample-at-a-time path.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "QLLib/springreverb/QLSpringTime.h"

namespace {

constexpr int kFrames = 512;
constexpr int kControl = 16;
constexpr float kSampleRate = 44100.0f;

struct Bench {
    QLMemoryManager memory;
    QLBPMChangeManager listeners;
    QLSystemInfo info{kControl, &memory, &listeners};
    std::vector<float> source[2], buffer[2];

    explicit Bench(bool silent)
    {
        info.controlPeriod = (float)kControl;
        info.controlPeriodInt = kControl;
        info.invControlPeriod = 1.0f / (float)kControl;
        info.setSampleRate(kSampleRate);
        uint32_t seed = 777u;
        for (int c = 0; c < 2; ++c) {
            source[c].assign(kFrames, 0.0f);
            buffer[c].assign(kFrames, 0.0f);
            for (float& x : source[c]) {
                seed = seed * 1664525u + 1013904223u;
                x = silent ? 0.0f : (float)((double)(seed >> 8) / 8388608.0 - 1.0);
            }
        }
    }
    void refill()
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy(buffer[c].data(), source[c].data(), sizeof(float) * kFrames);
    }
};

template <class Effect>
void runReverb(benchmark::State& state, bool silent, int frames = kControl)
{
    Bench bench(silent);
    std::unique_ptr<Effect> fx(new Effect(1, bench.info, nullptr));
    fx->setdrywet(1.0f);
    for (int i = 0; i < 200; ++i) {  // past the room's first glide
        bench.refill();
        fx->clock();
        fx->blockprocess(bench.buffer[0].data(), bench.buffer[1].data(), kControl);
    }
    for (auto _ : state) {
        bench.refill();
        for (int at = 0; at + frames <= kFrames; at += frames) {
            fx->clock();
            fx->blockprocess(bench.buffer[0].data() + at, bench.buffer[1].data() + at, frames);
        }
        benchmark::DoNotOptimize(bench.buffer[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * kFrames / kSampleRate, benchmark::Counter::kIsRate);
}

void BM_Copy(benchmark::State& state)
{
    Bench bench(false);
    for (auto _ : state) {
        bench.refill();
        benchmark::DoNotOptimize(bench.buffer[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * kFrames / kSampleRate, benchmark::Counter::kIsRate);
}

void BM_RevPelkarEco(benchmark::State& state) { runReverb<RevPelkarEco>(state, false); }
void BM_RevPelkarEcoSilence(benchmark::State& state) { runReverb<RevPelkarEco>(state, true); }
void BM_RevPelkarEcoShot(benchmark::State& state) { runReverb<RevPelkarEcoShot>(state, false); }
void BM_RevPelkarEcoShotSilence(benchmark::State& state) { runReverb<RevPelkarEcoShot>(state, true); }
void BM_Spring(benchmark::State& state) { runReverb<QLSpringTime>(state, false); }
void BM_SpringSilence(benchmark::State& state) { runReverb<QLSpringTime>(state, true); }
// 510 of the 512 frames, three a call.
void BM_SpringScalar(benchmark::State& state) { runReverb<QLSpringTime>(state, false, 3); }

}  // namespace

BENCHMARK(BM_Copy);
BENCHMARK(BM_RevPelkarEco);
BENCHMARK(BM_RevPelkarEcoSilence);
BENCHMARK(BM_RevPelkarEcoShot);
BENCHMARK(BM_RevPelkarEcoShotSilence);
BENCHMARK(BM_Spring);
BENCHMARK(BM_SpringSilence);
BENCHMARK(BM_SpringScalar);

BENCHMARK_MAIN();
