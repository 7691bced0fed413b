// The classic filter: construction, the table readings, the ramps, the selectors, the
// first low-pass stage's limit, and what jumps and a stay's credit let moves ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "QLLib/filters/QLVYRClassic.h"
#include "tests/QLLib/filters/FilterTestSupport.h"
#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace {

using flttest::TimeBase;

TEST(QLVYRClassic, ConstructionAppliesEveryParameterAtOneAndRegistersNothing)
{
    TimeBase tb;
    QLVYRClassic fx(3, tb.info, nullptr);
    EXPECT_STREQ(fx.effectName, "vyrclassic");
    const char* names[3] = {"f", "typ10", "res"};
    for (unsigned int i = 0; i < 3; ++i) {
        char text[64];
        fx.getParameterName(i, text);
        EXPECT_STREQ(text, names[i]);
        EXPECT_EQ(fx.getDefaultValue((int)i), 1.0f);
        EXPECT_EQ(fx.values[i], 1.0f);
    }
    EXPECT_EQ(fx.typeTarget, 2.0f);
    EXPECT_EQ(fx.mixTarget, 1.0f);
    EXPECT_EQ(fx.mix, 0.0f);
    EXPECT_EQ(fx.typePosition, 0.0f);
    EXPECT_EQ(fx.columnScale, 20.0f / 44100.0f);
    EXPECT_TRUE(tb.memory.entries.empty());
    for (int n = 0; n < kFilterTableEntries; ++n) {
        EXPECT_EQ(fx.frequencyTable[n].value, _ftable88table[n].value);
        EXPECT_EQ(fx.dampingTable[n].delta, _ftable222table[n].delta);
    }
    fx.setParameter(3, 0.5f);  // beyond the three parameters: nothing stored
    EXPECT_EQ(fx.values[2], 1.0f);
    char text[8] = "keep";
    fx.getParameterValueString(1, 0.3f, text);
    EXPECT_STREQ(text, "keep");
    fx.setdrywet(0.25f);
    EXPECT_EQ(fx.mixTarget, 0.25f);
    EXPECT_EQ(fx.wetGain, 0.70710677f);
}

TEST(QLVYRClassic, WorkedReadings)
{
    struct Case {
        float rate, f, res, freq, damp;
        int cell00;
    };
    const Case cases[] = {
        {44100.0f, 0.5f, 0.0f, 0.31949f, 1.68051f, 0},
        {44100.0f, 1.0f, 1.0f, 1.56285f, 0.42757f, 96},
        {44100.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0},
        {22050.0f, 1.0f, 0.0f, 1.0f, 1.0f, 10},  // column 18.14: column 10 alone
    };
    for (const Case& c : cases) {
        TimeBase tb(c.rate);
        QLVYRClassic fx(0, tb.info, nullptr);
        fx.setParameter(2, c.res);
        fx.setParameter(0, c.f);
        EXPECT_EQ(fx.cell00, c.cell00) << c.f << " " << c.res;
        EXPECT_NEAR(fx.frequencyCoeff, c.freq, 2e-5) << c.f << " " << c.res;
        fx.clock();
        EXPECT_NEAR(fx.lowpassDamping, c.damp, 2e-5);
        EXPECT_EQ(fx.bandpassDamping, fx.lowpassDamping);
        EXPECT_EQ(fx.highpassDamping, fx.lowpassDamping);
        EXPECT_EQ(fx.highpassFrequency, fx.frequencyCoeff);
    }
}

