/*
 * Checks the start state of QLSystemInfo, the values it derives from rate, tempo and control
 * period, and its two lookup tables. Tests write controlPeriod directly as a field and then call
 * setSampleRate or setBPM, since those calls bring the derived values up to date. The objects are
 * local to each test, but instanceCount is static and carries over from one test to the next.
 */
#include "QLLib/foundation/QLSystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLMemoryManager.h"

namespace {

// The derived fields checked against values worked out here in double precision.
void expectDerived(const QLSystemInfo& si, double sr, double bpm)
{
    const double p = si.controlPeriod;
    EXPECT_FLOAT_EQ(si.samplesPerBeat, (float)(sr * 60.0 / bpm));
    EXPECT_FLOAT_EQ(si.controlTicksPerBeat, (float)(sr * 60.0 / bpm / p));
    EXPECT_FLOAT_EQ(si.invSampleRate, (float)(1.0 / sr));
    EXPECT_FLOAT_EQ(si.twoPerSampleRate, (float)(2.0 / sr));
    EXPECT_FLOAT_EQ(si.twoPiPerSampleRate, (float)(2.0 * M_PI / sr));
    EXPECT_FLOAT_EQ(si.piPerSampleRate, (float)(M_PI / sr));
    // The two kilo fields hold the same quotient, 1024 / rate, which is about 0.02322 at 44100 Hz.
    EXPECT_FLOAT_EQ(si.kiloPerSampleRate, (float)(1024.0 / sr));
    EXPECT_FLOAT_EQ(si.invKiloSampleRate, (float)(1024.0 / sr));
    EXPECT_FLOAT_EQ(si.controlPeriodSeconds, (float)(p / sr));
    EXPECT_FLOAT_EQ(si.controlTicksPerMs, (float)(sr / p / 1000.0));
    EXPECT_FLOAT_EQ(si.samplesPerMs, (float)(sr / 1000.0));
    EXPECT_FLOAT_EQ(si.sampleRatePerTwoPi, (float)(sr / (2.0 * M_PI)));
    EXPECT_FLOAT_EQ(si.sampleRateRatio, (float)(sr / 44100.0));
}

}  // namespace

