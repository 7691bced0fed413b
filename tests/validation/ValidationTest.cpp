// The VYR2 bundle held to what command-line plug-in validators check, driven only through
// the stand-in host's library: opening cold and warm, noise at every rate and block size,
// random automation in 32-sample sub-blocks, parameter fuzzing, state round trips, the 128
// programs, MIDI streams, many instances at once, and no allocation or lock on the render
// thread. Each check runs for the stereo and the mono insert.
#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/validation/RealtimeCounters.h"
#include "tests/validation/ValidationSupport.h"

namespace validation {
namespace {

constexpr long kFirstParameterControl = 2;
constexpr long kLastControl = 87;

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Expects no heap call and no mutex lock on a render thread between construction and
// check(); with allowed set, reports them without failing.
class RealtimeRules {
public:
    RealtimeRules() : start(rtcheck::counts()) {}
    std::string check(bool allowed = false) const
    {
        if (!rtcheck::available())
            return "render-thread counting skipped (sanitizer build)";
        const rtcheck::Counts now = rtcheck::counts();
        const long allocations = now.allocations - start.allocations;
        const long locks = now.locks - start.locks;
        const std::string stacks = (allocations || locks) ? realtimeEvents(start.records) : "";
        if (!allowed) {
            EXPECT_EQ(allocations, 0) << stacks;
            EXPECT_EQ(locks, 0) << stacks;
        }
        if (!stacks.empty()) {
            std::istringstream lines(stacks);
            std::string line;
            int shown = 0;
            while (std::getline(lines, line) && shown++ < 40)
                reportNote(line);
        }
        return fmt("%ld heap calls and %ld mutex locks on render threads%s", allocations, locks,
                   allowed && (allocations || locks) ? " (allowed here)" : "");
    }

private:
    rtcheck::Counts start;
};

class Validation : public ::testing::TestWithParam<OSType> {
protected:
    OSType type() const { return GetParam(); }
    std::string name(const char* check) const { return std::string(check) + " (" + typeName(type()) + ")"; }
    // Seconds of audio per run: short in the test command, long in full mode.
    static double seconds(double fast, double full) { return fullMode() ? full : fast; }
};

// Renders `total` frames in blocks of `block`: noise for the first half, silence for the rest,
// so that filter and reverb tails decay (where subnormals would appear).
OutputStats renderNoiseThenSilence(Player& p, long total, long block)
{
    OutputStats stats;
    for (long at = 0; at < total; at += block) {
        const long n = std::min(block, total - at);
        EXPECT_TRUE(p.render(n, at < total / 2 ? 0.5f : 0.0f, &stats));
    }
    return stats;
}

TEST_P(Validation, OpensAndClosesColdAndWarm)
{
    testsupport::TempDir home;
    std::vector<double> coldOpen, coldClose, warmOpen, warmClose;
    for (int i = 0; i < 10; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto host = std::make_unique<RTASHost>();
        std::string error;
        ASSERT_TRUE(host->load(VYR2_BUNDLE_PATH, &error)) << error;
        auto fx = host->createInstance(type(), &error);
        ASSERT_TRUE(fx) << error;
        coldOpen.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        fx.reset();
        host.reset();  // the last owner: the bundle is unloaded
        coldClose.push_back(msSince(t0));
    }
    // Whether the system really unmapped the bundle decides what "cold" measured.
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    const bool stillMapped = mapped.find(VYR2_BUNDLE_PATH) != std::string::npos;
    RTASHost host;
    std::string error;
    ASSERT_TRUE(host.load(VYR2_BUNDLE_PATH, &error)) << error;
    for (int i = 0; i < 10; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto fx = host.createInstance(type(), &error);
        ASSERT_TRUE(fx) << error;
        warmOpen.push_back(msSince(t0));
        t0 = std::chrono::steady_clock::now();
        fx.reset();
        warmClose.push_back(msSince(t0));
    }
    auto list = [](const std::vector<double>& v) {
        std::string s;
        for (double x : v)
            s += fmt(" %.1f", x);
        return s;
    };
    reportCheck(name("open and close"), "10 cold (bundle loaded and unloaded each time) and 10 warm", !HasFailure());
    reportNote(std::string("cold open ms (bundle ") + (stillMapped ? "stays mapped after dlclose" : "unmapped after each close") +
               "):" + list(coldOpen));
    reportNote("cold close ms:" + list(coldClose));
    reportNote("warm open ms:" + list(warmOpen));
    reportNote("warm close ms:" + list(warmClose));
}

TEST_P(Validation, NoiseAtEveryRateAndBlockSize)
{
    BundleHost bundle;
    ASSERT_TRUE(bundle.loaded()) << bundle.loadError();
    RealtimeRules rules;
    // Fast settings pair the rates and the block sizes so that each appears at least once
    // (shifted between the stereo and the mono insert); full settings run every pair.
    std::vector<std::pair<long, long>> runs;
    const int shift = type() == kStereo ? 0 : 3;
    if (fullMode()) {
        for (long r : kRates)
            for (long b : kBlocks)
                runs.emplace_back(r, b);
    } else {
        for (int i = 0; i < 7; ++i)
            runs.emplace_back(kRates[(i + shift) % 6], kBlocks[i]);
    }
    OutputStats all;
    for (const auto& [rate, block] : runs) {
        Player p(bundle.make(type(), rate), static_cast<uint32_t>(rate + block));
        const OutputStats s = renderNoiseThenSilence(p, static_cast<long>(rate * seconds(0.3, 2.0)), block);
        EXPECT_TRUE(s.clean()) << rate << " Hz, blocks of " << block << ": " << s.text();
        EXPECT_GT(s.peak, 0.0f) << rate << " Hz, blocks of " << block;
        all.add(s);
    }
    const std::string rt = rules.check();
    reportCheck(name("noise at rates and block sizes"),
                fmt("%zu rate x block runs, noise then silence, %.1f s each; ", runs.size(), seconds(0.3, 2.0)) +
                    all.text() + "; " + rt,
                !HasFailure());
}

TEST_P(Validation, RandomAutomationIn32SampleSubBlocks)
{
    BundleHost bundle;
    ASSERT_TRUE(bundle.loaded()) << bundle.loadError();
    RealtimeRules rules;
    OutputStats all;
    long changes = 0;
    for (long rate : kRates) {
        Player p(bundle.make(type(), rate), static_cast<uint32_t>(rate));
        Random rnd(static_cast<uint32_t>(rate) * 7u + type());
        RTASTransportState transport;
        transport.playing = true;
        OutputStats s;
        const long total = static_cast<long>(rate * seconds(0.5, 4.0));
        for (long at = 0; at < total; at += 32) {
            const int count = rnd.below(11);
            for (int k = 0; k < count; ++k) {
                const long control = kFirstParameterControl + rnd.below(kLastControl - kFirstParameterControl + 1);
                EXPECT_TRUE(p.fx().setControl(control, rnd.controlValue()));
                ++changes;
            }
            transport.sampleLocation = at;
            bundle.host().setTransport(transport);
            ASSERT_TRUE(p.render(32, 0.5f, &s));
        }
        EXPECT_TRUE(s.clean()) << rate << " Hz: " << s.text();
        all.add(s);
    }
    const std::string rt = rules.check();
    reportCheck(name("random automation"),
                fmt("every rate, %.1f s each, 0-10 random controls before every 32-sample block "
                    "(%ld changes), transport playing; ",
                    seconds(0.5, 4.0), changes) +
                    all.text() + "; " + rt,
                !HasFailure());
}

TEST_P(Validation, ParameterFuzzing)
{
    BundleHost bundle;
    ASSERT_TRUE(bundle.loaded()) << bundle.loadError();
    RealtimeRules rules;
    Player p(bundle.make(type(), 44100), 99u);
    Random rnd(1234u + type());
    // Host control values: the ends of the range (parameter 0 and 1), values just inside it
    // (about 1e-6 from either end), values outside the host's 32-bit range (the library
    // clamps them), the middle, and random values.
    const long fixed[] = {INT_MIN,           INT_MAX,          INT_MIN + 4295L,  INT_MAX - 4295L,
                          (long)INT_MIN - 1, (long)INT_MAX + 1, LONG_MIN,         LONG_MAX,
                          0};
    OutputStats s;
    long sets = 0;
    const int randoms = fullMode() ? 20 : 3;
    for (long control = 1; control <= kLastControl; ++control) {
        std::vector<long> values(std::begin(fixed), std::end(fixed));
        for (int r = 0; r < randoms; ++r)
            values.push_back(rnd.controlValue());
        for (long v : values) {
            EXPECT_TRUE(p.fx().setControl(control, v)) << control << " = " << v;
            ++sets;
            ASSERT_TRUE(p.render(64, 0.5f, &s));
        }
        if (control == 1)
            p.fx().setControl(1, 0);  // bypass off again, so the rest is processed
    }
    // Every parameter at once at either end, and at random.
    for (int round = 0; round < 2 + randoms; ++round) {
        for (long control = kFirstParameterControl; control <= kLastControl; ++control)
            p.fx().setControl(control, round == 0 ? INT_MIN : round == 1 ? INT_MAX : rnd.controlValue());
        for (int b = 0; b < 20; ++b)
            ASSERT_TRUE(p.render(256, 0.5f, &s));
        for (int b = 0; b < 20; ++b)
            ASSERT_TRUE(p.render(256, 0.0f, &s));
    }
    EXPECT_TRUE(s.clean()) << s.text();
    const std::string rt = rules.check();
    reportCheck(name("parameter fuzzing"),
                fmt("controls 1-87 at both ends, 1e-6 inside, beyond the 32-bit range, middle and %d random "
                    "(%ld sets, 64 frames of noise after each), then all controls at 0, at 1 and %d times "
                    "at random; ",
                    randoms, sets, randoms) +
                    s.text() + "; " + rt,
                !HasFailure());
}

// Where two saved records part: "" when they are the same, else the size or the first
// differing 32-bit word of the payload.
// Parameters paired with a second knob through a quantising forward ("WBL_Phase" and its
// knob to two decimals, the envelope's times to three) settle a step or two below the value
// they were given, or keep it, depending on the guards' history (0.4997 becomes 0.49 on its
// way to the knob, which sends back 0.48); the engine uses the settled quantised value. With
// allowQuantised, two values in 0..1 within two such steps count as equal.
bool sameQuantised(float x, float y)
{
    return x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f && std::fabs(x - y) <= 0.02f;
}

std::string firstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                            bool allowQuantised = false)
{
    if (a.size() != b.size())
        return fmt("sizes %zu and %zu", a.size(), b.size());
    for (size_t i = 0; i < a.size(); i += 4) {
        if (std::memcmp(&a[i], &b[i], std::min<size_t>(4, a.size() - i)) != 0) {
            int32_t x = 0, y = 0;
            std::memcpy(&x, &a[i], std::min<size_t>(4, a.size() - i));
            std::memcpy(&y, &b[i], std::min<size_t>(4, b.size() - i));
            float fx, fy;
            std::memcpy(&fx, &x, 4);
            std::memcpy(&fy, &y, 4);
            if (allowQuantised && i >= 56 && sameQuantised(fx, fy))
                continue;
            return fmt("payload word %zu: %d (%g) against %d (%g)", i < 56 ? 0 : (i - 56) / 4, x,
                       static_cast<double>(fx), y, static_cast<double>(fy));
        }
    }
    return "";
}

TEST_P(Validation, StateSavedRandomisedAndRestored)
{
    BundleHost bundle;
    ASSERT_TRUE(bundle.loaded()) << bundle.loadError();
    Random rnd(77u + type());
    const int rounds = fullMode() ? 20 : 4;
    for (int round = 0; round < rounds; ++round) {
        Player p(bundle.make(type(), 44100), 5u);
        // A state that is not the default one: random values, some audio.
        for (long control = kFirstParameterControl; control <= kLastControl; ++control)
            p.fx().setControl(control, rnd.controlValue());
        for (int b = 0; b < 8; ++b)
            ASSERT_TRUE(p.render(512, 0.5f, nullptr));
        const std::vector<unsigned char> first = bundle.save(p.fx());
        ASSERT_GT(first.size(), 56u);
        const std::vector<unsigned char> again = bundle.save(p.fx());
        EXPECT_EQ(firstDifference(again, first), "") << "two saves in a row differ";

        for (long control = kFirstParameterControl; control <= kLastControl; ++control)
            p.fx().setControl(control, rnd.controlValue());
        ASSERT_TRUE(p.render(512, 0.5f, nullptr));
        EXPECT_NE(bundle.save(p.fx()), first) << "randomising every parameter left the state as it was";

        std::string error;
        ASSERT_TRUE(p.fx().restoreChunk(kState, first, &error)) << error;
        // Saved before any audio: while it plays, the sequencer rewrites its steps whenever its
        // random trigger rises (a momentary switch no state stores, or one that the envelope,
        // the LFO or the wobble drive through their amounts).
        const std::vector<unsigned char> restored = bundle.save(p.fx());
        EXPECT_EQ(firstDifference(restored, first, true), "") << "the parameters did not come back";
        ASSERT_TRUE(p.render(512, 0.5f, nullptr));

        // A fresh instance restored from the record saves the same record.
        Player q(bundle.make(type(), 44100), 5u);
        ASSERT_TRUE(q.fx().restoreChunk(kState, first, &error)) << error;
        EXPECT_EQ(firstDifference(bundle.save(q.fx()), first), "")
            << "a fresh instance restored from the state saves another one";
    }
    reportCheck(name("state"),
                fmt("%d rounds: random state saved twice, every parameter randomised, restored, saved again; "
                    "also restored into a fresh instance",
                    rounds),
                !HasFailure());
}

// Finds the text of a chunk string (length word, bytes) in a saved record.
bool holdsName(const std::vector<unsigned char>& record, const std::string& text)
{
    return std::search(record.begin(), record.end(), text.begin(), text.end()) != record.end();
}

// The host reaches the plug-in's programs through MIDI program changes (the library has no
// program call of its own): program n loads the n-th preset of the bank "Midi Programs",
// once the user has switched off the setting "ignorePrgChange".
TEST_P(Validation, EveryProgramSelectedWhileAudioRuns)
{
    BundleHost bundle;
    ASSERT_TRUE(bundle.loaded()) << bundle.loadError();
    // A first instance writes the preferences of a first use; the user then lets program
    // changes through, as the editor's settings switch does.
    std::string presetFolder;
    std::vector<std::vector<unsigned char>> presets;
    {
        auto fx = bundle.make(type(), 44100);
        ASSERT_TRUE(fx);
        const long cutoff = fx->findControl("Cutoff");
        ASSERT_GE(cutoff, kFirstParameterControl);
        for (int n = 0; n < 128; ++n) {
            fx->setControl(cutoff, INT_MIN + static_cast<long>(n) * 33554432L);
            presets.push_back(bundle.save(*fx));
        }
    }
    std::string prefsPath, prefsText;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({"grep", "-rl", "^ignorePrgChange=", bundle.home()}, &out), 0);
    prefsPath = out.substr(0, out.find('\n'));
    {
        std::ifstream in(prefsPath);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("ignorePrgChange=", 0) == 0)
                line = "ignorePrgChange=0";
            if (line.rfind("presetpath0=", 0) == 0)
                presetFolder = line.substr(12);
            prefsText += line + "\n";
        }
    }
    ASSERT_FALSE(presetFolder.empty()) << prefsText;
    testsupport::writeFile(prefsPath, prefsText);
    const std::string bank = presetFolder + (presetFolder.back() == '/' ? "" : "/") + "Midi Programs";
    testsupport::makeDirs(bank);
    for (int n = 0; n < 128; ++n) {
        // A preset file is the plug-in state as the project chunk carries it, without the
        // host's 56-byte header.
        std::vector<unsigned char> file(presets[static_cast<size_t>(n)].begin() + 56,
                                        presets[static_cast<size_t>(n)].end());
        testsupport::writeFile(bank + fmt("/P%03d.vyr", n), file);
    }

    RealtimeRules rules;
    Player p(bundle.make(type(), 44100), 3u);
    std::atomic<bool> stop{false};
    std::atomic<long> started{0}, lastAudible{-1};
    OutputStats stats;
    std::thread audio([&] {
        while (!stop.load()) {
            const long index = started.fetch_add(1);
            OutputStats block;
            EXPECT_TRUE(p.render(128, 0.5f, &block));
            if (block.peak > 0.0f)
                lastAudible.store(index);
            stats.add(block);
        }
    });

    std::vector<int> order(128);
    for (int n = 0; n < 128; ++n)
        order[static_cast<size_t>(n)] = n;
    Random rnd(31u + type());
    for (int n = 127; n > 0; --n)
        std::swap(order[static_cast<size_t>(n)], order[static_cast<size_t>(rnd.below(n + 1))]);
    int selected = 0;
    double slowest = 0.0;
    for (int program : order) {
        const unsigned char message[2] = {static_cast<unsigned char>(0xC0 | rnd.below(16)),
                                          static_cast<unsigned char>(program)};
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(p.fx().deliverMIDI(message, 2), 1);
        // Every block from this one on starts after the message arrived: the change has
        // been handed over by the time it runs.
        const long handOver = started.load();
        // The worker silences every block while it loads: an audible block after the one
        // that handed the change over means the program is in place.
        while (lastAudible.load() < handOver && msSince(t0) < 10000.0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        slowest = std::max(slowest, msSince(t0));
        if (lastAudible.load() < handOver) {
            ADD_FAILURE() << "program " << program << " never finished loading";
            break;
        }
        const std::vector<unsigned char> state = bundle.save(p.fx());
        if (holdsName(state, fmt("P%03d", program)))
            ++selected;
        else
            ADD_FAILURE() << "program " << program << " was not selected";
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(selected, 128);
    EXPECT_TRUE(stats.clean()) << stats.text();
    // Starting the worker on the render thread is how program changes are served.
    const std::string rt = rules.check(true);
    reportCheck(name("programs"),
                fmt("128 presets in \"Midi Programs\", program changes in random order on random channels "
                    "while a second thread renders 128-frame blocks: %d selected (state names the program), "
                    "slowest %.1f ms; ",
                    selected, slowest) +
                    stats.text() + "; " + rt,
                !HasFailure());
}

// A random MIDI message: mostly what the plug-in takes, with data bytes that sometimes
// have the high bit set, short messages, and statuses it ignores.
int randomMessage(Random& rnd, unsigned char* m)
{
    static const unsigned char statuses[] = {0x80, 0x90, 0x90, 0xB0, 0xB0, 0xC0, 0xD0, 0xE0, 0xA0};
    const int pick = rnd.below(20);
    if (pick == 0) {
        m[0] = static_cast<unsigned char>(0xF0 + rnd.below(16));  // system messages
    } else {
        m[0] = static_cast<unsigned char>(statuses[rnd.below(9)] | rnd.below(16));
    }
    for (int i = 1; i < 3; ++i) {
        m[i] = static_cast<unsigned char>(rnd.below(128));
        if (rnd.below(8) == 0)
            m[i] |= 0x80;  // a status byte where data is expected
    }
    if (m[0] >= 0xB0 && m[0] <= 0xBF && rnd.below(6) == 0)
        m[1] = static_cast<unsigned char>(rnd.below(3) == 0 ? 123 : 64);  // all notes off, sustain
    return 1 + (rnd.below(10) == 0 ? rnd.below(2) : 2);
}

TEST_P(Validation, RandomMidiWhileAudioRuns)
{
    BundleHost bundle;
    ASSERT_TRUE(bundle.loaded()) << bundle.loadError();
    RealtimeRules rules;
    Player p(bundle.make(type(), 48000), 11u);
    std::atomic<bool> stop{false};
    OutputStats stats;
    const long blocks = static_cast<long>(48000 * seconds(1.0, 10.0) / 256);
    std::atomic<long> rendered{0};
    std::thread audio([&] {
        for (long b = 0; b < blocks; ++b) {
            EXPECT_TRUE(p.render(256, b % 200 < 150 ? 0.5f : 0.0f, &stats));
            rendered.store(b + 1);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        stop.store(true);
    });
    Random rnd(4242u + type());
    long sent = 0, bursts = 0;
    while (!stop.load()) {
        unsigned char m[3];
        // Now and then a burst of more messages than one block takes.
        const int count = rnd.below(50) == 0 ? 300 : 1 + rnd.below(8);
        bursts += count == 300;
        for (int i = 0; i < count; ++i) {
            const int length = randomMessage(rnd, m);
            p.fx().deliverMIDI(m, length);
            ++sent;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(150));
    }
    audio.join();
    EXPECT_TRUE(stats.clean()) << stats.text();
    const std::string rt = rules.check();
    reportCheck(name("MIDI"),
                fmt("%ld random note, controller (sustain, all notes off), pitch-bend, pressure, program-change, "
                    "poly-pressure and system messages, 1-3 bytes, data bytes with the high bit set, "
                    "%ld bursts of 300, while %ld blocks of 256 render on another thread; ",
                    sent, bursts, blocks) +
                    stats.text() + "; " + rt,
                !HasFailure());
}

// A hash of every output sample, bit for bit.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void add(const float* s, long n)
    {
        for (long i = 0; i < n; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &s[i], 4);
            h = (h ^ bits) * 1099511628211ull;
        }
    }
};

