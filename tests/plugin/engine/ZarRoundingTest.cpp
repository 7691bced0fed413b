// The plug-in object under the rounding mode its caller leaves set, called as a VST host
// calls it, through its effect record: made, given its rate, resumed, given a state, its
// parameters (two-decimal values whose product rounds another way under a directed mode,
// the resonance's assign knobs at their centre), MIDI controllers learnt and moved, and
// blocks of any length. Every call is made under the mode and must hand it back; the output
// must be the bits rounding to nearest plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/CallerFloatMode.h"
#include "tests/support/TestSupport.h"

namespace {

using callermode::CallerMode;
using callermode::kModes;
using callermode::under;

float selectorValue(int i, int n) { return ((float)i + 0.5f) / (float)n; }

struct Setting {
    std::string name;
    std::vector<std::pair<int, float>> stored;  // set on the instance whose state is loaded
    std::vector<std::pair<int, float>> set;     // set by the caller after the state
    bool learn = false;                         // a controller learnt to the Cutoff and moved
};

std::vector<Setting> settings()
{
    std::vector<Setting> s;
    // The assign knobs of the resonance (and every other) at their centre: no depth.
    const std::vector<std::pair<int, float>> centre = {{315, 0.5f}, {316, 0.5f}, {317, 0.5f}, {323, 0.5f}};
    s.push_back({"normal type 5, full Resonance, assign knobs at their centre",
                 {{380, selectorValue(0, 2)}, {381, selectorValue(5, 22)}, {2, 1.0f}, {1, 0.3f}}, centre, false});
    // Two-decimal values whose product by 100 rounds below the value under round-down.
    std::vector<std::pair<int, float>> twoDecimal;
    for (int id = 0; id < 86; ++id)
        if (id != 0)  // bypass stays off
            twoDecimal.push_back({id, (float)((id * 37) % 101) / 100.0f});
    s.push_back({"every host value at a two-decimal value", {{380, selectorValue(0, 2)}, {381, selectorValue(18, 22)}},
                 twoDecimal, false});
    s.push_back({"vowel bank, a controller learnt to the Cutoff",
                 {{380, selectorValue(1, 2)}, {373, selectorValue(7, 22)}, {2, 0.85f}, {314, selectorValue(2, 7)}}, {}, true});
    return s;
}

VstEvents* controllerEvent(VstMidiEvent& m, VstEvents& list, int cc, int value)
{
    m = VstMidiEvent();
    m.type = kVstMidiType;
    m.byteSize = sizeof(VstMidiEvent);
    m.midiData[0] = (char)0xB0;
    m.midiData[1] = (char)cc;
    m.midiData[2] = (char)value;
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&m);
    return &list;
}

std::vector<unsigned char> savedState(const Setting& s, float rate)
{
    std::unique_ptr<QLZarOvodiv> z(new QLZarOvodiv(zartest::hostCallback, false));
    z->setSampleRate(rate);
    for (const auto& v : s.stored)
        z->setParameter(v.first, v.second);
    void* data = nullptr;
    const VstInt32 bytes = z->getChunk(&data);
    const auto* b = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(b, b + bytes);
}

std::vector<float> play(const Setting& s, std::vector<unsigned char> state, float rate, const CallerMode* mode)
{
    constexpr int kFrames = 30000;
    std::vector<float> out;
    std::unique_ptr<QLZarOvodiv> z;
    under(mode, [&] { z.reset(new QLZarOvodiv(zartest::hostCallback, false)); });
    AEffect* e = z->getAeffect();
    under(mode, [&] { e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate); });
    under(mode, [&] { e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f); });
    under(mode, [&] { e->dispatcher(e, effSetChunk, 0, (VstIntPtr)state.size(), state.data(), 0.0f); });
    for (const auto& v : s.set)
        under(mode, [&] { e->setParameter(e, v.first, v.second); });
    if (s.learn)
        z->learnTarget.store(1);  // the editor's learn mode, on the Cutoff

    VstMidiEvent m;
    VstEvents list;
    uint32_t noise = 5u, blocks = 17u;
    std::vector<float> inL(2048), inR(2048), outL(2048), outR(2048);
    int block = 0;
    for (int at = 0; at < kFrames; ++block) {
        if (s.learn) {
            const int value = (block * 29) % 128;
            under(mode, [&] { e->dispatcher(e, effProcessEvents, 0, 0, controllerEvent(m, list, 21, value), 0.0f); });
        }
        blocks = blocks * 1664525u + 1013904223u;
        int n = 1 + (int)((blocks >> 8) % (block % 3 == 0 ? 2048u : 64u));
        if (n > kFrames - at)
            n = kFrames - at;
        for (int i = 0; i < n; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const float x = at + i < 22000 ? 0.4f * (float)(int32_t)noise * (1.0f / 2147483648.0f) : 0.0f;
            inL[(size_t)i] = x;
            inR[(size_t)i] = at + i < 22000 ? 0.3f * std::sin(0.02f * (float)(at + i)) : 0.0f;
        }
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        under(mode, [&] { e->processReplacing(e, ins, outs, n); });
        for (int i = 0; i < n; ++i) {
            out.push_back(outL[(size_t)i]);
            out.push_back(outR[(size_t)i]);
        }
        at += n;
    }
    under(mode, [&] { z.reset(); });
    return out;
}

}  // namespace

TEST(ZarRounding, EveryCallerModePlaysAsRoundingToNearestBitForBit)
{
    testsupport::TempDir home;
    zartest::resetHost();
    QLLIB::setApplicationName("VYR2");
    for (float rate : {44100.0f, 48000.0f}) {
        for (const Setting& s : settings()) {
            SCOPED_TRACE(s.name + " at " + std::to_string((int)rate) + " Hz");
            const std::vector<unsigned char> state = savedState(s, rate);
            const std::vector<float> nearest = play(s, state, rate, nullptr);
            float peak = 0.0f;
            for (float x : nearest)
                peak = std::fmax(peak, std::fabs(x));
            EXPECT_GT(peak, 1e-3f);
            for (const CallerMode& mode : kModes) {
                const std::vector<float> played = play(s, state, rate, &mode);
                ASSERT_EQ(played.size(), nearest.size());
                size_t at = 0;
                while (at < played.size() && std::memcmp(&played[at], &nearest[at], sizeof(float)) == 0)
                    ++at;
                EXPECT_EQ(at, played.size()) << "under " << mode.name << ": frame " << at / 2 << ", channel "
                                             << at % 2 << " plays "
                                             << (at < played.size() ? played[at] : 0.0f)
                                             << " where rounding to nearest plays "
                                             << (at < nearest.size() ? nearest[at] : 0.0f);
            }
        }
    }
}
