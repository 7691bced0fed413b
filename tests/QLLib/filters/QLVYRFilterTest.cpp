// The multi-type filter with vowel mode: construction, parameters, the control tick's
// glide and renewal schedule, the mixer and the sample-rate update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

// Glides the cutoff to v and lets it arrive (a glide lasts 67 ticks at 44.1 kHz).
void glideTo(QLVYRFilter& fx, float v, int ticks = 80)
{
    fx.setParameter(0, v);
    flttest::settle(fx, ticks);
}

TEST(QLVYRFilter, ConstructionNamesDefaultsAndSixRegisteredLines)
{
    TimeBase tb;
    auto fx = std::make_unique<QLVYRFilter>(7, tb.info, nullptr);
    EXPECT_STREQ(fx->effectName, "filter");
    const char* names[4] = {"cut", "res", "ft10", "vm"};
    const float defaults[4] = {0.0f, 1.0f, 0.11f, 0.1499f};
    for (unsigned int i = 0; i < 4; ++i) {
        char text[64];
        fx->getParameterName(i, text);
        EXPECT_STREQ(text, names[i]);
        EXPECT_EQ(fx->getDefaultValue((int)i), defaults[i]);
        EXPECT_EQ(fx->values[i], defaults[i]);
    }
    EXPECT_EQ(fx->filterType, 1);
    EXPECT_EQ(fx->vowelVariant, 1);
    EXPECT_EQ(fx->vowelMode, 0);
    EXPECT_EQ(fx->mix, 0.0f);
    EXPECT_EQ(fx->mixTarget, 1.0f);
    EXPECT_EQ(fx->status, 0);
    EXPECT_TRUE(fx->needsClock());

    ASSERT_EQ(tb.memory.entries.size(), 6u);
    const QLDSPBuffer* lines[6] = {&fx->combBufferL,      &fx->combBufferR,      &fx->vowelCombBufferL,
                                   &fx->vowelCombBufferR, &fx->vowelComb2BufferL, &fx->vowelComb2BufferR};
    const int bytes[6] = {2000, 2000, 2048, 2048, 2048, 2048};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(tb.memory.entries[k].block, lines[k]->data) << k;
        EXPECT_EQ(tb.memory.entries[k].bytes, bytes[k]) << k;
    }

    char text[16] = "keep";
    fx->getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "keep");
    fx->setParameter(4, 0.5f);  // beyond the four parameters: nothing stored, nothing changed
    EXPECT_EQ(fx->values[3], 0.1499f);

    fx.reset();
    EXPECT_TRUE(tb.memory.entries.empty());
}

TEST(QLVYRFilter, TypeAndModeSelectors)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    const float ft[] = {0.0f, 0.05f, 0.0999f, 0.1f, 0.5f, 0.8999f, 0.9f, 1.0f, -0.3f, 1.7f};
    const int type[] = {0, 0, 1, 1, 5, 9, 9, 9, 0, 9};
    for (size_t k = 0; k < sizeof ft / sizeof ft[0]; ++k) {
        fx.setParameter(2, ft[k]);
        EXPECT_EQ(fx.filterType, type[k]) << ft[k];
        EXPECT_EQ(fx.vowelVariant, type[k]) << ft[k];
        EXPECT_EQ(fx.values[2], ft[k]);
    }
    const float vm[] = {0.0f, 0.1499f, 0.49f, 0.4995f, 1.0f, 3.0f, -1.0f};
    const int mode[] = {0, 0, 0, 1, 1, 1, 0};
    for (size_t k = 0; k < sizeof vm / sizeof vm[0]; ++k) {
        fx.setParameter(3, vm[k]);
        EXPECT_EQ(fx.vowelMode, mode[k]) << vm[k];
    }
}

