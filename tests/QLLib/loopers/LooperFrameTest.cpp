// What the nine gate-triggered effects share: names and defaults, the default sync
// lists, value texts and menus, the reset-registry and listener bookkeeping, tempo
// rebuilds and their status word, failed growths, and the parameter index and gate
// checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(LooperFrame, NamesDefaultsAndListsOfEveryClass)
{
    struct Case {
        const char* maker;
        const char* effect;
        std::vector<std::string> params;
        std::vector<float> values;    // after construction
        std::vector<float> defaults;  // after construction
        QLPowerSyncList* list;
        std::vector<int> bipolar;
    } cases[] = {
        {"QLLooperX", "Looper", {"Size", "Direction", "XFade", "Decay", "Gate"}, {0.6f, 1, 0.2f, 0, 0},
         {0.6f, 1, 0.2f, 0.5f, 0.5f}, getDefaultPowerSyncListOneBeatNoP(), {1}},
        {"QLLooperX2", "Looper", {"Size", "Env", "S.Chng", "P.Chng", "Gate"}, {0.6f, 1, 0.5f, 0.5f, 0},
         {0.6f, 1, 0.5f, 0.5f, 0.5f}, getDefaultPowerSyncListOneBeatNoP(), {2, 3}},
        {"QLRepeater", "QLRepeater", {"Size", "Repeats", "Feedback", "Dry", "Gate"}, {0.6f, 1, 0.2f, 0, 0},
         {0.6f, 1, 0.2f, 0.5f, 0.5f}, getDefaultPowerSyncListOneBeatNoP(), {1}},
        {"QLReverserX", "Reverser", {"Size", "XFade", "dec", "trig"}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f},
         getDefaultPowerSyncListOneBeatNoP(), {}},
        {"QLReverserX2", "Reverser", {"Size", "XFade", "dec", "trig"}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f},
         getDefaultPowerSyncListOneBeatNoP(), {}},
        {"QLBeatStretcher", "Stretcher", {"Amount", "Grainsize", "XFade", "Gate"}, {0.6f, 1, 0.2f, 0},
         {0.6f, 1, 0.2f, 0.5f}, getDefaultPowerSyncList(), {}},
        {"QLScratchLooper", "ScratchLooper", {"Size", "Fwd Spin", "Fwd Slope", "Bwd Spin", "Bwd Slope", "Gate"},
         {1, 0.5f, 0.5f, 0.5f, 0.5f, 0}, {1, 0.5f, 0.5f, 0.5f, 0.5f, 0}, getDefaultPowerSyncListOneQuarterNoP(),
         {1, 3}},
        {"QLTapeFingerX", "Tapefinger", {"Time", "Slope", "no name set"}, {0, 0.5f, 0}, {0, 0.5f, 0.5f},
         getDefaultPowerSyncListOneBeatNoP(), {1}},
        {"QLVinyl", "vinyl", {"speed", "size", "slope", "g"}, {0.8499f, 1, 0.9799f, 1}, {0.8499f, 1, 0.9799f, 1},
         getDefaultPowerSyncListOneBeatNoP(), {}},
    };
    TimeBase tb;
    QLPowerSyncList own;
    own.createByFullSyncList(&getDefSyncListCreator().fullList3);
    auto ms = looptest::makers();
    for (size_t c = 0; c < ms.size(); ++c) {
        const Case& k = cases[c];
        ASSERT_EQ(ms[c].name, k.maker);
        std::unique_ptr<QLEffect> fx(ms[c].make(tb.info, nullptr));
        EXPECT_STREQ(fx->effectName, k.effect) << k.maker;
        EXPECT_EQ(fx->powerSyncList, k.list) << k.maker;
        EXPECT_EQ(fx->status, 0) << k.maker;
        EXPECT_TRUE(fx->needsClock()) << k.maker;
        ASSERT_EQ(fx->numParams, (int)k.params.size());
        for (size_t p = 0; p < k.params.size(); ++p) {
            EXPECT_EQ(fxtest::paramName(*fx, (unsigned int)p), k.params[p]) << k.maker << p;
            EXPECT_EQ(fx->values[p], k.values[p]) << k.maker << p;
            EXPECT_EQ(fx->defaults[p], k.defaults[p]) << k.maker << p;
        }
        for (unsigned int i = 0; i < 8; ++i) {
            const bool bip = std::find(k.bipolar.begin(), k.bipolar.end(), (int)i) != k.bipolar.end();
            EXPECT_EQ(fx->getBipolarDisplay(i), bip) << k.maker << i;
        }
        std::unique_ptr<QLEffect> given(ms[c].make(tb.info, &own));
        EXPECT_EQ(given->powerSyncList, &own);
    }
}