TEST(QLVYRClassic, ParametersAndClockRenewTheirHalves)
{
    TimeBase tb;
    QLVYRClassic fx(0, tb.info, nullptr);
    fx.clock();
    const float hf = fx.highpassFrequency, lq = fx.lowpassDamping;
    fx.setParameter(0, 0.4f);
    EXPECT_NE(fx.frequencyCoeff, hf);  // at once
    EXPECT_EQ(fx.highpassFrequency, hf);  // at the next tick
    EXPECT_EQ(fx.lowpassDamping, lq);
    fx.clock();
    EXPECT_EQ(fx.highpassFrequency, fx.frequencyCoeff);

    fx.setParameter(1, 0.5f);
    EXPECT_EQ(fx.typeTarget, 1.0f);
    fx.typePosition = 0.25f;
    fx.clock();
    EXPECT_EQ(fx.typeStep, (1.0f - 0.25f) / 16.0f);
    // A distance below 1e-10 per sample snaps.
    fx.typePosition = 1.0f - 1e-9f;
    fx.clock();
    EXPECT_EQ(fx.typePosition, 1.0f);
    EXPECT_EQ(fx.typeStep, 0.0f);

    // A rate change keeps f until "f" is set again; both flags do the same.
    const float f = fx.frequencyCoeff;
    tb.info.setSampleRate(96000.0f);
    fx.update(true);
    EXPECT_EQ(fx.columnScale, 20.0f / 96000.0f);
    EXPECT_EQ(fx.frequencyCoeff, f);
    fx.update(false);
    EXPECT_EQ(fx.columnScale, 20.0f / 96000.0f);
    fx.setParameter(0, 0.4f);
    EXPECT_LT(fx.frequencyCoeff, f);
}

TEST(QLVYRClassic, SelectorsPickEachResponseAndTheMixTheInput)
{
    TimeBase tb;
    QLVYRClassic fx(0, tb.info, nullptr);
    fx.setParameter(0, 0.5f);
    fx.setParameter(2, 0.5f);
    std::vector<float> l = flttest::noise(64, 5u), r = flttest::noise(64, 6u);
    flttest::run(fx, l.data(), r.data(), 64);  // low-pass to high-pass, dry to wet

    struct Case {
        float mix, type;
    };
    for (const Case& c : {Case{0.0f, 1.0f}, Case{1.0f, 0.0f}, Case{1.0f, 1.0f}, Case{1.0f, 2.0f},
                          Case{1.0f, 0.5f}, Case{1.0000001f, 2.0000002f}}) {
        fx.mix = c.mix;
        fx.typePosition = c.type;
        fx.mixStep = fx.typeStep = 0.0f;
        float x = 0.3f, y = -0.2f;
        fx.blockprocess(&x, &y, 1);
        const float lows[2] = {fx.lowStageL2.lowOut, fx.lowStageR2.lowOut};
        const float bands[2] = {fx.bandStageL2.bandOut, fx.bandStageR2.bandOut};
        const float highs[2] = {fx.highStageL2.high, fx.highStageR2.high};
        const float in[2] = {0.3f, -0.2f};
        const float out[2] = {x, y};
        for (int ch = 0; ch < 2; ++ch) {
            float want;
            if (c.mix == 0.0f)
                want = in[ch];
            else if (c.type == 0.0f)
                want = lows[ch];
            else if (c.type == 1.0f)
                want = bands[ch];
            else if (c.type == 0.5f)
                want = lows[ch] + (bands[ch] - lows[ch]) * 0.5f;
            else
                want = highs[ch];
            EXPECT_EQ(out[ch], want) << c.mix << " " << c.type << " channel " << ch;
        }
    }
}

