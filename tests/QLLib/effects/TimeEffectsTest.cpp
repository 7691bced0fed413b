// Looper and delay: sizes and times in their three modes, capture and playback,
// time changes, resizing with the tempo, and the delay's echoes against sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "QLLib/effects/QLDelay.h"
#include "QLLib/effects/QLLoop.h"
#include "QLLib/effects/QLSvfStage.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace {

using fxtest::TimeBase;

TEST(QLLoop, SizesInTheThreeModes)
{
    TimeBase tb(44100.0f, 120.0);
    QLLoop fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "Looper");
    EXPECT_EQ(fx.barLength, 88200);
    EXPECT_EQ(fx.status, 0);
    EXPECT_TRUE(tb.memory.entries.empty());  // the arrays are not kept registered
    EXPECT_EQ(fx.loopSize, 0);

    fx.setParameter(0, 0.0f);
    EXPECT_EQ(fx.loopSize, 128);
    fx.setParameter(0, 1.0f);
    EXPECT_EQ(fx.loopSize, 88199);
    fx.setParameter(0, 0.9999f);  // within 32 samples: ignored
    EXPECT_EQ(fx.loopSize, 88199);

    fx.setAttribute(0, 1);
    struct Case {
        int step;
        int size;
    } sync[] = {{10, 22050}, {0, 689}, {14, 88199}, {9, 16537}, {13, 66150}};
    for (const Case& c : sync) {
        fx.setParameter(0, (float)c.step / 14.0f);
        EXPECT_EQ(fx.loopSize, c.size) << c.step;
        EXPECT_EQ(fx.jumpFade, 1.0f);
    }
    EXPECT_EQ(fxtest::text(fx, 0, 13.0f / 14.0f), "1/1");
    EXPECT_EQ(fxtest::text(fx, 0, 1.0f), "1/1");
    EXPECT_EQ(fxtest::text(fx, 0, 9.0f / 14.0f), "1/4 T");

    // Note mode without a table acts as free.
    fx.setAttribute(0, 2);
    fx.setParameter(0, 0.0f);
    EXPECT_EQ(fx.loopSize, 128);

    // With a table: one period, never reaching the bar.
    std::vector<float> table(129, 440.0f);
    table[1] = 0.25f;  // a period longer than the bar
    QLLoop noted(2, table.data(), tb.info);
    noted.setAttribute(0, 2);
    noted.setParameter(0, 0.5f);
    EXPECT_EQ(noted.loopSize, 100);
    noted.setParameter(0, 0.0f);
    EXPECT_EQ(noted.loopSize, 88199);
    EXPECT_EQ(fxtest::text(noted, 1, 0.0f), " -100.00");
    EXPECT_TRUE(noted.getBipolarDisplay(1));

    fx.reset();
    EXPECT_EQ(fx.syncAttribute, 0);
}

TEST(QLLoop, ForwardAndReverseLoopsPlayWhatWasRecorded)
{
    TimeBase tb(44100.0f, 480.0);  // a bar of 22050 samples
    QLLoop fx(1, tb.info);
    const int b = fx.barLength;
    ASSERT_EQ(b, 22050);
    fx.setParameter(0, 0.1f);  // free: trunc(0.01 x (B - 2)) + 1 = 221 -> 221
    const int size = fx.loopSize;
    fx.setParameter(1, 1.0f);  // forward, full speed
    fx.setdrywet(1.0f);
    std::vector<float> ramp(b), other(b, 0.0f);
    for (int i = 0; i < b; ++i)
        ramp[i] = (float)(i + 1);
    fx.blockcontinuescall(ramp.data(), other.data(), b);  // one bar of history
    fx.prepare();
    std::vector<float> in(2 * size), inR(2 * size, 0.0f);
    for (int i = 0; i < 2 * size; ++i)
        in[i] = 1000.0f + (float)i;
    std::vector<float> out = in;
    fx.blockcontinuescall(in.data(), inR.data(), 2 * size);
    fx.blockprocess(out.data(), inR.data(), 2 * size);
    for (int i = 0; i < 2 * size; ++i)
        ASSERT_EQ(out[i], in[i % size]) << i;

    // Direction 0.5 stands on one sample.
    fx.setParameter(1, 0.5f);
    EXPECT_EQ(fx.speed, 0.0f);

    // Reverse: the two bars before the trigger, back to front.
    fx.setParameter(1, 0.0f);
    std::vector<float> hist(2 * b), histR(2 * b, 0.0f);
    for (int i = 0; i < 2 * b; ++i)
        hist[i] = (float)i;
    fx.blockcontinuescall(hist.data(), histR.data(), 2 * b);
    fx.prepare();
    EXPECT_EQ(fx.captureDir, -1);
    EXPECT_EQ(fx.lastOutL, 0.0f);  // the oldest sample of the two-bar ring
    EXPECT_EQ(fx.loopL[1], (float)(2 * b - 1));
    EXPECT_EQ(fx.loopL[2], (float)(2 * b - 2));

    // Wet gain 0: untouched, and the position does not move.
    fx.setdrywet(0.0f);
    const float pos = fx.readPos;
    std::vector<float> keep = {1.0f, 2.0f}, keepR = {3.0f, 4.0f};
    fx.blockprocess(keep.data(), keepR.data(), 2);
    EXPECT_EQ(keep[0], 1.0f);
    EXPECT_EQ(fx.readPos, pos);
}

