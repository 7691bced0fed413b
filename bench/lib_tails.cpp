// What a tail in silence costs against the signal that left it, for every library class
// that processes audio: each is given 1 s of noise, then silence, in control periods of
// 16 frames (clock() first) at 44.1 kHz stereo. The printed ratio is the median time of a
// 16-frame period over seconds 5 to 9 of the silence against the median over the same
// seconds of a twin that is given noise throughout, the two timed in turns: a tail that
// decays into subnormal numbers shows as a ratio well above 1. Periods are timed eight
// at a time, so that the clock's own cost stays small against the cheapest effect.
//
// Each class runs at the settings its library benchmark plays, at every value 0.5
// (fully wet) and at a few seeded draws inside 0..1; the worst of them is printed, with
// the share of tail samples handed out subnormal. A ratio past 1.1 is measured again
// (twice at most) and the lowest kept. Flush-to-zero and denormals-are-zero
// are cleared unless --ftz asks for them.
//
//   bench_lib_tails [--all] [--seeds N] [--level L] [--ftz] [--limit R] [name ...]
//     name     run only the classes whose name contains one of these texts
//     --all    print every setting, not only each class's worst
//     --seeds  seeded draws per class (default 4)
//     --level  noise amplitude (default 0.5)
//     --limit  exit 1 when a ratio exceeds R (default: never)
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TAILS_HAVE_MXCSR 1
#endif

#include "QLLib/delays/QLBitCrushTamo.h"
#include "QLLib/delays/QLBitCrushTamo2.h"
#include "QLLib/delays/QLChorusTamo.h"
#include "QLLib/delays/QLChorusTamo2.h"
#include "QLLib/delays/QLDelay16.h"
#include "QLLib/delays/QLDoubleDelay.h"
#include "QLLib/delays/QLFilterDelayTamo.h"
#include "QLLib/delays/QLFlangerTamo.h"
#include "QLLib/delays/QLLevelDelay.h"
#include "QLLib/delays/QLPitchDelay.h"
#include "QLLib/delays/QLReverseDelay.h"
#include "QLLib/delays/QLTonalDelay.h"
#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLChorus.h"
#include "QLLib/effects/QLDelay.h"
#include "QLLib/effects/QLEQ.h"
#include "QLLib/effects/QLFlanger.h"
#include "QLLib/effects/QLLofi.h"
#include "QLLib/effects/QLLoop.h"
#include "QLLib/effects/QLPhaser.h"
#include "QLLib/effects/QLPitcher.h"
#include "QLLib/effects/QLReverb.h"
#include "QLLib/effects/QLReverb2.h"
#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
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
#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "QLLib/loopers/QLBeatStretcher.h"
#include "QLLib/loopers/QLLooperX.h"
#include "QLLib/loopers/QLLooperX2.h"
#include "QLLib/loopers/QLRepeater.h"
#include "QLLib/loopers/QLReverserX.h"
#include "QLLib/loopers/QLReverserX2.h"
#include "QLLib/loopers/QLScratchLooper.h"
#include "QLLib/loopers/QLTapeFingerX.h"
#include "QLLib/loopers/QLVinyl.h"
#include "QLLib/springreverb/QLSpringTime.h"

#include "bench/LibBenchHost.h"

