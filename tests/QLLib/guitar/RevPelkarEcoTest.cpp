// The two echo reverbs: construction, tuning, the network's frames, both mixes, and
// their decay and echo pattern judged from outside by numpy and scipy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "QLLib/effects/QLDSPWindow.h"
#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/GuitarEffectsTestSupport.h"
#include "tests/QLLib/guitar/ReverbMeasureSupport.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace {

using fxtest::TimeBase;
using guitartest::num;

// The sixteen current read offsets (or their targets) of a network, as one list.
std::vector<float> readLengths(const RevPelkarEcoNetwork& n, bool targets)
{
    std::vector<float> v;
    const QLEcoLanes* groups[2][4] = {
        {&n.delayReadOffsetL, &n.allpassReadOffsetL, &n.delayReadOffsetR, &n.allpassReadOffsetR},
        {&n.delayReadTargetL, &n.allpassReadTargetL, &n.delayReadTargetR, &n.allpassReadTargetR}};
    for (const QLEcoLanes* l : groups[targets])
        for (int k = 0; k < 4; ++k)
            v.push_back((*l)[k]);
    return v;
}
std::vector<float> offsets(const RevPelkarEcoNetwork& n) { return readLengths(n, false); }
std::vector<float> targets(const RevPelkarEcoNetwork& n) { return readLengths(n, true); }

void settle(QLEffect& fx, int frames)
{
    std::vector<float> l(frames), r(frames);
    fxtest::run(fx, l.data(), r.data(), frames);
}

bool isPrime(int n)
{
    if (n < 2)
        return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

TEST(RevPelkarEco, LinesRegistryAndParametersOfBothClasses)
{
    struct Case {
        float rate;
        int allpass, delay;
    } cases[] = {{44100.0f, 3500, 8900}, {48000.0f, 3809, 9687}, {96000.0f, 7619, 19374}};
    for (const Case& c : cases) {
        TimeBase tb(c.rate);
        tb.memory.addResetMemory(&tb, 4);
        {
            std::unique_ptr<RevPelkarEco> fx(new RevPelkarEco(1, tb.info, nullptr));
            const RevPelkarEcoNetwork& n = fx->net;
            EXPECT_EQ(n.allpassLengthL, c.allpass);
            EXPECT_EQ(n.delayLengthR, c.delay);
            ASSERT_EQ(tb.memory.entries.size(), 17u);
            const QLResetBuffer* order[16];
            for (int k = 0; k < 4; ++k) {
                order[k] = &n.allpassLinesL[k];
                order[4 + k] = &n.delayLinesL[k];
                order[8 + k] = &n.allpassLinesR[k];
                order[12 + k] = &n.delayLinesR[k];
            }
            for (int e = 0; e < 16; ++e) {
                EXPECT_EQ(tb.memory.entries[1 + e].block, order[e]->data) << e;
                EXPECT_EQ(tb.memory.entries[1 + e].bytes, (e % 8 < 4 ? c.allpass : c.delay) * 4) << e;
            }
            EXPECT_EQ(((uintptr_t)&n.feedbackL) % 16, 0u);
        }
        ASSERT_EQ(tb.memory.entries.size(), 1u);
        EXPECT_EQ(tb.memory.entries[0].block, (void*)&tb);
    }

    TimeBase tb;
    std::unique_ptr<RevPelkarEco> eco(new RevPelkarEco(1, tb.info, nullptr));
    std::unique_ptr<RevPelkarEcoShot> shot(new RevPelkarEcoShot(2, tb.info, nullptr));
    EXPECT_STREQ(eco->effectName, "Reverb HQ");
    EXPECT_STREQ(shot->effectName, "Reverb HQ");
    EXPECT_EQ(eco->numParams, 3);
    EXPECT_EQ(shot->numParams, 4);
    const char* names[] = {"Room Size", "Reverb Time", "Reflectivity", "Input"};
    const float defs[] = {0.61f, 0.5f, 0.5489f, 1.0f};
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(fxtest::paramName(*shot, i), names[i]);
        EXPECT_EQ(shot->getDefaultValue((int)i), defs[i]);
        EXPECT_EQ(shot->values[i], defs[i]);
        if (i < 3) {
            EXPECT_EQ(eco->values[i], defs[i]);
        }
    }
    EXPECT_EQ(eco->net.drywetValue, 0.5597f);
    // Before the first tick nothing is tuned: unit input gains, no damping feedback.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(eco->net.dampInL[k], 1.0f);
        EXPECT_EQ(eco->net.dampFbR[k], 0.0f);
    }
    EXPECT_TRUE(eco->needsClock());
    EXPECT_TRUE(shot->needsClock());

    // Reflectivity: 1 leaves no damping, 0 gives a treble ratio of 0.3; the Shot cuts
    // the value to a multiple of 0.001.
    eco->setParameter(2, 1.0f);
    EXPECT_EQ(eco->net.reflectivityRoot, 1.0f);
    EXPECT_EQ(eco->net.reflectivityFactor, 0.0f);
    eco->setParameter(2, 0.0f);
    EXPECT_EQ(eco->net.reflectivityRoot, sqrtf(0.09f));
    EXPECT_NEAR(eco->net.reflectivityFactor, -5.82, 0.01);
    eco->setParameter(2, 0.12345f);
    EXPECT_EQ(eco->net.reflectivity, 0.12345f);
    EXPECT_EQ(eco->net.reflectivityInput, 0.12345f);
    shot->setParameter(2, 0.12345f);
    EXPECT_EQ(shot->net.reflectivity, 123.0f * 0.001f);
    EXPECT_EQ(shot->net.reflectivityInput, 0.5489f);

    // Reverb time: 0.5 .. 2 times the reference; the decay time follows the room.
    struct Time {
        float v, ratio;
    } times[] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 2.0f}};
    for (const Time& t : times) {
        eco->setParameter(1, t.v);
        EXPECT_NEAR(eco->net.reverbTimeRatio, t.ratio, 1e-5) << t.v;
    }
    eco->setParameter(0, 1.0f);
    settle(*eco, 16 * 120);
    EXPECT_NEAR(eco->net.decayTimeRaw, 40.0 * 0.15006 * 2.0, 0.01);

    // Value texts, and the index check of setParameter.
    EXPECT_EQ(fxtest::text(*eco, 2, 0.5489f), "   54.89");
    EXPECT_EQ(fxtest::text(*eco, 0, 0.61f), "   61.00");
    EXPECT_EQ(fxtest::text(*shot, 3, 1.0f), "<untouched>");
    EXPECT_EQ(fxtest::text(*eco, 7, 1.0f), "<untouched>");
    eco->setParameter(3, 0.2f);   // beyond the three values: stores nothing (the
    shot->setParameter(9, 0.2f);  // sanitized build sees a write past them)
    EXPECT_EQ(shot->values[3], 1.0f);
}

TEST(RevPelkarEco, FirstFramesOfTheUntunedNetwork)
{
    TimeBase tb;
    std::unique_ptr<RevPelkarEco> fx(new RevPelkarEco(1, tb.info, nullptr));
    fx->mixPosition = 1.0;
    float l[3] = {1.0f, 0.0f, 0.0f}, r[3] = {0.0f, 0.0f, 0.0f};
    fx->blockprocess(l, r, 3);
    const float want[3] = {-0.47164f, 0.22244f, -0.60235f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(l[i], want[i], 1e-5) << i;
        EXPECT_NEAR(r[i], want[i], 1e-5) << i;
    }
    // A frame count of 0 or less changes nothing; reset() keeps the state.
    float a = 0.7f, b = -0.3f;
    fx->blockprocess(&a, &b, 0);
    fx->blockprocess(&a, &b, -4);
    EXPECT_EQ(a, 0.7f);
    EXPECT_EQ(b, -0.3f);
}

TEST(RevPelkarEco, ReadOffsetsTruncateBeforeTheOneWrap)
{
    // Lane 0's delay line holds its index; the tap shows which sample was read.
    struct Case {
        int pos;
        float offset;
        int index;
    } cases[] = {{10, 2.5f, 7}, {1, 2.5f, 8900 - 1}, {5, 0.0f, 5}, {0, 1.0f, 8900 - 1}};
    for (const Case& c : cases) {
        TimeBase tb;
        std::unique_ptr<RevPelkarEco> fx(new RevPelkarEco(1, tb.info, nullptr));
        RevPelkarEcoNetwork& n = fx->net;
        float* line = n.delayLinesL[0].data;
        for (int i = 0; i < n.delayLengthL; ++i)
            line[i] = (float)i + 0.5f;
        n.delayWritePosL = c.pos;
        n.delayReadOffsetL[0] = c.offset;
        float l = 0.0f, r = 0.0f;
        fx->blockprocess(&l, &r, 1);
        const float got = n.delayTapL[0];
        if (c.offset == 0.0f)
            EXPECT_EQ(got, 0.0f) << "the sample written in the same frame";
        else
            EXPECT_EQ(got, (float)c.index + 0.5f) << c.pos << " " << c.offset;
        EXPECT_EQ(n.delayWritePosL, c.pos + 1);
    }
}

