#pragma once
// Helpers for the audio callback's tests: a host callback that can answer the time
// request with a transport record, a fixture that builds the plug-in object at 44.1 kHz,
// and block runners that collect the outputs before and after the DC blocker.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace zaraudio {

// The transport the test host reports; none while `present` is false.
struct Transport {
    bool present = false;
    VstTimeInfo info;
};

inline Transport& transport()
{
    static Transport t;
    return t;
}

inline VstIntPtr timeHostCallback(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == audioMasterGetTime)
        return transport().present ? reinterpret_cast<VstIntPtr>(&transport().info) : 0;
    return zartest::hostCallback(e, opcode, index, value, ptr, opt);
}

// A playing host transport at tempo bpm positioned at ppq beats.
inline void play(double bpm, double ppq)
{
    transport().present = true;
    transport().info = VstTimeInfo();
    transport().info.tempo = bpm;
    transport().info.ppqPos = ppq;
    transport().info.flags = kVstTransportPlaying;
}

inline void noTransport() { transport() = Transport(); }

// The same recursion in 32-bit wrapping arithmetic as the library's generator, written
// from its definition: seed * 16807 mod (2^31 - 1).
inline int32_t parkMillerNext(int32_t seed)
{
    const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(seed) * 16807u);
    return product % 2147483647;
}

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        zartest::resetHost();
        noTransport();
        z = make();
    }
    void TearDown() override { noTransport(); }

    std::unique_ptr<QLZarOvodiv> make(float rate = 44100.0f)
    {
        std::unique_ptr<QLZarOvodiv> p(new QLZarOvodiv(timeHostCallback, false));
        AEffect* e = p->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
        return p;
    }

public:
    // One block through the effect record; the outputs after the DC blocker.
    static void block(QLZarOvodiv& fx, const float* inL, const float* inR, float* outL, float* outR, int n)
    {
        float* in[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
        float* out[2] = {outL, outR};
        AEffect* e = fx.getAeffect();
        e->processReplacing(e, in, out, n);
        // A playing host moves on by the block's length.
        Transport& t = transport();
        if (t.present && (t.info.flags & kVstTransportPlaying))
            t.info.ppqPos += (double)n * t.info.tempo / (60.0 * (double)fx.systemInfo.sampleRate);
    }

    // n samples of a constant pair, one sample per block; the output samples as the
    // output stage wrote them (before the DC blocker).
    static std::vector<float> preDcLeft(QLZarOvodiv& fx, const std::vector<float>& inL, const std::vector<float>& inR)
    {
        std::vector<float> out;
        for (size_t i = 0; i < inL.size(); ++i) {
            float l = 0.0f, r = 0.0f;
            block(fx, &inL[i], &inR[i], &l, &r, 1);
            out.push_back(fx.lastOutputL);
        }
        return out;
    }

    // Silence in blocks of 16 (each block starts with a control tick once the first
    // tick has run at sample 0), calling probe after every block.
    template <class Probe>
    static void runTicks(QLZarOvodiv& fx, int ticks, Probe probe)
    {
        float in[16] = {}, outL[16], outR[16];
        for (int t = 0; t < ticks; ++t) {
            block(fx, in, in, outL, outR, 16);
            probe(t);
        }
    }

protected:
    testsupport::TempDir temp;
    std::unique_ptr<QLZarOvodiv> z;
};

}  // namespace zaraudio
