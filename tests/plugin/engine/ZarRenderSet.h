#pragma once
// The renders that compare the audio callback's two builds (baseline and AVX2): one
// instance per rate runs every filter type of both banks with the drive types in turn,
// before and after the filter, then every drive type on two filter types, with
// resonance, drive, an LFO on the cutoff and blocks of changing sizes. The test program
// (the loader's build) and zar_render_baseline (the baseline build alone) both run it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace zarrender {

inline VstIntPtr quietHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

struct Setting {
    int bank, type, drive;
    bool drivePost;
};

inline std::vector<Setting> settings()
{
    std::vector<Setting> s;
    for (int bank = 0; bank < 2; ++bank)
        for (int t = 0; t < 22; ++t)
            s.push_back({bank, t, (t + bank) % 7, ((t + bank) & 1) != 0});
    for (int drive = 0; drive < 7; ++drive) {
        s.push_back({0, 9, drive, false});
        s.push_back({1, 14, drive, true});
    }
    return s;
}

// Every setting in turn through one instance at each rate; both channels of every output
// sample, rate by rate, setting by setting.
inline std::vector<float> renderAll()
{
    constexpr int kSegment = 1500;  // frames per setting; not a multiple of the control period
    QLLIB::setApplicationName("VYR2");
    std::vector<float> all;
    for (float rate : {44100.0f, 96000.0f}) {
        std::unique_ptr<QLZarOvodiv> fx(new QLZarOvodiv(quietHost, false));
        AEffect* e = fx->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, rate);
        fx->setParameter(2, 0.85f);   // Resonance
        fx->setParameter(3, 0.6f);    // Overdrive
        fx->setParameter(4, 0.9f);    // Mix_Dry_Wet
        fx->setParameter(1, 0.55f);   // Cutoff
        fx->setParameter(26, 0.9f);   // Cutoff_LFO_Amt
        uint32_t seed = 99;
        std::vector<float> inL(kSegment), inR(kSegment), outL(kSegment), outR(kSegment);
        for (const Setting& s : settings()) {
            fx->setParameter(380, ((float)s.bank + 0.5f) / 2.0f);
            fx->setParameter(s.bank == 0 ? 381 : 373, ((float)s.type + 0.5f) / 22.0f);
            fx->setParameter(314, ((float)s.drive + 0.5f) / 7.0f);
            fx->setParameter(481, s.drivePost ? 1.0f : 0.0f);
            for (int i = 0; i < kSegment; ++i) {
                const float level = i < kSegment / 2 ? 1.2f : 0.3f;
                seed = seed * 1664525u + 1013904223u;
                inL[i] = ((float)(seed >> 8) / 16777216.0f - 0.5f) * level;
                seed = seed * 1664525u + 1013904223u;
                inR[i] = ((float)(seed >> 8) / 16777216.0f - 0.5f) * level;
            }
            for (int at = 0, n = 0; at < kSegment; at += n) {
                n = std::min(kSegment - at, 1 + (at * 7) % 257);
                float* in[2] = {inL.data() + at, inR.data() + at};
                float* out[2] = {outL.data() + at, outR.data() + at};
                e->processReplacing(e, in, out, n);
            }
            for (int i = 0; i < kSegment; ++i) {
                all.push_back(outL[i]);
                all.push_back(outR[i]);
            }
        }
    }
    return all;
}

}  // namespace zarrender