TEST(QLVYRFilter, ResonanceSetsTheRowsOfEveryStage)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    struct Row {
        const QLVYRFilter::SvfStage* stage;
        float position, floor, weight;
    };
    const Row full[] = {
        {&fx.type0Stage, 9.4f, 8.0f, 1.4f},    {&fx.type1StageA, 4.512f, 4.0f, 0.512f},
        {&fx.type1StageB, 9.4f, 8.0f, 1.4f},   {&fx.type5StageB, 9.4f, 8.0f, 1.4f},
        {&fx.vowel0StageA, 9.8f, 9.0f, 0.8f},  {&fx.vowel3StageA, 4.704f, 4.0f, 0.704f},
        {&fx.vowel5StageB, 9.8f, 9.0f, 0.8f},  {&fx.vowel9StageA, 9.8f, 9.0f, 0.8f},
    };
    for (float res : {1.0f, 2.0f}) {  // a value past 1 acts as 1
        fx.setParameter(1, res);
        for (const Row& r : full) {
            EXPECT_NEAR(r.stage->lookup.rowPosition, r.position, 1e-5) << res;
            EXPECT_EQ(r.stage->lookup.rowFloor, r.floor);
            EXPECT_NEAR(r.stage->lookup.rowWeight, r.weight, 1e-5);
        }
        EXPECT_EQ(fx.combFeedback, -1.0f);
        EXPECT_EQ(fx.vowelCombFeedback, -1.0f);
    }
    fx.setParameter(1, 0.0f);
    EXPECT_EQ(fx.type0Stage.lookup.rowPosition, 0.0f);
    EXPECT_EQ(fx.type0Stage.lookup.rowWeight, 0.0f);
    EXPECT_EQ(fx.combFeedback, 0.0f);

    // With the column at 10 and row 9, the upper-right cell 121 is limited to 120.
    QLVYRFilter::CoeffLookup l;
    l.setColumn(30000.0f, 20.0f / 44100.0f);
    l.setRow(9.8f);
    l.readTop(fx.frequencyTable, fx.dampingTable);
    EXPECT_EQ(l.cell00, 109);
    EXPECT_EQ(l.cell11Clamped, 120);
    EXPECT_EQ(l.cell10Clamped, 120);
    l.completeDamping(fx.dampingTable);
    EXPECT_FLOAT_EQ(l.frequencyCoeff, 1.0f);
    EXPECT_FLOAT_EQ(l.dampingCoeff, 1.0f);
}

TEST(QLVYRFilter, GlideTakes24MsOfTicksAndSnapsOnTheLast)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    fx.setParameter(0, 1.0f);
    flttest::settle(fx, 1);
    EXPECT_NEAR(fx.cutoffGlideTicks, 65.15f, 1e-4);
    EXPECT_NEAR(fx.cutoffGlide, 1.0f / 66.15f, 1e-6);
    flttest::settle(fx, 65);
    EXPECT_NE(fx.cutoffGlide, 1.0f);  // 66 ticks: not there yet
    flttest::settle(fx, 1);
    EXPECT_EQ(fx.cutoffGlide, 1.0f);  // the 67th snaps
    EXPECT_EQ(fx.cutoffGlideStep, 0.0f);

    // A new target in mid-glide restarts the 24 ms from the value reached.
    fx.setParameter(0, 0.0f);
    flttest::settle(fx, 10);
    const float reached = fx.cutoffGlide;
    fx.setParameter(0, 0.5f);
    flttest::settle(fx, 1);
    EXPECT_NEAR(fx.cutoffGlide, reached + (0.5f - reached) / 66.15f, 1e-6);
    EXPECT_NEAR(fx.cutoffGlideTicks, 65.15f, 1e-4);
}

