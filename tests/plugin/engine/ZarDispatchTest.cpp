// The parameter dispatch of the plug-in object: conversion rules, guarded
// forwarding between partner ids (with the exact nesting), assignment knobs
// and resets, the editor's page groups, selectors with their fades, and the
// sequencer, wobble and pad controls. Also that ids without a handler, values
// that are not finite and out-of-range values cannot disturb the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

// One setParameter call as it was entered. The depth is the number of calls still running at that
// moment: 0 for a call made by the test, 1 for one forwarded from inside it, and so on.
struct Call {
    int id;
    float value;
    int depth;
};

// Records every setParameter call, nested ones included, with its depth.
class ProbeZar : public QLZarOvodiv {
public:
    using QLZarOvodiv::QLZarOvodiv;
    // Forwarded calls arrive here too, because the method is virtual. Each call is stored before
    // the base method runs, so the list is in order of entry, with an outer call ahead of those it
    // causes.
    void setParameter(VstInt32 index, float value) override
    {
        if (recording)
            calls.push_back({index, value, depth});
        // The depth is kept whether or not recording is on, and must return to its old value after
        // the base call, or later calls would look nested.
        ++depth;
        QLZarOvodiv::setParameter(index, value);
        --depth;
    }
    bool recording = false;
    int depth = 0;
    std::vector<Call> calls;
};

// Counts refreshes; stands in for the plug-in's editor while a test runs.
class CountingEditor : public QLZarOvodivEditor {
public:
    explicit CountingEditor(AudioEffect* effect) : QLZarOvodivEditor(effect, false) {}
    // The base method is not called, so a refresh draws nothing and leaves just the count.
    void update() override { ++updates; }
    int updates = 0;
};

// Each word of the set holds 32 layers. Layer 65, for example, is bit 1 of word 2, since 65 = 2 *
// 32 + 1.
bool layerOn(const uint32_t* set, int layer)
{
    return (set[layer / 32] >> (layer % 32)) & 1u;
}

void setLayer(uint32_t* set, int layer, bool on)
{
    if (on)
        set[layer / 32] |= 1u << (layer % 32);
    else
        set[layer / 32] &= ~(1u << (layer % 32));
}

// Gives each test a fresh plug-in whose editor pointer is swapped for the counting editor. The
// tests then drive it through setParameter and look at the public engine fields, the layer bits
// and the recorded calls.
class ZarDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        zartest::resetHost();
        z.reset(new ProbeZar(zartest::hostCallback, false));
        editor.reset(new CountingEditor(z.get()));
        realEditor = z->pluginEditor;
        std::memcpy(editor->layerSet, realEditor->layerSet, sizeof(editor->layerSet));
        z->pluginEditor = editor.get();
    }
    void TearDown() override
    {
        z->pluginEditor = realEditor;
        z.reset();
    }

    void set(int id, float v) { z->setParameter(id, v); }

    // The value float of a parameter object by id (editor-only ids included).
    float value(int id)
    {
        // Reads through the object's value pointer where it has one, and otherwise asks the object
        // with readValue. An unknown id fails the test and returns -999, which matches no expected
        // value.
        for (QLParameterObject* p : z->parameterLists[1])
            if (p->parameterId == id)
                return p->value ? *p->value : p->readValue(id);
        ADD_FAILURE() << "no parameter object for id " << id;
        return -999.0f;
    }

    // Drops the earlier calls and starts a new list. Recording then stays on, so calls made after
    // the checks go on being added until the next record().
    void record()
    {
        z->calls.clear();
        z->recording = true;
    }

    uint32_t* layers() { return editor->layerSet; }

    // The bytes of the engine state, to show that a call changed nothing.
    std::vector<unsigned char> snapshot()
    {
        // Copies the three base parts of the object and the layer bits as raw bytes. Comparing
        // bytes also catches changes that a float comparison hides, such as 0.0 becoming -0.0, and
        // treats a NaN as equal to itself.
        std::vector<unsigned char> bytes;
        auto add = [&bytes](const void* p, size_t n) {
            const unsigned char* b = static_cast<const unsigned char*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        add(static_cast<const QLZarParameterValues*>(z.get()), sizeof(QLZarParameterValues));
        add(static_cast<const QLZarDispatchState*>(z.get()), sizeof(QLZarDispatchState));
        add(static_cast<const QLZarEngineState*>(z.get()), sizeof(QLZarEngineState));
        add(editor->layerSet, sizeof(editor->layerSet));
        return bytes;
    }

    testsupport::TempDir temp;
    std::unique_ptr<ProbeZar> z;
    std::unique_ptr<CountingEditor> editor;
    QLZarOvodivEditor* realEditor = nullptr;
};

