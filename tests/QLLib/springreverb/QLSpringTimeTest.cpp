// The spring reverb: prime tables, parameters, lines, the processing (its lanes
// against one sample at a time), and its delay, dispersion, high cut and decay judged
// from outside by numpy and scipy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/effects/QLDSPWindow.h"
#include "QLLib/springreverb/QLSpringTime.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/guitar/ReverbMeasureSupport.h"

namespace {

using fxtest::TimeBase;

// Checks the spring reverb in three ways: its fields against fixed numbers, runs over the same
// noise against each other bit for bit, and impulse responses written to a temporary directory and
// measured by a Python script. Each test owns a TimeBase, whose info gives the reverb its rate and
// whose memory list records the lines, so the TimeBase has to outlive the reverb built on it here.
// Both mix gains start at 0, so a test that wants sound calls setdrywet first. The reverb works in
// place: the buffers passed in hold the output afterwards.
std::unique_ptr<QLSpringTime> makeSpring(TimeBase& tb) { return std::make_unique<QLSpringTime>(1, tb.info, nullptr); }

TEST(QLSpringTime, ConstructionTablesAndLines)
{
    // Each line holds one second, so the expected length in samples equals the rate.
    struct Case {
        float rate;
        int length;
    } cases[] = {{44100.0f, 44100}, {48000.0f, 48000}, {22050.0f, 22050}};
    for (const Case& c : cases) {
        TimeBase tb(c.rate);
        // A foreign entry registered first takes slot 0. The reverb's lines must follow it in
        // slots 1 to 4, and it must be the one entry left when the reverb is gone.
        tb.memory.addResetMemory(&tb, 8);
        {
            // The inner scope destroys the reverb before the list is looked at again.
            auto fx = makeSpring(tb);
            ASSERT_EQ(tb.memory.entries.size(), 5u);
            const QLResetBuffer* lines[] = {&fx->delay1Buffer, &fx->delay2Buffer, &fx->delay3Buffer, &fx->delay4Buffer};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(tb.memory.entries[1 + k].block, lines[k]->data);
                // Four bytes per float: 44100 samples make 176400 bytes.
                EXPECT_EQ(tb.memory.entries[1 + k].bytes, 4 * c.length);
            }
            EXPECT_EQ(fx->delay4Length, c.length);
            EXPECT_EQ(fx->status, 0);
        }
        // Destruction takes out the reverb's own four entries and no others; a leftover one would
        // point at freed memory.
        ASSERT_EQ(tb.memory.entries.size(), 1u);
        EXPECT_EQ(tb.memory.entries[0].block, (void*)&tb);
    }

    TimeBase tb;
    auto fx = makeSpring(tb);
    EXPECT_STREQ(fx->effectName, "springtime");
    const char* names[] = {"decay", "Len", "LoCut", "HiCut"};
    const float defs[] = {0.8499f, 0.0f, 0.8999f, 0.9099f};
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(fxtest::paramName(*fx, i), names[i]);
        EXPECT_EQ(fx->getDefaultValue((int)i), defs[i]);
        EXPECT_EQ(fx->values[i], defs[i]);
    }
    // The starting mix is stored but not applied: the gains stay 0 until a mix is set.
    EXPECT_EQ(fx->mixValue, 0.2599f);
    EXPECT_EQ(fx->dryGain, 0.0f);
    EXPECT_EQ(fx->wetGain, 0.0f);
    EXPECT_TRUE(fx->needsClock());
    EXPECT_EQ(fxtest::text(*fx, 0, 0.3f), "todo");
    EXPECT_EQ(fxtest::text(*fx, 99, 0.3f), "todo");

    // Entry n is the position in primeTable of the largest prime not above n: 13 is the sixth
    // prime, so index 5, and 1107 falls back to 1103 at 184. 0 and 1 have no such prime and read
    // 0.
    struct Entry {
        int n;
        float index;
    } entries[] = {{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 1.0f}, {4, 1.0f}, {5, 2.0f}, {13, 5.0f}, {1107, 184.0f},
                   {44089, 4588.0f}, {44099, 4588.0f}};
    for (const Entry& e : entries)
        EXPECT_EQ(fx->primeIndexTable[e.n], e.index) << e.n;
    EXPECT_EQ(fx->primeTable[0], 2.0f);
    EXPECT_EQ(fx->primeTable[184], 1103.0f);
    EXPECT_EQ(fx->primeTable[4588], 44089.0f);
    // The last prime lies above 44099, the highest n of the index table, so no index entry leads
    // to it.
    EXPECT_EQ(fx->primeTable[4589], 44101.0f);
    EXPECT_EQ(std::memcmp(fx->primeTable, getPrime4590(), sizeof(fx->primeTable)), 0);
    EXPECT_EQ(std::memcmp(fx->primeIndexTable, getPrime44100(), sizeof(fx->primeIndexTable)), 0);

    // Both tables against a sieve of numpy's.
    testsupport::TempDir dir(false);
    // Whole numbers up to 44101 are exact in a float, so the script can compare for equality.
    revtest::writeFloats(dir.file("primes"), std::vector<float>(fx->primeTable, fx->primeTable + 4590));
    revtest::writeFloats(dir.file("index"), std::vector<float>(fx->primeIndexTable, fx->primeIndexTable + 44100));
    // 44102 flags cover 0 to 44101. Divisors up to 209 are enough, as the root of 44101 is just
    // above 210 and 210 is not prime. The right-sided search less one finds the last prime not
    // above n, and the maximum with 0 covers n of 0 and 1.
    const std::vector<double> v = revtest::measure(
        "s=np.ones(44102,bool); s[:2]=False\n"
        "for i in range(2,210):\n"
        "    if s[i]: s[i*i::i]=False\n"
        "P=np.nonzero(s)[0]\n"
        "idx=np.maximum(np.searchsorted(P,np.arange(44100),side='right')-1,0)\n"
        "print(int(np.array_equal(load('" + dir.file("primes") + "'),P)), "
        "int(np.array_equal(load('" + dir.file("index") + "'),idx)), len(P))\n");
    EXPECT_EQ(v, (std::vector<double>{1, 1, 4590}));
}

