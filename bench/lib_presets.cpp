// Preset banks over a crowded folder: a preset root whose one bank folder also holds
// 20,000 other files (samples, notes, exports), as users keep them. Every plug-in instance
// scans its banks when it is created, so this is start-up time per instance. Times the
// whole bank scan (QLChunkBankManager::scanFolder) and the folder listing under it
// (QLFileio::scanfolder and scandir); "names/s" counts the names listed.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/presets/QLChunkBankManager.h"

namespace {

constexpr int kOtherFiles = 20000;

// The root (with a trailing '/'), made once; removed at the end of the program.
const std::string& crowdedRoot()
{
    static std::string root;
    if (!root.empty())
        return root;
    char pattern[] = "/tmp/vyr2-bench-banks-XXXXXX";
    if (!mkdtemp(pattern))
        return root;
    root = std::string(pattern) + "/";
    const std::string bank = root + "Crowded/";
    std::filesystem::create_directories(bank);
    for (int i = 0; i < kOtherFiles; ++i) {
        const std::string name = bank + "take " + std::to_string(i) + (i % 2 ? ".wav" : ".txt");
        if (FILE* f = std::fopen(name.c_str(), "w"))
            std::fclose(f);
    }
    return root;
}

std::vector<char> buffer(const std::string& s)
{
    std::vector<char> b(s.begin(), s.end());
    b.resize(s.size() + 2, 0);  // room for the separator a scan appends
    return b;
}

void BM_BankScanCrowdedFolder(benchmark::State& state)
{
    QLChunkBankManager manager("vyr", 1, 70413);
    std::vector<char> root = buffer(crowdedRoot());
    for (auto _ : state) {
        manager.scanFolder(root.data(), true);
        benchmark::DoNotOptimize(manager.bankCount);
    }
    state.counters["names/s"] = benchmark::Counter(double(state.iterations()) * kOtherFiles,
                                                   benchmark::Counter::kIsRate);
}

void BM_ListCrowdedFolder(benchmark::State& state)
{
    std::vector<char> bank = buffer(crowdedRoot() + "Crowded/");
    const bool filesOnly = state.range(0) != 0;
    for (auto _ : state) {
        QLFileio io;
        int n = 0;
        char** names = filesOnly ? io.scandir(bank.data(), &n, nullptr) : io.scanfolder(bank.data(), &n);
        benchmark::DoNotOptimize(names);
        if (n != kOtherFiles) {
            state.SkipWithError("the folder did not list whole");
            return;
        }
    }
    state.counters["names/s"] = benchmark::Counter(double(state.iterations()) * kOtherFiles,
                                                   benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_BankScanCrowdedFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCrowdedFolder)->ArgName("scandir")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!crowdedRoot().empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(crowdedRoot(), ignored);
    }
    return 0;
}