// The amount ids 25..85 and the assign knob each one mirrors.
const int kKnobOfAmount[61] = {300, 301, 302, 308, 315, 316, 317, 323, 328, 329, 330, 336, 348,
                               349, 350, 356, 425, 426, 427, 433, 134, 135, 141, 124, 125, 131,
                               115, 116, 122, 143, 144, 150, 152, 153, 159, 168, 169, 175, 181,
                               182, 188, 194, 195, 201, 203, 204, 210, 257, 258, 264, 243, 244,
                               250, 390, 391, 392, 398, 400, 401, 402, 408};

TEST_F(ZarDispatchTest, IdsWithoutHandlerAndUnusableValuesChangeNothing)
{
    // These ids lie inside the range 0..493, unlike 494, -1 and 100000 below, so both kinds of
    // unhandled id are covered.
    const int noHandler[] = {87, 90, 105, 107, 112, 231, 242, 275, 291, 305, 337, 365, 372,
                             388, 409, 418, 436, 448, 470, 474, 482, 491};
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<unsigned char> before = snapshot();
    record();
    set(494, 0.7f);
    set(-1, 0.7f);
    set(100000, 0.7f);
    for (int id : noHandler)
        set(id, 0.7f);
    // a NaN or an infinity from a corrupt state would otherwise bounce between
    // the amount and its knob forever
    for (int id = 0; id <= 493; ++id) {
        set(id, std::numeric_limits<float>::quiet_NaN());
        set(id, inf);
        set(id, -inf);
    }
    EXPECT_TRUE(before == snapshot());
    for (const Call& c : z->calls)
        EXPECT_EQ(c.depth, 0) << "id " << c.id << " forwarded";
}

