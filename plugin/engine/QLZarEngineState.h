#pragma once
// Engine fields of the plug-in object that no parameter handler derives: glides and
// smoothers, random generator states, modulator arrays, step display, filter-bank
// taps and tables, the comb filter's delay lines, the sample-rate-dependent
// coefficients the DSP set-up computes, and the constants the constructor stores.
// Default member initialisers give the state the engine starts from; the wiring of
// the pointer tables (which point into the object itself) is done by init().
//
// The audio callback reads and writes these fields without locks; only the DSP
// set-up (CalcInit) allocates, when a delay line must grow.
#include <cstdint>

#include "plugin/engine/QLRegisteredBuffer.h"

// Four floats processed in lock step: lanes 0 and 2 carry the left channel, 1 and 3
// the right one.
struct alignas(16) QLLaneVector {
    float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct QLZarEngineState {
    static constexpr int kSteps = 16;
    static constexpr int kScopeLength = 5120;
    static constexpr int kFilterListEntries = 28;
    static constexpr int kCombLines = 4;
    static constexpr int kInitialCombLength = 22050;

    // --- constants stored by the constructor ---
    // Factor values (the first fourteen in this order) and two apart.
    float factorValues[14] = {0.0f, 0.25f, 0.5f, 0.75f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f, 24.0f, 32.0f, 48.0f};
    float factorOne = 1.0f;
    float factorEleven = 11.0f;
    // Rates in cycles or steps per bar of four beats, shared by the wobble modulator,
    // the step sequencer and the LFO. 0.33333299 is deliberately just below 1/3.
    float rateTable[20] = {0.25f, 0.33333299f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f,
                           8.0f, 12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 96.0f, 128.0f, 192.0f};
    float combDenomFloor = 1e-5f;
    // Vowel formant frequencies in Hz from which init builds the vowel tables.
    float formantFreqs[9] = {320.0f, 500.0f, 700.0f, 1000.0f, 1500.0f, 1650.0f, 1800.0f, 2300.0f, 3200.0f};
    float formantFreqs2[3] = {800.0f, 1150.0f, 1400.0f};
    float presetListConstants[10] = {5.0f, 7.0f, 9.0f, 10.0f, 13.0f, 14.0f, 15.0f, 17.0f, 18.0f, 19.0f};
    float mouseAreaConstants[4] = {84.0f, 21.0f, 42.0f, 63.0f};
    float silentValue = 0.0f;  // what an unselected output tap reads

    // --- glides and smoothers: current value and last target differ so that the first
    // control tick restarts every one of them toward its input ---
    float cutoffGlide = 0.000321f, cutoffGlideTarget = 0.000123f;
    float cutoffSmooth = 0.000321f, cutoffModTarget = 0.000123f;
    float resoGlide = 0.000321f, resoGlideTarget = 0.000123f;
    float resoSmooth = 0.000321f, resoModTarget = 0.000123f;
    float vowelAGlide = 0.000321f, vowelAGlideTarget = 0.000123f;
    float vowelBGlide = 0.000321f, vowelBGlideTarget = 0.000123f;
    float vowelMorph = 0.000321f, vowelMorphTarget = 0.000123f;
    float vowelMorphStep = 0.0f, vowelMorphTicks = 0.0f;
    float combDelayGlide = 0.000321f, combDelayGlideTarget = 0.000123f;
    float overdriveGlided = 0.000321f, overdriveGlideTarget = 0.000123f;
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
    // Oversampled types 1, 3, 6, 9, 12 and 14 of the normal (C) and vowel (D) banks:
    // direct and decimated outputs, the tap pair (0 direct, 1 decimated) that the
    // output-tap switch chooses from, and the selected tap the bank reads.
    QLLaneVector outDirectC1, outDecimatedC1, outDirectC3, outDecimatedC3, outDirectC6, outDecimatedC6;
    QLLaneVector outDirectC9, outDecimatedC9, outDirectC12, outDecimatedC12, outDirectC14, outDecimatedC14;
    QLLaneVector outDirectD1, outDecimatedD1, outDirectD3, outDecimatedD3, outDirectD6, outDecimatedD6;
    QLLaneVector outDirectD9, outDecimatedD9, outDirectD12, outDecimatedD12, outDirectD14, outDecimatedD14;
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
    float* outSelect1 = nullptr;
    float* outSelect3 = nullptr;
    float* outSelect6 = nullptr;
    float* outSelect9 = nullptr;
    float* outSelect12 = nullptr;
    float* outSelect14 = nullptr;
    float* vowelOutSelect1 = nullptr;
    float* vowelOutSelect3 = nullptr;
    float* vowelOutSelect6 = nullptr;
    float* vowelOutSelect9 = nullptr;
    float* vowelOutSelect12 = nullptr;
    float* vowelOutSelect14 = nullptr;
    // Per vowel index 0..9 the formant frequencies (entry 9 repeats entry 8).
    float* vowelTableA1[10] = {};
    float* vowelTableA2[10] = {};
    float* vowelTableB1[10] = {};
    float* vowelTableB2[10] = {};
    // Signals the selector fades start from (the audio callback keeps them current).
    float normalFilterOutL = 0.0f, normalFilterOutR = 0.0f;
    float vowelFilterOutL = 0.0f, vowelFilterOutR = 0.0f;
    float filterOutL = 0.0f, filterOutR = 0.0f;
    float driveInL = 0.0f, driveInR = 0.0f;
    float filterInL = 0.0f, filterInR = 0.0f;
    float processedL = 0.0f, processedR = 0.0f;

    // --- the comb filter's delay lines (normal bank A, vowel bank B) ---
    QLRegisteredBuffer combLinesA[kCombLines];
    int combLengthA = kInitialCombLength;
    QLRegisteredBuffer combLinesB[kCombLines];
    int combLengthB = kInitialCombLength;

    // --- output DC blocker ---
    float dcBlockerInL = 0.0f, dcBlockerOutL = 0.0f, dcBlockerInR = 0.0f, dcBlockerOutR = 0.0f;

    // --- coefficients of the DSP set-up ---
    float twoPi = 6.28318548f;
    float gainScale = 2.0f;
    float samplesPerBar = 0.0f;
    double secondsPerTickD = 0.0;
    float secondsPerTick = 0.0f;
    float inv200Ms = 0.0f;
    float twentyOverRate = 0.0f;
    float halfBarsPerTick = 0.0f;
    float unitConst = 1.0f;
    float const44 = 44.0f;
    float zeroConst = 0.0f;
    float eightMsInv = 0.0f;
    float piOverRate = 0.0f;
    float msPerSample = 0.0f;
    float oversampleFactor = 2.0f;
    float oversampleOn = 1.0f;
    float oversampleFactorB = 2.0f;
    float constMinus30 = -30.0f;
    float oneOver120 = 0.00833333377f;
    float twentyOverOsr = 0.0f;
    float pow10Of015 = 1.41253757f;
    float twoPiB = 6.28318548f;
    float constMinus1875 = -1.875f;
    float minusTwoPi = -6.28318548f;
    float const08197 = 0.819672108f;
    float twoThirds = 0.666666687f;
    float invTwoOsr = 0.0f;
    float threeHalves = 1.5f;
    float halfOverRate = 0.0f;
    float const1125 = 1.125f;
    float lowCut27A = 0.0f, lowCut27B = 0.0f;
    float invOsr = 0.0f;
    float osrFifth = 0.0f;
    float lowCut112A = 0.0f, lowCut112B = 0.0f;
    float noteFreq114 = 0.0f;
    float noteFreq13 = 0.0f;
    float tenOverRate = 0.0f;
    float fortyOverRate = 0.0f;
    float combGainA = 0.997626007f;
    float combGainB = 0.501189828f;
    float combGainC = -0.997626007f;
    float combGainD = -0.501187027f;
    float minusTwoPiB = -6.28318548f;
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
};
