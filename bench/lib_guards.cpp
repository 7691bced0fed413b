// The library classes that guard their state against automation, each timed under four
// loads at 44.1 kHz stereo: full-scale noise in, one clock() and one 16-frame call a
// control period, blocks of 512 frames a pass.
//   steady   the values set once and left alone;
//   swept    one value set every period from a 0.5 Hz sine between its two settings (a
//            player's automation), a benchmark for each value;
//   flipped  every value set every period to the other of its two settings;
//   jumped   as flipped, but set between clocks: the period played as a call of 5 frames
//            after the clock, the jump, and a call of the other 11.
// A value's two settings are the class's usual one and one 0.4 away from it, towards the
// middle of its range. The classic filter also plays a jump next to the edge on long calls
// (edge/N): a clock before every call of N frames, resonance set back to 0.1 before it and
// jumped to 0.8 after it at f 0.8, a pair that settles next to the edge until the clock. Only the effect base's interface and the classes' constructors are
// used, so this source builds against older trees of the library too: bench/guard_compare.sh
// builds it against the tree before the guards and times the two builds in turns.
//
//   bench_lib_guards [google-benchmark options]
//   bench_lib_guards --second NAME   plays one second of the named benchmark's load once,
//                                    untimed, inside vyr2_guard_second (for an instruction
//                                    count under callgrind's --toggle-collect)
//   bench_lib_guards --hash NAME     prints a hash of the output of that second's frames
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/delays/QLFilterDelayTamo.h"
#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "QLLib/guitar/QLPhaseWah.h"
#include "QLLib/guitar/QLPhaser2.h"
#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "QLLib/springreverb/QLSpringTime.h"

#include "bench/LibBenchHost.h"

namespace {

using libbench::kBlock;
using libbench::kPeriod;
using libbench::kRate;

enum Load { kSteady, kSwept, kFlipped, kJumped, kEdge };
const char* const kLoadNames[] = {"steady", "swept", "flipped", "jumped", "edge"};

constexpr int kWarmBlocks = 7;                        // past a reverb's first glide
constexpr int kSweepPeriods = 5512;                   // one turn of 0.5 Hz: 2 s of periods
constexpr double kTwoPi = 6.283185307179586;
constexpr int kSecondPeriods = (int)kRate / kPeriod;  // 2,756 periods: one second
constexpr int kJumpAt = 5;                            // the jumped load's frame of the jump
constexpr int kLongest = 4096;                        // the edge load's frames a pass
constexpr float kEdgeF = 0.8f, kEdgeLow = 0.1f, kEdgeHigh = 0.8f;

struct Guarded {
    const char* name;
    QLEffect* (*make)(QLSystemInfo&);
    std::vector<const char*> values;  // the names the benchmarks give the values
    std::vector<float> usual;         // empty: the class's defaults
    float mix;
};

template <class T>
QLEffect* make3(QLSystemInfo& info)
{
    return new T(1, info, nullptr);
}

QLEffect* makeStateFilter(QLSystemInfo& info) { return new QL3StateFilter(1, info); }

// The usual settings are those of the library's other benchmarks.
const std::vector<Guarded>& guarded()
{
    static const std::vector<Guarded> all = {
        {"QLVYRClassic", make3<QLVYRClassic>, {"f", "typ10", "res"}, {0.6f, 0.3f, 0.8f}, 1.0f},
        {"QLVYRFilter", make3<QLVYRFilter>, {"cut", "res"}, {0.6f, 0.7f}, 1.0f},
        {"QL3StateFilter", makeStateFilter, {"Cutoff", "Resonance", "Type"}, {0.5f, 0.7f, 0.4f}, 1.0f},
        {"QLFilterDelayTamo", make3<QLFilterDelayTamo>, {"Size", "Feedback", "Tone", "Resonance"},
         {0.48f, 0.7f, 0.4f, 0.8f}, 0.6f},
        {"RevPelkarEco", make3<RevPelkarEco>, {"RoomSize", "ReverbTime", "Reflectivity"}, {}, 1.0f},
        {"RevPelkarEcoShot", make3<RevPelkarEcoShot>, {"RoomSize", "ReverbTime", "Reflectivity", "Input"}, {},
         1.0f},
        {"QLSpringTime", make3<QLSpringTime>, {"decay", "Len", "LoCut", "HiCut"}, {}, 1.0f},
        {"QLPhaser2", make3<QLPhaser2>, {"F", "color", "depth"}, {}, 1.0f},
        {"QLPhaseWah", make3<QLPhaseWah>, {"attack", "color", "depth"}, {}, 1.0f},
    };
    return all;
}

// One class under one load: the effect, its values' two settings and the sweep's table,
// all made before anything is timed, so that a period costs the harness a few stores.
class Player {
public:
    Player(const Guarded& g, Load load, int swept, int call = kPeriod)
        : host(), fx(g.make(host.info)), load(load), swept(swept), call(call)
    {
        const int n = (int)g.values.size();
        for (int i = 0; i < n; ++i) {
            const float a = g.usual.empty() ? fx->getDefaultValue(i) : g.usual[(size_t)i];
            usual.push_back(a);
            other.push_back(a >= 0.5f ? a - 0.4f : a + 0.4f);
            fx->setParameter((unsigned)i, a);
        }
        if (load == kEdge) {
            fx->setParameter(0, kEdgeF);
            fx->setParameter(2, kEdgeLow);
            longL.resize(kLongest);
            longR.resize(kLongest);
        }
        fx->setdrywet(g.mix);
        fx->prepare();
        if (load == kSwept) {
            const float a = usual[(size_t)swept], b = other[(size_t)swept];
            for (int p = 0; p < kSweepPeriods; ++p) {
                const double w = 0.5 - 0.5 * std::cos(kTwoPi * p / kSweepPeriods);
                sweep.push_back(a + (float)w * (b - a));
            }
        }
        for (int b = 0; b < kWarmBlocks; ++b)
            block();
    }

