// The modulators at the control tick: synced rates against tempo arithmetic, wobble
// speeds and shapes with its random shapes, sequencer directions, rates, glide and
// random steps, LFO waves and free rates, envelope follower attack, release and output,
// and the cutoff and volume glides, and each vowel's envelope depth on its own position.
#include <cmath>

#include "tests/plugin/engine/ZarAudioTestSupport.h"

namespace {

using zaraudio::AudioFixture;

class ZarModulatorTest : public AudioFixture {};

enum class Source { Wobble, Sequencer, Lfo };

// Sets up one source for a synced rate and answers its phase-like value.
void syncedSetup(QLZarOvodiv& fx, Source s)
{
    switch (s) {
    case Source::Wobble:
        fx.setParameter(20, 0.1f);            // Wobble_Knob: slot 1, one cycle per bar
        fx.setParameter(21, 0.0f);            // WBL_Phase
        fx.setParameter(220, 7.5f / 16.0f);   // slot 1: rising ramp
        break;
    case Source::Sequencer:
        fx.setParameter(18, 0.65f);           // Seq_Tempo: index 12, 16 steps per bar
        break;
    case Source::Lfo:
        fx.setParameter(86, 0.0f);            // song-position lock
        fx.setParameter(12, 0.5f);            // LFO_Rate: index 9, 6 cycles per bar
        fx.setParameter(13, 6.5f / 12.0f);    // LFO_Wave: rising ramp
        break;
    }
}

float syncedValue(const QLZarOvodiv& fx, Source s)
{
    switch (s) {
    case Source::Wobble: return fx.wblOutput;
    case Source::Sequencer: return -fx.seqForwardStep;  // falls when the step advances
    case Source::Lfo: return fx.lfoOutput;
    }
    return 0.0f;
}

TEST_F(ZarModulatorTest, SyncedRatesLandOnTheExpectedTick)
{
    // The first tick at or after the period's end in samples: wobble one bar, sequencer
    // one sixteenth, LFO two thirds of a beat; 44.1 kHz, 16 samples per tick.
    struct Case {
        const char* name;
        Source source;
        double bpm;
        int expectedTick;
    };
    auto firstTick = [](double beats, double bpm) { return (int)std::ceil(beats * 44100.0 * 60.0 / bpm / 16.0); };
    const Case cases[] = {
        {"wobble 120", Source::Wobble, 120.0, firstTick(4.0, 120.0)},
        {"wobble 137", Source::Wobble, 137.0, firstTick(4.0, 137.0)},
        {"sequencer 120", Source::Sequencer, 120.0, firstTick(0.25, 120.0)},
        {"sequencer 137", Source::Sequencer, 137.0, firstTick(0.25, 137.0)},
        {"lfo 120", Source::Lfo, 120.0, firstTick(2.0 / 3.0, 120.0)},
        {"lfo 137", Source::Lfo, 137.0, firstTick(2.0 / 3.0, 137.0)},
    };
    EXPECT_EQ(cases[0].expectedTick, 5513);  // 88200 samples to the bar line
    EXPECT_EQ(cases[5].expectedTick, 805);   // 12875.9 samples
    for (const Case& c : cases) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        syncedSetup(*fx, c.source);
        zaraudio::play(c.bpm, 0.0);
        float last = syncedValue(*fx, c.source);
        int dropAt = -1;
        runTicks(*fx, c.expectedTick + 2, [&](int t) {
            const float v = syncedValue(*fx, c.source);
            if (t > 0 && dropAt < 0 && v < last)
                dropAt = t;
            last = v;
        });
        EXPECT_EQ(dropAt, c.expectedTick) << c.name;
    }
}

