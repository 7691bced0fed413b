// Calls longer than one control period right after a parameter step, as hosts hand
// them over: reads and writes stay inside the echo reverbs' lines, every ramp rests on
// its target, and the output keeps its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/guitar/QLChorusX.h"
#include "QLLib/guitar/QLChorusXStereo.h"
#include "QLLib/guitar/QLMetalAmp.h"
#include "QLLib/guitar/QLModelAmpA.h"
#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuardedBuffers.h"

namespace {

using fxtest::TimeBase;

float peakOf(const std::vector<float>& a, const std::vector<float>& b)
{
    float p = 0.0f;
    for (size_t n = 0; n < a.size(); ++n)
        p = std::max(p, std::max(std::fabs(a[n]), std::fabs(b[n])));
    return p;
}

// Every line of an echo reverb's network between rows of NaN.
void guardLines(guitartest::GuardedBuffers& g, RevPelkarEcoNetwork& n)
{
    for (int k = 0; k < 4; ++k) {
        g.guard(n.allpassLinesL[k], n.allpassLengthL);
        g.guard(n.delayLinesL[k], n.delayLengthL);
        g.guard(n.allpassLinesR[k], n.allpassLengthR);
        g.guard(n.delayLinesR[k], n.delayLengthR);
    }
}

// After a step of the room size, calls of 64 to 4096 frames (one clock each) read and
// write only inside the lines, in both echo reverbs.
TEST(LongCalls, EchoReverbsStayInsideTheirLines)
{
    for (bool shot : {false, true})
        for (int frames : {64, 512, 4096})
            for (float room : {1.0f, 0.0f}) {
                SCOPED_TRACE(std::string(shot ? "RevPelkarEcoShot " : "RevPelkarEco ") + std::to_string(frames) +
                             " room " + std::to_string(room));
                TimeBase tb;
                std::unique_ptr<QLEffect> fx(shot ? (QLEffect*)new RevPelkarEcoShot(1, tb.info, nullptr)
                                                  : (QLEffect*)new RevPelkarEco(1, tb.info, nullptr));
                RevPelkarEcoNetwork& net =
                    shot ? static_cast<RevPelkarEcoShot&>(*fx).net : static_cast<RevPelkarEco&>(*fx).net;
                fx->setdrywet(0.5f);
                std::vector<float> l = fxtest::noise(4096, 1), r = fxtest::noise(4096, 2);
                fxtest::run(*fx, l.data(), r.data(), 4096);
                guitartest::GuardedBuffers guarded;
                guardLines(guarded, net);
                fx->setParameter(0, room);
                for (int call = 0; call < 12; ++call) {
                    l = fxtest::noise(frames, 3 + call);
                    r = fxtest::noise(frames, 40 + call);
                    fx->clock();
                    fx->blockprocess(l.data(), r.data(), frames);
                    ASSERT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << call;
                    ASSERT_LT(peakOf(l, r), 8.0f) << call;
                }
                EXPECT_TRUE(guarded.rowsIntact());
            }
}

// A value between where it stood at the clock and where the clock sent it (a little
// rounding allowed).
void expectRampRests(float value, float from, float to, const char* what)
{
    const float lo = std::min(from, to), hi = std::max(from, to);
    const float slack = 1e-5f * std::max(1.0f, std::max(std::fabs(lo), std::fabs(hi)));
    EXPECT_GE(value, lo - slack) << what;
    EXPECT_LE(value, hi + slack) << what;
}

// An amp with every parameter at `from`, then all stepped to the other end and one call
// of `frames`: drive and level rest between where they were and their targets, and the
// output stays below `peak`.
template <class Amp>
void checkAmpRamps(Amp& fx, int frames, float from, float peak)
{
    for (int i = 0; i < fx.numParams; ++i)
        fx.setParameter((unsigned int)i, from);
    std::vector<float> l = fxtest::noise(1024, 5), r(1024);
    fxtest::run(fx, l.data(), r.data(), 1024);
    for (int i = 0; i < fx.numParams; ++i)
        fx.setParameter((unsigned int)i, 1.0f - from);
    const float drive = fx.driveNow, level = fx.levelNow;
    l = fxtest::noise(frames, 6);
    r.assign(frames, 0.0f);
    fx.clock();
    fx.blockprocess(l.data(), r.data(), frames);
    expectRampRests(fx.driveNow, drive, fx.driveTarget, "drive");
    expectRampRests(fx.levelNow, level, fx.levelTarget, "level");
    EXPECT_TRUE(fxtest::allFinite(l));
    EXPECT_LT(peakOf(l, r), peak);
}

// After a step of every parameter and of the mix, one call of many periods: each ramp
// stops at its target and the output keeps the size of a call of one period.
TEST(LongCalls, RampsStopAtTheirTargets)
{
    for (int frames : {64, 4096})
        for (float from : {0.0f, 1.0f}) {
            const float to = 1.0f - from;
            const std::string trace = std::to_string(frames) + " " + std::to_string(from);
            {
                SCOPED_TRACE("QLModelAmpA " + trace);
                TimeBase tb;
                QLModelAmpA fx(1, tb.info, nullptr);
                checkAmpRamps(fx, frames, from, 4.0f);
            }
            {
                SCOPED_TRACE("QLMetalAmp " + trace);
                TimeBase tb;
                QLMetalAmp fx(1, tb.info, nullptr);
                checkAmpRamps(fx, frames, from, 64.0f);
            }
            for (bool stereo : {false, true}) {
                SCOPED_TRACE((stereo ? "QLChorusXStereo " : "QLChorusX ") + trace);
                TimeBase tb;
                std::unique_ptr<QLEffect> fx(stereo ? (QLEffect*)new QLChorusXStereo(1, tb.info, nullptr)
                                                    : (QLEffect*)new QLChorusX(1, tb.info, nullptr));
                for (int i = 0; i < fx->numParams; ++i)
                    fx->setParameter((unsigned int)i, from);
                fx->setdrywet(from);
                std::vector<float> l = fxtest::noise(1024, 5), r = fxtest::noise(1024, 7);
                fxtest::run(*fx, l.data(), r.data(), 1024);
                for (int i = 0; i < fx->numParams; ++i)
                    fx->setParameter((unsigned int)i, to);
                fx->setdrywet(to);
                auto* mono = dynamic_cast<QLChorusX*>(fx.get());
                auto* wide = dynamic_cast<QLChorusXStereo*>(fx.get());
                float* lengths = mono ? mono->tapLengths : wide->tapLengths;
                float* targets = mono ? mono->tapTargets : wide->tapTargets;
                float& mix = mono ? mono->dryWetLevel : wide->dryWetLevel;
                const float mixBefore = mix;
                const float stereoBefore = mono ? mono->stereoLevel : 0.0f;
                l = fxtest::noise(frames, 6);
                r = fxtest::noise(frames, 8);
                const std::vector<float> lengthsBefore(lengths, lengths + 4);
                fx->clock();
                fx->blockprocess(l.data(), r.data(), frames);
                expectRampRests(mix, mixBefore, to, "mix");
                if (mono) {
                    expectRampRests(mono->stereoLevel, stereoBefore, to, "width");
                }
                for (int k = 0; k < 4; ++k)
                    expectRampRests(lengths[k], lengthsBefore[k], targets[k], "tap");
                EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r));
                EXPECT_LT(peakOf(l, r), 8.0f);
            }
        }
}

