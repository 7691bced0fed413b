// The effect base: its bookkeeping, the dry/wet law, the sync-mode re-application,
// the registry helpers, and the test effect that shows the base alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QLLib/effects/QLBtest.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/DefSyncListCreator.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

// Records every setParameter call and opens the protected registry helpers.
class Probe : public QLEffect, public QLBPMChangeInterface {
public:
    // The probe adds itself to the tempo's listeners and must take itself out on destruction, or
    // the list would keep a pointer to a dead object.
    Probe(QLSystemInfo& info, int n) : QLEffect(7, n, info, nullptr) { addTempoListener(this); }
    ~Probe() override { removeTempoListener(this); }
    void setParameter(unsigned int index, float value) override
    {
        // Recording comes before forwarding, and the call is virtual, so values the base
        // re-applies by itself are seen here too.
        calls.push_back({index, value});
        QLEffect::setParameter(index, value);
    }
    using QLEffect::registerBlock;
    using QLEffect::tempoUsable;
    using QLEffect::unregisterBlock;
    std::vector<std::pair<unsigned int, float>> calls;
};

TEST(QLEffect, ConstructedStateNamesDefaultsAndIndicesOutOfRange)
{
    TimeBase tb;
    // With no parameters the arrays are null, so names and defaults have to be answered without
    // touching them.
    QLEffect none(1, 0, tb.info, nullptr);
    EXPECT_EQ(none.values, nullptr);
    EXPECT_EQ(none.defaults, nullptr);
    EXPECT_EQ(none.paramNames, nullptr);
    EXPECT_EQ(fxtest::paramName(none, 0), "unused");
    EXPECT_EQ(none.getDefaultValue(0), 0.0f);

    QLEffect fx(9, 3, tb.info, getDefaultPowerSyncList());
    EXPECT_STREQ(fx.effectName, "QLEffect unspecified");
    EXPECT_EQ(fx.id, 9);
    EXPECT_EQ(fx.status, 0);
    EXPECT_EQ(fx.memoryManager, &tb.memory);
    // The starting mix of 0.5 gives both sides sqrt(0.5).
    EXPECT_EQ(fx.dryGain, 0.70710677f);
    EXPECT_EQ(fx.wetGain, 0.70710677f);
    EXPECT_EQ(fx.drywet, 0.5f);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(fxtest::paramName(fx, i), "no name set");
        EXPECT_EQ(fx.getDefaultValue((int)i), 0.5f);
        EXPECT_EQ(fx.values[i], 0.0f);
    }
    EXPECT_EQ(fxtest::paramName(fx, 3), "unused");
    EXPECT_EQ(fx.getDefaultValue(3), 0.0f);
    EXPECT_EQ(fx.getDefaultValue(-1), 0.0f);  // unsigned comparison

    // An index past the parameters stores nothing (the sanitizer sees any write).
    fx.setParameter(3, 0.9f);
    fx.setParameter(0xFFFFFFFFu, 0.9f);
    EXPECT_EQ(fx.values[2], 0.0f);
    fx.setParameter(2, 0.25f);
    EXPECT_EQ(fx.values[2], 0.25f);

    EXPECT_EQ(fxtest::text(fx, 0, 0.25f), "0.250000");
    char buf[64];
    fx.getParameterValueString(2, buf);  // the current value
    EXPECT_STREQ(buf, "0.250000");
    EXPECT_FALSE(fx.needsClock());
    EXPECT_TRUE(fx.prepare());
    EXPECT_EQ(fx.getNumSteps(0), 0.0f);
    // One entry is put in beforehand so that both clearing the menu and adding to it would change
    // the size.
    std::vector<std::string> menu{"x"};
    fx.fillParamMenu(0, menu);
    EXPECT_EQ(menu.size(), 1u);
}

