// A player's automation of the classic filter plays its law bit for bit (the filter with its
// guards off): single moves (also just after an onset
// that follows silence), jumps every quarter second, ramps, sines up to 3 Hz and sawtooths
// up to 0.5 Hz of each value, at every rate a host runs, set before every call of 1, 7, 16,
// 64 or 512 frames with one clock a control period, over steady noise or onsets after
// silence. Each row's run hashes every output sample, and its peak stays within four times
// the loudest level of the values it visits held (HeldLevel.h), so that no row can pin a
// runaway. The lone jumps of the resonance to full at a high cutoff are the exception: the
// law would ring up to millions within a period there, and those rows pin the guarded
// output (marked), as do the fast sines of f at 22.05 kHz whose f set between clocks met
// dampings that do not settle, where the law runs away (marked, with their peaks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QLLib/filters/QLVYRClassic.h"
#include "tests/QLLib/filters/FilterTestSupport.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

enum Course { Move, MoveAfterOnset, Jumps, Ramp, Sine05, Sine3, Saw05 };
const char* const kCourseNames[] = {"move", "move after onset", "jumps every 0.25 s", "ramp over 1 s",
                                    "0.5 Hz sine", "3 Hz sine", "0.5 Hz sawtooth"};

struct Row {
    Course course;
    int index;    // 0 f, 1 typ10, 2 res
    float rate;
    int every;    // frames per call (a value set before each)
    bool onsets;  // input: bursts after silence instead of steady noise
    float lo, hi; // the course's reach
    uint64_t hash;
    bool guarded = false;  // marked: the law runs away here, and the row pins the guards' output
};

// The value of the course at second t.
float valueAt(const Row& r, double t)
{
    double u = 0.0;
    switch (r.course) {
    case Move: u = t < 0.4 ? 0.0 : 1.0; break;
    case MoveAfterOnset: u = t < 0.52 ? 0.0 : 1.0; break;  // the onset comes at 0.5 s
    case Jumps: u = (int)(t / 0.25) % 2 == 0 ? 0.0 : 1.0; break;
    case Ramp: u = std::min(1.0, t); break;
    case Sine05: u = 0.5 - 0.5 * std::cos(2.0 * kPi * 0.5 * t); break;
    case Sine3: u = 0.5 - 0.5 * std::cos(2.0 * kPi * 3.0 * t); break;
    case Saw05: u = std::fmod(0.5 * t + 0.75, 1.0); break;  // snaps back at 0.5 s
    }
    return r.lo + (r.hi - r.lo) * (float)u;
}

