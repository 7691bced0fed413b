// Every gate-triggered effect stays near the level its steady values give, whatever the
// call length (1 to 4096 frames, a clock() per call or per control period), the rate and
// however often its values change: each value alone and all of them together flipped
// between 0 and 1 every few calls and control periods, the mix among them (in long calls too). The gates open and
// re-trigger as an owner's would, so that loops, repeats and stops really run; the gate
// itself is flipped alone as well (every flip to 1 an opening).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/CallSearch.h"
#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace loopercalls {

using fxtest::Setting;

// How one class is played: its values besides the flipped ones, and how its gate is
// driven (every `period` frames closed and opened again, or moved between two values that
// are not 0, as the family's recovery tests drive it; a period of 0 opens it once).
struct Row {
    std::string name;
    std::vector<Setting> base;
    int period;
    bool reopen;
};

std::vector<Row> rows()
{
    return {
        {"QLLooperX", {{0, 0.4f}, {1, 1.0f}, {2, 0.2f}, {3, 1.0f}}, 8192, false},
        {"QLLooperX2", {{0, 0.6f}, {1, 1.0f}, {2, 0.5f}, {3, 0.5f}}, 8192, false},
        {"QLRepeater", {{0, 0.6f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}}, 8192, true},
        {"QLReverserX", {{0, 0.6f}, {1, 0.2f}, {2, 1.0f}}, 8192, false},
        {"QLReverserX2", {{0, 0.6f}, {1, 0.2f}, {2, 1.0f}}, 8192, false},
        {"QLBeatStretcher", {{0, 0.6f}, {1, 0.5f}, {2, 0.2f}}, 8192, false},
        {"QLScratchLooper", {{0, 0.6f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 0.5f}}, 8192, false},
        {"QLTapeFingerX", {{0, 0.5f}, {1, 0.5f}, {-1, 0.7f}}, 2048, false},
        {"QLVinyl", {{0, 0.85f}, {1, 1.0f}, {2, 0.98f}}, 0, false},
    };
}

looptest::Maker makerOf(const std::string& name)
{
    for (const looptest::Maker& m : looptest::makers())
        if (m.name == name)
            return m;
    return {};
}

// A bar of 22050 frames (480 beats per minute at 44.1 kHz), so that every loop, slice and
// stop is recorded and played within the frames each case runs.
fxtest::Subject subjectOf(const Row& row)
{
    const looptest::Maker m = makerOf(row.name);
    QLPowerSyncList* list = row.name == "QLLooperX" ? getDefaultPowerSyncList() : nullptr;
    const auto make = m.make;
    fxtest::Subject s{row.name, -1000, [make, list](QLSystemInfo& i) { return make(i, list); }, {}, true, row.base};
    s.bpm = 480.0;
    return s;
}

// The sanitized build runs fewer frames and call lengths.
fxtest::CallPatternPlan basePlan(const Row& row)
{
    fxtest::CallPatternPlan plan;
    plan.frames = 32768;
    if (fxtest::kGridStride > 1) {
        plan.frames = 24576;
        plan.lengths = {1, 16, 17, 512, 4096};
    }
    // The vinyl's sweep (a synchronised cycle of up to seconds) brings the delayed copy near
    // the input now and then, where the two add: with its values held steady (whatever the
    // calls) the peak of one second is up to 2.7 times that of the second before (22.05 kHz,
    // 30 s: 0.50 to 1.33), and flipped values crest no higher (1.36 in 30 s). Its growth
    // from one second to the next is judged against that law; a pump would go on.
    if (row.name == "QLVinyl")
        plan.growth = 3.0;
    return plan;
}

// The gate opened by the subject's values at the start and driven every period of the row
// from then on (on the first call that starts in a new period).
std::function<void(QLEffect&, int)> gateDriver(const Row& row, int gate)
{
    if (row.period <= 0 || gate < 0)
        return nullptr;
    const auto last = std::make_shared<int>(0);
    const int period = row.period;
    const bool reopen = row.reopen;
    return [last, period, reopen, gate](QLEffect& e, int frame) {
        if (frame == 0)
            *last = 0;
        if (frame / period == *last)
            return;
        *last = frame / period;
        if (reopen) {
            e.setParameter((unsigned int)gate, 0.0f);
            e.setParameter((unsigned int)gate, 1.0f);
        } else {
            e.setParameter((unsigned int)gate, e.values[gate] == 1.0f ? 0.75f : 1.0f);
        }
    };
}

