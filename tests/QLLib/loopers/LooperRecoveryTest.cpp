// Any value on any parameter or on the mix of a gate-triggered effect, alone or two at
// once: every output sample stays finite while it is set, and once it is set back the
// effect sounds again like a twin that never got it (as loud, moving, not far louder),
// without a reset; the same for any input sample (not a number, infinities, loud
// passages). The gates keep opening as an owner would open them, so that loops, repeats
// and stops really run while the value is set (or the burst arrives) and after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/effects/QLEffectGuard.h"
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
    float rate = 22050.0f;
    int warm = 4096;            // frames before the values are set
    // Whether the gate is closed and opened again halfway through the settle, as an owner
    // starts an effect afresh: for an effect that keeps a loop, slice grid or sweep in
    // step with its first opening whatever the values did since (its law), so that once
    // back it is held to its twin's very samples.
    bool settleReopen = false;
    // Indices whose values silence the wet path by the effect's own law (a decay that
    // fades the loop out, waits between repeats, no dry share left): a case that sets one
    // of them may have silent blocks while set; every other case may not.
    std::vector<int> mutes = {};
    int firstOpen = 0;  // the frame the gate first opens at
    // How much louder the end of the hold may be than its middle. An effect without a
    // recursive path (a weighted read of what it recorded, every weight within 0..1) has
    // nothing that could grow: its level rises and falls with what its read reaches, from
    // silence too, and a bound on its output is tested on its own.
    double growth = 4.0;
    // Single values that silence it too, as `mutes` (a swing held still at a silent end).
    std::function<bool(const Setting&)> mutesAt = nullptr;
    // Indices whose law makes the output louder step after step for a value past 1, with
    // no bound of its own short of the effect's reach (the repeater's "Feedback": each pass
    // that much louder than the one before): while such a value is set the peak is not held
    // to the twin's level; it stays finite, and once set back the effect is judged as ever.
    std::vector<int> louder = {};
};

const double kNoGrowth = std::numeric_limits<double>::infinity();