// RevPelkarEco's mix ramps with the offsets, for the control period only: after a step
// of the mix, one clock and a call of 4096 frames, it rests exactly on its target.
TEST(LongCalls, EchoReverbMixEndsAtItsTarget)
{
    for (float to : {1.0f, 0.25f}) {
        SCOPED_TRACE(to);
        TimeBase tb;
        std::unique_ptr<RevPelkarEco> fx(new RevPelkarEco(1, tb.info, nullptr));
        fx->setdrywet(0.5f);
        std::vector<float> l = fxtest::noise(1024, 1), r = fxtest::noise(1024, 2);
        fxtest::run(*fx, l.data(), r.data(), 1024);
        fx->setdrywet(to);
        fx->clock();
        l = fxtest::noise(4096, 3);
        r = fxtest::noise(4096, 4);
        fx->blockprocess(l.data(), r.data(), 4096);
        EXPECT_NEAR(fx->mixPosition, (double)to, 1e-9);
        EXPECT_LT(peakOf(l, r), 8.0f);
    }
}

// One ramped value and where its ramp must end.
struct RampEnd {
    const char* what;
    float value, target;
};

// A control period of 16 frames handed over in two calls of 12 after one clock: the
// second call ramps only the 4 frames left of the period, so every ramp ends on its
// target (with the count restarted at each call it would run 24 steps, half a ramp
// past it).
TEST(LongCalls, RampsCountTheirPeriodAcrossCalls)
{
    struct Case {
        const char* name;
        std::function<QLEffect*(QLSystemInfo&)> make;
        std::function<std::vector<RampEnd>(QLEffect&)> ramps;
    };
    const auto amp = [](auto& a) {
        return std::vector<RampEnd>{{"drive", a.driveNow, a.driveTarget}, {"level", a.levelNow, a.levelTarget}};
    };
    const auto taps = [](std::vector<RampEnd> v, const float* lengths, const float* targets) {
        for (int k = 0; k < 4; ++k)
            v.push_back({"tap", lengths[k], targets[k]});
        return v;
    };
    const auto net = [](std::vector<RampEnd> v, const RevPelkarEcoNetwork& n) {
        for (int k = 0; k < 4; ++k) {
            v.push_back({"delay L", n.delayReadOffsetL[k], n.delayReadTargetL[k]});
            v.push_back({"all-pass L", n.allpassReadOffsetL[k], n.allpassReadTargetL[k]});
            v.push_back({"delay R", n.delayReadOffsetR[k], n.delayReadTargetR[k]});
            v.push_back({"all-pass R", n.allpassReadOffsetR[k], n.allpassReadTargetR[k]});
        }
        return v;
    };
    const Case cases[] = {
        {"QLModelAmpA", [](QLSystemInfo& i) -> QLEffect* { return new QLModelAmpA(1, i, nullptr); },
         [&](QLEffect& e) { return amp(static_cast<QLModelAmpA&>(e)); }},
        {"QLMetalAmp", [](QLSystemInfo& i) -> QLEffect* { return new QLMetalAmp(1, i, nullptr); },
         [&](QLEffect& e) { return amp(static_cast<QLMetalAmp&>(e)); }},
        {"QLChorusX", [](QLSystemInfo& i) -> QLEffect* { return new QLChorusX(1, i, nullptr); },
         [&](QLEffect& e) {
             auto& c = static_cast<QLChorusX&>(e);
             return taps({{"mix", c.dryWetLevel, c.dryWetTarget}, {"width", c.stereoLevel, c.stereoTarget}},
                         c.tapLengths, c.tapTargets);
         }},
        {"QLChorusXStereo", [](QLSystemInfo& i) -> QLEffect* { return new QLChorusXStereo(1, i, nullptr); },
         [&](QLEffect& e) {
             auto& c = static_cast<QLChorusXStereo&>(e);
             return taps({{"mix", c.dryWetLevel, c.dryWetTarget}}, c.tapLengths, c.tapTargets);
         }},
        {"RevPelkarEco", [](QLSystemInfo& i) -> QLEffect* { return new RevPelkarEco(1, i, nullptr); },
         [&](QLEffect& e) {
             auto& c = static_cast<RevPelkarEco&>(e);
             return net({{"mix", (float)c.mixPosition, (float)c.mixTarget}}, c.net);
         }},
        {"RevPelkarEcoShot", [](QLSystemInfo& i) -> QLEffect* { return new RevPelkarEcoShot(1, i, nullptr); },
         [&](QLEffect& e) { return net({}, static_cast<RevPelkarEcoShot&>(e).net); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeBase tb;
        ASSERT_EQ(tb.info.controlPeriodInt, 16);
        std::unique_ptr<QLEffect> fx(c.make(tb.info));
        for (int i = 0; i < fx->numParams; ++i)
            fx->setParameter((unsigned int)i, 0.2f);
        fx->setdrywet(0.2f);
        std::vector<float> l = fxtest::noise(4096, 5), r = fxtest::noise(4096, 6);
        fxtest::run(*fx, l.data(), r.data(), 4096);
        // Every parameter and the mix step; a room that starts to glide moves the lines.
        for (int i = 0; i < fx->numParams; ++i)
            fx->setParameter((unsigned int)i, 0.9f);
        fx->setdrywet(0.9f);
        fx->clock();
        const std::vector<RampEnd> before = c.ramps(*fx);
        l = fxtest::noise(24, 7);
        r = fxtest::noise(24, 8);
        fx->blockprocess(l.data(), r.data(), 12);
        fx->blockprocess(l.data() + 12, r.data() + 12, 12);
        const std::vector<RampEnd> after = c.ramps(*fx);
        int moved = 0;
        for (size_t k = 0; k < after.size(); ++k) {
            const RampEnd& e = after[k];
            const float slack = 1e-5f * std::max(1.0f, std::fabs(e.target));
            EXPECT_NEAR(e.value, e.target, slack) << e.what << " " << k;
            moved += std::fabs(before[k].value - e.target) > 100.0f * slack;
        }
        EXPECT_GT(moved, 0);  // the step did set ramps going
    }
}

}  // namespace