TEST(RevPelkarEco, TuningGlideAndPrimes)
{
    TimeBase tb;
    std::unique_ptr<RevPelkarEco> fx(new RevPelkarEco(1, tb.info, nullptr));
    RevPelkarEcoNetwork& n = fx->net;
    // The first tick glides from 0 to 0.61 over 35 ms: 96.5 ticks, done on the 97th.
    int ticks = 0;
    while (n.roomSizeSmoothed != n.roomSizeTarget || ticks == 0) {
        fx->clock();
        ++ticks;
        ASSERT_LT(ticks, 200);
    }
    EXPECT_EQ(ticks, 97);
    EXPECT_EQ(n.roomSizeSmoothed, 0.61f);
    EXPECT_NEAR(n.baseTime, 0.06113, 1e-4);
    EXPECT_NEAR(n.decayTime, 2.44, 0.01);
    EXPECT_NEAR(n.noteSpan, -5.5, 0.05);

    struct Case {
        float rate, room;
    } cases[] = {{44100.0f, 0.0f}, {44100.0f, 0.61f}, {44100.0f, 1.0f}, {96000.0f, 1.0f}, {196000.0f, 1.0f}};
    for (const Case& c : cases) {
        TimeBase t(c.rate);
        std::unique_ptr<RevPelkarEcoShot> s(new RevPelkarEcoShot(1, t.info, nullptr));
        s->setParameter(0, c.room);
        settle(*s, 16 * 130);
        const RevPelkarEcoNetwork& m = s->net;
        for (int k = 0; k < 4; ++k)
            for (QLEcoLanes v : {m.chosenLengthUpper, m.chosenLengthLower, m.chosenLengthUpperAp,
                                 m.chosenLengthLowerAp})
                EXPECT_TRUE(isPrime((int)v[k]) && (float)(int)v[k] == v[k]) << v[k];
        // The read goals lie a sample period below the primes: at 44.1 kHz that rounds
        // away for the main lines; the settled offsets stand at the goals.
        EXPECT_EQ(m.delayReadOffsetL[0], m.delayReadTargetL[0]);
        if (c.rate == 44100.0f) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(m.targetUpper[k], m.chosenLengthUpper[k]);
        }
        if (c.rate == 44100.0f && c.room == 1.0f) {
            EXPECT_NEAR(m.chosenLengthUpper[3], 8740.0f, 30.0f);
            EXPECT_NEAR(m.chosenLengthUpperAp[3], 3340.0f, 30.0f);
        }
        if (c.rate == 44100.0f && c.room == 0.0f) {
            EXPECT_NEAR(m.chosenLengthLower[0], 660.0f, 10.0f);
        }
        for (float v : offsets(m))
            EXPECT_LT(v, (float)m.delayLengthL);
    }

    // A new room during a glide restarts the 35 ms from where the glide stands.
    fx->setParameter(0, 0.2f);
    for (int i = 0; i < 10; ++i)
        fx->clock();
    const float mid = n.roomSizeSmoothed;
    fx->setParameter(0, 0.9f);
    fx->clock();
    EXPECT_NEAR(n.roomSizeStep, -(0.9f - mid) / (tb.info.controlTicksPerMs * 35.0f), 1e-7);
    // The same room again changes nothing.
    for (int i = 0; i < 100; ++i)
        fx->clock();
    const std::vector<float> before = targets(n);
    fx->setParameter(0, 0.9f);
    fx->clock();
    EXPECT_EQ(targets(n), before);
}

TEST(RevPelkarEco, RoomZeroBeforeTheFirstTickStillDecays)
{
    TimeBase tb;
    std::unique_ptr<RevPelkarEcoShot> fx(new RevPelkarEcoShot(1, tb.info, nullptr));
    fx->setParameter(0, 0.0f);
    fx->setdrywet(1.0f);
    const std::vector<float> h = revtest::impulseResponse(*fx, 44100 * 3, 0);
    EXPECT_GT(fx->net.delayReadTargetL[2], 600.0f);
    double early = 0.0, late = 0.0;
    for (int i = 0; i < 22050; ++i)
        early += (double)h[i] * h[i];
    for (size_t i = h.size() - 22050; i < h.size(); ++i)
        late += (double)h[i] * h[i];
    // About 1.2 s of decay time: the last half second lies far below the first.
    EXPECT_LT(late, early * 1e-4);
}

TEST(RevPelkarEco, RateStepsRetuneAtOnceAndStayInsideTheLines)
{
    TimeBase tb(96000.0f);
    std::unique_ptr<RevPelkarEco> eco(new RevPelkarEco(1, tb.info, nullptr));
    std::unique_ptr<RevPelkarEcoShot> shot(new RevPelkarEcoShot(2, tb.info, nullptr));
    for (QLEffect* fx : {(QLEffect*)eco.get(), (QLEffect*)shot.get()}) {
        fx->setParameter(0, 1.0f);
        fx->setParameter(1, 1.0f);
        fx->setdrywet(0.7f);
    }
    std::vector<float> l = fxtest::noise(96000 / 2, 3), r = fxtest::noise(96000 / 2, 4);
    fxtest::run(*eco, l.data(), r.data(), (int)l.size());
    fxtest::run(*shot, l.data(), r.data(), (int)l.size());
    int toggles = 0;
    for (float rate : {44100.0f, 22050.0f, 96000.0f, 11050.0f}) {
        tb.info.setSampleRate(rate);
        eco->update(true);
        shot->update(true);
        for (RevPelkarEcoNetwork* n : {&eco->net, &shot->net}) {
            // The goals of the new rate, reached at once.
            const std::vector<float> o = offsets(*n), t = targets(*n);
            EXPECT_EQ(o, t) << rate;
            for (int i = 0; i < 16; ++i)
                EXPECT_LT(o[i], (float)((i / 4) % 2 ? n->allpassLengthL : n->delayLengthL)) << rate << " " << i;
            EXPECT_NEAR(n->sampleTime, 1.0f / rate, 1e-12);
        }
        for (int k = 0; k < 4; ++k) {
            std::vector<float> a = fxtest::noise(4000, 10 + k), b = fxtest::noise(4000, 20 + k);
            shot->setParameter(3, (toggles++ % 2) ? 1.0f : 0.0f);
            fxtest::run(*eco, a.data(), b.data(), 4000);
            fxtest::run(*shot, a.data(), b.data(), 4000);
            ASSERT_TRUE(fxtest::allFinite(a) && fxtest::allFinite(b));
        }
    }
}

// Outside 0..1 each law goes on as far as it stays inside the lines and the note table:
// the room from -2.32 to 1.0075, the reverb time from -1 to 5.875 (its note within the
// table), the reflectivity down to where the damping's root stays above 0. The value is
// stored as given; one that is not a number takes the default.
TEST(RevPelkarEco, ValuesOutsideTheRangeFollowTheirLawsInsideTheLines)
{
    TimeBase tb;
    std::unique_ptr<RevPelkarEco> eco(new RevPelkarEco(1, tb.info, nullptr));
    std::unique_ptr<RevPelkarEcoShot> shot(new RevPelkarEcoShot(2, tb.info, nullptr));
    struct Case {
        float v, room, time;
    } cases[] = {{1.7f, 1.0075f, 1.7f}, {-3.0f, -2.32f, -1.0f},  {NAN, 0.61f, 0.5f},
                 {0.3f, 0.3f, 0.3f},    {-1.0f, -1.0f, -1.0f}, {2.0f, 1.0075f, 2.0f},
                 {9.0f, 1.0075f, 5.8749995f}};
    for (const Case& c : cases)
        for (QLEffect* fx : {(QLEffect*)eco.get(), (QLEffect*)shot.get()}) {
            RevPelkarEcoNetwork& n = fx == eco.get() ? eco->net : shot->net;
            fx->setParameter(0, c.v);
            fx->setParameter(1, c.v);
            EXPECT_EQ(n.roomSize, c.room) << c.v;
            EXPECT_EQ(fx->values[0], c.v == c.v ? c.v : 0.61f) << c.v;
            EXPECT_EQ(n.reverbTime, c.time) << c.v;
            EXPECT_EQ(fx->values[1], c.v == c.v ? c.v : 0.5f) << c.v;
            EXPECT_EQ(n.reverbTimeSemitones, fmaf(c.time, 24.0f, -12.0f)) << c.v;
        }
    // A reverb time of 2 (its note 36) gives a decay of 40 x room period x 8.
    eco->setParameter(1, 2.0f);
    EXPECT_NEAR(eco->net.reverbTimeRatio, 8.0, 1e-4);
    // Lines and notes stay inside for rooms far beyond either end: glided there and tuned.
    for (float room : {5.0f, -10.0f}) {
        eco->setParameter(0, room);
        settle(*eco, 4096);
        for (int k = 0; k < 4; ++k) {
            for (const QLEcoLanes* t : {&eco->net.delayReadTargetL, &eco->net.delayReadTargetR})
                EXPECT_LE((*t)[k], (float)(eco->net.delayLengthL - 1)) << room;
            for (const QLEcoLanes* t : {&eco->net.allpassReadTargetL, &eco->net.allpassReadTargetR})
                EXPECT_LE((*t)[k], (float)(eco->net.allpassLengthL - 1)) << room;
            EXPECT_LT(eco->net.noteLower[k] + 36.0f, 165.0f) << room;
        }
    }

    // Reflectivity: -0.05 is the law's (more damping than at 0); far below, the lowest
    // value whose root is above 0. The Shot cuts to a multiple of 0.001 first.
    struct Reflect {
        float v, eco, shot;
    } reflects[] = {{-0.05f, -0.05f, -0.05f}, {-1.0f, -0.098901093f, -0.098f}, {3.0f, 3.0f, 2.999f}};
    for (const Reflect& c : reflects) {
        eco->setParameter(2, c.v);
        shot->setParameter(2, c.v);
        EXPECT_EQ(eco->net.reflectivity, c.eco) << c.v;
        EXPECT_EQ(eco->net.reflectivityInput, c.eco) << c.v;
        EXPECT_NEAR(shot->net.reflectivity, c.shot, 1e-7) << c.v;
        EXPECT_GT(eco->net.reflectivityRoot, 0.0f) << c.v;
        EXPECT_TRUE(std::isfinite(eco->net.reflectivityFactor) && std::isfinite(shot->net.reflectivityFactor)) << c.v;
    }
    EXPECT_GT(eco->net.reflectivityFactor, 0.0f);  // 3: above 1, no damping at all
    EXPECT_EQ(eco->net.dampFbL[0], 0.0f);
    shot->setParameter(2, std::nextafter(-0.099f, -1.0f));
    EXPECT_NEAR(shot->net.reflectivity, -0.098f, 1e-7);

    // "Input" is a switch, stored as given: on above 0.5, off otherwise, also when it is
    // not a number.
    for (float input : {NAN, -1.0f, 2.0f}) {
        shot->setParameter(3, input);
        if (input != input)
            EXPECT_TRUE(std::isnan(shot->values[3]));
        else
            EXPECT_EQ(shot->values[3], input);
        shot->setdrywet(1.0f);
        shot->unprepare();
        RevPelkarEcoNetwork& n = shot->net;
        n.feedbackL = n.feedbackR = n.dampStateL = n.dampStateR = QLEcoLanes{};
        n.allpassTapOlderL = n.allpassTapOlderR = QLEcoLanes{};
        std::vector<float> l = fxtest::noise(256, 3), r = fxtest::noise(256, 4);
        fxtest::run(*shot, l.data(), r.data(), 256);
        if (input > 0.5f)
            EXPECT_GT(std::fabs(n.allpassOutL[0]), 1e-3f) << input;
        else
            EXPECT_LT(std::fabs(n.allpassOutL[0]), 1e-12f) << input;
    }

    // The Shot's cross-fade: from 1 up to 2 wet, between -1 and 0 beyond the dry signal;
    // further out just inside (-1, 2), never outside its table of sources. Not a number
    // takes the starting mix, 0.5597.
    RevPelkarEcoShot* fx = shot.get();
    struct Mix {
        float p;
        const float* from;
        const float* to;
        float frac, stored;
    } mixes[] = {{2.5f, &fx->mixWetL, &fx->mixWetL, 0.99999988f, 1.99999988f},
                 {-1.5f, &fx->mixDryL, &fx->mixWetL, -0.99999994f, -0.99999994f},
                 {NAN, &fx->mixDryL, &fx->mixWetL, 0.5597f, 0.5597f},
                 {1.0f, &fx->mixWetL, &fx->mixWetL, 0.0f, 1.0f},
                 {1.5f, &fx->mixWetL, &fx->mixWetL, 0.5f, 1.5f},
                 {-0.5f, &fx->mixDryL, &fx->mixWetL, -0.5f, -0.5f},
                 {0.25f, &fx->mixDryL, &fx->mixWetL, 0.25f, 0.25f}};
    for (const Mix& m : mixes) {
        fx->setdrywet(m.p);
        EXPECT_EQ(fx->mixFromL, m.from) << m.p;
        EXPECT_EQ(fx->mixToL, m.to) << m.p;
        EXPECT_EQ(fx->mixFracL, m.frac) << m.p;
        EXPECT_EQ(fx->mixFracR, m.frac) << m.p;
        EXPECT_EQ(fx->net.drywetValue, m.stored) << m.p;
    }
    // -0.5: dry - 0.5 (wet - dry) in every frame.
    fx->setdrywet(-0.5f);
    float a = 0.3f, b = -0.2f;
    fx->blockprocess(&a, &b, 1);
    EXPECT_EQ(a, (fx->net.wetL - 0.3f) * -0.5f + 0.3f);

    // The ramped mix of RevPelkarEco takes any value, extrapolating the same way; not a
    // number takes its starting mix.
    for (float p : {1.5f, -0.5f, NAN}) {
        eco->setdrywet(p);
        EXPECT_EQ(eco->mixTarget, p == p ? (double)p : (double)0.5597f) << p;
    }
}

