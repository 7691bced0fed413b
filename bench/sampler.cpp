// The sampler at 44.1 kHz stereo: one grain voice with its default settings, sixteen
// slice voices playing at once, and the period-mark analysis of ten seconds of a
// 100 Hz tone. The "xRealTime" counter is seconds of audio per second of processing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/sampler/QLAudioFileWAV.h"
#include "QLLib/sampler/QLSampleAnalysis.h"
#include "QLLib/sampler/QLSamplerPlus.h"
#include "QLLib/sampler/QLSamplerPlusData.h"
#include "QLLib/sampler/QLSliceSampler.h"

namespace {

// Times sampler playback and analysis on synthesised tones with Google Benchmark. The two playback
// cases share one stereo WAV file, which sampleFile() writes on its first call and main removes
// after the run; the analysis case uses a tone in memory. Setup and loading come before each timed
// loop, so only processing is measured.
constexpr int kRate = 44100;
constexpr int kBlock = 16;  // the plug-in's control period

// The second sine is fixed at 0.37 radians a sample, about 2.6 kHz at this rate, whatever f is.
// The sum stays within 0.6, below full scale.
std::vector<float> tone(int n, double f)
{
    std::vector<float> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = (float)(0.5 * std::sin(6.283185307179586 * f * i / kRate) + 0.1 * std::sin(0.37 * i));
    return x;
}

// A stereo WAV file of ten seconds in the temporary folder.
std::string sampleFile()
{
    // Kept between calls, so the file is written once even when a case is entered several times to
    // settle its iteration count. The path stays set if writing fails; the cases then depend on
    // the result of loadFile.
    static std::string path;
    if (path.empty()) {
        path = "/tmp/vyr2-bench-sampler-" + std::to_string(getpid()) + ".wav";
        std::vector<float> l = tone(10 * kRate, 220.0), r = tone(10 * kRate, 330.0);
        float* ch[2] = {l.data(), r.data()};
        QLAudioFileWAV w;
        if (!w.writeFile(path.c_str(), (unsigned)l.size(), kRate, 0) || !w.setData(ch, (unsigned)l.size(), true))
            std::perror("writing the benchmark sample");
    }
    return path;
}

void grainVoice(benchmark::State& state)
{
    QLSystemInfo info(kBlock, nullptr, nullptr);
    info.controlPeriodInt = kBlock;
    QLSamplerPlusData data;
    data.init(1);
    std::string path = sampleFile();
    if (!data.loadFile(&path[0], false)) {
        state.SkipWithError("the sample did not load");
        return;
    }
    QLSamplerPlus voice;
    voice.init(0, &info, &data);
    voice.setPitch(1.0);
    float l[kBlock], r[kBlock];
    float sum = 0.0f;
    for (auto _ : state) {
        for (int n = 0; n < kRate; n += kBlock) {
            // Wraps one second before the end of the ten-second sample. 396900 is no multiple of
            // 16, so 396896 is followed by 396912 % 396900 = 12, not 0.
            voice.playPosition = (uint32_t)((voice.playPosition + kBlock) % (9 * kRate));
            voice.process(l, r, kBlock);
            sum += l[0] + r[kBlock - 1];
        }
    }
    benchmark::DoNotOptimize(sum);
    // An iteration renders 2757 blocks, 44112 frames, and counts as one second of audio.
    state.counters["xRealTime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void sliceVoices(benchmark::State& state)
{
    QLSystemInfo info(kBlock, nullptr, nullptr);
    info.controlPeriodInt = kBlock;
    QLSliceSampler sampler(info);
    std::string path = sampleFile();
    if (!sampler.loadFile(&path[0], false)) {
        state.SkipWithError("the sample did not load");
        return;
    }
    // Sixteen slices of half a second each, every one retriggered when it ends.
    for (int k = 0; k <= 16; ++k)
        sampler.slices[0][k] = (uint32_t)(k * kRate / 2);
    float sum = 0.0f;
    unsigned next = 0;
    for (auto _ : state) {
        for (int n = 0; n < kRate; n += kBlock) {
            // Tops up to sixteen active voices before each block, so the load holds steady as
            // slices end; the loop needs trigger to raise activeCount.
            while (sampler.activeCount < 16) {
                // For example, next = 17 plays slice 1 with a second argument of 0 and a true last
                // flag.
                sampler.trigger(next % 16, (float)(next % 7) - 3.0f, 0.1f, 0.2f, 0.5f, 0.5f, (next & 1) != 0);
                ++next;
            }
            sampler.process();
            sum += sampler.outLeft[0] + sampler.outRight[kBlock - 1];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["xRealTime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void analysis(benchmark::State& state)
{
    const std::vector<float> x = tone(10 * kRate, 100.0);
    std::vector<int> marks(x.size() + 1);
    for (auto _ : state) {
        doYinAnalyse(x.data(), marks.data(), (unsigned)x.size(), (float)kRate, 0);
        benchmark::DoNotOptimize(marks.data());
    }
    // Each iteration covers ten seconds of tone: 50 iterations in 2 s give 250.
    state.counters["xRealTime"] = benchmark::Counter((double)state.iterations() * 10.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(grainVoice)->Unit(benchmark::kMillisecond);
BENCHMARK(sliceVoices)->Unit(benchmark::kMillisecond);
BENCHMARK(analysis)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If no playback case ran, this call first writes the file, then it is removed.
    std::remove(sampleFile().c_str());
    return 0;
}
