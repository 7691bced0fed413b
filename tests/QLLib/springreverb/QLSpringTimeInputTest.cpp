// The spring reverb under whatever input samples a host hands in: bursts of not a number,
// infinities and loud finite passages leave no state that is not finite past the block
// they arrive in, hand out no such sample, and once the input is ordinary again it plays
// as a twin that never got them; silence after a signal leaves no state or output
// subnormal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/effects/RecoverySubjects.h"

namespace {

using fxtest::TimeBase;

// Every float of the reverb's memory: the four lines, the dispersion sections and the
// scalar states the samples pass through.
template <class Check>
bool everyState(const QLSpringTime& fx, Check check)
{
    for (const QLResetBuffer* b : {&fx.delay1Buffer, &fx.delay2Buffer, &fx.delay3Buffer, &fx.delay4Buffer})
        for (int i = 0; i < fx.delay1Length; ++i)
            if (!check(b->data[i]))
                return false;
    for (const QLSpringLanes& s : fx.dispersionStates)
        for (int lane = 0; lane < 4; ++lane)
            if (!check(s[lane]))
                return false;
    for (float x : {fx.allpass1Out, fx.allpass2Out, fx.allpass3Out, fx.delay1Out, fx.delay2Out, fx.delay3Out,
                    fx.delay4Out, fx.delay1Lag1, fx.delay1Lag2, fx.delay2Lag1, fx.delay2Lag2, fx.delay3Lag1,
                    fx.delay3Lag2, fx.loCutLowpass, fx.loCutOut, fx.wetLowpass, fx.feedbackLowpass, fx.lastOutput})
        if (!check(x))
            return false;
    return true;
}

fxtest::Subject springSubject()
{
    fxtest::RecoveryPlan plan;
    plan.warm = 4096;
    plan.hold = 2048;
    // A burst of 1000 rings as the loop's law gives (up to three seconds to fall by 60 dB)
    // before the twin's samples stand out of it again.
    plan.settle = 10 * 44100;
    plan.judged = 4096;
    // A burst moves nothing the reverb keeps but its loop's content: once it has rung out,
    // the twin's very samples.
    plan.sameSamples = true;
    return {"QLSpringTime", -1000, [](QLSystemInfo& i) { return new QLSpringTime(1, i, nullptr); }, plan, true};
}

TEST(QLSpringTimeInput, BurstsAtSeededSettingsComeBackAsTheTwin)
{
    EXPECT_TRUE(fxtest::burstsRecover(springSubject(), 4));
}

// An input sample that is not finite plays as silence would: the reverb rings on, sample
// for sample as a twin given zeros in its place, rather than starting again from silence;
// at a mix of 0 (the dry input alone) too, and in calls of odd lengths, short and long.
TEST(QLSpringTimeInput, AnInputSampleThatIsNotFinitePlaysAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Burst {
        float value;
        int at, length;
        float mix;
        int period;  // frames per call (a clock() each)
    } const bursts[] = {{nan, 4101, 1, 0.6f, 16},   {inf, 4096, 3, 0.6f, 16}, {-inf, 4099, 20, 0.6f, 16},
                        {nan, 4111, 600, 0.6f, 16}, {nan, 4101, 1, 0.0f, 16}, {-inf, 4099, 20, 0.0f, 7},
                        {inf, 4096, 3, 0.0f, 4099}, {nan, 4111, 600, 0.0f, 1}};
    for (const Burst& b : bursts) {
        SCOPED_TRACE(std::to_string(b.length) + " samples of " + std::to_string(b.value) + " at " +
                     std::to_string(b.at) + ", mix " + std::to_string(b.mix) + ", " + std::to_string(b.period) +
                     "-frame calls");
        TimeBase ta, tb;
        auto fx = std::make_unique<QLSpringTime>(1, ta.info, nullptr);
        auto twin = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
        for (QLSpringTime* e : {fx.get(), twin.get()}) {
            e->setParameter(0, 0.7f);
            e->setdrywet(b.mix);
        }
        const int total = 3 * 4096;
        std::vector<float> l = fxtest::noise((size_t)total, 11), r((size_t)total, 0.0f);
        std::vector<float> tl = l, tr = r;
        for (int i = b.at; i < b.at + b.length; ++i) {
            l[(size_t)i] = b.value;
            tl[(size_t)i] = 0.0f;
        }
        fxtest::run(*fx, l.data(), r.data(), total, false, b.period);
        fxtest::run(*twin, tl.data(), tr.data(), total, false, b.period);
        EXPECT_EQ(l, tl);
        EXPECT_EQ(r, tr);
    }
}

// Without its lines (an allocation that failed) the reverb passes both channels by: a sample
// that is no number leaves as silence, every other as it came.
TEST(QLSpringTimeInput, WithoutItsLinesItPassesTheInputBy)
{
    TimeBase tb;
    auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
    fx->setdrywet(0.5f);
    fx->status = QLEffect::kStatusAllocFailed;
    const int frames = 1024;
    std::vector<float> l = fxtest::noise(frames, 5), r = fxtest::noise(frames, 6);
    for (int at = 3; at < frames - 1; at += 37) {
        l[(size_t)at] = std::numeric_limits<float>::quiet_NaN();
        r[(size_t)at + 1] = -std::numeric_limits<float>::infinity();
    }
    std::vector<float> expectL = l, expectR = r;
    for (std::vector<float>* v : {&expectL, &expectR})
        for (float& x : *v)
            x = std::isfinite(x) ? x : 0.0f;
    fxtest::run(*fx, l.data(), r.data(), frames);
    EXPECT_EQ(l, expectL);
    EXPECT_EQ(r, expectR);
}

// A bad passage within ordinary noise, handed over in blocks of 16 frames and now and then 7
// (both paths of the block processing): after every block no state holds anything that is
// not finite, and no sample handed out is. Single samples that are not finite, and long
// passages near the float range, which overflow in the lines a while after they start (or
// in the output).
TEST(QLSpringTimeInput, NoStateOutlivesTheBlockOfABadSample)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Passage {
        float value;
        int length;
        bool scaledNoise;  // the value times the noise, else the value alone
    } const passages[] = {
        {std::numeric_limits<float>::quiet_NaN(), 1, false},
        {inf, 3, false},
        {-inf, 20, false},
        {FLT_MAX, 4000, false},
        {3e38f, 4000, true},
        {1e38f, 4000, true},  // overflows in the output too
    };
    constexpr int kWarm = 4096 + 5, kAfter = 2048;
    for (const Passage& p : passages) {
        SCOPED_TRACE(std::to_string(p.length) + " samples of " + std::to_string(p.value) +
                     (p.scaledNoise ? " times noise" : ""));
        TimeBase tb;
        auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
        fx->setdrywet(0.5f);
        const int total = kWarm + p.length + kAfter;
        std::vector<float> l = fxtest::noise((size_t)total, 7), r((size_t)total, 0.0f);
        for (int i = kWarm; i < kWarm + p.length; ++i)
            l[(size_t)i] = p.scaledNoise ? p.value * l[(size_t)i] : p.value;
        int bad = 0;
        for (int at = 0, k = 0; at < total; ++k) {
            const int n = std::min(k % 4 == 3 ? 7 : 16, total - at);
            fx->clock();
            fx->blockprocess(l.data() + at, r.data() + at, n);
            at += n;
            if (at > kWarm && !everyState(*fx, [](float v) { return std::isfinite(v); }))
                ++bad;
        }
        EXPECT_EQ(bad, 0) << "blocks after which a state was not finite";
        EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r));
    }
}