std::vector<RecoveryRow> rows()
{
    return {
        // The loop (a quarter bar) wraps three times while a value is set. A re-trigger
        // starts the loop from its beginning, which would hide a read position left
        // behind by "Direction"; so that row keeps its first opening only. A new Size
        // waits for a loop boundary, which re-triggers that come sooner than the loop
        // ends never reach: a fresh opening in the settle takes it. "Decay" fades the
        // loop out. The first opening waits until the pre-roll's newest quarter bar holds
        // sound (a far "XFade" plays the pre-roll alone).
        {"QLLooperX", 0, true, {{0, 0.4f}, {1, 1.0f}, {2, 0.2f}, {3, 1.0f}, {-1, 1.0f}}, 8192, false, false,
         {1}, {3}, 16384, 8192, 22050.0f, 8192, true, {3}, 6144},
        // Between two repeats the loop waits in silence: longer for another Size, an
        // "Env" share below 1 or a faster pitch.
        {"QLLooperX2", 1, false, {{0, 0.6f}, {1, 1.0f}, {2, 0.5f}, {3, 0.5f}, {-1, 1.0f}}, 8192, false, false,
         {}, {}, 16384, 22050, 22050.0f, 4096, false, {0, 1, 3}},
        // A slice is recorded at an opening only. Without a "Dry" share the repeats fall
        // silent between their passes.
        {"QLRepeater", 2, false, {{0, 0.6f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {-1, 1.0f}}, 8192, true, false,
         {}, {}, 16384, 16384, 22050.0f, 4096, false, {3}, 0, 4.0, nullptr, {2}},
        // The slices run on the grid of the first opening (a re-trigger restarts only the
        // decay), so a Size set for a while moves the grid for good; a fresh opening in the
        // settle starts it again. The ring (four beats) is full before the values are set,
        // so that a slice as long as the ring reads sound, not the silence it began with.
        // "dec" fades the slices out; the second reverser, opened again after a closing
        // gate, waits out its first slice in silence.
        {"QLReverserX", 3, false, {{0, 0.6f}, {1, 0.2f}, {2, 1.0f}, {-1, 1.0f}}, 8192, false, false, {}, {}, 16384,
         16384, 22050.0f, 24576, true, {2}},
        {"QLReverserX2", 4, false, {{0, 0.6f}, {1, 0.2f}, {2, 1.0f}, {-1, 1.0f}}, 8192, false, false, {}, {}, 16384,
         16384, 22050.0f, 24576, true, {2, 3}},
        // The first opening waits until the history (an eighth of a second) holds sound,
        // so that grains stepped back to the start of the material play sound; grains
        // moved on faster than the recording ("Amount" above 1) read what it has not
        // written yet.
        {"QLBeatStretcher", 5, false, {{0, 0.6f}, {1, 0.5f}, {2, 0.2f}, {-1, 1.0f}}, 8192, false, false, {},
         {}, 16384, 16384, 22050.0f, 8192, false, {0}, 4096, kNoGrowth},
        // A "Slope" outside 0..1 bends the swing past the window, where it dwells at an end
        // whose weight is 0. The swing reads a frozen snapshot (bounded by it, tested
        // below) and the stretcher its recording: no recursive path in either. The values
        // come once the snapshots hold a full ring of sound (two beats), so that a window
        // as long as the ring swings over sound, not the silence the ring began with.
        {"QLScratchLooper", 6, false, {{0, 0.6f}, {1, 0.5f}, {2, 0.5f}, {3, 0.5f}, {4, 0.5f}, {-1, 1.0f}}, 8192,
         false, false, {}, {}, 16384, 16384, 22050.0f, 16384, false, {2, 4}, 0, kNoGrowth,
         // A "Spin" of -0.5 holds its half of the swing still, at the window's silent end.
         [](const Setting& s) { return (s.index == 1 || s.index == 3) && s.value == -0.5f; }},
        // A stop of a sixteenth bar, started again every 2048 frames. The first start
        // after the set back blends from what the last frame before it held, so it
        // falls among the judged frames. The tape's rings hold about 21 seconds at any
        // rate: the lowest rate keeps the cost of making them small. After a stop only
        // the dry share remains, none at a mix of 1.
        {"QLTapeFingerX", 7, false, {{0, 0.5f}, {1, 0.5f}, {-1, 0.7f}}, 2048, false, true, {}, {}, 16384, 16384,
         11050.0f, 4096, false, {-1}},
        // No gate: "g" only starts the oscillator's phase again, which a far "speed" or a dry
        // mix (the sweep rests while nothing is wet) moves for good: the fresh opening in the
        // settle starts it again.
        {"QLVinyl", 8, false, {{0, 0.85f}, {1, 1.0f}, {2, 0.98f}, {-1, 1.0f}}, 0, false, false, {}, {}, 16384,
         16384, 22050.0f, 4096, true},
    };
}

// The plan both effects of a case run by: the gates open at frame 0 and change every
// `period` frames as an owner would change them, so that loops, repeats and stops really
// run before, while and after the values are set (or the burst arrives).
fxtest::RecoveryPlan planFor(const RecoveryRow& row, const std::vector<Setting>& hostile)
{
    const looptest::Maker m = looptest::makers()[(size_t)row.maker];
    fxtest::RecoveryPlan plan;
    plan.warm = row.warm;
    plan.hold = row.hold;
    plan.settle = row.settle;
    plan.judged = 4096;
    plan.growth = row.growth;
    // A row of a still index stays still unless the same row also needs the gate
    // (the slice looper's "Decay" fades the loop for good until the next opening).
    bool still = false, needsGate = false;
    for (const Setting& h : hostile) {
        still = still || std::find(row.still.begin(), row.still.end(), h.index) != row.still.end();
        needsGate = needsGate || std::find(row.needGate.begin(), row.needGate.end(), h.index) != row.needGate.end();
    }
    still = still && !needsGate;
    for (const Setting& h : hostile)
        plan.silentBlocksAllowed = plan.silentBlocksAllowed ||
                                   std::find(row.mutes.begin(), row.mutes.end(), h.index) != row.mutes.end() ||
                                   (row.mutesAt && row.mutesAt(h));
    for (const Setting& h : hostile)
        if (std::find(row.louder.begin(), row.louder.end(), h.index) != row.louder.end() && !(std::fabs(h.value) <= 1.0f))
            plan.peakOverTwin = plan.farPeakOverTwin = std::numeric_limits<double>::infinity();
    const int back = plan.warm + plan.hold, judged = back + plan.settle;
    const int gate = m.gate, period = row.period;
    const bool reopen = row.reopen, quiet = row.quietSettle;
    const int fresh = row.settleReopen ? back + (plan.settle / 2) / 16 * 16 : -1;
    const int first = row.firstOpen;
    plan.onPeriod = [=](QLEffect& e, int frame) {
        if (gate < 0 || frame < first)
            return;
        if (frame == first) {
            e.setParameter((unsigned int)gate, 1.0f);
            return;
        }
        if (!(still || period <= 0 || frame % period != 0 || (quiet && frame >= back && frame < judged))) {
            if (reopen) {
                e.setParameter((unsigned int)gate, 0.0f);
                e.setParameter((unsigned int)gate, 1.0f);
            } else {
                e.setParameter((unsigned int)gate, e.values[gate] == 1.0f ? 0.75f : 1.0f);
            }
        }
        if (frame == fresh) {
            e.setParameter((unsigned int)gate, 0.0f);
            e.setParameter((unsigned int)gate, 1.0f);
        }
    };
    // What the output may hide: every ring and loop holds numbers at the end.
    plan.inspect = [](QLEffect& e, QLEffect&) {
        for (QLDSPBuffer* b : looptest::buffersOf(e))
            if (b->getData() && !qlEffectFinite(b->getData(), (int)b->getCapacity()))
                return ::testing::AssertionFailure() << "a buffer holds a sample that is not finite";
        return ::testing::AssertionSuccess();
    };
    return plan;
}

// The effect and its twin of a row, as its owner makes them.
struct Pair {
    std::unique_ptr<QLEffect> fx, twin;
};

Pair makePair(const RecoveryRow& row, fxtest::TimeBase& ta, fxtest::TimeBase& tb)
{
    const looptest::Maker m = looptest::makers()[(size_t)row.maker];
    QLPowerSyncList* list = row.listWithOff ? getDefaultPowerSyncList() : nullptr;
    return {std::unique_ptr<QLEffect>(m.make(ta.info, list)), std::unique_ptr<QLEffect>(m.make(tb.info, list))};
}

class LooperRecovery : public ::testing::TestWithParam<int> {
protected:
    ::testing::AssertionResult recovers(const RecoveryRow& row, const std::vector<Setting>& hostile)
    {
        fxtest::TimeBase ta(row.rate, 240.0), tb(row.rate, 240.0);
        Pair p = makePair(row, ta, tb);
        looptest::BufferGuard guard(*p.fx);  // a read outside a buffer shows as NaN
        return fxtest::recovers(*p.fx, *p.twin, row.base, hostile, planFor(row, hostile));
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

TEST_P(LooperRecovery, EveryIndexAndTheMixAtOnce)
{
    const RecoveryRow row = rows()[(size_t)GetParam()];
    fxtest::TimeBase tb(22050.0f, 240.0);
    const std::unique_ptr<QLEffect> probe(looptest::makers()[(size_t)row.maker].make(tb.info, nullptr));
    std::vector<int> all;
    for (int index = -1; index < probe->numParams; ++index)
        all.push_back(index);
    // The slice looper's Size compares a new length with the loop in force: "Off" and back
    // within one pass leaves "Off" pending, and it plays loops of one sample until Size
    // moves again. A read held still (a Direction about 0) never ends that pass, so those
    // cases are left to that rule.
    const auto stalls = [&](const std::vector<fxtest::Setting>& c) {
        for (const fxtest::Setting& s : c)
            if (row.name == "QLLooperX" && s.index == 1 && std::fabs(s.value) < 1e-3f)
                return true;
        return false;
    };
    int n = 0;
    for (const std::vector<fxtest::Setting>& c : fxtest::everyIndexAtOnce(all, 8))
        if (n++ % fxtest::kGridStride == 0 && !stalls(c)) {
            EXPECT_TRUE(recovers(row, c)) << row.name;
        }
}

INSTANTIATE_TEST_SUITE_P(Loopers, LooperRecovery, ::testing::Range(0, (int)rows().size()),
                         [](const ::testing::TestParamInfo<int>& i) { return rows()[(size_t)i.param].name; });

// Seeded values inside 0..1 on every index but the gate, and on the mix: `count` sets,
// the same on every run.
std::vector<std::vector<Setting>> seededValues(const RecoveryRow& row, int count)
{
    fxtest::TimeBase tb(row.rate, 240.0);
    const looptest::Maker m = looptest::makers()[(size_t)row.maker];
    const std::unique_ptr<QLEffect> probe(m.make(tb.info, nullptr));
    uint32_t seed = 0x5e77u;
    std::vector<std::vector<Setting>> v((size_t)count);
    for (std::vector<Setting>& c : v)
        for (int index = -1; index < probe->numParams; ++index) {
            if (index == m.gate)
                continue;
            seed = seed * 1664525u + 1013904223u;
            c.push_back({index, (float)((seed >> 8) & 0xffff) / 65535.0f});
        }
    return v;
}

// The gates of planFor, and a look into every buffer now and then for a while after the
// burst: a loop or ring that holds a sample that is not finite fails the case, whatever
// the output shows (a later recording would overwrite it before the end).
fxtest::RecoveryPlan burstPlan(const RecoveryRow& row)
{
    fxtest::RecoveryPlan plan = planFor(row, {});
    // The scratch swings over the snapshot an opening froze again and again until the
    // next one, reaching a frozen burst wherever the swing passes it, more often in one
    // stretch than in another: that is no ring that grows. Its openings here come every
    // 16384 frames, so that no snapshot holds the burst (its ring holds two beats); the
    // burst frozen in a snapshot has a test of its own below.
    if (row.name == "QLScratchLooper")
        plan = planFor([&] { RecoveryRow r = row; r.period = 16384; return r; }(), {});
    // A burst moves no loop position, slice grid, sweep or glide: once the gates have
    // recorded loops without it, every class plays its twin's very samples.
    plan.sameSamples = true;
    const auto held = std::make_shared<int>(-1);
    const auto gates = plan.onPeriod;
    const int from = plan.warm, to = plan.warm + 4096;
    plan.onPeriod = [gates, held, from, to](QLEffect& e, int frame) {
        if (frame > from && frame < to && frame % 512 == 32 && *held < 0)
            for (QLDSPBuffer* b : looptest::buffersOf(e))
                if (b->getData() && !qlEffectFinite(b->getData(), (int)b->getCapacity()))
                    *held = frame;
        gates(e, frame);
    };
    const auto atEnd = plan.inspect;
    plan.inspect = [held, atEnd](QLEffect& e, QLEffect& twin) {
        if (*held >= 0)
            return ::testing::AssertionFailure() << "a buffer holds a sample that is not finite at frame " << *held;
        return atEnd(e, twin);
    };
    return plan;
}

// Input samples no signal should hold (not a number, the infinities, passages at 50 and
// 1000 times full scale): a looper records what it gets, but it never holds or hands out
// a sample that is not finite, a loop it recorded from a loud passage plays it back no
// louder than it came, and once its gates have recorded loops without the burst it plays
// its twin's samples.
class LooperBursts : public ::testing::TestWithParam<int> {};

TEST_P(LooperBursts, EveryBurstAtSeededValues)
{
    const RecoveryRow row = rows()[(size_t)GetParam()];
    int n = 0;
    for (const std::vector<Setting>& values : seededValues(row, 4))
        for (const fxtest::Burst& b : fxtest::hostileBursts())
            if (n++ % fxtest::kGridStride == 0) {
                fxtest::TimeBase ta(row.rate, 240.0), tb(row.rate, 240.0);
                Pair p = makePair(row, ta, tb);
                looptest::BufferGuard guard(*p.fx);
                std::vector<Setting> base = row.base;
                base.insert(base.end(), values.begin(), values.end());
                EXPECT_TRUE(fxtest::recoversFromInput(*p.fx, *p.twin, base, b, burstPlan(row)))
                    << row.name << " at " << fxtest::describe(values);
            }
}

// At a mix of 0 (fully dry, where the class has a mix) an input sample that is no number
// leaves as silence like any other: the effect plays, bit for bit and from the first frame
// to the last, what a twin given silence in its place plays, its gates and loops running
// as at any other mix. A loud finite passage is judged as at any other mix.
TEST_P(LooperBursts, AtAMixOfZeroAnInputThatIsNoNumberIsSilence)
{
    const RecoveryRow row = rows()[(size_t)GetParam()];
    std::vector<Setting> base = row.base;
    base.push_back({-1, 0.0f});
    for (const fxtest::Burst& b : fxtest::hostileBursts()) {
        fxtest::TimeBase ta(row.rate, 240.0), tb(row.rate, 240.0);
        Pair p = makePair(row, ta, tb);
        looptest::BufferGuard guard(*p.fx);
        const fxtest::RecoveryPlan plan = burstPlan(row);
        if (std::isfinite(b.value)) {
            EXPECT_TRUE(fxtest::recoversFromInput(*p.fx, *p.twin, base, b, plan)) << row.name << " at a mix of 0";
            continue;
        }
        for (const Setting& s : base) {
            fxtest::apply(*p.fx, s);
            fxtest::apply(*p.twin, s);
        }
        const int total = plan.warm + plan.hold;
        std::vector<float> l = fxtest::noise((size_t)total, 41), r = fxtest::noise((size_t)total, 42);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] *= 0.5f;
            r[i] *= 0.5f;
        }
        std::vector<float> zl = l, zr = r;
        for (int i = plan.warm; i < plan.warm + b.length; ++i) {
            if (b.channel != 1)
                l[(size_t)i] = b.value, zl[(size_t)i] = 0.0f;
            if (b.channel != 0)
                r[(size_t)i] = b.value, zr[(size_t)i] = 0.0f;
        }
        for (int at = 0; at < total; at += 16) {
            plan.onPeriod(*p.fx, at);
            plan.onPeriod(*p.twin, at);
            fxtest::run(*p.fx, l.data() + at, r.data() + at, 16);
            fxtest::run(*p.twin, zl.data() + at, zr.data() + at, 16);
        }
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < l.size(); ++i)
            if (std::memcmp(&l[i], &zl[i], sizeof(float)) != 0 || std::memcmp(&r[i], &zr[i], sizeof(float)) != 0)
                if (differ++ == 0)
                    first = i;
        EXPECT_EQ(differ, 0u) << row.name << ", " << fxtest::describe(b) << ": the first at frame " << first;
        EXPECT_TRUE(plan.inspect(*p.fx, *p.twin)) << row.name << ", " << fxtest::describe(b);
    }
}