TEST(QLSystemInfo, ConstructionGivesTheDocumentedStartState)
{
    // Declared before si and so destroyed after it: si stores these raw addresses, as the pointer
    // checks below show.
    QLMemoryManager memory;
    QLBPMChangeManager listeners;
    QLSystemInfo si(16, &memory, &listeners);

    EXPECT_EQ(si.bpm, 120.0);
    // Exact comparison works here because 44100 * 60 / 120 = 22050 and 22050 / 200 = 110.25 both
    // fit a float without rounding. Values such as 44.1 do not, so they get the tolerant
    // comparison.
    EXPECT_EQ(si.samplesPerBeat, 22050.0f);
    EXPECT_EQ(si.controlTicksPerBeat, 110.25f);
    EXPECT_FLOAT_EQ(si.samplesPerMs, 44.1f);
    EXPECT_FLOAT_EQ(si.controlTicksPerMs, 0.2205f);
    EXPECT_EQ(si.controlPeriod, 200.0f);
    EXPECT_EQ(si.controlPeriodInt, 200);
    EXPECT_EQ(si.controlCounter, 0);
    EXPECT_FLOAT_EQ(si.invControlPeriod, 0.005f);
    EXPECT_EQ(si.sampleRate, 44100.0f);
    EXPECT_EQ(si.blockSize, 16.0f);
    EXPECT_EQ(si.noteListCount, 1);
    EXPECT_EQ(si.sampleRateRatio, 1.0f);
    EXPECT_EQ(si.randomizeLow, 0.0f);
    EXPECT_EQ(si.randomizeHigh, 1.0f);
    EXPECT_EQ(si.memoryManager, &memory);
    EXPECT_EQ(si.tempoListeners, &listeners);
    EXPECT_EQ(si.owner, nullptr);
    EXPECT_EQ(si.hostFlag, 0);
    EXPECT_TRUE(si.initInterfaces.empty());
    EXPECT_EQ(si.chordAnalyse.root, 12);
    EXPECT_EQ(si.chordAnalyse.chord, 11);
    expectDerived(si, 44100.0, 120.0);

    for (float c : si.controllerValues)
        EXPECT_EQ(c, 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(si.noteList[i], 0);
    float* blocks[] = {si.scratch[0], si.scratch[1], si.slotNote, si.slotFrequency, si.slotVelocity};
    for (float* b : blocks) {
        // A null block ends the test here, before the loop below would read through it.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(b[i], 0.0f);
        b[15] = 1.0f;  // the whole block belongs to us
    }
}

TEST(QLSystemInfo, InstanceNumbersCountConstructions)
{
    // Numbers are compared relative to this object, because other tests in the same process may
    // already have raised the counter.
    QLSystemInfo first(16, nullptr, nullptr);
    int before;
    {
        QLSystemInfo second(16, nullptr, nullptr);
        before = second.instanceNumber;
        EXPECT_EQ(second.instanceNumber, first.instanceNumber + 1);
    }
    QLSystemInfo third(0, nullptr, nullptr);  // never decremented
    EXPECT_EQ(third.instanceNumber, before + 1);
    // The counter holds the next number to hand out, one more than the newest object's.
    EXPECT_EQ(QLSystemInfo::instanceCount.load(), third.instanceNumber + 1);
}

TEST(QLSystemInfo, DerivedValuesFollowRateTempoAndControlPeriod)
{
    struct Case {
        float sr;
        double bpm;
        float period;
    } cases[] = {
        {44100.0f, 120.0, 200.0f}, {48000.0f, 120.0, 200.0f}, {44100.0f, 60.0, 16.0f},
        {96000.0f, 140.0, 16.0f},  {11050.0f, 45.0, 16.0f},   {196000.0f, 174.5, 64.0f},
        {22050.0f, 99.9, 16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sr << " Hz, " << c.bpm << " bpm, period " << c.period);
        QLSystemInfo si(16, nullptr, nullptr);
        // The period has to be in place before the setters run, because they compute the tick
        // values from it. The rates 11050 and 196000 in the table are the accepted ends of the
        // range.
        si.controlPeriod = c.period;
        si.setSampleRate(c.sr);
        si.setBPM(c.bpm);
        EXPECT_EQ(si.sampleRate, c.sr);
        EXPECT_EQ(si.bpm, c.bpm);
        expectDerived(si, c.sr, c.bpm);
    }

    QLSystemInfo si(16, nullptr, nullptr);
    si.setSampleRate(48000.0f);
    EXPECT_EQ(si.samplesPerBeat, 24000.0f);
    si.setSampleRate(44100.0f);
    si.setBPM(60.0);
    EXPECT_EQ(si.samplesPerBeat, 44100.0f);
    // Only setBPM follows this write, so the check shows that a tempo change also refreshes the
    // per-millisecond ticks: 44100 / 16 / 1000 = 2.75625.
    si.controlPeriod = 16.0f;
    si.setBPM(120.0);
    EXPECT_FLOAT_EQ(si.controlTicksPerMs, 2.75625f);
}

TEST(QLSystemInfo, RatesOutsideTheRangeChangeNothing)
{
    // NaN is false in every ordered comparison, so a range check that only looks for "too low" or
    // "too high" would let it through.
    const float rejected[] = {8000.0f, 11049.9f, 196001.0f, 200000.0f, 0.0f, -44100.0f, NAN, INFINITY};
    for (float sr : rejected) {
        SCOPED_TRACE(sr);
        QLSystemInfo si(16, nullptr, nullptr);
        // Starts from a rate other than the constructor's 44100, so a rejected call that fell back
        // to the default would show up.
        si.setSampleRate(48000.0f);
        si.setSampleRate(sr);
        EXPECT_EQ(si.sampleRate, 48000.0f);
        expectDerived(si, 48000.0, 120.0);
    }
}

TEST(QLSystemInfo, NoteFrequencyTableIsBuiltInSinglePrecision)
{
    QLSystemInfo si(16, nullptr, nullptr);
    const auto& nf = si.noteFrequencies;
    EXPECT_EQ(nf[0].frequency, 1.02197504f);
    EXPECT_FLOAT_EQ(nf[36].frequency, 8.175814f);   // MIDI 0
    EXPECT_FLOAT_EQ(nf[105].frequency, 440.0022f);  // MIDI 69, not exactly 440
    EXPECT_NE(nf[105].frequency, 440.0f);
    for (int k = 0; k + 1 < QLSystemInfo::kNumNoteFrequencies; ++k) {
        // Each entry is the previous one times a float semitone factor, so rounding adds up along
        // the table, which is why entry 105 lands at 440.0022. Building entries with pow instead
        // would break this exact check.
        EXPECT_EQ(nf[k + 1].frequency, nf[k].frequency * 1.0594631f) << k;
        EXPECT_EQ(nf[k].delta, nf[k + 1].frequency - nf[k].frequency) << k;
    }
    const float last = nf[164].frequency;
    // The last entry has no successor, so its delta runs to the value one more semitone would
    // give.
    EXPECT_EQ(nf[164].delta, last * 1.0594631f - last);
    EXPECT_EQ(si.noteFrequenciesEnd, 0.0f);
}

TEST(QLSystemInfo, PitchRatioTableSpansTenOctavesEachWay)
{
    QLSystemInfo si(16, nullptr, nullptr);
    const auto& pr = si.pitchRatios;
    EXPECT_EQ(pr[128].ratio, 1.0f);
    EXPECT_EQ(pr[127].ratio, 0.9438743f);
    EXPECT_FLOAT_EQ(pr[140].ratio, 2.0f);
    EXPECT_FLOAT_EQ(pr[116].ratio, 0.5f);
    EXPECT_FLOAT_EQ(pr[152].ratio, 4.0f);
    // Dividing by the exact power makes the tolerance relative, so it is equally strict for tiny
    // and large ratios.
    for (int j = 0; j < QLSystemInfo::kNumPitchRatios; ++j)
        EXPECT_NEAR(pr[j].ratio / std::pow(2.0, (j - 128) / 12.0), 1.0, 1e-5) << j;
    for (int j = 0; j + 1 < QLSystemInfo::kNumPitchRatios; ++j)
        EXPECT_EQ(pr[j].delta, pr[j + 1].ratio - pr[j].ratio) << j;
    // Unlike the note table, this one ends with a zero delta, so interpolation from the last ratio
    // stays flat.
    EXPECT_EQ(pr[256].delta, 0.0f);
}