// Held values switch nothing, whatever the call length: after the ramps have arrived (in
// 16-frame calls), the same noise in 1-, 4- and 7-frame calls with a clock before each plays
// bit for bit as in 16-frame calls. A guard that forgot what the stages last ran with would
// take every short call for a fast switch and scale the stages down.
TEST(QLVYRClassic, SteadyValuesPlayAlikeInCallsOfAnyLength)
{
    const struct {
        float f, type, res, mix;
    } settings[] = {{0.5f, 0.5f, 0.7f, 1.0f}, {0.83f, 0.0f, 1.0f, 1.0f}, {0.3f, 1.0f, 0.2f, 0.75f},
                    {0.95f, 0.25f, 0.9f, 1.0f}};
    constexpr int kWarm = 256, kFrames = 4096;
    for (const auto& v : settings)
        for (int length : {1, 4, 7}) {
            std::vector<float> out[2][2];
            for (int pass = 0; pass < 2; ++pass) {
                TimeBase tb;
                QLVYRClassic fx(0, tb.info, nullptr);
                fx.setParameter(0, v.f);
                fx.setParameter(1, v.type);
                fx.setParameter(2, v.res);
                fx.setdrywet(v.mix);
                std::vector<float> l = flttest::noise(kFrames, 11u), r = flttest::noise(kFrames, 12u);
                const int calls = pass == 0 ? 16 : length;
                for (int at = 0; at < kFrames;) {
                    const int n = std::min(at < kWarm ? 16 : calls, kFrames - at);
                    fx.clock();
                    fx.blockprocess(l.data() + at, r.data() + at, n);
                    at += n;
                }
                out[pass][0] = l;
                out[pass][1] = r;
            }
            for (int c = 0; c < 2; ++c) {
                int unlike = 0;
                double level[2] = {0.0, 0.0};
                for (int i = kWarm; i < kFrames; ++i) {
                    unlike += std::memcmp(&out[0][c][i], &out[1][c][i], sizeof(float)) != 0;
                    for (int pass = 0; pass < 2; ++pass)
                        level[pass] += (double)out[pass][c][i] * out[pass][c][i];
                }
                EXPECT_EQ(unlike, 0) << v.f << " " << v.type << " " << v.res << " in " << length
                                     << "-frame calls, channel " << c << ": RMS "
                                     << std::sqrt(level[1] / (kFrames - kWarm)) << " against "
                                     << std::sqrt(level[0] / (kFrames - kWarm));
            }
        }
}

// Full resonance near the top of the cutoff range asks the first low-pass stage (fixed
// damping 0.45) for an f past 1.6, where it would never settle; it runs at 1.58.
// Below the limit (resonance 0.9 keeps f at about 1.44) the stage runs at f itself; the
// stage's states equal, bit for bit, those of a stage run alone at the f expected.
TEST(QLVYRClassic, FirstLowPassStageStaysStableAtFullResonance)
{
    const struct {
        float cutoff, resonance;
        bool limited;
    } cases[] = {{0.93f, 1.0f, true}, {0.95f, 1.0f, true}, {0.97f, 1.0f, true}, {0.97f, 0.9f, false}};
    for (const auto& c : cases) {
        TimeBase tb;
        QLVYRClassic fx(0, tb.info, nullptr);
        fx.setParameter(0, c.cutoff);
        fx.setParameter(2, c.resonance);
        fx.setParameter(1, 0.0f);  // the low-pass response
        if (c.limited) {
            EXPECT_GT(fx.frequencyCoeff, 1.6f) << c.cutoff;  // f * f + 0.9 * f > 4
        } else {
            EXPECT_NEAR(fx.frequencyCoeff, 1.44f, 0.01f);
        }
        const float stageF = c.limited ? 1.58f : fx.frequencyCoeff;
        std::vector<float> l = flttest::noise(44100, 1u), r = flttest::noise(44100, 2u);
        QLChamberlinStage alone;
        for (float x : l)
            alone.tick(x, stageF, 0.45f);
        flttest::run(fx, l.data(), r.data(), (int)l.size());
        for (size_t i = 0; i < l.size(); i += 97)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << c.cutoff << " at " << i;
        EXPECT_LT(std::fabs(fx.lowStageL1.low), 100.0f);
        EXPECT_EQ(fx.lowStageL1.low, alone.low) << c.cutoff << " " << c.resonance;
        EXPECT_EQ(fx.lowStageL1.band, alone.band) << c.cutoff << " " << c.resonance;
        EXPECT_EQ(fx.lowStageL1.high, alone.high) << c.cutoff << " " << c.resonance;
    }
}

}  // namespace

