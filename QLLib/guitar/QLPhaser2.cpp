#include "QLLib/guitar/QLPhaser2.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"
#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLInstructionSets.h"
#include "QLLib/effects/QLSwitchEnergy.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

QLPhaser2::QLPhaser2(int idIn, QLSystemInfo& info, QLPowerSyncList* lists) : QLEffect(idIn, 3, info, lists)
{
    setEffectName("QLPhaser2");
    update(false);
    static const char* const names[3] = {"F", "color", "depth"};
    static const float defaultValues[3] = {0.6299f, 0.4499f, 0.49f};
    for (unsigned int i = 0; i < 3; ++i) {
        setParamName(i, names[i]);
        defaults[i] = defaultValues[i];
        setParameter(i, defaultValues[i]);
    }
}

QLPhaser2::~QLPhaser2() = default;

void QLPhaser2::update(bool)
{
    const float sr = systemInfo->sampleRate;
    feedbackGain = 0.70710677f;
    feedbackSmoothing = qlguitar::onePoleGain(6.2831855f / sr, 160.0f);
    nyquist = sr * 0.5f;
    piOverSampleRate = 3.141593f / sr;
}

void QLPhaser2::setParameter(unsigned int index, float v)
{
    // Every value keeps its law: clock() holds the swept note to 4..127 (one that is not
    // a number, from a sum of infinities, to 4) and keeps a phase that a negative rate
    // runs below 0 within a cycle of it. An infinity counts as the largest value of its
    // sign.
    // The value itself is stored as given (not a number: the default).
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = qlClampParam(v, -FLT_MAX, FLT_MAX, v);
    if (index == 0) {
        lfoRate = (v * v * v) * 8.0f;
    } else if (index == 1) {
        colorNote = v * 36.0f + 46.0f;
        centerNote = colorNote + halfDepth;
    } else {
        const float width = v * 48.0f + 12.0f;
        halfDepth = width * 0.5f;
        centerNote = halfDepth + colorNote;
    }
}

namespace {

// All-pass coefficient -(1 - t)/(t + 1) of a section at f (held to 1 Hz .. nyquist).
float sectionCoefficient(float f, float nyquist, float piOverSampleRate)
{
    if (f > nyquist)
        f = nyquist;
    if (f < 1.0f)
        f = 1.0f;
    const float w = f * piOverSampleRate;
    const float w2 = w * w;
    const float w3 = w2 * w;
    const float w5 = w3 * w2;
    const float t = w + w3 * 0.333333f + w5 * 0.133333f;
    return -((1.0f - t) / (t + 1.0f));
}

// The sine at a phase in cycles: p = phase x 1024, i its truncation, read at i mod 1024
// (taken into 0..1023) plus (p - i) steps. A phase that a negative rate runs below 0
// thus reads the table backwards, and the sweep runs backwards with it. The phase comes
// here finite and within a cycle either side of 0.
float lfoSine(float phase)
{
    const float p = phase * 1024.0f;
    const int i = (int)p;
    const unsigned int k = (unsigned int)i & 1023u;
    return sine[k] + (p - (float)i) * sinestep[k];
}

// Whether the loop's states are all finite: x - x is a zero for a finite x and not a number
// otherwise, gathered with an or.
inline bool loopStatesFinite(float low, const float (&high)[8], const float (&chainLow)[8])
{
#if defined(__SSE2__)
    __m128 any = _mm_sub_ss(_mm_set_ss(low), _mm_set_ss(low));
    for (int i = 0; i < 8; i += 4) {
        const __m128 h = _mm_loadu_ps(high + i), l = _mm_loadu_ps(chainLow + i);
        any = _mm_or_ps(any, _mm_or_ps(_mm_sub_ps(h, h), _mm_sub_ps(l, l)));
    }
    return qlGatheredZero(any);
#else
    return qlEffectScalarsFinite(low) && qlEffectFinite(high, 8) && qlEffectFinite(chainLow, 8);
#endif
}

}  // namespace

