#pragma once
// An envelope phaser. The level of the left input (see QLWahEnvelope.h), scaled by
// "depth", moves four first-order all-pass stages from the note set by "color", 36
// semitones per unit of control, within notes 4 to 127. The last stage feeds back
// through a 160 Hz .. 4500 Hz band limit; the chain's output is mixed with the dry left
// input (at most half and half) to both channels; the right input is not read. Silent
// until the first setdrywet. "attack" sets how fast the envelope's smoothing reacts.
// Values outside 0..1 follow the same laws (the tuned note stays within 4..127), the
// mix within +-1e30; one that is not a number takes the default (0.5 for the mix).
// clock() turns the last control value into the all-pass coefficient once per control
// period; an owner that clocks it more often (a clock before every short call) moves the
// coefficient as often. A move may raise the chain's energy only by what the loop has
// earned by its own losses since (see QLSwitchEnergy.h), so no timing of moves, however
// often or wherever they fall, pumps the loop. A sample that
// is not finite is taken as silence. clock, blockprocess and setParameter allocate
// nothing and lock nothing.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/guitar/QLSvfCoefficientGrid.h"

class QLPhaseWah : public QLEffect {
public:
    QLPhaseWah(int id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLPhaseWah() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float depthGain = 0.0f;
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
    float colorNote = 0.0f;
    float feedbackGain = 0.0f;
    float lowCutGain = 0.0f;
    float lowCutState = 0.0f;
    float highCutGain = 0.0f;
    float highCutState = 0.0f;
    float maxFrequency = 0.0f;
    float piOverRate = 0.0f;
    float allpassCoefficient = 0.0f;
    float allpassMemories[8] = {};  // {previous input, previous output} of stages 1-4
    float dryGain = 0.0f;           // the class's own gains; the base's stay unused
    float wetGain = 0.0f;
    qlswitch::AllpassCredit allpassCredit;  // what a move of the coefficient may raise the chain's energy by
    qlswitch::AllpassCredit::Fades creditFades;  // the credit's fade over the frames of the last settling
    qlswitch::AllpassLoopLoss loopLoss;          // what the feedback gain takes out of the loop a round
    qlswitch::AllpassAllowance allpassAllowance{qlswitch::kPhaseWahMoveCap};  // the factor a lone move may raise it by beyond that

private:
    void runBody(float* left, float* right, int frames);
};
