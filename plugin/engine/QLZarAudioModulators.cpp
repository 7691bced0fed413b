// Control-tick steps of three of the four modulation sources: the wobble modulator
// (WBL), the step sequencer (SEQ) and the LFO with the envelope follower's modulation
// sums. Each runs once per control tick, in this order; a source that runs later in the
// tick is read by the earlier ones with its value of the previous tick.
//
// Real time: audio thread. No allocation; the wobble's random shapes and the
// sequencer's refresh go through setParameter, whose handlers allocate nothing.
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Park-Miller step: seed * 16807 modulo 2^31 - 1, the product wrapping at 32 bits and
// the remainder taking the sign of the dividend.
inline int32_t parkMiller(int32_t seed)
{
    const int32_t product = (int32_t)((uint32_t)seed * 16807u);
    return product % 2147483647;
}

constexpr float kTwoToMinus31 = 4.65661287e-10f;

// Whether any of x[0..n) differs from g (n a multiple of 4); "!=" per element, so a NaN
// differs.
inline bool anyDiffers(const float* x, int n, float g)
{
    const __m128 gv = _mm_set1_ps(g);
    __m128 d = _mm_setzero_ps();
    for (int i = 0; i < n; i += 4)
        d = _mm_or_ps(d, _mm_cmpneq_ps(_mm_loadu_ps(x + i), gv));
    return _mm_movemask_ps(d) != 0;
}

// Whether fabs(x[i]) != y[i] for any i in 0..n (n a multiple of 4).
inline bool anyAbsDiffers(const float* x, const float* y, int n)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 d = _mm_setzero_ps();
    for (int i = 0; i < n; i += 4)
        d = _mm_or_ps(d, _mm_cmpneq_ps(_mm_andnot_ps(sign, _mm_loadu_ps(x + i)), _mm_loadu_ps(y + i)));
    return _mm_movemask_ps(d) != 0;
}

// Whether x[0..n) and y[0..n) differ in any bit (n a multiple of 4).
inline bool anyBitsDiffer(const float* x, const float* y, int n)
{
    __m128i d = _mm_setzero_si128();
    for (int i = 0; i < n; i += 4)
        d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) != 0xFFFF;
}

// Truncated fraction of a non-negative double phase, taken in single precision.
inline float fraction(double t) { return (float)(t - std::trunc(t)); }

}  // namespace