// ---------------------------------------------------------------------------------------
TEST_F(ZarModulatorTest, WobbleShapesAtAFixedPhase)
{
    // Transport stopped, slot 0 (half a cycle per bar), phase offset 0.5 bar: p = 0.25.
    z->setParameter(20, 0.0f);
    z->setParameter(21, 0.5f);
    const float p = 0.25f, q = 0.75f;
    const float expected[16] = {-1.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f,
                                1.0f - std::pow(q, 0.4f), p, 1.0f - q * q * q, q * q * q, q, std::pow(q, 0.4f),
                                0.0f, 2.0f * p, 0.0f, 1.0f};
    for (int shape = 1; shape < 16; ++shape) {
        z->setParameter(219, ((float)shape + 0.5f) / 16.0f);
        runTicks(*z, 1, [](int) {});
        EXPECT_NEAR(z->wblOutput, expected[shape], 1e-6f) << "shape " << shape;
    }
    // Shape 0 holds whatever the slot produced before.
    z->setParameter(219, 7.5f / 16.0f);
    runTicks(*z, 1, [](int) {});
    z->setParameter(219, 0.5f / 16.0f);
    runTicks(*z, 3, [](int) {});
    EXPECT_EQ(z->wblOutput, 0.25f);
}

TEST_F(ZarModulatorTest, WobbleKnobSelectsTheSpeedSlot)
{
    // Rising ramp on every slot, transport stopped, phase offset 0.03 bar: the phase is
    // frac(speed * 0.03) for the slot's speed.
    struct Case {
        float knob;
        float speed;
    };
    const Case cases[] = {{0.0f, 0.5f}, {0.1f, 1.0f}, {0.5f, 8.0f}, {0.9f, 32.0f}, {1.0f, 48.0f}};
    z->setParameter(21, 0.03f);
    for (int i = 0; i < 12; ++i)
        z->setParameter(219 + i, 7.5f / 16.0f);
    for (const Case& c : cases) {
        z->setParameter(20, c.knob);
        runTicks(*z, 1, [](int) {});
        const double t = (double)c.speed * (double)z->wblPhaseQuantized;
        EXPECT_NEAR(z->wblOutput, (float)(t - std::trunc(t)), 1e-6f) << c.knob;
    }
    // A modulated sum above 1 takes the last slot.
    z->setParameter(20, 0.9f);
    z->wblKnobLfoDepth = 1.0f;
    z->lfoOutput = 0.5f;  // the wobble runs before the LFO in the tick
    runTicks(*z, 1, [](int) {});
    EXPECT_EQ(z->wblKnobModulated, 1.0f);
}

TEST_F(ZarModulatorTest, WobbleRandomDealsSixteenDrawsPerRisingEdge)
{
    int32_t seed = 28145;
    EXPECT_NEAR((float)zaraudio::parkMillerNext(seed) * 4.65661287e-10f, 0.2203f, 1e-4f);
    for (int round = 0; round < 2; ++round) {
        z->setParameter(22, 1.0f);
        runTicks(*z, 3, [](int) {});  // holding the switch high draws nothing more
        for (int i = 0; i < 16; ++i) {
            seed = zaraudio::parkMillerNext(seed);
            EXPECT_EQ(z->wblRandomValues[i], (float)seed * 4.65661287e-10f) << round << " " << i;
        }
        const float v = std::fabs(z->wblRandomValues[0]);
        EXPECT_EQ(z->wblWave1Index, (float)std::min((int)(16.0f * v), 15)) << round;
        z->setParameter(22, 0.0f);
        runTicks(*z, 1, [](int) {});
    }
    EXPECT_EQ(z->wblRandomSeed, seed);
}

// ---------------------------------------------------------------------------------------
// The played step at every advance of the forward step, 16 steps per bar, 120 bpm.
std::vector<int> playedSteps(QLZarOvodiv& fx, float direction, int steps)
{
    fx.setParameter(296, direction);
    fx.setParameter(18, 0.65f);
    zaraudio::play(120.0, 0.0);
    std::vector<int> played;
    float forward = -1.0f;
    int ticks = (int)std::ceil(steps * 5512.5 / 16.0) + 1;
    AudioFixture::runTicks(fx, ticks, [&](int) {
        if (fx.seqForwardStep != forward && (int)played.size() < steps) {
            forward = fx.seqForwardStep;
            played.push_back((int)fx.seqCurrentStep);
        }
    });
    return played;
}

