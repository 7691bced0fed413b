// Bit-for-bit renders of the whole plug-in for speed work: every setting below is rendered
// through the audio callback and printed as one line "name hash" (a 64-bit FNV-1a hash of
// every output sample's bits). Run it on the code before a change and after it, in each
// instruction-set build, and compare the two lists: any difference is a changed bit.
//
//   bench_bitexact                  all settings, one line each
//   bench_bitexact NAME_PREFIX      only the settings whose names start with it
//   bench_bitexact --dump DIR NAME  also write that setting's output as raw floats
//   bench_bitexact --check FILE     render every setting and compare with the list in FILE
//                                   (bench/bitexact.hashes, checked by the test suite in
//                                   both instruction-set builds); exit 1 on any difference
//
// The settings: every filter type of both banks at 44.1 and 96 kHz (cutoff moved by the LFO,
// full resonance, the drive coming in half way), every drive type before and after the
// filter (fixed and modulated amount) at both rates, every combination of the three routing
// switches, each modulator on the cutoff and on the drive, filter type, bank and drive type
// changes mid-render, a sample-rate change, and random automation. Blocks of 1 to 4096 frames run
// in a fixed irregular order with the host's transport playing at 120 bpm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "bench/HashCheck.h"
#include "bench/ZarBenchHost.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

using zarbench::benchHost;
using zarbench::hostTime;

// A selector value that lands on index i of n choices.
float choice(int i, int n) { return ((float)i + 0.5f) / (float)n; }

struct Event {
    int frame;
    int id;  // parameter id, or -1: change the sample rate to value
    float value;
};

struct Setting {
    std::string name;
    float rate = 44100.0f;
    int frames = 66150;
    std::vector<Event> events;  // in frame order
    uint32_t automationSeed = 0;  // non-zero: random automation before every block
};

// The block sizes, in this order, over and over.
constexpr int kBlocks[] = {1, 4096, 3, 512, 17, 64, 1000, 2, 333, 4095, 128, 7, 2048, 31, 256};

// Stereo program: two detuned saws, noise, a gap of silence (decay to nothing) and a loud
// burst.
void makeInput(std::vector<float>& l, std::vector<float>& r, int n, float rate)
{
    l.resize(n);
    r.resize(n);
    uint32_t seed = 12345;
    float p1 = 0.0f, p2 = 0.0f;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float)(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
        p1 += 110.0f / rate;
        p2 += 110.7f / rate;
        if (p1 >= 1.0f)
            p1 -= 1.0f;
        if (p2 >= 1.0f)
            p2 -= 1.0f;
        const float t = (float)i / rate;
        float gain = 0.5f;
        if (t > 0.9f && t < 1.05f)
            gain = 0.0f;
        if (t > 1.3f && t < 1.35f)
            gain = 2.0f;
        l[i] = gain * (0.6f * (2.0f * p1 - 1.0f) + 0.3f * noise);
        r[i] = gain * (0.6f * (2.0f * p2 - 1.0f) - 0.3f * noise);
    }
}

