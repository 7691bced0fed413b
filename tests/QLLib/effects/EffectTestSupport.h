#pragma once
// A time base set up as the plug-in object sets its own (control period 16), with
// its reset and tempo-listener registries, plus helpers that drive an effect by the
// calling contract: clock() when asked for, then one control period of frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "tests/support/PythonJudge.h"
#include "tests/support/TestSupport.h"

namespace fxtest {

// The python judges (scipyPython, runPython, numbers, judge) live in the shared test support.
using testsupport::judge;
using testsupport::numbers;
using testsupport::runPython;
using testsupport::scipyPython;

struct TimeBase {
    QLMemoryManager memory;
    QLBPMChangeManager tempo;
    QLSystemInfo info;

    explicit TimeBase(float sampleRate = 44100.0f, double bpm = 120.0, bool registries = true)
        : info(16, registries ? &memory : nullptr, registries ? &tempo : nullptr)
    {
        info.controlPeriod = 16.0f;
        info.controlPeriodInt = 16;
        info.invControlPeriod = 1.0f / 16.0f;
        info.setSampleRate(sampleRate);
        info.setBPM(bpm);
    }

    // A tempo change as the plug-in object delivers it.
    void changeTempo(double bpm)
    {
        info.setBPM(bpm);
        for (QLBPMChangeInterface* l : tempo.listeners)
            l->onBPMChange();
    }

    bool hasEntry(const void* block) const
    {
        for (const auto& e : memory.entries)
            if (e.block == block)
                return true;
        return false;
    }
};

// Processes left/right in control periods of `period` frames with clock() first when needed.
inline void run(QLEffect& fx, float* left, float* right, int frames, bool wet = false, int period = 16)
{
    for (int at = 0; at < frames; at += period) {
        const int n = frames - at < period ? frames - at : period;
        if (fx.needsClock())
            fx.clock();
        if (wet)
            fx.blockprocessWet(left + at, right + at, n);
        else
            fx.blockprocess(left + at, right + at, n);
    }
}

// Sets each (index, value) pair on each of the effects, in order.
template <class Effect>
void setParameters(std::initializer_list<Effect*> effects, std::initializer_list<std::pair<unsigned int, float>> values)
{
    for (Effect* fx : effects)
        for (const auto& v : values)
            fx->setParameter(v.first, v.second);
}

inline bool allFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Sets one value of an effect: an index below 0 is the mix.
inline void setValue(QLEffect& fx, int index, float value)
{
    if (index < 0)
        fx.setdrywet(value);
    else
        fx.setParameter((unsigned int)index, value);
}

// The largest magnitude of n samples, or `peak` where that is larger; a sample that is no
// number counts as infinite.
inline double peakOf(const float* x, int n, double peak = 0.0)
{
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs((double)x[i]);
        peak = std::isnan(a) ? HUGE_VAL : std::max(peak, a);
    }
    return peak;
}

// The largest magnitude of x's samples from `from` up to `to` (held to x), as above.
inline double peakOf(const std::vector<float>& x, long from, long to)
{
    from = std::max(0L, from);
    to = std::min<long>(to, (long)x.size());
    return to > from ? peakOf(x.data() + from, (int)(to - from)) : 0.0;
}

// The largest magnitude of either channel, as above.
inline double peakOf(const std::vector<float>& l, const std::vector<float>& r)
{
    return peakOf(r.data(), (int)r.size(), peakOf(l.data(), (int)l.size()));
}

// The loudest of n frames of both channels raises `peak`; `worst` takes its frame, `at` + i.
inline void trackPeak(const float* l, const float* r, int n, int at, float& peak, int& worst)
{
    for (int i = 0; i < n; ++i) {
        const float m = std::fabs(l[i]) > std::fabs(r[i]) ? std::fabs(l[i]) : std::fabs(r[i]);
        if (!(m <= peak)) {
            peak = m;
            worst = at + i;
        }
    }
}

// Full-scale white noise in -1..1 from a small local generator (no shared state).
inline std::vector<float> noise(size_t n, uint32_t seed)
{
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = (float)((double)(seed >> 8) / 8388608.0 - 1.0);
    }
    return v;
}

// The display text of a value written into a buffer with guard bytes after the room a
// caller gives (kQLEffectTextSize): it must end inside the room and leave the guard bytes
// as they were. The text is copied to `out` when given.
inline ::testing::AssertionResult textKeepsToItsRoom(QLEffect& fx, unsigned int index, float v,
                                                     std::string* out = nullptr)
{
    char buf[kQLEffectTextSize + 64];
    std::memset(buf, 0x5a, sizeof buf);
    buf[0] = 0;
    fx.getParameterValueString(index, v, buf);
    for (size_t i = kQLEffectTextSize; i < sizeof buf; ++i)
        if (buf[i] != 0x5a)
            return ::testing::AssertionFailure() << fx.effectName << " index " << index << " value " << v
                                                 << ": written past the room at byte " << i;
    const size_t n = strnlen(buf, kQLEffectTextSize);
    if (n >= (size_t)kQLEffectTextSize)
        return ::testing::AssertionFailure() << fx.effectName << " index " << index << " value " << v
                                             << ": no terminator inside the room";
    if (out)
        *out = buf;
    return ::testing::AssertionSuccess();
}

inline std::string text(QLEffect& fx, unsigned int index, float v)
{
    char buf[256];
    std::strcpy(buf, "<untouched>");
    fx.getParameterValueString(index, v, buf);
    return buf;
}

inline std::string paramName(QLEffect& fx, unsigned int index)
{
    char buf[64];
    fx.getParameterName(index, buf);
    return buf;
}

// |sum h[n] e^(-j w n)|: the gain at w (radians per sample) of an impulse response.
inline double dftGain(const std::vector<float>& h, double w)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < h.size(); ++n) {
        re += h[n] * std::cos(w * (double)n);
        im -= h[n] * std::sin(w * (double)n);
    }
    return std::hypot(re, im);
}

// The frequencies (radians per sample) at which the response checks compare gains.
inline std::vector<double> probeFrequencies()
{
    return {0.003, 0.01, 0.03, 0.07, 0.1, 0.2, 0.4, 0.8, 1.5, 2.5, 3.0};
}

// A python list literal of the probe frequencies.
inline std::string probeList()
{
    std::string s = "[";
    for (double w : probeFrequencies())
        s += std::to_string(w) + ",";
    return s + "]";
}

}  // namespace fxtest
