// The double and the level delay: the note-value law, the 32 ms ramps, the mix and
// level states, delay times from impulse positions (numpy) at four tempi, and reads
// of delays longer than the line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/delays/QLChorusTamo2.h"
#include "QLLib/delays/QLDoubleDelay.h"
#include "QLLib/delays/QLLevelDelay.h"
#include "tests/QLLib/delays/DelayTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLDoubleDelay, ConstructionAndLaws)
{
    TimeBase tb;
    QLDoubleDelay fx(1, tb.info, nullptr);
    EXPECT_STREQ(fx.effectName, "Doubledelay");
    EXPECT_EQ(fxtest::paramName(fx, 4), "Width");
    EXPECT_EQ(fx.getDefaultValue(0), 0.7697f);
    EXPECT_EQ(fx.lineLength, 250000u);
    EXPECT_EQ(fx.mixTarget, 0.48f);
    EXPECT_EQ(fx.timeTargetA, 1378.125f);
    EXPECT_EQ(fx.timeTargetB, 2788.25f);
    EXPECT_EQ(fx.feedbackGain, 0.64f * 0.8f);
    EXPECT_EQ(tb.memory.entries.size(), 2u);
    EXPECT_EQ(tb.memory.entries[0].bytes, 1000000);

    struct Case {
        float v;
        int index;
    } cases[] = {{0.0f, 15}, {0.03f, 15}, {0.034f, 14}, {0.5f, 8}, {0.97f, 0}, {1.0f, 0},
                 {-1.0f, 15}, {2.0f, 0}, {NAN, 3}};
    for (const Case& c : cases) {
        fx.setParameter(0, c.v);
        EXPECT_EQ(fx.timeTargetA, 22050.0f / fx.divisions[c.index]) << c.v;
    }
    fx.setParameter(0, 0.5f);
    EXPECT_FLOAT_EQ(fx.timeTargetA, 8268.75f);
    // "Diff" stores its value and nothing else; an index past 4 stores nothing.
    fx.setParameter(2, 0.1f);
    EXPECT_EQ(fx.values[2], 0.1f);
    fx.setParameter(5, 0.3f);
    EXPECT_EQ(fxtest::text(fx, 2, 0.0f), "todo");

    TimeBase hi(96000.0f);
    QLDoubleDelay fx96(1, hi.info, nullptr);
    EXPECT_EQ(fx96.lineLength, (unsigned int)(250000.0f * (96000.0f / 44100.0f)));
}

// A new target is reached in a straight line over 32 ms of ticks: 88.2 ticks at
// 44.1 kHz and 16 frames a tick, so at the 89th tick; a second change half way
// restarts a full ramp from where the time stands.
TEST(SyncedDelays, ThirtyTwoMillisecondRamps)
{
    TimeBase tb;
    QLDoubleDelay dd(1, tb.info, nullptr);
    QLLevelDelay ld(1, tb.info, nullptr);
    std::vector<float> l(16, 0.0f), r(16, 0.0f);
    const float targets[2] = {dd.timeTargetA, ld.timeTargetA};
    for (int tick = 1; tick <= 89; ++tick) {
        dd.clock();
        ld.clock();
        if (tick == 88) {
            EXPECT_NE(dd.timeA, targets[0]);
            EXPECT_NE(ld.timeA, targets[1]);
        }
    }
    EXPECT_EQ(dd.timeA, targets[0]);
    EXPECT_EQ(ld.timeA, targets[1]);
    EXPECT_EQ(dd.timeStepA, 0.0f);
    dd.setParameter(0, 1.0f);
    for (int tick = 0; tick < 44; ++tick)
        dd.clock();
    const float half = dd.timeA;
    dd.setParameter(0, 0.0f);
    dd.clock();
    EXPECT_FLOAT_EQ(dd.timeStepA, (half - dd.timeTargetA) / 88.2f);
}

