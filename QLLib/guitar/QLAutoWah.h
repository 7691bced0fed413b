#pragma once
// An envelope wah. The level of the left input (see QLWahEnvelope.h), scaled by
// "depth", sweeps a resonant four-stage ladder with saturating stages, run at twice the
// sample rate, from "base" up to 2700 Hz; "attack" sets how fast the envelope's
// smoothing filter reacts. The ladder's band-pass tap, mixed with the dry left input
// by a quarter-sine law, goes to both channels; the right input is not read. Silent
// until the first setdrywet. After a sample-rate change the smoothing follows only
// when "attack" is set again.
// Values outside 0..1 follow the same laws: "base" down to where its frequency would
// reach 0 Hz (about -0.4118), "depth" up to where its gain would overflow (about 14.38),
// the mix within +-1e30. One that is not a number takes the default (0.5 for the mix).
// An input sample that is not finite is taken as silence; a state that overflows (from an
// input near the float limit) is cleared alone, the envelope keeping its memory.
// clock() turns the last control value into ladder coefficients once per control
// period; clock, blockprocess and setParameter allocate nothing and lock nothing.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/guitar/QLSvfCoefficientGrid.h"

class QLAutoWah : public QLEffect {
public:
    QLAutoWah(int id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLAutoWah() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    // tanh(v) as (1 - E)/(1 + E) with E = 2.718282^(-2v) rounded to single precision;
    // where E overflows (v below about -44) the limit -1.
    static float saturate(float v);

    // The ladder's memories.
    enum { kStage1, kStage2, kStage3, kStage4, kStage4FirstHalf, kStage3FirstHalf, kLadderStates };

    float depthGain = 0.0f;
    float baseFrequency = 0.0f;
    float envelopePeak = 0.0f;
    float envelopeStep = 0.0f;
    float envelopeRelease = 0.0f;
    float attackScale = 0.0f;
    QLSvfCoefficientGrid svfGrid;
    float smootherInputGain = 0.0f;
    float previousEnvelope = 0.0f;
    float smootherBand = 0.0f;
    float smootherLow = 0.0f;
    float smootherHigh = 0.0f;
    float trackerCoefficient = 0.0f;
    float trackerOlder = 0.0f;
    float trackerOutput = 0.0f;
    float trackerDifference = 0.0f;
    float controlPeak = 0.0f;
    float controlStep = 0.0f;
    float controlRelease = 0.0f;
    float controlSignal = 0.0f;
    float decibelsPerOctave = 0.0f;
    float sweepOctaves = 0.0f;
    float maxCutoff = 0.0f;
    float halfOverRate = 0.0f;
    float minusTwoPi = 0.0f;
    float ladderCoefficient = 0.0f;
    float ladderInputGain = 0.0f;
    float inputHistory[3] = {};  // pre-filtered input of the previous three samples, newest first
    float ladderFeedback = 0.0f;
    float ladderTune = 0.0f;
    float ladderThermal = 0.0f;
    float ladderStates[kLadderStates] = {};
    float dryGain = 0.0f;  // the class's own gains; the base's stay unused
    float wetGain = 0.0f;
};
