// The analog filter's feedback loop under Frequency moves: flipped between far values at
// any pace, the loop falls once the input stops; held values and a player's sweeps play
// exactly as the loop plays unbounded, but for the loop held or swept past where it grows
// by itself at 88.2 kHz and above, which falls within 3 s once the input stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "QLLib/filters/QLAnalogFilter.h"
#include "tests/QLLib/filters/AnalogFilterRuns.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace {

using flttest::TimeBase;

using analogruns::nextDraw;
using analogruns::playWithFrequency;

float unit(uint32_t& seed) { return (float)nextDraw(seed) / 16777216.0f; }

double peakOf(const std::vector<float>& v, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, (double)std::fabs(v[i]));
    return p;
}

// Frequency flipped between a value low in its range and one high in it, every 16 to 1000
// frames (seeded draws at the four rates a host uses): without the bound, about one draw
// in ten pumps the loop from what the noise left to the ladder's clipping and keeps it
// there with the input silent. Every draw's fourth second of silence must lie below a
// thousandth of the loudest sample the noise gave (the second instance, fed by the first,
// may hold its bound of what the first plays: the two fall within about two seconds). At 96 kHz the high value stays below 0.86, where the loop
// held at it falls by itself.
TEST(QLAnalogFilterFlips, FlipsAtAnyPaceFallOnceTheInputStops)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    uint32_t seed = 0xa11a06u;
    int draws = 0;
    for (int d = 0; d < 48; ++d) {
        const float rate = rates[d % 4];
        const float low = 0.3f * unit(seed);
        const float high = 0.45f + (rate > 90000.0f ? 0.41f : 0.55f) * unit(seed);
        const int every = 16 + (int)(nextDraw(seed) % 985u);
        const float res = unit(seed);
        const int second = (int)rate, excite = (int)(0.3f * rate), frames = excite + 4 * second;
        TimeBase tb(rate);
        QLAnalogFilter fx(0, tb.info);
        fx.setParameter(1, res);
        const std::vector<float> out =
            playWithFrequency(fx, frames, excite, seed, [&](int frame) { return (frame / every) % 2 ? high : low; });
        const double heard = peakOf(out, 0, 2 * (size_t)excite);
        const double last = peakOf(out, 2 * (size_t)(frames - second), out.size());
        EXPECT_LT(last, 1e-3 * heard) << rate << " Hz, Frequency " << low << " / " << high << " every " << every
                                      << " frames, Resonance " << res;
        ++draws;
    }
    EXPECT_EQ(draws, 48);
}

// At 88.2 kHz and above the loop held near the top of Frequency grows by itself through
// the feedback's 2 kHz shelf to the ladder's clipping (from 0.8953 at 88.2 kHz, 0.8672 at
// 96 kHz, 0.6533 at 192 kHz): without the bound it rings on at about its level heard for
// ever once the input stops. With it, the output from 3 s after the input stops lies 120 dB
// below the loudest sample heard (the slowest rows, 192 kHz at the top after full-scale
// noise, lie 145 dB below). Rows just past the onset grow slowest; rows just below it fall
// by themselves and keep the bits of the unbounded loop.
TEST(QLAnalogFilterFlips, HighRatesHeldPastTheOnsetFallWithinThreeSeconds)
{
    struct Row {
        float rate, frequency, level;
        bool rings;  // past the onset: the unbounded loop rings on
    };
    const Row rows[] = {
        {88200.0f, 0.898f, 0.5f, true},   {88200.0f, 0.95f, 0.5f, true},   {88200.0f, 1.0f, 1.0f, true},
        {96000.0f, 0.870f, 0.5f, true},   {96000.0f, 0.9f, 0.5f, true},    {96000.0f, 1.0f, 1.0f, true},
        {192000.0f, 0.656f, 0.5f, true},  {192000.0f, 0.7f, 0.5f, true},   {192000.0f, 1.0f, 1.0f, true},
        {88200.0f, 0.893f, 0.5f, false},  {96000.0f, 0.865f, 0.5f, false}, {192000.0f, 0.651f, 1.0f, false},
    };
    for (const Row& row : rows) {
        const int second = (int)row.rate, excite = second / 2, frames = excite + 4 * second;
        TimeBase tb(row.rate);
        QLAnalogFilter bounded(0, tb.info), bare(0, tb.info);
        bare.heardGain = HUGE_VALF;
        std::vector<float> got, law;
        for (QLAnalogFilter* fx : {&bounded, &bare}) {
            fx->setParameter(1, 0.5f);
            (fx == &bounded ? got : law) =
                playWithFrequency(*fx, frames, excite, 77u, [&](int) { return row.frequency; }, row.level);
        }
        const size_t stop = 2 * (size_t)excite, late = 2 * (size_t)(excite + 3 * second);
        const double heard = peakOf(got, 0, stop);
        EXPECT_GT(heard, 1.0) << row.rate;
        if (row.rings) {
            EXPECT_GT(peakOf(law, late, law.size()), 0.5 * heard) << row.rate << " Hz at " << row.frequency;
            EXPECT_LT(peakOf(got, late, got.size()), 1e-6 * heard) << row.rate << " Hz at " << row.frequency;
        } else {
            EXPECT_EQ(got, law) << row.rate << " Hz at " << row.frequency;
            EXPECT_EQ(peakOf(got, late, got.size()), 0.0) << row.rate << " Hz at " << row.frequency;
        }
    }
}