uint64_t fnv(uint64_t h, const float* x, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, &x[i], 4);
        for (int k = 0; k < 4; ++k) {
            h ^= (b >> (8 * k)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

uint64_t render(const Setting& s, FILE* dump)
{
    hostTime() = VstTimeInfo();
    hostTime().tempo = 120.0;
    hostTime().flags = kVstTransportPlaying;
    std::unique_ptr<QLZarOvodiv> fx(new QLZarOvodiv(benchHost, false));
    float rate = s.rate;
    fx->setSampleRate(rate);
    fx->resume();
    std::vector<float> inL, inR;
    makeInput(inL, inR, s.frames, rate);
    std::vector<float> outL(4096), outR(4096);
    uint64_t h = 1469598103934665603ull;
    size_t next = 0;
    uint32_t seed = s.automationSeed;
    int frame = 0, b = 0;
    while (frame < s.frames) {
        while (next < s.events.size() && s.events[next].frame <= frame) {
            const Event& e = s.events[next++];
            if (e.id < 0) {
                rate = e.value;
                fx->setSampleRate(rate);
            } else {
                fx->setParameter(e.id, e.value);
            }
        }
        if (seed) {
            static const int ids[] = {1, 2, 3, 4, 314, 380, 381, 373, 362, 363, 364, 26, 25, 33, 34, 6, 7};
            seed = seed * 1664525u + 1013904223u;
            const int id = ids[(seed >> 16) % (sizeof(ids) / sizeof(ids[0]))];
            seed = seed * 1664525u + 1013904223u;
            float v = (float)(seed >> 8) * (1.0f / 16777216.0f);
            fx->setParameter(id, v);
        }
        int n = kBlocks[b++ % (int)(sizeof(kBlocks) / sizeof(kBlocks[0]))];
        if (n > s.frames - frame)
            n = s.frames - frame;
        float* in[2] = {inL.data() + frame, inR.data() + frame};
        float* out[2] = {outL.data(), outR.data()};
        fx->processReplacing(in, out, n);
        h = fnv(h, outL.data(), n);
        h = fnv(h, outR.data(), n);
        if (dump)
            for (int i = 0; i < n; ++i) {
                std::fwrite(&outL[i], 4, 1, dump);
                std::fwrite(&outR[i], 4, 1, dump);
            }
        hostTime().ppqPos += n * 120.0 / 60.0 / rate;
        frame += n;
    }
    return h;
}

std::vector<Setting> settings()
{
    std::vector<Setting> all;
    const float rates[2] = {44100.0f, 96000.0f};
    // Every filter type of both banks: wet only, full resonance, the LFO on the cutoff, the
    // drive (Diabolic) coming in at one third and the resonance falling at two thirds.
    for (int bank = 0; bank < 2; ++bank)
        for (int type = 0; type < 22; ++type)
            for (float rate : rates) {
                Setting s;
                s.name = std::string(bank ? "vowel" : "normal") + "-type" + std::to_string(type) + "-" +
                         std::to_string((int)rate);
                s.rate = rate;
                s.frames = (int)(1.5f * rate);
                s.events = {{0, 380, choice(bank, 2)}, {0, bank ? 373 : 381, choice(type, 22)},
                            {0, 4, 1.0f}, {0, 1, 0.45f}, {0, 2, 1.0f}, {0, 26, 0.85f}, {0, 314, choice(2, 7)},
                            {s.frames / 3, 3, 0.7f}, {2 * s.frames / 3, 2, 0.3f}};
                all.push_back(s);
            }
    // Every drive type before and after the filter, at a fixed amount and modulated by the
    // envelope follower and the LFO, at 44.1 kHz and at 96 kHz (where the oversampled types
    // take one step a sample fewer).
    for (int drive = 0; drive < 7; ++drive)
        for (int post = 0; post < 2; ++post)
            for (int mod = 0; mod < 2; ++mod)
                for (float rate : rates) {
                    Setting s;
                    s.name = "drive" + std::to_string(drive) + (post ? "-post" : "-pre") + (mod ? "-mod" : "-fixed") +
                             (rate == 44100.0f ? "" : "-" + std::to_string((int)rate));
                    s.rate = rate;
                    s.frames = (int)(1.5f * rate);
                    s.events = {{0, 314, choice(drive, 7)}, {0, 481, post ? 1.0f : 0.0f}, {0, 4, 1.0f},
                                {0, 3, mod ? 0.3f : 1.0f}, {0, 2, 0.8f}};
                    if (mod) {
                        s.events.push_back({0, 33, 0.95f});
                        s.events.push_back({0, 34, 0.8f});
                    }
                    all.push_back(s);
                }
    // The three routing switches in every combination (the drive after the filter with the
    // filter fed from the drive is a feedback loop: the resonance stays low there).
    for (int r = 0; r < 8; ++r) {
        Setting s;
        s.name = "routing" + std::to_string(r);
        s.events = {{0, 362, (r & 1) ? 1.0f : 0.0f}, {0, 363, (r & 2) ? 1.0f : 0.0f},
                    {0, 364, (r & 4) ? 1.0f : 0.0f}, {0, 314, choice(2, 7)}, {0, 3, 0.6f},
                    {0, 2, (r & 3) == 1 ? 0.2f : 0.9f}, {0, 4, 0.8f}, {0, 1, 0.5f}};
        all.push_back(s);
    }
    // Each modulator on the cutoff and on the drive amount, default settings otherwise.
    const char* mods[4] = {"ef", "lfo", "seq", "wbl"};
    for (int m = 0; m < 4; ++m) {
        Setting c;
        c.name = std::string("cutoff-") + mods[m];
        c.events = {{0, 25 + m, 0.9f}};  // EF 25, LFO 26, SEQ 27, WBL 28
        all.push_back(c);
        Setting d;
        d.name = std::string("drive-") + mods[m];
        d.events = {{0, 314, choice(m, 7)}, {0, 33 + m, 0.9f}, {0, 3, 0.2f}};  // EF 33 .. WBL 36
        all.push_back(d);
    }
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        Setting s;
        s.name = "default-" + std::to_string((int)rate);
        s.rate = rate;
        s.frames = (int)(1.5f * rate);
        all.push_back(s);
    }
    // Type, bank and drive changes mid-render, with the cutoff and resonance moving.
    for (int bank = 0; bank < 2; ++bank)
        for (float rate : rates) {
            Setting s;
            s.name = std::string("typewalk-") + (bank ? "vowel-" : "normal-") + std::to_string((int)rate);
            s.rate = rate;
            s.frames = 22 * 3001 + 500;
            s.events = {{0, 380, choice(bank, 2)}, {0, 4, 1.0f}, {0, 26, 0.9f}, {0, 30, 0.8f}, {0, 2, 0.7f}};
            for (int k = 0; k < 22; ++k)
                s.events.push_back({k * 3001 + 1, bank ? 373 : 381, choice((k * 7 + 3) % 22, 22)});
            all.push_back(s);
        }
    {
        Setting s;
        s.name = "bankwalk";
        s.frames = 80000;
        s.events = {{0, 4, 1.0f}, {0, 26, 0.9f}, {0, 2, 0.9f}, {0, 381, choice(15, 22)}, {0, 373, choice(3, 22)}};
        for (int k = 1; k < 12; ++k) {
            s.events.push_back({k * 6007, 380, choice(k & 1, 2)});
            s.events.push_back({k * 6007 + 2500, (k & 1) ? 381 : 373, choice((k * 5) % 22, 22)});
        }
        all.push_back(s);
    }
    {
        Setting s;
        s.name = "drivewalk";
        s.frames = 80000;
        s.events = {{0, 4, 1.0f}, {0, 3, 0.8f}, {0, 33, 0.8f}};
        for (int k = 0; k < 14; ++k) {
            s.events.push_back({k * 5003 + 1, 314, choice((k * 3) % 7, 7)});
            if (k % 3 == 2)
                s.events.push_back({k * 5003 + 2000, 481, (k & 1) ? 1.0f : 0.0f});
        }
        all.push_back(s);
    }
    {
        // The cutoff moves while other types are selected, then each comes back; and the
        // sample rate changes under a selected type.
        Setting s;
        s.name = "ratechange";
        s.frames = 90000;
        s.events = {{0, 4, 1.0f}, {0, 381, choice(16, 22)}, {0, 1, 0.3f},      {10000, 1, 0.8f},
                    {20000, 381, choice(3, 22)}, {25000, -1, 96000.0f}, {30000, 381, choice(16, 22)},
                    {40000, 2, 0.2f}, {45000, -1, 44100.0f}, {50000, 381, choice(10, 22)}, {60000, 1, 0.1f},
                    {65000, 381, choice(20, 22)}, {70000, 380, choice(1, 2)}, {75000, 373, choice(21, 22)},
                    {80000, 380, choice(0, 2)}, {85000, 381, choice(21, 22)}};
        all.push_back(s);
    }
    {
        // The cutoff keeps moving after a sample-rate change while the resonance rests, then
        // types selected for the first time take both.
        Setting s;
        s.name = "ratechange-moving";
        s.frames = 80000;
        s.events = {{0, 4, 1.0f}, {0, 381, choice(0, 22)}, {0, 26, 0.9f}, {0, 2, 0.9f}, {20000, -1, 96000.0f},
                    {40000, 381, choice(16, 22)}, {50000, 381, choice(3, 22)}, {60000, -1, 44100.0f},
                    {70000, 381, choice(19, 22)}};
        all.push_back(s);
    }
    for (uint32_t seed : {7u, 99u, 2024u}) {
        Setting s;
        s.name = "automation-" + std::to_string(seed);
        s.frames = 120000;
        s.automationSeed = seed;
        all.push_back(s);
    }
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    zarbench::privatePreferences();
    std::string only;
    std::string dumpDir;
    const char* checkFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dumpDir = argv[++i];
        else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc)
            checkFile = argv[++i];
        else
            only = argv[i];
    }
    zarbench::HashCheck check;
    if (checkFile && !check.load(checkFile))
        return 1;
    for (const Setting& s : settings()) {
        if (!only.empty() && s.name.compare(0, only.size(), only) != 0)
            continue;
        FILE* dump = nullptr;
        if (!dumpDir.empty())
            dump = std::fopen((dumpDir + "/" + s.name + ".f32").c_str(), "wb");
        char hash[32];
        std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)render(s, dump));
        if (checkFile)
            check.compare(s.name, hash);
        else
            std::printf("%s %s\n", s.name.c_str(), hash);
        std::fflush(stdout);
        if (dump)
            std::fclose(dump);
    }
    return checkFile ? check.finish("bench_bitexact") : 0;
}
