// Preset banks over crowded folders: a preset root whose one bank folder also holds
// 20,000 other files (samples, notes, exports), as users keep them, and one whose bank
// folder holds 20,000 presets (of which a bank keeps the first 128 in the sort's order). Every
// plug-in instance scans its banks when it is created, so this is start-up time per
// instance. Times the whole bank scan (QLChunkBankManager::scanFolder) and the folder
// listing under it (QLFileio::scanfolder and scandir); "names/s" counts the names listed.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/presets/QLChunkBankManager.h"

namespace {

constexpr int kOtherFiles = 20000;
constexpr int kPresetFiles = 20000;

// The folders made under /tmp, removed at the end of the program.
std::vector<std::string>& madeRoots()
{
    static std::vector<std::string> roots;
    return roots;
}

// A new root under /tmp (with a trailing '/') whose one bank folder holds `files` files
// named by nameOf, each holding bytes; "" when it cannot be made.
std::string makeBankRoot(const std::string& bank, int files, std::string (*nameOf)(int),
                         const std::vector<unsigned char>& bytes)
{
    char pattern[] = "/tmp/vyr2-bench-banks-XXXXXX";
    if (!mkdtemp(pattern))
        return std::string();
    const std::string root = std::string(pattern) + "/";
    madeRoots().push_back(root);
    std::filesystem::create_directories(root + bank);
    for (int i = 0; i < files; ++i) {
        if (FILE* f = std::fopen((root + bank + nameOf(i)).c_str(), "wb")) {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    return root;
}

// A root whose bank folder "Crowded" holds kOtherFiles empty files that are no presets.
const std::string& crowdedRoot()
{
    static const std::string root = makeBankRoot(
        "Crowded/", kOtherFiles, [](int i) { return "take " + std::to_string(i) + (i % 2 ? ".wav" : ".txt"); }, {});
    return root;
}

// A root whose bank folder "Full" holds kPresetFiles presets that pass the content test,
// in pairs whose names differ only in case (the sort then decides their order among all
// the names of the folder).
const std::string& fullBankRoot()
{
    static const std::string root = [] {
        const uint32_t words[] = {9, 4, 0x42F00000u /* 120 */, 0x472C4400u /* 44100 */, QLChunk::kChunkFileId,
                                  5, 1, 4, 70413};
        std::vector<unsigned char> bytes(sizeof words);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
        return makeBankRoot(
            "Full/", kPresetFiles,
            [](int i) { return (i % 2 ? "Lead " : "LEAD ") + std::to_string(i / 2) + ".vyr"; }, bytes);
    }();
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

void BM_BankScanFullBank(benchmark::State& state)
{
    QLChunkBankManager manager("vyr", 1, 70413);
    std::vector<char> root = buffer(fullBankRoot());
    for (auto _ : state) {
        manager.scanFolder(root.data(), true);
        if (manager.bankCount != 1 || manager.banks[0].entries.size() != QLChunkBank::kMaxEntries) {
            state.SkipWithError("the bank did not fill");
            return;
        }
    }
    state.counters["names/s"] = benchmark::Counter(double(state.iterations()) * kPresetFiles,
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
BENCHMARK(BM_BankScanFullBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCrowdedFolder)->ArgName("scandir")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& root : madeRoots()) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    return 0;
}
