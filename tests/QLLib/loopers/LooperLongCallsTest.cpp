// The tape stop and the vinyl move their per-sample ramps (mix, level, de-click, depth,
// exponent) over the frames of one control period after each clock(), counted across
// calls: a host call longer than a period leaves every ramp where the period took it
// (not running on without bound), and two calls that share one period together take
// exactly one period of steps. A level that is not finite starts again at the next clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::TimeBase;

// A ramp as the clock left it: where it stood and its per-sample step.
struct RampState {
    const char* name;
    float* value;
    float from, step;
};

RampState rampOf(const char* name, float& value, float step)
{
    return {name, &value, value, step};
}

// Every ramp rests where one control period of steps takes it (a little rounding
// allowed), neither short of it nor beyond it.
void expectOnePeriod(const std::vector<RampState>& ramps, int period)
{
    for (const RampState& r : ramps) {
        const float to = r.from + (float)period * r.step;
        const float lo = std::min(r.from, to), hi = std::max(r.from, to);
        const float slack = 1e-5f * std::max(1.0f, std::max(std::fabs(lo), std::fabs(hi)));
        EXPECT_GE(*r.value, lo - slack) << r.name;
        EXPECT_LE(*r.value, hi + slack) << r.name;
    }
}

float peakAbs(const std::vector<float>& a, const std::vector<float>& b)
{
    float p = 0.0f;
    for (size_t n = 0; n < a.size(); ++n)
        p = std::max(p, std::max(std::fabs(a[n]), std::fabs(b[n])));
    return p;
}

// The vinyl after a step of the mix, "size" and "slope", right after a clock.
std::vector<RampState> vinylRamps(QLVinyl& fx)
{
    return {rampOf("mix", fx.wetLevel, fx.wetStep), rampOf("exponent", fx.exponent, fx.exponentStep),
            rampOf("depth", fx.depth, fx.depthStep)};
}

std::vector<RampState> tapeRamps(QLTapeFingerX& fx)
{
    return {rampOf("mix", fx.wetLevel, fx.wetStep), rampOf("de-click", fx.holdFade, fx.holdFadeStep),
            rampOf("level", fx.stopLevel, fx.stopLevelStep)};
}

// 120 calls of `frames` with one clock each, the effect's `change` after the 41st: every
// call's output stays finite and below `peak`, and its ramps end where one period of
// steps took them.
template <class Fx>
void runLongCalls(Fx& fx, int frames, std::vector<RampState> (*ramps)(Fx&), float peak, void (*change)(Fx&))
{
    const int period = fx.systemInfo->controlPeriodInt;
    for (int call = 0; call < 120; ++call) {
        std::vector<float> l = fxtest::noise((size_t)frames, 3 + call), r = fxtest::noise((size_t)frames, 300 + call);
        fx.clock();
        const std::vector<RampState> before = ramps(fx);
        fx.blockprocess(l.data(), r.data(), frames);
        ASSERT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << fx.effectName << " call " << call;
        ASSERT_LT(peakAbs(l, r), peak) << fx.effectName << " call " << call;
        expectOnePeriod(before, period);
        if (call == 40)
            change(fx);
    }
}

// Calls of 64 and 4096 frames with one clock each, after steps of the mix and the
// parameters: the output stays finite and its size, and one long call leaves every
// ramp where one period of steps took it.
TEST(LooperLongCalls, RampsStopAfterOnePeriod)
{
    for (int frames : {64, 4096}) {
        SCOPED_TRACE(frames);
        {
            TimeBase tb;
            QLVinyl fx(1, tb.info, nullptr);
            fx.setParameter(1, 0.3f);
            fx.setParameter(2, 0.2f);
            fx.setdrywet(1.0f);
            runLongCalls<QLVinyl>(fx, frames, vinylRamps, 4.0f, [](QLVinyl& v) {
                v.setdrywet(0.2f);
                v.setParameter(1, 1.0f);
                v.setParameter(2, 0.9f);
            });
        }
        {
            TimeBase tb;
            QLTapeFingerX fx(1, tb.info, nullptr);
            fx.setParameter(0, 1.0f);  // a stop of a bar
            fx.setdrywet(1.0f);
            fx.setParameter(2, 1.0f);
            runLongCalls<QLTapeFingerX>(fx, frames, tapeRamps, 8.0f, [](QLTapeFingerX& t) {
                t.setdrywet(0.3f);
                t.setParameter(2, 0.5f);  // a new stop, de-clicked from the last output
            });
        }
    }
}