TEST(QLLoop, SizeJumpFadeAndShrinkingRebuild)
{
    TimeBase tb(44100.0f, 40.0);
    QLLoop fx(1, tb.info);
    fx.setAttribute(0, 1);
    fx.setParameter(0, 0.5f);
    fx.setParameter(1, 1.0f);
    fx.setdrywet(1.0f);
    int frames = 0;
    std::vector<float> l(1, 0.0f), r(1, 0.0f);
    while (fx.jumpFade > 0.0f && frames < 200) {
        fx.blockprocess(l.data(), r.data(), 1);
        ++frames;
    }
    EXPECT_EQ(frames, 101);

    // A capture and a playback position far into a long bar, then a much faster tempo.
    fx.setParameter(2, 1.0f);
    fx.prepare();
    std::vector<float> big = fxtest::noise(150000, 3), bigR = big;
    fx.blockcontinuescall(big.data(), bigR.data(), 150000);
    fx.blockprocess(big.data(), bigR.data(), 150000);
    tb.info.setBPM(300.0);
    fx.update(true);
    EXPECT_EQ(fx.status, 0);
    EXPECT_EQ(fx.barLength, 35280);
    EXPECT_LT(fx.loopSize, fx.barLength);
    EXPECT_LT(fx.xfadeLength, (float)fx.barLength);
    EXPECT_LE(fx.captureIndex, 2 * fx.barLength - 3);
    fx.blockcontinuescall(big.data(), bigR.data(), 80000);
    fx.blockprocess(big.data(), bigR.data(), 80000);
    EXPECT_TRUE(fxtest::allFinite(big));

    // A tempo without a finite bar leaves the looper as it is.
    tb.info.setBPM(0.0);
    fx.update(true);
    EXPECT_EQ(fx.barLength, 35280);
    EXPECT_EQ(fx.status, 0);
}

