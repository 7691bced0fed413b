// The plug-in under the rounding mode its caller leaves set. A host, or another plug-in on
// the same thread, may leave a directed mode in force; what an insert keeps from a preset,
// a project, the host's controls or the editor, and what it plays, must be the same bits
// as rounding to nearest gives. Each call into the process below is made under the mode
// and must hand the caller's mode back unchanged; everything between the calls (making the
// signal, comparing) rounds to nearest.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/rtas/QLHostConfiguration.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/host/rtas/AdapterSpy.h"
#include "tests/support/CallerFloatMode.h"
#include "tests/support/TestSupport.h"

namespace {

using adaptertest::Group;
using adaptertest::HostWindow;
using adaptertest::kState;
using adaptertest::kStereo;
using callermode::CallerMode;
using callermode::kModes;
using callermode::under;

// A preset: a state made by an instance under rounding to nearest (none: the program a
// fresh insert starts with), then host controls set by the host.
struct Preset {
    std::string name;
    std::vector<std::pair<int, float>> ids;  // plug-in ids set on the maker instance
    long controlsAll = 0;                     // 0 none, else every parameter control at this value
    uint32_t drawnControls = 0;               // a seed: every parameter control drawn over its range
    uint32_t typedControls = 0;               // a seed: every parameter control typed as a text 0..1
    bool editorGesture = false;               // the Cutoff knob dragged in the editor
};

float choice(int i, int n) { return ((float)i + 0.5f) / (float)n; }

std::vector<Preset> presets()
{
    std::vector<Preset> p;
    p.push_back({"default program", {}, 0, 0, 0, false});
    // The normal bank's self-oscillating type and two others at full Resonance; the assign
    // knobs stay at their centre in all of them.
    for (int type : {5, 18, 9})
        p.push_back({"normal type " + std::to_string(type) + " at full Resonance",
                     {{380, choice(0, 2)}, {381, choice(type, 22)}, {2, 1.0f}, {1, 0.35f}}, 0, 0, 0, false});
    p.push_back({"vowel type 14, a drive after it",
                 {{380, choice(1, 2)}, {373, choice(14, 22)}, {2, 0.9f}, {314, choice(3, 7)}, {481, 1.0f},
                  {3, 0.8f}},
                 0, 0, 0, false});
    p.push_back({"every control at 1", {}, INT32_MAX, 0, 0, false});
    p.push_back({"every control at 0", {}, INT32_MIN, 0, 0, false});
    p.push_back({"controls drawn", {}, 0, 2024u, 0, false});
    p.push_back({"controls typed", {}, 0, 0, 77u, false});
    p.push_back({"the Cutoff knob dragged", {{2, 1.0f}}, 0, 0, 0, true});
    return p;
}

std::vector<unsigned char> saveRecord(QLRTASWrapperProcess* p)
{
    long size = 0;
    EXPECT_EQ(p->HostGetChunkSize(kState, &size), kRTASNoError);
    std::vector<uint32_t> storage(static_cast<size_t>(size + 3) / 4, 0);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(storage.data());
    EXPECT_EQ(p->HostGetChunk(kState, chunk, size), kRTASNoError);
    const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());
    return std::vector<unsigned char>(bytes, bytes + chunk->fSize);
}

// The preset's state record, made under rounding to nearest.
std::vector<unsigned char> stateOf(const Preset& preset, long rate)
{
    Group g(rate);
    QLRTASWrapperProcess* p = g.make(kStereo);
    for (const auto& id : preset.ids)
        p->client->setParameter(id.first, id.second);
    std::vector<unsigned char> record = saveRecord(p);
    g.remove(p);
    return record;
}

// Noise, a saw and a DC step under a slow swell, then silence: the filters' rings and the
// self-oscillation's tail.
float inputSample(long i, int channel, uint32_t& noise)
{
    if (i >= 30000)
        return 0.0f;
    noise = noise * 1664525u + 1013904223u;
    const float n = (float)(int32_t)noise * (1.0f / 2147483648.0f);
    const float saw = 2.0f * std::fmod((float)i * (channel ? 113.0f : 97.0f) / 44100.0f, 1.0f) - 1.0f;
    const float swell = 0.5f + 0.5f * std::sin((float)i * 0.0003f);
    return 0.3f * swell * (0.5f * n + saw) + (i >= 12000 && i < 12400 ? 0.4f : 0.0f);
}