namespace {

using libbench::kPeriod;
using libbench::kRate;
using Make = std::function<QLEffect*(QLSystemInfo&)>;
using Clock = std::chrono::steady_clock;

constexpr int kNone = -1000;
constexpr int kPeriodsTimed = 8;  // periods per timed stretch
constexpr int kStretch = kPeriod * kPeriodsTimed;
constexpr int kNoiseFrames = 44100;
constexpr int kTailFrom = 5 * 44100, kTailTo = 9 * 44100;
constexpr double kRecheck = 1.1;

// The direct filter as an effect: steady cutoff and resonance from values 0 and 1, one
// call per period as an engine makes it.
class DirectFilterAsEffect : public QLEffect {
public:
    DirectFilterAsEffect(QLSystemInfo& info, int mode) : QLEffect(1, 2, info, nullptr), filter(info), mode(mode) {}
    bool prepare() override
    {
        filter.prepare(mode, values[0], values[1]);
        return true;
    }
    void blockprocess(float* left, float* right, int frames) override
    {
        filter.blockprocessWet(left, right, frames, mode, values[0], values[1]);
    }

private:
    QLDirectFilter filter;
    int mode;
};

// One class at one attribute: how it is made, the settings of its library benchmark
// (values from index 0 on, the mix) and the values every setting ends with (a type, an
// open gate).
struct Row {
    std::string name;
    Make make;
    std::vector<float> values;
    float mix = 1.0f;
    std::vector<std::pair<int, float>> fixed = {};
    int attribute = kNone;
};

template <class T>
Make make2()
{
    return [](QLSystemInfo& info) { return new T(1, info); };
}

template <class T>
Make make3()
{
    return [](QLSystemInfo& info) { return new T(1, info, nullptr); };
}

std::vector<Row> rows()
{
    std::vector<Row> r;
    // The effect base's family, in each attribute that changes what it plays.
    r.push_back({"Amp", make2<QLAmp>(), {0.8f, 0.3f, 0.0f}});
    r.push_back({"EQ", make2<QLEQ>(), {0.7f, 0.3f, 0.6f}});
    r.push_back({"Pitcher", make2<QLPitcher>(), {0.8f}});
    r.push_back({"Reverb", make2<QLReverb>(), {0.7f, 0.5f, 0.5f, 1.0f, 0.2f}, 0.4f});
    r.push_back({"Reverb2", make2<QLReverb2>(), {0.7f, 0.5f, 0.5f, 1.0f, 0.2f, 0.8f}, 0.4f});
    r.push_back({"Lofi", make2<QLLofi>(), {0.5f, 0.1f, 0.3f, 0.5f}, 0.7f});
    for (int a : {0, 2})
        r.push_back({"SVFFilter/a" + std::to_string(a), make2<QL3StateFilter>(), {0.5f, 0.7f, 0.4f}, 1.0f, {}, a});
    for (int a : {0, 1}) {
        const std::string at = "/a" + std::to_string(a);
        r.push_back({"Flanger" + at, make2<QLFlanger>(), {0.3f, 0.7f, 0.7f, 0.5f, 0.5f}, 1.0f, {}, a});
        r.push_back({"Chorus" + at, make2<QLChorus>(), {0.5f, 0.6f, 0.1f, 0.5f}, 0.5f, {}, a});
        r.push_back({"Phaser" + at, make3<QLPhaser>(), {0.3f, 0.7f, 0.7f, 0.7f, 0.5f}, 1.0f, {}, a});
    }
    for (int a : {0, 1, 2}) {
        const std::string at = "/a" + std::to_string(a);
        r.push_back({"Delay" + at, make2<QLDelay>(), {0.3f, 0.6f, 0.3f, 0.4f}, 0.5f, {}, a});
        r.push_back({"Loop" + at, make2<QLLoop>(), {0.5f, 0.9f, 0.2f}, 0.5f, {}, a});
    }
    // The synced delays and Tamo effects.
    r.push_back({"Delay16", make3<QLDelay16>(), {0.3f, 0.5f, 0.6f}, 0.5f});
    r.push_back({"DoubleDelay", make3<QLDoubleDelay>(), {0.4f, 0.6f, 1.0f, 0.6f, 1.0f}, 0.5f});
    r.push_back({"LevelDelay", make3<QLLevelDelay>(), {0.5f, 0.3f, 0.4f, 0.7f, 0.5f}, 0.7f});
    r.push_back({"TonalDelay", make2<QLTonalDelay>(), {0.5f, 0.8f, 0.3f, 0.5f, 0.5f}, 0.7f});
    r.push_back({"FilterDelayTamo", make3<QLFilterDelayTamo>(), {0.48f, 0.7f, 0.4f, 0.8f}, 0.6f});
    r.push_back({"FlangerTamo", make2<QLFlangerTamo>(), {0.78f, 0.52f, 0.52f, 0.32f, 0.49f}, 0.6f});
    r.push_back({"ChorusTamo", make2<QLChorusTamo>(), {0.5f, 0.8f, 0.3f, 1.0f}, 0.7f});
    r.push_back({"ChorusTamo2", make3<QLChorusTamo2>(), {0.3f, 0.4f, 0.3f, 0.5f}, 0.7f});
    r.push_back({"BitCrushTamo", make2<QLBitCrushTamo>(), {0.5f, 0.3f}, 0.8f});
    r.push_back({"BitCrushTamo2", make2<QLBitCrushTamo2>(), {0.5f, 0.3f, 0.5f}, 0.8f});
    r.push_back({"PitchDelay", make3<QLPitchDelay>(), {0.7f, 0.5f, 0.5f}, 0.5f});
    r.push_back({"ReverseDelay", make2<QLReverseDelay>(), {0.5f}, 0.6f});
    // The loopers, their gate held open (so that what they play in the silence is their
    // own memory).
    r.push_back({"LooperX", make3<QLLooperX>(), {0.6f, 0.8f, 0.3f, 0.9f}, 1.0f, {{4, 1.0f}}});
    r.push_back({"LooperX2", make3<QLLooperX2>(), {0.6f, 0.7f, 0.4f, 0.6f}, 1.0f, {{4, 1.0f}}});
    r.push_back({"Repeater", make3<QLRepeater>(), {0.4f, 1.0f, 0.9f, 0.5f}, 1.0f, {{4, 1.0f}}});
    r.push_back({"ReverserX", make3<QLReverserX>(), {0.6f, 0.5f, 0.5f}, 1.0f, {{3, 1.0f}}});
    r.push_back({"ReverserX2", make3<QLReverserX2>(), {0.6f, 0.5f, 0.5f}, 1.0f, {{3, 1.0f}}});
    r.push_back({"BeatStretcher", make3<QLBeatStretcher>(), {0.5f, 0.7f, 0.3f}, 1.0f, {{3, 1.0f}}});
    r.push_back({"ScratchLooper", make3<QLScratchLooper>(), {0.8f, 0.7f, 0.3f, 0.6f, 0.7f}, 1.0f, {{5, 1.0f}}});
    r.push_back({"TapeFingerX", make3<QLTapeFingerX>(), {1.0f, 0.5f}, 1.0f, {{2, 1.0f}}});
    r.push_back({"Vinyl", make3<QLVinyl>(), {0.3f, 0.3f, 0.6f}, 1.0f, {{3, 1.0f}}});
    // The guitar effects and the reverbs, at their defaults.
    r.push_back({"ModelAmpA", make3<QLModelAmpA>(), {}});
    r.push_back({"MetalAmp", make3<QLMetalAmp>(), {}});
    r.push_back({"AutoWah", make3<QLAutoWah>(), {}});
    r.push_back({"PhaseWah", make3<QLPhaseWah>(), {}});
    r.push_back({"CryBaby", make3<QLCryBaby>(), {}});
    r.push_back({"Phaser2", make3<QLPhaser2>(), {}});
    r.push_back({"ShepherdPhaser", make3<QLShepherdPhaser>(), {}});
    r.push_back({"Tone", make3<QLTone>(), {}});
    r.push_back({"ChorusX", make3<QLChorusX>(), {}});
    r.push_back({"ChorusXStereo", make3<QLChorusXStereo>(), {}});
    r.push_back({"RevPelkarEco", make3<RevPelkarEco>(), {}});
    r.push_back({"RevPelkarEcoShot", make3<RevPelkarEcoShot>(), {}});
    r.push_back({"SpringTime", make3<QLSpringTime>(), {}});
    // The filters: each type of the multi-type filter plain and as a vowel.
    for (int t = 0; t < 20; ++t) {
        const float type = (float)(t % 10) / 10.0f + 0.05f, vowel = t < 10 ? 0.0f : 1.0f;
        r.push_back({"VYRFilter/t" + std::to_string(t % 10) + (t < 10 ? "" : "v"), make3<QLVYRFilter>(),
                     {0.5f, 0.8f}, 1.0f, {{2, type}, {3, vowel}}});
    }
    r.push_back({"VYRClassic", make3<QLVYRClassic>(), {0.6f, 0.3f, 0.8f}});
    r.push_back({"AnalogFilter", make2<QLAnalogFilter>(), {0.6f, 0.8f}});
    for (int mode = 0; mode <= 4; ++mode)
        r.push_back({"DirectFilter/m" + std::to_string(mode),
                     [mode](QLSystemInfo& i) { return new DirectFilterAsEffect(i, mode); }, {0.5f, 0.8f}});
    return r;
}

struct Setting {
    std::string name;
    std::vector<float> values;  // from index 0 on
    float mix;
};

uint32_t nextSeed(uint32_t& s)
{
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

float unit(uint32_t& s) { return (float)nextSeed(s) / 16777216.0f; }

std::vector<Setting> settingsOf(const Row& row, int numParams, int seeds)
{
    std::vector<Setting> s;
    s.push_back({"bench", row.values, row.mix});
    s.push_back({"mid", std::vector<float>((size_t)numParams, 0.5f), 1.0f});
    uint32_t seed = 4242u;
    for (char c : row.name)
        seed = seed * 31u + (uint32_t)c;
    for (int k = 0; k < seeds; ++k) {
        Setting d{"seed" + std::to_string(k), {}, 0.5f + 0.5f * unit(seed)};
        for (int i = 0; i < numParams; ++i)
            d.values.push_back(unit(seed));
        s.push_back(d);
    }
    return s;
}

struct Result {
    double noiseNs = 0.0, tailNs = 0.0, ratio = 0.0;
    double subnormalShare = 0.0;  // of the judged tail's output samples
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + (long)(v.size() / 2), v.end());
    return v[v.size() / 2];
}

bool subnormal(float x) { return x != 0.0f && std::fabs(x) < FLT_MIN; }

std::unique_ptr<QLEffect> readied(const Row& row, const Setting& setting, QLSystemInfo& info)
{
    std::unique_ptr<QLEffect> fx(row.make(info));
    if (row.attribute != kNone)
        fx->setAttribute(0, row.attribute);
    fx->prepare();
    if (row.attribute != kNone)
        fx->setAttribute(0, row.attribute);
    for (size_t i = 0; i < setting.values.size() && (int)i < fx->numParams; ++i)
        fx->setParameter((unsigned int)i, setting.values[i]);
    for (const auto& f : row.fixed)
        fx->setParameter((unsigned int)f.first, f.second);
    fx->setdrywet(setting.mix);
    return fx;
}

// Two of the class at one setting: one given noise throughout, the other 1 s of noise
// and then silence. Their periods are timed in turns (1024 frames each), so that what
// else the machine does weighs on both alike; the noise is judged over the same seconds
// as the tail.
Result measure(const Row& row, const Setting& setting, float level)
{
    constexpr int kTurn = 1024;
    libbench::Host hosts[2];
    std::unique_ptr<QLEffect> fx[2] = {readied(row, setting, hosts[0].info), readied(row, setting, hosts[1].info)};
    QLLoop* recorder[2] = {dynamic_cast<QLLoop*>(fx[0].get()), dynamic_cast<QLLoop*>(fx[1].get())};

    std::vector<float> l(kStretch), r(kStretch);
    std::vector<double> times[2];
    size_t subnormals = 0, judged = 0;
    uint32_t seed[2] = {97531u, 13579u};
    for (int frame = 0; frame < kTailTo; frame += kTurn) {
        const bool judging = frame >= kTailFrom;
        for (int k = 0; k < 2; ++k) {
            const int which = (frame / kTurn + k) & 1;  // the first to run alternates
            const bool loud = which == 0 || frame < kNoiseFrames;
            QLEffect& e = *fx[which];
            for (int part = 0; part < kTurn; part += kStretch) {
                for (int i = 0; i < kStretch; ++i) {
                    l[(size_t)i] = loud ? level * (2.0f * unit(seed[which]) - 1.0f) : 0.0f;
                    r[(size_t)i] = loud ? level * (2.0f * unit(seed[which]) - 1.0f) : 0.0f;
                }
                const Clock::time_point t0 = Clock::now();
                for (int at = 0; at < kStretch; at += kPeriod) {
                    if (recorder[which])
                        recorder[which]->blockcontinuescall(l.data() + at, r.data() + at, kPeriod);
                    e.clock();
                    e.blockprocess(l.data() + at, r.data() + at, kPeriod);
                }
                const Clock::time_point t1 = Clock::now();
                if (!judging)
                    continue;
                times[which].push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kPeriodsTimed);
                if (which == 1) {
                    for (int i = 0; i < kStretch; ++i)
                        subnormals += (size_t)subnormal(l[(size_t)i]) + (size_t)subnormal(r[(size_t)i]);
                    judged += 2 * (size_t)kStretch;
                }
            }
        }
    }
    Result res;
    res.noiseNs = median(times[0]);
    res.tailNs = median(times[1]);
    res.ratio = res.noiseNs > 0.0 ? res.tailNs / res.noiseNs : 0.0;
    res.subnormalShare = judged ? (double)subnormals / (double)judged : 0.0;
    return res;
}