// A loud passage the scratch froze in its snapshot (its newest beat, the swing's widest
// window) is played back by the swing, no
// louder than it came, and nothing of it is left once an opening freezes a snapshot
// without it: from then on (and the de-click's 1024 frames) the twin's samples exactly.
TEST(LooperBursts, AScratchPlaysAFrozenBurstNoLouderAndForgetsItAtTheNextOpening)
{
    const RecoveryRow row = rows()[6];
    ASSERT_EQ(row.name, "QLScratchLooper");
    for (float value : {1000.0f, -50.0f, std::numeric_limits<float>::infinity()}) {
        fxtest::TimeBase ta(row.rate, 240.0), tb(row.rate, 240.0);
        Pair p = makePair(row, ta, tb);
        const int total = 4 * 8192;
        std::vector<float> l = fxtest::noise((size_t)total, 31), r = fxtest::noise((size_t)total, 32);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] *= 0.5f;
            r[i] *= 0.5f;
        }
        std::vector<float> tl = l, tr = r;
        for (size_t i = 7000; i < 7020; ++i)
            l[i] = r[i] = value;
        for (QLEffect* e : {p.fx.get(), p.twin.get()}) {
            for (const Setting& s : row.base)
                fxtest::apply(*e, s);
            e->setParameter(0, 1.0f);
            std::vector<float>& el = e == p.fx.get() ? l : tl;
            std::vector<float>& er = e == p.fx.get() ? r : tr;
            for (int at = 0; at < total; at += 8192) {
                // Openings at 0 and 16384, re-triggers at 8192 (the burst frozen) and 24576.
                e->setParameter(5, at % 16384 == 0 ? 1.0f : 0.75f);
                fxtest::run(*e, el.data() + at, er.data() + at, 8192);
            }
        }
        ASSERT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << value;
        double peak = 0.0, played = 0.0;
        for (size_t i = 7020; i < (size_t)total; ++i)
            peak = std::max(peak, (double)std::max(std::fabs(l[i]), std::fabs(r[i])));
        for (size_t i = 8192 + 1024; i < 16384; ++i)
            played = std::max(played, (double)std::fabs(l[i] - tl[i]));
        if (std::isfinite(value)) {
            EXPECT_LE(peak, std::fabs(value)) << value;
            EXPECT_GT(played, 0.25 * std::fabs(value)) << value << ": the frozen passage is played";
        }
        size_t differ = 0;
        for (size_t i = 16384 + 1024; i < (size_t)total; ++i)
            differ += l[i] != tl[i] || r[i] != tr[i];
        EXPECT_EQ(differ, 0u) << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Loopers, LooperBursts, ::testing::Range(0, (int)rows().size()),
                         [](const ::testing::TestParamInfo<int>& i) { return rows()[(size_t)i.param].name; });

