// The audio callback's frame: tick schedule across blocks, guards against loads and the
// program-change worker, peaks and DC blocker, dry/wet and bypass laws, host transport
// and tempo, and the tick at which queued MIDI events take effect.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/plugin/engine/ZarAudioTestSupport.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using zaraudio::AudioFixture;

// Deterministic noise in -0.9..0.9.
std::vector<float> noise(int n, uint32_t seed)
{
    std::vector<float> v((size_t)n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = ((float)(seed >> 8) / 16777216.0f - 0.5f) * 1.8f;
    }
    return v;
}

class ZarAudioFrameTest : public AudioFixture {};

// Modulators that move every tick: LFO at a free rate onto the cutoff, the wobble
// random switch (setParameter from the tick), the sequencer, full wet.
void busySettings(QLZarOvodiv& fx)
{
    fx.setParameter(86, 0.7f);   // LFO free rate
    fx.setParameter(12, 0.8f);   // LFO_Rate
    fx.setParameter(26, 0.9f);   // Cutoff_LFO_Amt
    fx.setParameter(22, 1.0f);   // WBL_Random
    fx.setParameter(4, 1.0f);    // Mix_Dry_Wet
}

TEST_F(ZarAudioFrameTest, BlockSplitsGiveBitIdenticalOutput)
{
    std::unique_ptr<QLZarOvodiv> whole = make();
    busySettings(*z);
    busySettings(*whole);
    const int rounds = 40;
    const std::vector<float> inL = noise(32 * rounds, 1), inR = noise(32 * rounds, 2);
    std::vector<float> aL(inL.size()), aR(inL.size()), bL(inL.size()), bR(inL.size());
    const int split[3] = {5, 7, 20};
    for (int r = 0; r < rounds; ++r) {
        int at = 32 * r;
        for (int n : split) {
            block(*z, &inL[at], &inR[at], &aL[at], &aR[at], n);
            at += n;
        }
        block(*whole, &inL[32 * r], &inR[32 * r], &bL[32 * r], &bR[32 * r], 32);
    }
    EXPECT_EQ(0, std::memcmp(aL.data(), bL.data(), aL.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(aR.data(), bR.data(), aR.size() * sizeof(float)));
    EXPECT_EQ(z->systemInfo.controlCounter, whole->systemInfo.controlCounter);
    EXPECT_EQ(z->efScopePos, whole->efScopePos);
    EXPECT_EQ(z->lfoOutput, whole->lfoOutput);
    EXPECT_EQ(z->cutoffPos, whole->cutoffPos);
}

TEST_F(ZarAudioFrameTest, TicksFallOnAbsoluteSamplePositions)
{
    // The first sample runs a tick; then one every 16 samples, whatever the block sizes.
    struct Case {
        int frames;
        int ticksSoFar;
        int counterAfter;
    };
    const Case cases[] = {{5, 1, 5}, {7, 1, 12}, {20, 2, 16}, {1, 3, 1}, {0, 3, 1}, {31, 4, 16}};
    float in[64] = {}, outL[64], outR[64];
    for (const Case& c : cases) {
        block(*z, in, in, outL, outR, c.frames);
        EXPECT_EQ(z->efScopePos, c.ticksSoFar) << c.frames;
        EXPECT_EQ(z->systemInfo.controlCounter, c.counterAfter) << c.frames;
    }
}

TEST_F(ZarAudioFrameTest, LoadAndProgramWorkerKeepTheBlockSilentAndStill)
{
    struct Case {
        const char* name;
        std::atomic<int> QLZarOvodiv::*flag;
    };
    const Case cases[] = {{"load", &QLZarOvodiv::loadBusy}, {"program worker", &QLZarOvodiv::programThreadBusy}};
    float in[32], outL[32], outR[32];
    std::fill(in, in + 32, 0.5f);
    zaraudio::play(120.0, 0.0);
    block(*z, in, in, outL, outR, 3);
    for (const Case& c : cases) {
        const int counter = z->systemInfo.controlCounter;
        const double position = z->systemInfo.songPositionExact;
        const int ticks = z->efScopePos;
        std::fill(outL, outL + 32, 1.0f);
        std::fill(outR, outR + 32, 1.0f);
        ((*z).*c.flag).store(1);
        block(*z, in, in, outL, outR, 32);
        ((*z).*c.flag).store(0);
        EXPECT_TRUE(std::all_of(outL, outL + 32, [](float v) { return v == 0.0f; })) << c.name;
        EXPECT_TRUE(std::all_of(outR, outR + 32, [](float v) { return v == 0.0f; })) << c.name;
        EXPECT_EQ(z->systemInfo.controlCounter, counter) << c.name;
        EXPECT_EQ(z->systemInfo.songPositionExact, position) << c.name;
        EXPECT_EQ(z->efScopePos, ticks) << c.name;
        EXPECT_EQ(z->processBusy.load(), 0) << c.name;
    }
}

TEST_F(ZarAudioFrameTest, MissingChannelsGiveSilenceWithoutAdvancing)
{
    float in[16] = {}, out[16];
    std::fill(out, out + 16, 1.0f);
    float* inputs[2] = {in, nullptr};
    float* outputs[2] = {out, nullptr};
    z->processReplacing(inputs, outputs, 16);
    EXPECT_TRUE(std::all_of(out, out + 16, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(z->efScopePos, 0);
    EXPECT_EQ(z->processBusy.load(), 0);
}

TEST_F(ZarAudioFrameTest, EmptyBlockClearsPeaksAndStillFollowsTheHost)
{
    float in[8], outL[8], outR[8];
    std::fill(in, in + 8, 0.7f);
    block(*z, in, in, outL, outR, 8);
    EXPECT_GT(z->outputPeakL, 0.0f);
    zaraudio::play(120.0, 6.0);
    outL[0] = 3.0f;
    block(*z, in, in, outL, outR, 0);
    EXPECT_EQ(z->outputPeakL, 0.0f);
    EXPECT_EQ(z->outputPeakR, 0.0f);
    EXPECT_EQ(outL[0], 3.0f);
    EXPECT_EQ(z->systemInfo.songPositionExact, 6.0);
    EXPECT_EQ(z->systemInfo.transportMark, 1.0f);
    EXPECT_EQ(z->processBusy.load(), 0);
}

TEST_F(ZarAudioFrameTest, DcBlockerDecaysAConstantByItsFactorAcrossBlocks)
{
    z->setParameter(0, 1.0f);  // Bypass: the output stage passes the dry input exactly
    float ones[64], outL[64], outR[64];
    std::fill(ones, ones + 64, 1.0f);
    block(*z, ones, ones, outL, outR, 64);
    EXPECT_EQ(z->outputPeakL, 1.0f);
    EXPECT_EQ(z->outputPeakR, 1.0f);
    EXPECT_EQ(outL[0], 1.0f);
    EXPECT_EQ(outR[0], 1.0f);
    for (int i = 1; i < 64; ++i) {
        ASSERT_EQ(outL[i], 0.998f * outL[i - 1]) << i;
        ASSERT_EQ(outR[i], outL[i]) << i;
    }
    const float last = outL[63];
    block(*z, ones, ones, outL, outR, 64);
    EXPECT_EQ(outL[0], 0.998f * last);

    z->resume();  // clears the blocker's state: the constant passes once more
    block(*z, ones, ones, outL, outR, 4);
    EXPECT_EQ(outL[0], 1.0f);

    // A block of negative samples peaks at 0.
    float negative[16];
    std::fill(negative, negative + 16, -0.5f);
    block(*z, negative, negative, outL, outR, 16);
    EXPECT_EQ(z->outputPeakL, 0.0f);
    EXPECT_EQ(z->outputPeakR, 0.0f);
}

TEST_F(ZarAudioFrameTest, DryWetVolumeAndBypassLaws)
{
    const int n = 256;
    const std::vector<float> inL = noise(n, 7), inR = noise(n, 8);

    // Instances that hear the same input and differ only in mix and volume (0.5 is unity
    // gain); the output law y = x + mix (gain p - x) is judged on what comes out.
    struct Setting {
        float mix, volume;
    };
    const Setting settings[] = {{0.0f, 0.9f}, {1.0f, 0.5f}, {0.25f, 0.5f}, {1.0f, 0.25f}};
    std::vector<float> out[4];
    for (int k = 0; k < 4; ++k) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        fx->setParameter(4, settings[k].mix);
        fx->setParameter(5, settings[k].volume);
        std::vector<float> settle(1600, 0.0f), sinkL(1600), sinkR(1600), r(n);
        block(*fx, settle.data(), settle.data(), sinkL.data(), sinkR.data(), 1600);  // the glides end
        out[k].resize(n);
        block(*fx, inL.data(), inR.data(), out[k].data(), r.data(), n);
    }
    const std::vector<float>& dry = out[0];
    const std::vector<float>& wet = out[1];

    // Mix 0: the input itself, whatever the volume, through the DC blocker
    // y[i] = x[i] - x[i-1] + 0.998 y[i-1] (computed here in double).
    double x1 = 0.0, y1 = 0.0, apart = 0.0;
    for (int i = 0; i < n; ++i) {
        const double y = inL[i] - x1 + 0.998 * y1;
        x1 = inL[i];
        y1 = y;
        ASSERT_NEAR(dry[i], y, 1e-5) << i;
        apart = std::max(apart, (double)std::fabs(wet[i] - dry[i]));
    }
    EXPECT_GT(apart, 0.05) << "mix 1 plays the processed signal, not the input";
    for (int i = 0; i < n; ++i) {
        // Mix 0.25: a quarter of the way from the dry to the wet output.
        ASSERT_NEAR(out[2][i], dry[i] + 0.25f * (wet[i] - dry[i]), 1e-5f) << i;
        // Volume 0.25: half the gain of volume 0.5.
        ASSERT_NEAR(out[3][i], 0.5f * wet[i], 1e-6f) << i;
    }

    // Bypass at a tick: the mix falls linearly to 0 over the 16 samples of that tick; a
    // twin that is not bypassed gives the processed signal (outputs before the blocker).
    std::unique_ptr<QLZarOvodiv> twin = make();
    for (QLZarOvodiv* fx : {z.get(), twin.get()}) {
        fx->setParameter(4, 1.0f);
        fx->setParameter(5, 0.5f);
        const std::vector<float> settle(16 * 100, 0.0f);
        preDcLeft(*fx, settle, settle);
    }
    ASSERT_EQ(z->systemInfo.controlCounter % 16, 0);
    z->setParameter(0, 1.0f);
    const std::vector<float> bypassed = preDcLeft(*z, inL, inR);
    const std::vector<float> processed = preDcLeft(*twin, inL, inR);
    for (int i = 0; i < n; ++i) {
        const float mix = i < 16 ? 1.0f - (float)(i + 1) / 16.0f : 0.0f;
        if (i < 16)
            EXPECT_NEAR(bypassed[i], inL[i] + mix * (processed[i] - inL[i]), 1e-5f) << i;
        else
            ASSERT_EQ(bypassed[i], inL[i]) << i;
    }
}

#if defined(__x86_64__)
TEST_F(ZarAudioFrameTest, CallersFloatingPointModeComesBack)
{
    // Denormals are flushed inside the block only; the caller's mode is restored on
    // every return path, the silent one included.
    const unsigned int mode = _mm_getcsr();
    float in[32] = {}, outL[32], outR[32];
    in[0] = 1e-39f;  // a subnormal input sample
    block(*z, in, in, outL, outR, 32);
    EXPECT_EQ(_mm_getcsr(), mode);
    z->loadBusy.store(1);
    block(*z, in, in, outL, outR, 32);
    z->loadBusy.store(0);
    EXPECT_EQ(_mm_getcsr(), mode);
    for (float v : outL)
        EXPECT_EQ(std::fpclassify(v) == FP_SUBNORMAL, false);
}
#endif

TEST_F(ZarAudioFrameTest, InputMeterFallsToZeroIn200Ms)
{
    std::vector<float> one(1, 1.0f), quiet(4410, 0.0f);
    preDcLeft(*z, one, one);
    EXPECT_EQ(z->inputMeterLevel, 1.0f);
    preDcLeft(*z, quiet, quiet);
    EXPECT_NEAR(z->inputMeterLevel, 0.5f, 1e-3f);
    preDcLeft(*z, quiet, quiet);
    EXPECT_NEAR(z->inputMeterLevel, 0.0f, 1e-4f);
    preDcLeft(*z, std::vector<float>(16, 0.0f), std::vector<float>(16, 0.0f));
    EXPECT_EQ(z->inputMeterLevel, 0.0f);
}

TEST_F(ZarAudioFrameTest, LevelsTheEditorShowsAreTheDetectorsAtEachBlocksEnd)
{
    // A burst then decay, in blocks of uneven length, through two output buffers and
    // through a mono host's one buffer: after every block the shown copies hold what the
    // detectors hold, and they move no further until the next block.
    std::vector<float> in(4096), outL(4096), outR(4096);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = i < 300 ? 0.9f * std::sin(0.05f * (float)i) : 0.0f;
    int at = 0;
    for (int n : {1, 17, 300, 4, 1000, 64}) {
        const bool mono = n == 4 || n == 64;
        block(*z, &in[at], &in[at], &outL[0], mono ? &outL[0] : &outR[0], n);
        EXPECT_EQ(z->triggerLevelShown, z->triggerLevel) << n;
        EXPECT_EQ(z->inputMeterShown, z->inputMeterLevel) << n;
        at += n;
    }
    EXPECT_GT(z->inputMeterShown, 0.0f);
    EXPECT_GT(z->triggerLevelShown, 0.0f);
}

// ---------------------------------------------------------------------------------------
TEST_F(ZarAudioFrameTest, SongPositionFollowsTheHost)
{
    const double spb = 22050.0;  // 120 bpm at 44.1 kHz
    struct Case {
        const char* name;
        double internalStart;  // song position before the block
        double ppq;
        int flags;
        double loopStart, loopEnd;
        int acid;
        double expectedAfter;  // position after a block of 512
        double tolerance;
    };
    const int loop = kVstTransportPlaying | kVstTransportCycleActive | kVstCyclePosValid;
    const double b = 512.0 / spb;
    const double oneSample = 1.0 / spb;
    const Case cases[] = {
        {"in step", 2.0, 2.0, kVstTransportPlaying, 0, 0, 0, 2.0 + b, 1e-9},
        {"lagging 0.3 beats", 1.7, 2.0, kVstTransportPlaying, 0, 0, 0, 2.0 + b, 1e-9},
        {"host jumps 4 beats", 2.0, 6.0, kVstTransportPlaying, 0, 0, 0, 6.0 + b, 1e-9},
        // the jump lands on the loop start within the sample that reaches the end
        {"loop end crossed", 7.99, 7.99, loop, 4.0, 8.0, 0, 4.0 + (7.99 + b - 8.0), oneSample},
        {"just past the loop end", 4.02, 8.05, loop, 4.0, 8.0, 0, 4.02 + b, 1e-6},
        {"stopped", 3.0, 3.0, 0, 0, 0, 0, 0.0, 0.0},
        {"negative position", 3.0, -1.0, kVstTransportPlaying, 0, 0, 0, 0.0, 0.0},
        {"forced playing", 1.0, 1.0, 0, 0, 0, 1, 1.0 + b, 1e-9},
    };
    float in[512] = {}, outL[512], outR[512];
    for (const Case& c : cases) {
        z->acidHost = c.acid;
        z->systemInfo.songPositionExact = c.internalStart;
        zaraudio::play(120.0, c.ppq);
        zaraudio::transport().info.flags = c.flags;
        zaraudio::transport().info.cycleStartPos = c.loopStart;
        zaraudio::transport().info.cycleEndPos = c.loopEnd;
        block(*z, in, in, outL, outR, 512);
        EXPECT_NEAR(z->systemInfo.songPositionExact, c.expectedAfter, c.tolerance) << c.name;
        EXPECT_EQ(z->systemInfo.songPosition, (float)z->systemInfo.songPositionExact) << c.name;
        const bool plays = (c.flags & kVstTransportPlaying) ? c.ppq >= 0.0 : c.acid != 0;
        EXPECT_EQ(z->systemInfo.transportMark, plays ? 1.0f : 0.0f) << c.name;
    }
}

TEST_F(ZarAudioFrameTest, StepsOfOneSamplePerBeatFraction)
{
    // 120 bpm, 512-sample blocks from 0: equal steps of 1/22050 beat, never re-synchronised.
    zaraudio::play(120.0, 0.0);
    float in[512] = {}, outL[512], outR[512];
    for (int k = 1; k <= 8; ++k) {
        block(*z, in, in, outL, outR, 512);
        EXPECT_NEAR(z->positionIncrement, 1.0 / 22050.0, 1e-12);
        EXPECT_NEAR(z->systemInfo.songPositionExact, 512.0 * k / 22050.0, 1e-9);
    }
}

TEST_F(ZarAudioFrameTest, HostTempoTakesEffectAtTheNextTick)
{
    struct Listener : QLBPMChangeInterface {
        int calls = 0;
        void onBPMChange() override { ++calls; }
    } listener;
    z->tempoListeners.listeners.push_back(&listener);
    struct Case {
        const char* name;
        double hostTempo;
        double expectedTempo;
        int listenerCalls;  // over several ticks
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{"130", 130.0, 130.0, 1},  {"unchanged", 130.0, 130.0, 0}, {"below 45", 30.0, 45.0, 1},
                          {"not a number", nan, 45.0, 0}, {"infinite", inf, 45.0, 0},   {"500 and more", 600.0, 45.0, 0},
                          {"back to 120", 120.0, 120.0, 1},
                          // The bounds: 500 is no tempo the time base takes, just below it is.
                          {"500 exactly", 500.0, 120.0, 0}, {"just below 500", 499.99, 499.99, 1},
                          {"500 after 499.99", 500.0, 499.99, 0}, {"45 exactly", 45.0, 45.0, 1},
                          {"just above 45", 45.01, 45.01, 1}, {"just below 45", 44.99, 45.0, 1}};
    float in[64] = {}, outL[64], outR[64];
    for (const Case& c : cases) {
        listener.calls = 0;
        zaraudio::play(c.hostTempo, 0.0);
        zaraudio::transport().info.flags = 0;  // tempo only, transport stopped
        block(*z, in, in, outL, outR, 64);
        EXPECT_EQ(z->systemInfo.bpm, c.expectedTempo) << c.name;
        EXPECT_EQ(listener.calls, c.listenerCalls) << c.name;
        const float spb = (float)(44100.0 / (c.expectedTempo * (1.0 / 60.0)));
        EXPECT_EQ(z->systemInfo.samplesPerBeat, spb) << c.name;
        EXPECT_EQ(z->samplesPerBar, 4.0f * spb) << c.name;  // the DSP set-up ran
    }
    z->tempoListeners.listeners.clear();
}

TEST_F(ZarAudioFrameTest, WithoutHostTimeTheTempoIs120AndThePositionStands)
{
    float in[64] = {}, outL[64], outR[64];
    block(*z, in, in, outL, outR, 64);
    EXPECT_EQ(z->systemInfo.bpm, 120.0);
    EXPECT_EQ(z->systemInfo.songPositionExact, 0.0);
    EXPECT_EQ(z->systemInfo.transportMark, 0.0f);
}

// ---------------------------------------------------------------------------------------
int heldNotes(const QLZarOvodiv& fx)
{
    int n = 0;
    for (int i = 0; i < 16; ++i)
        n += fx.systemInfo.slotVelocity[i] != 0.0f ? 1 : 0;
    return n;
}

VstMidiEvent midiEvent(int offset, int status, int data1, int data2)
{
    VstMidiEvent e;
    e.type = kVstMidiType;
    e.deltaFrames = offset;
    e.midiData[0] = (unsigned char)status;
    e.midiData[1] = (unsigned char)data1;
    e.midiData[2] = (unsigned char)data2;
    return e;
}

TEST_F(ZarAudioFrameTest, QueuedMidiTakesEffectAtItsTick)
{
    // Note-ons at offsets 0, 0 and 40: two at the first tick, the third at the fourth
    // (40 ages to 24, 8, -8).
    VstMidiEvent notes[3] = {midiEvent(0, 0x90, 60, 100), midiEvent(0, 0x90, 61, 100), midiEvent(40, 0x90, 62, 100)};
    VstEvents list;
    list.numEvents = 3;
    for (int i = 0; i < 3; ++i)
        list.events[i] = &notes[i];
    z->processEvents(&list);
    struct Step {
        int frames;
        int held;
    };
    const Step noteSteps[] = {{1, 2}, {15, 2}, {16, 2}, {16, 2}, {1, 3}};
    float in[64] = {}, outL[64], outR[64];
    int at = 0;
    for (const Step& s : noteSteps) {
        block(*z, in, in, outL, outR, s.frames);
        at += s.frames;
        EXPECT_EQ(heldNotes(*z), s.held) << "after " << at << " samples";
    }
    EXPECT_TRUE(z->eventQueue.empty());

    // A learnt controller at offset 17 (queued when the next sample runs a tick) moves
    // its parameter at the second tick.
    block(*z, in, in, outL, outR, 15);
    z->midiLearnMap[7].push_back(intshort{1, 0});  // controller 7 -> "Cutoff"
    VstMidiEvent controller = midiEvent(17, 0xB0, 7, 127);
    list.numEvents = 1;
    list.events[0] = &controller;
    z->processEvents(&list);
    block(*z, in, in, outL, outR, 1);
    EXPECT_EQ(z->cutoff, 0.0f);
    EXPECT_EQ(z->systemInfo.controllerValues[7], 0.0f);
    block(*z, in, in, outL, outR, 15);
    EXPECT_EQ(z->cutoff, 0.0f);
    block(*z, in, in, outL, outR, 1);
    EXPECT_FLOAT_EQ(z->cutoff, 1.0f);
    EXPECT_FLOAT_EQ(z->systemInfo.controllerValues[7], 1.0f);
}

}  // namespace