// One clock, then 12 and 12 frames of a 16-frame period: every ramp (each moving, so
// that the check bites) rests where the period takes it, after the two calls together.
template <class Fx>
void runTwoCallsOfOnePeriod(Fx& fx, std::vector<RampState> (*ramps)(Fx&))
{
    const int first = 12, second = 12;
    ASSERT_EQ(fx.systemInfo->controlPeriodInt, 16);
    std::vector<float> l = fxtest::noise(first + second, 1), r = fxtest::noise(first + second, 2);
    fx.clock();
    const std::vector<RampState> before = ramps(fx);
    for (const RampState& ramp : before)
        ASSERT_NE(ramp.step, 0.0f) << ramp.name;
    fx.blockprocess(l.data(), r.data(), first);
    fx.blockprocess(l.data() + first, r.data() + first, second);
    expectOnePeriod(before, 16);
    EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r));
}

TEST(LooperLongCalls, TwoCallsShareOnePeriod)
{
    {
        TimeBase tb;
        QLVinyl fx(1, tb.info, nullptr);
        fx.setParameter(1, 0.5f);
        fx.setParameter(2, 0.2f);
        fx.setdrywet(1.0f);
        runTwoCallsOfOnePeriod<QLVinyl>(fx, vinylRamps);
    }
    {
        // A stop of 80 samples (five ticks): at its fourth tick the level falls, the
        // de-click of the stop's start still runs, and the mix moves.
        TimeBase tb(44100.0f, 690.0);
        QLTapeFingerX fx(1, tb.info, nullptr);
        fx.setdrywet(1.0f);
        fx.setParameter(2, 1.0f);
        std::vector<float> warm = fxtest::noise(48, 3), w2 = warm;
        fxtest::run(fx, warm.data(), w2.data(), 48);
        fx.setdrywet(0.5f);
        runTwoCallsOfOnePeriod<QLTapeFingerX>(fx, tapeRamps);
    }
}

// Noise through the effect in control periods; true when every output sample is finite.
bool noiseStaysFinite(QLEffect& fx, int frames, uint32_t seed)
{
    std::vector<float> l = fxtest::noise((size_t)frames, seed), r = fxtest::noise((size_t)frames, seed + 1);
    fxtest::run(fx, l.data(), r.data(), frames);
    return fxtest::allFinite(l) && fxtest::allFinite(r);
}

// A level of the tape or the vinyl that is not finite (written by anything) starts again
// at the next clock instead of staying so.
TEST(LooperLongCalls, NonFiniteLevelsStartAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TimeBase tb;
    QLTapeFingerX tape(1, tb.info, nullptr);
    tape.setParameter(0, 1.0f);
    tape.setdrywet(1.0f);
    tape.setParameter(2, 1.0f);
    ASSERT_TRUE(noiseStaysFinite(tape, 1024, 1));
    tape.wetLevel = nan;
    tape.holdFade = nan;
    tape.stopLevel = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(noiseStaysFinite(tape, 1024, 2));
    EXPECT_EQ(tape.wetLevel, 1.0f);
    EXPECT_TRUE(std::isfinite(tape.holdFade) && std::isfinite(tape.stopLevel));

    QLVinyl vinyl(1, tb.info, nullptr);
    vinyl.setdrywet(1.0f);
    ASSERT_TRUE(noiseStaysFinite(vinyl, 1024, 3));
    vinyl.wetLevel = nan;
    vinyl.exponent = nan;
    vinyl.depth = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(noiseStaysFinite(vinyl, 1024, 4));
    EXPECT_EQ(vinyl.wetLevel, vinyl.wetGain);
    EXPECT_EQ(vinyl.exponent, vinyl.exponentTarget);
    EXPECT_EQ(vinyl.depth, vinyl.depthTarget);
}

}  // namespace