void QLPhaser2::clock()
{
    lfoPhase = lfoPhase + lfoRate * systemInfo->controlPeriodSeconds;
    qlguitar::dropWholeCycles(lfoPhase);
    while (lfoPhase > 1.0f)
        lfoPhase -= 1.0f;
    const float lfo = lfoSine(lfoPhase);
    const float note = qlguitar::clampNote(lfo * halfDepth + centerNote);
    const float a = sectionCoefficient(qlguitar::noteFrequency(*systemInfo, note), nyquist, piOverSampleRate);
    const float b = sectionCoefficient(qlguitar::noteFrequency(*systemInfo, note - 3.50995f), nyquist, piOverSampleRate);
    if (a != coefA || b != coefB) {
        // A jump spends what the loop has earned by its feedback's losses since, so that no
        // timing of moves pumps the chains (the sweep's own steps pass untouched).
        // A lone move after a stay, also just after an onset into a loop that rang down in
        // silence, may spend the allowance the stay filled.
        // A full allowance earns nothing more: its loop's decay is not worked out.
        if (allpassAllowance.nats < allpassAllowance.cap) {
            const float ran[2] = {coefA, coefB};
            allpassAllowance.earn(qlswitch::allpassLoopDecayPerFrame(feedbackGain, ran, 2, 4, loopLoss.of(feedbackGain)), allpassCredit.frames);
        }
        allpassCredit.settle(feedbackGain, systemInfo->sampleRate, creditFades);
        const qlswitch::AllpassChainMove chains[2] = {{apStateHigh, coefA, a}, {apStateLow, coefB, b}};
        qlswitch::keepAllpassLoopOnAllowance(chains, 2, 4, allpassCredit.credit, allpassAllowance, qlswitch::kFourSemitones);
    }
    coefA = a;
    coefB = b;
}

void QLPhaser2::setdrywet(float f)
{
    f = qlguitar::mixValue(f, qlguitar::kDefaultMix);
    const float h = f * 0.5f;
    dryGain = sinf((1.0f - h) * 1.570796f);
    wetGain = sinf(h * 1.570796f);
}

// A call's frames.
__attribute__((always_inline)) inline void QLPhaser2::runBody(float* __restrict left, float* __restrict right, int frames)
{
    // Input within half the float's reach (every input a player gives) lets the squares heard
    // tell that the output is finite; other input is taken as ever.
    const bool withinReach = qlswitch::withinHalfReach(left, frames);
    if (!withinReach)
        qlguitar::takeLeftInput(left, frames);
    const float e = 1e-18f;
    const float a = coefA, b = coefB, fbGain = feedbackGain, smooth = feedbackSmoothing;
    const float dry = dryGain, wet = wetGain;
    qlswitch::countFrames(allpassCredit.frames, frames);
    double heard = 0.0;
    for (int i = 0; i < frames; ++i) {
        const float x = left[i];
        const float fb = fbGain * apStateLow[7];
        const float base = feedbackLow + e;
        feedbackLow = (fb - base) * smooth + base;
        float h = fb - feedbackLow;
        if (h > 2.0f)
            h = 2.0f;
        if (h < -2.0f)
            h = -2.0f;
        float v = -(x + h);
#pragma GCC unroll 4
        for (int s = 0; s < 8; s += 2) {
            const float y = (v - apStateHigh[s + 1]) * a + apStateHigh[s] + e;
            apStateHigh[s] = v;
            apStateHigh[s + 1] = y;
            v = y;
        }
#pragma GCC unroll 4
        for (int s = 0; s < 8; s += 2) {
            const float y = (v - apStateLow[s + 1]) * b + apStateLow[s] + e;
            apStateLow[s] = v;
            apStateLow[s + 1] = y;
            v = y;
        }
        heard += (double)v * v;
        const float out = dry * x + wet * v;
        left[i] = out;
        right[i] = out;
    }
    allpassCredit.heard += heard;
    // Once per block: a state that is no longer finite starts again from silence, and so
    // does every other when the block held a sample that was not. The output is finite where
    // the input and the squares heard stay within reach (qlswitch::withinHalfReach); the
    // states are looked at four at a time, and the full guard runs only where that does not
    // tell.
    if (!(withinReach && heard < qlswitch::kHeardWithinReach && loopStatesFinite(feedbackLow, apStateHigh, apStateLow)))
        qlguitar::keepFinite(left, right, frames, {{&feedbackLow, 1}, {apStateHigh, 8}, {apStateLow, 8}});
}

void QLPhaser2::blockprocess(float* left, float* right, int frames)
{
    // The frames in the build the processor runs best (the same bits in either).
    qlRunFastest([&] { runBody(left, right, frames); });
}

void QLPhaser2::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
