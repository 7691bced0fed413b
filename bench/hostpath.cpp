// The stand-in host's path around the audio callback, measured inside one process: 60 s of
// 44.1 kHz stereo float WAV streamed file to file through the plug-in bundle's entry at
// its default settings, in blocks of 512, the way `vyr2-host render` streams (the input
// read a chunk at a time, the output written a chunk at a time, both through the host's
// audio file classes). The thread's processor time (user and system, so file reading and
// writing in the kernel count) is taken around the render calls of every chunk and around
// the whole render; "restPerCallback" is the time outside the render calls over the time inside
// them, both from the same run. Start-up (loading the bundle, opening the insert) is not
// part of either. Two cases: the output written over the previous round's file, and into
// a new file.
//
//   bench_hostpath [--benchmark_repetitions=N ...]
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtas/RTASHost.h"
#include "platform/rtas/RTASHostInstance.h"
#include "tools/vyr2-host/HostSession.h"
#include "tools/vyr2-host/io/AudioFileIO.h"
#include "tools/vyr2-host/io/AudioFileReader.h"
#include "tools/vyr2-host/io/AudioFileWriter.h"

namespace {

using vyr2host::AudioBuffer;
using vyr2host::AudioFileReader;
using vyr2host::AudioFileType;
using vyr2host::AudioFileWriter;
using vyr2host::AudioSampleFormat;

constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kBlock = 512;
constexpr int64_t kChunk = 16384;  // the host's chunk: twice its largest block

double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

std::string scratchFolder()
{
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/vyr2-hostpath-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "/tmp";
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("HOME", folder.c_str(), 1);
    }
    return folder;
}

// Program material: two detuned saws under noise, written once.
std::string inputFile()
{
    const std::string path = scratchFolder() + "/in.wav";
    static bool written = false;
    if (written)
        return path;
    AudioBuffer buffer;
    buffer.sampleRate = kRate;
    buffer.resize(2, (int64_t)kRate * kSeconds);
    uint32_t seed = 1;
    double p1 = 0.0, p2 = 0.0;
    for (int64_t i = 0; i < buffer.frames(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float)(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
        p1 = std::fmod(p1 + 55.0 / kRate, 1.0);
        p2 = std::fmod(p2 + 82.5 / kRate, 1.0);
        buffer.channels[0][(size_t)i] = 0.25f * (float)(2.0 * p1 - 1.0) + 0.1f * noise;
        buffer.channels[1][(size_t)i] = 0.25f * (float)(2.0 * p2 - 1.0) - 0.1f * noise;
    }
    std::string error;
    if (!vyr2host::AudioFileIO::write(path, buffer, AudioFileType::Wav, AudioSampleFormat::Float32, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    written = true;
    return path;
}

void BM_HostPath(benchmark::State& state)
{
    const std::string in = inputFile();
    const std::string out = scratchFolder() + "/out.wav";
    std::string error;
    RTASHost host;
    host.setSampleRate(kRate);
    std::unique_ptr<RTASHostInstance> insert;
    if (!host.load(VYR2_BENCH_BUNDLE, &error) ||
        !(insert = host.createInstance(vyr2host::HostSession::kStereoType, &error))) {
        state.SkipWithError(error.c_str());
        return;
    }
    AudioBuffer chunkIn, chunkOut;
    chunkIn.resize(2, kChunk);
    chunkOut.resize(2, kChunk);
    // 0: over the file the previous round wrote, as a render repeated into one name; 1: into
    // a new file (the previous one removed before the clock starts): replacing a file costs
    // the system its removal of the old one's pages.
    const bool newFile = state.range(0) == 1;
    double inside = 0.0, whole = 0.0;
    for (auto _ : state) {
        if (newFile)
            std::remove(out.c_str());
        const double start = threadSeconds();
        AudioFileReader reader;
        AudioFileWriter writer;
        if (!reader.open(in, &error) ||
            !writer.open(out, AudioFileType::Wav, AudioSampleFormat::Float32, 2, kRate, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        float* inChannels[2] = {chunkIn.channels[0].data(), chunkIn.channels[1].data()};
        const float* outChannels[2] = {chunkOut.channels[0].data(), chunkOut.channels[1].data()};
        for (;;) {
            const int64_t got = reader.read(inChannels, kChunk, &error);
            if (got < 0) {
                state.SkipWithError(error.c_str());
                return;
            }
            // The clock is read around the chunk's blocks, not each block: its own cost
            // then stays far below what is measured.
            const double before = threadSeconds();
            for (int64_t at = 0; at < got; at += kBlock) {
                const long n = (long)std::min<int64_t>(kBlock, got - at);
                float* blockIn[2] = {inChannels[0] + at, inChannels[1] + at};
                float* blockOut[2] = {chunkOut.channels[0].data() + at, chunkOut.channels[1].data() + at};
                insert->render(blockIn, blockOut, n);
            }
            inside += threadSeconds() - before;
            if (got > 0 && !writer.write(outChannels, got, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            if (got < kChunk)
                break;
        }
        if (!writer.commit(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        whole += threadSeconds() - start;
    }
    const double n = (double)state.iterations();
    state.counters["callbackSeconds"] = inside / n;
    state.counters["restSeconds"] = (whole - inside) / n;
    state.counters["restPerCallback"] = inside > 0.0 ? (whole - inside) / inside : 0.0;
}

}  // namespace

BENCHMARK(BM_HostPath)->ArgName("newFile")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