TEST_F(ZarModulatorTest, SequencerDirections)
{
    std::vector<int> forward, backward, pendulum, random;
    int32_t seed = 16827;
    for (int k = 0; k < 64; ++k) {
        const int f = k % 16;
        forward.push_back(f);
        backward.push_back(15 - f);
        pendulum.push_back((k / 16) % 2 == 0 ? f : 15 - f);
        if (k == 0) {
            random.push_back(0);  // nothing drawn before the first advance
        } else {
            seed = zaraudio::parkMillerNext(seed);
            random.push_back((int)std::trunc(std::fabs((float)seed * 4.65661287e-10f * 16.0f)));
        }
    }
    struct Case {
        const char* name;
        float direction;
        const std::vector<int>* expected;
    };
    const Case cases[] = {{"forward", 0.0f, &forward}, {"backward", 0.3f, &backward},
                          {"pendulum", 0.55f, &pendulum}, {"random", 0.8f, &random}};
    for (const Case& c : cases) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        EXPECT_EQ(playedSteps(*fx, c.direction, 64), *c.expected) << c.name;
    }
}

TEST_F(ZarModulatorTest, SequencerRateChangesOnlyAtSixteenths)
{
    struct Case {
        float tempo;
        float stepsPerBar;
    };
    const Case cases[] = {{1.0f, 192.0f}, {0.0f, 0.25f}, {0.5f, 6.0f}, {0.65f, 16.0f}};
    for (const Case& c : cases) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        fx->setParameter(18, c.tempo);
        zaraudio::play(120.0, 0.0);
        runTicks(*fx, 340, [](int) {});  // not yet a sixteenth into the song
        EXPECT_EQ(fx->seqStepsPerBar, 0.0f) << c.tempo;
        runTicks(*fx, 10, [](int) {});
        EXPECT_EQ(fx->seqStepsPerBar, c.stepsPerBar) << c.tempo;
        // A rate change in the middle of a sixteenth waits for the next one.
        fx->setParameter(18, c.tempo < 0.5f ? 1.0f : 0.0f);
        runTicks(*fx, 100, [](int) {});
        EXPECT_EQ(fx->seqStepsPerBar, c.stepsPerBar) << c.tempo;
        runTicks(*fx, 300, [](int) {});
        EXPECT_NE(fx->seqStepsPerBar, c.stepsPerBar) << c.tempo;
    }
}

void glideOnEveryStep(QLZarOvodiv& fx)
{
    for (int i = 0; i < 16; ++i)
        fx.stepButtons.layers[fx.stepButtons.playLayer][i] = 1.0f;
    fx.setParameter(109, -1.0f);
}

TEST_F(ZarModulatorTest, SequencerGlideTakesOneStep)
{
    // 16 steps per bar at 120 bpm: a step lasts 125 ms = 344.53 ticks at 44.1 kHz. The
    // glide starts at step 1's value on the tick of the advance (tick 345) and reaches
    // step 2's value 345 ticks later, in equal steps.
    glideOnEveryStep(*z);
    z->setParameter(18, 0.65f);
    zaraudio::play(120.0, 0.0);
    runTicks(*z, 345, [](int) {});
    float values[16];
    z->stepTable.getYData(values);
    const float from = values[1], to = values[2];
    std::vector<float> glide;
    runTicks(*z, 345, [&](int) { glide.push_back(z->seqOutput); });
    const float step = (from - to) / (125.0f * z->systemInfo.controlTicksPerMs);
    EXPECT_NEAR(glide[0], from - step, 1e-6f);
    for (int k = 1; k < 344; ++k)
        ASSERT_NEAR(glide[k - 1] - glide[k], step, 1e-5f) << k;
    EXPECT_NE(glide[343], to);
    EXPECT_EQ(glide[344], to);
    EXPECT_FLOAT_EQ(z->cutoffSeqTerm, z->cutoffSeqDepth * to);
}