// The boundary crossfades weigh two of the loop's samples, so no wet frame passes the
// level of what was recorded, whatever XFade and the read position are. Size, Direction
// and XFade move on their own seeded random processes between calls of random length,
// with triggers at random frames, in every Size mode and at two rates: a backward pass
// that wraps onto the loop's end and turns forward there meets a crossfade shorter than
// a frame (XFade 1e-7 to 1e-4 of a loop), whose weight once reached about -1/x and
// lifted single frames by thousands of times. The allowance over the level is rounding
// (a few ulps) and the Size-jump smoothing's last weight, a hair below 0.
TEST(QLLoop, NoFramePassesTheLevelOfTheLoopForAnyCrossfade)
{
    std::vector<float> notes(129);
    for (int k = 0; k < 129; ++k)
        notes[k] = 440.0f * std::pow(2.0f, (float)(k - 69) / 12.0f);
    struct Range {
        const char* name;
        float lo, hi;
        bool logarithmic;
    } ranges[] = {{"shorter than a frame", 1e-7f, 1e-4f, true}, {"anywhere", 0.0f, 1.0f, false}};
    const float level = 0.5f;
    for (float rate : {44100.0f, 96000.0f})
        for (int attribute : {0, 1, 2})
            for (const Range& range : ranges) {
                // A short bar (a fast tempo) wraps often; note-based loops run down to a few frames.
                TimeBase tb(rate, 480.0);
                QLLoop fx(1, notes.data(), tb.info);
                fx.setAttribute(0, attribute);
                fx.setdrywet(1.0f);
                ASSERT_EQ(fx.dryGain, 0.0f);
                uint32_t seed = 7000u + (uint32_t)attribute * 31u + (uint32_t)rate + (range.logarithmic ? 1u : 0u);
                auto draw = [&seed]() {
                    seed = seed * 1664525u + 1013904223u;
                    return (float)(seed >> 8) / 16777216.0f;
                };
                auto xfade = [&]() {
                    const float u = draw();
                    return range.logarithmic ? range.lo * std::pow(range.hi / range.lo, u)
                                             : (u < 0.05f ? 0.0f : u > 0.95f ? 1.0f : u);
                };
                fx.setParameter(0, draw());
                fx.setParameter(1, draw());
                fx.setParameter(2, xfade());
                const int total = (int)rate * 12;
                const std::vector<float> in = fxtest::noise((size_t)total, seed);
                std::vector<float> l(512), r(512);
                float peak = 0.0f;
                int worst = -1;
                for (int at = 0; at < total;) {
                    // Half the Directions lie just beside the middle (1e-8 to 1e-2 off, either
                    // side): so slow a backward pass from a position at 0 (after a trigger
                    // or a shorter Size) wraps onto the loop's end and stays there, until
                    // Direction turns forward.
                    if (draw() < 0.3f)
                        fx.setParameter(0, draw());
                    if (draw() < 0.5f) {
                        const float d = draw();
                        const float off = 1e-8f * std::pow(1e6f, draw());
                        fx.setParameter(1, d < 0.25f ? 0.5f - off : d < 0.5f ? 0.5f + off : d);
                    }
                    if (draw() < 0.2f)
                        fx.setParameter(2, xfade());
                    if (draw() < 0.002f)
                        fx.prepare();
                    int n = 1 + (int)(draw() * (draw() < 0.8f ? 8.0f : 512.0f));
                    n = n > 512 ? 512 : (n > total - at ? total - at : n);
                    for (int i = 0; i < n; ++i)
                        l[i] = r[i] = level * in[at + i];
                    fx.blockcontinuescall(l.data(), r.data(), n);
                    fx.blockprocess(l.data(), r.data(), n);
                    fxtest::trackPeak(l.data(), r.data(), n, at, peak, worst);
                    at += n;
                }
                EXPECT_LE(peak, level * (1.0f + 1e-6f))
                    << "rate " << rate << " attribute " << attribute << " XFade " << range.name << ": frame "
                    << worst;
            }
}

TEST(QLDelay, TimesInTheThreeModes)
{
    TimeBase tb(44100.0f, 120.0);
    QLDelay fx(1, tb.info);
    EXPECT_STREQ(fx.effectName, "Delay");
    EXPECT_EQ(fx.bufferSize, 88200);
    EXPECT_EQ(fx.capacity, 0);
    ASSERT_EQ(tb.memory.entries.size(), 10u);  // two stages, then both lines
    EXPECT_EQ(tb.memory.entries[8].block, fx.bufferL);
    EXPECT_EQ(tb.memory.entries[9].bytes, 88200 * 4);
    EXPECT_EQ(tb.tempo.listeners.size(), 1u);
    EXPECT_EQ(fx.values[0], 0.0f);
    EXPECT_EQ(fx.feedback, 0.5f);
    fx.setAttribute(-1, 0);

    struct Case {
        int mode;
        float v;
        int delay;
        const char* text;
    } cases[] = {
        {0, 0.0f, 128, "0.00 %"},         {0, 1.0f, 88199, "100.00 %"},   {1, 1.0f, 88199, "1/1"},
        {1, 13.0f / 14.0f, 66150, "1/1"}, {1, 10.0f / 14.0f, 22050, "1/4"}, {1, 9.0f / 14.0f, 16537, "1/4 T"},
        {2, 69.0f / 126.0f, 100, "A3"},   {2, 1.0f, 3, "F#8"},
    };
    for (const Case& c : cases) {
        fx.setAttribute(0, c.mode);
        fx.setParameter(0, c.v);
        EXPECT_EQ(fx.delaySamples, c.delay) << c.mode << " " << c.v;
        EXPECT_EQ(fxtest::text(fx, 0, c.v), c.text) << c.mode << " " << c.v;
    }
    EXPECT_EQ(fx.getNumSteps(0), 127.0f);
    fx.setAttribute(0, 0);
    EXPECT_EQ(fx.getNumSteps(0), 0.0f);

    fx.setParameter(1, 1.0f);
    EXPECT_EQ(fx.feedback, 0.98f);
    struct Cut {
        float v;
        double f;
    } cuts[] = {{0.0f, 0.0}, {0.5f, 0.0625}, {1.0f, 1.0}, {1.01f, 1.0}};
    for (const Cut& c : cuts) {
        fx.setParameter(3, c.v);
        EXPECT_EQ(fx.filterL->frequency, c.f);
        EXPECT_EQ(fx.filterR->frequency, c.f);
    }
    fx.setParameter(4, 0.3f);  // past the parameters: stores nothing
    fx.reset();
    EXPECT_EQ(fx.delaySamples, 0);
    EXPECT_EQ(fx.feedback, 0.5f);
    EXPECT_EQ(fx.filterL->frequency, 0.0);
}

