// Bit-for-bit renders of QLDirectFilter for speed work on its sample loops: each setting
// below is rendered and printed as one line "name bits values", two 64-bit FNV-1a hashes of
// every output sample and of the filter's states after the render: "bits" of their bits,
// "values" the same with every NaN taken as one. Run it on the code before a change and
// after it, in each build type, and compare the two lists: a different "bits" hash is a
// changed bit. Where two NaNs of different payloads meet in one operation, the one passed
// on follows the operand order the compiler picked (the build types differ there): a
// "special" render whose "values" hash still matches differs in NaN payloads alone.
//
//   bench_direct_bitexact               all settings
//   bench_direct_bitexact NAME_PREFIX   only the settings whose names start with it
//   bench_direct_bitexact --check FILE  only the settings FILE lists, compared with its
//                                       hashes ("values" for the special renders, whose
//                                       NaN payloads differ between build types, else
//                                       "bits"), and each render's peak within four times
//                                       the loudest of the values it plays held over the
//                                       same input (HeldBound.h), so that no listed render
//                                       keeps a runaway; exit 1 on any difference or peak
//                                       past it. With VYR2_PRINT_PINS set, every held
//                                       level is played and each render's ratio printed.
//                                       The test suite checks bench/direct_bitexact.hashes,
//                                       a cross-section of every mode, rate, channel kind
//                                       and input.
//
// The settings: each mode at 44.1 and 96 kHz, stereo, stereo on one buffer and mono,
// resonance 0, 0.5, 0.85 and 1, the cutoff steady (low, middle, high, in Hz) or moving on
// every block, over quiet noise, full-scale noise, noise at four times full scale (it
// drives the ladder into its clip), a full-scale square, noise that stops and decays
// through subnormals to silence, noise with subnormals, signed zeros, an infinity and a
// marked NaN, and noise with the marked NaN alone. Blocks of 1 to 1000 frames run in a
// fixed irregular order; each render goes on after a mode switch and back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "QLLib/filters/QLDirectFilter.h"
#include "bench/BandDraws.h"
#include "bench/HashCheck.h"
#include "tests/QLLib/effects/HeldBound.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