TEST(QLVYRFilter, CutoffMapsToHzInputGainFormantsCombsAndBandStop)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    struct Case {
        float cutoff, hz, gain, formantA, formantB, combDelay;
    };
    const Case cases[] = {
        {0.25f, 578.5f, 1.0f, 700.0f, 1150.0f, 500.0f / 578.5f * 44.1f},
        {0.5f, 2636.3f, 0.5f, 1500.0f, 500.0f, 500.0f / 2636.3f * 44.1f},
        {0.5625f, 3501.35f, 0.39375f, 1575.0f, 410.0f, 500.0f / 3501.35f * 44.1f},
        {0.75f, 7185.0f, 0.225f, 1800.0f, 700.0f, 500.0f / 7185.0f * 44.1f},
        {1.0f, 15212.9f, 0.05f, 3200.0f, 320.0f, 1.4494f},
        {0.0f, 23.16f, 1.0f, 320.0f, 800.0f, 490.0f},  // the comb keeps 45 Hz at the least
    };
    for (const Case& c : cases) {
        glideTo(fx, c.cutoff);
        EXPECT_NEAR(fx.cutoffHz, c.hz, c.hz * 2e-4) << c.cutoff;
        EXPECT_NEAR(fx.inputGainTarget, c.gain, 1e-5) << c.cutoff;
        EXPECT_NEAR(fx.inputGain, c.gain, 1e-5) << c.cutoff;
        EXPECT_NEAR(fx.formantA, c.formantA, 1e-2) << c.cutoff;
        EXPECT_NEAR(fx.formantB, c.formantB, 1e-2) << c.cutoff;
        EXPECT_NEAR(fx.comb.combDelayTarget, c.combDelay, c.combDelay * 2e-4) << c.cutoff;
    }
    glideTo(fx, 1.0f);
    EXPECT_EQ(fx.bandStopHighClamped, 16000.0f);
    EXPECT_NEAR(fx.bandStopLowHz, 7606.4f, 0.1f);
    EXPECT_FLOAT_EQ(fx.vowelBandStopAHigh, 3840.0f);
    EXPECT_EQ(fx.vowelBandStopBHigh, 640.0f);
    EXPECT_NEAR(fx.type8Hold.holdRate, 2.0f * 15212.9f / 44100.0f, 1e-4);

    // Targets are taken within 0..1; a NaN target is 0 and leaves the glide intact.
    glideTo(fx, 1.5f);
    EXPECT_EQ(fx.cutoffGlide, 1.0f);
    EXPECT_EQ(fx.values[0], 1.5f);
    glideTo(fx, std::nanf(""));
    EXPECT_EQ(fx.cutoffGlide, 0.0f);
    glideTo(fx, 0.5f);
    EXPECT_EQ(fx.cutoffGlide, 0.5f);
    EXPECT_NEAR(fx.cutoffHz, 2636.3f, 0.5f);
}

TEST(QLVYRFilter, ColumnReadingAtTheLowestCutoffWithoutResonance)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    fx.setParameter(1, 0.0f);
    fx.setParameter(2, 0.0f);
    glideTo(fx, 0.3f);
    glideTo(fx, 0.0f);
    const QLVYRFilter::CoeffLookup& l = fx.type0Stage.lookup;
    EXPECT_NEAR(l.columnPosition, 0.0105f, 1e-4);
    EXPECT_EQ(l.columnFloor, 0.0f);
    EXPECT_NEAR(l.frequencyCoeff, 0.00296f, 1e-5);
    EXPECT_NEAR(l.dampingCoeff, 1.99704f, 1e-5);
    // Every full cell reads what the tables' own reading gives at its positions.
    const FilterTableReading r = readFilterTables(l.columnPosition, l.rowPosition);
    EXPECT_FLOAT_EQ(l.frequencyCoeff, r.f);
    EXPECT_FLOAT_EQ(l.dampingCoeff, r.q);
}

TEST(QLVYRFilter, DryAtRestTheTickDoesNothingUntilWetAgain)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    fx.setdrywet(0.0f);
    EXPECT_EQ(fx.drywet, 0.5f);  // the base's mix plays no part
    flttest::settle(fx, 2);
    EXPECT_EQ(fx.mix, 0.0f);
    EXPECT_EQ(fx.mixStep, 0.0f);
    fx.setParameter(0, 0.7f);
    flttest::settle(fx, 10);
    EXPECT_EQ(fx.cutoffGlide, 0.0f);
    // At rest and dry the block passes through untouched, without the soft clip.
    float l[16], r[16];
    for (int i = 0; i < 16; ++i)
        l[i] = r[i] = 1.5f;
    fx.blockprocess(l, r, 16);
    EXPECT_EQ(l[15], 1.5f);
    fx.setdrywet(1.0f);
    flttest::settle(fx, 1);
    EXPECT_NEAR(fx.cutoffGlide, 0.7f / 66.15f, 1e-6);
}