TEST(QLSpringTime, ParametersDelaysGainsAndCoefficients)
{
    // Len outside 0..1 follows its law, and is stored as given; from where its length
    // would leave the prime table (Len 4 at 44.1 kHz) or the one-second lines, the
    // length stops at the longest they hold. Not a number: the default.
    struct Delays {
        // The first three delays are whole numbers from the prime table and are compared exactly.
        // The fourth is fractional, about 0.6236 of the first in each row (687.84 / 1103), hence
        // its tolerance.
        float rate, len;
        float d1, d2, d3, d4;
    } delays[] = {{44100.0f, 0.0f, 1103.0f, 577.0f, 409.0f, 687.84f},
                  {44100.0f, 1.0f, 2777.0f, 1453.0f, 1051.0f, 1731.76f},
                  {48000.0f, 0.0f, 1201.0f, 619.0f, 449.0f, 748.95f},
                  {44100.0f, 3.0f, 17551.0f, 9187.0f, 6637.0f, 10944.93f},
                  {44100.0f, -1.0f, 439.0f, 229.0f, 163.0f, 273.76f},
                  {44100.0f, 5.0f, 44089.0f, 23081.0f, 16703.0f, 27494.21f},
                  {22050.0f, 5.0f, 22039.0f, 11527.0f, 8329.0f, 13743.67f},
                  {44100.0f, NAN, 1103.0f, 577.0f, 409.0f, 687.84f}};
    for (const Delays& c : delays) {
        TimeBase tb(c.rate);
        auto fx = makeSpring(tb);
        fx->setParameter(1, c.len);
        // A value unequal to itself is not a number; the default 0 is expected then, and the row's
        // delays equal those of Len 0.
        EXPECT_EQ(fx->values[1], c.len == c.len ? c.len : 0.0f) << c.len;
        EXPECT_EQ(fx->delay1Offset, c.d1) << c.rate << " " << c.len;
        EXPECT_EQ(fx->delay2Offset, c.d2);
        EXPECT_EQ(fx->delay3Offset, c.d3);
        EXPECT_NEAR(fx->delay4Offset, c.d4, 0.01);
    }

    TimeBase tb;
    auto fx = makeSpring(tb);
    EXPECT_NEAR(fx->decayTime, 2.1313, 1e-4);
    EXPECT_NEAR(fx->loopGain, 0.9221, 1e-4);
    EXPECT_NEAR(fx->loCutNote, 48.795, 1e-3);
    EXPECT_NEAR(fx->loCutFrequency, 137.0, 0.1);
    EXPECT_NEAR(fx->loCutCoefficient, 0.01933, 1e-5);
    EXPECT_NEAR(fx->hiCutNote, 113.648, 1e-3);
    EXPECT_NEAR(fx->hiCutFrequency, 5803.0, 1.0);
    EXPECT_NEAR(fx->hiCutCoefficient, 0.5431, 1e-4);
    EXPECT_EQ(fx->dispersionFrequency, 2150.0f);
    EXPECT_NEAR(fx->dispersionX, 0.153162, 1e-6);
    EXPECT_NEAR(fx->dispersionT, 0.154370, 1e-6);
    EXPECT_NEAR(fx->dispersionCoefficient, -0.73255, 1e-5);
    EXPECT_EQ(fx->allpassGain, 0.61803f);

    // Decay and Len in either order give one loop gain; decay alone gives 1.
    const float gain = fx->loopGain;
    // The loop gain depends on both decay and Len, so setting either must work it out again from
    // the other's present value.
    fx->setParameter(0, 0.3f);
    fx->setParameter(1, 0.0f);
    const float a = fx->loopGain;
    fx->setParameter(1, 0.0f);
    fx->setParameter(0, 0.3f);
    EXPECT_EQ(fx->loopGain, a);
    // With the base at 0, as if Len had never been applied, decay gives a gain of 1. Setting Len
    // fills the base in again and brings back the gain of the defaults.
    fx->decayExponentBase = 0.0f;
    fx->setParameter(0, 0.8499f);
    EXPECT_EQ(fx->loopGain, 1.0f);
    fx->setParameter(1, 0.0f);
    EXPECT_EQ(fx->loopGain, gain);

    // The cuts follow their laws outside 0..1 too (LoCut 2 is note 106, HiCut -1 note
    // 85), and are stored as given; a note beyond the note table reads its first entry
    // or the end of its last (note 129). Not a number takes the default.
    const QLSystemInfo::NoteFrequency* table = tb.info.noteFrequencies;
    // The largest float below 165 keeps the whole part at 164, the last entry, with a fraction of
    // almost 1.
    const float end = std::nextafter(165.0f, 0.0f);
    struct Cut {
        unsigned int index;
        // The position is the note plus 36, held to the table: note 106 reads 142, note -50 would
        // read -14 and stops at 0, note 158 would read 194 and stops at `end`.
        float v, note, at;  // `at`: the position read in the table
    } cuts[] = {{2, 2.0f, 106.0f, 142.0f},  {3, -1.0f, 85.0f, 121.0f}, {2, 3.0f, 158.0f, end},
                {2, -1.0f, -50.0f, 0.0f},   {3, 2.5f, 137.5f, end},    {3, -10.0f, -50.0f, 0.0f},
                {3, NAN, 113.6485f, 149.6485f}};
    for (const Cut& c : cuts) {
        fx->setParameter(c.index, c.v);
        const int k = (int)c.at;
        // Linear between entries: position 149.6485 is entry 149 plus 0.6485 of its delta.
        const float hz = table[k].frequency + (c.at - (float)k) * table[k].delta;
        const bool lo = c.index == 2;
        // The one row that is not a number is on HiCut, so its default alone is needed here.
        EXPECT_EQ(fx->values[c.index], c.v == c.v ? c.v : 0.9099f) << c.v;
        EXPECT_NEAR(lo ? fx->loCutNote : fx->hiCutNote, c.note, 1e-3) << c.v;
        EXPECT_NEAR(lo ? fx->loCutFrequency : fx->hiCutFrequency, hz, hz * 1e-5f) << c.v;
    }
    for (float v : {0.0f, 1e-6f, 0.5f, 1.0f}) {
        fx->setParameter(2, v);
        fx->setParameter(3, v);
        EXPECT_GE(fx->loCutCoefficient, 0.0f);
        EXPECT_LE(fx->hiCutCoefficient, 1.0f);
    }

    // The mix: an equal-power sine law, by setdrywet or parameter 4 alike, outside 0..1
    // too (2: dry -1, wet sin(pi)); not a number takes the starting mix, 0.2599.
    struct Mix {
        // Dry is cos(m * pi/2) and wet sin(m * pi/2): 0.5 gives 0.70711 for both.
        float m, dry, wet, stored;
    } mixes[] = {{0.2599f, 0.9178f, 0.3970f, 0.2599f},
                 {0.5f, 0.70711f, 0.70711f, 0.5f},
                 {2.0f, -1.0f, 0.0f, 2.0f},
                 {NAN, 0.9178f, 0.3970f, 0.2599f},
                 {0.0f, 1.0f, 0.0f, 0.0f}};
    for (const Mix& m : mixes) {
        fx->setdrywet(m.m);
        EXPECT_EQ(fx->mixValue, m.stored) << m.m;
        EXPECT_NEAR(fx->dryGain, m.dry, 1e-4);
        EXPECT_NEAR(fx->wetGain, m.wet, 1e-4);
        const float d = fx->dryGain, w = fx->wetGain;
        // Moves the gains away in between, so that a parameter 4 that did nothing would show.
        fx->setdrywet(0.9f);
        fx->setParameter(4, m.m);
        EXPECT_EQ(fx->dryGain, d);
        EXPECT_EQ(fx->wetGain, w);
    }
    // An index past the mix changes nothing: the 0 of the last row stays.
    fx->setParameter(5, 0.9f);
    EXPECT_EQ(fx->mixValue, 0.0f);

    TimeBase fast(96000.0f);
    // The dispersion coefficient follows the sample rate: -0.73255 at 44.1 kHz, -0.86833 here.
    EXPECT_NEAR(makeSpring(fast)->dispersionCoefficient, -0.86833, 1e-5);
}

