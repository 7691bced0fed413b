// The classic filter's offset held from one impulse, and the analog filter's bits against its
// loop without the bound at 48 kHz and below (LIMITS.md, "f at 0: an offset held" and "The
// analog filter (QLAnalogFilter)").
#include "bench/limits/ClassicAnalogLimits.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QLLib/filters/QLVYRClassic.h"
#include "bench/limits/LimitsReplay.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/QLLib/filters/AnalogFilterRuns.h"
#include "tests/QLLib/filters/FilterTestSupport.h"

namespace classicanaloglimits {

using limitsreplay::fmt;
using limitsreplay::say;

namespace {

// The classic filter at f 1, resonance 1, typ10 1 and the mix 1: a clock, a first call of 9
// frames whose first frame is 1 on both channels, then f 0 and 16-frame calls of silence with a
// clock each, 10 s in all; the peak of each second. With `law`, its guards off.
std::vector<double> impulseSeconds(float rate, bool law)
{
    flttest::TimeBase tb(rate);
    QLVYRClassic fx(1, tb.info, nullptr);
    fx.prepare();
    fx.guards.playLaw = law;
    fx.setParameter(0, 1.0f);
    fx.setParameter(1, 1.0f);
    fx.setParameter(2, 1.0f);
    fx.setdrywet(1.0f);
    const int second = (int)rate, frames = 10 * second;
    std::vector<float> l((size_t)frames, 0.0f), r((size_t)frames, 0.0f);
    l[0] = r[0] = 1.0f;
    fx.clock();
    fx.blockprocess(l.data(), r.data(), 9);
    fx.setParameter(0, 0.0f);
    for (int at = 9; at < frames; at += 16) {
        fx.clock();
        fx.blockprocess(l.data() + at, r.data() + at, std::min(16, frames - at));
    }
    std::vector<double> seconds;
    for (int k = 0; k < 10; ++k)
        seconds.push_back(fxtest::peakOf(l.data() + (size_t)k * (size_t)second, second,
                                         fxtest::peakOf(r.data() + (size_t)k * (size_t)second, second)));
    return seconds;
}

}  // namespace

void impulseThenZero(const char* section)
{
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        const std::vector<double> guarded = impulseSeconds(rate, false), law = impulseSeconds(rate, true);
        say(section, fmt("one impulse of 1 in a first call of 9 frames at f 1, resonance 1, then f 0 through silence, "
                         "%g kHz: %.3g in the second second, %.3g in the tenth; without guards %.3g and %.3g%s",
                         rate / 1000.0f, guarded[1], guarded[9], law[1], law[9],
                         guarded == law ? " (the same peaks)" : ""));
    }
}

void analogBits(const char* section)
{
    int rows = 0, same = 0;
    double loudest = 0.0;
    for (float rate : {22050.0f, 44100.0f, 48000.0f})
        for (float level : {1.0f, 1e-3f})
            for (const analogruns::HeldOrSwept& setting : analogruns::heldAndSwept()) {
                const auto played = analogruns::playHeldOrSwept(rate, level, setting);
                ++rows;
                same += played.first == played.second ? 1 : 0;
                for (float x : played.first)
                    loudest = std::max(loudest, (double)std::fabs(x));
            }
    say(section, fmt("22.05, 44.1 and 48 kHz, Frequency held on a grid of 1/16 and at 0.97 and 0.99 or swept over 0..1 "
                     "on sines of 0.5, 5 and 40 Hz, Resonance 0.7, noise of 1 or 0.001 then silence, calls of random "
                     "length: %d of %d rows with the bits of the loop without the guard (the loudest %.3g)",
                     same, rows, loudest));
}

}  // namespace classicanaloglimits