namespace {

// Jumps of f and resonance (either or both, anywhere in 0..1, typ10 at each end and the
// middle) between two settings every 0.1 s, each set within a control period, over
// half-scale noise at each rate: the stages run the new f with the last clock's damping until
// the clock, a pair that may stand next to the edge where neither reading does (res 0.094 ->
// 0.72 at f 0.72 at 22.05 kHz once peaked at 59.7 against 4.91 held). Seeded draws, each
// within four times the louder of its two settings held.
TEST(QLVYRClassic, JumpsWithinAPeriodStayNearTheirSettingsHeld)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    const heldlevel::Maker make = [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); };
    heldlevel::HeldCache cache;
    uint32_t seed = 0x5eed0a1u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    struct Jumps {
        float rate, f0, f1, r0, r1, typ;
        int first;  // the frame of the first jump (0: drawn as the others)
    };
    // The row that once ran away first (its first jump 1 frame into a period), then seeded draws.
    std::vector<Jumps> rows = {{22050.0f, 0.71875f, 0.71875f, 0.09375f, 0.71875f, 0.5f, 11025}};
    for (int k = 0; k < 120; ++k) {
        Jumps j{rates[k % 4], next(), next(), next(), next(), 0.5f * (float)((k / 4) % 3), 0};
        if (k % 3 == 1)
            j.f1 = j.f0;  // the resonance alone
        if (k % 3 == 2)
            j.r1 = j.r0;  // f alone
        rows.push_back(j);
    }
    for (const Jumps& j : rows) {
        const int frames = (int)j.rate, every = (int)(0.1f * j.rate);
        std::vector<float> l = fxtest::detail::halfNoise(frames, 0xca11u), r = fxtest::detail::halfNoise(frames, 0xca12u);
        const std::vector<float> inL = l, inR = r;
        TimeBase tb(j.rate);
        QLVYRClassic fx(1, tb.info, nullptr);
        fx.prepare();
        const heldlevel::Set sets[2] = {{{-1, 1.0f}, {1, j.typ}, {0, j.f0}, {2, j.r0}},
                                        {{-1, 1.0f}, {1, j.typ}, {0, j.f1}, {2, j.r1}}};
        heldlevel::applySet(fx, sets[0]);
        // Each jump lands 1 to 15 frames into the period of its tenth of a second (the next is
        // drawn for the next tenth, wherever in its period this one landed).
        int jump = j.first > 0 ? j.first : every / 16 * 16 + 1 + (int)(next() * 15.0f), count = 0;
        for (int n = 0; n < frames;) {
            if (n == jump) {
                heldlevel::applySet(fx, sets[++count % 2]);
                jump = ((n + every / 2) / every + 1) * every / 16 * 16 + 1 + (int)(next() * 15.0f);
            }
            if (n % 16 == 0)
                fx.clock();
            const int m = std::min({frames - n, 16 - n % 16, jump > n ? jump - n : frames});
            fx.blockprocess(&l[(size_t)n], &r[(size_t)n], m);
            n += m;
        }
        const double peak = fxtest::peakOf(l, r);
        // Each setting held only as far as the bound needs it.
        const double held = cache.loudestAsNeeded(make, j.rate, {sets[0], sets[1]}, inL, inR, 0u,
                                                  [peak](double most) { return peak <= heldlevel::kFew * most; });
        EXPECT_LE(peak, heldlevel::kFew * held) << j.rate << " Hz, f " << j.f0 << " <-> " << j.f1 << ", res " << j.r0
                                                << " <-> " << j.r1 << ", typ10 " << j.typ;
    }
}

}  // namespace

namespace {

// The jumps that once ran away first (res 0.094 <-> 0.72 at f 0.72 at 22.05 kHz, every 0.1 s
// over half-scale noise), each landing 1 to 15 frames before a clock: the pair next to the
// edge runs as the law runs it only where the clock is too near for its ringing to build (the
// law plays these jumps within the settings held up to 4 frames before a clock), and is kept
// until the clock further off, within 1.15 times the louder setting held at every landing.
// Run where its ringing reaches four times the completed reading's, it played 1.65 and 3.0
// times held 5 and 6 frames before a clock.
TEST(QLVYRClassic, AJumpNextToTheEdgeRunsOnlyWhereItsRingingCannotBuild)
{
    const float rate = 22050.0f;
    const int frames = (int)rate / 2, every = (int)(0.1f * rate);
    const std::vector<float> inL = fxtest::detail::halfNoise(frames, 0xca11u), inR = fxtest::detail::halfNoise(frames, 0xca12u);
    const heldlevel::Set sets[2] = {{{-1, 1.0f}, {1, 0.5f}, {0, 0.71875f}, {2, 0.09375f}},
                                    {{-1, 1.0f}, {1, 0.5f}, {0, 0.71875f}, {2, 0.71875f}}};
    const heldlevel::Maker make = [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); };
    heldlevel::HeldCache cache;
    const double held = cache.loudest(make, rate, {sets[0], sets[1]}, inL, inR, 0u);
    for (int before = 1; before < 16; ++before) {
        std::vector<float> l = inL, r = inR;
        TimeBase tb(rate);
        QLVYRClassic fx(1, tb.info, nullptr);
        fx.prepare();
        heldlevel::applySet(fx, sets[0]);
        // The k-th jump lands `before` frames before the first clock after k tenths of a second.
        int count = 1, jump = (every / 16 + 1) * 16 - before;
        for (int n = 0; n < frames;) {
            if (n == jump) {
                heldlevel::applySet(fx, sets[count % 2]);
                ++count;
                jump = (count * every / 16 + 1) * 16 - before;
            }
            if (n % 16 == 0)
                fx.clock();
            const int m = std::min({frames - n, 16 - n % 16, jump - n});
            fx.blockprocess(&l[(size_t)n], &r[(size_t)n], m);
            n += m;
        }
        EXPECT_LE(fxtest::peakOf(l, r), 1.15 * held) << "jumps " << before << " frames before a clock";
    }
}

}  // namespace

