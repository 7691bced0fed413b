// The whole audio callback at 44.1 kHz stereo in blocks of 512 with each filter type of
// both banks, each drive type, the default settings and the heaviest combination (vowel
// bank, "Lp 24S", Diabolic drive). Filter runs use full resonance and drive at a middle
// cutoff, and the drive runs use the default filter; every run has the wet signal fully on. The
// "xRealTime" counter is seconds of audio per second of processing, "cyclesPerFrame" the
// time-stamp counter's ticks per stereo frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "bench/ZarBenchHost.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr int kBlock = 512;
constexpr float kRate = 44100.0f;

using zarbench::benchHost;
using zarbench::hostTime;
using zarbench::privatePreferences;

// A selector value that lands on index i of n choices.
float choice(int i, int n) { return ((float)i + 0.5f) / (float)n; }

struct Setting {
    int bank = -1;   // -1: leave the defaults; 0 normal bank, 1 vowel bank
    int type = 0;    // filter type 0..21
    int drive = -1;  // -1: leave the default drive type; else 0..6
    bool full = false;  // full resonance and drive
};

void runCallback(benchmark::State& state, const Setting& s)
{
    privatePreferences();
    hostTime() = VstTimeInfo();
    hostTime().tempo = 120.0;
    hostTime().flags = kVstTransportPlaying;
    std::unique_ptr<QLZarOvodiv> fx(new QLZarOvodiv(benchHost, false));
    fx->setSampleRate(kRate);
    fx->resume();
    if (s.bank >= 0) {
        fx->setParameter(380, choice(s.bank, 2));
        fx->setParameter(s.bank == 0 ? 381 : 373, choice(s.type, 22));
        fx->setParameter(4, 1.0f);  // Mix_Dry_Wet
    }
    if (s.drive >= 0) {
        fx->setParameter(314, choice(s.drive, 7));
        fx->setParameter(4, 1.0f);
    }
    if (s.full) {
        fx->setParameter(1, 0.5f);  // Cutoff
        fx->setParameter(2, 1.0f);  // Resonance
        fx->setParameter(3, 1.0f);  // Overdrive
    }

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

void BM_Default(benchmark::State& state) { runCallback(state, Setting{}); }

void BM_Heaviest(benchmark::State& state) { runCallback(state, Setting{1, 15, 2, true}); }

// range(0): filter type; the drive type stays at its default.
void BM_NormalBank(benchmark::State& state) { runCallback(state, Setting{0, (int)state.range(0), -1, true}); }
void BM_VowelBank(benchmark::State& state) { runCallback(state, Setting{1, (int)state.range(0), -1, true}); }

// range(0): drive type at full drive, default filter.
void BM_Drive(benchmark::State& state) { runCallback(state, Setting{-1, 0, (int)state.range(0), true}); }

}  // namespace

BENCHMARK(BM_Default);
BENCHMARK(BM_Heaviest);
BENCHMARK(BM_NormalBank)->DenseRange(0, 21);
BENCHMARK(BM_VowelBank)->DenseRange(0, 21);
BENCHMARK(BM_Drive)->DenseRange(0, 6);

BENCHMARK_MAIN();