// At 22.05, 44.1 and 48 kHz the loop held at any value, or swept over the whole range by a
// player, falls by itself: the bound never acts there, and the output, tail included, has
// the bits of the loop unbounded, after full-scale noise (clipping in the ladder) and after
// quiet noise alike. Frequency held on a grid of sixteenths and near the top (where the loop
// rings longest), and on sines over 0..1 of 0.5, 5 and 40 Hz set every period.
TEST(QLAnalogFilterFlips, RatesUpTo48kHzKeepTheirBitsHeldAndSwept)
{
    for (float rate : {22050.0f, 44100.0f, 48000.0f})
        for (float level : {1.0f, 1e-3f})
            for (const analogruns::HeldOrSwept& setting : analogruns::heldAndSwept()) {
                const auto played = analogruns::playHeldOrSwept(rate, level, setting);
                EXPECT_EQ(played.first, played.second) << rate << " Hz, level " << level << ", Frequency "
                                                       << setting.held << " / " << setting.hz << " Hz";
                EXPECT_GT(peakOf(played.first, 0, 2 * (size_t)((int)rate / 2)), 1e-3 * level);  // it played
            }
}

// The bound stays out of what the loop plays held or under a player's sweep (Frequency on a
// sine of 0.5 to 100 Hz set every 1 to 64 frames, seeded): the output, tail included, has
// the bits of the same loop unbounded. The first rows are sweeps whose tails fall slowest
// (a tenth as fast as a held value's): a fade twice as fast as the bound's reaches them.
TEST(QLAnalogFilterFlips, HeldValuesAndSweepsPlayAsTheLoopUnbounded)
{
    struct Row {
        float rate, a, b;
        double hz;
        int every;
    };
    std::vector<Row> rows = {{22050.0f, 0.05f, 0.68f, 57.0, 39}, {48000.0f, 0.04f, 0.52f, 61.0, 41}};
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    uint32_t seed = 0x5eeb5u;
    for (int d = 0; d < 30; ++d) {
        const float rate = rates[d % 4];
        // At 96 kHz below 0.86, where the loop held falls by itself; the first eight hold a.
        const float top = rate > 90000.0f ? 0.86f : 1.0f;
        const float a = top * unit(seed), b = top * unit(seed);
        const double hz = d < 8 ? 0.0 : 0.5 * std::pow(200.0, (double)unit(seed));
        rows.push_back({rate, a, d < 8 ? a : b, hz, 1 + (int)(nextDraw(seed) % 64u)});
    }
    uint32_t noiseSeed = 1u;
    for (const Row& row : rows) {
        const int frames = 4 * (int)row.rate, excite = (int)row.rate;
        // The value of the frame's setting, worked out once a setting (it is asked every frame).
        int lastSet = -1;
        float lastValue = 0.0f;
        const auto frequencyAt = [&](int frame) {
            const int set = frame / row.every * row.every;
            if (set != lastSet) {
                lastSet = set;
                lastValue =
                    (float)(row.a + (row.b - row.a) * 0.5 * (1.0 + std::sin(2.0 * M_PI * row.hz * set / row.rate)));
            }
            return lastValue;
        };
        TimeBase tb(row.rate);
        QLAnalogFilter bounded(0, tb.info), bare(0, tb.info);
        bare.heardGain = HUGE_VALF;
        for (QLAnalogFilter* fx : {&bounded, &bare})
            fx->setParameter(1, 0.7f);
        ++noiseSeed;
        const std::vector<float> got = playWithFrequency(bounded, frames, excite, noiseSeed, frequencyAt);
        const std::vector<float> law = playWithFrequency(bare, frames, excite, noiseSeed, frequencyAt);
        EXPECT_EQ(got, law) << row.rate << " Hz, " << row.a << ".." << row.b << " at " << row.hz << " Hz every "
                            << row.every;
        EXPECT_GT(peakOf(got, 0, 2 * (size_t)excite), 1e-3);  // it played
    }
}

}  // namespace
