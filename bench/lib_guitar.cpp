// The library's guitar effects at 44.1 kHz stereo, blocks of 512 frames handed over in
// control periods of 16 (clock() first, as every one of them asks), one core, default
// parameters, fully wet where the effect's mix law allows (setdrywet(1)). Each block
// starts from the same full-scale noise. The "xRealTime" counter is seconds of audio
// per second of processing; "Copy" is the cost of refreshing the input alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/LibBenchHost.h"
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

using libbench::Host;
using libbench::kBlock;
using libbench::kPeriod;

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
    libbench::report(state);
}

void BM_Copy(benchmark::State& state)
{
    libbench::copyBaseline(state);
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