struct Hash {
    uint64_t bits = 1469598103934665603ull;
    uint64_t values = 1469598103934665603ull;
    static void mix(uint64_t& h, uint32_t b)
    {
        for (int i = 0; i < 4; ++i) {
            h ^= (b >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    void add(float x)
    {
        uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        mix(bits, b);
        mix(values, x != x ? 0x7fc00000u : b);
    }
    void add(const float* v, int n)
    {
        for (int i = 0; i < n; ++i)
            add(v[i]);
    }
};

struct Random {
    uint32_t seed;
    explicit Random(uint32_t s) : seed(s) {}
    float next()  // -1..1
    {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 8388608.0f - 1.0f;
    }
};

enum Input { kQuiet, kFull, kHot, kSquare, kDecay, kSpecial, kNaN, kInputs };
const char* const kInputNames[kInputs] = {"quiet", "full", "hot", "square", "decay", "special", "nan"};

float subnormal(Random& rnd) { return rnd.next() * std::numeric_limits<float>::denorm_min() * 4096.0f; }

// A quiet NaN with a payload of its own, told apart from the one the processor makes
// (inf - inf): which of two NaN operands an operation passes on shows in the hash.
float markedNaN()
{
    const uint32_t bits = 0x7fc0abcdu;
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// One channel's input: `frames` samples of the kind, seeded per channel.
std::vector<float> makeInput(Input kind, int frames, float rate, uint32_t seed)
{
    std::vector<float> v((size_t)frames);
    Random rnd(seed);
    const int period = (int)(rate / 110.0f);
    for (int i = 0; i < frames; ++i) {
        switch (kind) {
        case kQuiet:
            v[i] = rnd.next() * 0.1f;
            break;
        case kFull:
            v[i] = rnd.next();
            break;
        case kHot:
            v[i] = rnd.next() * 4.0f;
            break;
        case kSquare:
            v[i] = (i / (period / 2)) % 2 ? -1.0f : 1.0f;
            break;
        case kDecay:
            // A short burst, then silence long enough for every state to pass through
            // the subnormals; a few subnormal inputs and a negative zero late on.
            v[i] = i < frames / 8 ? rnd.next() : 0.0f;
            if (i > frames / 2 && i % 5003 == 0)
                v[i] = subnormal(rnd);
            if (i > frames / 2 && i % 7919 == 0)
                v[i] = -0.0f;
            break;
        case kSpecial: {
            // Noise with subnormals and signed zeros; the last quarter carries an
            // infinity (which turns the states into NaNs) and then a marked NaN.
            const int q = frames / 4;
            v[i] = rnd.next() * 0.5f;
            if (i % 97 == 0)
                v[i] = subnormal(rnd);
            if (i % 89 == 0)
                v[i] = (i & 1) ? -0.0f : 0.0f;
            if (i == 3 * q)
                v[i] = std::numeric_limits<float>::infinity();
            if (i == 3 * q + q / 2)
                v[i] = markedNaN();
            break;
        }
        case kNaN:
            // Noise, then one marked NaN half way: the states keep it.
            v[i] = i == frames / 2 ? markedNaN() : rnd.next() * 0.5f;
            break;
        default:
            break;
        }
    }
    return v;
}

constexpr int kBlocks[] = {1, 7, 16, 33, 64, 127, 512, 3, 1000, 256, 2, 61};

using TimeBase = banddraws::SystemAt;

enum Cutoff { kLow, kMid, kHigh, kHz, kMoving, kCutoffs };
const char* const kCutoffNames[kCutoffs] = {"low", "mid", "high", "hz", "moving"};

float cutoffFor(Cutoff c, int block)
{
    switch (c) {
    case kLow:
        return 0.08f;
    case kMid:
        return 0.5f;
    case kHigh:
        return 0.97f;
    case kHz:
        return 1000.0f;
    default:
        // A sweep across the whole range with a jump now and then.
        return block % 23 == 0 ? 0.95f : 0.5f + 0.45f * std::sin((float)block * 0.07f);
    }
}

enum Channels { kStereo, kShared, kMono, kChannelKinds };
const char* const kChannelNames[kChannelKinds] = {"stereo", "shared", "mono"};

// One render: its mode, rate, channels, resonance, cutoff and input.
struct Setting {
    int mode;
    float rate;
    Channels channels;
    float res;
    Cutoff cutoff;
    Input input;
};

// The values a render plays: its mode and cutoff.
struct Played {
    int mode;
    float cutoff;
};

// What a render played: the hashes, the loudest finite sample of the output it hashes, and
// the least and most cutoff it played in each mode.
struct Rendered {
    Hash hash;
    double peak = 0.0;
    float least[5] = {1e30f, 1e30f, 1e30f, 1e30f, 1e30f}, most[5] = {-1e30f, -1e30f, -1e30f, -1e30f, -1e30f};
};

// Renders the setting; with `held`, the same input with that mode and cutoff held for the
// whole render instead (no switch): the level its values are judged by. kShared hands the
// left buffer in as both channels.
Rendered render(const Setting& s, const Played* held = nullptr)
{
    TimeBase tb(s.rate);
    QLDirectFilter fx(tb.info);
    const int frames = (int)(s.rate * 2.0f);
    std::vector<float> l = makeInput(s.input, frames, s.rate, 11u + (uint32_t)s.mode);
    std::vector<float> r = makeInput(s.input, frames, s.rate, 977u + (uint32_t)s.mode);
    Rendered out;
    const auto played = [&](int block) {
        if (held)
            return *held;
        // Once, a few blocks in another mode and back, without a prepare.
        return Played{(block >= 40 && block < 44) ? (s.mode + 2) % 5 : s.mode, cutoffFor(s.cutoff, block)};
    };
    fx.prepare(played(0).mode, played(0).cutoff, s.res);
    int block = 0;
    for (int at = 0; at < frames; ++block) {
        int n = kBlocks[block % (int)(sizeof kBlocks / sizeof kBlocks[0])];
        if (n > frames - at)
            n = frames - at;
        const Played v = played(block);
        out.least[v.mode] = std::min(out.least[v.mode], v.cutoff);
        out.most[v.mode] = std::max(out.most[v.mode], v.cutoff);
        if (s.channels != kMono) {
            float* right = s.channels == kShared ? l.data() : r.data();
            fx.blockprocessWet(l.data() + at, right + at, n, v.mode, v.cutoff, s.res);
        } else {
            fx.clock(v.mode, v.cutoff, s.res, n);
            fx.blockprocessRealMono(l.data() + at, n);
        }
        at += n;
    }
    const auto peakOf = [&out](const std::vector<float>& x) {
        for (float y : x)
            if (std::isfinite(y))
                out.peak = std::max(out.peak, (double)std::fabs(y));
    };
    peakOf(l);
    if (s.channels == kStereo)
        peakOf(r);
    if (held)
        return out;
    Hash& h = out.hash;
    h.add(l.data(), frames);
    if (s.channels == kStereo)
        h.add(r.data(), frames);
    h.add(fx.ladderStateA, 7);
    h.add(fx.ladderStateB, 9);
    h.add(fx.svfState, 6);
    h.add(fx.lp4State, 12);
    h.add(fx.resoSection, 10);
    h.add(fx.dampStateL), h.add(fx.dampPrevL), h.add(fx.combOutL);
    h.add(fx.dampStateR), h.add(fx.dampPrevR), h.add(fx.combOutR);
    h.add(fx.coeff1), h.add(fx.coeff2);
    return out;
}

// The sets of values a render played (its own mode first, each mode's cutoffs from the
// highest down): a steady cutoff as it is, a moving one by the grid of 1/16 over its reach
// in that mode, the reach's ends among them.
heldlevel::Visits visitsOf(const Setting& s, const Rendered& r)
{
    heldlevel::Visits visits;
    for (int k = 0; k < 5; ++k) {
        const int mode = (s.mode + 2 * k) % 5;
        if (r.least[mode] > r.most[mode])
            continue;
        const std::vector<float> cutoffs = s.cutoff == kMoving ? heldlevel::gridOver(r.least[mode], r.most[mode], 16)
                                                               : std::vector<float>{r.least[mode], r.most[mode]};
        for (auto c = cutoffs.rbegin(); c != cutoffs.rend(); ++c)
            visits.note({{0, (float)mode}, {1, *c}});
    }
    return visits;
}

// A render's peak against the loudest of its sets held on the same input (HeldBound.h):
// false, with a line that says so, where it passes kFew times that level. `print` plays
// every set, prints the ratio and keeps the largest in `worst` (the render's name in
// `worstName`).
bool peakWithinHeld(const char* name, const Setting& s, const Rendered& r, bool print, double& worst,
                    std::string& worstName)
{
    heldlevel::Cache cache;
    const heldlevel::Loudest held = heldlevel::loudestHeld(
        r.peak, visitsOf(s, r),
        [&s](const heldlevel::Set& set) {
            const Played v{(int)set[0].second, set[1].second};
            return render(s, &v).peak;
        },
        cache, name, print);
    const double ratio = r.peak / held.level;
    if (print) {
        std::printf("%s: peak %.4g, %.3g times its values held (%.4g)\n", name, r.peak, ratio, held.level);
        if (ratio > worst) {
            worst = ratio;
            worstName = name;
        }
    }
    if (r.peak <= heldlevel::kFew * held.level)
        return true;
    std::printf("%s: peak %g, %g times the loudest of its values held (%g, at mode %g, cutoff %g): past %g\n", name,
                r.peak, ratio, held.level, held.at[0].second, held.at[1].second, heldlevel::kFew);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool checking = argc > 2 && std::strcmp(argv[1], "--check") == 0;
    const std::string prefix = argc > 1 && !checking ? argv[1] : "";
    zarbench::HashCheck check;
    if (checking && !check.load(argv[2]))
        return 1;
    const bool print = std::getenv("VYR2_PRINT_PINS") != nullptr;
    int louder = 0;
    double worst = 0.0;
    std::string worstName;
    const float rates[] = {44100.0f, 96000.0f};
    const float resonances[] = {0.0f, 0.5f, 0.85f, 1.0f};
    for (int mode = 0; mode < 5; ++mode)
        for (float rate : rates)
            for (int ch = 0; ch < kChannelKinds; ++ch)
                for (float res : resonances)
                    for (int c = 0; c < kCutoffs; ++c)
                        for (int in = 0; in < kInputs; ++in) {
                            char name[128];
                            std::snprintf(name, sizeof name, "mode%d_%g_%s_res%g_%s_%s", mode, rate,
                                          kChannelNames[ch], res, kCutoffNames[c], kInputNames[in]);
                            if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
                                (checking && !check.lists(name)))
                                continue;
                            const Setting setting{mode, rate, (Channels)ch, res, (Cutoff)c, (Input)in};
                            const Rendered rendered = render(setting);
                            const Hash& h = rendered.hash;
                            char hashes[48];
                            std::snprintf(hashes, sizeof hashes, "%016llx %016llx", (unsigned long long)h.bits,
                                          (unsigned long long)h.values);
                            if (!checking) {
                                std::printf("%s %s\n", name, hashes);
                                continue;
                            }
                            // "bits values": the values hash starts after the space.
                            const bool special = in == kSpecial;
                            check.compare(name, hashes, [special](const std::string& a, const std::string& b) {
                                if (a.size() != b.size() || a.size() < 33)
                                    return false;
                                return special ? a.compare(17, 16, b, 17, 16) == 0 : a.compare(0, 16, b, 0, 16) == 0;
                            });
                            louder += !peakWithinHeld(name, setting, rendered, print, worst, worstName);
                        }
    if (!checking)
        return 0;
    const int hashes = check.finish("bench_direct_bitexact");
    if (louder)
        std::printf("%d renders peak past %g times their values held\n", louder, heldlevel::kFew);
    else
        std::printf("every render peaks within %g times its values held\n", heldlevel::kFew);
    if (print)
        std::printf("at most %.3g times (%s)\n", worst, worstName.c_str());
    return hashes != 0 || louder != 0 ? 1 : 0;
}