TEST_P(Validation, ManyInstancesOnThreadsOfTheirOwn)
{
    BundleHost bundle;
    ASSERT_TRUE(bundle.loaded()) << bundle.loadError();
    RealtimeRules rules;
    const long blocks = static_cast<long>(44100 * seconds(0.3, 3.0) / 512);
    std::string tried;
    for (int count : {2, 16}) {
        // Together: each instance on its own thread, its own signal.
        std::vector<std::unique_ptr<Player>> players;
        for (int i = 0; i < count; ++i)
            players.push_back(std::make_unique<Player>(bundle.make(type(), 44100), 1000u + static_cast<uint32_t>(i)));
        std::vector<Digest> together(static_cast<size_t>(count));
        std::vector<OutputStats> stats(static_cast<size_t>(count));
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                Player& p = *players[static_cast<size_t>(i)];
                for (long b = 0; b < blocks; ++b) {
                    EXPECT_TRUE(p.render(512, 0.5f, &stats[static_cast<size_t>(i)]));
                    for (int c = 0; c < p.channels(); ++c)
                        together[static_cast<size_t>(i)].add(p.output(c), 512);
                }
            });
        for (auto& t : threads)
            t.join();
        players.clear();
        // Alone, one after the other in fresh instances: the same samples.
        for (int i = 0; i < count; ++i) {
            Player p(bundle.make(type(), 44100), 1000u + static_cast<uint32_t>(i));
            Digest alone;
            for (long b = 0; b < blocks; ++b) {
                ASSERT_TRUE(p.render(512, 0.5f, nullptr));
                for (int c = 0; c < p.channels(); ++c)
                    alone.add(p.output(c), 512);
            }
            EXPECT_EQ(alone.h, together[static_cast<size_t>(i)].h) << count << " instances, instance " << i;
            EXPECT_TRUE(stats[static_cast<size_t>(i)].clean()) << stats[static_cast<size_t>(i)].text();
        }

        // Together again, with the host automating them and sending MIDI from its own thread.
        for (int i = 0; i < count; ++i)
            players.push_back(std::make_unique<Player>(bundle.make(type(), 44100), 2000u + static_cast<uint32_t>(i)));
        std::atomic<int> running{count};
        OutputStats automated;
        std::vector<OutputStats> stats2(static_cast<size_t>(count));
        threads.clear();
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                for (long b = 0; b < blocks; ++b)
                    EXPECT_TRUE(players[static_cast<size_t>(i)]->render(512, 0.5f, &stats2[static_cast<size_t>(i)]));
                running.fetch_sub(1);
            });
        Random rnd(555u + static_cast<uint32_t>(count));
        while (running.load() > 0) {
            RTASHostInstance& fx = players[static_cast<size_t>(rnd.below(count))]->fx();
            fx.setControl(kFirstParameterControl + rnd.below(kLastControl - 1), rnd.controlValue());
            unsigned char m[3];
            const int length = randomMessage(rnd, m);
            fx.deliverMIDI(m, length);
            std::this_thread::yield();
        }
        for (auto& t : threads)
            t.join();
        for (const OutputStats& s : stats2)
            automated.add(s);
        EXPECT_TRUE(automated.clean()) << automated.text();
        players.clear();
        tried += fmt("%d instances: %ld blocks of 512 each, the same samples as alone; then automated and "
                     "sent MIDI from the host thread: %s. ",
                     count, blocks, automated.text().c_str());
    }
    const std::string rt = rules.check();
    reportCheck(name("instances at once"), tried + rt, !HasFailure());
}