TEST(QLSpringTime, ProcessingInLanesEqualsOneSampleAtATime)
{
    TimeBase tb(22050.0f);  // one-second lines: the run passes their wrap
    auto a = makeSpring(tb), b = makeSpring(tb), c = makeSpring(tb);
    for (QLSpringTime* fx : {a.get(), b.get(), c.get()}) {
        fx->setParameter(1, 0.37f);
        fx->setdrywet(0.6f);
    }
    // 26001 is past the 22050-sample lines and no multiple of 4 or 16, so the run in 16s ends with
    // a call of a single sample.
    const int n = 26001;
    std::vector<float> la = fxtest::noise(n, 1), ra = fxtest::noise(n, 2);
    std::vector<float> lb = la, rb = ra, lc = la, rc = ra;
    for (int i = 0; i < n; i += 16)
        a->blockprocess(la.data() + i, ra.data() + i, std::min(16, n - i));
    for (int i = 0; i < n; ++i)
        b->blockprocess(lb.data() + i, rb.data() + i, 1);
    // Calls of 7 to 19 frames start the lanes at shifting rows. The step is worked out before k
    // goes up, so it matches the length just processed.
    for (int i = 0, k = 0; i < n; i += 7 + k % 13, ++k)
        c->blockprocess(lc.data() + i, rc.data() + i, std::min(7 + k % 13, n - i));
    EXPECT_EQ(la, lb);
    EXPECT_EQ(la, lc);
    // The result goes to the left channel; the right one, noise on the way in, comes out as zeros.
    for (float v : ra)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(a->feedbackLowpass, b->feedbackLowpass);
    EXPECT_EQ(a->delay4WritePos, b->delay4WritePos);
    // The row counts samples modulo 4, so it ends at 1 here.
    EXPECT_EQ(a->dispersionRow, n % 4);
    EXPECT_EQ(a->delay4Out, b->delay4Out);
}