void setFlushToZero(bool on)
{
#ifdef TAILS_HAVE_MXCSR
    const unsigned int bits = 0x8040u;  // flush-to-zero and denormals-are-zero
    const unsigned int csr = _mm_getcsr();
    _mm_setcsr(on ? (csr | bits) : (csr & ~bits));
#else
    if (on)
        std::fprintf(stderr, "--ftz is not supported on this processor; running without it\n");
#endif
}

void print(const std::string& name, const std::string& setting, const Result& r)
{
    std::printf("%-20s %-7s %10.1f %10.1f %8.2fx %9.1f%%\n", name.c_str(), setting.c_str(), r.noiseNs, r.tailNs,
                r.ratio, 100.0 * r.subnormalShare);
}

}  // namespace

int main(int argc, char** argv)
{
    bool all = false, ftz = false;
    int seeds = 4;
    float level = 0.5f;
    double limit = 0.0;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--all")
            all = true;
        else if (a == "--ftz")
            ftz = true;
        else if (a == "--seeds" && hasValue)
            seeds = std::max(0, std::atoi(argv[++i]));
        else if (a == "--level" && hasValue)
            level = (float)std::atof(argv[++i]);
        else if (a == "--limit" && hasValue)
            limit = std::atof(argv[++i]);
        else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "usage: %s [--all] [--seeds N] [--level L] [--ftz] [--limit R] [name ...]\n", argv[0]);
            return 2;
        } else
            names.push_back(a);
    }
    setFlushToZero(ftz);

    std::printf("tail in silence (s 5..9) against noise (level %.2f), ns per %d-frame period%s\n", (double)level,
                kPeriod, ftz ? ", flush-to-zero set" : "");
    std::printf("%-20s %-7s %10s %10s %9s %10s\n", "class", "setting", "noise ns", "tail ns", "ratio", "subnormal");
    double worst = 0.0;
    std::string worstName;
    for (const Row& row : rows()) {
        if (!names.empty() && std::none_of(names.begin(), names.end(), [&](const std::string& n) {
                return row.name.find(n) != std::string::npos;
            }))
            continue;
        libbench::Host probeHost;
        const int numParams = std::unique_ptr<QLEffect>(row.make(probeHost.info))->numParams;
        Result top;
        std::string topName;
        for (const Setting& s : settingsOf(row, numParams, seeds)) {
            // A ratio past kRecheck is measured again, twice at most, and the lowest kept:
            // a slow tail shows every time, a burst of other work on the machine seldom twice.
            Result r = measure(row, s, level);
            for (int again = 0; again < 2 && r.ratio > kRecheck; ++again) {
                const Result m = measure(row, s, level);
                if (m.ratio < r.ratio)
                    r = m;
            }
            if (all)
                print(row.name, s.name, r);
            if (r.ratio >= top.ratio) {
                top = r;
                topName = s.name;
            }
        }
        if (!all)
            print(row.name, topName, top);
        if (top.ratio > worst) {
            worst = top.ratio;
            worstName = row.name;
        }
        std::fflush(stdout);
    }
    std::printf("worst: %s %.2fx\n", worstName.c_str(), worst);
    return limit > 0.0 && worst > limit ? 1 : 0;
}