uint64_t fnv(uint64_t h, const float* x, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, &x[i], sizeof b);
        for (int k = 0; k < 4; ++k) {
            h ^= (b >> (8 * k)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

struct Played {
    uint64_t hash;
    double peak, held;  // the run's peak, and the loudest of the values it visits held
};

// One second and a quarter; the other values at f 0.8, response 0.5, resonance 1, fully wet.
// With `law`, the filter plays its law (its guards off), and the held level is not asked.
Played play(const Row& row, heldlevel::HeldCache& cache, bool law = false)
{
    flttest::TimeBase tb(row.rate);
    QLVYRClassic fx(1, tb.info, nullptr);
    fx.prepare();
    fx.guards.playLaw = law;
    const float others[3] = {0.8f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
        fx.setParameter((unsigned int)i, others[i]);
    fx.setdrywet(1.0f);
    const int frames = (int)(1.25 * row.rate);
    std::vector<float> l = flttest::noise((size_t)frames, 0x91u), r = flttest::noise((size_t)frames, 0x92u);
    for (int i = 0; i < frames; ++i) {
        const double t = i / (double)row.rate;
        // Onsets: silence, then a decaying burst every quarter second from 0.5 s.
        const float g = !row.onsets ? 0.5f : t < 0.5 ? 0.0f : (float)(0.8 * std::exp(-12.0 * std::fmod(t - 0.5, 0.25)));
        l[(size_t)i] *= g;
        r[(size_t)i] *= g;
    }
    const std::vector<float> inL = l, inR = r;
    uint64_t h = 1469598103934665603ull;
    for (int at = 0; at < frames;) {
        if (at % row.every == 0)
            fx.setParameter((unsigned int)row.index, valueAt(row, at / (double)row.rate));
        if (at % 16 == 0)
            fx.clock();
        const int n = std::min({frames - at, row.every - at % row.every, 16 - at % 16});
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        h = fnv(h, &l[(size_t)at], n);
        h = fnv(h, &r[(size_t)at], n);
        at += n;
    }
    if (law)
        return {h, fxtest::peakOf(l, r), 0.0};
    // The values the course visits: its two ends, and for a course that passes between
    // them, a grid of 1/16 over its reach.
    const bool between = row.course != Move && row.course != MoveAfterOnset && row.course != Jumps;
    std::vector<float> visited = between ? heldlevel::gridOver(row.lo, row.hi, 16) : std::vector<float>{row.lo, row.hi};
    std::vector<heldlevel::Set> sets;
    for (float v : visited) {
        heldlevel::Set set = {{-1, 1.0f}};
        for (int i = 0; i < 3; ++i)
            set.push_back({i, i == row.index ? v : others[i]});
        sets.push_back(set);
    }
    const heldlevel::Maker make = [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); };
    const double held = cache.loudest(make, row.rate, sets, inL, inR, row.onsets ? 1u : 0u);
    return {h, fxtest::peakOf(l, r), held};
}

// Every row but the marked plays the law bit for bit (its guards off), as the test checks. The
// rows with an earlier hash named set a value on 1- or 7-frame calls, whose switches within a
// control period of the one before were all kept from adding energy: only values flipped (a
// jump after a jump) or moved faster than a player are kept so now, and a player's moves and
// lone jumps on short calls spend the credit as later switches do, which lets them play the
// law. Each peak stays within its values held as the bound below checks.
const Row kRows[] = {
    // f: the sines the early completion of the reading once changed, at 22.05 kHz.
    {Sine05, 0, 22050.0f, 1, false, 0.0f, 1.0f, 0x2b2762e64b0a99beull},  // was 0x38fbab335c2e66b0
    {Sine05, 0, 22050.0f, 7, false, 0.0f, 1.0f, 0x1040244020763937ull},  // was 0x5f383097618f84be
    // Marked: the law runs away here on a pair that does not settle until the clock (peaks
    // 30,565, 3,679 and 10,086 against 38.4, 38.4 and 48.9 held); the guards play 123, 111
    // and 62 (before the keep was left to flips and fast moves, 113, 87 and 64).
    {Sine3, 0, 22050.0f, 1, false, 0.0f, 1.0f, 0x9dad1ec939bd3247ull, true},  // was 0xce95dc44dd83ec06
    {Sine3, 0, 22050.0f, 7, false, 0.0f, 1.0f, 0x3dbfb78742aae3b4ull, true},  // was 0xd80ed25f65e20d63
    {Sine3, 0, 22050.0f, 1, true, 0.0f, 1.0f, 0x9ceaddd48f26edfaull, true},  // was 0x200fb8fbfced74af
    // f: every course at the other rates and call lengths.
    {Move, 0, 44100.0f, 1, false, 0.2f, 0.9f, 0x2cc62980a446f404ull},  // was 0xf8f8b08c19980438
    {Move, 0, 48000.0f, 512, false, 0.9f, 0.2f, 0x0ea958c039a8d245ull},
    {MoveAfterOnset, 0, 96000.0f, 7, true, 0.3f, 1.0f, 0x62e2cd02263cf964ull},  // was 0x3fe5c0626cdbe5d0
    {MoveAfterOnset, 0, 44100.0f, 16, true, 1.0f, 0.3f, 0x17fa114f4b0a19a4ull},
    {Jumps, 0, 48000.0f, 64, false, 0.2f, 0.9f, 0xe1f436e9ddd9a20eull},
    {Jumps, 0, 22050.0f, 16, true, 0.2f, 0.9f, 0x9c63aa37b670eda1ull},
    {Ramp, 0, 96000.0f, 1, false, 0.0f, 1.0f, 0xf0e34c04a8787b85ull},  // was 0xdbe690759d5cbffd
    {Ramp, 0, 44100.0f, 64, true, 1.0f, 0.0f, 0x036c991c89ec0ce6ull},
    {Sine05, 0, 48000.0f, 16, true, 0.0f, 1.0f, 0xab007fda78720d9dull},
    {Sine05, 0, 96000.0f, 512, false, 0.0f, 1.0f, 0xa34eca2753f63468ull},
    {Sine3, 0, 44100.0f, 7, false, 0.0f, 1.0f, 0x2fec2a98f7ad6cb0ull},  // was 0x923bacd0f7d2e522
    {Sine3, 0, 96000.0f, 64, true, 0.0f, 1.0f, 0xff5e4dde3ac320f1ull},
    {Saw05, 0, 22050.0f, 7, false, 0.2f, 0.8f, 0x27f7e74d3a879c85ull},  // was 0x0dc2ea7ef8357ed2
    {Saw05, 0, 48000.0f, 1, true, 0.2f, 0.8f, 0x2845addeedac96c1ull},  // was 0xedf28e68902a6081
    {Saw05, 0, 44100.0f, 512, false, 0.2f, 0.8f, 0xa880591a5cc25c6eull},
    // Resonance.
    {Move, 2, 22050.0f, 7, false, 0.0f, 0.6f, 0x8983e6e911d24849ull},  // was 0xdfb12c233120f3bd
    {Move, 2, 96000.0f, 16, true, 1.0f, 0.0f, 0xa2ded27386d150a9ull},
    {MoveAfterOnset, 2, 48000.0f, 1, true, 0.2f, 0.8f, 0x5382753392274024ull},
    {MoveAfterOnset, 2, 44100.0f, 512, true, 0.9f, 0.1f, 0x8c9bdd4033924f93ull},
    {Jumps, 2, 44100.0f, 1, false, 0.1f, 0.7f, 0x02ab182bc81b9257ull},  // was 0xe76fb02af2c21c39
    {Jumps, 2, 96000.0f, 64, true, 0.1f, 0.7f, 0xee1ba8edb8ae9b8eull},
    {Ramp, 2, 22050.0f, 64, false, 0.0f, 1.0f, 0x20ee05cac135e95bull},
    {Ramp, 2, 48000.0f, 7, true, 1.0f, 0.0f, 0x6dd9685a9d99aa68ull},  // was 0xa39e240dd56971de
    {Sine05, 2, 44100.0f, 1, false, 0.0f, 1.0f, 0xf5aa24913de46516ull},  // was 0xc5ea85742abaf580
    {Sine05, 2, 22050.0f, 512, true, 0.0f, 1.0f, 0xb095892602de69a3ull},
    {Sine3, 2, 48000.0f, 16, false, 0.0f, 1.0f, 0x982e18cd1f91b358ull},
    {Sine3, 2, 96000.0f, 7, true, 0.0f, 1.0f, 0xb76b6166f7658d0dull},  // was 0xaf707408bcc12e1a
    {Saw05, 2, 96000.0f, 1, false, 0.2f, 0.8f, 0x37f2130c6ee3d53aull},  // was 0xecaa1aedbf7d23d4
    {Saw05, 2, 22050.0f, 16, true, 0.2f, 0.8f, 0xe800242cb4433df4ull},
    // The response (no coefficient moves: the selectors only).
    {Jumps, 1, 44100.0f, 7, true, 0.0f, 1.0f, 0x4ebf4a31770c0561ull},
    {Sine3, 1, 96000.0f, 1, false, 0.0f, 1.0f, 0x69c9eed13f96d76dull},
    {Saw05, 1, 22050.0f, 64, false, 0.2f, 0.8f, 0x3093f6f23f6d5edfull},
    // The lone jump of the resonance to full at a high cutoff (marked: guarded; the law would
    // ring up to millions within a period). The jump's first frame runs the new f with the
    // damping before, as the law does: that pair does not settle, but its frame kicks no band
    // the stages do not hold from their input (the switch's rule in
    // QLVYRClassic::switchStages). Back from 0xc20313c739254b7f and 0x292ac128bd01fae9 (that
    // frame run by the completed pair), the peaks the same (15.3 against 16.5 held, 96.6
    // against 96.6). The jump keeps the pair the stages run until the clock now, where it
    // lands (was 0x1ab101342bc1959e and 0xb49dcc896b6e7402, its reading completed at once
    // in the call that set it; the peaks the same to five places: 15.277 and 96.616).
    {Move, 2, 44100.0f, 1, false, 0.0f, 1.0f, 0x7f621fa8898278f1ull, true},
    {MoveAfterOnset, 2, 22050.0f, 7, true, 0.0f, 1.0f, 0x5194e5bb2e7328bcull, true},
};

TEST(ClassicAutomationPins, PlayerPacedAutomationPlaysAsPinned)
{
    const bool print = std::getenv("VYR2_PRINT_PINS") != nullptr;
    heldlevel::HeldCache cache;
    for (const Row& row : kRows) {
        const Played played = play(row, cache);
        const uint64_t got = played.hash;
        if (print)
            std::printf("    {%s, %d, %.1ff, %d, %s, %.1ff, %.1ff, 0x%016llxull},  // peak %.1f, held %.1f\n",
                        kCourseNames[row.course], row.index, row.rate, row.every, row.onsets ? "true" : "false", row.lo,
                        row.hi, (unsigned long long)got, played.peak, played.held);
        // A pin keeps no runaway: its peak stays within a few times the loudest held level.
        EXPECT_LE(played.peak, heldlevel::kFew * played.held)
            << kCourseNames[row.course] << " of value " << row.index << " at " << row.rate << " Hz in " << row.every
            << "-frame calls" << (row.onsets ? " over onsets" : "") << ": peak " << played.peak << " against "
            << played.held << " held";
        // A player's pace where the law is sound: the guards leave it bit for bit.
        if (!row.guarded) {
            EXPECT_EQ(play(row, cache, true).hash, row.hash)
                << "the law, " << kCourseNames[row.course] << " of value " << row.index << " at " << row.rate
                << " Hz in " << row.every << "-frame calls" << (row.onsets ? " over onsets" : "");
        }
        EXPECT_EQ(got, row.hash) << kCourseNames[row.course] << " of value " << row.index << " at " << row.rate
                                 << " Hz in " << row.every << "-frame calls" << (row.onsets ? " over onsets" : "");
    }
}

}  // namespace