TEST(RevPelkarEco, AMissingLineLeavesTheBlockAsItIs)
{
    TimeBase tb;
    tb.info.sampleRateRatio = 200000.0f;  // lines beyond what the allocator grants
    std::unique_ptr<RevPelkarEco> eco(new RevPelkarEco(1, tb.info, nullptr));
    std::unique_ptr<RevPelkarEcoShot> shot(new RevPelkarEcoShot(2, tb.info, nullptr));
    EXPECT_TRUE(tb.memory.entries.empty());
    for (QLEffect* fx : {(QLEffect*)eco.get(), (QLEffect*)shot.get()}) {
        EXPECT_EQ(fx->status, QLEffect::kStatusAllocFailed);
        fx->setdrywet(1.0f);
        std::vector<float> l = fxtest::noise(64, 1), r = fxtest::noise(64, 2);
        const std::vector<float> l0 = l, r0 = r;
        fxtest::run(*fx, l.data(), r.data(), 64);
        EXPECT_EQ(l, l0);
        EXPECT_EQ(r, r0);
    }
    // Back at a rate the allocator grants, the lines come and the status clears.
    tb.info.setSampleRate(44100.0f);
    eco->update(false);
    EXPECT_EQ(eco->status, QLEffect::kStatusReady);
    EXPECT_EQ(tb.memory.entries.size(), 16u);
}

TEST(RevPelkarEco, EcoMixRampsAndPassesDryBeforeTheFirstMix)
{
    TimeBase tb;
    std::unique_ptr<RevPelkarEco> fx(new RevPelkarEco(1, tb.info, nullptr));
    std::vector<float> l = fxtest::noise(256, 5), r = fxtest::noise(256, 6);
    const std::vector<float> l0 = l, r0 = r;
    fxtest::run(*fx, l.data(), r.data(), 256);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);

    fx->setdrywet(1.0f);
    fx->clock();
    EXPECT_EQ(fx->mixStep, 0.0625);
    std::vector<float> a(16, 0.5f), b(16, 0.5f);
    fx->blockprocess(a.data(), b.data(), 16);
    EXPECT_EQ(fx->mixPosition, 1.0);
    fx->clock();
    EXPECT_EQ(fx->mixStep, 0.0);
    EXPECT_EQ(fx->net.drywetValue, 1.0f);
    // Fully wet: the output is the network's alone.
    float x = 0.9f, y = -0.4f;
    fx->blockprocess(&x, &y, 1);
    EXPECT_NEAR(x, fx->net.wetL, 1e-6);
    EXPECT_NEAR(y, fx->net.wetR, 1e-6);
}

TEST(RevPelkarEcoShot, CrossFadeInputSwitchAndUpdate)
{
    TimeBase tb;
    std::unique_ptr<RevPelkarEcoShot> fx(new RevPelkarEcoShot(1, tb.info, nullptr));
    std::vector<float> l = fxtest::noise(512, 7), r = fxtest::noise(512, 8);
    fxtest::run(*fx, l.data(), r.data(), 512);
    for (float v : l)
        ASSERT_EQ(v, 0.0f);  // silent until the first setdrywet
    for (float v : r)
        ASSERT_EQ(v, 0.0f);

    // Each mix position against the network's wet values of the same frame.
    for (float p : {0.0f, 0.25f, 0.5f, 1.0f}) {
        fx->setdrywet(p);
        for (int i = 0; i < 32; ++i) {
            float a = 0.3f + 0.01f * (float)i, b = -0.2f;
            fx->blockprocess(&a, &b, 1);
            const float inL = 0.3f + 0.01f * (float)i;
            const float wantL = p == 1.0f ? fx->net.wetL : (fx->net.wetL - inL) * p + inL;
            const float wantR = p == 1.0f ? fx->net.wetR : (fx->net.wetR - -0.2f) * p + -0.2f;
            ASSERT_EQ(a, wantL) << p;
            ASSERT_EQ(b, wantR) << p;
        }
    }

    // "Input": 0.5 is off, 0.500001 on. Off, the networks hear nothing; the dry passes.
    fx->unprepare();
    fx->setParameter(3, 0.5f);
    fx->setdrywet(0.0f);
    std::vector<float> a = fxtest::noise(64, 9), b = fxtest::noise(64, 10);
    const std::vector<float> a0 = a, b0 = b;
    fx->net.feedbackL = fx->net.feedbackR = QLEcoLanes{};
    fx->net.dampStateL = fx->net.dampStateR = fx->net.allpassTapOlderL = fx->net.allpassTapOlderR = QLEcoLanes{};
    fxtest::run(*fx, a.data(), b.data(), 64);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);
    EXPECT_LT(std::fabs(fx->net.wetL), 1e-15f);
    fx->setParameter(3, 0.500001f);
    fxtest::run(*fx, a.data(), b.data(), 64);
    EXPECT_GT(std::fabs(fx->net.allpassOutL[0]), 1e-3f);

    // Two blocks of n equal one of 2n.
    TimeBase t2;
    std::unique_ptr<RevPelkarEcoShot> x(new RevPelkarEcoShot(1, t2.info, nullptr)),
        y(new RevPelkarEcoShot(1, t2.info, nullptr));
    for (RevPelkarEcoShot* s : {x.get(), y.get()}) {
        s->setdrywet(0.8f);
        settle(*s, 2048);
    }
    std::vector<float> p = fxtest::noise(16, 11), q = fxtest::noise(16, 12), p2 = p, q2 = q;
    x->clock();
    y->clock();
    x->blockprocess(p.data(), q.data(), 16);
    y->blockprocess(p2.data(), q2.data(), 8);
    y->blockprocess(p2.data() + 8, q2.data() + 8, 8);
    EXPECT_EQ(p, p2);
    EXPECT_EQ(q, q2);

    // update clears the lines and the newest read-outs, keeps parameters and mix.
    fx->setParameter(2, 0.7f);
    fx->setdrywet(0.3f);
    fx->update(true);
    for (int k = 0; k < 4; ++k) {
        const RevPelkarEcoNetwork& n = fx->net;
        for (const QLResetBuffer* buf : {&n.allpassLinesL[k], &n.delayLinesL[k], &n.allpassLinesR[k], &n.delayLinesR[k]})
            for (unsigned int i = 0; i < buf->capacity; ++i)
                ASSERT_EQ(buf->data[i], 0.0f);
        EXPECT_EQ(n.allpassTapOldL[k], 0.0f);
        EXPECT_EQ(n.allpassTapOldR[k], 0.0f);
    }
    EXPECT_EQ(fx->values[2], 0.7f);
    EXPECT_EQ(fx->net.reflectivity, 699.0f * 0.001f);
    EXPECT_EQ(fx->mixFracL, 0.3f);
}