TEST(QLDelay, WidthSmoothingAndResizing)
{
    TimeBase tb(44100.0f, 120.0);
    QLDelay fx(1, tb.info);
    fx.setAttribute(-1, 0);
    fx.setParameter(1, 0.0f);
    fx.setParameter(0, 0.0f);  // 128
    fx.prepare();
    struct W {
        float width;
        float ownL, otherL;
    } widths[] = {{0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 1.0f}};
    for (const W& w : widths) {
        fx.setParameter(2, w.width);
        fx.prepare();
        std::vector<float> l(200, 0.0f), r(200, 0.0f);
        l[0] = 1.0f;
        fx.blockprocessWet(l.data(), r.data(), 200);
        EXPECT_NEAR(l[128], w.ownL, 1e-12);
        EXPECT_NEAR(r[128], w.otherL, 1e-12);
    }

    // Smoothed free change to a much longer time: the read position nearly stops.
    fx.setAttribute(-1, 1);
    fx.setParameter(0, 1.0f);
    std::vector<float> l(16, 0.0f), r(16, 0.0f);
    fx.clock();
    EXPECT_LT(fx.readStep, 0.01f);
    for (int i = 0; i < 20000; ++i)
        fxtest::run(fx, l.data(), r.data(), 16);
    fx.setParameter(0, 0.0f);
    fx.clock();
    EXPECT_GT(fx.readStep, 2.0f);

    // Same four-beat length: nothing at all; the first change reallocates, a shrink keeps.
    fx.setParameter(0, 0.3f);
    const float before = fx.readStep;
    tb.info.setBPM(120.000001);
    fx.onBPMChange();
    EXPECT_EQ(fx.readStep, before);
    EXPECT_EQ(fx.capacity, 0);
    tb.changeTempo(60.0);
    EXPECT_EQ(fx.capacity, 176400);
    EXPECT_EQ(fx.bufferSize, 176400);
    float* line = fx.bufferL;
    line[5] = 0.25f;
    tb.changeTempo(140.0);
    EXPECT_EQ(fx.bufferL, line);
    EXPECT_EQ(fx.bufferSize, 75600);
    EXPECT_EQ(line[5], 0.25f);
    EXPECT_LT(fx.delaySamples, fx.bufferSize);
    tb.changeTempo(0.0);  // no finite length: unchanged
    EXPECT_EQ(fx.bufferSize, 75600);
}

// A host tempo far below 1 bpm (or a slow one, below 20) sizes the lines as four beats
// at 20 bpm, built so or arriving as a tempo change, instead of gigabytes; a synchronised
// time at such a tempo stays inside them. The slow tempos come first and a wrong length
// ends the test, so that without the bound it fails on a few megabytes before the
// absurd tempo asks for gigabytes.
TEST(TempoLengths, DelayAndLooperLinesStopAtFourBeatsOf20Bpm)
{
    const int longest = 529200;  // four beats at 20 bpm and 44.1 kHz
    for (double bpm : {19.0, 1.0, 1e-3}) {
        TimeBase tb(44100.0f, 120.0);
        QLDelay delay(1, tb.info);
        QLLoop loop(2, tb.info);
        tb.changeTempo(bpm);
        loop.update(true);
        TimeBase slow(44100.0f, bpm);
        QLDelay built(3, slow.info);
        QLLoop builtLoop(4, slow.info);
        for (QLDelay* d : {&delay, &built}) {
            ASSERT_EQ(d->bufferSize, longest) << bpm;
            EXPECT_EQ(d->status, 0) << bpm;
            d->setAttribute(0, 1);
            d->setParameter(0, 1.0f);
            EXPECT_EQ(d->delaySamples, longest - 1) << bpm;
        }
        EXPECT_EQ(tb.memory.entries.back().bytes, longest * 4);
        for (QLLoop* l : {&loop, &builtLoop}) {
            ASSERT_EQ(l->barLength, longest) << bpm;
            EXPECT_EQ(l->status, 0) << bpm;
            l->setAttribute(0, 1);
            l->setParameter(0, 1.0f);
            EXPECT_EQ(l->loopSize, longest - 1) << bpm;
        }
    }
    // At 20 bpm and above the lines follow the tempo as before.
    TimeBase tb(44100.0f, 21.0);
    QLDelay delay(1, tb.info);
    EXPECT_EQ(delay.bufferSize, 504000);
}