TEST(QLVYRFilter, RenewalScheduleOfColumnsRowsAndCompletions)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    fx.setParameter(1, 0.6f);
    fx.setParameter(2, 0.0f);
    glideTo(fx, 0.5f);

    // A steady cutoff renews no column: a marked column position survives the tick.
    fx.vowel7StageC.lookup.columnPosition = -1.0f;
    flttest::settle(fx, 1);
    EXPECT_EQ(fx.vowel7StageC.lookup.columnPosition, -1.0f);

    // The second stage of a type never run keeps its constructed zeros until the first
    // tick under that type.
    fx.setParameter(2, 0.3f);
    EXPECT_EQ(fx.type3StageB.lookup.frequencyCoeff, 0.0f);
    flttest::settle(fx, 1);
    EXPECT_GT(fx.type3StageB.lookup.frequencyCoeff, 0.0f);
    const FilterTableReading b =
        readFilterTables(fx.type3StageA.lookup.columnPosition, fx.type3StageB.lookup.rowPosition);
    EXPECT_FLOAT_EQ(fx.type3StageB.lookup.frequencyCoeff, b.f);
    EXPECT_FLOAT_EQ(fx.type3StageB.lookup.dampingCoeff, b.q);

    // A resonance change renews f at once; q and the second stages follow at the tick.
    const float q0 = fx.type3StageA.lookup.dampingCoeff;
    const float f0 = fx.type3StageA.lookup.frequencyCoeff;
    const float f2 = fx.type3StageB.lookup.frequencyCoeff;
    fx.setParameter(1, 1.0f);
    EXPECT_NE(fx.type3StageA.lookup.frequencyCoeff, f0);
    EXPECT_EQ(fx.type3StageA.lookup.dampingCoeff, q0);
    EXPECT_EQ(fx.type3StageB.lookup.frequencyCoeff, f2);
    flttest::settle(fx, 1);
    EXPECT_NE(fx.type3StageA.lookup.dampingCoeff, q0);
    EXPECT_NE(fx.type3StageB.lookup.frequencyCoeff, f2);

    // Vowel variants 8 and 9: the right channel's B stage has its own copy of q.
    fx.setParameter(3, 1.0f);
    fx.setParameter(2, 0.8f);
    flttest::settle(fx, 1);
    EXPECT_EQ(fx.vowel8StageC.lookup.dampingCoeff, fx.vowel8StageA.lookup.dampingCoeff);
    EXPECT_NE(fx.vowel8StageA.lookup.dampingCoeff, 0.0f);

    // After a rate change the columns keep the old scale until the cutoff moves.
    const float position = fx.type0Stage.lookup.columnPosition;
    tb.info.setSampleRate(96000.0f);
    fx.update(false);
    flttest::settle(fx, 2);
    EXPECT_EQ(fx.type0Stage.lookup.columnScale, 20.0f / 96000.0f);
    EXPECT_EQ(fx.type0Stage.lookup.columnPosition, position);
    glideTo(fx, 0.6f, 160);
    EXPECT_NEAR(fx.type0Stage.lookup.columnPosition, fx.cutoffHz * 20.0f / 96000.0f, 1e-5);
}

TEST(QLVYRFilter, MixerClampsAndSoftClipsEverySample)
{
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    float l[3] = {3.0f, -0.5f, 0.25f}, r[3] = {-7.0f, 2.0f, 0.0f};
    fx.blockprocess(l, r, 3);  // before the first tick the effect is at rest: untouched
    EXPECT_EQ(l[0], 3.0f);
    // A nearly dry mix still passes the clamp and the parabola.
    fx.mix = 1e-30f;
    fx.blockprocess(l, r, 3);
    EXPECT_EQ(l[0], 1.0f);
    EXPECT_EQ(l[1], -0.4375f);
    EXPECT_EQ(l[2], 0.234375f);
    EXPECT_EQ(r[0], -1.0f);
    EXPECT_EQ(r[1], 1.0f);
}

