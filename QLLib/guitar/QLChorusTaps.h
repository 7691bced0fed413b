#pragma once
// What the two four-tap choruses share: the parameter mappings, the two free-running
// sine LFOs of a control tick, and the interpolated read of one tap from a ring.
// Templates over the owning chorus, whose fields carry these names; audio-thread safe.
#include <cmath>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"

namespace qlguitar {

// "F": 4 x (v + 0.04) Hz, the second LFO 0.809017 of that.
template <class Chorus>
inline void chorusRate(Chorus& c, float v)
{
    c.rate = v;
    c.rateOffset = v + 0.04f;
    c.lfoRate = c.rateOffset * 4.0f;
    c.lfo2Rate = c.lfoRate * 0.809017f;
}

// "depth": centre delays of 4 x (v + 0.05) ms and 1.190985 times that, in samples at
// the rate of the last update; each swings by half its centre.
template <class Chorus>
inline void chorusDepth(Chorus& c, float v)
{
    c.depth = v;
    c.depthOffset = v + 0.05f;
    c.depthMs = c.depthOffset * 4.0f;
    c.depthMs2 = c.depthMs * 1.190985f;
    c.centerDelay = c.depthMs * c.samplesPerMs;
    c.sweep = c.centerDelay * 0.5f;
    c.centerDelay2 = c.depthMs2 * c.samplesPerMs;
    c.sweep2 = c.centerDelay2 * 0.5f;
}

// One control tick of an LFO: the phase advances by one fused multiply-add and wraps
// only above 1, so a phase landing on 1.0 stays there (read as point 0).
inline float chorusLfo(float& phase, float rate, float periodSeconds)
{
    phase = fmaf(rate, periodSeconds, phase);
    dropWholeCycles(phase);
    while (phase > 1.0f)
        phase -= 1.0f;
    return sineAt(phase);
}

template <class Chorus>
inline void chorusLfos(Chorus& c)
{
    const float seconds = c.systemInfo->controlPeriodSeconds;
    c.lfoValue = chorusLfo(c.lfoPhase, c.lfoRate, seconds);
    c.lfoOffset = c.lfoValue * c.sweep;
    c.lfo2Value = chorusLfo(c.lfo2Phase, c.lfo2Rate, seconds);
    c.lfo2Offset = c.lfo2Value * c.sweep2;
}

// A delay held to the ring, 0 .. length - 1; one that is not a number counts as 0.
inline float ringDelay(float p, int length)
{
    return qlClampParam(p, 0.0f, (float)(length - 1), 0.0f);
}

// A tap at a fractional delay p behind the write index (the sample just written is
// delay 0), linear between the newer and the older neighbour. The delay is held to the
// ring for the read, so a delay left long by a fall of the sample rate (or one that is
// not a number) never reads outside it.
inline float readTap(const float* ring, int writeIndex, int length, float p)
{
    // ringDelay in two comparisons (the second also takes a delay that is not a number
    // to 0), as it runs for every tap of every frame.
    const float longest = (float)(length - 1);
    p = p > longest ? longest : p;
    p = p >= 0.0f ? p : 0.0f;
    const int d = (int)p;
    const int i = writeIndex - d;
    const float a = i < 0 ? ring[i + length] : ring[i];
    const float b = i - 1 < 0 ? ring[i - 1 + length] : ring[i - 1];
    const float f = p - (float)d;
    return b + (a - b) * (1.0f - f);
}

// The ring length for the time base's rate: 1000 samples per 44.1 kHz.
inline int chorusRingLength(const QLSystemInfo& info)
{
    return qlTruncInt(1000.0f * info.sampleRateRatio);
}

}  // namespace qlguitar
