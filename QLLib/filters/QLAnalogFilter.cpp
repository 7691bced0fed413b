#include "QLLib/filters/QLAnalogFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/filters/QLChamberlinStage.h"
#include "QLLib/filters/QLFilterTables.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

inline float sectionStep(QLAnalogFilter::HighPassSection& s, float e)
{
    s.band = flushSubnormal(s.band + s.g * s.high);
    s.low = flushSubnormal(s.low + s.g * s.band);
    s.high = e - (s.k * s.band + s.low);
    return s.high;
}

// The section's g and k at hz: row 0 of the shape tables, read with the tables' column
// rule (which extrapolates from x = 0.5 on).
void tuneSection(QLAnalogFilter::HighPassSection& s, const float* ft, const float* dt, float hz, float sr)
{
    const float x = (2.0f / sr) * hz * 10.0f;
    const FilterTableColumn c = filterTableColumn(x);
    const int i = (int)c.index;
    if (c.floor >= 10.0f) {
        s.g = ft[i];
        s.k = dt[i];
        return;
    }
    const float t = c.weight;
    s.g = ft[i] * (1.0f - t) + ft[i + 1] * t;
    s.k = dt[i] * (1.0f - t) + dt[i + 1] * t;
}

// The loop's states scaled by k (the input's low cut and the output's stand outside it).
void scaleLoop(QLAnalogFilter::AnalogLadderInstance& a, float k)
{
    for (QLAnalogFilter::HighPassSection* s : {&a.feedbackHighPass, &a.feedbackLowCut}) {
        s->band *= k;
        s->low *= k;
        s->high *= k;
    }
    for (float& x : a.stageState)
        x *= k;
    a.ladderOut *= k;
}

inline float ladderInstance(QLAnalogFilter::AnalogLadderInstance& a, float s, float inputGain, float outputGain,
                            float heardGain)
{
    const float h = sectionStep(a.inputHighPass, inputGain * s);
    const float b = sectionStep(a.feedbackHighPass, a.ladderOut);
    const float c = sectionStep(a.feedbackLowCut, a.ladderOut + a.shelfGain * b);
    float x = flushSubnormal(h + c);
    const float gain = a.ladderGain, decay = a.ladderDecay;
    for (int j = 0; j < 4; ++j) {
        const float q = gain * x;
        const float v = q + a.stageState[j];
        const float out = v > 1.0f ? 1.0f : (v < a.stageLow[j] ? a.stageLow[j] : v);
        a.stageState[j] = flushSubnormal(q - v * decay);
        x = out;
    }
    a.ladderOut = x;
    // The feedback runs at about unit gain below the corner, and the corner moves the loop's
    // slow resonance (some 20 Hz at Frequency 0 to 360 Hz at 1, at 44.1 kHz): Frequency
    // flipped between far values at about twice that resonance pumps it (up to a nat every
    // 260 to 350 frames, where either value held falls a nat in 500 to 800), with nothing
    // heard, until the stages clip; no mapping of the stage states at a move stops that. A
    // loop past heardGain times the input's peak heard (faded by heardFade) plays what moves
    // pumped into it and is scaled back to it, so that it falls with the fade. Up to 48 kHz
    // a loop held at any value plays its output at most about 60 times that peak and falls
    // at least four times as fast as the fade once the input stops: held values and a
    // player's sweeps never come near the bound there and keep their bits. At 88.2 kHz and
    // above the loop held near the top of Frequency grows by itself through the feedback's
    // 2 kHz shelf to the stages' clipping (from 0.895 at 88.2 kHz, 0.867 at 96, 0.677 at
    // 176.4 and 0.653 at 192; below that it falls by itself): held or swept there, it rings
    // on for ever without the bound. The bound acts on it once the input's faded peak falls
    // below what it rings at (about half a second after half-scale noise stops; at once under
    // noise peaking below about -48 dBFS), and the output falls 60 dB within about 2 s of the
    // input stopping and 120 dB by about 2.7 s.
    const float heardPeak = a.heardPeak * a.heardFade;
    const float in = std::fabs(h);
    a.heardPeak = in > heardPeak ? in : heardPeak;
    const float most = heardGain * a.heardPeak;
    if (std::fabs(x) > most) {
        scaleLoop(a, most / std::fabs(x));
        x = a.ladderOut;
    }
    const float y = sectionStep(a.outputHighPass, x);
    return (y * a.resGain) * outputGain;
}

// Below this magnitude every state of an instance is a tail some 600 dB down. The flushes
// of the loop stop a decay just above the subnormal numbers (a band flushed to zero
// leaves its low where it is, its products below the normal range), so a tail that has
// got there is cut to silence at once.
constexpr float kTailFloor = 1e-30f;