TEST(QLSpringTime, MixSilenceDryAndFrameCounts)
{
    TimeBase tb;
    auto fx = makeSpring(tb);
    std::vector<float> l = fxtest::noise(300, 3), r = fxtest::noise(300, 4);
    fx->blockprocess(l.data(), r.data(), 300);
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_EQ(l[i], 0.0f);  // silent until the mix is set
        ASSERT_EQ(r[i], 0.0f);
    }
    // At mix 0 the dry gain is exactly 1 and the wet exactly 0, so the left channel must come back
    // bit for bit.
    fx->setdrywet(0.0f);
    std::vector<float> a = fxtest::noise(2000, 5), b = fxtest::noise(2000, 6);
    const std::vector<float> a0 = a;
    fx->blockprocess(a.data(), b.data(), 2000);
    EXPECT_EQ(a, a0);
    EXPECT_NE(fx->wetLowpass, 0.0f);  // the loop runs all the same
    float x = 0.5f, y = 0.25f;
    // A frame count of zero or below must not touch the samples.
    fx->blockprocess(&x, &y, 0);
    fx->blockprocess(&x, &y, -3);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.25f);
}

TEST(QLSpringTime, UpdateKeepsLinesAndStaysInsideThemAfterAFall)
{
    TimeBase tb(48000.0f);
    auto fx = makeSpring(tb);
    fx->setdrywet(0.5f);
    std::vector<float> l = fxtest::noise(48000, 7), r(48000);
    fxtest::run(*fx, l.data(), r.data(), 48000);
    // The same address and the same sample after an update show that the line was neither
    // allocated again nor cleared.
    const float* block = fx->delay2Buffer.data;
    const float sample = block[100];
    fx->update(true);
    EXPECT_EQ(fx->delay2Buffer.data, block);
    EXPECT_EQ(block[100], sample);
    // Valid in a line of 48000 but past the end of one of 44100: the update has to bring the
    // position back to 0, though the larger block is kept.
    fx->delay3WritePos = 46000;
    tb.info.setSampleRate(44100.0f);
    fx->update(false);
    EXPECT_EQ(fx->delay3Buffer.getCapacity(), 48000u);
    EXPECT_EQ(fx->delay3Length, 44100);
    EXPECT_EQ(fx->delay3WritePos, 0);
    EXPECT_EQ(fx->delay2Buffer.data, block);

    // Rate steps while running at Len 1, the owner applying the parameters after each.
    // From 196 kHz to 11.05 kHz the old distances exceed the new one-second lines.
    TimeBase t2(196000.0f);
    auto s = makeSpring(t2);
    s->setParameter(1, 1.0f);
    s->setdrywet(1.0f);
    for (float rate : {96000.0f, 44100.0f, 22050.0f, 196000.0f, 11050.0f}) {
        std::vector<float> a = fxtest::noise(12000, 9), b(12000);
        fxtest::run(*s, a.data(), b.data(), 12000);
        ASSERT_TRUE(fxtest::allFinite(a));
        t2.info.setSampleRate(rate);
        s->update(true);
        // The delays must already fit the new length after update alone, since the next run reads
        // the lines before resetParameter derives them from the stored values.
        for (float d : {s->delay1Offset, s->delay2Offset, s->delay3Offset, s->delay4Offset})
            EXPECT_LT(d, (float)s->delay1Length) << rate;
        fxtest::run(*s, a.data(), b.data(), 12000);  // before the parameters are applied again
        ASSERT_TRUE(fxtest::allFinite(a));
        s->resetParameter();
    }
}