// ---------------------------------------------------------------------------------------
QLZAR_AUDIO_CLONES void QLZarOvodiv::wobbleTick()
{
    const float ef = efOutput;
    const float lfo = lfoOutput;
    const float seq = seqOutput;

    // Knob position and speed slot.
    const float s = ((wblKnobEfDepth * ef + wblKnobLfoDepth * lfo) + wblKnobSeqDepth * seq) + wobbleKnobQuantized;
    int slot;
    if (s > 1.0f) {
        qlStoreShared(wblKnobModulated, 1.0f);
        slot = 11;
    } else {
        qlStoreShared(wblKnobModulated, s > 0.0f ? s : 0.0f);
        const float x = 12.0f * wblKnobModulated;
        slot = (int)(x < 11.0f ? x : 11.0f);
    }

    // Random trigger: a rising edge draws sixteen numbers in a row.
    const float r = wblRandomOn + wblRndEfDepth * ef + wblRndLfoDepth * lfo + wblRndSeqDepth * seq;
    qlStoreShared(wblRandomLevel, clamp01(r));
    const float g = wblRandomLevel >= 0.5f ? 1.0f : 0.0f;
    // Almost every tick finds all sixteen states at g already (a NaN state counts as
    // different, as in the step loop).
    if (anyDiffers(wblTriggerStates, kSteps, g)) {
        for (int i = 0; i < kSteps; ++i) {
            if (g != wblTriggerStates[i]) {
                wblTriggerStates[i] = g;
                if (g > 0.0f) {
                    wblRandomSeed = parkMiller(wblRandomSeed);
                    wblRandomValues[i] = (float)wblRandomSeed * kTwoToMinus31;
                }
            }
        }
    }
    // New shapes are sent once; a later hand edit of a slot is left alone.
    if (anyAbsDiffers(wblRandomValues, wblSentWaves, 12)) {
        for (int i = 0; i < 12; ++i) {
            const float v = std::fabs(wblRandomValues[i]);
            if (v != wblSentWaves[i]) {
                wblSentWaves[i] = v;
                setParameter(219 + i, v);
            }
        }
    }

    // Oscillator, phase-locked to the song position.
    qlStoreShared(barPosition, systemInfo.songPositionExact * 0.25);
    const float speed = *wblRatePtrs[slot];
    int shape = (int)*wblShapePtrs[slot];
    if (shape < 0 || shape > 15)
        shape = 0;
    const double t = (double)speed * ((double)wblPhaseQuantized + barPosition);
    const float p = fraction(t);
    const float q = 1.0f - p;
    const float h = p > 0.49999899f ? 1.0f : 0.0f;
    const float tri = p > 0.49999899f ? 1.0f - p : p;
    // The sine only for the two shapes that use it: a library call every tick otherwise.
    auto sine = [this, p] { return std::sin(twoPi * p); };

    float value = wblOutput;
    switch (shape) {
    case 1: value = 0.0f; break;
    case 2: value = 0.25f; break;
    case 3: value = 0.5f; break;
    case 4: value = 0.75f; break;
    case 5: value = 1.0f; break;
    case 6: value = 1.0f - (float)std::pow((double)q, 0.4); break;
    case 7: value = p; break;
    case 8: value = 1.0f - q * q * q; break;
    case 9: value = q * q * q; break;
    case 10: value = q; break;
    case 11: value = (float)std::pow((double)q, 0.4); break;
    case 12: value = h; break;
    case 13: value = 2.0f * tri; break;
    case 14: value = 1.0f - std::fabs(sine()); break;
    case 15: value = 0.5f * sine() + 0.5f; break;
    default: break;  // 0 holds the last output
    }
    wblOutput = value;
}

// ---------------------------------------------------------------------------------------
void QLZarOvodiv::updateSeqTerms()
{
    const float s = seqOutput;
    lfoRateSeqTerm = lfoRateSeqDepth * s;
    lfoWaveSeqTerm = lfoWaveSeqDepth * s;
    lfoTrigSeqTerm = lfoTrigSeqDepth * s;
    efGainSeqTerm = efGainSeqDepth * s;
    efAttSeqTerm = efAttSeqDepth * s;
    efDecSeqTerm = efDecSeqDepth * s;
    efFreqSeqTerm = efFreqSeqDepth * s;
    cutoffSeqTerm = cutoffSeqDepth * s;
    vowelASeqTerm = vowelASeqDepth * s;
    vowelBSeqTerm = vowelBSeqDepth * s;
    resoSeqTerm = resoSeqDepth * s;
    odSeqTerm = odSeqDepth * s;
    mixSeqTerm = mixSeqDepth * s;
}