TEST_F(ZarModulatorTest, SequencerGlideBeforeTheFirstSixteenthJumps)
{
    // The step length is unknown until the transport passes its first sixteenth: the
    // output takes the next step's value at once and stays finite.
    glideOnEveryStep(*z);
    runTicks(*z, 2, [](int) {});
    float values[16];
    z->stepTable.getYData(values);
    EXPECT_EQ(z->seqOutput, values[1]);
    EXPECT_TRUE(std::isfinite(z->seqGlideStep));
}

TEST_F(ZarModulatorTest, SequencerRandomRewritesAllStepsOncePerEdge)
{
    int32_t seed = 23281;
    runTicks(*z, 1, [](int) {});  // the refresh sees an edge from a tick with the switch low
    for (int round = 0; round < 2; ++round) {
        z->setParameter(17, 1.0f);
        runTicks(*z, 4, [](int) {});
        EXPECT_EQ(z->seqRefreshRequest, 1);
        float values[16];
        z->stepTable.getYData(values);
        for (int k = 0; k < 16; ++k) {
            seed = zaraudio::parkMillerNext(seed);
            const float v = std::fabs((float)seed * 4.65661287e-10f);
            EXPECT_EQ(values[k], v) << round << " " << k;
            EXPECT_LT(values[k], 1.0f);
        }
        z->seqRefreshRequest = 0;
        z->setParameter(17, 0.0f);
        runTicks(*z, 2, [](int) {});
        EXPECT_EQ(z->seqRefreshRequest, 0);
    }
}

// ---------------------------------------------------------------------------------------
TEST_F(ZarModulatorTest, LfoWavesAtAKnownPhase)
{
    // Song-position lock, one cycle per bar, the host at beat 1.2: p = 0.3.
    const float p = 0.3f;
    int32_t seed = zaraudio::parkMillerNext(9961);
    const float expected[12] = {0.5f * std::sin(6.28318548f * p) + 0.5f,
                                2.0f * p,
                                1.0f - std::sin((float)(3.141592653589793 * (double)p)),
                                1.0f,
                                0.0f,
                                std::pow(p, 0.4f),
                                p,
                                p * p * p,
                                1.0f - p * p * p,
                                1.0f - p,
                                1.0f - std::pow(p, 0.4f),
                                std::fabs((float)seed * 4.65661287e-10f)};
    for (int wave = 0; wave < 12; ++wave) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        fx->setParameter(86, 0.0f);
        fx->setParameter(12, 0.25f);
        fx->setParameter(13, ((float)wave + 0.5f) / 12.0f);
        zaraudio::play(120.0, 1.2);
        float in = 0.0f, outL, outR;
        block(*fx, &in, &in, &outL, &outR, 1);
        EXPECT_NEAR(fx->lfoOutput, expected[wave], 1e-6f) << "wave " << wave;
    }
}

TEST_F(ZarModulatorTest, LfoRatesPerSyncMode)
{
    // Phase growth over 100 ticks: free rate 100 x^2 Hz; tempo rate (free phase) one
    // cycle per bar at 120 bpm = 0.5 Hz.
    struct Case {
        const char* name;
        float mode;
        float rate;
        double hertz;
    };
    const Case cases[] = {{"free 1.0", 0.7f, 1.0f, 100.0}, {"free 0.1", 0.7f, 0.1f, 1.0},
                          {"tempo, 1 per bar", 0.4f, 0.25f, 0.5}, {"tempo, 6 per bar", 0.4f, 0.5f, 3.0}};
    for (const Case& c : cases) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        fx->setParameter(86, c.mode);
        fx->setParameter(12, c.rate);
        runTicks(*fx, 1, [](int) {});
        const double start = fx->lfoPhase;
        runTicks(*fx, 20, [](int) {});
        const double expected = std::fmod(20.0 * c.hertz * 16.0 / 44100.0 + start, 1.0);
        EXPECT_NEAR(fx->lfoPhase, expected, 1e-5) << c.name;
    }
}

