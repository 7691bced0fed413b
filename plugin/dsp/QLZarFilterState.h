#pragma once
// The state records the filter section reads and writes, owned by whoever runs it (the
// plug-in object holds them and fills them): the DSP set-up's values, the cutoff,
// resonance and vowel positions of the control tick, the signal pair in and out of the
// banks, the output taps of the oversampled types with the selection that chooses
// between them, the comb filter's delay lines, and the selections' 1 ms fades.
//
// Plain data. The audio thread reads and writes it without locks; only the DSP set-up
// allocates, when a delay line must grow (QLRegisteredBuffer::resize).
#include "plugin/dsp/QLRegisteredBuffer.h"
#include "plugin/dsp/QLZarLane.h"

struct QLZarFilterState {
    static constexpr int kCombLines = 4;
    static constexpr int kInitialCombLength = 22050;

    // --- coefficients of the DSP set-up (rates, oversampling, one-pole low cuts, clipper
    // and comb constants); the defaults are the constants before the first set-up
    float twentyOverRate = 0.0f;
    float oversampleFactor = 2.0f;
    float oversampleOn = 1.0f;
    float oversampleFactorB = 2.0f;
    float twentyOverOsr = 0.0f;
    float pow10Of015 = 1.41253757f;
    float twoPiB = 6.28318548f;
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
    float combDenomFloor = 1e-5f;

    // --- control-tick inputs: cutoff position 0..1, smoothed resonance, vowel positions
    float cutoffPos = 0.0f;
    float resoSmooth = 0.000321f;  // starts off its target so that the first tick moves it
    float vowelAPos = 0.0f;
    float vowelBPos = 0.0f;
    // The vowel morph's 24 ms glide toward the cutoff position.
    float vowelMorph = 0.000321f, vowelMorphTarget = 0.000123f;
    float vowelMorphStep = 0.0f, vowelMorphTicks = 0.0f;
    // Per vowel index 0..9 the formant frequencies (entry 9 repeats entry 8).
    float* vowelTableA1[10] = {};
    float* vowelTableA2[10] = {};
    float* vowelTableB1[10] = {};
    float* vowelTableB2[10] = {};

    // --- signals: the banks' input, each bank's output and the section's output (the
    // selector fades start from them)
    float filterInL = 0.0f, filterInR = 0.0f;
    float normalFilterOutL = 0.0f, normalFilterOutR = 0.0f;
    float vowelFilterOutL = 0.0f, vowelFilterOutR = 0.0f;
    float filterOutL = 0.0f, filterOutR = 0.0f;

    // --- oversampled types 1, 3, 6, 9, 12 and 14 of the normal (C) and vowel (D) banks:
    // direct and decimated outputs, and the selected tap the bank reads
    QLLaneVector outDirectC1, outDecimatedC1, outDirectC3, outDecimatedC3, outDirectC6, outDecimatedC6;
    QLLaneVector outDirectC9, outDecimatedC9, outDirectC12, outDecimatedC12, outDirectC14, outDecimatedC14;
    QLLaneVector outDirectD1, outDecimatedD1, outDirectD3, outDecimatedD3, outDirectD6, outDecimatedD6;
    QLLaneVector outDirectD9, outDecimatedD9, outDirectD12, outDecimatedD12, outDirectD14, outDecimatedD14;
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

    // --- the comb filter's delay lines (normal bank A, vowel bank B)
    QLRegisteredBuffer combLinesA[kCombLines];
    int combLengthA = kInitialCombLength;
    QLRegisteredBuffer combLinesB[kCombLines];
    int combLengthB = kInitialCombLength;
};

// The selections' side of the filter section: the 1 ms fades of a type or bank change
// (held output pair and remaining samples) and the output-tap switches of the
// oversampled types (1: compute the decimated output).
struct QLZarFilterSelection {
    float normalTypeFadeHeldL = 0.0f;
    float normalTypeFadeHeldR = 0.0f;
    int normalTypeFadeCount = 0;
    float vowelTypeFadeHeldL = 0.0f;
    float vowelTypeFadeHeldR = 0.0f;
    int vowelTypeFadeCount = 0;
    float vowelModeFadeHeldL = 0.0f;
    float vowelModeFadeHeldR = 0.0f;
    int vowelModeFadeCount = 0;

    int outSwitchC1 = 1;
    int outSwitchC3 = 1;
    int outSwitchC6 = 1;
    int outSwitchC9 = 1;
    int outSwitchC12 = 1;
    int outSwitchC14 = 1;
    int outSwitchD1 = 1;
    int outSwitchD3 = 1;
    int outSwitchD6 = 1;
    int outSwitchD9 = 1;
    int outSwitchD12 = 1;
    int outSwitchD14 = 1;
};
