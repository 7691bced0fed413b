// The switch guards act where a switch can pump and nowhere else: a player's automation of
// the echo reverbs (ramps and slow sweeps of each value, set on every 1, 7 or 16 frames with
// one clock a control period; single moves, also right after an onset that follows silence,
// jumps every quarter second, ramps, sines and sawtooths at every rate in calls of 1 to 512
// frames) and the phaser's own sweep (steady values, an owner clocking
// each short call) play bit for bit what the unguarded law plays, pinned as hashes of every
// output sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "QLLib/guitar/QLPhaser2.h"
#include "QLLib/guitar/RevPelkarEco.h"
#include "QLLib/guitar/RevPelkarEcoShot.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace sweepstest {

constexpr double kPi = 3.14159265358979323846;

// A value's course over a run, as a function of the time in seconds.
struct Course {
    const char* name;
    std::function<float(double)> at;
};

const Course kCourses[] = {
    {"ramp up over 3 s", [](double t) { return (float)std::min(1.0, t / 3.0); }},
    {"ramp down over 3 s", [](double t) { return (float)std::max(0.0, 1.0 - t / 3.0); }},
    {"0.1 Hz", [](double t) { return (float)(0.5 + 0.5 * std::sin(2.0 * kPi * 0.1 * t)); }},
    {"0.5 Hz", [](double t) { return (float)(0.5 - 0.5 * std::cos(2.0 * kPi * 0.5 * t)); }},
};

// Runs `frames` of seeded stereo noise at half scale through fx, the value at `index`
// following `course` and set every `every` frames, one clock() at the start of each control
// period, calls cut where a value is set and where a period ends; the hash of the output.
// `peak` takes the loudest sample (and `visits` the values the course visits) when given.
uint64_t sweptHash(QLEffect& fx, int index, const Course& course, int every, int frames, float rate,
                   double* peak = nullptr, heldlevel::Visits* visits = nullptr)
{
    const std::vector<float> in = fxtest::noise(2 * (size_t)frames, 71);
    std::vector<float> l(in.begin(), in.begin() + frames), r(in.begin() + frames, in.end());
    for (float& x : l)
        x *= 0.5f;
    for (float& x : r)
        x *= 0.5f;
    uint64_t h = 1469598103934665603ull;
    for (int at = 0; at < frames;) {
        if (at % every == 0) {
            const float v = course.at(at / (double)rate);
            fx.setParameter((unsigned int)index, v);
            if (visits)
                visits->noteSwept({{index, v}});
        }
        if (at % 16 == 0)
            fx.clock();
        const int n = std::min({frames - at, every - at % every, 16 - at % 16});
        fx.blockprocess(&l[at], &r[at], n);
        h = pins::fnv(h, &l[at], n);
        h = pins::fnv(h, &r[at], n);
        if (peak)
            *peak = fxtest::peakOf(&l[at], n, fxtest::peakOf(&r[at], n, *peak));
        at += n;
    }
    return h;
}

struct Reverb {
    const char* name;
    std::function<QLEffect*(QLSystemInfo&)> make;
};

const Reverb kReverbs[] = {
    {"RevPelkarEco", [](QLSystemInfo& i) { return new RevPelkarEco(11, i, nullptr); }},
    {"RevPelkarEcoShot", [](QLSystemInfo& i) { return new RevPelkarEcoShot(12, i, nullptr); }},
};

// Each value swept alone from the other values' defaults, and "Reflectivity" also with the
// shortest "Reverb Time", where its low end closes lanes (their damping reaches 1) and a
// sweep reaches them and leaves; "Reverb Time" with the lowest "Reflectivity", the same.
// The rows whose sweeps reach the closed lanes (ramps down and 0.5 Hz of those two) were
// renewed when a closed lane let its state fade instead of holding it for good; the first
// reverb's ramp of "Reflectivity" down into the closed lanes again when a switch of the
// damping had to be paid for by what the lanes lost: near the closed corner the pole's step
// on every frame asks more than those lanes earn. Those rows and the ramps up of "Reverb
// Time" with the lowest "Reflectivity" were renewed again when no lane's pole may ring
// longer than the room: the sweeps pass the lanes just below closing, whose poles rang at
// half the sample rate for thousands of decay times.
struct Sweep {
    int index;
    int otherIndex;  // -1: none
    float other;
};
const Sweep kSweeps[] = {{0, -1, 0.0f}, {1, -1, 0.0f}, {2, -1, 0.0f}, {2, 1, 0.0f}, {1, 2, 0.0f}};

