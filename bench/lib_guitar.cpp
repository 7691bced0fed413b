// The library's guitar effects at 44.1 kHz stereo, blocks of 512 frames handed over in
// control periods of 16 (clock() first, as every one of them asks), one core, default
// parameters, fully wet where the effect's mix law allows (setdrywet(1)). Each block
// starts from the same full-scale noise. The "xRealTime" counter is seconds of audio
// per second of processing; "Copy" is the cost of refreshing the input alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLAutoWah.h"
#include "QLLib/guitar/QLChorusX.h"
#include "QLLib/guitar/QLChorusXStereo.h"
#include "QLLib/guitar/QLCryBaby.h"
#include "QLLib/guitar/QLMetalAmp.h"
#include "QLLib/guitar/QLModelAmpA.h"
#include "QLLib/guitar/QLPhaseWah.h"
#include "QLLib/guitar/QLPhaser2.h"
#include "QLLib/guitar/QLShepherdPhaser.h"
#include "QLLib/guitar/QLTone.h"

namespace {

constexpr int kBlock = 512;
constexpr int kPeriod = 16;
constexpr float kRate = 44100.0f;

struct Host {
    QLMemoryManager memory;
    QLBPMChangeManager tempo;
    QLSystemInfo info{kPeriod, &memory, &tempo};
    std::vector<float> srcL, srcR, l, r;
    Host() : srcL(kBlock), srcR(kBlock), l(kBlock), r(kBlock)
    {
        info.controlPeriod = (float)kPeriod;
        info.controlPeriodInt = kPeriod;
        info.invControlPeriod = 1.0f / (float)kPeriod;
        info.setSampleRate(kRate);
        info.setBPM(120.0);
        uint32_t s = 12345u;
        for (int i = 0; i < kBlock; ++i) {
            s = s * 1664525u + 1013904223u;
            srcL[i] = (float)((double)(s >> 8) / 8388608.0 - 1.0);
            s = s * 1664525u + 1013904223u;
            srcR[i] = (float)((double)(s >> 8) / 8388608.0 - 1.0);
        }
    }
    void refill()
    {
        std::memcpy(l.data(), srcL.data(), sizeof(float) * kBlock);
        std::memcpy(r.data(), srcR.data(), sizeof(float) * kBlock);
    }
};

void report(benchmark::State& state)
{
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * kBlock / kRate, benchmark::Counter::kIsRate);
}

template <class T>
void runEffect(benchmark::State& state)
{
    Host host;
    std::unique_ptr<QLEffect> fx(new T(1, host.info, nullptr));
    fx->setdrywet(1.0f);
    for (auto _ : state) {
        host.refill();
        for (int at = 0; at < kBlock; at += kPeriod) {
            fx->clock();
            fx->blockprocess(host.l.data() + at, host.r.data() + at, kPeriod);
        }
        benchmark::DoNotOptimize(host.l.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_Copy(benchmark::State& state)
{
    Host host;
    for (auto _ : state) {
        host.refill();
        benchmark::DoNotOptimize(host.l.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

}  // namespace

BENCHMARK(BM_Copy);
BENCHMARK_TEMPLATE(runEffect, QLModelAmpA)->Name("BM_AmpModel");
BENCHMARK_TEMPLATE(runEffect, QLMetalAmp)->Name("BM_MetalAmp");
BENCHMARK_TEMPLATE(runEffect, QLAutoWah)->Name("BM_AutoWah");
BENCHMARK_TEMPLATE(runEffect, QLPhaseWah)->Name("BM_PhaseWah");
BENCHMARK_TEMPLATE(runEffect, QLCryBaby)->Name("BM_WahPedal");
BENCHMARK_TEMPLATE(runEffect, QLPhaser2)->Name("BM_Phaser");
BENCHMARK_TEMPLATE(runEffect, QLShepherdPhaser)->Name("BM_EndlessPhaser");
BENCHMARK_TEMPLATE(runEffect, QLTone)->Name("BM_Tone");
BENCHMARK_TEMPLATE(runEffect, QLChorusX)->Name("BM_Chorus");
BENCHMARK_TEMPLATE(runEffect, QLChorusXStereo)->Name("BM_StereoChorus");

BENCHMARK_MAIN();
