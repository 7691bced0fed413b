#pragma once
// An endless (Shepard-tone) phaser: a single-sideband frequency shifter with feedback.
// Four all-pass stages at 900 Hz feed two fixed chains of six whose outputs lie about
// 90 degrees apart over most of the audio band; weighted by the cosine and the sine of
// an angle turning at 0.05 .. 2.05 Hz, their difference shifts every frequency up
// ("Dir" below 0.5) and their sum shifts it down. Fed back and mixed with the dry left
// input, the notches glide without end. One result goes to both channels; the right
// input is not read. Silent until the first setdrywet.
// Values outside 0..1 follow the same laws: a rate below -0.025 shifts the other way,
// a "Dir" past the direction table takes its nearest end; the mix is taken from 0 (a
// negative one has no square root) up to 1e30. One that is not a number takes the
// default (0.5 for the mix).
// clock() does nothing; blockprocess and setParameter allocate nothing and lock nothing.
#include "QLLib/effects/QLEffect.h"

class QLShepherdPhaser : public QLEffect {
public:
    QLShepherdPhaser(int id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLShepherdPhaser() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override {}
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    // Design frequencies of the two chains, in processing order; the last of each is
    // used as it stands, also above the Nyquist frequency.
    static const float kChainAFrequencies[6];
    static const float kChainBFrequencies[6];

    float feedbackGain = 0.0f;
    float feedbackPrevious = 0.0f;
    float feedbackSmoothing = 0.0f;
    float feedbackLow = 0.0f;
    float nyquist = 0.0f;
    float piOverSampleRate = 0.0f;
    float commonCoeff = 0.0f;
    float commonState[8] = {};   // {previous input, previous output} of the four 900 Hz stages
    float chainACoeff[6] = {};
    float chainAState[12] = {};  // word 0 is also the previous input of chain B's first stage
    float chainBCoeff[6] = {};
    float chainBState[11] = {};  // chain B stage 1's previous output, then {input, output} of 2..6
    float halfPi = 0.0f;
    float twoPi = 0.0f;
    float oscPhase = 0.0f;
    float oscStep = 0.0f;
    // The cosine term is computed only when its angle moves.
    float angleHigh = 0.0f;
    float angleLow = 0.0f;
    float gainB = 0.0f;
    float lastAngleHigh = -1234.1234f;
    float lastAngleLow = -1234.1234f;
    float sineProductPositive = 0.0f;
    float sineProductNegative = 0.0f;
    float* directionTable[3];
    float* directionTerm;
    float lastOutput = 0.0f;
    float dryGain = 0.0f;  // the class's own gains; the base's stay unused
    float wetGain = 0.0f;
};