namespace {

struct BurstRow {
    float rate, low, high, typ;
    uint32_t seed;
};

// One of the two settings a burst row flips between, at full resonance.
heldlevel::Set burstSet(const BurstRow& row, bool high)
{
    return {{-1, 1.0f}, {1, row.typ}, {0, high ? row.high : row.low}, {2, 1.0f}};
}

// Plays a burst row over `l` and `r` (their length): the high f from the start, the low one
// from 16 periods in until the stay's end, then the two flipped before every call of a
// seeded random length of 1 to 64 frames, a clock each period with the calls cut there.
void playStayThenBurst(const BurstRow& row, int stay, std::vector<float>& l, std::vector<float>& r)
{
    const heldlevel::Set sets[2] = {burstSet(row, false), burstSet(row, true)};
    const int frames = (int)l.size();
    TimeBase tb(row.rate);
    QLVYRClassic fx(1, tb.info, nullptr);
    fx.prepare();
    heldlevel::applySet(fx, sets[1]);
    std::mt19937 lengths(row.seed);
    for (int at = 0, k = 0; at < frames;) {
        int end = std::min(frames, at + 16 - at % 16);
        if (at == 16 * 16)
            heldlevel::applySet(fx, sets[0]);
        if (at >= stay) {
            heldlevel::applySet(fx, sets[++k % 2]);
            end = std::min(frames, at + 1 + (int)(lengths() % 64u));
        }
        while (at < end) {
            if (at % 16 == 0)
                fx.clock();
            const int n = std::min(end - at, 16 - at % 16);
            fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
            at += n;
        }
    }
}

// f jumped from a high to a low value at full resonance a few periods in, a long stay at the
// low one, then f flipped between the two before every call of a seeded random length of 1
// to 64 frames (a clock each period, the calls cut there) over half-scale noise. The jump
// spends some of the groups' credit, so the stay earns: each group lends the burst no more
// than its capped credit (about what one move asks), whatever the stay earned, and the burst
// stays within four times the louder of its two settings held (1.8 to 2.3 times here).
// Without the cap, what the ten seconds earned paid for every flip that came a period or more
// after the one before, and the bursts rang 8.4, 7.0, 5.8 and 5.7 times (their law 8.5, 7.8,
// 6.7 and 7.0). With no jump before it, the stay keeps the credit at its cap and earns
// nothing, cap or no cap.
TEST(QLVYRClassic, ALongStayLendsABurstNoMoreThanItsCap)
{
    const BurstRow rows[] = {
        {48000.0f, 0.245f, 0.96f, 0.067f, 10u},
        {48000.0f, 0.25f, 1.0f, 0.0f, 8u},
        {44100.0f, 0.25f, 0.92f, 0.168f, 8u},
        {22050.0f, 0.2439f, 0.7261f, 0.175f, 3u},
    };
    const heldlevel::Maker make = [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); };
    for (const BurstRow& row : rows) {
        const int stay = (int)(10.0f * row.rate) / 16 * 16, frames = stay + (int)(1.5f * row.rate);
        std::vector<float> l = fxtest::detail::halfNoise(frames, 0xca11u), r = fxtest::detail::halfNoise(frames, 0xca12u);
        const std::vector<float> inL = l, inR = r;
        playStayThenBurst(row, stay, l, r);
        const double peak = fxtest::peakOf(l, r);
        const double held = std::max(heldlevel::heldLevelOf(make, row.rate, burstSet(row, false), inL, inR),
                                     heldlevel::heldLevelOf(make, row.rate, burstSet(row, true), inL, inR));
        EXPECT_LE(peak, heldlevel::kFew * held) << row.rate << " Hz, f " << row.low << " <-> " << row.high << ", typ10 "
                                                << row.typ << ", seed " << row.seed << ": " << peak / held
                                                << " times the held level";
    }
}

