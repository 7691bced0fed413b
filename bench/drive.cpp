// The drive types at 44.1 kHz stereo under full drive, with the control tick every 16
// samples and the output section, and the heaviest filter-and-drive pair (the vowel
// bank's "Lp 24S" into the Diabolic drive). The "xRealTime" counter is seconds of audio
// per second of processing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "plugin/dsp/QLZarDrive.h"
#include "plugin/dsp/QLZarFilterBank.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr int kSeconds = 1;

// The generator restarts from seed 1 on each call, so every benchmark gets the same samples. The
// top 24 bits of the seed fit a float exactly and map to -0.5 up to just under 0.5.
std::vector<float> noise(int n)
{
    std::vector<float> x(n);
    uint32_t seed = 1;
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = (float)(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
    return x;
}

void driveType(benchmark::State& state)
{
    const int type = (int)state.range(0);
    QLZarDenormalGuard guard;
    std::unique_ptr<QLZarDrive> d(new QLZarDrive);
    d->setup(kRate);
    QLZarDriveModulation mod;
    mod.overdrive = 1.0f;
    // 44100 / 16 * 0.001 gives 2.75625 ticks per millisecond; the 16 has to match the mask in the
    // loop below.
    const float ticksPerMs = kRate / 16.0f * 0.001f;
    const int n = (int)kRate * kSeconds;
    const std::vector<float> x = noise(n);
    float sum = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            // True at 0, 16, 32 and so on, so a tick comes before the first sample of each pass.
            // As 44100 is no multiple of 16, a pass makes 2757 ticks and the last covers four
            // samples.
            if ((i & 15) == 0)
                d->tick(type, mod, ticksPerMs);
            float l = 0.0f, r = 0.0f, sl = 0.0f, sr = 0.0f;
            d->process(type, x[i], -x[i], l, r);
            d->outputSection(x[i], -x[i], l, r, sl, sr);
            sum += sl + sr;
        }
    }
    // Using the sum keeps the compiler from dropping the loop's work as dead code.
    benchmark::DoNotOptimize(sum);
    // kIsRate divides the audio seconds by the measured time: 100 passes in 0.5 s read as 200.
    state.counters["xRealTime"] = benchmark::Counter((double)state.iterations() * kSeconds, benchmark::Counter::kIsRate);
}

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

// Vowel bank "Lp 24S" into the Diabolic drive at full resonance and drive.
void heaviestPair(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; the
    // static keeps one folder for the process. The environment is set before the engine is
    // constructed.
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/vyr2-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "/tmp";
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("HOME", folder.c_str(), 1);
        QLLIB::setApplicationName("VYR2");
    }
    std::unique_ptr<QLZarOvodiv> fx(new QLZarOvodiv(silentHost, false));
    fx->setSampleRate(kRate);
    std::unique_ptr<QLZarFilterBank> bank(new QLZarFilterBank);
    // The bank is given pointers into the engine, and being declared later it is destroyed first.
    bank->attach(fx.get(), fx.get(), &fx->systemInfo);
    fx->cutoffPos = 0.5f;
    fx->resoSmooth = 1.0f;
    fx->vowelAPos = 0.0f;
    fx->vowelBPos = 1.0f;
    bank->cutoffStage();
    bank->resonanceStage();
    std::unique_ptr<QLZarDrive> d(new QLZarDrive);
    d->setup(kRate);
    QLZarDriveModulation mod;
    mod.overdrive = 1.0f;
    const float ticksPerMs = fx->systemInfo.controlTicksPerMs;

    QLZarDenormalGuard guard;
    const int n = (int)kRate * kSeconds;
    const std::vector<float> x = noise(n);
    float sum = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            if ((i & 15) == 0) {
                bank->vowelTick(15);
                d->tick(QLZarDrive::kDiabolic, mod, ticksPerMs);
            }
            float fl = 0.0f, fr = 0.0f, l = 0.0f, r = 0.0f, sl = 0.0f, sr = 0.0f;
            bank->processVowel(15, laneStereo(x[i], -x[i]), fl, fr);
            // The drive gets the filter output scaled by 0.6, while the output section takes it
            // unscaled.
            d->process(QLZarDrive::kDiabolic, 0.6f * fl, 0.6f * fr, l, r);
            d->outputSection(fl, fr, l, r, sl, sr);
            sum += sl + sr;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["xRealTime"] = benchmark::Counter((double)state.iterations() * kSeconds, benchmark::Counter::kIsRate);
}

}  // namespace

// DenseRange includes both ends, hence the minus one.
BENCHMARK(driveType)->DenseRange(0, QLZarDrive::kNumTypes - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(heaviestPair)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
