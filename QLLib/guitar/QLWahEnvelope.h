#pragma once
// The envelope that both envelope wahs derive their control from, one sample at a time:
// a peak follower on the left input (falling to zero in 51 ms), a Chamberlin low-pass
// from the grid that smooths it, and a drift tracker whose difference to the smoothed
// value is the answer: the envelope reacts to changes of level, not to a steady level.
// A template over the owner, whose fields carry these names; audio-thread safe.
#include <cmath>

#include "QLLib/foundation/QLSystemInfo.h"

namespace qlguitar {

// The envelope's rate-dependent constants: the 51 ms and 180 ms releases, the attack
// column scale and the 15 Hz tracker. The smoothing coefficients keep the rate of the
// last "attack" until it is set again.
template <class Wah>
inline void wahEnvelopeRates(Wah& w, const QLSystemInfo& info)
{
    const float sr = info.sampleRate;
    const float spm = info.samplesPerMs;
    w.envelopeRelease = 1.0f / (spm * 51.0f + 1e-09f);
    w.controlRelease = 1.0f / (spm * 180.0f + 1e-09f);
    w.attackScale = (2.0f / sr) * 10.0f;
    w.trackerCoefficient = (6.28319f / sr) * 15.0f;
}

// "attack" v: a gain of 26 v - 26 dB; the smoothing reads the grid at 1/gain x scale.
template <class Wah>
inline void wahAttack(Wah& w, float v)
{
    const float a = (float)std::pow(10.0, (double)((v * 26.0f - 26.0f) / 20.0f));
    w.svfGrid.lookup((1.0f / a) * w.attackScale);
}

// "depth" v: -6 dB to +48 dB on the control.
inline float wahDepthGain(float v)
{
    return (float)std::pow(10.0, (double)((v * 54.0f - 6.0f) / 20.0f));
}

template <class Wah>
inline float wahEnvelope(Wah& w, float x)
{
    const float d = 1e-18f;
    w.envelopePeak -= w.envelopeStep;
    if (w.envelopePeak < 0.0f)
        w.envelopePeak = 0.0f;
    if (x > w.envelopePeak) {
        w.envelopePeak = x;
        w.envelopeStep = x * w.envelopeRelease;
    }
    const float s = w.smootherInputGain * (w.envelopePeak + w.previousEnvelope);
    w.previousEnvelope = w.envelopePeak;
    const float f = w.svfGrid.frequencyCoefficient;
    const float band = w.smootherBand + f * w.smootherHigh;
    const float low = w.smootherLow + f * band;
    w.smootherBand = band + d;
    w.smootherLow = low + d;
    w.smootherHigh = s - w.svfGrid.damping * w.smootherBand - w.smootherLow;
    // The tracker advances from its value two samples back: zeros at DC and at half the
    // sample rate.
    const float acc = w.trackerOlder + w.trackerCoefficient * w.trackerDifference;
    w.trackerOlder = w.trackerOutput;
    w.trackerDifference = low - w.trackerOutput;
    w.trackerOutput = acc;
    w.controlPeak -= w.controlStep;
    if (w.controlPeak < 0.0f)
        w.controlPeak = 0.0f;
    return w.trackerDifference;
}

}  // namespace qlguitar
