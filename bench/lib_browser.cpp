// The audio preview at 44.1 kHz stereo, blocks of 512 frames, one core: synced (grain)
// playback, plain playback and, as the baseline of the same run, copying a block. The
// file is a minute of 16-bit stereo noise; a preview that reaches its end starts again
// outside the timing. "xRealTime" is seconds of audio per second of processing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/browser/QLPreview.h"

namespace {

// Times QLPreview against a two-channel memcpy. noiseFile() writes a WAV under /tmp on first use
// and returns the same path afterwards, so both preview modes read one file. runPreview() pulls it
// through process() block by block, and report() turns the iteration count into the counter. The
// file must outlive the runs, so main deletes it last.
constexpr int kBlock = 512;
constexpr float kRate = 44100.0f;

const std::string& noiseFile()
{
    static std::string path;
    // A non-empty path doubles as the flag that the file is written; the process id in its name
    // keeps simultaneous runs apart.
    if (!path.empty())
        return path;
    path = "/tmp/vyr2_bench_preview_" + std::to_string(getpid()) + ".wav";
    const uint32_t frames = 60u * 44100u, bytes = frames * 4u;
    FILE* f = std::fopen(path.c_str(), "wb");
    // Writes the low n bytes of v, least significant first, whatever the host's byte order:
    // le(44100, 4) gives 68, 172, 0, 0.
    auto le = [f](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            std::fputc(int((v >> (8 * i)) & 255), f);
    };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8 bytes: 36 of remaining headers plus 10,584,000 of
    // samples.
    le(36 + bytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    le(16, 4), le(1, 2), le(2, 2), le(44100, 4), le(176400, 4), le(4, 2), le(16, 2);
    std::fwrite("data", 1, 4, f);
    le(bytes, 4);
    uint32_t seed = 1;
    for (uint32_t i = 0; i < frames * 2u; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the upper half because the low bits of such a generator repeat after short cycles.
        le(seed >> 16, 2);
    }
    std::fclose(f);
    return path;
}

void report(benchmark::State& state)
{
    // 1,000 iterations are 11.61 s of audio; kIsRate divides that by the measured time, so 0.01 s
    // gives about 1,161.
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * kBlock / kRate, benchmark::Counter::kIsRate);
}

void runPreview(benchmark::State& state, int synced)
{
    QLPreview preview;
    preview.synced = synced;
    // Both iterators come from the same static string, so they form a valid range.
    std::vector<char> path(noiseFile().begin(), noiseFile().end());
    path.push_back(0);
    if (preview.play(path.data()) != 1) {
        state.SkipWithError("the preview file cannot be played");
        return;
    }
    std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
    for (auto _ : state) {
        preview.process(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        if (!preview.playing) {
            state.PauseTiming();
            preview.play(path.data());
            std::memset(l.data(), 0, sizeof(float) * kBlock);
            std::memset(r.data(), 0, sizeof(float) * kBlock);
            state.ResumeTiming();
        }
    }
    report(state);
}

void BM_CopyBaseline(benchmark::State& state)
{
    std::vector<float> src(kBlock, 0.25f), l(kBlock), r(kBlock);
    for (auto _ : state) {
        std::memcpy(l.data(), src.data(), sizeof(float) * kBlock);
        std::memcpy(r.data(), src.data(), sizeof(float) * kBlock);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    report(state);
}

void BM_PreviewSynced(benchmark::State& state) { runPreview(state, 1); }
void BM_PreviewPlain(benchmark::State& state) { runPreview(state, 0); }

}  // namespace

BENCHMARK(BM_CopyBaseline);
BENCHMARK(BM_PreviewSynced);
BENCHMARK(BM_PreviewPlain);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(noiseFile().c_str());
    return 0;
}