double blockRms(const std::vector<float>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double)v[i] * v[i];
    return std::sqrt(s / (double)(to - from));
}

// A recursive state that left the floats (put there directly, as a fault elsewhere
// might) is let go at the next block: that block is finite and still sounds (it is not
// merely silenced), and the effect goes on like its twin. A sample of the input that is
// not finite never reaches the output.
TEST(LooperStates, AStateThatLeftTheFloatsStartsAgainAtTheNextBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Poison {
        const char* what;
        int row;
        std::function<void(QLEffect&)> poison;
        std::function<void(QLEffect&)> twin;  // what of the poison is not a state
    };
    const Poison cases[] = {
        {"looper filter", 0, [=](QLEffect& e) { dynamic_cast<QLLooperX&>(e).bpLeft = nan; }, nullptr},
        {"looper low-pass", 0, [=](QLEffect& e) { dynamic_cast<QLLooperX&>(e).lpRight = inf; }, nullptr},
        {"looper envelope", 0, [=](QLEffect& e) { dynamic_cast<QLLooperX&>(e).decayGain = inf; }, nullptr},
        {"looper read", 0, [=](QLEffect& e) { dynamic_cast<QLLooperX&>(e).readPosition = nan; }, nullptr},
        {"repeat looper read", 1, [=](QLEffect& e) { dynamic_cast<QLLooperX2&>(e).readPosition = nan; }, nullptr},
        {"repeat looper speed", 1, [=](QLEffect& e) { dynamic_cast<QLLooperX2&>(e).readRate = inf; }, nullptr},
        // A pass gain that died away, then a feedback of +inf: 0 x inf.
        {"repeater pass gain", 2,
         [=](QLEffect& e) {
             auto& x = dynamic_cast<QLRepeater&>(e);
             x.repeatGain = 0.0f;
             x.repeatsLeft = 64;
             e.setParameter(2, inf);
         },
         nullptr},
        {"repeater pass gain not a number", 2,
         [=](QLEffect& e) {
             auto& x = dynamic_cast<QLRepeater&>(e);
             x.repeatGain = nan;
             x.repeatsLeft = 64;
         },
         nullptr},
        {"reverser gain", 3, [=](QLEffect& e) { dynamic_cast<QLReverserCore&>(e).decayGain = inf; }, nullptr},
        {"reverser 2 gain", 4, [=](QLEffect& e) { dynamic_cast<QLReverserCore&>(e).decayGain = nan; }, nullptr},
        {"stretcher de-click", 5,
         [=](QLEffect& e) {
             auto& x = dynamic_cast<QLBeatStretcher&>(e);
             x.lastWetLeft = nan;
             e.setParameter(3, 0.5f);  // a re-trigger blends from it
         },
         [](QLEffect& e) { e.setParameter(3, 0.5f); }},
        {"scratch de-click", 6,
         [=](QLEffect& e) {
             auto& x = dynamic_cast<QLScratchLooper&>(e);
             x.heldRight = inf;
             x.declickCount = 1024;
         },
         [](QLEffect& e) { dynamic_cast<QLScratchLooper&>(e).declickCount = 1024; }},
        {"tape filter", 7, [=](QLEffect& e) { dynamic_cast<QLTapeFingerX&>(e).lpLeft = nan; }, nullptr},
        {"tape held", 7,
         [=](QLEffect& e) {
             dynamic_cast<QLTapeFingerX&>(e).heldLeft = inf;
             e.setParameter(2, 0.5f);  // a start blends from it
         },
         [](QLEffect& e) { e.setParameter(2, 0.5f); }},
        // A glide left at infinity with a long way to go arrives at its target at once.
        {"vinyl glide", 8,
         [=](QLEffect& e) {
             auto& x = dynamic_cast<QLVinyl&>(e);
             x.depthRamp = inf;
             x.depthTickStep = 0.0f;
             x.depthTicksLeft = 1 << 20;
         },
         nullptr},
    };
    for (const Poison& c : cases) {
        const RecoveryRow row = rows()[(size_t)c.row];
        const looptest::Maker m = looptest::makers()[(size_t)row.maker];
        fxtest::TimeBase ta(22050.0f, 240.0), tb(22050.0f, 240.0);
        QLPowerSyncList* list = row.listWithOff ? getDefaultPowerSyncList() : nullptr;
        std::unique_ptr<QLEffect> fx(m.make(ta.info, list)), twin(m.make(tb.info, list));
        for (QLEffect* e : {fx.get(), twin.get()}) {
            for (const Setting& s : row.base)
                fxtest::apply(*e, s);
            if (m.gate >= 0)
                e->setParameter((unsigned int)m.gate, 1.0f);
        }
        const int warm = 8192, total = 8192 + 22050;
        std::vector<float> l = fxtest::noise((size_t)total, 21), r = fxtest::noise((size_t)total, 22);
        std::vector<float> tl = l, tr = r;
        // Opened at frame 0 and re-triggered at 4096, so that the scratch's snapshot
        // holds sound.
        for (QLEffect* e : {fx.get(), twin.get()}) {
            std::vector<float>& el = e == fx.get() ? l : tl;
            std::vector<float>& er = e == fx.get() ? r : tr;
            fxtest::run(*e, el.data(), er.data(), 4096);
            if (m.gate >= 0)
                e->setParameter((unsigned int)m.gate, 0.75f);
        }
        fxtest::run(*fx, l.data() + 4096, r.data() + 4096, warm - 4096);
        c.poison(*fx);
        fxtest::run(*fx, l.data() + warm, r.data() + warm, total - warm);
        // The twin gets the same gate changes and parameters as the poison's, its states
        // left as they are.
        fxtest::run(*twin, tl.data() + 4096, tr.data() + 4096, warm - 4096);
        if (c.twin)
            c.twin(*twin);
        fxtest::run(*twin, tl.data() + warm, tr.data() + warm, total - warm);
        EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << c.what;
        if (auto* v = dynamic_cast<QLVinyl*>(fx.get())) {
            EXPECT_EQ(v->depthRamp, v->depthLatch) << c.what;
        }
        // No frame after the fault is silenced where the twin sounds (a sample the
        // output guard had to replace is exactly 0) ...
        int silenced = 0;
        for (size_t i = (size_t)warm; i < (size_t)total; ++i)
            silenced += (l[i] == 0.0f && tl[i] != 0.0f) || (r[i] == 0.0f && tr[i] != 0.0f);
        EXPECT_EQ(silenced, 0) << c.what << ": frames silenced";
        // ... and the last 4096 frames sound like the twin's.
        const double last = blockRms(l, (size_t)total - 4096, (size_t)total);
        const double twinLast = blockRms(tl, (size_t)total - 4096, (size_t)total);
        EXPECT_TRUE(last < twinLast * 8.0 && last > twinLast / 8.0)
            << c.what << ": " << last << " against " << twinLast;
    }
}