TEST(RevPelkarEco, DecayTimesBySchroederIntegration)
{
    testsupport::TempDir dir(false);
    std::string program;
    std::vector<double> want;  // decay times
    int file = 0;
    // The network as its line gains and lengths make it, in numpy: per line an all-pass
    // (0.667 around A samples and two frames) into a main line of M samples with gain g,
    // the Householder reflection of each channel's four, the lanes rotated and crossed
    // into the next frame's feedback. Computed in blocks no longer than the shortest
    // loop, so that each block needs only the frames before it. Returns both outputs
    // for an impulse of 1.0 into both inputs.
    const std::string model =
        "def network(M, A, g, sr, seconds):\n"
        "    N=int(seconds*sr); c=0.70710677; k=np.arange(8)\n"
        "    v=np.zeros((N,8)); w=np.zeros((N,8)); fb=np.zeros((N+1,8)); out=np.zeros((N,2))\n"
        "    B=int(min(M.min(), A.min()+2))\n"
        "    for n0 in range(0,N,B):\n"
        "        n=np.arange(n0,min(N,n0+B)); d=n[:,None]-M[None,:]\n"
        "        h=g*np.where(d>=0, v[np.maximum(d,0),k], 0)\n"
        "        hl=h[:,:4]-0.5*h[:,:4].sum(1,keepdims=True); hr=h[:,4:]-0.5*h[:,4:].sum(1,keepdims=True)\n"
        "        rl=np.roll(hl,-1,axis=1); rr=np.roll(hr,1,axis=1); fl=c*(rl+rr); fr=c*(rl-rr)\n"
        "        fb[n+1]=np.hstack([fl,fr])\n"
        "        out[n,0]=fr[:,0]+fr[:,1]+fl[:,2]+fl[:,3]; out[n,1]=fl[:,0]+fl[:,1]+fr[:,2]+fr[:,3]\n"
        "        u=fb[n]+np.where(n==0,0.25,0.0)[:,None]\n"
        "        t=n[:,None]-2-A[None,:]\n"
        "        vv=0.667*u+np.where(t>=0, w[np.maximum(t,0),k], 0)\n"
        "        v[n]=vv; w[n]=-0.667*vv+u\n"
        "    return out\n";
    for (float rate : {44100.0f, 96000.0f}) {
        const int sr = (int)rate;
        struct Lines {
            QLEcoLanes dampInL, dampFbL, dampInR, dampFbR, delayL, delayR, allpassL, allpassR;
        };
        auto response = [&](float time, float reflectivity, float seconds, Lines* out, std::string* right) {
            TimeBase tb(rate);
            std::unique_ptr<RevPelkarEco> fx(new RevPelkarEco(1, tb.info, nullptr));
            fx->setParameter(1, time);
            fx->setParameter(2, reflectivity);
            fx->setdrywet(1.0f);
            std::vector<float> hr;
            const std::vector<float> h = revtest::impulseResponse(*fx, (int)(seconds * rate), 16 * 200, &hr);
            const std::string path = dir.file("h" + std::to_string(file++) + ".f32");
            revtest::writeFloats(path, h);
            if (right) {
                *right = dir.file("h" + std::to_string(file++) + ".f32");
                revtest::writeFloats(*right, hr);
            }
            if (out) {
                const RevPelkarEcoNetwork& n = fx->net;
                *out = Lines{n.dampInL,          n.dampFbL,          n.dampInR,            n.dampFbR,
                             n.delayReadTargetL, n.delayReadTargetR, n.allpassReadTargetL, n.allpassReadTargetR};
            }
            return std::make_pair(path, fx->net.decayTime);
        };
        Lines plain, lines;
        std::string halfRight;
        const auto half = response(0.5f, 1.0f, 3.2f, &plain, &halfRight);
        const auto full = response(1.0f, 1.0f, 6.0f, nullptr, nullptr);
        const auto damped = response(0.5f, 0.3f, 2.5f, &lines, nullptr);
        want.push_back(half.second);
        // Per line (the left network's four, then the right one's) the one-pole's input
        // gain and feedback, the main line's length and the loop's length in samples
        // (main line, all-pass line and its two frames, the feedback's frame).
        const auto lists = [](const Lines& x, std::string& din, std::string& dfb, std::string& len,
                              std::string& main) {
            din = dfb = len = main = "[";
            for (int k = 0; k < 8; ++k) {
                const bool l = k < 4;
                const int j = k % 4;
                din += num(l ? x.dampInL[j] : x.dampInR[j]) + ",";
                dfb += num(l ? x.dampFbL[j] : x.dampFbR[j]) + ",";
                len += num(l ? x.delayL[j] + x.allpassL[j] + 3.0f : x.delayR[j] + x.allpassR[j] + 3.0f) + ",";
                main += num(l ? x.delayL[j] : x.delayR[j]) + ",";
            }
        };
        std::string din, dfb, len, main;
        lists(lines, din, dfb, len, main);
        program += "sr=" + std::to_string(sr) + "\n";
        program += "a=rt60(load('" + half.first + "'),sr); b=rt60(load('" + full.first + "'),sr)\n";
        program += "ar=rt60(load('" + halfRight + "'),sr)\n";
        program += "h=load('" + damped.first + "'); lo=rt60(h,sr,[250,500]); hi=rt60(h,sr,[8000,16000])\n";
        program += "din=np.array(" + din + "]); dfb=np.array(" + dfb + "]); D=np.array(" + len + "])\n";
        program += "def rate(f0,f1):\n"
                   "    w=2*np.pi*np.geomspace(f0,f1,64)[:,None]/sr\n"
                   "    g=20*np.log10(np.abs(din/(1+dfb*np.exp(-1j*w))))\n"
                   "    return np.mean(g/(D/sr))\n";
        // The undamped tail against the network's own: each main line of M samples loses
        // 60 dB over the decay time T of room size 0.61 and reverb time 0.5 (40 x the
        // room's basic period, worked out here from the room's law), and both channels'
        // RT60 must match the model's.
        lists(plain, din, dfb, len, main);
        program += "T=40*0.002994012*10**((0.61*20+14)/20)\n";
        program += "M=np.array(" + main + "]); L=np.array(" + len + "])\n";
        program += "o=network(np.round(M).astype(int), np.round(L-M-3).astype(int), 10**(-3*(M/sr)/T), sr, 3.2)\n";
        program += "p=rt60(o[:,0],sr); pr=rt60(o[:,1],sr)\n";
        program += "print(a, b/a, lo/hi, rate(8000,16000)/rate(250,500), a/p, ar/pr)\n";
    }
    const std::vector<double> v = revtest::measure(model + program);
    ASSERT_EQ(v.size(), 12u);
    for (int i = 0; i < 2; ++i) {
        const double rt = v[i * 6], ratio = v[i * 6 + 1], band = v[i * 6 + 2], predicted = v[i * 6 + 3];
        EXPECT_GE(rt, 1.0 * want[i]) << i;
        EXPECT_LE(rt, 1.5 * want[i]) << i;
        EXPECT_NEAR(ratio, 2.0, 0.1) << i;
        EXPECT_LT(band, 1.0) << "the lows decay faster " << i;
        EXPECT_NEAR(band, predicted, 0.15 * predicted) << i;
        // Both channels' tails against the model's, within 1 %: the model is the same
        // loop, so only rounding parts them, while one network's lines decaying 10 %
        // faster shorten both channels' tails by 5 %.
        EXPECT_NEAR(v[i * 6 + 4], 1.0, 0.01) << "left " << i;
        EXPECT_NEAR(v[i * 6 + 5], 1.0, 0.01) << "right " << i;
    }
}

TEST(RevPelkarEco, EchoesArriveAtTheMainLinePrimes)
{
    testsupport::TempDir dir(false);
    std::string program =
        "def primes_below(n):\n"
        "    s=np.ones(n+1,bool); s[:2]=False\n"
        "    for i in range(2,int(n**0.5)+1):\n"
        "        if s[i]: s[i*i::i]=False\n"
        "    return np.nonzero(s)[0]\n"
        "P=primes_below(50000)\n"
        "def note_freq(n):\n"
        "    x=n+36; i=np.floor(x); f=lambda k:440.0*2**((k-36-69)/12)\n"
        "    return f(i)+(x-i)*(f(i+1)-f(i))\n"
        "def lines(room,sr):\n"
        "    T=10**((room*20+14)/20)*0.002994012\n"
        "    note=lambda fr:np.log10((fr+1e-8)/8.1758)*39.88409351\n"
        "    lo=note(1/T); step=(note(1/(T*1.375))-lo)*0.125\n"
        "    L=sr/note_freq(lo+np.arange(8)*step)\n"
        "    return [int(P[P<=l].max()) for l in L]\n"
        "def peaks(x,y,lim):\n"
        "    n=len(x); c=np.fft.irfft(np.fft.rfft(y,2*n)*np.conj(np.fft.rfft(x,2*n)))[:lim]\n"
        "    c=np.abs(c)/np.sqrt(np.sum(x*x)*np.sum(y*y)); floor=np.median(c)*1.4826\n"
        "    return set(int(i) for i in np.nonzero(c>12*floor)[0])\n";
    int file = 0;
    std::vector<std::vector<float>> chosen;
    for (float room : {0.0f, 0.61f}) {
        TimeBase tb;
        std::unique_ptr<RevPelkarEcoShot> fx(new RevPelkarEcoShot(1, tb.info, nullptr));
        fx->setParameter(0, room);
        fx->setParameter(1, 0.0f);
        fx->setdrywet(1.0f);
        settle(*fx, 16 * 200);
        const int n = 44100 * 2;
        std::vector<float> inL = fxtest::noise(n, 31), inR = fxtest::noise(n, 32), l = inL, r = inR;
        fxtest::run(*fx, l.data(), r.data(), n);
        const std::string base = dir.file("x" + std::to_string(file++));
        revtest::writeFloats(base + "il", inL);
        revtest::writeFloats(base + "ir", inR);
        revtest::writeFloats(base + "ol", l);
        revtest::writeFloats(base + "or", r);
        std::vector<float> c;
        for (int k = 0; k < 4; ++k)
            c.push_back(fx->net.chosenLengthLower[k]);
        for (int k = 0; k < 4; ++k)
            c.push_back(fx->net.chosenLengthUpper[k]);
        chosen.push_back(c);
        program += "p=lines(" + num(room) + ",44100); print(*p)\n";
        program += "for ch,mine in (('l',[p[4],p[6],p[0],p[2]]),('r',[p[5],p[7],p[1],p[3]])):\n"
                   "    s=peaks(load('" + base + "i'+ch),load('" + base + "o'+ch),4000)\n"
                   "    print(min(s), *[int(m in s) for m in mine])\n";
    }
    const std::vector<double> v = revtest::measure(program);
    ASSERT_EQ(v.size(), 2u * (8 + 2 * 5));
    for (int room = 0; room < 2; ++room) {
        const double* p = &v[room * 18];
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ(p[s], chosen[room][s]) << "room " << room << " step " << s;
        const double firstL = std::min(std::min(p[4], p[6]), std::min(p[0], p[2]));
        const double firstR = std::min(std::min(p[5], p[7]), std::min(p[1], p[3]));
        EXPECT_EQ(p[8], firstL) << room;
        EXPECT_EQ(p[13], firstR) << room;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p[9 + k], 1.0) << "left line " << k << " room " << room;
            EXPECT_EQ(p[14 + k], 1.0) << "right line " << k << " room " << room;
        }
    }
}

