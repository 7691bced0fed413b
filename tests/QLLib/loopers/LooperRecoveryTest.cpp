// Any value on any parameter or on the mix of a gate-triggered effect, alone or two at
// once: every output sample stays finite while it is set, and once it is set back the
// effect sounds again like a twin that never got it (as loud, moving, not far louder),
// without a reset. The gates keep opening as an owner would open them, so that loops,
// repeats and stops really run while the value is set and after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "tests/QLLib/effects/RecoveryJudge.h"
#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::Setting;

// How one class is played. A short bar (22050 Hz at 240 beats per minute: one second)
// keeps the buffers small.
struct RecoveryRow {
    std::string name;
    int maker;                  // index into looptest::makers()
    bool listWithOff;           // constructed with the library's default list ("Off" first, entries past a bar)
    std::vector<Setting> base;  // what both effects play with (the mix always among them)
    int period;                 // frames between two gate changes; 0: the gate opens once at frame 0
    bool reopen;                // a gate change closes and opens (else a change between two non-zero values)
    bool quietSettle;           // no gate change between the set back and the judged frames
    std::vector<int> still;     // indices whose rows get no gate change after frame 0
    std::vector<int> needGate;  // ... unless the row also sets one of these
    int hold, settle;
};

std::vector<RecoveryRow> rows()
{
    return {
        // The loop (a quarter bar) wraps three times while a value is set. A re-trigger
        // starts the loop from its beginning, which would hide a read position left
        // behind by "Direction"; so that row keeps its first opening only.
        {"QLLooperX", 0, true, {{0, 0.4f}, {1, 1.0f}, {2, 0.2f}, {3, 1.0f}, {-1, 1.0f}}, 8192, false, false,
         {1}, {3}, 16384, 8192},
        {"QLLooperX2", 1, false, {{0, 0.6f}, {1, 1.0f}, {2, 0.5f}, {3, 0.5f}, {-1, 1.0f}}, 8192, false, false,
         {}, {}, 16384, 22050},
        // A slice is recorded at an opening only.
        {"QLRepeater", 2, false, {{0, 0.6f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {-1, 1.0f}}, 8192, true, false,
         {}, {}, 16384, 16384},
        {"QLReverserX", 3, false, {{0, 0.6f}, {1, 0.2f}, {2, 1.0f}, {-1, 1.0f}}, 8192, false, false, {}, {}, 16384,
         16384},
        {"QLReverserX2", 4, false, {{0, 0.6f}, {1, 0.2f}, {2, 1.0f}, {-1, 1.0f}}, 8192, false, false, {}, {}, 16384,
         16384},
        {"QLBeatStretcher", 5, false, {{0, 0.6f}, {1, 0.5f}, {2, 0.2f}, {-1, 1.0f}}, 8192, false, false, {},
         {}, 16384, 16384},
        {"QLScratchLooper", 6, false, {{0, 0.6f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 0.5f}, {-1, 1.0f}}, 8192,
         false, false, {}, {}, 16384, 16384},
        // A stop of a sixteenth bar, started again every 2048 frames. The first start
        // after the set back blends from what the last frame before it held, so it
        // falls among the judged frames.
        {"QLTapeFingerX", 7, false, {{0, 0.5f}, {1, 0.5f}, {-1, 0.7f}}, 2048, false, true, {}, {}, 16384, 16384},
        // No gate: "g" only starts the oscillator's phase again.
        {"QLVinyl", 8, false, {{0, 0.85f}, {1, 1.0f}, {2, 0.98f}, {-1, 1.0f}}, 0, false, false, {}, {}, 16384,
         16384},
    };
}

class LooperRecovery : public ::testing::TestWithParam<int> {
protected:
    ::testing::AssertionResult recovers(const RecoveryRow& row, const std::vector<Setting>& hostile)
    {
        const looptest::Maker m = looptest::makers()[(size_t)row.maker];
        fxtest::TimeBase ta(22050.0f, 240.0), tb(22050.0f, 240.0);
        QLPowerSyncList* list = row.listWithOff ? getDefaultPowerSyncList() : nullptr;
        std::unique_ptr<QLEffect> fx(m.make(ta.info, list)), twin(m.make(tb.info, list));
        looptest::BufferGuard guard(*fx);  // a read outside a buffer shows as NaN

        fxtest::RecoveryPlan plan;
        plan.warm = 4096;
        plan.hold = row.hold;
        plan.settle = row.settle;
        plan.judged = 4096;
        // A row of a still index stays still unless the same row also needs the gate
        // (the slice looper's "Decay" fades the loop for good until the next opening).
        bool still = false, needsGate = false;
        for (const Setting& h : hostile) {
            still = still || std::find(row.still.begin(), row.still.end(), h.index) != row.still.end();
            needsGate = needsGate || std::find(row.needGate.begin(), row.needGate.end(), h.index) != row.needGate.end();
        }
        still = still && !needsGate;
        const int back = plan.warm + plan.hold, judged = back + plan.settle;
        const int gate = m.gate, period = row.period;
        const bool reopen = row.reopen, quiet = row.quietSettle;
        plan.onPeriod = [=](QLEffect& e, int frame) {
            if (gate < 0)
                return;
            if (frame == 0) {
                e.setParameter((unsigned int)gate, 1.0f);
                return;
            }
            if (still || period <= 0 || frame % period != 0 || (quiet && frame >= back && frame < judged))
                return;
            if (reopen) {
                e.setParameter((unsigned int)gate, 0.0f);
                e.setParameter((unsigned int)gate, 1.0f);
            } else {
                e.setParameter((unsigned int)gate, e.values[gate] == 1.0f ? 0.75f : 1.0f);
            }
        };
        return fxtest::recovers(*fx, *twin, row.base, hostile, plan);
    }
};

TEST_P(LooperRecovery, EveryIndexAndTheMixAloneOverTheGrid)
{
    const RecoveryRow row = rows()[(size_t)GetParam()];
    fxtest::TimeBase tb(22050.0f, 240.0);
    const std::unique_ptr<QLEffect> probe(looptest::makers()[(size_t)row.maker].make(tb.info, nullptr));
    const std::vector<float> grid = fxtest::hostileGrid();
    int n = 0;
    for (int index = -1; index < probe->numParams; ++index)
        for (float v : grid)
            if (n++ % fxtest::kGridStride == 0) {
                EXPECT_TRUE(recovers(row, {{index, v}})) << row.name;
            }
}

TEST_P(LooperRecovery, PairsOfIndicesTogether)
{
    const RecoveryRow row = rows()[(size_t)GetParam()];
    fxtest::TimeBase tb(22050.0f, 240.0);
    const std::unique_ptr<QLEffect> probe(looptest::makers()[(size_t)row.maker].make(tb.info, nullptr));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<float, float>> values;
    for (float v : fxtest::hostilePairSet())
        values.push_back({v, v});
    for (auto mixed : {std::make_pair(inf, -inf), std::make_pair(-inf, inf), std::make_pair(nan, 1e30f),
                       std::make_pair(4.0f, -1e30f), std::make_pair(-4.0f, inf)})
        values.push_back(mixed);
    int n = 0;
    for (int a = -1; a < probe->numParams; ++a)
        for (int b = a + 1; b < probe->numParams; ++b)
            for (const auto& v : values)
                if (n++ % fxtest::kGridStride == 0) {
                    EXPECT_TRUE(recovers(row, {{a, v.first}, {b, v.second}})) << row.name;
                }
}

INSTANTIATE_TEST_SUITE_P(Loopers, LooperRecovery, ::testing::Range(0, (int)rows().size()),
                         [](const ::testing::TestParamInfo<int>& i) { return rows()[(size_t)i.param].name; });

}  // namespace