TEST(QLVYRFilter, UpdateResizesAndClearsTheLines)
{
    struct Case {
        float rate;
        unsigned int comb, vowel;
    };
    for (const Case& c : {Case{48000.0f, 544, 557}, Case{96000.0f, 1088, 1114}, Case{22050.0f, 250, 256}}) {
        TimeBase tb(c.rate);
        QLVYRFilter fx(0, tb.info, nullptr);
        EXPECT_EQ(fx.comb.combLength, c.comb) << c.rate;
        EXPECT_EQ(fx.vowelComb.combLength, c.vowel);
        EXPECT_EQ(fx.vowelComb2BufferR.size, c.vowel);
        ASSERT_EQ(tb.memory.entries.size(), 6u);
        EXPECT_EQ(flttest::entriesOf(tb, fx.combBufferL.data), 1);
        EXPECT_EQ(tb.memory.entries.back().bytes, (int)(4 * fx.vowelComb2BufferR.capacity));
    }
    TimeBase tb;
    QLVYRFilter fx(0, tb.info, nullptr);
    EXPECT_NEAR(fx.combDamping.combDampTan, 0.4553588f, 1e-6);
    EXPECT_NEAR(fx.combDamping.combDampNorm, 0.687, 1e-3);
    EXPECT_EQ(fx.clipHigh, 2.0f);
    EXPECT_EQ(fx.saturation, 0.25f);
    fx.combBufferL.data[3] = 1.0f;
    fx.comb.combWriteIndex = 123;
    fx.update(false);
    EXPECT_EQ(fx.combBufferL.data[3], 0.0f);
    EXPECT_EQ(fx.comb.combWriteIndex, 123u);  // carried over
}

// Every type and variant through rate changes in mid-stream, the combs' delays still
// those of the old rate: every read stays inside its line (the sanitized build checks).
TEST(QLVYRFilter, RateChangesMidStreamKeepEveryReadInsideItsLine)
{
    for (int mode = 0; mode < 2; ++mode) {
        for (int type = 0; type < 10; ++type) {
            TimeBase tb(44100.0f);
            QLVYRFilter fx(0, tb.info, nullptr);
            fx.setParameter(3, mode * 1.0f);
            fx.setParameter(2, (type + 0.5f) / 10.0f);
            fx.setParameter(1, 1.0f);
            fx.setParameter(0, 0.0f);
            std::vector<float> l = flttest::noise(4096, 11u + type), r = flttest::noise(4096, 99u + type);
            for (float rate : {44100.0f, 96000.0f, 22050.0f, 192000.0f, 11050.0f}) {
                tb.info.setSampleRate(rate);
                fx.update(false);
                fx.setParameter(0, fx.cutoffParam > 0.5f ? 0.0f : 1.0f);
                flttest::run(fx, l.data(), r.data(), 4096);
                for (size_t i = 0; i < l.size(); ++i)
                    ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << mode << " " << type << " " << rate;
            }
        }
    }
}