TEST(QLSpringTime, AMissingLineLeavesTheBlockAsItIs)
{
    TimeBase tb;
    tb.info.sampleRateRatio = 20000.0f;  // lines beyond what the allocator grants
    auto fx = makeSpring(tb);
    EXPECT_EQ(fx->status, QLEffect::kStatusAllocFailed);
    // A failed allocation leaves nothing registered.
    EXPECT_TRUE(tb.memory.entries.empty());
    fx->setdrywet(1.0f);
    std::vector<float> l = fxtest::noise(64, 1), r = fxtest::noise(64, 2);
    const std::vector<float> l0 = l, r0 = r;
    fxtest::run(*fx, l.data(), r.data(), 64);
    // Both channels pass through untouched even at a fully wet mix, the right one included, which
    // working lines would have zeroed.
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
}

TEST(QLSpringTime, DelayDispersionHighCutAndDecayFromOutside)
{
    testsupport::TempDir dir(false);
    // LoCut at 0 and a fully wet mix leave the dry impulse out of the response. The coefficient is
    // returned too, as the script predicts the dispersion from it.
    auto response = [&](const std::string& name, float decay, float hiCut, int frames, float rate = 44100.0f) {
        TimeBase tb(rate);
        auto fx = makeSpring(tb);
        fx->setParameter(0, decay);
        fx->setParameter(2, 0.0f);
        fx->setParameter(3, hiCut);
        fx->setdrywet(1.0f);
        const std::vector<float> h = revtest::impulseResponse(*fx, frames, 0);
        revtest::writeFloats(dir.file(name), h);
        return std::make_pair(h, fx->dispersionCoefficient);
    };
    const auto first = response("first", 0.8499f, 1.0f, 8192);
    // Nothing but the denormal guard before line 4's delay of 687.84 samples.
    for (int i = 0; i < 688; ++i)
        ASSERT_LT(std::fabs(first.first[i]), 1e-12f) << i;
    float arrived = 0.0f;
    for (int i = 688; i < 1100; ++i)
        arrived = std::max(arrived, std::fabs(first.first[i]));
    EXPECT_GT(arrived, 1e-3f);
    response("cut1", 0.8499f, 1.0f, 44100);
    response("cut05", 0.8499f, 0.5f, 44100);
    response("cut0", 0.8499f, 0.0f, 44100);
    // Twice the frames for the longer decay: the decay times are 0.9716 s at 0.5 and 2.1313 s at
    // 0.8499.
    response("d05", 0.5f, 1.0f, 44100 * 2);
    response("d08", 0.8499f, 1.0f, 44100 * 4);
    response("f05", 0.5f, 1.0f, 96000 * 2, 96000.0f);
    response("f08", 0.8499f, 1.0f, 96000 * 4, 96000.0f);

    char a[32];
    // Nine significant digits give a float back exactly.
    std::snprintf(a, sizeof a, "%.9g", (double)first.second);
    const std::vector<double> v = revtest::measure(
        "sr=44100; a=" + std::string(a) + "\n"
        "h=load('" + dir.file("first") + "')\n"
        "for f in (1000,2000,3000,3500):\n"
        "    gd=ss.group_delay(([-a,0,0,0,1],[1,0,0,0,-a]),w=[f],fs=sr)[1][0]\n"
        "    sos=ss.butter(2,[f*0.93,f*1.07],btype='bandpass',fs=sr,output='sos')\n"
        "    e=np.abs(ss.hilbert(ss.sosfiltfilt(sos,h)))\n"
        "    pk,_=ss.find_peaks(e,height=0.3*e.max())\n"
        "    print(687.84+128*gd, pk[0])\n"
        "def hf(p):\n"
        "    x=load(p); X=np.abs(np.fft.rfft(x))**2; fr=np.fft.rfftfreq(len(x),1/sr)\n"
        "    return X[fr>8000].sum()\n"
        "print(hf('" + dir.file("cut1") + "'), hf('" + dir.file("cut05") + "'), hf('" + dir.file("cut0") + "'))\n"
        "print(rt60(load('" + dir.file("d05") + "'),sr)/rt60(load('" + dir.file("d08") + "'),sr))\n"
        "print(rt60(load('" + dir.file("f05") + "'),96000)/rt60(load('" + dir.file("f08") + "'),96000))\n");
    // Four pairs, three energies and two ratios; the indexing below relies on this count.
    ASSERT_EQ(v.size(), 8u + 3u + 2u);
    for (int b = 0; b < 4; ++b) {
        const double predicted = v[b * 2], measured = v[b * 2 + 1];
        EXPECT_NEAR(measured, predicted, 20.0) << b;
    }
    // Less HiCut must leave less energy above 8 kHz, in the order 1, 0.5, 0.
    EXPECT_GT(v[8], v[9]);
    EXPECT_GT(v[9], v[10]);
    // The expected ratio is about 0.456, give or take 15%, so roughly 0.388 to 0.524 passes.
    for (int rate = 0; rate < 2; ++rate)
        EXPECT_NEAR(v[11 + rate], 0.9716 / 2.1313, 0.15 * 0.9716 / 2.1313) << rate;
}