// After a second of quiet noise (at 1e-15, so that its tail reaches the subnormal range
// within seconds), twelve of silence: at short decays, the cuts at both ends of their range
// and the mix at both ends, nothing the reverb keeps or hands out is subnormal.
TEST(QLSpringTimeInput, SilenceAfterASignalLeavesNothingSubnormal)
{
    struct Values {
        float decayLenLoHi[4], mix;
    } const rows[] = {
        {{0.0f, 0.0f, 0.8999f, 0.9099f}, 0.5f},
        {{0.0f, 1.0f, 0.0f, 0.0f}, 1.0f},
        {{0.0f, 0.5f, 1.0f, 1.0f}, 0.0f},
        {{0.2f, 0.2f, 0.0f, 1.0f}, 1.0f},
    };
    const auto normalOrZero = [](float v) { return v == 0.0f || std::fabs(v) >= FLT_MIN; };
    for (const Values& v : rows) {
        SCOPED_TRACE("decay " + std::to_string(v.decayLenLoHi[0]) + " len " + std::to_string(v.decayLenLoHi[1]) +
                     " cuts " + std::to_string(v.decayLenLoHi[2]) + "/" + std::to_string(v.decayLenLoHi[3]) +
                     " mix " + std::to_string(v.mix));
        TimeBase tb;
        auto fx = std::make_unique<QLSpringTime>(1, tb.info, nullptr);
        for (unsigned int i = 0; i < 4; ++i)
            fx->setParameter(i, v.decayLenLoHi[i]);
        fx->setdrywet(v.mix);
        std::vector<float> l = fxtest::noise(44100, 9), r(44100, 0.0f);
        for (float& x : l)
            x *= 1e-15f;
        fxtest::run(*fx, l.data(), r.data(), 44100);
        bool outputNormal = true;
        for (int second = 0; second < 12; ++second) {
            l.assign(44100, 0.0f);
            r.assign(44100, 0.0f);
            fxtest::run(*fx, l.data(), r.data(), 44100);
            for (size_t i = 0; i < l.size(); ++i)
                outputNormal = outputNormal && normalOrZero(l[i]) && normalOrZero(r[i]);
        }
        EXPECT_TRUE(outputNormal);
        EXPECT_TRUE(everyState(*fx, normalOrZero));
    }
}

}  // namespace