// One hash over the runs set every 1, 7 and 16 frames, per reverb, sweep and course.
const uint64_t kReverbPins[2][5][4] = {
    {
        {0xd889f60f25612eafull, 0xff3bad3a88ae0de8ull, 0x7b13e4c40835e200ull, 0x9c450d77e0d18969ull},
        {0x601754ebddcec2f6ull, 0x8d45e004638f3e83ull, 0x89c25d83b6e72cf2ull, 0x4ea4e0ba6f71808cull},
        {0xd98d9f42c754f701ull, 0xa5ed116705cbea0dull, 0x546cc39cbab24199ull, 0x0bd32d9764a8f4a6ull},
        {0x795be4fac9e968e0ull, 0x32068afc7c078066ull, 0xc5e43fb7f202d67bull, 0xfb62481fc55ed185ull},
        {0xd4d9adb4a339fef6ull, 0x2cf107c0d68416c5ull, 0x44f87a5376d3566eull, 0x0d7b077e2afd08feull},
    },
    {
        {0xb643bf2928d39768ull, 0xc68c5cd07d1b2101ull, 0x6d571c334c0283aeull, 0xe93287043a78bc04ull},
        {0xcff0fde10c0e7b68ull, 0x277c209b1bdbbd12ull, 0x0c9cbb1ec05131d1ull, 0xa3d9d1e47f734c5full},
        {0x06fc6e771eadae60ull, 0xc690e6ee570355ffull, 0xef03f91af2af6193ull, 0xdfba3d8f01f2b707ull},
        {0xb618c96c65c71f26ull, 0xbb90dc9877754b82ull, 0xd307fde442309328ull, 0xf3ce54420073060dull},
        {0x54f48f4553761967ull, 0xd20da5f3f8562ce4ull, 0xed943231748f37efull, 0x8ace287b5a5d13abull},
    },
};

// A fresh reverb at 44.1 kHz as the sweeps play it: mix 0.8, the sweep's other value set.
std::unique_ptr<QLEffect> sweptReverb(fxtest::TimeBase& tb, int v, int s)
{
    std::unique_ptr<QLEffect> fx(kReverbs[v].make(tb.info));
    fx->update(false);
    EXPECT_TRUE(fx->prepare());
    fx->setdrywet(0.8f);
    if (kSweeps[s].otherIndex >= 0)
        fx->setParameter((unsigned int)kSweeps[s].otherIndex, kSweeps[s].other);
    return fx;
}

// Each run also stays within a few times the loudest of the values it passes, held (two
// seconds each).
TEST(GuitarSweeps, EchoReverbSweepsPlayTheUnguardedLaw)
{
    const int frames = 44100 * 3;
    heldlevel::Cache cache;
    for (int v = 0; v < 2; ++v)
        for (int s = 0; s < 5; ++s)
            for (int c = 0; c < 4; ++c) {
#if defined(__SANITIZE_ADDRESS__)
                if (v != 0 || c != 3)
                    continue;  // the sanitized build plays the first reverb's 0.5 Hz sweeps
#endif
                uint64_t h = 1469598103934665603ull;
                double peak = 0.0;
                heldlevel::Visits visits;
                for (int every : {1, 7, 16}) {
                    fxtest::TimeBase tb(44100.0f);
                    std::unique_ptr<QLEffect> fx = sweptReverb(tb, v, s);
                    if (!fx)
                        return;
                    const uint64_t run =
                        sweptHash(*fx, kSweeps[s].index, kCourses[c], every, frames, 44100.0f, &peak, &visits);
                    h = (h ^ run) * 1099511628211ull;
                }
                EXPECT_EQ(kReverbPins[v][s][c], h) << kReverbs[v].name << " value " << kSweeps[s].index << " "
                                                   << kCourses[c].name;
                const std::string name = std::string(kReverbs[v].name) + " value " +
                                         std::to_string(kSweeps[s].index) + " " + kCourses[c].name;
                heldlevel::expectWithinHeld(
                    peak, visits,
                    [&](const heldlevel::Set& set) {
                        fxtest::TimeBase tb(44100.0f);
                        std::unique_ptr<QLEffect> fx = sweptReverb(tb, v, s);
                        const float value = set[0].second;
                        const Course held{"held", [value](double) { return value; }};
                        double p = 0.0;
                        sweptHash(*fx, kSweeps[s].index, held, 16, 2 * 44100, 44100.0f, &p);
                        return p;
                    },
                    name, cache, std::to_string(v) + " " + std::to_string(s));
            }
}

// A player's automation of "Room Size", "Reverb Time" or "Reflectivity": its course over a
// run (t in seconds), and whether the input starts after half a second of silence.
struct PlayerCourse {
    const char* name;
    float (*at)(double t);
    bool onset;
};