// The output's bits, left then right, as a 64-bit FNV-1a hash.
uint64_t hashOf(const std::vector<float>& l, const std::vector<float>& r)
{
    return pins::fnv(pins::fnv(1469598103934665603ull, l.data(), (int)l.size()), r.data(), (int)r.size());
}

// A driven group's switch at a full credit passes on a quick reading where every channel
// rises by less than its room: the lesser of what the call earns back and the cap, less the
// new pair's first decay at its most. The credit is read at its least, so a yes holds for the
// exact first decay too: the switch asks no more than the cap lends and spends less than the
// call earns back, and the credit stays at its cap as if it had been spent and earned. Two
// rows tell that room from a looser one, each pinned by its output's hash and bounded by four
// times the louder of its settings held:
//  - f 0.25 -> 1 and resonance 0 -> 1 (typ10 0.5) at 48 kHz after 0.1 s at the first, then
//    calls of 4,096 frames with a clock before each: the call earns more than the cap, and the
//    switch asks more than the cap lends, so its stages are scaled to what the credit allows
//    (the peak, 78.919609, is the new setting's held level). With the room read as what the
//    call earns alone, the switch passes unscaled: from its second frame on the output moves
//    by up to 0.013, and the peak is 78.919624.
//  - the stay and burst above at 22.05 kHz (f 0.36 <-> 0.73, typ10 0.29, seed 8): the short
//    calls earn less than the cap. It plays 1.25 times its settings held; with the cap read in
//    place of what a short call earns, flips the call does not pay back pass without spending
//    and the burst rings 1.43 times.
TEST(QLVYRClassic, AFullCreditPassesASwitchOnlyWhereTheCallEarnsItBackAndTheCapLendsIt)
{
    const heldlevel::Maker make = [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); };
    const auto expectPinned = [&make](const char* what, float rate, const heldlevel::Set& a, const heldlevel::Set& b,
                                      const std::vector<float>& inL, const std::vector<float>& inR,
                                      const std::vector<float>& l, const std::vector<float>& r, uint64_t pinned) {
        EXPECT_EQ(hashOf(l, r), pinned) << what;
        const double peak = fxtest::peakOf(l, r);
        const double held = std::max(heldlevel::heldLevelOf(make, rate, a, inL, inR),
                                     heldlevel::heldLevelOf(make, rate, b, inL, inR));
        EXPECT_LE(peak, heldlevel::kFew * held) << what << ": " << peak / held << " times the held level";
    };
    {
        const float rate = 48000.0f;
        const int jump = 4800, frames = jump + 3 * 4096;
        std::vector<float> l = fxtest::detail::halfNoise(frames, 0xca11u), r = fxtest::detail::halfNoise(frames, 0xca12u);
        const std::vector<float> inL = l, inR = r;
        const heldlevel::Set from = {{-1, 1.0f}, {1, 0.5f}, {0, 0.25f}, {2, 0.0f}};
        const heldlevel::Set to = {{-1, 1.0f}, {1, 0.5f}, {0, 1.0f}, {2, 1.0f}};
        TimeBase tb(rate);
        QLVYRClassic fx(1, tb.info, nullptr);
        fx.prepare();
        heldlevel::applySet(fx, from);
        for (int at = 0; at < frames;) {
            if (at == jump)
                heldlevel::applySet(fx, to);
            const int n = at < jump ? 16 : 4096;
            fx.clock();
            fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
            at += n;
        }
        expectPinned("the jump on calls of 4096 frames", rate, from, to, inL, inR, l, r, 0xcdb82d99c8fef1edull);
    }
    {
        const BurstRow row = {22050.0f, 0.36f, 0.73f, 0.29f, 8u};
        const int stay = (int)(10.0f * row.rate) / 16 * 16, frames = stay + (int)(1.5f * row.rate);
        std::vector<float> l = fxtest::detail::halfNoise(frames, 0xca11u), r = fxtest::detail::halfNoise(frames, 0xca12u);
        const std::vector<float> inL = l, inR = r;
        playStayThenBurst(row, stay, l, r);
        expectPinned("the burst after a stay", row.rate, burstSet(row, false), burstSet(row, true), inL, inR, l, r,
                     0x81193f1faad1b0f7ull);
    }
}