// Driven far past the saturator's turning point (input 20, full feedback), the comb
// loops hold each written sample within the parabola's range at |s| = 8 (the curve runs
// away beyond it), in the single comb of type 6 and in the paired combs of vowel
// variant 6, and their states stay finite.
TEST(QLVYRFilter, CombSaturatorsHoldPastEight)
{
    for (int vowel : {0, 1}) {
        TimeBase tb;
        QLVYRFilter fx(0, tb.info, nullptr);
        fx.setParameter(3, (float)vowel);
        fx.setParameter(2, 0.65f);
        fx.setParameter(1, 1.0f);
        fx.setParameter(0, 0.5f);
        flttest::settle(fx, 100);
        std::vector<float> l = flttest::noise(8192, 3u), r = flttest::noise(8192, 4u);
        for (size_t k = 0; k < l.size(); ++k) {
            l[k] = l[k] < 0.0f ? -20.0f : 20.0f;
            r[k] *= 20.0f;
        }
        flttest::run(fx, l.data(), r.data(), (int)l.size());
        const QLDSPBuffer* lines[2][2] = {{&fx.combBufferL, &fx.combBufferR},
                                          {&fx.vowelCombBufferL, &fx.vowelComb2BufferR}};
        float peak = 0.0f;
        for (const QLDSPBuffer* line : lines[vowel])
            for (unsigned int i = 0; i < line->size; ++i)
                peak = std::max(peak, std::fabs(line->data[i]));
        EXPECT_GT(peak, 7.9f) << vowel;  // the loop does reach the limit
        EXPECT_LE(peak, 8.0f) << vowel;
        const QLVYRFilter::CombLine& c = vowel ? fx.vowelComb : fx.comb;
        EXPECT_TRUE(std::isfinite(c.combReturnL) && std::isfinite(c.combReturnR)) << vowel;
        EXPECT_LE(std::fabs(c.combReturnL), 8.0f) << vowel;
    }
}

// Vowel variant 6 runs its two combs side by side in lanes; type 6 runs one comb
// alone. With the same delays and feedback the variant's comb sum equals the two single
// combs' outputs added, sample for sample (up to the rounding of the read position,
// which a line's length changes in the last place), until the shorter line wraps.
TEST(QLVYRFilter, VowelCombsEqualTwoSingleCombs)
{
    TimeBase tb;
    QLVYRFilter v(0, tb.info, nullptr), a(0, tb.info, nullptr), b(0, tb.info, nullptr);
    v.setParameter(3, 1.0f);
    for (QLVYRFilter* fx : {&v, &a, &b}) {
        fx->setParameter(2, 0.65f);
        fx->setParameter(1, 0.9f);
        fx->setParameter(0, 0.4f);
        flttest::settle(*fx, 100);
    }
    auto hold = [](QLVYRFilter::CombLine& c, float delay) {
        c.combDelay = c.combDelayTarget = c.combDelayGlideTarget = delay;
        c.combDelayStep = 0.0f;
        c.dampStateL = c.dampStateR = c.combReturnL = c.combReturnR = c.delayedL = c.delayedR = 0.0f;
        c.combWriteIndex = 0;
    };
    for (QLDSPBuffer* line : {&v.vowelCombBufferL, &v.vowelCombBufferR, &v.vowelComb2BufferL, &v.vowelComb2BufferR,
                              &a.combBufferL, &a.combBufferR, &b.combBufferL, &b.combBufferR})
        line->clear();
    hold(v.vowelComb, v.vowelComb.combDelay);
    hold(v.vowelComb2, v.vowelComb2.combDelay);
    hold(a.comb, v.vowelComb.combDelay);
    hold(b.comb, v.vowelComb2.combDelay);
    ASSERT_EQ(a.combFeedback, v.vowelCombFeedback);
    // Quiet enough that the loops' saturators stay on their rising side (past it the loop
    // is chaotic and the last place's differences grow).
    std::vector<float> l = flttest::noise(496, 1u), r = flttest::noise(496, 2u);
    for (size_t k = 0; k < l.size(); ++k) {
        l[k] *= 0.1f;
        r[k] *= 0.1f;
    }
    for (size_t i = 0; i < l.size(); i += 16) {
        for (QLVYRFilter* fx : {&v, &a, &b})
            fx->clock();
        for (size_t k = i; k < i + 16 && k < l.size(); ++k) {
            float vl = l[k], vr = r[k], al = l[k], ar = r[k], bl = l[k], br = r[k];
            v.blockprocess(&vl, &vr, 1);
            a.blockprocess(&al, &ar, 1);
            b.blockprocess(&bl, &br, 1);
            ASSERT_NEAR(v.vowelOutL, a.normalOutL + b.normalOutL, 2e-5f) << k;
            ASSERT_NEAR(v.vowelOutR, a.normalOutR + b.normalOutR, 2e-5f) << k;
        }
    }
    EXPECT_NE(v.vowelOutL, 0.0f);
}

}  // namespace