// Wet is sqrt(f) and dry is sqrt(1 - f), so their squares add up to 1: 0.25 gives 0.5 and
// sqrt(0.75), about 0.866.
TEST(QLEffect, DryWetIsEqualPower)
{
    TimeBase tb;
    QLEffect fx(1, 1, tb.info, nullptr);
    struct Case {
        float f, wet, dry;
    } cases[] = {{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {0.5f, 0.70710677f, 0.70710677f}, {0.25f, 0.5f, sqrtf(0.75f)}};
    for (const Case& c : cases) {
        fx.setdrywet(c.f);
        EXPECT_EQ(fx.drywet, c.f);
        EXPECT_EQ(fx.wetGain, c.wet);
        EXPECT_EQ(fx.dryGain, c.dry);
    }
    // Outside 0..1 the side whose share is negative takes nothing (its square root would
    // be not a number), the other follows the law; not a number is the starting mix and an
    // infinity the values' reach. The value given is kept in drywet.
    struct Outside {
        // For 1.5 the dry share is 1 - 1.5 = -0.5, so dry is 0; for -3 it is 1 + 3 = 4, so dry is
        // 2. An infinity counts as 1e30, whose root 1e15 keeps the gain finite.
        float f, wet, dry;
    } outside[] = {{1.5f, sqrtf(1.5f), 0.0f},
                   {-3.0f, 0.0f, 2.0f},
                   {std::nanf(""), 0.70710677f, 0.70710677f},
                   {INFINITY, 1e15f, 0.0f},
                   {-INFINITY, 0.0f, sqrtf(1e30f)}};
    for (const Outside& c : outside) {
        fx.setdrywet(c.f);
        // Not a number never equals itself, so that case needs its own test on both sides.
        EXPECT_TRUE(fx.drywet == c.f || (std::isnan(c.f) && std::isnan(fx.drywet)));
        EXPECT_EQ(fx.wetGain, c.wet) << c.f;
        EXPECT_EQ(fx.dryGain, c.dry) << c.f;
    }
}

TEST(QLEffect, SyncModeAndResetParameterReapplyEveryValueInOrder)
{
    TimeBase tb;
    Probe fx(tb.info, 3);
    // Three different values, so that a re-application in the wrong order or with a neighbour's
    // value shows.
    fx.setParameter(0, 0.1f);
    fx.setParameter(1, 0.2f);
    fx.setParameter(2, 0.3f);
    // The calls made while setting up are dropped, leaving just those that setSyncMode makes.
    fx.calls.clear();
    fx.setSyncMode(kSyncFilterStraightDotted);
    EXPECT_EQ(fx.syncMode, kSyncFilterStraightDotted);
    ASSERT_EQ(fx.calls.size(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(fx.calls[i].first, i);
        EXPECT_EQ(fx.calls[i].second, fx.values[i]);
    }
    fx.calls.clear();
    fx.resetParameter();
    EXPECT_EQ(fx.calls.size(), 3u);
}

TEST(QLEffect, RegistryHelpersRemoveFirstMatchAndSkipWithoutRegistry)
{
    TimeBase tb;
    {
        Probe fx(tb.info, 1);
        ASSERT_EQ(tb.tempo.listeners.size(), 1u);
        int a, b;
        // The same address is registered twice with different sizes, so the entry left behind
        // tells which one was removed: the first goes, and b with 8 and a with 12 remain.
        fx.registerBlock(&a, 4);
        fx.registerBlock(&b, 8);
        fx.registerBlock(&a, 12);
        fx.unregisterBlock(&a);
        ASSERT_EQ(tb.memory.entries.size(), 2u);
        EXPECT_EQ(tb.memory.entries[0].block, &b);
        EXPECT_EQ(tb.memory.entries[1].bytes, 12);
        fx.unregisterBlock(&a);
        fx.unregisterBlock(&a);  // none left: no change
        EXPECT_EQ(tb.memory.entries.size(), 1u);

        // setMemReset moves later registrations to the new registry.
        QLMemoryManager other;
        // Entries already made stay where they are: b's entry remains in the old registry while
        // the new one takes a's.
        fx.setMemReset(&other);
        fx.registerBlock(&a, 4);
        EXPECT_EQ(other.entries.size(), 1u);
        // With a null registry both helpers do nothing, so b's entry survives the unregister call
        // below. It also detaches fx from other, which is declared later and so is destroyed
        // before fx.
        fx.setMemReset(nullptr);
        fx.registerBlock(&a, 4);
        fx.unregisterBlock(&b);
        EXPECT_EQ(tb.memory.entries.size(), 1u);
    }
    // The inner block has ended, so the probe's destructor has run and removed its listener while
    // the time base still lives.
    EXPECT_TRUE(tb.tempo.listeners.empty());

    // This time base offers no registry; registering must then pass quietly instead of following a
    // null pointer.
    TimeBase bare(44100.0f, 120.0, false);
    Probe fx(bare.info, 1);
    EXPECT_EQ(fx.memoryManager, nullptr);
    int c;
    fx.registerBlock(&c, 4);
    // 120 bpm at 44100 Hz is 22050 samples per beat, a finite length that tempo-based code can
    // work with.
    EXPECT_TRUE(fx.tempoUsable());
    bare.info.setBPM(0.0);  // infinite samples per beat
    EXPECT_FALSE(fx.tempoUsable());
}

TEST(QLBtest, LeavesAudioUntouchedAndKeepsBaseBookkeeping)
{
    TimeBase tb;
    QLBtest fx(3, nullptr, tb.info);
    EXPECT_EQ(fx.numParams, 3);
    EXPECT_STREQ(fx.effectName, "QLEffect unspecified");
    EXPECT_EQ(fxtest::paramName(fx, 1), "no name set");
    EXPECT_EQ(fxtest::text(fx, 0, 0.5f), "0.500000");
    // The two channels get different noise, so swapping them would show as well. Copies are needed
    // because the block is processed in place.
    std::vector<float> l = fxtest::noise(64, 1), r = fxtest::noise(64, 2);
    const std::vector<float> l0 = l, r0 = r;
    // Even fully wet or fully dry the samples must stay exactly equal: setdrywet only stores
    // gains, and this effect does not apply them to the audio.
    for (float dw : {0.0f, 0.3f, 1.0f}) {
        fx.setdrywet(dw);
        fx.blockprocess(l.data(), r.data(), 64);
        float a = 0.5f, b = -0.5f;
        fx.process(&a, &b);
        EXPECT_EQ(a, 0.5f);
    }
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    fx.setParameter(1, 0.75f);
    EXPECT_EQ(fx.values[1], 0.75f);
}

}  // namespace
