#pragma once
// Engine fields of the plug-in object that no parameter handler derives: glides and
// smoothers, random generator states, modulator arrays, step display, the filter
// section's record (QLZarFilterState: its taps and tables, the comb filter's delay lines
// and the set-up values it reads), the sample-rate-dependent coefficients the DSP set-up
// computes, and the constants the constructor stores.
// Default member initialisers give the state the engine starts from; the wiring of
// the pointer tables (which point into the object itself) is done by init().
//
// The audio callback reads and writes these fields without locks; only the DSP
// set-up (CalcInit) allocates, when a delay line must grow.
#include <cstdint>

#include "plugin/dsp/QLZarFilterState.h"

// The filter section's records (QLZarFilterState: set-up values, positions, signals, taps,
// delay lines) are a part of this state that the object fills and the DSP reads.
struct QLZarEngineState : QLZarFilterState {
    static constexpr int kSteps = 16;
    static constexpr int kScopeLength = 5120;
    static constexpr int kFilterListEntries = 28;

    // --- constants stored by the constructor ---
    // Factor values (the first fourteen in this order) and two apart.
    float factorValues[14] = {0.0f, 0.25f, 0.5f, 0.75f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 24.0f, 32.0f, 48.0f};
    float factorOne = 1.0f;
    float factorEleven = 11.0f;
    // Rates in cycles or steps per bar of four beats, shared by the wobble modulator,
    // the step sequencer and the LFO. 0.33333299 is deliberately just below 1/3.
    float rateTable[20] = {0.25f, 0.33333299f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f,
                           8.0f, 12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 96.0f, 128.0f, 192.0f};
    // Vowel formant frequencies in Hz from which init builds the vowel tables.
    float formantFreqs[9] = {320.0f, 500.0f, 700.0f, 1000.0f, 1500.0f, 1650.0f, 1800.0f, 2300.0f, 3200.0f};
    float formantFreqs2[3] = {800.0f, 1150.0f, 1400.0f};
    float presetListConstants[10] = {5.0f, 7.0f, 9.0f, 10.0f, 13.0f, 14.0f, 15.0f, 17.0f, 18.0f, 19.0f};
    float mouseAreaConstants[4] = {84.0f, 21.0f, 42.0f, 63.0f};
    // What an output tap reads until its switch selects one: a whole lane vector, since
    // the filter bank reads four floats through the tap.
    QLLaneVector silentValue;

    // --- glides and smoothers: current value and last target differ so that the first
    // control tick restarts every one of them toward its input ---
    float cutoffGlide = 0.000321f, cutoffGlideTarget = 0.000123f;
    float cutoffSmooth = 0.000321f, cutoffModTarget = 0.000123f;
    float resoGlide = 0.000321f, resoGlideTarget = 0.000123f;
    float resoModTarget = 0.000123f;  // resoSmooth, the smoothed value, is in QLZarFilterState
    float vowelAGlide = 0.000321f, vowelAGlideTarget = 0.000123f;
    float vowelBGlide = 0.000321f, vowelBGlideTarget = 0.000123f;
    float mixGlided = 0.000321f, mixLast = 0.000123f;
    float volumeGlided = 0.000321f, volumeLast = 0.000123f;
    float seqOutput = 0.000321f, seqTarget = 0.000123f;
    float seqGlideTicks = 0.0f, seqGlideStep = 0.0f;
    float lfoRandomSmooth = 0.000321f, lfoRandomLast = 0.000123f;
    float lfoRandomGlideTicks = 0.0f, lfoRandomGlideStep = 0.0f;

    // --- modulators ---
    int32_t wblRandomSeed = 28145;
    int32_t seqRandomSeed = 23281;
    int32_t seqRandomStepSeed = 16827;
    int32_t lfoRandomSeed = 9961;
    float* wblShapePtrs[13] = {};  // the twelve wave indices, the last one twice
    float* wblRatePtrs[13] = {};   // 0.5 .. 48 cycles per bar, 48 twice
    float wblRandomValues[kSteps] = {};
    float wblTriggerStates[kSteps] = {};
    float wblSentWaves[12] = {};
    float seqRandomValues[kSteps] = {};
    float seqTriggerStates[kSteps] = {};
    float seqPendingSteps[kSteps] = {};
    float seqPendingValues[kSteps] = {};
    // 1 when the pending pairs are a point drawn with the button held (set by the control
    // tick, read by the drawing call on the UI thread; qlLoadShared, qlStoreShared).
    int seqPendingDrawn = 0;
    float seqStepValues[kSteps] = {};
    float seqStepGlide[kSteps] = {};
    float seqWriteToggle = 1.0f;
    float efScope[kScopeLength] = {};
    int efScopePos = 0;
    float wblOutput = 0.0f;
    float lfoOutput = 0.0f;
    float efOutput = 0.0f;

