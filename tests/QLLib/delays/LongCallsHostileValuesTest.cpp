// Every delay and Tamo effect under the two ways a host strays from the tidy case:
// calls longer than one control period (a host block of 512 frames after a single
// clock(), where a per-sample ramp must stop at its target instead of running on),
// and hostile automation values (not a number, infinities, values far outside 0..1)
// on every parameter and on the dry/wet mix, which must neither break the output
// while they are set nor leave the effect broken once a sane value returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"

namespace {

using fxtest::TimeBase;

using delaytest::Maker;

// The output of a run of one-period calls after parameter steps (stepsInCalls below)
// as this code gives it: a change of any ramp's arithmetic shows here. The tonal delay's
// stages let go of what they held when "Cutoff" closes them (the step to 0).
const std::map<std::string, uint64_t> kOnePeriodHashes = {
    {"Delay16", 17724581606752286018ull},     {"PitchDelay", 3882275564034260843ull},
    {"DoubleDelay", 1726824433966419932ull},  {"LevelDelay", 13715130227647311912ull},
    {"TonalDelay", 13888893954418795072ull},  {"ReverseDelay", 17075974207729440408ull},
    {"FilterDelay", 2810968841587834205ull},  {"FilterDelaySynced", 4542861745820418353ull},
    {"Flanger", 16851052736289048915ull},     {"Chorus", 3735091684051612102ull},
    {"Chorus2", 10710872959227732698ull},     {"BitCrush", 5993953791775422871ull},
    {"BitCrush2", 14273175884552627485ull},
};

// The commonest host block and the plug-in's control period.
constexpr int kPeriod = 64;

void usePeriod(TimeBase& tb, int period)
{
    tb.info.controlPeriod = (float)period;
    tb.info.controlPeriodInt = period;
    tb.info.invControlPeriod = 1.0f / (float)period;
}

uint64_t fnv(uint64_t h, const float* v, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, &v[i], 4);
        for (int k = 0; k < 4; ++k) {
            h ^= (b >> (8 * k)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Noise through the effect with a step of every parameter and of the mix every
// 4096 frames (all to 1 and fully wet, all to 0 and dry, back to their start), in
// host calls of `call` frames with one clock() before each call. Returns the peak
// magnitude of the output (infinite if any sample is not finite) and its hash.
struct CallRun {
    double peak = 0.0;
    uint64_t hash = 1469598103934665603ull;
};

CallRun stepsInCalls(const Maker& maker, int call)
{
    TimeBase tb(48000.0f, 120.0);
    usePeriod(tb, kPeriod);
    std::unique_ptr<QLEffect> fx(maker.make(tb.info));
    std::vector<float> start((size_t)fx->numParams);
    for (int i = 0; i < fx->numParams; ++i)
        start[(size_t)i] = fx->values[i];
    fx->setdrywet(0.5f);
    fx->prepare();
    CallRun run;
    const int stretch = 4096;
    std::vector<float> l(stretch), r(stretch);
    for (int s = 0; s < 8; ++s) {
        const int phase = s % 3;
        for (int i = 0; i < fx->numParams; ++i)
            fx->setParameter((unsigned int)i, phase == 0 ? 1.0f : phase == 1 ? 0.0f : start[(size_t)i]);
        fx->setdrywet(phase == 0 ? 1.0f : phase == 1 ? 0.0f : 0.6f);
        l = fxtest::noise(stretch, 100 + (uint32_t)s);
        r = fxtest::noise(stretch, 200 + (uint32_t)s);
        for (int at = 0; at < stretch; at += call) {
            if (fx->needsClock())
                fx->clock();
            fx->blockprocess(l.data() + at, r.data() + at, call);
        }
        for (int i = 0; i < stretch; ++i) {
            const double m = std::fmax(std::fabs((double)l[(size_t)i]), std::fabs((double)r[(size_t)i]));
            if (!std::isfinite(l[(size_t)i]) || !std::isfinite(r[(size_t)i]))
                run.peak = INFINITY;
            else if (m > run.peak)
                run.peak = m;
        }
        run.hash = fnv(run.hash, l.data(), stretch);
        run.hash = fnv(run.hash, r.data(), stretch);
    }
    return run;
}

class EveryDelayHost : public ::testing::TestWithParam<Maker> {};

// A call of 512 frames after one clock(): every ramp ends on its target after one
// control period, so the levels, gains and delays stay where one-period calls put
// them (bounded output), while calls of one period keep their output bit for bit.
TEST_P(EveryDelayHost, CallsLongerThanOnePeriodStayBoundedAndOnePeriodCallsKeepTheirOutput)
{
    const Maker& maker = GetParam();
    const CallRun one = stepsInCalls(maker, kPeriod);
    const CallRun longer = stepsInCalls(maker, 512);
    // The filter delay's resonance peaks near 10 with one-period calls too.
    EXPECT_LT(longer.peak, 32.0) << maker.name;
    EXPECT_EQ(one.hash, kOnePeriodHashes.at(maker.name)) << maker.name;
}

// A value for parameter `index`, or for the dry/wet mix at index -1.
void applyValue(QLEffect& fx, int index, float v)
{
    if (index < 0)
        fx.setdrywet(v);
    else
        fx.setParameter((unsigned int)index, v);
}

// What noise through the effect in one-period calls gives: whether every output is a
// number, its peak (a feedback gain past 1 passes 64 within these frames), and the peak
// and mean square of the last 1024 frames.
struct Heard {
    bool finite = true;
    float peak = 0.0f, tailPeak = 0.0f;
    double loud = 0.0;
};

Heard periods(QLEffect& fx, int frames, uint32_t seed)
{
    std::vector<float> l = fxtest::noise((size_t)frames, seed), r = fxtest::noise((size_t)frames, seed + 7);
    for (int at = 0; at < frames; at += kPeriod) {
        if (fx.needsClock())
            fx.clock();
        fx.blockprocess(l.data() + at, r.data() + at, kPeriod);
    }
    Heard h;
    double sum = 0.0;
    for (int i = 0; i < frames; ++i) {
        const float a = l[(size_t)i], b = r[(size_t)i];
        h.finite = h.finite && std::isfinite(a) && std::isfinite(b);
        const float m = std::fmax(std::fabs(a), std::fabs(b));
        h.peak = std::fmax(h.peak, m);
        if (i >= frames - 1024) {
            h.tailPeak = std::fmax(h.tailPeak, m);
            sum += (double)a * a + (double)b * b;
        }
    }
    h.loud = sum / 2048.0;
    return h;
}

// Indices (-1: the mix) whose law takes a value far outside 0..1 as it stands: a mix,
// level or blend that scales the output linearly is used as given, so at +-1e30 (and at
// the infinities, which act as +-1e30 there) the output is as large as the value says (and
// a number). Set back, the effect settles within its ramps' few periods.
const std::map<std::string, std::vector<int>> kTakenAsGiven = {
    {"Delay16", {-1}},   {"PitchDelay", {-1}}, {"LevelDelay", {4}}, {"BitCrush", {-1}},
    {"BitCrush2", {-1, 2}}, {"Chorus", {-1}},   {"Chorus2", {-1}},
};

bool takenAsGiven(const std::string& name, int index, float v)
{
    const auto it = kTakenAsGiven.find(name);
    return std::fabs(v) >= 1e30f && it != kTakenAsGiven.end() &&
           std::find(it->second.begin(), it->second.end(), index) != it->second.end();
}

// The frames a value taken as given needs to fade once set back, where more than the
// usual 4096: the second chorus's mix scales what enters its lines as well as what leaves
// them, so 1e15 leaves echoes near 1e30 that its two chained loops take about half a
// second to bring back to full scale.
int fadeFrames(const std::string& name, int index)
{
    return name == "Chorus2" && index == -1 ? 32768 : 4096;
}

// Every parameter index and the dry/wet mix (index -1) at each hostile value: the
// output stays finite while the value is set (and bounded, unless the law takes the value
// as given), and once the value before returns the effect still sounds (every value and
// the mix at a half, so the dry part passes even while the lines refill).
TEST_P(EveryDelayHost, HostileValuesNeitherBreakTheOutputNorLeaveItBroken)
{
    const Maker& maker = GetParam();
    const float hostile[] = {std::nanf(""), INFINITY, -INFINITY, -1.0f, 2.0f, 1e30f, -1e30f};
    std::vector<std::string> broken;
    TimeBase probe(44100.0f, 120.0);
    const int count = std::unique_ptr<QLEffect>(maker.make(probe.info))->numParams;
    for (int index = -1; index < count; ++index)
        for (float bad : hostile) {
            TimeBase tb(44100.0f, 120.0);
            usePeriod(tb, kPeriod);
            std::unique_ptr<QLEffect> fx(maker.make(tb.info));
            for (int i = 0; i < count; ++i)
                fx->setParameter((unsigned int)i, 0.5f);
            fx->setdrywet(0.5f);
            fx->prepare();
            periods(*fx, 2048, 1);
            const float before = 0.5f;
            const std::string what = "index " + std::to_string(index) + " value " + std::to_string(bad);
            const bool taken = takenAsGiven(maker.name, index, bad);
            applyValue(*fx, index, bad);
            const Heard set = periods(*fx, 4096, 2);
            if (!set.finite)
                broken.push_back(what + ": not finite while set");
            else if (taken && !(set.peak > 1e20f))
                broken.push_back(what + ": not taken as given (peak " + std::to_string(set.peak) + ")");
            else if (!taken && !(set.peak < 64.0f))
                broken.push_back(what + ": running away while set");
            applyValue(*fx, index, before);
            const Heard after = periods(*fx, taken ? fadeFrames(maker.name, index) : 4096, 3);
            if (!after.finite || !((taken ? after.tailPeak : after.peak) < 64.0f))
                broken.push_back(what + ": not finite or running away after");
            else if (!(after.loud > 1e-3))
                broken.push_back(what + ": silent after (" + std::to_string(after.loud) + ")");
        }
    std::string all;
    for (const std::string& b : broken)
        all += "\n  " + b;
    EXPECT_TRUE(broken.empty()) << maker.name << all;
}

// The mix each effect starts with, which a dry/wet value that is no number gives.
const std::map<std::string, float> kStartingMix = {
    {"Delay16", 0.0f},     {"PitchDelay", 0.0f}, {"DoubleDelay", 0.48f}, {"LevelDelay", 0.0f},
    {"TonalDelay", 0.0f},  {"ReverseDelay", 0.5f}, {"FilterDelay", 0.0f}, {"FilterDelaySynced", 0.0f},
    {"Flanger", 1.0f},     {"Chorus", 0.0f},     {"Chorus2", 0.0f},       {"BitCrush", 1.0f},
    {"BitCrush2", 0.0f},
};

// Indices (-1: the mix) whose own law gives infinity a finite meaning ("bit" 9 and
// infinity both give a step of 1.0) or keeps every value (the double delay's "Diff", which
// derives nothing): there only not a number has a stand-in.
const std::map<std::string, std::vector<int>> kOwnMeaningForInfinity = {
    {"BitCrush", {0, 1}}, {"BitCrush2", {0, 1}},  {"Flanger", {1}},     {"PitchDelay", {1}},
    {"TonalDelay", {3}},  {"ReverseDelay", {0}}, {"DoubleDelay", {2}},
};

// The reach of the indices (-1: the mix) whose law squares or cubes its value, so that
// it stays finite at a smaller magnitude than the others' 1e30.
const std::map<std::string, std::map<int, float>> kSmallerReach = {
    {"Chorus", {{-1, 1e15f}}},        {"Chorus2", {{-1, 1e15f}, {1, 1e15f}}},
    {"TonalDelay", {{-1, 1e15f}}},    {"FilterDelay", {{2, 1e10f}}},
    {"FilterDelaySynced", {{2, 1e10f}}},
};

float reachOf(const std::string& name, int index)
{
    const auto it = kSmallerReach.find(name);
    if (it == kSmallerReach.end() || !it->second.count(index))
        return 1e30f;
    return it->second.at(index);
}

// A value no law carries acts as one it can: not a number as the parameter's default (the
// mix: the share the effect starts with), an infinite value or one past the index's reach
// as that reach with the value's sign. The effect given the value and a twin given its
// stand-in produce the same samples, bit for bit; the effect stores the value it was
// given (not a number aside, which stores the default as its twin does).
TEST_P(EveryDelayHost, ValuesNoLawCarriesActAsTheirStandIns)
{
    const Maker& maker = GetParam();
    const std::vector<int>& own =
        kOwnMeaningForInfinity.count(maker.name) ? kOwnMeaningForInfinity.at(maker.name) : std::vector<int>{};
    TimeBase probe(44100.0f, 120.0);
    std::unique_ptr<QLEffect> first(maker.make(probe.info));
    const int count = first->numParams;
    for (int index = -1; index < count; ++index) {
        const float fallback = index < 0 ? kStartingMix.at(maker.name) : first->getDefaultValue(index);
        const float reach = reachOf(maker.name, index);
        struct Row {
            float bad, standIn;
        } rows[] = {{NAN, fallback}, {INFINITY, reach}, {-INFINITY, -reach}, {1e31f, reach}, {-1e31f, -reach}};
        for (const Row& row : rows) {
            if (!std::isnan(row.bad) && std::find(own.begin(), own.end(), index) != own.end())
                continue;
            std::vector<float> out[2];
            float stored[2] = {0.0f, 0.0f};
            for (int twin = 0; twin < 2; ++twin) {
                TimeBase tb(44100.0f, 120.0);
                usePeriod(tb, kPeriod);
                std::unique_ptr<QLEffect> fx(maker.make(tb.info));
                fx->setdrywet(0.5f);
                fx->prepare();
                applyValue(*fx, index, twin == 0 ? row.bad : row.standIn);
                // What is stored goes through the same guard when it is applied again.
                fx->resetParameter();
                tb.changeTempo(121.0);
                std::vector<float> l = fxtest::noise(2048, 5), r = fxtest::noise(2048, 6);
                for (int at = 0; at < 2048; at += kPeriod) {
                    if (fx->needsClock())
                        fx->clock();
                    fx->blockprocess(l.data() + at, r.data() + at, kPeriod);
                }
                l.insert(l.end(), r.begin(), r.end());
                out[twin] = l;
                stored[twin] = index < 0 ? 0.0f : fx->values[index];
            }
            const std::string what = maker.name + " index " + std::to_string(index) + " value " + std::to_string(row.bad);
            EXPECT_TRUE(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(float)) == 0) << what;
            if (std::isnan(row.bad)) {
                EXPECT_EQ(stored[0], stored[1]) << what;
            } else if (index >= 0) {
                EXPECT_EQ(stored[0], row.bad) << what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Library, EveryDelayHost, ::testing::ValuesIn(delaytest::everyDelay()),
                         delaytest::makerName);

}  // namespace

namespace {

// An effect set up with short delays and fully wet, so that its loop turns many times in
// two seconds, then given one value far outside 0..1.
struct LoopCase {
    const char* name;
    std::function<QLEffect*(QLSystemInfo&)> make;
    int index;  // -1: the mix
    float value;
};

template <class T>
std::function<QLEffect*(QLSystemInfo&)> shortLoop(std::vector<std::pair<int, float>> settings, float mix,
                                                  std::function<T*(QLSystemInfo&)> make)
{
    return [=](QLSystemInfo& info) {
        T* fx = make(info);
        for (const std::pair<int, float>& s : settings)
            fx->setParameter((unsigned int)s.first, s.second);
        fx->setdrywet(mix);
        fx->prepare();
        return fx;
    };
}

// Feedback far past its range (alone, or with a wet level or cross-feed far past theirs)
// keeps every loop bounded: the saturating lines of the sixteenth, pitch and level delays
// within the gains that keep them in their rising range, the plain loops below a gain of 1,
// the tonal comb's wet level times feedback below 1. Full-scale noise for two seconds.
TEST(DelayLoops, FeedbackFarPastItsRangeStaysBounded)
{
    using D16 = QLDelay16;
    const auto d16 = shortLoop<D16>({{0, 0.0f}, {1, 0.0f}}, 1.0f, [](QLSystemInfo& i) { return new D16(1, i, nullptr); });
    const auto pitch = shortLoop<QLPitchDelay>({{1, 0.0f}}, 1.0f,
                                               [](QLSystemInfo& i) { return new QLPitchDelay(1, i, nullptr); });
    const auto dbl = shortLoop<QLDoubleDelay>({{0, 1.0f}, {1, 1.0f}}, 1.0f,
                                              [](QLSystemInfo& i) { return new QLDoubleDelay(1, i, nullptr); });
    const auto level = shortLoop<QLLevelDelay>({{0, 1.0f}}, 1.0f,
                                               [](QLSystemInfo& i) { return new QLLevelDelay(1, i, nullptr); });
    const auto levelCross = shortLoop<QLLevelDelay>({{0, 1.0f}, {1, 20.0f}}, 1.0f,
                                                    [](QLSystemInfo& i) { return new QLLevelDelay(1, i, nullptr); });
    const auto filter = shortLoop<QLFilterDelayTamo>({{0, 1.0f}}, 1.0f,
                                                     [](QLSystemInfo& i) { return new QLFilterDelayTamo(1, i, nullptr); });
    const auto chorus2 = shortLoop<QLChorusTamo2>({}, 1.0f, [](QLSystemInfo& i) { return new QLChorusTamo2(1, i, nullptr); });
    const auto tonalHot = shortLoop<QLTonalDelay>({{0, 0.5f}, {1, 1.0f}, {4, 0.0f}}, 1.0f,
                                                  [](QLSystemInfo& i) { return new QLTonalDelay(1, i); });
    const auto tonalWet2 = shortLoop<QLTonalDelay>({{0, 0.5f}, {1, 1.0f}, {4, 0.0f}}, 2.0f,
                                                   [](QLSystemInfo& i) { return new QLTonalDelay(1, i); });
    const LoopCase cases[] = {
        {"Delay16", d16, 2, 5.0f},          {"Delay16", d16, 2, -1e30f},        {"PitchDelay", pitch, 2, 5.0f},
        {"PitchDelay", pitch, 2, 1e30f},    {"DoubleDelay", dbl, 3, 2.0f},      {"DoubleDelay", dbl, 3, -1e30f},
        {"LevelDelay", level, 2, 5.0f},     {"LevelDelay", level, 1, 20.0f},    {"LevelDelay+diff", levelCross, 2, 4.0f},
        {"FilterDelay", filter, 1, 2.0f},   {"FilterDelay", filter, 1, -1e30f}, {"Chorus2", chorus2, 2, 2.0f},
        {"Chorus2", chorus2, 2, -1e30f},    {"TonalDelay", tonalHot, -1, 2.0f}, {"TonalDelay", tonalWet2, 1, 1e30f},
    };
    for (const LoopCase& c : cases) {
        TimeBase tb(44100.0f, 240.0);
        std::unique_ptr<QLEffect> fx(c.make(tb.info));
        applyValue(*fx, c.index, c.value);
        std::vector<float> l = fxtest::noise(88200, 11), r = fxtest::noise(88200, 12);
        fxtest::run(*fx, l.data(), r.data(), (int)l.size());
        float peak = 0.0f;
        bool finite = true;
        for (size_t i = 0; i < l.size(); ++i) {
            finite = finite && std::isfinite(l[i]) && std::isfinite(r[i]);
            peak = std::fmax(peak, std::fmax(std::fabs(l[i]), std::fabs(r[i])));
        }
        EXPECT_TRUE(finite && peak < 1000.0f) << c.name << " index " << c.index << " value " << c.value << " peak "
                                               << peak;
    }
}

// A ramped value and the target its control tick aimed it at.
struct Ramp {
    double value, target;
};

struct RampCase {
    const char* name;
    std::function<QLEffect*(QLSystemInfo&)> make;
    std::function<std::vector<Ramp>(QLEffect&)> ramps;
};

// An effect whose mix heads from its start for 0.7 at the next tick.
template <class T>
T* headingWet(T* fx)
{
    fx->setdrywet(0.7f);
    return fx;
}

// One clock, then two calls of 12 frames inside the 16-frame control period: the ramps
// take the period's 16 steps in all, across both calls, and hold from there, so every
// ramped value stands where one call of 16 frames leaves it, on its target.
TEST(DelayRamps, TwoCallsInsideOnePeriodStopEveryRampAtItsTarget)
{
    const RampCase cases[] = {
        {"BitCrush2",
         [](QLSystemInfo& i) { return headingWet(new QLBitCrushTamo2(1, i)); },
         [](QLEffect& e) {
             auto& fx = static_cast<QLBitCrushTamo2&>(e);
             return std::vector<Ramp>{{fx.mix, fx.wetGain}, {fx.distAmount, fx.distTarget}};
         }},
        {"Delay16",
         [](QLSystemInfo& i) { return headingWet(new QLDelay16(1, i, nullptr)); },
         [](QLEffect& e) {
             auto& fx = static_cast<QLDelay16&>(e);
             return std::vector<Ramp>{{fx.glideValue[0], fx.mixTarget},
                                      {fx.glideValue[1], fx.delayTimeTargetL},
                                      {fx.glideValue[2], fx.delayTimeTargetR}};
         }},
        {"PitchDelay",
         [](QLSystemInfo& i) { return headingWet(new QLPitchDelay(1, i, nullptr)); },
         [](QLEffect& e) {
             auto& fx = static_cast<QLPitchDelay&>(e);
             return std::vector<Ramp>{{fx.mix, fx.mixTarget}};
         }},
        {"DoubleDelay", [](QLSystemInfo& i) { return new QLDoubleDelay(1, i, nullptr); },
         [](QLEffect& e) {
             auto& fx = static_cast<QLDoubleDelay&>(e);
             return std::vector<Ramp>{{fx.mix, fx.mixTarget}, {fx.delayA, fx.timeA}, {fx.delayB, fx.timeB}};
         }},
        {"LevelDelay",
         [](QLSystemInfo& i) { return headingWet(new QLLevelDelay(1, i, nullptr)); },
         [](QLEffect& e) {
             auto& fx = static_cast<QLLevelDelay&>(e);
             return std::vector<Ramp>{{fx.mix, fx.mixTarget},
                                      {fx.dryLevel, fx.dryLevelTarget},
                                      {fx.delayA, fx.timeA},
                                      {fx.delayB, fx.timeB}};
         }},
        {"TonalDelay",
         [](QLSystemInfo& i) {
             auto* fx = headingWet(new QLTonalDelay(1, i));
             fx->setParameter(4, 0.3f);
             return fx;
         },
         [](QLEffect& e) {
             auto& fx = static_cast<QLTonalDelay&>(e);
             return std::vector<Ramp>{{fx.wetLevel, fx.wetGain}, {fx.dryLevel, fx.dryLevelTarget}};
         }},
        {"Flanger", [](QLSystemInfo& i) { return new QLFlangerTamo(1, i); },
         [](QLEffect& e) {
             auto& fx = static_cast<QLFlangerTamo&>(e);
             return std::vector<Ramp>{
                 {fx.feedCurrent, fx.feedTarget}, {fx.delayL, fx.delayLTarget}, {fx.delayR, fx.delayRTarget}};
         }},
    };
    for (const RampCase& c : cases) {
        TimeBase split, whole;
        std::unique_ptr<QLEffect> a(c.make(split.info)), b(c.make(whole.info));
        std::vector<float> l = fxtest::noise(24, 21), r = fxtest::noise(24, 22), l1 = l, r1 = r;
        const std::vector<Ramp> start = c.ramps(*a);
        a->clock();
        a->blockprocess(l.data(), r.data(), 12);
        a->blockprocess(l.data() + 12, r.data() + 12, 12);
        b->clock();
        b->blockprocess(l1.data(), r1.data(), 16);
        const std::vector<Ramp> got = c.ramps(*a), period = c.ramps(*b);
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].value, period[k].value) << c.name << " ramp " << k;
            EXPECT_NEAR(got[k].value, got[k].target, 1e-5 * std::fmax(1.0, std::fabs(got[k].target)))
                << c.name << " ramp " << k;
            EXPECT_GT(std::fabs(got[k].target - start[k].value), 1e-3) << c.name << " ramp " << k << " stood still";
        }
    }
}

}  // namespace