const PlayerCourse kPlayerCourses[] = {
    {"one move at 0.7 s", [](double t) { return t < 0.7 ? 0.6f : 0.2f; }, false},
    {"one move 30 ms after an onset", [](double t) { return t < 0.53 ? 0.6f : 0.2f; }, true},
    {"jumps every 0.25 s", [](double t) { return (int)(t / 0.25) % 2 ? 0.9f : 0.3f; }, true},
    {"ramp down over 2 s", [](double t) { return (float)std::max(0.0, 1.0 - t / 2.0); }, false},
    {"3 Hz sine", [](double t) { return (float)(0.5 + 0.45 * std::sin(2.0 * kPi * 3.0 * t)); }, false},
    {"0.5 Hz sawtooth", [](double t) { return (float)std::fmod(0.5 * t, 1.0); }, false},
};

// 2.5 s of half-scale noise at `rate` in calls of `length` frames, the value set before each
// call, one clock() a control period (calls of 16 frames or more: one each); the output's hash.
// `peak` and `visits` take the loudest sample and the values visited; `held` plays that value
// throughout, for two seconds.
uint64_t playedHash(QLEffect& fx, int index, const PlayerCourse& course, int length, float rate,
                    double* peak = nullptr, heldlevel::Visits* visits = nullptr, const float* held = nullptr)
{
    const int frames = (int)((held ? 2.0 : 2.5) * rate);
    std::vector<float> l = fxtest::noise((size_t)frames, 0x9a11u), r = fxtest::noise((size_t)frames, 0x9a12u);
    const int silent = course.onset ? (int)(0.5 * rate) : 0;
    for (int i = 0; i < frames; ++i) {
        l[(size_t)i] *= i < silent ? 0.0f : 0.5f;
        r[(size_t)i] *= i < silent ? 0.0f : 0.5f;
    }
    uint64_t h = 1469598103934665603ull;
    for (int at = 0; at < frames;) {
        const int n = std::min({length, frames - at, length < 16 ? 16 - at % 16 : length});
        const float v = held ? *held : course.at(at / (double)rate);
        fx.setParameter((unsigned int)index, v);
        if (visits)
            visits->noteSwept({{index, v}});
        if (length >= 16 || at % 16 == 0)
            fx.clock();
        fx.blockprocess(&l[(size_t)at], &r[(size_t)at], n);
        h = pins::fnv(h, &l[(size_t)at], n);
        h = pins::fnv(h, &r[(size_t)at], n);
        if (peak)
            *peak = fxtest::peakOf(&l[(size_t)at], n, fxtest::peakOf(&r[(size_t)at], n, *peak));
        at += n;
    }
    return h;
}

// One hash per reverb, value and course over the four rates and the five call lengths; each
// rate's runs also stay within a few times the loudest of the values they visit, held.
uint64_t playerPin(int reverb, int index, const PlayerCourse& course, heldlevel::Cache& cache)
{
    uint64_t h = 1469598103934665603ull;
    const auto play = [&](float rate, int length, double* peak, heldlevel::Visits* visits, const float* held) {
        fxtest::TimeBase tb(rate);
        std::unique_ptr<QLEffect> fx(kReverbs[reverb].make(tb.info));
        fx->update(false);
        if (!fx->prepare())
            return (uint64_t)0;
        fx->setdrywet(0.8f);
        return playedHash(*fx, index, course, length, rate, peak, visits, held);
    };
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        double peak = 0.0;
        heldlevel::Visits visits;
        for (int length : {1, 7, 16, 64, 512})
            h = (h ^ play(rate, length, &peak, &visits, nullptr)) * 1099511628211ull;
        heldlevel::expectWithinHeld(
            peak, visits,
            [&](const heldlevel::Set& set) {
                double p = 0.0;
                play(rate, 16, &p, nullptr, &set[0].second);
                return p;
            },
            std::string(kReverbs[reverb].name) + " value " + std::to_string(index) + " " + course.name + " at " +
                std::to_string(rate),
            cache, std::to_string(reverb) + " " + std::to_string(rate) + (course.onset ? " onset" : ""));
    }
    return h;
}