class LooperCallPatterns : public ::testing::TestWithParam<int> {};

// How a row is judged: every value but the gate with the gate driven as an owner drives it,
// then (for a class with a gate) the gate alone, flipped (closed and opened) or held open
// or closed. `judge` runs one subject under one plan.
template <class Judge>
void judgeRow(int param, Judge&& judge)
{
    const Row row = rows()[(size_t)param];
    const fxtest::Subject s = subjectOf(row);
    const int gate = makerOf(row.name).gate;
    fxtest::CallPatternPlan values = basePlan(row);
    for (int index : fxtest::indicesOf(s))
        if (index != gate)
            values.indices.push_back(index);
    values.onCall = gateDriver(row, gate);
    EXPECT_TRUE(judge(s, values));
    if (gate >= 0) {
        fxtest::CallPatternPlan gates = basePlan(row);
        gates.indices = {gate};
        EXPECT_TRUE(judge(s, gates));
    }
}

TEST_P(LooperCallPatterns, StayNearTheSteadyLevelAtEveryCallLengthAndFlip)
{
    judgeRow(GetParam(), [](const fxtest::Subject& s, const fxtest::CallPatternPlan& plan) {
        return fxtest::staysBoundedUnderCallPatterns(s, plan);
    });
}

// Every rate and flip interval, and slow growth over three seconds, with all values flipped
// together (the plain build), or with each alone (scripts/call-patterns.sh).
#if !defined(__SANITIZE_ADDRESS__)
TEST_P(LooperCallPatterns, KeepToTheWholeContract)
{
    judgeRow(GetParam(), [](const fxtest::Subject& s, const fxtest::CallPatternPlan& plan) {
        return fxtest::keepsToTheWholeContract(s, plan);
    });
}
#endif

// Seeded draws of the whole contract: call lengths fixed, in turn and random, a clock a
// period or a call, the owner's periods out of phase with a class's own tick, values on
// their own paces and duties, stepped ramps, at every rate (CallSearch.h),
// the gate driven as above and then searched alone.
TEST_P(LooperCallPatterns, SearchedPatternsStayNearTheSteadyLevel)
{
    judgeRow(GetParam(), [](const fxtest::Subject& s, const fxtest::CallPatternPlan& plan) {
        return fxtest::search::searchesClean(s, plan);
    });
}

// Draws of the search (seed 131) on the tape stop, its gate restarted every 2048 frames, the
// mix walked at random down to 0: a ramp to 0 came to rest a rounding below it (-7e-9), and a
// start took the held sample for one formed at a mix outside 0..1 and divided it by that
// rounding; with the mix at 0 no frame plays between starts, and each start divided again
// (1.3e14 at 96 kHz in 3 s, draw 5337; 8.5e11 with every value walked over onsets at 22.05
// kHz, draw 1207). The held samples now belong to the mix the ramp rests on, and are divided
// once.
TEST(LooperCallPatternsKnownRows, TapeStopDividesItsHeldSampleOnceByTheMixItWasFormedAt)
{
    using namespace fxtest::search;
    const std::vector<Row> all = rows();
    const Row row = *std::find_if(all.begin(), all.end(), [](const Row& r) { return r.name == "QLTapeFingerX"; });
    const fxtest::Subject s = subjectOf(row);
    fxtest::CallPatternPlan plan = basePlan(row);
    plan.onCall = gateDriver(row, makerOf(row.name).gate);
    const Draw draws[] = {
        {96000.0f, Lengths::Random4096, 1, 17, 0, false, 132300, 1949297093u, {{-1, Move::Walk, Pace::Calls, 1.0f, 0.0f, 6, 3}}},
        {22050.0f, Lengths::InTurn, 4, 4096, 0, false, 132300, 924146915u,
         {{0, Move::Walk, Pace::Calls, 0.0f, 1.0f, 9, 2}, {-1, Move::Walk, Pace::Calls, 0.0f, 1.0f, 9, 2},
          {1, Move::Walk, Pace::Calls, 0.0f, 1.0f, 9, 2}},
         Input::Onsets, 288},
    };
    for (const Draw& w : draws) {
        const Verdict v = verdictOf(s, w, plan);
        EXPECT_TRUE(v.passes) << describeDraw(w) << " " << v.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Loopers, LooperCallPatterns, ::testing::Range(0, (int)rows().size()),
                         [](const ::testing::TestParamInfo<int>& i) { return rows()[(size_t)i.param].name; });

}  // namespace loopercalls