TEST(LooperFrame, ValueTextsMenusAndSteps)
{
    TimeBase tb;
    QLLooperX looper(1, tb.info, nullptr);
    QLLooperX2 looper2(1, tb.info, nullptr);
    QLRepeater repeater(1, tb.info, nullptr);
    QLReverserX reverser(1, tb.info, nullptr);
    QLBeatStretcher stretcher(1, tb.info, nullptr);
    QLScratchLooper scratch(1, tb.info, nullptr);
    QLTapeFingerX tape(1, tb.info, nullptr);
    QLVinyl vinyl(1, tb.info, nullptr);
    struct Case {
        QLEffect* fx;
        unsigned int index;
        float value;
        const char* text;
    } cases[] = {
        {&looper, 0, 0.6f, "1\\8"},       {&looper, 0, 1.0f, "bar"},         {&looper, 0, 0.0f, "1\\128T"},
        {&looper, 1, 0.75f, "50.00 %"},   {&looper, 1, 0.5f, "0.00 %"},      {&looper, 1, 0.00005f, "-100 %"},
        {&looper, 1, 1.0f, "100 %"},      {&looper, 2, 0.2f, "20.00 %"},     {&looper, 3, 0.3f, "<untouched>"},
        {&looper, 4, 1.0f, "<untouched>"}, {&looper2, 1, 0.2f, "20.00 %"},   {&looper2, 2, 0.75f, "50.00 %"},
        {&looper2, 2, 0.0f, "-100 %"},    {&looper2, 3, 1.0f, "100 %"},      {&looper2, 4, 1.0f, "<untouched>"},
        {&repeater, 0, 0.5f, "<untouched>"}, {&repeater, 2, 0.5f, "<untouched>"},
        {&reverser, 1, 0.25f, "25.00 %"}, {&reverser, 0, 1.0f, "bar"},      {&reverser, 0, 0.0f, "1\\128T"},
        {&reverser, 2, 0.5f, "<untouched>"}, {&reverser, 3, 0.5f, "<untouched>"},
        {&stretcher, 0, 0.6f, "60.00 %"}, {&stretcher, 1, 0.00001f, "-100 %"}, {&stretcher, 1, 0.75f, "50.00 %"},
        {&stretcher, 2, 1.0f, "100 %"},   {&stretcher, 3, 1.0f, "<untouched>"},
        {&scratch, 0, 1.0f, "1\\2"},      {&scratch, 0, 0.0f, "1\\32T"},     {&scratch, 1, 0.0f, "-100 %"},
        {&scratch, 3, 0.75f, "50.00 %"},  {&scratch, 2, 0.5f, "50.00 %"},    {&scratch, 4, 1.0f, "100 %"},
        {&scratch, 5, 1.0f, "TODO"},      {&scratch, 6, 1.0f, "<untouched>"},
        {&tape, 0, 1.0f, "bar"},          {&tape, 0, 0.0f, "1\\128T"},       {&tape, 1, 0.00005f, "-100 %"},
        {&tape, 1, 1.0f, "100 %"},        {&tape, 1, 0.75f, "50.00 %"},      {&tape, 2, 1.0f, "<untouched>"},
        {&vinyl, 0, 0.5f, "todo"},        {&vinyl, 3, 0.5f, "todo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fxtest::text(*c.fx, c.index, c.value), c.text) << c.fx->effectName << " " << c.index << " "
                                                                 << c.value;

    std::vector<std::string> menu;
    looper.fillParamMenu(0, menu);
    ASSERT_EQ(menu.size(), 16u);
    EXPECT_EQ(menu.front(), "1\\128T");
    EXPECT_EQ(menu.back(), "bar");
    std::vector<std::string> scratchMenu;
    scratch.fillParamMenu(0, scratchMenu);
    EXPECT_EQ(scratchMenu, (std::vector<std::string>{"1\\32T", "1\\32", "1\\16T", "1\\16", "1\\8T", "1\\8", "1\\4T",
                                                      "1\\4", "1\\2T", "1\\2"}));
    std::vector<std::string> untouched{"x"};
    for (QLEffect* fx : std::vector<QLEffect*>{&repeater, &stretcher, &vinyl, &looper}) {
        fx->fillParamMenu(fx == &looper ? 1 : 0, untouched);
        EXPECT_EQ(untouched.size(), 1u) << fx->effectName;
    }
    struct Steps {
        QLEffect* fx;
        float zero, other;
    } steps[] = {{&looper, 16, 0}, {&looper2, 16, 0}, {&repeater, 0, 0}, {&reverser, 16, 0},
                 {&stretcher, 0, 0}, {&scratch, 10, 0}, {&tape, 16, 0},    {&vinyl, 0, 0}};
    for (const Steps& s : steps) {
        EXPECT_EQ(s.fx->getNumSteps(0), s.zero) << s.fx->effectName;
        EXPECT_EQ(s.fx->getNumSteps(1), s.other) << s.fx->effectName;
    }
}

// Registry entries {block, bytes} in the order the constructors make them, which blocks
// stay unregistered, and the listener list through construction and teardown.
TEST(LooperFrame, RegistryAndListenerOrder)
{
    TimeBase tb;  // 44.1 kHz, 120 bpm: 22050 samples a beat
    auto entry = [&](size_t i) { return tb.memory.entries.at(i); };
    {
        QLLooperX fx(1, tb.info, nullptr);
        ASSERT_EQ(tb.memory.entries.size(), 6u);
        const QLDSPBuffer* order[] = {&fx.bufferLeft, &fx.bufferRight, &fx.preGateLeft,
                                      &fx.preGateRight, &fx.ringLeft,  &fx.ringRight};
        const int bytes[] = {264600 * 4, 264600 * 4, 132300 * 4, 132300 * 4, 264600 * 4, 264600 * 4};
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(entry(i).block, order[i]->getData()) << i;
            EXPECT_EQ(entry(i).bytes, bytes[i]) << i;
        }
        EXPECT_EQ(fx.barLength, 88200);
        EXPECT_EQ(fx.syncedSize, 11025);
    }
    EXPECT_TRUE(tb.memory.entries.empty());
    EXPECT_TRUE(tb.tempo.listeners.empty());

    auto l2 = std::make_unique<QLLooperX2>(1, tb.info, nullptr);
    auto rep = std::make_unique<QLRepeater>(1, tb.info, nullptr);
    auto rev = std::make_unique<QLReverserX>(1, tb.info, nullptr);
    auto str = std::make_unique<QLBeatStretcher>(1, tb.info, nullptr);
    auto scr = std::make_unique<QLScratchLooper>(1, tb.info, nullptr);
    auto tape = std::make_unique<QLTapeFingerX>(1, tb.info, nullptr);
    auto vin = std::make_unique<QLVinyl>(1, tb.info, nullptr);
    const std::vector<std::pair<const QLDSPBuffer*, int>> expected = {
        {&l2->bufferLeft, 176400 * 4},   {&l2->bufferRight, 176400 * 4}, {&rep->bufferLeft, 88200 * 4},
        {&rep->bufferRight, 88200 * 4},  {&str->frozenLeft, 270112 * 4}, {&str->frozenRight, 270112 * 4},
        {&str->historyLeft, 5512 * 4},   {&str->historyRight, 5512 * 4}, {&scr->bufferLeft, 66152 * 4},
        {&scr->bufferRight, 66152 * 4},  {&vin->bufferLeft, 8000 * 4},   {&vin->bufferRight, 8000 * 4}};
    ASSERT_EQ(tb.memory.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entry(i).block, expected[i].first->getData()) << i;
        EXPECT_EQ(entry(i).bytes, expected[i].second) << i;
    }
    // Plain arrays for the reversers' rings and the tape; aligned but unlisted scratch.
    EXPECT_EQ(rev->bufferLeft.aligned, 0);
    EXPECT_EQ(tape->bufferRight.aligned, 0);
    EXPECT_EQ(str->wetLeft.aligned, 1);
    EXPECT_EQ(str->wetLeft.registered, 0);
    EXPECT_EQ(scr->snapshotRight.aligned, 1);
    EXPECT_EQ(scr->snapshotRight.registered, 0);
    EXPECT_EQ(l2->bufferRight.aligned, 1);
    EXPECT_EQ(rev->ringLength, 88200u);
    EXPECT_EQ(rev->bufferLeft.getCapacity(), 88201u);
    EXPECT_EQ(str->wetLeft.getCapacity(), 16u);
    EXPECT_EQ(scr->snapshotLeft.getCapacity(), 66152u);
    EXPECT_EQ(scr->ringLength, 44100);
    EXPECT_EQ(scr->snapshotLeft.getSize(), 44102u);
    EXPECT_EQ(tape->bufferLeft.getCapacity(), 940801u);
    EXPECT_EQ(str->grainMax, 5512u);
    EXPECT_EQ(str->eightBeats, 176400);
    EXPECT_EQ(str->grainSize, 5512u);
    EXPECT_FLOAT_EQ(str->crossfade, 0.28f);
    EXPECT_EQ(rep->bufferLeft.getCapacity(), 88200u);

    const std::vector<QLBPMChangeInterface*> listeners = {l2.get(), rep.get(), rev.get(), str.get(),
                                                          scr.get(), tape.get(), vin.get()};
    EXPECT_EQ(tb.tempo.listeners, listeners);
    // Removing two from the middle leaves the others, and their registry entries, in order.
    rev.reset();
    str.reset();
    EXPECT_EQ(tb.tempo.listeners,
              (std::vector<QLBPMChangeInterface*>{l2.get(), rep.get(), scr.get(), tape.get(), vin.get()}));
    ASSERT_EQ(tb.memory.entries.size(), 8u);
    EXPECT_EQ(entry(3).block, rep->bufferRight.getData());
    EXPECT_EQ(entry(4).block, scr->bufferLeft.getData());

    // Without registries nothing is listed and teardown skips the lists.
    TimeBase bare(44100.0f, 120.0, false);
    for (auto& m : looptest::makers()) {
        std::unique_ptr<QLEffect> fx(m.make(bare.info, nullptr));
        EXPECT_EQ(fx->status, 0) << m.name;
    }
}