QLZAR_AUDIO_CLONES void QLZarOvodiv::sequencerTick()
{
    const float ef = efOutput;
    const float lfo = lfoOutput;
    const float wbl = wblOutput;
    QLSystemInfo& si = systemInfo;

    // Random trigger and the editor refresh on its rising edge.
    const float r = ((seqRndLfoDepth * lfo + seqRndEfDepth * ef) + seqRandomOn) + seqRndWblDepth * wbl;
    qlStoreShared(seqRandomLevel, clamp01(r));
    const float g = seqRandomLevel >= 0.5f ? 1.0f : 0.0f;
    if (1.0f - g != seqRandomEdge) {
        seqRandomEdge = 1.0f - g;
        if (seqRandomEdge == 0.0f) {
            qlStoreShared(seqRefreshRequest, 1);
            setParameter(109, -1.0f);
        }
    }

    qlStoreShared(seqRateModulation, (seqTempoEfDepth * ef + seqTempoLfoDepth * lfo) + seqTempoWblDepth * wbl);

    if (anyDiffers(seqTriggerStates, kSteps, g)) {
        for (int i = 0; i < kSteps; ++i) {
            if (g != seqTriggerStates[i]) {
                seqTriggerStates[i] = g;
                if (g > 0.0f) {
                    seqRandomSeed = parkMiller(seqRandomSeed);
                    seqRandomValues[i] = (float)seqRandomSeed * kTwoToMinus31;
                }
            }
        }
    }

    // Pending step writes: the drawn step while the trigger is low, sixteen random
    // values while it is high.
    if (g == 0.0f) {
        for (int k = 0; k < kSteps; ++k) {
            seqPendingSteps[k] = stepDrawStep;
            seqPendingValues[k] = stepDrawLevel;
        }
        qlStoreShared(seqPendingDrawn, qlLoadShared(stepDrawHeld));
    } else {
        for (int k = 0; k < kSteps; ++k) {
            seqPendingSteps[k] = (float)k;
            seqPendingValues[k] = std::fabs(seqRandomValues[k]);
        }
        qlStoreShared(seqPendingDrawn, 0);
    }
    if (g != seqWriteEdge) {
        seqWriteEdge = g;
        if (g > 0.0f) {
            seqWriteToggle = seqWriteToggle == 1.0f ? 0.98f : 1.0f;
            const float marker = seqWriteToggle + stepDrawOffset;
            if (marker != seqWriteMarker) {
                seqWriteMarker = marker;
                for (int k = 0; k < kSteps; ++k) {
                    const int step = (int)seqPendingSteps[k];
                    if (step >= 0 && step < kSteps)
                        stepTable.setValue(step, seqPendingValues[k]);
                }
            }
        }
    }

    stepTable.setPosY(0.0f);
    // The current row's step values, which the editor shows: a row that differs in any bit
    // is taken over with one shared store per step (almost every tick finds it as it was).
    if (stepTable.rows) {
        const QLTable& row = *stepTable.getCurrentTable();
        const int n = row.count < (uint32_t)kSteps ? (int)row.count : kSteps;
        if (n < kSteps || anyBitsDiffer(row.values, seqStepValues, kSteps))
            for (int k = 0; k < n; ++k)
                qlStoreShared(seqStepValues[k], row.values[k]);
    }

    // Step rate, re-evaluated only when the song position enters a new sixteenth.
    const float n = (float)std::trunc(4.0 * si.songPositionExact);
    if (n != seqLastSixteenth) {
        seqLastSixteenth = n;
        if (n > 0.0f) {
            seqRateLevel = clamp01(seqTempo + seqRateModulation);
            seqStepsPerBar = rateTable[(int)(19.0f * seqRateLevel)];
        }
    }

    // Step indices of the four directions.
    const double position = (double)seqStepsPerBar * barPosition;
    const uint32_t whole = std::isfinite(position) ? (uint32_t)(int64_t)position : 0u;
    const float f = (float)(whole & 15u);
    seqForwardStep = f;
    seqBackwardStep = 15.0f - f;
    if (f != seqLastForwardStep && f == 0.0f)
        seqCycleCount += 1.0f;
    seqLastForwardStep = f;
    if (seqCycleCount >= 16.0f) {
        seqCycleCount = 0.0f;
        seqPendulumStep = f;
    } else {
        seqPendulumStep = ((int)seqCycleCount & 1) == 0 ? f : 15.0f - f;
    }
    if (f != seqRandomStepLast) {
        seqRandomStepLast = f;
        seqRandomStepSeed = parkMiller(seqRandomStepSeed);
        seqRandomStep = std::trunc(std::fabs((float)seqRandomStepSeed * kTwoToMinus31 * 16.0f));
    }

    // Played step and the value of the step after it.
    const float c = seqStepSource ? *seqStepSource : seqForwardStep;
    qlStoreShared(seqCurrentStep, c > 0.0f ? (c < 15.0f ? c : 15.0f) : 0.0f);
    const int i = (int)seqCurrentStep;
    // One step in milliseconds; no glide while the step rate is still unknown (the
    // transport has not yet passed its first sixteenth).
    float glideLength = 0.0f;
    if (seqStepGlide[i] != 0.0f && seqStepsPerBar > 0.0f)
        glideLength = (samplesPerBar / seqStepsPerBar) * msPerSample;
    const float vCur = seqStepValues[i];
    const int next = ((int)(c + 1.0f) % kSteps + kSteps) % kSteps;
    const float vNext = seqStepValues[next];

    if (vNext != seqTarget) {
        seqTarget = vNext;
        if (glideLength == 0.0f) {
            qlStoreShared(seqOutput, vNext);
            updateSeqTerms();
        } else {
            qlStoreShared(seqOutput, vCur);
            seqGlideTicks = glideLength * si.controlTicksPerMs;
            seqGlideStep = (vCur - vNext) / seqGlideTicks;
        }
    }
    if (seqOutput != seqTarget) {
        seqGlideTicks -= 1.0f;
        qlStoreShared(seqOutput, seqOutput - seqGlideStep);
        if (seqGlideTicks <= 0.0f) {
            qlStoreShared(seqOutput, seqTarget);
            seqGlideStep = 0.0f;
        }
        updateSeqTerms();
    }
}