TEST(LooperStates, AnInputSampleThatIsNoNumberNeverReachesTheOutputNorABuffer)
{
    for (const RecoveryRow& row : rows()) {
        const looptest::Maker m = looptest::makers()[(size_t)row.maker];
        fxtest::TimeBase tb(22050.0f, 240.0);
        std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
        for (const Setting& s : row.base)
            fxtest::apply(*fx, s);
        if (m.gate >= 0)
            fx->setParameter((unsigned int)m.gate, 1.0f);
        std::vector<float> l = fxtest::noise(8192, 23), r = fxtest::noise(8192, 24);
        l[100] = std::numeric_limits<float>::quiet_NaN();  // while the repeater records its slice
        l[4100] = std::numeric_limits<float>::quiet_NaN();
        r[4200] = -std::numeric_limits<float>::infinity();
        fxtest::run(*fx, l.data(), r.data(), (int)l.size());
        EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << row.name;
        // Nor is it recorded: a loop would play it again on every pass.
        for (QLDSPBuffer* b : looptest::buffersOf(*fx))
            EXPECT_TRUE(!b->getData() || qlEffectFinite(b->getData(), (int)b->getCapacity())) << row.name;
    }
}

// A "Slope" outside 0..1 bends the scratch's swing past its window; the reads stop at the
// window's ends, so fully wet the output never passes the snapshot's own peak (a read
// below the window once weighed it by a negative, growing fade-in: an inverted copy up to
// five times as loud), and a bend just outside the range still plays.
TEST(LooperStates, AScratchSwingBentPastItsWindowPlaysNoLouderThanItsSnapshot)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (unsigned int index : {2u, 4u})
        for (float slope : {1.3f, 4.0f, -4.0f, 1e30f, -inf, inf}) {
            fxtest::TimeBase tb(22050.0f, 240.0);
            QLScratchLooper fx(1, tb.info, nullptr);
            fx.setdrywet(1.0f);
            fx.setParameter(0, 0.6f);
            fx.setParameter(index, slope);
            std::vector<float> l = fxtest::noise(32768, 33), r = fxtest::noise(32768, 34);
            double in = 0.0;
            for (size_t i = 0; i < l.size(); ++i)
                in = std::max(in, (double)std::max(std::fabs(l[i]), std::fabs(r[i])));
            fxtest::run(fx, l.data(), r.data(), 16384);
            fx.setParameter(5, 1.0f);
            fxtest::run(fx, l.data() + 16384, r.data() + 16384, 16384);
            double out = 0.0;
            for (size_t i = 16384 + 1024; i < l.size(); ++i)
                out = std::max(out, (double)std::max(std::fabs(l[i]), std::fabs(r[i])));
            EXPECT_LE(out, in) << "index " << index << " slope " << slope;
            if (slope == 1.3f) {
                EXPECT_GT(blockRms(l, 16384 + 1024, l.size()), 0.05) << "index " << index;
            }
        }
}