TEST(LooperFrame, VinylRingsAtOtherRates)
{
    TimeBase tb(48000.0f, 120.0);
    QLVinyl fx(1, tb.info, nullptr);
    EXPECT_EQ(fx.ringLength, 8707u);
    EXPECT_FLOAT_EQ(fx.maxDepth, 8400.0f);
    ASSERT_EQ(tb.memory.entries.size(), 2u);
    EXPECT_EQ(tb.memory.entries[0].block, fx.bufferLeft.getData());
    EXPECT_EQ(tb.memory.entries[0].bytes, 8707 * 4);
    EXPECT_EQ(tb.memory.entries[1].block, fx.bufferRight.getData());
    QLBeatStretcher s48(1, tb.info, nullptr);
    EXPECT_EQ(s48.grainMax, 5999u);
    TimeBase hi(96000.0f, 120.0);
    QLBeatStretcher s96(1, hi.info, nullptr);
    EXPECT_EQ(s96.grainMax, 11998u);
}

// Tempo rebuilds: growth keeps contents and moves registry entries to the end; a rise
// only shortens lengths; a bar of 0 samples gives status 3, a tempo without finite
// positive samples per beat changes nothing.
TEST(LooperFrame, TempoRebuildsAndStatus)
{
    TimeBase tb;
    QLLooperX fx(1, tb.info, nullptr);
    QLLooperX2 fx2(1, tb.info, nullptr);
    QLBeatStretcher st(1, tb.info, nullptr);
    fx.ringLeft.getData()[5] = 0.25f;
    st.frozenLeft.getData()[270111] = 0.5f;
    float* ringBlock = fx.ringLeft.getData();

    tb.changeTempo(60.0);
    EXPECT_EQ(fx.barLength, 176400);
    EXPECT_EQ(fx.bufferLeft.getCapacity(), 352800u);
    EXPECT_EQ(fx.preGateLeft.getCapacity(), 176400u);
    EXPECT_EQ(fx.ringLeft.getData(), ringBlock);  // three bars at construction: room enough
    EXPECT_EQ(fx.ringLeft.getSize(), 176400u);
    EXPECT_EQ(fx.ringLeft.getData()[5], 0.25f);
    EXPECT_EQ(fx.status, 0);
    EXPECT_EQ(fx2.bufferLeft.getCapacity(), 176401u);
    EXPECT_EQ(st.frozenLeft.getCapacity(), 358312u);
    EXPECT_EQ(st.frozenLeft.getData()[270111], 0.5f);
    EXPECT_EQ(st.capturePosition, 1u);
    EXPECT_TRUE(tb.hasEntry(fx.bufferLeft.getData()));
    EXPECT_EQ(fx.syncedSize, 22050);  // "1\8" at 60 bpm

    tb.changeTempo(120.0);
    EXPECT_EQ(fx.bufferLeft.getCapacity(), 352800u);
    EXPECT_EQ(fx.bufferLeft.getSize(), 176400u);
    EXPECT_EQ(st.capturePosition, 2u);

    const size_t entries = tb.memory.entries.size();
    for (double bad : {0.0, -120.0, std::numeric_limits<double>::quiet_NaN()}) {
        tb.changeTempo(bad);
        for (auto& m : looptest::makers()) {
            std::unique_ptr<QLEffect> made(m.make(tb.info, nullptr));
            std::vector<float> l(64, 0.5f), r(64, 0.5f);
            fxtest::run(*made, l.data(), r.data(), 64);
        }
        EXPECT_EQ(fx.barLength, 88200) << bad;
        EXPECT_EQ(fx.status, 0) << bad;
        EXPECT_EQ(fx2.status, 0) << bad;
        EXPECT_EQ(st.eightBeats, 176400) << bad;
        EXPECT_EQ(tb.memory.entries.size(), entries);
    }
    // A tempo so fast that a bar is not one sample long.
    tb.changeTempo(1e9);
    EXPECT_EQ(fx.status, 3);
    EXPECT_EQ(fx2.status, 3);
    EXPECT_EQ(st.status, 3);
    std::vector<float> l(32, 0.5f), r(32, -0.5f);
    fx.setParameter(4, 1.0f);
    fxtest::run(fx, l.data(), r.data(), 32);
    EXPECT_EQ(l, std::vector<float>(32, 0.5f));
    tb.changeTempo(120.0);
    EXPECT_EQ(fx.status, 0);
    EXPECT_EQ(fx2.status, 0);
    EXPECT_EQ(st.status, 0);
}