TEST_F(ZarModulatorTest, LfoRestartsOnTransportStartAndManualTrigger)
{
    z->setParameter(86, 0.7f);
    z->setParameter(12, 0.5f);
    runTicks(*z, 50, [](int) {});
    EXPECT_GT(z->lfoPhase, 0.0);
    zaraudio::play(120.0, 0.0);
    runTicks(*z, 1, [](int) {});
    EXPECT_EQ(z->lfoPhase, 0.0);
    runTicks(*z, 10, [](int) {});
    EXPECT_GT(z->lfoPhase, 0.0);
    z->setParameter(15, 1.0f);  // LFO_Man_Trig
    runTicks(*z, 1, [](int) {});
    EXPECT_EQ(z->lfoPhase, 0.0);
}

TEST_F(ZarModulatorTest, LfoSmoothRandomGlidesOverHalfACycle)
{
    // Tempo rate, free phase, four cycles per bar at 120 bpm: a cycle of 22050 samples,
    // 1378.125 ticks; half a cycle is 689.0625 ticks.
    z->setParameter(86, 0.4f);
    z->setParameter(12, 0.45f);
    z->setParameter(13, 1.0f);  // LFO_Wave: smooth random
    const double ticksPerCycle = 88200.0 / 4.0 / 16.0;
    const double half = 0.5 * ticksPerCycle;
    const int ticks = (int)(3.0 * ticksPerCycle);
    std::vector<float> out, phase;
    runTicks(*z, ticks, [&](int) {
        out.push_back(z->lfoOutput);
        phase.push_back((float)z->lfoPhase);
    });

    // A new target at the first tick, and on each crossing of a quarter and of the half
    // of the cycle: the generator's next draw, its magnitude.
    auto section = [](float p) { return (p > 0.25f ? 1 : 0) + (p < 0.5f ? 1 : 0); };
    std::vector<int> drawAt{0};
    for (int t = 1; t < ticks; ++t)
        if (section(phase[t]) != section(phase[t - 1]))
            drawAt.push_back(t);
    ASSERT_GE(drawAt.size(), 6u);
    std::vector<float> target;
    int32_t seed = 9961;
    for (size_t k = 0; k < drawAt.size(); ++k) {
        seed = zaraudio::parkMillerNext(seed);
        target.push_back(std::fabs((float)seed * 4.65661287e-10f));
    }

    // From each draw on, the output moves in equal steps from where it stood to the new
    // target, arrives on the tick that completes half a cycle and then holds until the
    // next draw (the draw at the quarter is overtaken by the one at the half).
    const int arrival = (int)std::ceil(half);
    int holds = 0;
    for (size_t k = 1; k < drawAt.size(); ++k) {
        const int from = drawAt[k];
        const int until = k + 1 < drawAt.size() ? drawAt[k + 1] : ticks;
        const float start = out[from - 1];
        for (int t = from; t < until; ++t) {
            const int n = t - from + 1;
            if (n < arrival) {
                const double expected = start + (target[k] - start) * (n / half);
                ASSERT_NEAR(out[t], expected, 1e-4) << "draw " << k << ", tick " << n << " of the glide";
            } else {
                ASSERT_EQ(out[t], target[k]) << "draw " << k << ", tick " << n << " of the glide";
                holds += n == arrival;
            }
        }
        ASSERT_GT(std::fabs(target[k] - start), 0.01f) << "draw " << k << " moves too little to tell";
    }
    EXPECT_GE(holds, 2) << "no glide ran its whole half cycle";
}