// Every counted glide lands on its goal at its own tick at other rates too. At 48 kHz
// (control period 16) control ticks per ms come out as 3.0000002 in single precision,
// so the 32 ms and 36 ms glides run 96.00001 and 108.00001 ticks and land at the 97th
// and 109th; at 32 kHz they are exactly 2 a ms, so they run 64 and 72 whole ticks and
// land at the 64th and 72nd. Each glide still has ticks left a tick before (its value
// may meet the goal a step early); from its tick on it stands on the goal.
TEST(SyncedDelays, GlidesLandOnTheirTickAtOtherRates)
{
    struct Rate {
        float sampleRate;
        int ticks32, ticks36;
    } rates[] = {{48000.0f, 97, 109}, {32000.0f, 64, 72}};
    for (const Rate& rate : rates) {
        TimeBase tb(rate.sampleRate);
        QLDoubleDelay dd(1, tb.info, nullptr);
        QLLevelDelay ld(1, tb.info, nullptr);
        QLChorusTamo2 ch(1, tb.info, nullptr);
        // Land the start values, then move every glide to a new goal.
        for (int tick = 0; tick < 200; ++tick) {
            dd.clock();
            ld.clock();
            ch.internalclock();
        }
        dd.setParameter(0, 0.1f);
        dd.setParameter(4, 0.0f);  // the left line's glide moves by its width offset alone
        ld.setParameter(0, 0.9f);
        ld.setParameter(3, 0.2f);
        ch.setParameter(1, 0.9f);
        ch.setParameter(3, 0.8f);
        struct Glide {
            const char* name;
            const float* value;
            const float* ticksLeft;
            float goal;
            int ticks;
        } glides[] = {
            {"double delay right line", &dd.timeA, &dd.timeTicksA, dd.timeTargetA, rate.ticks32},
            {"double delay left line", &dd.timeB, &dd.timeTicksB, dd.timeTargetB, rate.ticks32},
            {"level delay left line", &ld.timeA, &ld.timeTicksA, ld.timeTargetA, rate.ticks32},
            {"level delay right line", &ld.timeB, &ld.timeTicksB, ld.timeTargetB, rate.ticks32},
            {"synced chorus depth", &ch.center, &ch.centerCount, ch.centerTarget, rate.ticks36},
            {"synced chorus width", &ch.widthCurrent, &ch.widthCount, ch.width, rate.ticks36},
        };
        for (const Glide& g : glides)
            ASSERT_NE(*g.value, g.goal) << g.name;
        for (int tick = 1; tick <= rate.ticks36; ++tick) {
            dd.clock();
            ld.clock();
            ch.internalclock();
            for (const Glide& g : glides) {
                const std::string at = std::string(g.name) + " at " + std::to_string(rate.sampleRate) + " tick " +
                                       std::to_string(tick);
                if (tick == g.ticks - 1) {
                    EXPECT_GT(*g.ticksLeft, 0.0f) << at;
                }
                if (tick >= g.ticks) {
                    EXPECT_EQ(*g.value, g.goal) << at;
                }
            }
        }
    }
}

// The mix states: fade-in of the line inputs, running, fade-out, silent (the
// input passes and the lines empty one slot a frame).
TEST(QLDoubleDelay, MixStates)
{
    TimeBase tb;
    QLDoubleDelay fx(1, tb.info, nullptr);
    std::vector<float> l = fxtest::noise(16, 1), r = fxtest::noise(16, 2);
    fx.clock();
    fx.blockprocess(l.data(), r.data(), 16);
    EXPECT_FLOAT_EQ(fx.mix, 0.48f);
    // Down to 0: the snap at 1e-10 takes a few periods to land exactly.
    fx.setdrywet(0.0f);
    for (int i = 0; i < 64 && !(fx.mix == 0.0f && fx.mixStep == 0.0f); ++i)
        fxtest::run(fx, l.data(), r.data(), 16);
    ASSERT_EQ(fx.mix, 0.0f);
    fx.lineL.getData()[fx.writePos] = 0.7f;
    std::vector<float> l2 = fxtest::noise(32, 3), r2 = fxtest::noise(32, 4), l0 = l2;
    const unsigned int w = fx.writePos;
    fxtest::run(fx, l2.data(), r2.data(), 32);
    EXPECT_EQ(l2, l0);
    EXPECT_EQ(fx.lineL.getData()[w], 0.0f);
    EXPECT_EQ(fx.lastDelayedL, 0.0f);
}

// Below about 42.3 bpm a whole note exceeds the line: it is read at the delay
// modulo the line's length (the echo comes d - n samples later).
TEST(QLDoubleDelay, DelayLongerThanTheLineReadsModuloItsLength)
{
    TimeBase tb(44100.0f, 40.0);
    QLDoubleDelay fx(1, tb.info, nullptr);
    fx.setParameter(0, 0.0f);  // whole note on the right channel's line
    fx.setParameter(3, 0.0f);
    fx.setdrywet(1.0f);
    const float d = fx.timeTargetA;
    ASSERT_GT(d, 250000.0f);
    const int at = 8192, late = (int)d - 250000;
    std::vector<float> l(at + late + 64, 0.0f), r(l.size(), 0.0f);
    r[at] = 1.0f;
    fxtest::run(fx, l.data(), r.data(), (int)l.size());
    int peak = 0;
    for (size_t i = (size_t)at + 1; i < r.size(); ++i)
        if (std::fabs(r[i]) > std::fabs(r[(size_t)peak]))
            peak = (int)i;
    EXPECT_NEAR(peak - at, late, 1);
    EXPECT_TRUE(fxtest::allFinite(r));
}