// A tempo so slow that no buffer of its length can be had: status 1, the old blocks
// stay (or, for a growClear, none), the audio passes untouched, and a usable tempo
// brings everything back.
TEST(LooperFrame, FailedGrowthPassesAudioAndRecovers)
{
    TimeBase tb;
    std::vector<std::unique_ptr<QLEffect>> fx;
    auto ms = looptest::makers();
    for (auto& m : ms)
        fx.emplace_back(m.make(tb.info, nullptr));
    tb.changeTempo(0.005);  // 5.3e8 samples a beat
    const std::vector<int> failing = {1, 1, 1, 1, 1, 1, 1, 0, 0};  // tape stop and vinyl follow the rate only
    for (size_t i = 0; i < fx.size(); ++i) {
        EXPECT_EQ(fx[i]->status, failing[i]) << ms[i].name;
        if (ms[i].gate >= 0 && failing[i]) {
            fx[i]->setdrywet(1.0f);
            fx[i]->setParameter((unsigned int)ms[i].gate, 1.0f);
            std::vector<float> l = fxtest::noise(256, 3), r = fxtest::noise(256, 4);
            const std::vector<float> l0 = l, r0 = r;
            fxtest::run(*fx[i], l.data(), r.data(), 256);
            EXPECT_EQ(l, l0) << ms[i].name;
            EXPECT_EQ(r, r0) << ms[i].name;
        }
    }
    tb.changeTempo(120.0);
    for (size_t i = 0; i < fx.size(); ++i)
        EXPECT_EQ(fx[i]->status, 0) << ms[i].name;

    // A sample rate that the rate-sized rings cannot follow: the failed growClear leaves no block.
    QLTapeFingerX tape(1, tb.info, nullptr);
    tb.info.sampleRate = 1e9f;
    tape.update(true);
    EXPECT_EQ(tape.status, 1);
    EXPECT_EQ(tape.bufferLeft.getData(), nullptr);
    tape.setdrywet(1.0f);
    std::vector<float> l(32, 0.25f), r(32, 0.25f);
    fxtest::run(tape, l.data(), r.data(), 32);
    EXPECT_EQ(l, std::vector<float>(32, 0.25f));
    tb.info.setSampleRate(44100.0f);
    tape.update(true);
    EXPECT_EQ(tape.status, 0);
}