TEST(RevPelkarEco, LoudNoiseThenSilenceStaysFiniteAndNormal)
{
    TimeBase tb(22050.0f);
    struct Case {
        float room, time, reflectivity;
    } cases[] = {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        std::unique_ptr<RevPelkarEcoShot> fx(new RevPelkarEcoShot(1, tb.info, nullptr));
        fx->setParameter(0, c.room);
        fx->setParameter(1, c.time);
        fx->setParameter(2, c.reflectivity);
        fx->setdrywet(1.0f);
        const int block = 22050;
        for (int s = 0; s < 10; ++s) {
            std::vector<float> l = fxtest::noise(block, 100 + s), r = fxtest::noise(block, 200 + s);
            fxtest::run(*fx, l.data(), r.data(), block);
            ASSERT_TRUE(fxtest::allFinite(l) && fxtest::allFinite(r)) << s;
        }
        std::vector<float> l(block), r(block);
        for (int s = 0; s < 60; ++s) {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            fxtest::run(*fx, l.data(), r.data(), block);
        }
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_NE(std::fpclassify(l[i]), FP_SUBNORMAL) << i;
        for (QLEcoLanes v : {fx->net.dampStateL, fx->net.dampStateR, fx->net.feedbackL, fx->net.allpassTapOlderR})
            for (int k = 0; k < 4; ++k)
                EXPECT_NE(std::fpclassify(v[k]), FP_SUBNORMAL);
    }
}

// An input sample that is not finite, fully wet or not, with the input switch on or off:
// the block it arrives in hands out no such sample and leaves none in any line, so that
// no later read brings it back.
TEST(RevPelkarEco, AnInputSampleThatIsNotFiniteLeavesNoLineBehindItsBlock)
{
    const auto linesFinite = [](const RevPelkarEcoNetwork& n) {
        const QLResetBuffer* groups[4] = {n.allpassLinesL, n.delayLinesL, n.allpassLinesR, n.delayLinesR};
        for (const QLResetBuffer* g : groups)
            for (int k = 0; k < 4; ++k)
                for (unsigned int i = 0; i < g[k].getCapacity(); ++i)
                    if (!std::isfinite(g[k].data[i]))
                        return false;
        return true;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (int shot = 0; shot < 2; ++shot)
        for (float mix : {0.5f, 1.0f, 1.5f})
            for (float input : {1.0f, 0.0f})
                for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
                    if (!shot && input == 0.0f)
                        continue;  // the plain reverb has no input switch
                    TimeBase tb;
                    std::unique_ptr<QLEffect> fx(shot ? (QLEffect*)new RevPelkarEcoShot(2, tb.info, nullptr)
                                                      : new RevPelkarEco(1, tb.info, nullptr));
                    fx->prepare();
                    fx->setdrywet(mix);
                    if (shot)
                        fx->setParameter(3, input);
                    const RevPelkarEcoNetwork& net =
                        shot ? static_cast<RevPelkarEcoShot&>(*fx).net : static_cast<RevPelkarEco&>(*fx).net;
                    std::vector<float> l = fxtest::noise(4112, 1), r = fxtest::noise(4112, 2);
                    l[4100] = r[4100] = bad;
                    fxtest::run(*fx, l.data(), r.data(), 4112);  // the last block holds the bad sample
                    bool handedOut = true;
                    for (size_t i = 0; i < l.size(); ++i)
                        handedOut = handedOut && std::isfinite(l[i]) && std::isfinite(r[i]);
                    EXPECT_TRUE(handedOut) << shot << " " << mix << " " << input << " " << bad;
                    EXPECT_TRUE(linesFinite(net)) << (shot ? "RevPelkarEcoShot" : "RevPelkarEco") << " mix "
                                                  << mix << " input " << input << " " << bad;
                }
}


// Half-scale noise for a second through a reverb, in control periods of 16 frames; the
// loudest sample of its last tenth (the ringing).
double ringOfNoise(QLEffect& fx, float rate)
{
    const int second = (int)rate;
    std::vector<float> l = fxtest::noise((size_t)second, 3), r = fxtest::noise((size_t)second, 4);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] *= 0.5f;
        r[i] *= 0.5f;
    }
    fxtest::run(fx, l.data(), r.data(), second);
    double ring = 0.0;
    for (int i = second - second / 10; i < second; ++i)
        ring = std::max({ring, (double)std::fabs(l[(size_t)i]), (double)std::fabs(r[(size_t)i])});
    return ring;
}

// Silence through a reverb up to `to` seconds, in control periods of 16 frames: the loudest
// sample and the RMS from `from` seconds on.
struct TailLevels {
    double ring = 0.0, peak = 0.0, rms = 0.0;
};

void silenceFrom(QLEffect& fx, float rate, double from, double to, TailLevels& t)
{
    const int begin = (int)(from * rate), end = (int)(to * rate);
    std::vector<float> ol(16), orr(16);
    double sum = 0.0;
    for (int at = 0; at < end; at += 16) {
        std::fill(ol.begin(), ol.end(), 0.0f);
        std::fill(orr.begin(), orr.end(), 0.0f);
        fx.clock();
        fx.blockprocess(ol.data(), orr.data(), 16);
        for (int i = 0; i < 16; ++i)
            if (at + i >= begin && at + i < end) {
                t.peak = std::max({t.peak, (double)std::fabs(ol[(size_t)i]), (double)std::fabs(orr[(size_t)i])});
                sum += (double)ol[(size_t)i] * ol[(size_t)i] + (double)orr[(size_t)i] * orr[(size_t)i];
            }
    }
    t.rms = std::sqrt(sum / (2.0 * std::max(1, end - begin)));
}

// A fresh reverb, fully wet.
template <class Reverb>
std::unique_ptr<Reverb> wetReverb(TimeBase& tb)
{
    std::unique_ptr<Reverb> fx(new Reverb(11, tb.info, nullptr));
    fx->update(false);
    EXPECT_TRUE(fx->prepare());
    fx->setdrywet(1.0f);
    return fx;
}

// The reverb with its values set, through a second of noise and then silence (see above).
template <class Reverb>
TailLevels tailAfterNoise(float rate, std::initializer_list<std::pair<unsigned int, float>> values, double from,
                          double to)
{
    TimeBase tb(rate);
    std::unique_ptr<Reverb> fx = wetReverb<Reverb>(tb);
    for (const auto& v : values)
        fx->setParameter(v.first, v.second);
    TailLevels t;
    t.ring = ringOfNoise(*fx, rate);
    silenceFrom(*fx, rate, from, to, t);
    return t;
}

// Reverb Time and Reflectivity set low while the room rings (the defaults through a second
// of noise, then both at once): where the decay law takes a lane's damping to 1 and its
// input gain to 0, the lane lets go of what it holds, and over the third of the room's decay
// times the room is 60 dB below its ringing, as it is just outside that corner, where no lane
// closes (there 2e-4 at most, outside it 6e-5). A lane that held its last value would hand it
// back with the sign flipped on every sample for good (a fifth to half of the ringing).
template <class Reverb>
void closedLanesFallSilent(const char* name)
{
    struct Corner {
        float time, reflectivity;
        bool closes;  // whether the law takes some lane's damping to 1
    };
    const Corner corners[] = {{0.0f, 0.0f, true},     {0.05f, 0.0f, true},   {0.1f, 0.0f, true},
                              {0.0f, 0.013f, true},   {0.12f, 0.0f, false},  {0.0f, 0.02f, false},
                              {0.3f, 0.2f, false}};
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (const Corner& c : corners) {
            TimeBase tb(rate);
            std::unique_ptr<Reverb> made = wetReverb<Reverb>(tb);
            Reverb& fx = *made;
            const double ring = ringOfNoise(fx, rate);
            fx.setParameter(1, c.time);
            fx.setParameter(2, c.reflectivity);
            const RevPelkarEcoNetwork& n = fx.net;
            bool closes = false;
            for (int k = 0; k < 4; ++k)
                closes = closes || n.dampRawL[k] >= 1.0f || n.dampRawR[k] >= 1.0f;
            ASSERT_EQ(c.closes, closes) << c.time << " " << c.reflectivity << " at " << rate << " Hz";
            // Over the third decay time after the change, in silence.
            TailLevels t;
            silenceFrom(fx, rate, 2.0 * n.decayTime, 3.0 * n.decayTime, t);
            const double late = t.peak;
            EXPECT_LT(late, 1e-3 * ring) << name << " time " << c.time << " reflectivity " << c.reflectivity
                                         << " at " << rate << " Hz: ringing at " << ring;
        }
}

