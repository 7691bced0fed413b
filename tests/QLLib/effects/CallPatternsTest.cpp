// The call-pattern judge itself: a small gain whose ramp runs on past its target in a long
// call, or whose every value change kicks its output up, must fail it; the same gain that
// holds its ramp passes, and a kick just inside the bound passes too. A gain that goes
// wrong only under one part of the calling contract (a clock once a period, a rate, a flip
// every few periods, slow growth, a sample that is no number) fails the contract's plan.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/QLLib/effects/CallPatterns.h"

namespace callpatterntest {

enum class Fault {
    None,
    RampRunsOn,   // the ramp's step runs on for the whole call, past its target
    Kick,         // the first sample after each change while running is `kick` times half scale
    Pump,         // each value change adds a little to a state that never decays
};

// A gain ramped to its value over 16 samples, the step taken anew at each call (as a
// control tick would), fully wet.
class RampedGain : public QLEffect {
public:
    RampedGain(QLSystemInfo& info, Fault f, float k) : QLEffect(9002, 1, info, nullptr), fault(f), kick(k)
    {
        values[0] = 0.5f;
    }

    void setParameter(unsigned int index, float value) override
    {
        storeValue(index, value);
        changed = running;
        if (fault == Fault::Pump)
            pumped = pumped * 1.02f + 0.001f;
    }

    void blockprocess(float* l, float* r, int frames) override
    {
        const float step = (values[0] - gain) / 16.0f;
        for (int i = 0; i < frames; ++i) {
            if (i < 16 || fault == Fault::RampRunsOn)
                gain += step;
            const float g = gain + pumped;
            l[i] *= g;
            r[i] *= g;
        }
        if (changed && fault == Fault::Kick)
            l[0] = kick * 0.5f;
        changed = false;
        running = true;
    }

private:
    Fault fault;
    float kick;
    float gain = 0.0f, pumped = 0.0f;
    bool changed = false, running = false;
};

struct Row {
    const char* name;
    Fault fault;
    float kick;
    bool passes;
};

TEST(CallPatternJudge, SeesARampRunningOnOrAKickPastTheBoundAndPassesTheRest)
{
    // The held peak is just below 0.5 (gain 1 on half-scale noise): the bound is about
    // 4 x 0.5 + 0.05, so a kick to 2.0 stays inside and one to 2.15 is past it.
    const Row rows[] = {
        {"clean", Fault::None, 1.0f, true},
        {"ramp runs on in long calls", Fault::RampRunsOn, 1.0f, false},
        {"kick of 4 at each change (inside)", Fault::Kick, 4.0f, true},
        {"kick of 4.3 at each change (past)", Fault::Kick, 4.3f, false},
        {"each change pumps a state", Fault::Pump, 1.0f, false},
    };
    for (const Row& row : rows) {
        fxtest::Subject s{"RampedGain", -1000,
                          [&row](QLSystemInfo& info) { return (QLEffect*)new RampedGain(info, row.fault, row.kick); },
                          {}, false};
        fxtest::CallPatternPlan plan;
        plan.lengths = {1, 16, 4096};
        plan.frames = 8192;
        const ::testing::AssertionResult r = fxtest::staysBoundedUnderCallPatterns(s, plan);
        EXPECT_EQ((bool)r, row.passes) << row.name << ": " << r.message();
    }
}

// A clocked gain that goes wrong only under one part of the contract.
enum class Contract {
    None,
    NaNAfterChange,    // the first sample after a value change is no number
    UnclockedChange,   // a sample run between a value change and the next clock() pumps a state
    LowRate,           // each change pumps a state, at rates below 30 kHz only
    HighRate,          // each change pumps a state, at rates above 90 kHz only
    RateKick,          // the level falls with the rate; above 90 kHz a change kicks 6 times it
    SparseChanges,     // each change that comes 40 to 56 frames after the last pumps a state
    Grows,             // from the first change on, the gain grows `factor` times a second
    Swings,            // from the first change on, the gain is `factor` in even seconds, 1 in odd ones
};

class ClockedGain : public QLEffect {
public:
    ClockedGain(QLSystemInfo& info, Contract f, double factor)
        : QLEffect(9003, 1, info, nullptr), fault(f),
          perSample((float)std::pow(factor, 1.0 / (double)info.sampleRate)), lowRate(info.sampleRate < 30000.0f),
          highRate(info.sampleRate > 90000.0f), gain(f == Contract::RateKick ? 44100.0f / info.sampleRate : 1.0f),
          second((int)info.sampleRate), swing((float)factor)
    {
        values[0] = 0.5f;
    }

