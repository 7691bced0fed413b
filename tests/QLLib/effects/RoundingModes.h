#pragma once
// The library's classes under the processor's other rounding modes and its flush-to-zero and
// denormals-are-zero bits, which a host or another plug-in on the same audio thread may
// leave set (a fast floor rounds toward negative infinity, say). A class plays other samples
// under each: its coefficients and the positions it reads round another way. What must not
// change is what it does: a check of its output that reads a finite block as not finite
// clears its states after every call, and then the level falls and nothing rings on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "tests/QLLib/effects/CallPatterns.h"
#include "tests/QLLib/effects/RecoverySubjects.h"

namespace fxtest {
namespace rounding {

// A rounding mode, with or without flush-to-zero and denormals-are-zero.
struct FloatMode {
    int round;
    bool flushZero;
    const char* name;
};

inline std::vector<FloatMode> directedModes()
{
    return {{FE_DOWNWARD, false, "down"}, {FE_UPWARD, false, "up"}, {FE_TOWARDZERO, false, "toward zero"}};
}

inline std::vector<FloatMode> everyMode()
{
    std::vector<FloatMode> m = {{FE_TONEAREST, false, "nearest"}, {FE_TONEAREST, true, "nearest, ftz/daz"}};
    for (const FloatMode& d : directedModes()) {
        m.push_back(d);
        m.push_back({d.round, true, d.round == FE_DOWNWARD ? "down, ftz/daz"
                                    : d.round == FE_UPWARD ? "up, ftz/daz"
                                                           : "toward zero, ftz/daz"});
    }
    return m;
}

// The mode for as long as it lives; the one before it comes back after.
class ScopedFloatMode {
public:
    explicit ScopedFloatMode(const FloatMode& m) : round_(std::fegetround())
    {
#if defined(__SSE2__)
        csr_ = _mm_getcsr();
        if (m.flushZero)
            _mm_setcsr(csr_ | 0x8040u);
#endif
        std::fesetround(m.round);
    }
    ~ScopedFloatMode()
    {
        std::fesetround(round_);
#if defined(__SSE2__)
        _mm_setcsr(csr_);
#endif
    }
    ScopedFloatMode(const ScopedFloatMode&) = delete;
    ScopedFloatMode& operator=(const ScopedFloatMode&) = delete;

private:
    int round_;
#if defined(__SSE2__)
    unsigned int csr_ = 0;
#endif
};

// Half-scale noise on 16-frame calls at 44.1 kHz, then as many frames of silence, a clock
// before each call, the subject made, prepared and set (its middle values, then `values`)
// under the mode, as a host that left it set would; the two channels' output one after the
// other.
inline std::vector<float> playUnderMode(const Subject& s, const std::vector<Setting>& values, const FloatMode& mode,
                                        int frames)
{
    std::vector<float> l = detail::halfNoise(frames, 0x7a11u), r = detail::halfNoise(frames, 0x7a12u);
    l.resize(2 * (size_t)frames, 0.0f);
    r.resize(2 * (size_t)frames, 0.0f);
    {
        ScopedFloatMode scoped(mode);
        TimeBase tb(44100.0f, s.bpm);
        std::unique_ptr<QLEffect> fx = detail::readiedAtBase(s, tb.info);
        for (const Setting& v : values)
            apply(*fx, v);
        const bool clocked = fx->needsClock();
        for (int at = 0; at < 2 * frames; at += 16) {
            if (clocked)
                fx->clock();
            fx->blockprocess(l.data() + at, r.data() + at, std::min(16, 2 * frames - at));
        }
    }
    l.insert(l.end(), r.begin(), r.end());
    return l;
}

// A run's power in dB over the noise and over `tail` frames of the silence after it from its
// `skip`th on, both channels (+400 where a sample is no number, -400 for silence).
struct Levels {
    double noise, tail;
};

inline Levels levelsOf(const std::vector<float>& run, int frames, int skip, int tail)
{
    double p[2] = {0.0, 0.0};
    const size_t half = run.size() / 2;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < (size_t)(frames + skip + tail); ++i) {
            const double x = run[ch * half + i];
            if (!std::isfinite(x))
                return {400.0, 400.0};
            if (i < (size_t)frames || i >= (size_t)(frames + skip))
                p[i < (size_t)frames ? 0 : 1] += x * x;
        }
    auto db = [](double e) { return e > 0.0 ? 10.0 * std::log10(e) : -400.0; };
    return {db(p[0]), db(p[1])};
}

// Two settings in 0..1 of every value: the middle (the subject's own base) and one drawn
// over the whole range, its ends included, the mix among them, the same draw for every mode.
inline std::vector<std::vector<Setting>> settingsOf(const Subject& s, uint32_t seed)
{
    TimeBase tb;
    std::unique_ptr<QLEffect> fx = detail::readiedAtBase(s, tb.info);
    std::vector<std::vector<Setting>> sets = {{}};
    std::vector<Setting> drawn;
    uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return (double)(x >> 8) / 16777216.0;
    };
    for (int i = 0; i < fx->numParams; ++i) {
        const double u = next();
        // Parameters the subject holds at its own values stay there (a short line, say).
        bool own = false;
        for (const Setting& b : s.base)
            own = own || b.index == i;
        if (!own)
            drawn.push_back({i, u < 0.1 ? 0.0f : (u < 0.2 ? 1.0f : (float)next())});
    }
    if (s.mix)
        drawn.push_back({-1, (float)next()});
    sets.push_back(drawn);
    return sets;
}