TEST(QLLevelDelay, ConstructionLawsAndLevels)
{
    TimeBase tb;
    QLLevelDelay fx(1, tb.info, nullptr);
    EXPECT_STREQ(fx.effectName, "Tamodelay");
    EXPECT_EQ(fxtest::paramName(fx, 2), "Feedbac");
    EXPECT_EQ(fx.getDefaultValue(1), 0.2699f);
    EXPECT_EQ(fx.lineL.getCapacity(), 132300u);
    EXPECT_EQ(fx.lineLength, 88265u);
    EXPECT_EQ(fx.timeTargetA, 88200.0f);
    EXPECT_NEAR(fx.timeTargetB, 88246.07f, 0.01f);
    EXPECT_FLOAT_EQ(fx.crossGain, 0.051281f);
    EXPECT_FLOAT_EQ(fx.feedbackGain, 0.118421f);
    EXPECT_EQ(fx.dryLevel, 1.0f);
    fx.setParameter(3, 1.0f);
    EXPECT_EQ(fx.widthOffset, 64.0f);
    fx.setParameter(0, 1.0f);
    EXPECT_FLOAT_EQ(fx.widthOffset, 6.4f);
    EXPECT_EQ(fx.timeTargetA, 22050.0f / 42.666668f);

    // The first period glides the dry level to 0: silence until a wet level comes.
    std::vector<float> l = fxtest::noise(64, 5), r = fxtest::noise(64, 6);
    fxtest::run(fx, l.data(), r.data(), 64);
    EXPECT_EQ(fx.dryLevel, 0.0f);
    EXPECT_EQ(l[40], 0.0f);
    // "dry" 1 with no wet level: the input passes and the lines empty.
    fx.setParameter(4, 1.0f);
    fxtest::run(fx, l.data(), r.data(), 16);
    std::vector<float> l2 = fxtest::noise(32, 7), l0 = l2, r2(32, 0.0f);
    fx.lineL.getData()[fx.writePos] = 0.5f;
    const unsigned int w = fx.writePos;
    fxtest::run(fx, l2.data(), r2.data(), 32);
    EXPECT_EQ(l2, l0);
    EXPECT_EQ(fx.lineL.getData()[w], 0.0f);

    // onBPMChange re-derives the line and the times; "diff", "Feedbac" and "dry" stay.
    const float cross = fx.crossGain;
    tb.changeTempo(60.0);
    EXPECT_EQ(fx.lineLength, 176465u);
    EXPECT_EQ(fx.lineL.getCapacity(), 176465u);
    EXPECT_EQ(fx.timeTargetA, 44100.0f / 42.666668f);
    EXPECT_EQ(fx.crossGain, cross);
    tb.changeTempo(0.0);
    EXPECT_EQ(fx.lineLength, 176465u);
}

// After a tempo rise the line shortens at once while the delays glide down from
// the old, longer values: every read stays inside the line.
TEST(QLLevelDelay, TempoRiseKeepsReadsInsideTheLine)
{
    TimeBase tb(44100.0f, 60.0);
    QLLevelDelay fx(1, tb.info, nullptr);
    fx.setdrywet(1.0f);
    std::vector<float> l = fxtest::noise(44100, 9), r = fxtest::noise(44100, 10);
    fxtest::run(fx, l.data(), r.data(), 44100);
    ASSERT_NEAR(fx.delayA, 176400.0f, 1.0f);
    tb.changeTempo(240.0);
    ASSERT_LT((float)fx.lineLength, fx.delayA - 2.0f * (float)fx.lineLength);
    std::vector<float> l2 = fxtest::noise(4096, 11), r2 = fxtest::noise(4096, 12);
    fxtest::run(fx, l2.data(), r2.data(), 4096);
    EXPECT_TRUE(fxtest::allFinite(l2));
    EXPECT_TRUE(fxtest::allFinite(r2));
}

// Impulse positions measured by numpy against tempo arithmetic: a quarter note on
// the double delay's right line and a dotted eighth on the level delay's lines.
TEST(SyncedDelays, NoteValueTimesFromImpulsePositions)
{
    testsupport::TempDir dir(false);
    std::vector<double> expected;
    std::string prog;
    for (float sr : {44100.0f, 96000.0f})
        for (double bpm : {60.0, 120.0, 137.0, 174.0})
            for (int kind = 0; kind < 2; ++kind) {
                TimeBase tb(sr, bpm);
                std::unique_ptr<QLEffect> fx;
                const int index = kind == 0 ? 11 : 10;
                const float v = 1.0f - (float)index / 15.0f;
                if (kind == 0) {
                    fx.reset(new QLDoubleDelay(1, tb.info, nullptr));
                    fx->setParameter(0, v);
                    fx->setParameter(3, 0.0f);
                } else {
                    fx.reset(new QLLevelDelay(1, tb.info, nullptr));
                    fx->setParameter(0, v);
                    fx->setParameter(1, 0.0f);
                    fx->setParameter(2, 0.0f);
                    fx->setParameter(3, 0.0f);
                }
                fx->setdrywet(1.0f);
                const double d = (double)(tb.info.samplesPerBeat / (kind == 0 ? 1.0f : 1.333333f));
                const int at = 8192;
                std::vector<float> l(at + (size_t)d + 64, 0.0f), r(l.size(), 0.0f);
                r[at] = 0.5f;
                fxtest::run(*fx, l.data(), r.data(), (int)l.size());
                const std::string file = dir.file("n" + std::to_string(expected.size()) + ".raw");
                std::vector<float> tail(r.begin() + at + 1, r.end());
                delaytest::writeRaw(file, tail);
                prog += delaytest::centroidsProgram(file, 0.05, 3);
                expected.push_back(d - 1.0);
            }
    const std::vector<double> got = delaytest::judge(prog);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 0.05) << i;  // the glides land within float rounding
}

}  // namespace