// A tempo change may grow the tempo-synced DSP blocks on the render thread; that is the one
// allocation the audio path allows itself. Reported, not failed; the output stays clean.
TEST_P(Validation, TempoChangesWhileAudioRuns)
{
    BundleHost bundle;
    ASSERT_TRUE(bundle.loaded()) << bundle.loadError();
    Player p(bundle.make(type(), 44100), 8u);
    Random rnd(808u);
    RTASTransportState transport;
    transport.playing = true;
    OutputStats s;
    RealtimeRules rules;
    const long blocks = static_cast<long>(44100 * seconds(1.0, 8.0) / 512);
    for (long b = 0; b < blocks; ++b) {
        if (b % 8 == 0) {
            transport.tempo = 30.0 + 270.0 * rnd.uniform();
            if (b % 64 == 0)
                transport.tempo = b % 128 == 0 ? 20.0 : 999.0;
        }
        transport.sampleLocation = b * 512;
        bundle.host().setTransport(transport);
        ASSERT_TRUE(p.render(512, 0.5f, &s));
    }
    EXPECT_TRUE(s.clean()) << s.text();
    const std::string rt = rules.check(true);
    reportCheck(name("tempo changes"),
                fmt("%ld blocks of 512, a new tempo (20-999 bpm) every 8 blocks; ", blocks) + s.text() + "; " + rt,
                !HasFailure());
}