// The subject at its two settings under every directed rounding mode, and every mode with
// flush-to-zero and denormals-are-zero, against the same run rounding to nearest: its level
// over the noise within `levelDb`, and what rings on into the silence after it within
// `tailDb` of that run's (a class that clears its states after every call plays a ring of
// its last call at most). A mode may play other samples: a position read or a coefficient
// rounds another way. The ring is read from the `skip`th frame of the silence on: a sample
// held a few frames past the input's end (a crusher's) ends on either side of it as the
// hold's phase rounds. A ring that the run rounding to nearest holds `quietDb` under the
// noise, or less, is not compared; a mode's stays under `quietDb` + `tailDb` then.
inline ::testing::AssertionResult playAlike(const Subject& s, int frames, int skip = 256, int tail = 4096,
                                            double levelDb = 0.25, double tailDb = 3.0, double quietDb = -100.0)
{
    std::ostringstream failures;
    int failed = 0;
    uint32_t seed = 0x5eedu;
    for (char c : s.name)
        seed = seed * 31u + (uint8_t)c;
    for (const std::vector<Setting>& values : settingsOf(s, seed)) {
        const std::vector<float> nearest = playUnderMode(s, values, {FE_TONEAREST, false, "nearest"}, frames);
        const Levels reference = levelsOf(nearest, frames, skip, tail);
        const std::string setting = values.empty() ? "middle values" : "drawn values " + describe(values);
        const bool rings = reference.tail - reference.noise > quietDb;
        for (const FloatMode& m : everyMode()) {
            if (m.round == FE_TONEAREST && !m.flushZero)
                continue;
            const Levels run = levelsOf(playUnderMode(s, values, m, frames), frames, skip, tail);
            const bool level = std::fabs(run.noise - reference.noise) <= levelDb;
            const bool ring = rings ? std::fabs(run.tail - reference.tail) <= tailDb
                                    : run.tail - reference.noise <= quietDb + tailDb;
            if (!(level && ring)) {
                ++failed;
                failures << "\n  " << setting << ", " << m.name << ": " << run.noise - reference.noise
                         << " dB over the noise, the ring " << run.tail - run.noise
                         << " dB under it where rounding to nearest's is "
                         << reference.tail - reference.noise << " dB";
            }
        }
    }
    if (failed == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.name << ", " << failed << " runs apart:" << failures.str();
}

// A subject's name as a test's: its letters and digits.
inline std::string caseName(const ::testing::TestParamInfo<Subject>& i)
{
    std::string n;
    for (char c : i.param.name)
        if (std::isalnum((unsigned char)c))
            n += c;
    return n;
}

}  // namespace rounding
}  // namespace fxtest