// ---------------------------------------------------------------------------------------
TEST_F(ZarModulatorTest, EnvelopeReleaseAndAttackFollowTheirControls)
{
    struct Release {
        float control;  // "EF_Release"
        double bpm;
        double samples;
    };
    const Release releases[] = {{1.0f, 120.0, 117600.0}, {0.0f, 120.0, 1837.5}, {1.0f, 137.0, 117600.0 * 120.0 / 137.0}};
    for (const Release& r : releases) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        fx->setParameter(9, r.control);
        zaraudio::play(r.bpm, 0.0);
        zaraudio::transport().info.flags = 0;
        runTicks(*fx, 2, [](int) {});
        EXPECT_NEAR(1.0 / fx->efReleaseStep, r.samples, r.samples * 1e-4) << r.control << " " << r.bpm;
    }
    struct Attack {
        float control;  // "EF_Attack"
        double hertz;
    };
    const Attack attacks[] = {{0.0f, 0.6}, {1.0f, 256.0}};
    for (const Attack& a : attacks) {
        std::unique_ptr<QLZarOvodiv> fx = make();
        fx->setParameter(8, a.control);
        runTicks(*fx, 1, [](int) {});
        const double w = a.hertz * 3.14159012 / 44100.0;
        EXPECT_NEAR(fx->efAttackG, std::tan(w), std::tan(w) * 1e-4) << a.control;
        EXPECT_FLOAT_EQ(fx->efAttackGm1, fx->efAttackG - 1.0f);
        EXPECT_FLOAT_EQ(fx->efAttackInvGp1, 1.0f / (fx->efAttackG + 1.0f));
    }
}