// ---------------------------------------------------------------------------------------
QLZAR_AUDIO_CLONES void QLZarOvodiv::lfoTick()
{
    const float ef = efOutput;
    const float wbl = wblOutput;
    QLSystemInfo& si = systemInfo;

    // The modulations, the wave level, the rate row and the free increment are shown by the
    // editor: shared stores.
    qlStoreShared(lfoRateModulation, (lfoRateWblDepth * wbl + lfoRateEfDepth * ef) + lfoRateSeqTerm);
    const float x = clamp01(lfoRate + lfoRateModulation);
    qlStoreShared(lfoWaveModulation, (lfoWaveWblDepth * wbl + lfoWaveEfDepth * ef) + lfoWaveSeqTerm);
    qlStoreShared(lfoWaveLevel, clamp01(lfoWave + lfoWaveModulation));
    qlStoreShared(lfoTrigModulation, (lfoTrigWblDepth * wbl + lfoTrigEfDepth * ef) + lfoTrigSeqTerm);
    const float sensitivity = clamp01(lfoTrigSens + lfoTrigModulation);

    // Level trigger.
    float e = triggerLevel >= sensitivity ? triggerLevel : 0.0f;
    if (lfoTrigOn == 0.0f)
        e = 0.0f;

    // Transport gate: high for about a millisecond after the transport starts.
    const float transport = si.transportMark;
    if (transport != lfoLastTransport) {
        lfoLastTransport = transport;
        if (transport != 0.0f) {
            lfoStartGate = 1.0f;
            lfoStartRamp = 1.0f;
            lfoStartStep = 1.0f / (si.controlTicksPerMs + 1e-18f);
        } else {
            lfoStartGate = 1.0f;
            lfoStartRamp -= lfoStartStep;
            if (lfoStartRamp < 0.0f)
                lfoStartGate = 0.0f;
        }
    } else if (lfoStartRamp > 0.0f) {
        lfoStartRamp -= lfoStartStep;
        if (lfoStartRamp < 0.0f)
            lfoStartGate = 0.0f;
    }
    const float trigger = (lfoStartGate + lfoManTrigOn) + e;
    lfoTriggerSum = trigger;

    // Rate and phase.
    qlStoreShared(lfoRatePosition, 19.0f * x);
    const float cycles = rateTable[(int)(19.0f * x)];
    const float freeRate = 100.0f * x * x;
    qlStoreShared(lfoFreeIncrement, (double)freeRate * secondsPerTickD);
    const float cycleLength = samplesPerBar / cycles;
    const double increment =
        lfoSyncMode == 2.0f ? lfoFreeIncrement : (double)((si.sampleRate / cycleLength) * secondsPerTick);
    lfoPhase += increment;
    if (lfoPhase >= 1.0)
        lfoPhase = 0.0;
    if (trigger != lfoLastTrigger) {
        lfoLastTrigger = trigger;
        if (trigger > 0.0f)
            lfoPhase = 0.0;
    }
    const float p = lfoSyncMode == 0.0f ? fraction((double)cycles * barPosition) : (float)lfoPhase;

    const float tri = p <= 0.5f ? 2.0f * p : 2.0f * (1.0f - p);
    const float square = p < 0.5f ? 1.0f : 0.0f;
    const float pulse = p <= 0.25f ? 1.0f : 0.0f;

    // Sample-and-hold: two draws per cycle, at the quarter and at the half.
    const float code = (p > 0.25f ? 1.0f : 0.0f) + square;
    if (code != lfoRandomCode) {
        lfoRandomCode = code;
        lfoRandomSeed = parkMiller(lfoRandomSeed);
        lfoRandomValue = (float)lfoRandomSeed * kTwoToMinus31;
        lfoRandomTarget = std::fabs(lfoRandomValue);
    }
    if (lfoRandomTarget != lfoRandomLast) {
        lfoRandomLast = lfoRandomTarget;
        const float halfCycleMs = 0.5f * msPerSample * cycleLength;
        if (halfCycleMs == 0.0f) {
            lfoRandomSmooth = lfoRandomTarget;
        } else {
            lfoRandomGlideTicks = halfCycleMs * si.controlTicksPerMs;
            lfoRandomGlideStep = (lfoRandomSmooth - lfoRandomTarget) / lfoRandomGlideTicks;
        }
    }
    if (lfoRandomSmooth != lfoRandomTarget) {
        lfoRandomGlideTicks -= 1.0f;
        lfoRandomSmooth -= lfoRandomGlideStep;
        if (lfoRandomGlideTicks <= 0.0f) {
            lfoRandomSmooth = lfoRandomTarget;
            lfoRandomGlideStep = 0.0f;
        }
    }

    float value;
    switch ((int)(12.0f * lfoWaveLevel)) {
    case 0: value = 0.5f * std::sin(twoPi * p) + 0.5f; break;
    case 1: value = tri; break;
    case 2: value = 1.0f - std::sin((float)(3.141592653589793 * (double)p)); break;
    case 3: value = square; break;
    case 4: value = pulse; break;
    case 5: value = (float)std::pow((double)p, 0.4); break;
    case 6: value = p; break;
    case 7: value = p * p * p; break;
    case 8: value = 1.0f - p * p * p; break;
    case 9: value = 1.0f - p; break;
    case 10: value = 1.0f - (float)std::pow((double)p, 0.4); break;
    case 11: value = lfoRandomTarget; break;
    default: value = lfoRandomSmooth; break;
    }
    qlStoreShared(lfoOutput, clamp01(value));

    // The envelope follower's modulation sums (this tick's LFO, WBL and SEQ terms).
    const float lfo = lfoOutput;
    qlStoreShared(efFreqMod, (efFreqLfoDepth * lfo + efFreqWblDepth * wbl) + efFreqSeqTerm);
    qlStoreShared(efFreqPos, clamp01(efFreqRangeQuantized + efFreqMod));
    qlStoreShared(efReleaseMod, (efDecLfoDepth * lfo + efDecWblDepth * wbl) + efDecSeqTerm);
    qlStoreShared(efGainMod, efGainLfoDepth * lfo + (efGainWblDepth * wbl + efGainSeqTerm));
    qlStoreShared(efAttackMod, (efAttLfoDepth * lfo + efAttWblDepth * wbl) + efAttSeqTerm);
}