    // --- step display handed to the editor ---
    float stepDisplaySize[kSteps] = {64.0f, 64.0f, 64.0f, 64.0f, 64.0f, 64.0f, 64.0f, 64.0f,
                                     64.0f, 64.0f, 64.0f, 64.0f, 64.0f, 64.0f, 64.0f, 64.0f};
    float glideMarksOff[kSteps] = {};
    float glideMarksOn[kSteps] = {};
    float stepDisplayX[kSteps] = {};
    float stepDisplayExtraA[kSteps] = {};
    float stepDisplayExtraB[kSteps] = {};
    float* glideMarkPtrs[2 * kSteps] = {};

    // --- editor indicator lamps, set by the editor's idle ---
    float seqDirLamps[4] = {};
    float* seqDirLampPtrs[4] = {};
    float filterTypeLamps[22] = {};
    float* filterTypeLampPtrs[22] = {};
    float driveTypeLamps[7] = {};
    float* driveTypeLampPtrs[7] = {};

    // --- filter banks ---
    QLLaneVector laneOnes{{1.0f, 1.0f, 1.0f, 1.0f}};
    QLLaneVector laneMinusOnes{{-1.0f, -1.0f, -1.0f, -1.0f}};
    // Oversampled types 1, 3, 6, 9, 12 and 14 of the normal (C) and vowel (D) banks: the
    // tap pair (0 direct, 1 decimated) that the output-tap switch chooses from.
    float* outTapsC1[2] = {};
    float* outTapsC3[2] = {};
    float* outTapsC6[2] = {};
    float* outTapsC9[2] = {};
    float* outTapsC12[2] = {};
    float* outTapsC14[2] = {};
    float* outTapsD1[2] = {};
    float* outTapsD3[2] = {};
    float* outTapsD6[2] = {};
    float* outTapsD9[2] = {};
    float* outTapsD12[2] = {};
    float* outTapsD14[2] = {};
    // Signals the selector fades start from (the audio callback keeps them current).
    float driveInL = 0.0f, driveInR = 0.0f;
    float processedL = 0.0f, processedR = 0.0f;

    // --- output DC blocker ---
    float dcBlockerInL = 0.0f, dcBlockerOutL = 0.0f, dcBlockerInR = 0.0f, dcBlockerOutR = 0.0f;

    // --- coefficients of the DSP set-up ---
    float twoPi = 6.28318548f;
    float gainScale = 2.0f;
    float samplesPerBar = 0.0f;
    double secondsPerTickD = 0.0;
    float secondsPerTick = 0.0f;
    float inv200Ms = 0.0f;
    float halfBarsPerTick = 0.0f;
    float unitConst = 1.0f;
    float const44 = 44.0f;
    float zeroConst = 0.0f;
    float eightMsInv = 0.0f;
    float piOverRate = 0.0f;
    float msPerSample = 0.0f;
    float constMinus30 = -30.0f;
    float oneOver120 = 0.00833333377f;
    float constMinus1875 = -1.875f;
    float meterFallFactor = 0.0f;
    float meterFallFactorOut = 0.0f;
    // Per entry of the editor's filter list, its filter type as a value of 1/21 steps.
    float filterListValue[kFilterListEntries] = {};

    // The sequencer's step index per direction, one of which seqStepSource designates.
    float seqForwardStep = 0.0f;
    float seqBackwardStep = 0.0f;
    float seqPendulumStep = 0.0f;
    float seqRandomStep = 0.0f;
    // The LFO's free-rate increment per control tick.
    double lfoFreeIncrement = 0.0;

    // ===== audio callback state: zero at construction unless given, kept across blocks =====

    // --- block frame
    float inputSampleL = 0.0f, inputSampleR = 0.0f;  // the current input pair
    float outputPeakL = 0.0f, outputPeakR = 0.0f;    // largest output sample of the last block
    // The trigger level and the input meter's level at the end of the last block: the
    // detectors write theirs every sample, the editor reads these.
    float triggerLevelShown = 0.0f, inputMeterShown = 0.0f;