TEST_F(ZarDispatchTest, SwitchesCutoffFrameAndWobbleKnob)
{
    // The raw value is kept as sent while the switch flips at 0.5, so 0.49 is stored as 0.49 but
    // reads as off.
    struct { float v; float on; } bypass[] = {{0.49f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (auto c : bypass) {
        set(0, c.v);
        EXPECT_EQ(z->bypass, c.v);
        EXPECT_EQ(z->bypassOn, c.on) << c.v;
    }
    // Frames are whole multiples of 230: 128 * 230 = 29440 at the top and 127 * 230 = 29210 for
    // 0.999, so a value just under 1 falls a full frame instead of landing between two.
    struct { float v; float frame; } cutoff[] = {{1.0f, 29440.0f}, {0.999f, 29210.0f}, {0.0f, 0.0f}};
    for (auto c : cutoff) {
        set(1, c.v);
        EXPECT_EQ(z->cutoffDisplayFrame, c.frame) << c.v;
    }
    set(20, 1.0f);
    EXPECT_EQ(z->wobbleKnobQuantized, 1.0f);
    EXPECT_EQ(z->wobbleKnobShown, 1.0f);
    set(12, 0.5f);
    EXPECT_EQ(z->lfoRateDisplay, 25.0f);
}

TEST_F(ZarDispatchTest, EfAttackSettlesOnQuantisedValueWithExactNesting)
{
    // Forwarding is skipped when a value equals the one last sent. Clearing both memories makes
    // sure that 0.5 starts the whole chain.
    z->efAttackSent = 0.0f;
    z->efAttackMirrorSent = 0.0f;
    record();
    set(8, 0.5f);
    // 0.5 quantises to 0.499, the knob sends back 0.498, a fixed point
    ASSERT_EQ(z->calls.size(), 4u);
    const int ids[] = {8, 297, 8, 297};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(z->calls[i].id, ids[i]);
        EXPECT_EQ(z->calls[i].depth, i);
    }
    EXPECT_FLOAT_EQ(z->efAttack, 0.498f);
    EXPECT_FLOAT_EQ(z->efAttackMirror, 0.498f);
    EXPECT_FLOAT_EQ(z->efAttackSent, 0.498f);
    // the outer call derives its display from its own first quantisation
    EXPECT_FLOAT_EQ(z->efAttackInverse, 0.501f);
    // 76 * 0.499 = 37.924, and the inverse above is 1 - 0.499 = 0.501, although the stored attack
    // has already moved on to 0.498.
    EXPECT_FLOAT_EQ(z->efAttackKnobOffset, 76.0f * 0.499f);

    record();
    set(8, 0.3f);
    // 0.3 comes back from the knob unchanged, so the chain ends one call sooner than it did for
    // 0.5.
    EXPECT_EQ(z->calls.size(), 3u);
    EXPECT_FLOAT_EQ(z->efAttack, 0.3f);

    // the release re-reads its quantised value after the nested calls
    z->efReleaseSent = 0.0f;
    z->efReleaseMirrorSent = 0.0f;
    set(9, 0.5f);
    EXPECT_FLOAT_EQ(z->efReleaseQuantized, 0.498f);
    // This is 1 - 0.498, from the settled value, where the attack gave 1 - 0.499 from its first
    // one.
    EXPECT_FLOAT_EQ(z->efReleaseInverse, 0.502f);
    EXPECT_FLOAT_EQ(z->efReleaseMirror, 0.498f);
}

TEST_F(ZarDispatchTest, WblSetAllSendsOneWaveToEverySlot)
{
    // The wave index runs from 0 to 15, the display shows index + 1, and the slots receive index /
    // 15. For 0.5 the index is 8, so the display is 9 and each slot gets about 0.5333, which must
    // turn back into wave 8.
    struct { float v; float display; float sent; float wave; } cases[] = {
        {1.0f, 16.0f, 1.0f, 15.0f},
        {0.99f, 16.0f, 1.0f, 15.0f},
        {0.5f, 9.0f, 8.0f * 0.06666667f, 8.0f},
        {0.0f, 1.0f, 0.0f, 0.0f},
    };
    for (auto c : cases) {
        set(23, c.v);
        EXPECT_EQ(z->wblSetAllDisplay, c.display) << c.v;
        for (int id = 219; id <= 230; ++id)
            EXPECT_EQ(value(id), c.sent) << c.v << " slot " << id;
        const float* indices[] = {&z->wblWave1Index, &z->wblWave7Index, &z->wblWave12Index};
        for (const float* index : indices)
            EXPECT_EQ(*index, c.wave) << c.v;
    }
    // the same wave again forwards nothing
    record();
    set(23, 0.0f);
    EXPECT_EQ(z->calls.size(), 1u);
}

TEST_F(ZarDispatchTest, EveryAmountAndItsKnobStayInStep)
{
    // Both directions are tried for every pair. The two values differ, so the knob's 0.75 is a
    // real change and is not held back as a repeat of the 0.25 just sent.
    for (int i = 0; i < 61; ++i) {
        const int amount = 25 + i;
        const int knob = kKnobOfAmount[i];
        set(amount, 0.25f);
        EXPECT_EQ(value(knob), 0.25f) << amount;
        set(knob, 0.75f);
        // the resonance knobs send their two-decimal value, 0.75 either way
        EXPECT_EQ(value(amount), 0.75f) << knob;
    }
    // the same value again forwards nothing
    record();
    set(25, 0.75f);
    EXPECT_EQ(z->calls.size(), 1u);

    set(300, 0.75f);
    // A depth is the knob value spread over -1..1: 2 * 0.75 - 1 = 0.5.
    EXPECT_EQ(z->cutoffEfDepth, 0.5f);
    set(315, 0.756f);
    // The knob keeps 0.756, but its amount gets 0.75, so the value is cut to two decimals, not
    // rounded to 0.76. The depth follows the cut value: 2 * 0.75 - 1 = 0.5.
    EXPECT_EQ(value(315), 0.756f);
    EXPECT_EQ(z->resoEfDepth, 0.5f);
    EXPECT_EQ(value(29), 0.75f);

    // The sequencer output must be in place before the knobs move, as the terms are worked out
    // during the call: 1.0 * 0.25 = 0.25 for the cutoff and -1.0 * 0.25 = -0.25 for the resonance.
    z->seqOutput = 0.25f;
    set(302, 1.0f);
    EXPECT_EQ(z->cutoffSeqDepth, 1.0f);
    EXPECT_EQ(z->cutoffSeqTerm, 0.25f);
    set(317, 0.0f);
    EXPECT_EQ(z->resoSeqTerm, -0.25f);
}

TEST_F(ZarDispatchTest, ResetsRecentreTheirAmounts)
{
    set(303, 1.0f);
    // The press leaves 0.50001 and the release 0.5. As the two differ, the release is forwarded as
    // a change, and the depth reaches exactly 0 only then.
    for (int id : {300, 301, 302, 308, 25, 26, 27, 28})
        EXPECT_EQ(value(id), 0.50001f) << id;
    EXPECT_EQ(z->cutoffAssignResetOn, 1.0f);
    // a second press without a release forwards nothing
    record();
    set(303, 1.0f);
    EXPECT_EQ(z->calls.size(), 1u);
    set(303, 0.0f);
    for (int id : {300, 301, 302, 308, 25, 26, 27, 28})
        EXPECT_EQ(value(id), 0.5f) << id;
    EXPECT_EQ(z->cutoffEfDepth, 0.0f);

    // the resonance knobs keep 0.50001 but send 0.5; the release then sends nothing
    set(318, 1.0f);
    for (int id : {315, 316, 317, 323})
        EXPECT_EQ(value(id), 0.50001f) << id;
    for (int id : {29, 30, 31, 32})
        EXPECT_EQ(value(id), 0.5f) << id;
    EXPECT_EQ(z->resoEfDepth, 0.0f);
    record();
    set(318, 0.0f);
    // Depth 2 would be a host amount: the reset is at 0, its knob at 1, the amount at 2. The
    // amounts already hold 0.5 from the press, so the knobs have nothing new to send.
    for (const Call& c : z->calls)
        EXPECT_NE(c.depth, 2) << "release reached host amount " << c.id;

    // the EF source reset touches the EF amounts only
    set(26, 0.9f);
    set(57, 0.1f);
    set(103, 1.0f);
    set(103, 0.0f);
    // 57 starts from 0.1, so its return to 0.5 is a real move, and its knob 152 must follow.
    // Amount 26 belongs to another source and keeps its 0.9.
    for (int id : {57, 60, 63, 66, 69, 72, 25, 29, 33, 37, 41, 78, 82, 75, 152, 300})
        EXPECT_EQ(value(id), 0.5f) << id;
    EXPECT_EQ(value(26), 0.9f);
}

TEST_F(ZarDispatchTest, ButtonsKeepStateAndRefreshWhereTheyShould)
{
    struct { int id; bool refresh; } cases[] = {
        {304, false}, {306, true}, {118, false}, {120, true}, {88, false}, {89, true},
        {434, false}, {435, true}, {276, true}, {444, true}, {411, false}, {414, false},
        {439, true}, {471, true}, {15, true}, {16, false}, {17, true}, {22, true},
    };
    for (auto c : cases) {
        // The count is cleared for each id, so the check below asks for exactly one refresh per
        // call, or none.
        editor->updates = 0;
        set(c.id, 0.7f);
        EXPECT_EQ(value(c.id), 0.7f) << c.id;
        EXPECT_EQ(editor->updates, c.refresh ? 1 : 0) << c.id;
    }
    // The parameters above still hold 0.7, while the flags derived from them read as fully on.
    EXPECT_EQ(z->cutoffAssignLearnOn, 1.0f);
    EXPECT_EQ(z->midiLearn1On, 1.0f);
    EXPECT_EQ(z->aboutButtonOn, 1.0f);
    EXPECT_EQ(z->lfoTrigOn, 1.0f);
}

TEST_F(ZarDispatchTest, ModulationPageSwitchesLayersAndReappliesDependents)
{
    // The page layers are shown only while layer 0 is, so it has to be on before a page is chosen.
    setLayer(layers(), 0, true);
    set(86, 0.0f);  // LFO sync mode 0
    set(493, 0.0f);
    EXPECT_TRUE(layerOn(layers(), 3));
    EXPECT_EQ(z->modChoiceMarks[0], 22.0f);

    record();
    set(493, 0.25f);
    EXPECT_EQ(z->modChoiceIndex, 1);
    for (int l : {3, 5, 8})
        EXPECT_FALSE(layerOn(layers(), l)) << l;
    EXPECT_TRUE(layerOn(layers(), 4));
    // Layers 6 and 65 go with page 1 in sync mode 0. In another mode the page shows a different
    // group, which is why 1, 7 and 66 must be off here.
    for (int l : {6, 65})
        EXPECT_TRUE(layerOn(layers(), l)) << l;
    for (int l : {1, 7, 66})
        EXPECT_FALSE(layerOn(layers(), l)) << l;
    EXPECT_EQ(z->modChoiceMarks[0], 0.0f);
    EXPECT_EQ(z->modChoiceMarks[1], 22.0f);
    bool reappliedLfo = false;
    // Depth 1 means that the page change itself called the sync selector, whose layers depend on
    // the page. Without that call the layers would stay as the previous page left them.
    for (const Call& c : z->calls)
        reappliedLfo |= c.id == 86 && c.depth == 1;
    EXPECT_TRUE(reappliedLfo);

    record();
    set(493, 0.5f);
    EXPECT_FALSE(layerOn(layers(), 4));
    EXPECT_TRUE(layerOn(layers(), 5));
    for (int l : {1, 6, 7, 65, 66})
        EXPECT_FALSE(layerOn(layers(), l)) << l;
    bool reappliedSeq = false;
    for (const Call& c : z->calls)
        reappliedSeq |= c.id == 296 && c.depth == 1;
    EXPECT_TRUE(reappliedSeq);

    // with layer 0 hidden every page layer goes
    set(493, 0.25f);
    // Clearing the bit hides just layer 0. The page layers are worked out again when 493 is next
    // set.
    setLayer(layers(), 0, false);
    set(493, 0.75f);
    for (int l : {3, 4, 5, 8, 6, 65})
        EXPECT_FALSE(layerOn(layers(), l)) << l;
}

TEST_F(ZarDispatchTest, LfoSyncMenuAndTargetLists)
{
    setLayer(layers(), 0, true);
    set(493, 0.25f);
    set(95, 1.0f);
    // The menu has three entries, 0 to 2. The top entry goes on to the sync mode as 1.0, which
    // becomes mode 2 and swaps layers 6 and 65 for 1, 7 and 66.
    EXPECT_EQ(z->lfoSyncMenuIndex, 2.0f);
    EXPECT_EQ(z->lfoSyncModeValue, 1.0f);
    EXPECT_EQ(z->lfoSyncMode, 2.0f);
    for (int l : {1, 7, 66})
        EXPECT_TRUE(layerOn(layers(), l)) << l;
    EXPECT_FALSE(layerOn(layers(), 65));

    set(493, 0.0f);
    set(290, 1.0f);
    EXPECT_EQ(z->modList1Index, 4.0f);
    EXPECT_EQ(z->modList1Page, 4.0f);
    EXPECT_EQ(z->modList1Slot, 5.0f);
    // Pages run from 0 to 19, so a page is sent as a multiple of 1/19: page 4 becomes 4 / 19,
    // about 0.2105.
    EXPECT_EQ(z->modListPageSent, 4.0f * 0.05263158f);
    EXPECT_EQ(z->modListPageIndex, 4);
    EXPECT_TRUE(layerOn(layers(), 55));
    EXPECT_EQ(z->modListSlotOffset, 200.0f);
    set(290, 0.79f);
    // The list has five entries, and 0.79 * 5 = 3.95 is cut to 3. Slots count from 1, so entry 3
    // is slot 4.
    EXPECT_EQ(z->modListPageIndex, 3);
    EXPECT_EQ(z->modList1Slot, 4.0f);
    EXPECT_TRUE(layerOn(layers(), 50));
    EXPECT_FALSE(layerOn(layers(), 55));

    // a list of another page records its choice but the screen stays
    record();
    set(287, 0.5f);
    EXPECT_EQ(z->modList2Index, 2.0f);
    // The first list takes pages 0 to 4, so entry 2 of this one is page 5 + 2 = 7.
    EXPECT_EQ(z->modList2Page, 7.0f);
    EXPECT_EQ(z->calls.size(), 1u);
    EXPECT_EQ(z->modListPageIndex, 3);

    set(278, 1.0f);
    EXPECT_EQ(z->modListPageIndex, 19);
    // Of the fifty list layers exactly one may be on, so the layer of the page shown before must
    // have been cleared.
    for (int l = 9; l <= 58; ++l)
        EXPECT_EQ(layerOn(layers(), l), l == 58) << l;
}

TEST_F(ZarDispatchTest, FilterTypeSelectorsAndFades)
{
    // There are 22 types, and the product is cut to a whole number: 0.0454 * 22 = 0.9988 gives 0
    // and 0.0455 * 22 = 1.001 gives 1. At 1.0 the result is held at 21.
    struct { int id; float v; int type; } cases[] = {
        {381, 1.0f, 21}, {381, 0.0454f, 0}, {381, 0.0455f, 1}, {373, 1.0f, 21}, {373, 0.0f, 0},
    };
    for (auto c : cases) {
        set(c.id, c.v);
        EXPECT_EQ(c.id == 381 ? z->normalFilterType : z->vowelFilterType, c.type) << c.v;
    }

    // A type change fades over about a millisecond. At 44.1 samples per millisecond, for example,
    // the count is 43.1 cut to 43.
    const int fadeCount = (int)(z->systemInfo.samplesPerMs - 1.0f);
    // The last filter outputs are held when the type changes, so they are set to known values
    // before the call.
    z->normalFilterOutL = 0.25f;
    z->normalFilterOutR = -0.5f;
    z->normalTypeFadeCount = 0;
    set(381, 0.5f);
    EXPECT_EQ(z->normalFilterType, 11);
    EXPECT_EQ(z->normalTypeFadeCount, fadeCount);
    EXPECT_EQ(z->normalTypeFadeHeldL, 0.25f);
    EXPECT_EQ(z->normalTypeFadeHeldR, -0.5f);
    // the same type again starts no fade but still refreshes
    z->normalTypeFadeCount = 0;
    editor->updates = 0;
    set(381, 0.5f);
    EXPECT_EQ(z->normalTypeFadeCount, 0);
    EXPECT_EQ(editor->updates, 1);

    struct { float v; int type; } list[] = {{0.5f, 11}, {1.0f, 21}, {0.0f, 0}};
    for (auto c : list) {
        set(442, c.v);
        EXPECT_EQ(z->normalFilterType, c.type) << c.v;
        EXPECT_EQ(z->vowelFilterType, c.type) << c.v;
    }

    // Seven types: 0.142 * 7 = 0.994 gives 0, 0.143 * 7 = 1.001 gives 1, and 1.0 is held at 6.
    struct { float v; int type; } drive[] = {{1.0f, 6}, {0.142f, 0}, {0.143f, 1}};
    for (auto c : drive) {
        set(314, c.v);
        EXPECT_EQ(z->driveTypeIndex, c.type) << c.v;
        EXPECT_EQ(z->driveTypeStep, (float)c.type) << c.v;
    }

    set(380, 0.6f);
    EXPECT_EQ(z->vowelModeIndex, 1);
    EXPECT_EQ(z->vowelModeShown, 1.0f);
    EXPECT_EQ(z->vowelModeFadeCount, fadeCount);
}

TEST_F(ZarDispatchTest, FilterGridPressesAlternateTheNudge)
{
    // cell 3 of the second row: list entry 17, filter type 14
    z->filterGridX = 3.5f / 14.0f;
    // A row has 14 cells. The position 0.25 is the middle of column 3 counted from 0, and one full
    // row before it makes entry 14 + 3 = 17.
    z->filterGridPressed = 1.0f;
    set(447, 1.0f);
    EXPECT_EQ(z->normalFilterType, 14);
    EXPECT_EQ(z->vowelFilterType, 14);
    const float firstNudge = z->filterGridNudge;

    // The call with the press cleared ends the first press, so the next one counts as new.
    z->filterGridPressed = 0.0f;
    set(447, 1.0f);
    z->filterGridPressed = 1.0f;
    z->normalTypeFadeCount = 0;
    record();
    set(447, 1.0f);
    // The nudge makes the value sent to the list differ from the last one, so it passes the repeat
    // guard, yet it is small enough to stay on the same entry and type.
    EXPECT_NE(z->filterGridNudge, firstNudge);
    // the list is called again, but the type and so its guard are unchanged
    ASSERT_EQ(z->calls.size(), 2u);
    EXPECT_EQ(z->calls[1].id, 442);
    EXPECT_EQ(z->normalTypeFadeCount, 0);
}

TEST_F(ZarDispatchTest, MouseAreaSwitchesTheThreeRoutings)
{
    set(481, 0.5f);
    // Exactly 0.5 is still off here and 0.51 is on, unlike the bypass, which is already on at 0.5.
    EXPECT_EQ(z->drivePost, 0);
    EXPECT_EQ(z->mouseAreaValue, 0.5f);

    const int fadeCount = (int)(z->systemInfo.samplesPerMs - 1.0f);
    record();
    set(481, 0.51f);
    // One move of the area forwards to all three routing switches, in this order, and each of them
    // starts its own fade.
    const int ids[] = {481, 363, 364, 362};
    ASSERT_EQ(z->calls.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(z->calls[i].id, ids[i]);
    EXPECT_EQ(z->drivePost, 1);
    EXPECT_EQ(z->filterInputSource, 1);
    EXPECT_EQ(z->outputSource, 1);
    EXPECT_EQ(z->driveInFadeCount, fadeCount);
    EXPECT_EQ(z->filterInFadeCount, fadeCount);
    EXPECT_EQ(z->outputFadeCount, fadeCount);
    EXPECT_EQ(z->drivePostShift1, 24.0f);
    EXPECT_EQ(z->drivePostShift2, 0.0f);

    // the drive menu forwards the choice once
    z->driveMenuChoice = 0.5f;
    set(473, 0.0f);
    // The type comes from the stored menu choice, not from the 0.0 passed in: 0.5 * 7 = 3.5 is cut
    // to 3.
    EXPECT_EQ(z->driveTypeIndex, 3);
    record();
    set(473, 0.0f);
    EXPECT_EQ(z->calls.size(), 1u);
}

TEST_F(ZarDispatchTest, OutputTapSwitchesSelectDirectOrDecimated)
{
    set(385, 0.0f);
    EXPECT_EQ(z->outSwitchC1, 0);
    EXPECT_EQ(z->outSelect1, z->outTapsC1[0]);
    set(385, 1.0f);
    EXPECT_EQ(z->outSwitchC1, 1);
    EXPECT_EQ(z->outSelect1, z->outTapsC1[1]);
    set(379, 0.2f);
    // 0.2 is not zero but selects the first tap just as 0.0 does; the switch has two states and
    // nothing in between.
    EXPECT_EQ(z->outSwitchD14, 0);
    EXPECT_EQ(z->vowelOutSelect14, z->outTapsD14[0]);
}

TEST_F(ZarDispatchTest, SequencerDirectionWaveSlotsAndGlideButtons)
{
    // The first step lies just under a quarter, between 0.2497 and 0.2498, so multiplying by 4 and
    // cutting would give the wrong direction for 0.2498.
    struct { float v; int dir; } dirs[] = {{1.0f, 3}, {0.74f, 2}, {0.2497f, 0}, {0.2498f, 1}};
    const float* sources[] = {&z->seqForwardStep, &z->seqBackwardStep, &z->seqPendulumStep,
                              &z->seqRandomStep};
    for (auto c : dirs) {
        set(296, c.v);
        EXPECT_EQ(z->seqDirIndex, c.dir) << c.v;
        // The source is a pointer to one of the engine's own step fields, so the addresses are
        // compared, not the step values.
        EXPECT_EQ(z->seqStepSource, sources[c.dir]) << c.v;
    }
    // host parameter 19 forwards to the menu
    set(19, 0.5f);
    EXPECT_EQ(z->seqDirIndex, 2);
    EXPECT_EQ(z->seqDirectionAreaValue, 0.5f);
    EXPECT_EQ(value(19), 0.5f);

    // Sixteen waves: 0.0624 * 16 = 0.9984 gives 0, 0.0625 * 16 = 1 gives 1, and 1.0 is held at 15.
    struct { float v; float wave; } waves[] = {{0.99f, 15}, {0.5f, 8}, {0.0624f, 0}, {0.0625f, 1}, {1.0f, 15}};
    for (auto c : waves) {
        set(219, c.v);
        EXPECT_EQ(z->wblWave1Index, c.wave) << c.v;
    }

    // The buttons are written straight into the layer being played, so the glide flags and marks
    // stay as they were until 109 is set. The -1 sent there is no button state; the result follows
    // the row.
    float* row = z->stepButtons.layers[z->stepButtons.playLayer];
    for (int k = 0; k < 16; ++k)
        row[k] = (k == 0 || k == 5) ? 1.0f : 0.0f;
    set(109, -1.0f);
    for (int k = 0; k < 16; ++k) {
        const bool on = k == 0 || k == 5;
        EXPECT_EQ(z->seqStepGlide[k], on ? 1.0f : 0.0f) << k;
        EXPECT_EQ(z->glideMarksOn[k], on ? 16.0f : 0.0f) << k;
        EXPECT_EQ(z->glideMarksOff[k], on ? 0.0f : 16.0f) << k;
    }
}

TEST_F(ZarDispatchTest, StepDrawingWritesOncePerPosition)
{
    for (int k = 0; k < 16; ++k) {
        z->seqPendingSteps[k] = (float)k;
        z->seqPendingValues[k] = 0.0625f * k;
    }
    z->seqPendingDrawn = 1;  // as a tick leaves them after a call with the button held
    z->stepDrawY = 0.25f;
    z->stepDrawPressed = 1.0f;
    set(111, 0.4f);
    // 0.4 * 16 = 6.4 is cut to step 6, and the level is the height turned over: 1 - 0.25 = 0.75.
    EXPECT_EQ(z->stepDrawStep, 6.0f);
    EXPECT_EQ(z->stepDrawLevel, 0.75f);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(z->stepTable.getValue((unsigned)k), 0.0625f * k) << k;

    for (int k = 0; k < 16; ++k)
        z->seqPendingValues[k] = 1.0f;
    set(111, 0.4f);
    // The position has not changed, so the new pending values are not written and step 3 keeps
    // 0.1875. 0.41 is still step 6 (6.56 cut), but it is a new position and does write: the guard
    // compares positions, not steps.
    EXPECT_EQ(z->stepTable.getValue(3u), 0.0625f * 3);
    set(111, 0.41f);
    EXPECT_EQ(z->stepTable.getValue(3u), 1.0f);
}

TEST_F(ZarDispatchTest, PadsAndSecondKnobsForwardToHostParameters)
{
    // The call carries just the horizontal position; the vertical one is read from this field and
    // must be set first.
    z->efPadY = 0.75f;
    record();
    set(104, 0.25f);
    ASSERT_GE(z->calls.size(), 3u);
    EXPECT_EQ(z->calls[1].id, 8);
    EXPECT_EQ(z->calls[1].value, 0.25f);
    bool released = false;
    // The release is searched for, not expected at a fixed place, because the attack's own
    // settling calls come before it.
    for (const Call& c : z->calls)
        released |= c.id == 9 && c.depth == 1 && c.value == 0.75f;
    EXPECT_TRUE(released);
    EXPECT_FLOAT_EQ(z->efAttack, 0.249f);

    z->lfoPadY = 0.25f;
    set(100, 0.6f);
    EXPECT_EQ(z->lfoRate, 0.6f);
    // This pad turns its vertical position over, 1 - 0.25 = 0.75, while the pad above passes its
    // own on as it is.
    EXPECT_EQ(z->lfoWave, 0.75f);

    set(274, 0.456f);
    // 0.456 is cut to 0.45 and copied to the second phase; the knob offset is then 0.55 * 80 = 44.
    EXPECT_FLOAT_EQ(z->wblPhase, 0.45f);
    EXPECT_FLOAT_EQ(z->wblPhase2, 0.45f);
    EXPECT_FLOAT_EQ(z->wblPhaseKnobOffset, (1.0f - 0.45f) * 80.0f);
    set(299, 0.3f);
    EXPECT_FLOAT_EQ(z->efFreqRange, 0.3f);
    EXPECT_FLOAT_EQ(z->efFreqRangeMirror, 0.3f);
}

TEST_F(ZarDispatchTest, ValuesOutsideTheRangeStayInsideTheTables)
{
    setLayer(layers(), 0, true);
    // 1e30 is finite, so it is not dropped like a NaN or an infinity, and it is far too large for
    // an int. It has to be limited before it becomes an index.
    const float big = 1.0e30f;
    for (float v : {-1.0f, -big, 7.0f, big}) {
        for (int id : {86, 95, 278, 493, 492, 290, 287, 289, 288, 296, 314, 362, 363, 364, 373,
                       374, 380, 381, 387, 442, 219, 230, 23, 111, 481})
            set(id, v);
        z->filterGridX = v;
        set(447, v);
        EXPECT_GE(z->normalFilterType, 0);
        EXPECT_LE(z->normalFilterType, 21);
        EXPECT_GE(z->modChoiceIndex, 0);
        EXPECT_LE(z->modChoiceIndex, 3);
        EXPECT_GE(z->modListPageIndex, 0);
        EXPECT_LE(z->modListPageIndex, 19);
        EXPECT_GE(z->wblWave12Index, 0.0f);
        EXPECT_LE(z->wblWave12Index, 15.0f);
        EXPECT_GE(z->driveTypeIndex, 0);
        EXPECT_LE(z->driveTypeIndex, 6);
        EXPECT_NE(z->seqStepSource, nullptr);
    }
    // a stored step button outside 0/1 still marks a glide row
    z->stepButtons.layers[z->stepButtons.playLayer][2] = 7.0f;
    z->stepButtons.layers[z->stepButtons.playLayer][3] = -3.0f;
    set(109, -1.0f);
    // 7 counts as on and -3 as off, so each step still gets one mark at 16.
    EXPECT_EQ(z->glideMarksOn[2], 16.0f);
    EXPECT_EQ(z->glideMarksOff[3], 16.0f);
    // pending steps outside the table are written to its last or first step
    for (int k = 0; k < 16; ++k) {
        z->stepTable.setValue(k, 0.5f);
        z->seqPendingSteps[k] = 7.0f;
        z->seqPendingValues[k] = 0.25f;
    }
    // 99 must end at step 15 and -4 at step 0. The other fourteen entries all write 0.25 to step
    // 7, so every remaining step has to keep its 0.5.
    z->seqPendingSteps[0] = 99.0f;
    z->seqPendingValues[0] = 0.875f;
    z->seqPendingSteps[1] = -4.0f;
    z->seqPendingValues[1] = 0.125f;
    z->seqPendingDrawn = 1;
    z->stepDrawY = 0.9f;
    set(111, 0.2f);
    for (int k = 0; k < 16; ++k) {
        const float expected = k == 15 ? 0.875f : k == 0 ? 0.125f : k == 7 ? 0.25f : 0.5f;
        EXPECT_EQ(z->stepTable.getValue((unsigned)k), expected) << "step " << k;
    }
}

TEST_F(ZarDispatchTest, ReapplyingEveryParameterChangesNothing)
{
    setLayer(layers(), 0, true);
    set(493, 0.25f);
    set(381, 0.3f);
    set(300, 0.8f);
    set(8, 0.5f);
    // The first pass lets values settle, as 0.5 for id 8 does by moving to 0.498. The snapshot is
    // therefore taken at a fixed point that the second pass must not move.
    z->CalcInit(false);
    const std::vector<unsigned char> before = snapshot();
    record();
    z->CalcInit(false);
    EXPECT_TRUE(before == snapshot());
    // only the page groups re-apply their dependent selectors
    for (const Call& c : z->calls) {
        if (c.depth > 0) {
            EXPECT_TRUE(c.id == 86 || c.id == 296) << c.id;
        }
    }
    // The byte comparison would also hold if CalcInit did nothing, so this makes sure that the
    // parameters really were sent again.
    EXPECT_GE(z->calls.size(), 230u);
}

}  // namespace