// Silence after a signal: whatever a looper recorded dies away or is recorded over, and
// no output sample and no recursive state (filters, pass gains, held samples) is left
// subnormal, where every operation would cost many times its time. Each class plays
// noise for a second, then silence, its gate opened again in the silence so that its
// loops record it; seeded values inside 0..1 and a pass gain that decays fastest.
TEST(LooperStates, AfterASignalNoSampleOrStateStaysSubnormal)
{
    const auto subnormal = [](float x) { return x != 0.0f && std::fabs(x) < std::numeric_limits<float>::min(); };
    const auto states = [](QLEffect& e) -> std::vector<float> {
        if (auto* x = dynamic_cast<QLLooperX*>(&e))
            return {x->hpLeft, x->bpLeft, x->lpLeft, x->hpRight, x->bpRight, x->lpRight, x->heldLeft, x->heldRight,
                    x->decayGain, x->wetLevel};
        if (auto* x = dynamic_cast<QLRepeater*>(&e))
            return {x->repeatGain};
        if (auto* x = dynamic_cast<QLTapeFingerX*>(&e))
            return {x->hpLeft, x->bpLeft, x->lpLeft, x->hpRight, x->bpRight, x->lpRight, x->heldLeft, x->heldRight,
                    x->holdFade, x->stopLevel, x->wetLevel};
        if (auto* x = dynamic_cast<QLScratchLooper*>(&e))
            return {x->heldLeft, x->heldRight};
        if (auto* x = dynamic_cast<QLBeatStretcher*>(&e))
            return {x->lastWetLeft, x->lastWetRight};
        if (auto* x = dynamic_cast<QLReverserCore*>(&e))
            return {x->decayGain};
        return {};
    };
    for (const RecoveryRow& row : rows()) {
        const looptest::Maker m = looptest::makers()[(size_t)row.maker];
        std::vector<std::vector<Setting>> draws = seededValues(row, 4);
        draws.push_back(row.base);
        if (row.name == "QLRepeater")
            draws.push_back({{-1, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 0.002f}, {3, 0.0f}});  // 16 passes at 0.002
        for (const std::vector<Setting>& values : draws) {
            fxtest::TimeBase tb(row.rate, 240.0);
            std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
            for (const Setting& s : row.base)
                fxtest::apply(*fx, s);
            for (const Setting& s : values)
                fxtest::apply(*fx, s);
            const int second = (int)row.rate, total = 6 * second / 16 * 16;
            std::vector<float> l = fxtest::noise((size_t)total, 35), r = fxtest::noise((size_t)total, 36);
            std::fill(l.begin() + second, l.end(), 0.0f);
            std::fill(r.begin() + second, r.end(), 0.0f);
            size_t found = 0;
            std::string where;
            for (int at = 0; at < total; at += 16) {
                // The gate opens at the start and again every half second of the silence.
                if (m.gate >= 0 && (at == 0 || (at >= 2 * second && at % (second / 2 / 16 * 16) == 0))) {
                    fx->setParameter((unsigned int)m.gate, 0.0f);
                    fx->setParameter((unsigned int)m.gate, 1.0f);
                }
                fxtest::run(*fx, l.data() + at, r.data() + at, 16);
                if (at < 2 * second)
                    continue;
                for (int i = at; i < at + 16; ++i)
                    found += subnormal(l[(size_t)i]) || subnormal(r[(size_t)i]);
                for (float x : states(*fx))
                    if (subnormal(x) && where.empty())
                        where = "a state at frame " + std::to_string(at);
            }
            EXPECT_EQ(found, 0u) << row.name << " at " << fxtest::describe(values) << ": subnormal samples";
            EXPECT_TRUE(where.empty()) << row.name << " at " << fxtest::describe(values) << ": " << where;
        }
    }
}