TEST(QLDelay, MixedOutputFollowsTheFilteredEchoFrameByFrame)
{
    // Feedback 0: the echo is the input D frames earlier (plus the 1e-10 written with
    // it); a reference stage per channel filters it and the width matrix mixes it.
    TimeBase tb(44100.0f, 120.0), bare(44100.0f, 120.0, false);
    QLDelay fx(1, tb.info);
    fx.setAttribute(-1, 0);
    fx.setParameter(0, 0.002f);  // 176 frames
    fx.setParameter(1, 0.0f);
    fx.setParameter(2, 0.3f);
    fx.setParameter(3, 0.5f);
    fx.setdrywet(0.4f);
    fx.prepare();
    const int d = fx.delaySamples;
    ASSERT_EQ(d, 176);
    QLSvfStage refL(bare.info, QLSvfStage::kHigh, (double)0.89f), refR(bare.info, QLSvfStage::kHigh, (double)0.89f);
    refL.frequency = refR.frequency = 0.0625;
    const std::vector<float> inL = fxtest::noise(3000, 41), inR = fxtest::noise(3000, 42);
    std::vector<float> l = inL, r = inR;
    fxtest::run(fx, l.data(), r.data(), 3000);
    for (int i = 0; i < 3000; ++i) {
        const float yL = i >= d ? inL[i - d] + 1e-10f : 0.0f;
        const float yR = i >= d ? inR[i - d] + 1e-10f : 0.0f;
        const float wL = (float)refL.step((double)yL) * fx.wetGain;
        const float wR = (float)refR.step((double)yR) * fx.wetGain;
        ASSERT_EQ(l[i], fx.dryGain * inL[i] + (1.0f - 0.3f) * wL + 0.3f * wR) << i;
        ASSERT_EQ(r[i], fx.dryGain * inR[i] + (1.0f - 0.3f) * wR + 0.3f * wL) << i;
    }
}

// Free and note delays against sox's delay of the same file.
TEST(QLDelay, FreeAndNoteDelaysEqualSox)
{
    if (testsupport::runCommand({"sox", "--version"}) != 0)
        GTEST_FAIL() << "sox is not available (the test command installs it)";
    testsupport::TempDir dir(false);
    const int frames = 6000;
    const std::vector<float> l = fxtest::noise(frames, 21), r = fxtest::noise(frames, 22);
    {
        std::ofstream raw(dir.file("in.f32"), std::ios::binary);
        for (int i = 0; i < frames; ++i) {
            raw.write(reinterpret_cast<const char*>(&l[i]), 4);
            raw.write(reinterpret_cast<const char*>(&r[i]), 4);
        }
    }
    struct Case {
        int mode;
        float v;
        int delay;
    } cases[] = {{0, 0.01f, 881}, {2, 81.0f / 126.0f, 50}};
    for (const Case& c : cases) {
        TimeBase tb(44100.0f, 120.0);
        QLDelay fx(1, tb.info);
        fx.setAttribute(-1, 0);
        fx.setAttribute(0, c.mode);
        fx.setParameter(0, c.v);
        fx.setParameter(1, 0.0f);
        ASSERT_EQ(fx.delaySamples, c.delay);
        fx.prepare();
        std::vector<float> ol = l, orr = r;
        fxtest::run(fx, ol.data(), orr.data(), frames, true);

        const std::string out = dir.file("out" + std::to_string(c.mode) + ".f32");
        const std::vector<std::string> fmt = {"-t", "raw", "-e", "floating-point", "-b", "32", "-r", "44100", "-c", "2"};
        std::vector<std::string> argv = {"sox"};
        argv.insert(argv.end(), fmt.begin(), fmt.end());
        argv.push_back(dir.file("in.f32"));
        argv.insert(argv.end(), fmt.begin(), fmt.end());
        argv.push_back(out);
        argv.push_back("delay");
        argv.push_back(std::to_string(c.delay) + "s");
        argv.push_back(std::to_string(c.delay) + "s");
        ASSERT_EQ(testsupport::runCommand(argv), 0);
        const std::vector<unsigned char> bytes = testsupport::readFile(out);
        ASSERT_GE(bytes.size(), (size_t)frames * 8);
        for (int i = 0; i < frames; ++i) {
            float sl, sr;
            std::memcpy(&sl, &bytes[(size_t)i * 8], 4);
            std::memcpy(&sr, &bytes[(size_t)i * 8 + 4], 4);
            ASSERT_NEAR(ol[i], sl, 1e-6) << c.mode << " " << i;
            ASSERT_NEAR(orr[i], sr, 1e-6) << c.mode << " " << i;
        }
    }
}

}  // namespace