TEST(QLSpringTime, LoudNoiseThenSilenceStaysFiniteAndNormal)
{
    TimeBase tb(22050.0f);
    auto fx = makeSpring(tb);
    for (unsigned int i = 0; i < 4; ++i)
        fx->setParameter(i, 1.0f);
    fx->setdrywet(1.0f);
    const int block = 22050;
    std::vector<float> l(block), r(block);
    for (int s = 0; s < 10; ++s) {
        l = fxtest::noise(block, 300 + s);
        fxtest::run(*fx, l.data(), r.data(), block);
        ASSERT_TRUE(fxtest::allFinite(l)) << s;
    }
    for (int s = 0; s < 60; ++s) {
        // Needed on each round, because the run before left its output in the buffer.
        std::fill(l.begin(), l.end(), 0.0f);
        fxtest::run(*fx, l.data(), r.data(), block);
    }
    // Holds the last of the sixty silent seconds. Zero passes as well as a normal number; only
    // subnormals are refused.
    for (float v : l)
        ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
    for (const QLSpringLanes& s : fx->dispersionStates)
        for (int k = 0; k < 4; ++k)
            ASSERT_NE(std::fpclassify(s[k]), FP_SUBNORMAL);
    for (float v : {fx->loCutLowpass, fx->wetLowpass, fx->feedbackLowpass, fx->delay1Lag2})
        EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL);
}

}  // namespace