// The largest magnitude among an instance's states, as the bits of a float: an infinity
// or not a number is at least 0x7f800000.
uint32_t largestState(const QLAnalogFilter::AnalogLadderInstance& a)
{
    const float v[17] = {a.inputHighPass.band,  a.inputHighPass.low,   a.inputHighPass.high,
                         a.feedbackHighPass.band, a.feedbackHighPass.low, a.feedbackHighPass.high,
                         a.feedbackLowCut.band, a.feedbackLowCut.low,  a.feedbackLowCut.high,
                         a.outputHighPass.band, a.outputHighPass.low,  a.outputHighPass.high,
                         a.stageState[0],       a.stageState[1],       a.stageState[2],
                         a.stageState[3],       a.ladderOut};
    uint32_t top = 0;
    for (float x : v) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        bits &= 0x7fffffffu;
        top = bits > top ? bits : top;
    }
    return top;
}

void clearStates(QLAnalogFilter::AnalogLadderInstance& a)
{
    for (QLAnalogFilter::HighPassSection* s : {&a.inputHighPass, &a.feedbackHighPass, &a.feedbackLowCut, &a.outputHighPass})
        s->band = s->low = s->high = 0.0f;
    for (float& x : a.stageState)
        x = 0.0f;
    a.ladderOut = 0.0f;
    a.heardPeak = 0.0f;
}

}  // namespace

QLAnalogFilter::QLAnalogFilter(int idIn, QLSystemInfo& info) : QLEffect(idIn, 2, info, nullptr)
{
    setEffectName("QLAnalogFilter");
    setParamName(0, "Frequency");
    setParamName(1, "Resonance");
    for (int k = 0; k < 11; ++k) {
        svfFrequencyTable[k] = _ftable88table[k].value;
        svfDampingTable[k] = _ftable222table[k].value;
    }
    update(false);
}

void QLAnalogFilter::update(bool)
{
    const float sr = systemInfo->sampleRate;
    for (AnalogLadderInstance& a : instance) {
        tuneSection(a.inputHighPass, svfFrequencyTable, svfDampingTable, lowCutHz, sr);
        tuneSection(a.feedbackHighPass, svfFrequencyTable, svfDampingTable, feedbackCutHz, sr);
        a.shelfGain = (float)std::pow(10.0, (double)(feedbackShelfDb / 20.0f));
        tuneSection(a.feedbackLowCut, svfFrequencyTable, svfDampingTable, lowCutHz, sr);
        for (float& low : a.stageLow)
            low = -1.0f;
        a.ladderRadiansPerHz = twoPi / (rateMultiplier * sr);
        a.heardFade = (float)std::exp(-(double)heardFadeRate / (double)sr);
        tuneSection(a.outputHighPass, svfFrequencyTable, svfDampingTable, lowCutHz, sr);
    }
}

void QLAnalogFilter::setParameter(unsigned int index, float value)
{
    if (index >= 2)
        return;
    values[index] = value;
    if (index == 0) {
        float c = value > minFrequency ? value : minFrequency;  // NaN counts as the lowest
        if (c > 1.0f)
            c = 1.0f;
        const float hz = c * c * (0.5f * systemInfo->sampleRate);
        for (AnalogLadderInstance& a : instance) {
            float w = hz * a.ladderRadiansPerHz;
            w = w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f;
            a.ladderGain = w * 0.5f;
            a.ladderDecay = w - 1.0f;
        }
    } else {
        const float r = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
        const float p = r * 0.5f + 0.5f;
        const float gain = 1.0f + ((0.53f - p * 0.32f) * p) * 1.72f;
        for (AnalogLadderInstance& a : instance)
            a.resGain = gain;
    }
}

void QLAnalogFilter::blockprocess(float* left, float* right, int frames)
{
    if (frames < 1)
        return;
    // The filter hears the right channel alone: a sample of it that is no number (or an
    // infinity) is taken as silence before either instance sees it.
    if (!qlEffectFinite(right, frames))
        qlEffectSilenceNonFinite(right, frames);
    AnalogLadderInstance a = instance[0];
    AnalogLadderInstance b = instance[1];
    const float in = inputGain, out = outputGain, most = heardGain;
    for (int n = 0; n < frames; ++n) {
        const float first = ladderInstance(a, right[n], in, out, most);
        left[n] = first;
        right[n] = ladderInstance(b, first, in, out, most);
    }
    // Once per block: a sample that is not finite from a state that overflowed starts both
    // instances again from silence, and the output keeps only its finite samples; a tail
    // that has died away falls silent.
    uint32_t floorBits;
    std::memcpy(&floorBits, &kTailFloor, sizeof floorBits);
    const uint32_t top = std::max(largestState(a), largestState(b));
    if (!qlEffectHandOut(left, right, frames) || top >= 0x7f800000u || top < floorBits) {
        clearStates(a);
        clearStates(b);
    }
    // A peak faded as far as the tails are cleared bounds nothing that still sounds.
    for (AnalogLadderInstance* i : {&a, &b})
        if (i->heardPeak < kTailFloor)
            i->heardPeak = 0.0f;
    instance[0] = a;
    instance[1] = b;
}