    // --- host transport of the current block
    double hostTempo = 120.0;          // the block's tempo (45 <= t < 500), applied at the next tick
    double positionIncrement = 0.0;    // beats added to the song position per sample
    bool cycleWrapArmed = false;       // the block crosses the host's loop end
    float cycleWrapPoint = 0.0f;       // loop end in beats
    double cycleWrapStart = 0.0;       // loop start in beats, where the position jumps to

    // --- wobble modulator
    float wblKnobModulated = 0.0f;
    float wblRandomLevel = 0.0f;
    double barPosition = 0.0;          // song position in bars of four beats

    // --- step sequencer
    float seqRandomLevel = 0.0f;
    float seqRandomEdge = 0.0f;
    int seqRefreshRequest = 0;         // raised on a random rewrite; the editor's idle clears it
    float seqRateModulation = 0.0f;
    float seqWriteEdge = 0.0f;
    float seqLastSixteenth = 0.0f;
    float seqRateLevel = 0.0f;
    float seqStepsPerBar = 0.0f;       // 0 until the transport passes its first sixteenth
    float seqLastForwardStep = 0.0f;
    float seqCycleCount = 0.0f;
    float seqRandomStepLast = 0.0f;
    float seqCurrentStep = 0.0f;

    // --- LFO
    float lfoRateModulation = 0.0f, lfoWaveModulation = 0.0f, lfoTrigModulation = 0.0f;
    float lfoWaveLevel = 0.0f;
    float lfoRatePosition = 0.0f;
    float lfoLastTransport = 0.0f;
    float lfoStartGate = 0.0f, lfoStartRamp = 0.0f, lfoStartStep = 0.0f;
    double lfoPhase = 0.0;
    float lfoLastTrigger = 0.0f;
    float lfoTriggerSum = 0.0f;        // the trigger sum of the current tick
    float lfoRandomCode = 0.0f;
    float lfoRandomValue = 0.0f;
    float lfoRandomTarget = 0.0f;
    float efFreqMod = 0.0f, efAttackMod = 0.0f, efReleaseMod = 0.0f, efGainMod = 0.0f;
    float efFreqPos = 0.0f;
    float lfoDisplayPhase = 0.0f;
    float lfoDisplayTrigger = 0.0f;

    // --- envelope follower: control-rate coefficients
    float efBandOn = 0.0f, efBandA = 0.0f, efBandB = 0.0f;
    float efReleaseStep = 0.0f;
    float efAttackG = 0.0f, efAttackGm1 = 0.0f, efAttackInvGp1 = 0.0f;

    // --- per-sample detectors and filter input
    float triggerSmoothBand = 0.0f, triggerSmoothLow = 0.0f;
    float triggerLevel = 0.0f, triggerLevelStep = 0.0f;
    float efBandBp = 0.0f, efBandLp = 0.0f, efBandHp = 0.0f;
    float efPeak = 0.0f, efPeakStep = 0.0f;
    float efSmoothState = 0.0f, efSmoothPrev = 0.0f;
    float efLevel = 0.0f;

    // --- cutoff, resonance and vowel glides (value and target fields above)
    float cutoffGlideStep = 0.0f, cutoffGlideCount = 0.0f;
    float cutoffSmoothStep = 0.0f, cutoffSmoothCount = 0.0f;
    float resoGlideStep = 0.0f, resoGlideCount = 0.0f;
    float resoSmoothStep = 0.0f, resoSmoothCount = 0.0f;
    float vowelAGlideStep = 0.0f, vowelAGlideCount = 0.0f;
    float vowelBGlideStep = 0.0f, vowelBGlideCount = 0.0f;

    // --- drive stage signals
    float driveOutL = 0.0f, driveOutR = 0.0f;            // the drive type's output
    float driveStageOutL = 0.0f, driveStageOutR = 0.0f;  // after the output section; kept one sample

    // --- output stage
    float volumeGlideTicks = 0.0f, volumeGlideStep = 0.0f;
    float volumeLevel = 0.0f;
    float mixGlideTicks = 0.0f, mixGlideStep = 0.0f;
    float mixLevel = 0.0f;
    float outputGainTarget = 0.0f;
    float outputGain = 0.0f, outputGainStep = 0.0f;
    float outputMix = 0.0f, outputMixStep = 0.0f;
    float lastOutputL = 0.0f, lastOutputR = 0.0f;
    float inputMeterLevel = 0.0f, inputMeterFall = 0.0f;
    float outputMeterLevel = 0.0f, outputMeterFall = 0.0f;
};