// A far "Feedback" set for four seconds while the gate stays open (no fresh opening starts
// the passes again), then back to its starting value: the pass gain it grew (up to 1e30,
// or 4^4 for a feedback of 4) must not carry on. The slice is a bar (a second) and 16
// passes run past the judged frames; without a dry share and at a starting feedback of 1
// the twin plays the slice at its own level pass after pass, and so must the effect soon
// after the set back (as loud and the same samples, their sign aside: a negative feedback
// may leave the passes inverted).
TEST(LooperStates, RepeaterFarFeedbackLeavesNoGrownPassGainOnceSetBack)
{
    const float inf = std::numeric_limits<float>::infinity();
    const int warm = 22528, back = warm + 88192, from = back + 4096, total = from + 8192;
    // 1.3 grows the passes to 2.86 times the slice, just past what the judge allows; -1
    // (in range) only turns every other pass over.
    for (float far : {-inf, -10.0f, -4.0f, 4.0f, 1e30f, 1.3f, -1.0f}) {
        fxtest::TimeBase ta(22050.0f, 240.0), tb(22050.0f, 240.0);
        QLRepeater fx(1, ta.info, nullptr), twin(1, tb.info, nullptr);
        std::vector<float> l = fxtest::noise((size_t)total, 51), r = fxtest::noise((size_t)total, 52);
        std::vector<float> tl = l, tr = r;
        for (QLRepeater* e : {&fx, &twin}) {
            for (const Setting& s : std::vector<Setting>{{0, 0.0f}, {1, 1.0f}, {2, 1.0f}, {3, 0.0f}, {4, 1.0f}})
                fxtest::apply(*e, s);
            std::vector<float>& el = e == &fx ? l : tl;
            std::vector<float>& er = e == &fx ? r : tr;
            fxtest::run(*e, el.data(), er.data(), warm);
            if (e == &fx)
                e->setParameter(2, far);
            fxtest::run(*e, el.data() + warm, er.data() + warm, back - warm);
            e->setParameter(2, 1.0f);
            fxtest::run(*e, el.data() + back, er.data() + back, total - back);
        }
        ASSERT_GT(fx.repeatsLeft, 0) << "the passes are still running";
        for (const auto& side : {std::make_pair(&l, &tl), std::make_pair(&r, &tr)}) {
            const double a = blockRms(*side.first, (size_t)from, (size_t)total);
            const double t = blockRms(*side.second, (size_t)from, (size_t)total);
            EXPECT_TRUE(a < 2.0 * t && a > 0.5 * t) << "Feedback " << far << ": RMS " << a << " against " << t;
            double c = 0.0;
            for (size_t i = (size_t)from; i < (size_t)total; ++i)
                c += (double)(*side.first)[i] * (*side.second)[i];
            c /= (double)(total - from) * a * t;
            EXPECT_GT(std::fabs(c), 0.98) << "Feedback " << far << ": not the twin's passes";
        }
    }
}