    // One control period: the load's values, the clock, the period's frames; the noise is
    // refreshed at the start of every block of 512 frames. The edge load: one call.
    void step()
    {
        if (load == kEdge) {
            if (at == 0)
                for (int b = 0; b < kLongest; b += kBlock) {
                    std::memcpy(longL.data() + b, host.srcL.data(), sizeof(float) * kBlock);
                    std::memcpy(longR.data() + b, host.srcR.data(), sizeof(float) * kBlock);
                }
            fx->setParameter(2, kEdgeLow);
            fx->clock();
            fx->setParameter(2, kEdgeHigh);
            fx->blockprocess(longL.data() + at, longR.data() + at, call);
            played = at;
            at = (at + call) % kLongest;
            return;
        }
        if (at == 0)
            host.refill();
        if (load == kJumped) {
            fx->clock();
            fx->blockprocess(host.l.data() + at, host.r.data() + at, kJumpAt);
            const std::vector<float>& v = (phase ^= 1) ? other : usual;
            for (size_t i = 0; i < v.size(); ++i)
                fx->setParameter((unsigned)i, v[i]);
            fx->blockprocess(host.l.data() + at + kJumpAt, host.r.data() + at + kJumpAt, kPeriod - kJumpAt);
            played = at;
            at = (at + kPeriod) % kBlock;
            return;
        }
        if (load == kSwept) {
            fx->setParameter((unsigned)swept, sweep[(size_t)phase]);
            if (++phase == kSweepPeriods)
                phase = 0;
        } else if (load == kFlipped) {
            const std::vector<float>& v = (phase ^= 1) ? other : usual;
            for (size_t i = 0; i < v.size(); ++i)
                fx->setParameter((unsigned)i, v[i]);
        }
        fx->clock();
        fx->blockprocess(host.l.data() + at, host.r.data() + at, kPeriod);
        played = at;
        at = (at + kPeriod) % kBlock;
    }

