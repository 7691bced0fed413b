// The plug-in object's whole audio callback at 44.1 kHz stereo in blocks of 512, with a
// host transport playing at 120 bpm: default settings, then each modulator routed to the
// cutoff; and the host moving Cutoff and Resonance before every control period's block of
// 16 frames. Every call goes through the effect record as a host makes it (the parameter
// dispatch and the callback each set the rounding mode and hand it back). The "xRealTime"
// counter is seconds of audio per second of processing, "cyclesPerFrame" the time-stamp
// counter's ticks per stereo frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "bench/ZarBenchHost.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 44100.0;

using zarbench::benchHost;
using zarbench::hostTime;
using zarbench::privatePreferences;

// An instance at kRate, resumed, with the host's transport playing at 120 bpm.
std::unique_ptr<QLZarOvodiv> playingInstance()
{
    privatePreferences();
    hostTime() = VstTimeInfo();
    hostTime().tempo = 120.0;
    hostTime().flags = kVstTransportPlaying;
    std::unique_ptr<QLZarOvodiv> fx(new QLZarOvodiv(benchHost, false));
    AEffect* e = fx->getAeffect();
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, (float)kRate);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    return fx;
}

// Blocks of `frames` of noise through the effect record as a host calls it, move(block)
// before each; the counters per stereo frame.
template <class Move>
void playBlocks(benchmark::State& state, QLZarOvodiv& fx, int frames, Move move)
{
    std::vector<float> inL((size_t)frames), inR((size_t)frames), outL((size_t)frames), outR((size_t)frames);
    uint32_t seed = 1;
    for (int i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        inL[i] = ((float)(seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
        inR[i] = -inL[i];
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    AEffect* e = fx.getAeffect();
    zarbench::FrameCycles cycles;
    cycles.start();
    int block = 0;
    for (auto _ : state) {
        move(e, block++);
        e->processReplacing(e, in, out, frames);
        hostTime().ppqPos += frames * 120.0 / 60.0 / kRate;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    cycles.report(state, frames);
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * frames / kRate, benchmark::Counter::kIsRate);
}

void runCallback(benchmark::State& state, int cutoffAmountId)
{
    std::unique_ptr<QLZarOvodiv> fx = playingInstance();
    if (cutoffAmountId >= 0)
        fx->setParameter(cutoffAmountId, 0.9f);
    playBlocks(state, *fx, kBlock, [](AEffect*, int) {});
}

void BM_CallbackDefault(benchmark::State& state) { runCallback(state, -1); }
void BM_CallbackEfToCutoff(benchmark::State& state) { runCallback(state, 25); }
void BM_CallbackLfoToCutoff(benchmark::State& state) { runCallback(state, 26); }
void BM_CallbackSeqToCutoff(benchmark::State& state) { runCallback(state, 27); }
void BM_CallbackWblToCutoff(benchmark::State& state) { runCallback(state, 28); }

// Cutoff and Resonance moved by the host before every block of one control period.
void BM_CallbackValuesMovedEveryPeriod(benchmark::State& state)
{
    std::unique_ptr<QLZarOvodiv> fx = playingInstance();
    playBlocks(state, *fx, 16, [](AEffect* e, int block) {
        const float phase = (float)(block & 255) * (1.0f / 256.0f);
        e->setParameter(e, 1, 0.2f + 0.6f * phase);  // Cutoff
        e->setParameter(e, 2, 0.9f - 0.5f * phase);  // Resonance
    });
}

}  // namespace

BENCHMARK(BM_CallbackDefault);
BENCHMARK(BM_CallbackEfToCutoff);
BENCHMARK(BM_CallbackLfoToCutoff);
BENCHMARK(BM_CallbackSeqToCutoff);
BENCHMARK(BM_CallbackWblToCutoff);
BENCHMARK(BM_CallbackValuesMovedEveryPeriod);

BENCHMARK_MAIN();