INSTANTIATE_TEST_SUITE_P(Inserts, Validation, ::testing::Values(kStereo, kMono),
                         [](const ::testing::TestParamInfo<OSType>& info) { return typeName(info.param); });

// An allocation, a free and a lock with the render flag up. Returns the address its caller
// goes on at: the frame every kept stack of these calls must hold.
__attribute__((noinline)) void* allocateAndLockWhileRendering()
{
    rtcheck::RenderScope inside;
    std::vector<int> v(100);
    static std::mutex m;
    std::lock_guard<std::mutex> hold(m);
    v[0] = 1;
    // The block escapes, so that no compiler leaves the allocation out (clang may drop a
    // new and delete pair whose memory nothing reads).
    asm volatile("" : : "r"(v.data()) : "memory");
    return __builtin_return_address(0);
}

TEST(RealtimeCounters, SeeAnAllocationAndALockOnARenderThread)
{
    if (!rtcheck::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";
    const rtcheck::Counts before = rtcheck::counts();
    void* const caller = allocateAndLockWhileRendering();
    std::vector<int> outside(100);  // not counted: the flag is down
    const rtcheck::Counts after = rtcheck::counts();
    EXPECT_EQ(after.allocations - before.allocations, 2);  // new and delete
    EXPECT_EQ(after.locks - before.locks, 1);
    if (before.records + 3 > rtcheck::kMaxRecords)
        return;  // earlier tests filled the stack store
    // Three different stacks (new, delete, lock), each through this test's call.
    const std::vector<rtcheck::Event> events = rtcheck::events(before.records);
    EXPECT_EQ(events.size(), 3u) << realtimeEvents(before.records);
    for (const rtcheck::Event& e : events)
        EXPECT_NE(std::find(e.addresses.begin(), e.addresses.end(), caller), e.addresses.end())
            << e.kind << ":\n" << realtimeEvents(before.records);
}

}  // namespace
}  // namespace validation