    // The bits of the period (or call) just played, folded into an FNV-1a hash.
    void fold(uint64_t& hash) const
    {
        const bool edge = load == kEdge;
        const std::vector<float>* const channels[2] = {edge ? &longL : &host.l, edge ? &longR : &host.r};
        for (const std::vector<float>* ch : channels) {
            for (int i = played; i < played + (edge ? call : kPeriod); ++i) {
                uint32_t bits;
                std::memcpy(&bits, &(*ch)[(size_t)i], sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
        }
    }

    // A pass: a block of 512 frames, or the edge load's 4,096.
    void block()
    {
        for (int p = 0; p < (load == kEdge ? kLongest / call : kBlock / kPeriod); ++p)
            step();
    }

    // The steps one second takes.
    int secondSteps() const { return load == kEdge ? (int)kRate / call : kSecondPeriods; }

    // The frames a pass plays.
    int passFrames() const { return load == kEdge ? kLongest : kBlock; }

    const float* output() const { return load == kEdge ? longL.data() : host.l.data(); }

    libbench::Host host;

private:
    std::unique_ptr<QLEffect> fx;
    Load load;
    int swept;
    int phase = 0;
    int at = 0;  // the period's frame in the block
    int played = 0;
    int call;
    std::vector<float> usual, other, sweep;
    std::vector<float> longL, longR;  // the edge load's pass
};

struct Case {
    std::string name;
    const Guarded* g;
    Load load;
    int swept;
    int call = kPeriod;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const Guarded& g : guarded()) {
        const std::string base = std::string("BM_") + g.name + "/";
        all.push_back({base + kLoadNames[kSteady], &g, kSteady, 0});
        for (int i = 0; i < (int)g.values.size(); ++i)
            all.push_back({base + kLoadNames[kSwept] + "/" + g.values[(size_t)i], &g, kSwept, i});
        all.push_back({base + kLoadNames[kFlipped], &g, kFlipped, 0});
        all.push_back({base + kLoadNames[kJumped], &g, kJumped, 0});
        if (std::strcmp(g.name, "QLVYRClassic") == 0)
            for (int call : {1024, 2048, 4096})
                all.push_back({base + kLoadNames[kEdge] + "/" + std::to_string(call), &g, kEdge, 0, call});
    }
    return all;
}

void run(benchmark::State& state, Case c)
{
    Player player(*c.g, c.load, c.swept, c.call);
    for (auto _ : state) {
        player.block();
        benchmark::DoNotOptimize(player.output());
        benchmark::ClobberMemory();
    }
    state.counters["xRealTime"] =
        benchmark::Counter((double)state.iterations() * player.passFrames() / kRate, benchmark::Counter::kIsRate);
}

void copyBaseline(benchmark::State& state) { libbench::copyBaseline(state); }

}  // namespace

// One second of a load, the noise refreshed every block as when timed: the function
// callgrind collects in.
extern "C" __attribute__((noinline)) void vyr2_guard_second(void* player)
{
    Player& p = *static_cast<Player*>(player);
    for (int step = 0; step < p.secondSteps(); ++step)
        p.step();
    benchmark::DoNotOptimize(p.output());
}

int main(int argc, char** argv)
{
    const std::vector<Case> all = cases();
    const bool second = argc == 3 && std::strcmp(argv[1], "--second") == 0;
    if (second || (argc == 3 && std::strcmp(argv[1], "--hash") == 0)) {
        for (const Case& c : all) {
            if (c.name != argv[2])
                continue;
            Player player(*c.g, c.load, c.swept, c.call);
            if (second) {
                vyr2_guard_second(&player);
                return 0;
            }
            uint64_t hash = 14695981039346656037ull;
            for (int step = 0; step < player.secondSteps(); ++step) {
                player.step();
                player.fold(hash);
            }
            std::printf("%016llx\n", (unsigned long long)hash);
            return 0;
        }
        std::fprintf(stderr, "no benchmark %s\n", argv[2]);
        return 2;
    }
    benchmark::RegisterBenchmark("BM_Copy", copyBaseline);
    for (const Case& c : all)
        benchmark::RegisterBenchmark(c.name.c_str(), run, c);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