// Hashes of 45c8670's unguarded reverbs, per reverb, value (0 Room Size, 1 Reverb Time,
// 2 Reflectivity) and course.
const uint64_t kPlayerPins[2][3][6] = {
    {
        {0xe2a1bfe90cc9650bull, 0x0048bebcfd4c353dull, 0xeae262923f07176full,
         0x25c57c8a04fadf25ull, 0x94e24ae71f5aca2aull, 0x35e56f9a4982c708ull},
        {0x3c02f7e69943494bull, 0x952dcfc692642d5bull, 0x513a1a0a808315e3ull,
         0xc2b5cc2d31525d48ull, 0x14c79993014cb343ull, 0xe39ac727c9a3afbaull},
        {0xe69e8588c11299dbull, 0xd7fc82fc21c9e1cdull, 0xdd458a5a1237c8c6ull,
         0x8de86d66e4f32b4aull, 0x8e1782f735c6f933ull, 0x453a98cda849024eull},
    },
    {
        {0xdde2b469300deba2ull, 0xda2f06d27b850379ull, 0x7bf714e55a336152ull,
         0x89e42adbd42d6cddull, 0x19d5136488173edcull, 0x3744fa4ce48a95afull},
        {0x471ead7477f3f896ull, 0x298420f09681f303ull, 0xa8055552a42c455bull,
         0x8c43f4418788273aull, 0xa6f43ac5f46bb4e2ull, 0x7d6531e74b20a23full},
        {0x752f82444862c65bull, 0xdd732044b8d030edull, 0x52a8dd1c2b59ae97ull,
         0x013b80fa8aa71d83ull, 0x24a3e5d27194d5f0ull, 0xa13472b71ea6e98eull},
    },
};

TEST(GuitarSweeps, EchoReverbPlayersAutomationPlaysTheUnguardedLaw)
{
    heldlevel::Cache cache;
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 6; ++c) {
#if defined(__SANITIZE_ADDRESS__)
                if (v != 0 || c != 5)
                    continue;  // the sanitized build plays the first reverb's sawtooths
#endif
                EXPECT_EQ(kPlayerPins[v][i][c], playerPin(v, i, kPlayerCourses[c], cache))
                    << kReverbs[v].name << " value " << i << " " << kPlayerCourses[c].name;
            }
}

// Steady values of the phaser, all wet (it is silent until a mix is set), its LFO moving on
// every clock of an owner that clocks each 1- or 7-frame call (at the top rate and depth the
// sections move about a semitone a clock at 22.05 kHz), at every rate: one hash over both
// call lengths per row.
struct PhaserRow {
    float rate;
    float values[3];
    uint64_t hash;
};
const PhaserRow kPhaserPins[] = {
    {22050.0f, {0.6299f, 0.4499f, 0.49f}, 0x5daae8167f14812bull},
    {22050.0f, {1.0f, 1.0f, 1.0f}, 0xc87eac329cf12e73ull},
    {44100.0f, {0.6299f, 0.4499f, 0.49f}, 0xff37b0d246c43553ull},
    {44100.0f, {1.0f, 0.0f, 1.0f}, 0x16e34de6e8f62dafull},
    {48000.0f, {0.75f, 0.5f, 1.0f}, 0xf13d8578d6cd8a5full},
    {96000.0f, {1.0f, 1.0f, 1.0f}, 0x8a1b76737ec470cbull},
};

TEST(GuitarSweeps, PhaserClockedEachShortCallPlaysItsLaw)
{
    const double seconds = 1.5;
    const heldlevel::Maker make = [](QLSystemInfo& info) {
        QLEffect* fx = new QLPhaser2(1, info, nullptr);
        fx->update(false);
        return fx;
    };
    const float mix = 1.0f;
    for (const PhaserRow& row : kPhaserPins) {
        const int frames = (int)(row.rate * seconds);
        uint64_t h = 1469598103934665603ull;
        double peak = 0.0;
        for (int length : {1, 7}) {
            fxtest::TimeBase tb(row.rate);
            QLPhaser2 fx(1, tb.info, nullptr);
            fx.update(false);
            ASSERT_TRUE(fx.prepare());
            for (unsigned int i = 0; i < 3; ++i)
                fx.setParameter(i, row.values[i]);
            fx.setdrywet(mix);
            std::vector<float> l = fxtest::noise((size_t)frames, 5), r = fxtest::noise((size_t)frames, 6);
            for (int at = 0; at < frames; at += length) {
                const int n = std::min(length, frames - at);
                fx.clock();
                fx.blockprocess(&l[at], &r[at], n);
            }
            h = pins::fnv(h, l.data(), frames);
            h = pins::fnv(h, r.data(), frames);
            peak = std::max(peak, fxtest::peakOf(l, r));
        }
        EXPECT_EQ(row.hash, h) << row.rate << " Hz, values " << row.values[0] << " " << row.values[1] << " "
                               << row.values[2];
        // Judged before its bits are law: within a few times the same values played over the
        // same input with one clock a 16-frame period.
        const heldlevel::Set set = {{0, row.values[0]}, {1, row.values[1]}, {2, row.values[2]}, {-1, mix}};
        const double held =
            heldlevel::heldLevelOf(make, row.rate, set, fxtest::noise((size_t)frames, 5), fxtest::noise((size_t)frames, 6));
        EXPECT_LE(peak, heldlevel::kFew * held) << row.rate << " Hz, values " << row.values[0] << " " << row.values[1]
                                                << " " << row.values[2] << ": peak " << peak << ", held " << held;
    }
}

}  // namespace sweepstest