TEST(RevPelkarEco, ClosedLanesFallSilentWithTheRoom)
{
    closedLanesFallSilent<RevPelkarEco>("RevPelkarEco");
    closedLanesFallSilent<RevPelkarEcoShot>("RevPelkarEcoShot");
}

// What the channel mix's constant 1e-18 keeps circulating in a silent room, with room to spare.
constexpr double kMixFloor = 1e-15;

// Each of the eight lanes (left 0..3, right 0..3) as its damping stands before the limit.
float rawDamping(const RevPelkarEcoNetwork& n, int lane)
{
    return lane < 4 ? n.dampRawL[lane] : n.dampRawR[lane - 4];
}

// Next to every setting where a lane closes lie settings a hair below, where the lane
// takes almost nothing in and its pole, -(1 - e), would ring at half the sample rate for
// 6.9 / e frames (an echo reverb at a decay of 1.2 s still sounded at 2.6e-3 in the tenth
// second). For each lane, the value where its damping reaches 1 is found by bisection to
// the adjacent floats (RevPelkarEco's Reflectivity at Reverb Time 0, the Shot's Reverb Time
// at Reflectivity 0.005, whose cut to 0.001 leaves the time the only continuous value),
// and the reverb is played there on both sides and where the damping stands 1e-5 and 1e-4
// below 1: over the room's fifth decay time after the input stops each is 120 dB below its
// ringing, as a room falling 60 dB in two decay times would be (here at most 5.2e-7 of it;
// a lane left ringing there leaves 1.1e-6 to 1.3 times it).
template <class Reverb>
void lanesNextToClosingFallWithTheRoom(const char* name, unsigned int index, float fixedIndexValue, float low,
                                       float high)
{
    const unsigned int fixed = index == 2 ? 1u : 2u;
#if defined(__SANITIZE_ADDRESS__)
    for (float rate : {44100.0f}) {  // the sanitized build bisects at one rate
#else
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
#endif
        TimeBase tb(rate);
        std::unique_ptr<Reverb> made(new Reverb(11, tb.info, nullptr));
        Reverb& fx = *made;
        fx.update(false);
        ASSERT_TRUE(fx.prepare());
        fx.setParameter(fixed, fixedIndexValue);
        settle(fx, (int)(rate / 10));  // the room's glide ends
        const RevPelkarEcoNetwork& n = fx.net;
        for (int lane = 0; lane < 8; ++lane) {
            // The value (on the lane's open side) where its damping passes below `level`.
            const auto crossing = [&](float level, float* closedSide) {
                float lo = low, hi = high;
                fx.setParameter(index, lo);
                EXPECT_GE(rawDamping(n, lane), level) << name << " lane " << lane;
                fx.setParameter(index, hi);
                EXPECT_LT(rawDamping(n, lane), level) << name << " lane " << lane;
                while (std::nextafter(lo, hi) != hi) {
                    const float mid = lo + (hi - lo) * 0.5f;
                    const float m = mid > lo && mid < hi ? mid : std::nextafter(lo, hi);
                    fx.setParameter(index, m);
                    (rawDamping(n, lane) >= level ? lo : hi) = m;
                }
                if (closedSide)
                    *closedSide = lo;
                return hi;
            };
            float closed = 0.0f;
            const float open = crossing(1.0f, &closed);
            EXPECT_LE(open - closed, 1e-7f) << name << " lane " << lane;
            fx.setParameter(index, open);
            const float e = 1.0f - rawDamping(n, lane);
            EXPECT_TRUE(e > 0.0f && e < 1e-6f) << name << " lane " << lane << " opens at " << e;
            const float points[] = {open, crossing(1.0f - 1e-5f, nullptr), closed, crossing(1.0f - 1e-4f, nullptr)};
#if defined(__SANITIZE_ADDRESS__)
            const int played = 2;  // the sanitized build plays the lane a hair below closing and at 1e-5
#else
            const int played = 4;
#endif
            for (int at = 0; at < played; ++at) {
                const float v = points[at];
                fx.setParameter(index, v);
                const double decay = n.decayTime;
                const TailLevels t =
                    tailAfterNoise<Reverb>(rate, {{fixed, fixedIndexValue}, {index, v}}, 4.0 * decay, 5.0 * decay);
                EXPECT_LT(t.peak, std::max(1e-6 * t.ring, kMixFloor)) << name << " at " << rate << " Hz, lane " << lane << ", value "
                                                 << num(v) << " (damping " << num(rawDamping(n, lane))
                                                 << "): ringing at " << t.ring;
            }
        }
    }
}

// A lane's damping is held to the slowest pole only once it passes a bound worked out
// without the power: that bound lies below the pole at every decay time and rate, from the
// shortest decay (one sample) to the longest (60 s), so that no lane that must close is left
// ringing, however near the pole it stands.
TEST(RevPelkarEco, TheBoundBelowTheSlowestPoleHoldsAtEveryDecayTime)
{
    int checked = 0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        TimeBase tb(rate);
        RevPelkarEco fx(11, tb.info, nullptr);
        fx.update(false);
        for (float room : {-2.32f, 0.0f, 0.61f, 1.0f, 1.0075f}) {
            fx.setParameter(0, room);
            settle(fx, 16 * 64);
            for (float time = -1.0f; time <= 5.875f; time += 0.0625f) {
                fx.setParameter(1, time);
                const RevPelkarEcoNetwork& n = fx.net;
                const float pole = (float)std::pow(10.0, -3.0 * (double)n.sampleTime / (double)n.decayTime);
                EXPECT_LE(n.slowestPoleAbove, pole) << rate << " Hz, room " << room << ", time " << time;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 500);
}

TEST(RevPelkarEco, LanesNextToTheirClosingPointFallWithTheRoom)
{
    lanesNextToClosingFallWithTheRoom<RevPelkarEco>("RevPelkarEco", 2, 0.0f, -0.0989f, 1.0f);
    lanesNextToClosingFallWithTheRoom<RevPelkarEcoShot>("RevPelkarEcoShot", 1, 0.005f, -1.0f, 1.0f);
}

// The twentieth second after a second of noise, over a grid of every value, both classes:
// the room has fallen 60 dB for each of its decay times (allowing it half the pace), down to
// what the channel mix keeps circulating. Each point of the grid plays at one of the four
// rates in turn and at one of three rooms (the rooms change the lines and the decay time
// alike, which leaves their ratio and so the dampings nearly as they are); the point an
// echo reverb was found ringing at (Reverb Time 0, Reflectivity 0.0135487) and its
// neighbours play at all four rates.
TEST(RevPelkarEco, TheTwentiethSecondOfSilenceHasFallenWithTheRoom)
{
    struct Point {
        float room, time, reflectivity, rate;
    };
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const float rooms[] = {0.61f, 0.0f, 1.0f};
    std::vector<Point> grid;
    int i = 0;
    for (float time : {0.0f, 0.0407f, 0.5f, 1.0f})
        for (float reflectivity : {0.0f, 0.005f, 0.0135487f, 0.2f, 0.5489f, 1.0f}) {
            grid.push_back({rooms[i % 3], time, reflectivity, rates[i % 4]});
            ++i;
        }
    for (float rate : rates)
        for (float reflectivity : {0.0135f, 0.0135487f})
            grid.push_back({0.61f, 0.0f, reflectivity, rate});
#if defined(__SANITIZE_ADDRESS__)
    grid = {{0.61f, 0.0f, 0.0135487f, 44100.0f}};  // the sanitized build plays the ringing point
#endif
    const auto judge = [&](auto tag, const char* name) {
        using Reverb = typename decltype(tag)::type;
        for (const Point& p : grid) {
            TimeBase tb(p.rate);
            std::unique_ptr<Reverb> probe(new Reverb(11, tb.info, nullptr));
            probe->update(false);
            probe->setParameter(0, p.room);
            probe->setParameter(1, p.time);
            settle(*probe, (int)(p.rate / 10));
            const double decay = probe->net.decayTime;
            const TailLevels t =
                tailAfterNoise<Reverb>(p.rate, {{0, p.room}, {1, p.time}, {2, p.reflectivity}}, 19.0, 20.0);
            const double bound = std::max(t.ring * std::pow(10.0, -3.0 * 19.0 / (2.0 * decay)), kMixFloor);
            EXPECT_LT(t.rms, bound) << name << " at " << p.rate << " Hz, room " << p.room << ", time " << p.time
                                    << ", reflectivity " << p.reflectivity << ": decay " << decay
                                    << " s, ringing at " << t.ring;
        }
    };
    judge(std::common_type<RevPelkarEco>{}, "RevPelkarEco");
    judge(std::common_type<RevPelkarEcoShot>{}, "RevPelkarEcoShot");
}

// A stay fills what the guards lend (the lanes' damping credit, the moving reads' account)
// and a burst spends it: every value held for two seconds of noise, then flipped between its
// ends on every control period or every second one for a second, at the four rates and in
// calls of 1 to 64 frames. The burst stays within four times the louder of its two sets held
// (measured at 1.07 at most over three seconds of each, a room flipped between its ends every
// period at 96 kHz).
TEST(RevPelkarEco, AStayThenABurstStaysWithinItsValuesHeld)
{
    const std::vector<heldlevel::BurstPair> pairs = {
        {"every value from 1 to 0", {{-1, 1.0f}, {0, 1.0f}, {1, 1.0f}, {2, 1.0f}}, {{-1, 1.0f}, {0, 0.0f}, {1, 0.0f}, {2, 0.0f}}},
        {"Reverb Time and Reflectivity from 0 to 1", {{-1, 1.0f}, {1, 0.0f}, {2, 0.0f}}, {{-1, 1.0f}, {1, 1.0f}, {2, 1.0f}}},
        {"Room Size from 1 to 0", {{-1, 1.0f}, {0, 1.0f}}, {{-1, 1.0f}, {0, 0.0f}}},
    };
    heldlevel::expectBurstsWithinHeld([](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); },
                                       "RevPelkarEco", pairs);
    heldlevel::expectBurstsWithinHeld([](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); },
                                       "RevPelkarEcoShot", pairs);
}