// f and resonance drawn on calls of random length (1 to 20 frames), a clock each period,
// over half-scale noise for a quarter of a second: the output's hash and peak.
uint64_t drawnFlips(float rate, bool law, double& peak)
{
    TimeBase tb(rate);
    QLVYRClassic fx(1, tb.info, nullptr);
    fx.prepare();
    fx.guards.playLaw = law;
    fx.setParameter(1, 0.5f);
    fx.setdrywet(1.0f);
    const int frames = (int)(0.25 * rate);
    uint32_t seed = 0x1a7u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<float> l((size_t)frames), r((size_t)frames);
    for (int i = 0; i < frames; ++i) {
        l[(size_t)i] = 0.5f * ((float)(next() % 65536u) / 32768.0f - 1.0f);
        r[(size_t)i] = 0.5f * ((float)(next() % 65536u) / 32768.0f - 1.0f);
    }
    uint64_t h = 1469598103934665603ull;
    peak = 0.0;
    for (int at = 0; at < frames;) {
        fx.setParameter(0, 0.5f + 0.5f * (float)(next() % 1024u) / 1024.0f);
        fx.setParameter(2, (float)(next() % 1024u) / 1024.0f);
        const int end = std::min(frames, at + 1 + (int)(next() % 20u));
        while (at < end) {
            if (at % 16 == 0)
                fx.clock();
            const int n = std::min(end - at, 16 - at % 16);
            fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
            for (int i = at; i < at + n; ++i)
                for (const float x : {l[(size_t)i], r[(size_t)i]}) {
                    uint32_t b;
                    std::memcpy(&b, &x, sizeof b);
                    for (int k = 0; k < 4; ++k) {
                        h ^= (b >> (8 * k)) & 0xffu;
                        h *= 1099511628211ull;
                    }
                    peak = std::max(peak, (double)std::fabs(x));
                }
            at += n;
        }
    }
    return h;
}

// With its guards off, the filter plays its law as the tree before any guard played it, bit
// for bit (hashed there), also where that law runs away: values drawn on short calls ring it
// up to 10^4 to 10^6 at 22.05 to 48 kHz. The tests that judge the guards by the law rest on
// it. This pins the law, not a guarded output: the same draws with the guards stay near
// their level (the guarded peaks are 50.6, 25.0, 21.4 and 6.1).
TEST(QLVYRClassic, PlayingTheLawLeavesEveryGuardOut)
{
    const struct {
        float rate;
        uint64_t law;
        double lawPeak;
    } rows[] = {{22050.0f, 0x50203688f2c20a85ull, 1.012e4},
                {44100.0f, 0xf5a5c1887031ad1cull, 4.933e5},
                {48000.0f, 0xb4b696f66573a913ull, 1.551e6},
                {96000.0f, 0x7d788737fd6b2beaull, 188.7}};
    for (const auto& row : rows) {
        double lawPeak = 0.0, guardedPeak = 0.0;
        EXPECT_EQ(drawnFlips(row.rate, true, lawPeak), row.law) << row.rate << " Hz";
        EXPECT_NEAR(lawPeak, row.lawPeak, 1e-3 * row.lawPeak) << row.rate << " Hz";
        drawnFlips(row.rate, false, guardedPeak);
        EXPECT_LT(guardedPeak, 0.05 * lawPeak) << row.rate << " Hz: the guards play the draw at " << guardedPeak;
    }
}

}  // namespace