    bool needsClock() const override { return true; }
    void clock() override { unclocked = false; }

    void setParameter(unsigned int index, float value) override
    {
        storeValue(index, value);
        if (!running)
            return;
        changed = true;
        unclocked = true;
        growing = growing || fault == Contract::Grows || fault == Contract::Swings;
        if ((fault == Contract::LowRate && lowRate) || (fault == Contract::HighRate && highRate) ||
            (fault == Contract::SparseChanges && sinceChange >= 40 && sinceChange <= 56))
            pumped = pumped * 1.05f + 0.001f;
        sinceChange = 0;
    }

    void blockprocess(float* l, float* r, int frames) override
    {
        for (int i = 0; i < frames; ++i) {
            if (fault == Contract::UnclockedChange && unclocked)
                pumped = pumped * 1.01f + 0.0001f;
            if (growing && fault == Contract::Grows)
                gain *= perSample;
            if (growing && fault == Contract::Swings)
                gain = (framesRun + i) / second % 2 == 0 ? swing : 1.0f;
            const float g = gain + pumped;
            l[i] *= g;
            r[i] *= g;
        }
        if (changed && fault == Contract::NaNAfterChange)
            r[0] = std::nanf("");
        if (changed && fault == Contract::RateKick && highRate && frames > 0)
            l[0] = 6.0f * 0.5f * gain;
        changed = false;
        running = true;
        sinceChange += frames;
        framesRun += frames;
    }

private:
    Contract fault;
    float perSample;
    bool lowRate, highRate;
    float gain, pumped = 0.0f;
    int second;
    float swing;
    int sinceChange = 0, framesRun = 0;
    bool changed = false, unclocked = false, growing = false, running = false;
};

TEST(CallPatternJudge, DrivesEveryPartOfTheCallingContract)
{
    using fxtest::CallPatternPlan;
    using fxtest::Clocking;
    // The plans: the representative one of every build, with a clock on every call only,
    // at every rate and flip interval, and two-second runs of 1-frame calls (16384 frames
    // otherwise).
    CallPatternPlan representative;
    representative.lengths = {1, 7, 16, 4096};
    CallPatternPlan clockEachCall = representative;
    clockEachCall.clockings = {Clocking::EveryCall};
    CallPatternPlan whole = fxtest::wholeContract(representative);
    CallPatternPlan growth = representative;
    growth.lengths = {1};
    growth.everyPeriods = {};
    growth.everyCalls = {1};
    growth.frames = 2 * 44100;
    CallPatternPlan growth3 = growth;
    growth3.frames = 3 * 44100;
    CallPatternPlan at96 = representative, at48 = representative;
    at96.rates = {96000.0f};
    at48.rates = {48000.0f};
    struct Row {
        const char* name;
        Contract fault;
        double factor;
        CallPatternPlan plan;
        bool passes;
    } const rows[] = {
        {"clean", Contract::None, 1.0, whole, true},
        {"a sample that is no number after a change", Contract::NaNAfterChange, 1.0, representative, false},
        {"a change pumps until the next clock", Contract::UnclockedChange, 1.0, representative, false},
        {"... unseen with a clock on every call", Contract::UnclockedChange, 1.0, clockEachCall, true},
        {"a change pumps at low rates", Contract::LowRate, 1.0, whole, false},
        {"... unseen at 44.1 kHz", Contract::LowRate, 1.0, representative, true},
        // The whole contract and its slow growth reach 96 kHz.
        {"a change pumps above 90 kHz", Contract::HighRate, 1.0, whole, false},
        {"... in the runs for slow growth too", Contract::HighRate, 1.0, fxtest::growthContract(representative), false},
        {"... unseen at 44.1 kHz", Contract::HighRate, 1.0, representative, true},
        // Held at 96 kHz the gain plays at 0.46, about 0.23 on half-scale noise: a kick of
        // 1.38 passes 4 x 0.23 + 0.05, though not the bound of the level held at 44.1 kHz.
        {"a kick of 6 times the held level at 96 kHz", Contract::RateKick, 1.0, at96, false},
        {"... unseen at 48 kHz", Contract::RateKick, 1.0, at48, true},
        {"a change 40 to 56 frames after the last pumps", Contract::SparseChanges, 1.0, whole, false},
        {"... unseen with flips every 1 or 5 periods", Contract::SparseChanges, 1.0, representative, true},
        // Half-scale noise peaks near 0.5 each second, so the last of two seconds stands at
        // about 0.5 f^2 / (0.5 f + 0.05) times the one before: past 1.5 from f = 1.6 on, while
        // the peak stays well inside four times the held one.
        {"grows 1.65 times a second", Contract::Grows, 1.65, growth, false},
        {"grows 1.55 times a second", Contract::Grows, 1.55, growth, true},
        // Over three seconds the growing gain still sets a new high each second, while one
        // that swings between 2 and 1 from second to second (the last second near 1.8 times
        // the one before it) sets none: a loud second come round again is not growth.
        {"grows 1.65 times a second over three", Contract::Grows, 1.65, growth3, false},
        {"swings 2 times from second to second", Contract::Swings, 2.0, growth3, true},
    };
    for (const Row& row : rows) {
        fxtest::Subject s{"ClockedGain", -1000,
                          [&row](QLSystemInfo& info) { return (QLEffect*)new ClockedGain(info, row.fault, row.factor); },
                          {}, false};
        const ::testing::AssertionResult r = fxtest::staysBoundedUnderCallPatterns(s, row.plan);
        EXPECT_EQ((bool)r, row.passes) << row.name << ": " << r.message();
    }
}

// The patterns a plan runs: a flip every few periods that falls on the same calls as a flip
// every few calls is run once, and calls clocked once a period never cross a period.
TEST(CallPatternJudge, RunsEachWayOfCallingOnceAndKeepsCallsWithinTheirPeriod)
{
    using fxtest::Clocking;
    fxtest::CallPatternPlan plan = fxtest::wholeContract();
    plan.lengths = {7, 64};
    const std::vector<fxtest::CallPattern> patterns = fxtest::detail::patternsOf(plan);
    // 7-frame calls: held and nine flips with a clock each call; once a period, a period's
    // calls are 7, 7 and 2 frames, so a flip every period is the flip every 3 calls. 64-frame
    // calls: held, four flips every few calls, and every 5 and 10 periods (every 1 to 3
    // periods fall on every call).
    EXPECT_EQ(patterns.size(), 10u + 9u + 7u);
    const fxtest::CallPattern perPeriod{7, Clocking::EveryPeriod, 0, 3};
    int clocks = 0, frames = 0;
    std::vector<int> flips;
    fxtest::detail::eachCall(perPeriod, 160, [&](int at, int n, bool clock, bool flip) {
        EXPECT_EQ(at / 16, (at + n - 1) / 16) << "a call at " << at << " crosses a period";
        EXPECT_EQ(clock, at % 16 == 0) << at;
        clocks += clock;
        frames += n;
        if (flip)
            flips.push_back(at);
    });
    EXPECT_EQ(clocks, 10);
    EXPECT_EQ(frames, 160);
    EXPECT_EQ(flips, (std::vector<int>{48, 96, 144}));
}

}  // namespace callpatterntest