TEST_F(ZarModulatorTest, EnvelopeOutputIsGainSquaredTimesFourTimesLevel)
{
    struct Case {
        float gain;
        float level;
        float output;
    };
    const Case cases[] = {{1.0f, 0.25f, 1.0f}, {0.5f, 0.25f, 0.25f}, {1.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        z->setParameter(11, c.gain);
        z->efLevel = c.level;
        runTicks(*z, 1, [](int) {});  // its tick reads the level left by the last sample
        EXPECT_EQ(z->efOutput, c.output) << c.gain << " " << c.level;
    }
}

TEST_F(ZarModulatorTest, EnvelopeFollowsTheInputPeakAndReleasesItLinearly)
{
    // Band filter off, fastest attack: the level tracks a held peak that falls to 0
    // within the release length.
    z->setParameter(8, 1.0f);
    z->setParameter(9, 0.0f);
    std::vector<float> loud(64, 0.5f), quiet(1, 0.0f);
    preDcLeft(*z, loud, loud);
    EXPECT_EQ(z->efPeak, 0.5f);
    EXPECT_GT(z->efLevel, 0.0f);
    // The shortest release at 120 bpm lasts 1837.5 samples: the held peak falls by
    // 0.5 / 1837.5 a sample, a straight line that reaches 0 on the 1838th quiet sample and
    // stays there.
    std::vector<float> held;
    for (int i = 0; i < 2000; ++i) {
        preDcLeft(*z, quiet, quiet);
        held.push_back(z->efPeak);
    }
    for (int i = 0; i < 1837; ++i)
        ASSERT_NEAR(held[(size_t)i], 0.5 - 0.5 * (i + 1) / 1837.5, 5e-5) << "quiet sample " << i + 1;
    EXPECT_GT(held[1836], 0.0f);
    for (size_t i = 1837; i < held.size(); ++i)
        ASSERT_EQ(held[i], 0.0f) << "quiet sample " << i + 1;
}

// ---------------------------------------------------------------------------------------
TEST_F(ZarModulatorTest, ParameterGlidesTake22Milliseconds)
{
    // 22 ms at 44.1 kHz is 60.64 ticks: equal steps, the target exactly on the 61st.
    runTicks(*z, 100, [](int) {});
    struct Case {
        const char* name;
        int id;
        float from, to;
        float QLZarOvodiv::*glided;
    };
    const Case cases[] = {{"cutoff", 1, 0.0f, 1.0f, &QLZarOvodiv::cutoffGlide},
                          {"volume", 5, 0.2f, 0.8f, &QLZarOvodiv::volumeGlided},
                          {"mix", 4, 0.2f, 0.8f, &QLZarOvodiv::mixGlided}};
    for (const Case& c : cases) {
        z->setParameter(c.id, c.from);
        runTicks(*z, 100, [](int) {});
        ASSERT_EQ((*z).*c.glided, c.from) << c.name;
        z->setParameter(c.id, c.to);
        std::vector<float> path;
        runTicks(*z, 61, [&](int) { path.push_back((*z).*c.glided); });
        // 16-sample ticks at 44.1 kHz: 2756.25 a second, 60.6375 in 22 ms.
        const double step = ((double)c.to - c.from) / 60.6375;
        for (int t = 0; t < 60; ++t)
            EXPECT_NEAR(path[(size_t)t], c.from + step * (t + 1), 1e-5) << c.name << " tick " << t;
        EXPECT_EQ(path[60], c.to) << c.name;
    }
    // The smoothed cutoff follows within a few ticks and then stops moving.
    runTicks(*z, 4, [](int) {});
    EXPECT_EQ(z->cutoffSmooth, z->cutoffModTarget);
    EXPECT_EQ(z->cutoffPos, 1.0f);
}

TEST_F(ZarModulatorTest, ModulatedSumsAreClampedWhereTheyAreUsed)
{
    // Cutoff 1.0 plus 0.4 of a source at 1.0: the smoother heads for 1.4, the position is
    // 1.0; the resonance is clamped before its smoother; a negative vowel sum gives 0.
    z->setParameter(1, 1.0f);
    z->setParameter(2, 1.0f);
    z->setParameter(6, 0.0f);
    runTicks(*z, 100, [](int) {});
    z->cutoffWblDepth = 0.4f;
    z->resoWblDepth = 0.4f;
    z->vowelAWblDepth = -0.4f;
    z->setParameter(20, 0.0f);
    z->setParameter(219, 5.5f / 16.0f);  // wobble slot 0: constant 1.0
    runTicks(*z, 10, [](int) {});
    EXPECT_EQ(z->wblOutput, 1.0f);
    EXPECT_FLOAT_EQ(z->cutoffModTarget, 1.4f);
    EXPECT_EQ(z->cutoffPos, 1.0f);
    EXPECT_EQ(z->resoModTarget, 1.0f);
    EXPECT_EQ(z->vowelAPos, 0.0f);
}

// Each vowel's envelope-follower depth moves its own vowel only. The follower is held at
// 0.5 (level 0.125 at the tick, gain 1) and one vowel's amount is set at a time through its
// host parameter: that vowel's position moves by its depth times 0.5; the other vowel and
// the cutoff and resonance targets stay where they were.
TEST_F(ZarModulatorTest, EachVowelsEnvelopeDepthMovesItsOwnVowel)
{
    struct Case {
        const char* name;
        int id;
        float amount;
        float depth;
        bool vowelA;
    };
    const Case cases[] = {{"A up", 78, 1.0f, 1.0f, true},
                          {"A down", 78, 0.25f, -0.5f, true},
                          {"B up", 82, 0.75f, 0.5f, false},
                          {"B down", 82, 0.0f, -1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QLZarOvodiv> fx = make();
        fx->setParameter(6, 0.3f);   // Vowel_A
        fx->setParameter(7, 0.6f);   // Vowel_B
        fx->setParameter(11, 1.0f);  // EF_Gain
        runTicks(*fx, 100, [](int) {});
        fx->efLevel = 0.125f;
        runTicks(*fx, 1, [](int) {});
        ASSERT_EQ(fx->efOutput, 0.5f);
        ASSERT_EQ(fx->vowelAPos, 0.3f);
        ASSERT_EQ(fx->vowelBPos, 0.6f);
        const float cutoffTarget = fx->cutoffModTarget, resoTarget = fx->resoModTarget;
        fx->setParameter(c.id, c.amount);
        EXPECT_EQ(c.vowelA ? fx->vowelAEfDepth : fx->vowelBEfDepth, c.depth);
        fx->efLevel = 0.125f;
        runTicks(*fx, 1, [](int) {});
        ASSERT_EQ(fx->efOutput, 0.5f);
        EXPECT_EQ(fx->vowelAPos, c.vowelA ? 0.3f + c.depth * 0.5f : 0.3f);
        EXPECT_EQ(fx->vowelBPos, c.vowelA ? 0.6f : 0.6f + c.depth * 0.5f);
        EXPECT_EQ(fx->cutoffModTarget, cutoffTarget);
        EXPECT_EQ(fx->resoModTarget, resoTarget);
    }
}

}  // namespace