// A loop one sample long (Size at "Off") has nothing to cross-fade, whatever the share:
// an infinite "XFade" leaves it playing that sample (not silent, not NaN).
TEST(LooperStates, AnInfiniteCrossFadeOnALoopOfOneSampleLeavesItPlaying)
{
    for (float xfade : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        fxtest::TimeBase tb(22050.0f, 240.0);
        QLLooperX fx(1, tb.info, getDefaultPowerSyncList());
        fx.setdrywet(1.0f);
        fx.setParameter(3, 1.0f);
        fx.setParameter(4, 1.0f);
        fx.setParameter(0, 1.0f);  // "Off", from the running loop's next wrap on
        fx.setParameter(2, xfade);
        std::vector<float> l = fxtest::noise(20480, 25), r = fxtest::noise(20480, 26);
        fxtest::run(fx, l.data(), r.data(), (int)l.size());
        EXPECT_EQ(fx.loopLength, 1);
        EXPECT_EQ(fx.xfadeLength, 0.0f) << xfade;
        EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << xfade;
        EXPECT_GT(blockRms(l, 18432, 20480), 1e-3) << xfade;
    }
}

// A re-trigger restarts the repeats with the synced length as it stands: raised to 322
// samples but not lowered to the bar, unlike an opening from idle. With a list whose
// entries pass the bar ("4 bars" at Size 0.95) the restarted loop is four bars long and
// silent past the one bar recorded.
TEST(LooperStates, RepeatLooperRetriggerKeepsASyncedLengthPastTheBar)
{
    fxtest::TimeBase tb(22050.0f, 240.0);
    QLLooperX2 fx(1, tb.info, getDefaultPowerSyncList());
    looptest::BufferGuard guard(fx);
    fx.setdrywet(1.0f);
    fx.setParameter(0, 0.95f);
    ASSERT_EQ(fx.syncedSize, 4u * fx.barLength);
    fx.setParameter(4, 1.0f);
    EXPECT_EQ(fx.loopLength, fx.barLength);  // from idle: kept within the bar
    std::vector<float> l = fxtest::noise(8192, 27), r = fxtest::noise(8192, 28);
    fxtest::run(fx, l.data(), r.data(), 4096);
    fx.setParameter(4, 0.5f);
    fxtest::run(fx, l.data() + 4096, r.data() + 4096, 4096);
    EXPECT_EQ(fx.loopLength, 4u * fx.barLength);  // the re-trigger's restart
    EXPECT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r));
}

}  // namespace

namespace {

// A stored far value (values are kept as given) is shown in the room a caller gives for a
// display text and no further: the bytes after it stay as they were.
TEST(LooperTexts, DisplayTextsOfFarValuesKeepToTheirRoom)
{
    const float inf = std::numeric_limits<float>::infinity(), big = std::numeric_limits<float>::max();
    for (const looptest::Maker& m : looptest::makers()) {
        fxtest::TimeBase t(22050.0f, 240.0);
        const std::unique_ptr<QLEffect> fx(m.make(t.info, getDefaultPowerSyncList()));
        for (int index = 0; index < fx->numParams; ++index)
            for (float v : {1e30f, -1e30f, big, -big, inf, -inf, std::numeric_limits<float>::quiet_NaN(), -1e9f})
                EXPECT_TRUE(fxtest::textKeepsToItsRoom(*fx, (unsigned int)index, v)) << m.name;
    }
}

}  // namespace