// Indices are checked before anything is stored, and a gate value that is not a
// number changes nothing.
TEST(LooperFrame, IndexAndGateChecks)
{
    TimeBase tb;
    for (auto& m : looptest::makers()) {
        std::unique_ptr<QLEffect> fx(m.make(tb.info, nullptr));
        fx->setParameter((unsigned int)fx->numParams, 0.3f);  // no store past the array (the sanitizer checks)
        fx->setParameter(1000u, 0.3f);
        if (m.gate < 0)
            continue;
        const float before = fx->values[m.gate];
        fx->setParameter((unsigned int)m.gate, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(fx->values[m.gate], before) << m.name;
    }
    // A NaN gate neither opens the looper nor closes it.
    QLLooperX looper(1, tb.info, nullptr);
    looper.setParameter(4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(looper.active, 0);
    looper.setParameter(4, 1.0f);
    looper.setParameter(4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(looper.active, 1);
    EXPECT_EQ(looper.lastGate, 1.0f);
}

// The loopers' mix reaches its target at once only for a step between -1e-7 and 1e-8,
// the other effects' for a step between -1e-7 and 1e-7: a rise of 5e-8 a sample still
// ramps in the loopers, and a fall of the same size snaps in all of them.
template <class T>
void expectSnap(float step, bool snaps, const char* name)
{
    TimeBase tb;
    T fx(1, tb.info, nullptr);
    fx.wetLevel = 0.5f;
    fx.wetGain = 0.5f + step * tb.info.controlPeriod;
    fx.clock();
    EXPECT_EQ(fx.wetLevel, snaps ? fx.wetGain : 0.5f) << name << " " << step;
}

TEST(LooperFrame, MixSnapBoundsOfTheControlStep)
{
    struct Case {
        float step;
        bool snaps;
    };
    const Case loopers[] = {{5e-8f, false}, {-5e-8f, true}, {5e-9f, true}, {2e-7f, false}};
    for (const Case& c : loopers) {
        expectSnap<QLLooperX>(c.step, c.snaps, "QLLooperX");
        expectSnap<QLLooperX2>(c.step, c.snaps, "QLLooperX2");
    }
    expectSnap<QLReverserX>(5e-8f, true, "QLReverserX");
    expectSnap<QLScratchLooper>(5e-8f, true, "QLScratchLooper");
}

// The stretcher's recording holds trunc(12 x samples per beat + grain maximum) as one
// fused step: at this tempo the separate product would round up to the next sample.
TEST(LooperFrame, StretcherRecordingSizeIsOneFusedStep)
{
    TimeBase tb;
    tb.info.samplesPerBeat = 0x1.f41552p+8f;  // 500.08328
    QLBeatStretcher fx(1, tb.info, nullptr);
    EXPECT_EQ(fx.grainMax, 5512u);
    EXPECT_EQ(fx.frozenLeft.getCapacity(), 11512u);
}

}  // namespace
