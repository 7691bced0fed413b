// The plug-in object's whole audio callback at 44.1 kHz stereo in blocks of 512, with a
// host transport playing at 120 bpm: default settings, then each modulator routed to the
// cutoff; and the host moving Cutoff and Resonance before every control period's block of
// 16 frames, each call made through the effect record as a host makes it (the parameter
// dispatch and the callback each set the rounding mode and hand it back). The "xRealTime" counter is seconds of audio per second of processing,
// "cyclesPerFrame" the time-stamp counter's ticks per stereo frame.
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

void runCallback(benchmark::State& state, int cutoffAmountId)
{
    privatePreferences();
    hostTime() = VstTimeInfo();
    hostTime().tempo = 120.0;
    hostTime().flags = kVstTransportPlaying;
    std::unique_ptr<QLZarOvodiv> fx(new QLZarOvodiv(benchHost, false));
    fx->setSampleRate((float)kRate);
    fx->resume();
    if (cutoffAmountId >= 0)
        fx->setParameter(cutoffAmountId, 0.9f);

    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    uint32_t seed = 1;
    for (int i = 0; i < kBlock; ++i) {
        seed = seed * 1664525u + 1013904223u;
        inL[i] = ((float)(seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
        inR[i] = -inL[i];
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    zarbench::FrameCycles cycles;
    cycles.start();
    for (auto _ : state) {
        fx->processReplacing(in, out, kBlock);
        hostTime().ppqPos += kBlock * 120.0 / 60.0 / kRate;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    cycles.report(state, kBlock);
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * kBlock / kRate, benchmark::Counter::kIsRate);
}

void BM_CallbackDefault(benchmark::State& state) { runCallback(state, -1); }
void BM_CallbackEfToCutoff(benchmark::State& state) { runCallback(state, 25); }
void BM_CallbackLfoToCutoff(benchmark::State& state) { runCallback(state, 26); }
void BM_CallbackSeqToCutoff(benchmark::State& state) { runCallback(state, 27); }
void BM_CallbackWblToCutoff(benchmark::State& state) { runCallback(state, 28); }

// Cutoff and Resonance moved by the host before every block of one control period.
void BM_CallbackValuesMovedEveryPeriod(benchmark::State& state)
{
    constexpr int kPeriod = 16;
    privatePreferences();
    hostTime() = VstTimeInfo();
    hostTime().tempo = 120.0;
    hostTime().flags = kVstTransportPlaying;
    std::unique_ptr<QLZarOvodiv> fx(new QLZarOvodiv(benchHost, false));
    AEffect* e = fx->getAeffect();
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, (float)kRate);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);

    std::vector<float> inL(kPeriod), inR(kPeriod), outL(kPeriod), outR(kPeriod);
    uint32_t seed = 1;
    for (int i = 0; i < kPeriod; ++i) {
        seed = seed * 1664525u + 1013904223u;
        inL[i] = ((float)(seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
        inR[i] = -inL[i];
    }
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    zarbench::FrameCycles cycles;
    cycles.start();
    int period = 0;
    for (auto _ : state) {
        const float phase = (float)(period++ & 255) * (1.0f / 256.0f);
        e->setParameter(e, 1, 0.2f + 0.6f * phase);  // Cutoff
        e->setParameter(e, 2, 0.9f - 0.5f * phase);  // Resonance
        e->processReplacing(e, in, out, kPeriod);
        hostTime().ppqPos += kPeriod * 120.0 / 60.0 / kRate;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    cycles.report(state, kPeriod);
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * kPeriod / kRate, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_CallbackDefault);
BENCHMARK(BM_CallbackEfToCutoff);
BENCHMARK(BM_CallbackLfoToCutoff);
BENCHMARK(BM_CallbackSeqToCutoff);
BENCHMARK(BM_CallbackWblToCutoff);
BENCHMARK(BM_CallbackValuesMovedEveryPeriod);

BENCHMARK_MAIN();