// Plays the preset through a new process of a group at `rate`, every call under `mode`
// (null: rounding to nearest throughout); both channels of every output sample.
std::vector<float> play(const Preset& preset, const std::vector<unsigned char>& state, long rate,
                        const CallerMode* mode)
{
    constexpr long kFrames = 40000;
    std::vector<float> out;
    out.reserve(2 * kFrames);
    QLRTASWrapperProcess* p = nullptr;
    Group* g = nullptr;
    under(mode, [&] { g = new Group(rate); });
    under(mode, [&] { p = g->make(kStereo); });
    if (!p) {
        ADD_FAILURE() << "no process";
        delete g;
        return out;
    }
    if (!preset.ids.empty())
        under(mode, [&] { EXPECT_EQ(p->HostSetChunk(kState, state.data(), (long)state.size()), kRTASNoError); });
    const long controls = p->HostGetNumControls();
    uint32_t draw = preset.drawnControls + preset.typedControls;
    for (long c = 3; c <= controls; ++c) {  // the plug-in's own bypass (control 2) stays off
        long value = preset.controlsAll;
        if (preset.drawnControls) {
            draw = draw * 1664525u + 1013904223u;
            value = (long)(int32_t)draw;
        }
        if (preset.typedControls) {
            // A value typed into the host's field, as a text of two to five decimals.
            draw = draw * 1664525u + 1013904223u;
            char text[16];
            std::snprintf(text, sizeof text, "%.*f", 2 + (int)(draw >> 30), (double)((draw >> 8) % 100001u) / 1e5);
            under(mode, [&] { EXPECT_EQ(p->HostConvertControlString(c, text, &value), kRTASNoError); });
        }
        if (value)
            under(mode, [&] { p->HostSetControlValue(c, value); });
    }
    HostWindow window;
    if (preset.editorGesture) {
        setQLConfiguration(false, true);
        under(mode, [&] { EXPECT_EQ(p->HostOpenView(&window.port), kRTASNoError); });
        under(mode, [&] { p->HostIdle(); });
        // The Cutoff knob, dragged up by 37 pixels in single steps with shift (the fine
        // drag) held on every third: each step's value is worked out from the last.
        const float before = p->client->getParameter(1);
        const int x = 360, y = 200 + 22;
        under(mode, [&] { window.send(kEventMouseDown, x, y); });
        for (int step = 1; step <= 37; ++step)
            under(mode, [&] { window.send(kEventMouseDragged, x, y - step, 1u, step % 3 == 0 ? 1u : 0u); });
        under(mode, [&] { window.send(kEventMouseUp, x, y - 37); });
        under(mode, [&] { p->HostIdle(); });
        EXPECT_GT(p->client->getParameter(1), before + 0.05f) << "the drag missed the Cutoff knob";
    }

    uint32_t noiseL = 7u, noiseR = 11u, blocks = 99u;
    std::vector<float> inL(4096), inR(4096), outL(4096), outR(4096);
    for (long at = 0; at < kFrames;) {
        blocks = blocks * 1664525u + 1013904223u;
        const long pick = (long)(blocks >> 8) % 4;
        long n = pick == 0 ? 1 : pick == 1 ? 512 : pick == 2 ? 4096 : 1 + (long)((blocks >> 12) % 4096);
        if (n > kFrames - at)
            n = kFrames - at;
        for (long i = 0; i < n; ++i) {
            inL[(size_t)i] = inputSample(at + i, 0, noiseL);
            inR[(size_t)i] = inputSample(at + i, 1, noiseR);
        }
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        under(mode, [&] { p->HostRenderAudio(ins, 2, outs, 2, n); });
        for (long i = 0; i < n; ++i) {
            out.push_back(outL[(size_t)i]);
            out.push_back(outR[(size_t)i]);
        }
        at += n;
    }
    if (preset.editorGesture)
        under(mode, [&] { p->HostCloseView(); });
    under(mode, [&] { g->remove(p); });
    delete g;
    return out;
}

// The first sample whose bits differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return (long)i;
    return -1;
}

float peakFrom(const std::vector<float>& x, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::fabs(x[i]) > peak ? std::fabs(x[i]) : peak;
    return peak;
}

}  // namespace

TEST(AdapterRounding, EveryCallerModePlaysThePresetsAsRoundingToNearestBitForBit)
{
    testsupport::TempDir home;
    for (long rate : {44100L, 96000L}) {
        for (const Preset& preset : presets()) {
            SCOPED_TRACE(preset.name + " at " + std::to_string(rate) + " Hz");
            const std::vector<unsigned char> state = stateOf(preset, rate);
            const std::vector<float> nearest = play(preset, state, rate, nullptr);
            ASSERT_EQ(nearest.size(), 80000u);
            // What is compared is heard: the input reaches the output, and the
            // self-oscillating type rings on through the silence at the end.
            EXPECT_GT(peakFrom(nearest, 0), 1e-3f);
            if (preset.name == "normal type 5 at full Resonance") {
                EXPECT_GT(peakFrom(nearest, 2 * 36000), 1e-3f);
            }
            for (const CallerMode& mode : kModes) {
                const std::vector<float> played = play(preset, state, rate, &mode);
                const long at = firstDifference(played, nearest);
                EXPECT_EQ(at, -1) << "under " << mode.name << ": frame " << at / 2 << ", channel " << at % 2
                                  << " plays " << (at >= 0 && (size_t)at < played.size() ? played[(size_t)at] : 0.0f)
                                  << " where rounding to nearest plays "
                                  << (at >= 0 && (size_t)at < nearest.size() ? nearest[(size_t)at] : 0.0f);
            }
        }
    }
}

TEST(AdapterRounding, ControlTextsReadAsRoundingToNearest)
{
    testsupport::TempDir home;
    Group g;
    QLRTASWrapperProcess* p = g.make(kStereo);
    const long controls = p->HostGetNumControls();
    uint32_t draw = 31u;
    for (long c = 1; c <= controls; ++c)
        for (int k = 0; k < 40; ++k) {
            draw = draw * 1664525u + 1013904223u;
            const long value = k == 0 ? INT32_MIN : k == 1 ? INT32_MAX : (long)(int32_t)draw;
            for (int length : {7, 31}) {
                char nearest[64] = {};
                ASSERT_EQ(p->HostGetControlValueString(c, value, length, nearest, sizeof nearest), kRTASNoError);
                for (const CallerMode& mode : kModes) {
                    char text[64] = {};
                    under(&mode, [&] { p->HostGetControlValueString(c, value, length, text, sizeof text); });
                    EXPECT_STREQ(text, nearest) << "control " << c << ", value " << value << " under " << mode.name;
                }
            }
        }
    g.remove(p);
}