// The moving reads' account holds what a lone move over the whole room asks, and no more: a
// room moved after two seconds of noise never empties it (the move plays the law), and the
// move from 0 to 1 uses nearly all of it (2.25 nats of ln 10 at most; an account of 3 left a
// quarter of itself to lend beyond any lone move).
TEST(RevPelkarEco, TheReadAccountHoldsWhatALoneRoomMoveAsks)
{
    double used = 0.0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f})
        for (const std::pair<float, float>& move : {std::pair<float, float>{0.0f, 1.0f}, {0.61f, 1.0f}}) {
            TimeBase tb(rate);
            std::unique_ptr<RevPelkarEco> fx = wetReverb<RevPelkarEco>(tb);
            fx->setParameter(0, move.first);
            const int stay = (int)(2.0f * rate), moving = (int)(0.2f * rate);
            std::vector<float> l = fxtest::noise((size_t)(stay + moving), 1), r = fxtest::noise(l.size(), 2);
            for (size_t i = 0; i < l.size(); ++i) {
                l[i] *= 0.5f;
                r[i] *= 0.5f;
            }
            fxtest::run(*fx, l.data(), r.data(), stay);
            const qlEco::ReadAccount& account = fx->net.reads;
            EXPECT_EQ(account.credit, qlEco::ReadAccount::kCap) << rate;
            fx->setParameter(0, move.second);
            double low = account.credit;
            for (int i = stay; i < stay + moving; ++i) {
                if ((i - stay) % 16 == 0)
                    fx->clock();
                fx->blockprocess(&l[(size_t)i], &r[(size_t)i], 1);
                low = std::min(low, account.credit);
            }
            EXPECT_GT(low, 0.0) << rate << " Hz, room " << move.first << " to " << move.second;
            used = std::max(used, qlEco::ReadAccount::kCap - low);
        }
    EXPECT_GT(used, 0.95 * qlEco::ReadAccount::kCap);
}

// What the lines hold is summed in sixteen lanes, however many a machine works out at once:
// every way gives a plain sixteen-lane sum's bits, within the rounding of the exact sum,
// for any stretch and start, over samples from the quietest to the loudest a line can hold.
TEST(RevPelkarEco, TheLinesSumsKeepTheLanesSumsBits)
{
    std::mt19937 rng(63);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> line(4096 + 64);
    for (float& x : line)
        x = unit(rng) * std::ldexp(1.0f, (int)(rng() % 200) - 140);
    int compared = 0;
    for (int start = 0; start < 8; ++start)
        for (int n = 0; n < 4096; n += n < 40 ? 1 : 257) {
            const float* from = line.data() + start;
            const double e0 = (double)unit(rng);
            // Sixteen lanes, each in order, met down to four and those as (0 + 2) + (1 + 3), the
            // rest one by one.
            double lane[16] = {}, four[4], plain = e0;
            const int blocks = n / 16 * 16;
            for (int i = 0; i < blocks; ++i)
                lane[i % 16] += (double)from[i] * (double)from[i];
            for (int j = 0; j < 4; ++j)
                four[j] = (lane[j] + lane[j + 8]) + (lane[j + 4] + lane[j + 12]);
            plain += (four[0] + four[2]) + (four[1] + four[3]);
            for (int i = blocks; i < n; ++i)
                plain += (double)from[i] * (double)from[i];
            // Within the rounding of n additions of the exact sum.
            long double exact = 0.0L;
            for (int i = 0; i < n; ++i)
                exact += (long double)from[i] * (long double)from[i];
            EXPECT_LE(std::fabs((long double)(plain - e0) - exact), (n + 2) * 0x1p-52L * (exact + std::fabs(e0)))
                << start << " " << n;
            const auto bits = [](double v) {
                uint64_t b;
                std::memcpy(&b, &v, sizeof b);
                return b;
            };
            EXPECT_EQ(bits(qlEco::ReadAccount::addSquares(e0, from, from + n)), bits(plain)) << start << " " << n;
            EXPECT_EQ(bits(qlEco::ReadAccount::addSquaresPaired(e0, from, from + n)), bits(plain)) << start << " " << n;
#if defined(__x86_64__)
            if (qlMachineHasAvx) {
                EXPECT_EQ(bits(qlEco::ReadAccount::addSquaresAvx(e0, from, from + n)), bits(plain)) << start << " " << n;
            }
#endif
            ++compared;
        }
    EXPECT_GT(compared, 300);
#if defined(__x86_64__)
    // The scan asks the flag the library set as it loaded, not the machine.
    EXPECT_EQ(qlMachineHasAvx, __builtin_cpu_supports("avx") != 0);
#endif
}

// The moving reads' account sums what the lines hold only once a read asks or gives back to
// a credit below its cap (or before the stretch's writes reach what it sums, or its steps
// fill up). A twin that sums at once (no room for steps) plays the same bits, its credit and
// its energy the same, over seeded draws: rooms moved anywhere in their range (up to the
// largest, where the writes soon reach what is summed), calls of 1 frame to past the steps'
// length, noise at any level with silences between (an empty account), both reverbs, three
// rates.
template <class Reverb>
void expectReadsSummedLateAsAtOnce(float rate, uint32_t seed, int (&seen)[4])
{
    TimeBase tb(rate);
    std::unique_ptr<Reverb> late = wetReverb<Reverb>(tb), now = wetReverb<Reverb>(tb);
    now->net.reads.steps = nullptr;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    const int total = (int)(3.0f * rate);
    std::vector<float> l1(4096), r1(4096), l2(4096), r2(4096);
    float level = 0.5f;
    uint32_t pace = 1;
    bool flip = false;
    int toPeriod = 0, lastPeriods = 0;
    for (int at = 0; at < total;) {
        if (toPeriod == 0) {
            // A pace a while: a move now and then, often, every period, or the room moved
            // between its ends and left to glide there (which asks much of the credit).
            if (rng() % 512 == 0)
                pace = rng() % 6;
            uint32_t what = pace ? rng() % ((1u << pace) * 4) : rng() % 40 == 0 ? 8 : 9;
            // The last half second the room goes from end to end every tenth of a second,
            // with the credit emptied first (both accounts alike): a move's reads then ask
            // more than it holds and are scaled.
            const bool last = at >= total - (int)(0.5f * rate);
            if (last)
                what = lastPeriods++ % (int)(0.1f * rate / 16.0f) == 0 ? 8 : 9;
            if (what == 8) {
                flip = !flip;
                if (last)
                    late->net.reads.credit = now->net.reads.credit = 0.0;
                late->setParameter(0, flip ? 1.0075f : 0.0f);
                now->setParameter(0, flip ? 1.0075f : 0.0f);
            } else if (what < 3) {
                const float v = what == 0 ? 1.0075f - 0.02f * unit(rng) : unit(rng);
                late->setParameter(0, v);
                now->setParameter(0, v);
            } else if (what < 5) {
                const unsigned int index = 1 + what % 2;
                const float v = unit(rng);
                late->setParameter(index, v);
                now->setParameter(index, v);
            } else if (what == 5 && rng() % 4 == 0) {
                level = rng() % 3 == 0 ? 0.0f : std::pow(10.0f, -3.0f * unit(rng));
            }
            late->clock();
            now->clock();
            toPeriod = 16;
        }
        // Mostly calls inside the period; now and then one past it and the steps' length.
        int n = rng() % 64 == 0 ? 300 + (int)(rng() % 3000) : 1 + (int)(rng() % (uint32_t)toPeriod);
        n = std::min(n, total - at);
        for (int i = 0; i < n; ++i) {
            const float x = level * (2.0f * unit(rng) - 1.0f), y = level * (2.0f * unit(rng) - 1.0f);
            l1[(size_t)i] = l2[(size_t)i] = x;
            r1[(size_t)i] = r2[(size_t)i] = y;
        }
        late->blockprocess(l1.data(), r1.data(), n);
        now->blockprocess(l2.data(), r2.data(), n);
        ASSERT_EQ(std::memcmp(l1.data(), l2.data(), sizeof(float) * (size_t)n), 0) << rate << " Hz, frame " << at;
        ASSERT_EQ(std::memcmp(r1.data(), r2.data(), sizeof(float) * (size_t)n), 0) << rate << " Hz, frame " << at;
        const qlEco::ReadAccount &a = late->net.reads, &b = now->net.reads;
        ASSERT_EQ(bits(a.credit), bits(b.credit)) << rate << " Hz, frame " << at;
        ASSERT_TRUE(b.energyKnown);
        if (a.energyKnown && late->net.readsPaid) {
            ASSERT_EQ(bits(a.energy), bits(b.energy)) << rate << " Hz, frame " << at;
        }
        seen[0] += !a.energyKnown;                     // a stretch not summed (yet)
        seen[1] += a.energyKnown && late->net.readsPaid;  // one summed
        seen[2] += a.credit < qlEco::ReadAccount::kCap;  // a read asked
        seen[3] += a.credit < 0.01 * qlEco::ReadAccount::kCap;  // nearly all spent
        at += n;
        toPeriod = n >= toPeriod ? 0 : toPeriod - n;
    }
}

