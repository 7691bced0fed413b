// Every delay and Tamo effect under the two ways a host strays from the tidy case:
// calls longer than one control period (a host block of 512 frames after a single
// clock(), where a per-sample ramp must stop at its target instead of running on),
// and hostile automation values (not a number, infinities, values far outside 0..1)
// on every parameter and on the dry/wet mix, which must neither break the output
// while they are set nor leave the effect broken once a sane value returns.
#include <gtest/gtest.h>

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
// as this code gives it: a change of any ramp's arithmetic shows here.
const std::map<std::string, uint64_t> kOnePeriodHashes = {
    {"Delay16", 17724581606752286018ull},     {"PitchDelay", 3882275564034260843ull},
    {"DoubleDelay", 1726824433966419932ull},  {"LevelDelay", 13715130227647311912ull},
    {"TonalDelay", 17223743482482434987ull},  {"ReverseDelay", 17075974207729440408ull},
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

// Noise through the effect in one-period calls; false if any output is not finite or
// runs away (a feedback gain past 1 passes 64 within these frames). `loud` receives
// the mean square of the last 1024 frames.
bool periods(QLEffect& fx, int frames, uint32_t seed, double* loud = nullptr)
{
    std::vector<float> l = fxtest::noise((size_t)frames, seed), r = fxtest::noise((size_t)frames, seed + 7);
    for (int at = 0; at < frames; at += kPeriod) {
        if (fx.needsClock())
            fx.clock();
        fx.blockprocess(l.data() + at, r.data() + at, kPeriod);
    }
    bool sane = true;
    for (size_t i = 0; i < l.size(); ++i)
        sane = sane && std::fabs(l[i]) < 64.0f && std::fabs(r[i]) < 64.0f;
    if (loud) {
        double sum = 0.0;
        for (int i = frames - 1024; i < frames; ++i)
            sum += (double)l[(size_t)i] * l[(size_t)i] + (double)r[(size_t)i] * r[(size_t)i];
        *loud = sum / 2048.0;
    }
    return sane;
}

// Every parameter index and the dry/wet mix (index -1) at each hostile value: the
// output stays finite while the value is set, and once the value before returns the
// effect still sounds (every value and the mix at a half, so the dry part passes even
// while the lines refill).
TEST_P(EveryDelayHost, HostileValuesNeitherBreakTheOutputNorLeaveItBroken)
{
    const Maker& maker = GetParam();
    const float hostile[] = {std::nanf(""), INFINITY, -INFINITY, -1.0f, 2.0f, 1e30f};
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
            if (index < 0)
                fx->setdrywet(bad);
            else
                fx->setParameter((unsigned int)index, bad);
            if (!periods(*fx, 4096, 2))
                broken.push_back(what + ": not finite or running away while set");
            if (index < 0)
                fx->setdrywet(before);
            else
                fx->setParameter((unsigned int)index, before);
            double loud = 0.0;
            if (!periods(*fx, 4096, 3, &loud))
                broken.push_back(what + ": not finite or running away after");
            else if (!(loud > 1e-3))
                broken.push_back(what + ": silent after (" + std::to_string(loud) + ")");
        }
    std::string all;
    for (const std::string& b : broken)
        all += "\n  " + b;
    EXPECT_TRUE(broken.empty()) << maker.name << all;
}

INSTANTIATE_TEST_SUITE_P(Library, EveryDelayHost, ::testing::ValuesIn(delaytest::everyDelay()),
                         delaytest::makerName);

}  // namespace