// At the largest room the writes reach what a stretch sums within a few frames: a room that
// shrinks a little there after a stay (a read gives back to a full credit, which asks for no
// sum) is summed before them, at every rate.
template <class Reverb>
void expectShrinkAtTheLargestRoomSummedInTime(float rate)
{
    TimeBase tb(rate);
    std::unique_ptr<Reverb> late = wetReverb<Reverb>(tb), now = wetReverb<Reverb>(tb);
    now->net.reads.steps = nullptr;
    const auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (Reverb* fx : {late.get(), now.get()})
        fx->setParameter(0, 1.0075f);
    const int stay = (int)(2.0f * rate);
    std::vector<float> l = fxtest::noise((size_t)stay, 5), r = fxtest::noise((size_t)stay, 6);
    for (Reverb* fx : {late.get(), now.get()}) {
        std::vector<float> a = l, b = r;
        fxtest::run(*fx, a.data(), b.data(), stay);
    }
    ASSERT_EQ(late->net.reads.credit, qlEco::ReadAccount::kCap);
    for (Reverb* fx : {late.get(), now.get()})
        fx->setParameter(0, 0.99f);
    int deferred = 0;
    for (int i = 0; i < (int)(0.1f * rate); ++i) {
        if (i % 16 == 0) {
            late->clock();
            now->clock();
        }
        float x1 = l[(size_t)i], y1 = r[(size_t)i], x2 = x1, y2 = y1;
        late->blockprocess(&x1, &y1, 1);
        now->blockprocess(&x2, &y2, 1);
        ASSERT_EQ(bits(x1), bits(x2)) << rate << " Hz, frame " << i;
        ASSERT_EQ(bits(y1), bits(y2)) << rate << " Hz, frame " << i;
        const qlEco::ReadAccount &a = late->net.reads, &b = now->net.reads;
        deferred += !a.energyKnown;
        if (a.energyKnown && late->net.readsPaid) {
            ASSERT_EQ(bits(a.energy), bits(b.energy)) << rate << " Hz, frame " << i;
        }
    }
    EXPECT_GT(deferred, 0) << rate;
}

// The decay rule's powers of ten, taken from exp where that surely rounds as pow does, against
// pow itself: x drawn anywhere the laws reach and beyond (-35..35), and x next to where 10^x
// lies halfway between two floats, where the quick way must hand over to pow.
TEST(RevPelkarEco, TheQuickPowerOfTenRoundsAsPow)
{
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    std::mt19937_64 rng(634);
    std::uniform_real_distribution<double> reach(-35.0, 35.0), within(-29.0, 29.0);
    for (int i = 0; i < 200000; ++i) {
        const double x = reach(rng);
        ASSERT_EQ(bits(qlguitar::powTenToFloat(x)), bits((float)std::pow(10.0, x))) << x;
    }
    for (int i = 0; i < 200000; ++i) {
        const float f = (float)std::pow(10.0, within(rng));
        const double halfway = 0.5 * ((double)f + (double)std::nextafter(f, 2.0f * f));
        double x = std::log10(halfway);
        for (int step = (int)(rng() % 7) - 3; step != 0; step += step > 0 ? -1 : 1)
            x = std::nextafter(x, step > 0 ? 100.0 : -100.0);
        ASSERT_EQ(bits(qlguitar::powTenToFloat(x)), bits((float)std::pow(10.0, x))) << x;
    }
}

// The account for one group of four reads as plainly as it can be put: each read's taking
// walked sample by sample, the group's four steps summed, what they made together settled
// at once, read by read only when it asks more than is left.
void payPlainly(qlEco::ReadAccount& a, float* const (&lines)[4], int length, QLEcoLanes written,
                QLEcoLaneInts p, QLEcoLaneInts at, QLEcoLanes& tap, double weight)
{
    double w2[4], x2[4], taken[4], made[4];
    for (int k = 0; k < 4; ++k) {
        int d = p[k] - at[k];
        d -= d > length / 2 ? length : 0;
        d += d < -(length / 2) ? length : 0;
        w2[k] = (double)written[k] * (double)written[k] * weight;
        x2[k] = (double)tap[k] * (double)tap[k] * weight;
        taken[k] = qlEco::ReadAccount::walkTaken(lines[k], length, at[k], d) * weight;
        made[k] = x2[k] - taken[k];
    }
    const double rest = a.energy + (((w2[0] - taken[0]) + (w2[2] - taken[2])) + ((w2[1] - taken[1]) + (w2[3] - taken[3])));
    a.energy = rest > 0.0 ? rest : 0.0;
    const double net = (made[0] + made[2]) + (made[1] + made[3]);
    if (net < 0.0 && a.energy > 0.0 && a.credit < qlEco::ReadAccount::kCap)
        a.credit = std::min(qlEco::ReadAccount::kCap, a.credit - net / a.energy);
    if (!(net > 0.0 || std::isnan(net)))
        return;
    const double ask = a.energy > 0.0 ? net / a.energy : HUGE_VAL;
    if (ask <= a.credit) {
        a.credit -= ask;
        return;
    }
    float out[4];
    std::memcpy(out, &tap, sizeof out);
    for (int k = 0; k < 4; ++k)
        if (made[k] != 0.0 || std::isnan(made[k]))
            a.settleMade(made[k], x2[k], out[k]);
    std::memcpy(&tap, out, sizeof out);
}

// A group whose four reads each moved one sample on is told by a quick test; every other group
// goes the full way (payEach), which also finds the reads that moved one sample round a line's
// end. A twin that takes every group the full way pays the same bits: the samples handed out,
// the credit, and the energy (kept at once, and kept as steps and replayed), over seeded reads
// that move -3..3 samples, wrap round lines of 1 to 64 samples, meet samples that are not
// finite, ask and give back with the credit anywhere up to its cap. So does a third that pays
// plainly (payPlainly), the energy kept from the start; and the groups scale reads now and then.
TEST(RevPelkarEco, TheQuickReadTestPaysAsTheFullOne)
{
    using qlEco::ReadAccount;
    const auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    std::mt19937 rng(633);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int quick = 0, full = 0, scaled = 0;
    std::unique_ptr<ReadAccount::Step[]> stepsA(new ReadAccount::Step[ReadAccount::kStepGroups]),
        stepsB(new ReadAccount::Step[ReadAccount::kStepGroups]);
    // Plain delay lines, and all-pass lines, whose squares count for more.
    for (double weight : {1.0, ReadAccount::kAllpassWeight})
    for (int length : {1, 2, 3, 5, 64}) {
        std::vector<float> store((size_t)(4 * length));
        float* lines[4];
        for (int k = 0; k < 4; ++k)
            lines[k] = store.data() + k * length;
        QLEcoLaneInts atA = {}, atB = {};
        for (int stretch = 0; stretch < 40; ++stretch) {
            // The energy known from the start, or kept as steps and replayed at the end.
            ReadAccount a, b, c;
            a.steps = stepsA.get();
            b.steps = stepsB.get();
            const bool later = stretch % 2 == 1;
            a.energy = b.energy = later ? 0.0 : 0.5 + unit(rng);
            a.credit = b.credit = rng() % 2 ? ReadAccount::kCap : ReadAccount::kCap * (0.5 + 0.5 * unit(rng));
            a.energyKnown = b.energyKnown = !later;
            c.energy = a.energy;
            c.credit = a.credit;
            for (int group = 0; group < 64; ++group) {
                for (float& x : store)
                    x = rng() % 500 == 0 ? std::numeric_limits<float>::infinity() : 0.5f * unit(rng);
                QLEcoLaneInts p;
                bool one = length > 1;
                for (int k = 0; k < 4; ++k) {
                    const int move = rng() % 3 == 0 ? (int)(rng() % 7) - 3 : 1;
                    p[k] = ((atA[k] + move) % length + length) % length;
                    one = one && p[k] == atA[k] + 1 && std::isfinite(lines[k][p[k]]);
                }
                (one ? quick : full) += 1;
                const QLEcoLanes written = {unit(rng), unit(rng), unit(rng), unit(rng)};
                QLEcoLanes tapA = qlEco::readAt(lines, p), tapB = tapA;
                a.pay(lines, length, written, p, atA, tapA, weight);
                tapB = b.payEach(lines, length, written, p, atB, tapB, weight);
                QLEcoLanes tapC = qlEco::readAt(lines, p);
                const QLEcoLanes read = tapC;
                payPlainly(c, lines, length, written, p, atB, tapC, weight);
                atB = p;
                scaled += std::memcmp(&tapC, &read, sizeof read) != 0;
                ASSERT_EQ(std::memcmp(&tapA, &tapB, sizeof tapA), 0) << length << " " << group;
                ASSERT_EQ(std::memcmp(&tapA, &tapC, sizeof tapA), 0) << length << " " << group;
                ASSERT_EQ(bits(a.credit), bits(c.credit)) << length << " " << group;
                ASSERT_EQ(bits(a.credit), bits(b.credit)) << length << " " << group;
                ASSERT_EQ(a.energyKnown, b.energyKnown) << length << " " << group;
                ASSERT_EQ(a.logged, b.logged) << length << " " << group;
                if (a.energyKnown) {
                    ASSERT_EQ(bits(a.energy), bits(b.energy)) << length << " " << group;
                    ASSERT_EQ(bits(a.energy), bits(c.energy)) << length << " " << group;
                }
            }
            if (!a.energyKnown) {
                a.resolve();
                b.resolve();
                ASSERT_EQ(bits(a.energy), bits(b.energy)) << length << " " << stretch;
                ASSERT_EQ(bits(a.energy), bits(c.energy)) << length << " " << stretch;
            }
        }
    }
    EXPECT_GT(quick, 1000);
    EXPECT_GT(full, 1000);
    EXPECT_GT(scaled, 10);
}

TEST(RevPelkarEco, TheReadAccountSumsTheLinesLateAsAtOnce)
{
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        expectShrinkAtTheLargestRoomSummedInTime<RevPelkarEco>(rate);
        expectShrinkAtTheLargestRoomSummedInTime<RevPelkarEcoShot>(rate);
    }
    int seen[4] = {};
    for (float rate : {22050.0f, 44100.0f, 96000.0f}) {
        expectReadsSummedLateAsAtOnce<RevPelkarEco>(rate, 631, seen);
        expectReadsSummedLateAsAtOnce<RevPelkarEcoShot>(rate, 632, seen);
    }
    // Every way a stretch goes was played.
    EXPECT_GT(seen[0], 100);
    EXPECT_GT(seen[1], 100);
    EXPECT_GT(seen[2], 100);
    EXPECT_GT(seen[3], 0);
}

}  // namespace
