#pragma once
// A mono eight-stage phaser with a sine LFO: the left input runs through eight
// first-order all-pass stages with a high-passed feedback from the last stage; the
// first four sit at the frequency of a swept note, the last four 3.50995 semitones
// lower. The chain's output is mixed with the dry left input by an equal-power law that
// reaches half and half at 1, and written to both channels; the right input is not
// read. Silent until the first setdrywet.
// Values outside 0..1 follow the same laws: a negative "F" runs the LFO's phase below
// 0, where the sine is read backwards (the sweep runs backwards), and the swept note
// stays within 4..127; the mix is taken within +-1e30. One that is not a
// number takes the default (0.5 for the mix).
// clock() moves the LFO and retunes the stages once per control period (or as often as an
// owner clocks it); a jump of the sections may raise the energy the all-pass chains hold
// only by what the loop has earned by its own losses since (see QLSwitchEnergy.h), or
// values flipped at some timing would pump them. clock, blockprocess
// and setParameter allocate nothing and lock nothing.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLSwitchEnergy.h"

class QLPhaser2 : public QLEffect {
public:
    QLPhaser2(int id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLPhaser2() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    float colorNote = 0.0f;
    float halfDepth = 0.0f;
    float lfoRate = 0.0f;
    float lfoPhase = 0.0f;
    float centerNote = 0.0f;
    float feedbackGain = 0.0f;
    float feedbackSmoothing = 0.0f;
    float feedbackLow = 0.0f;
    float nyquist = 0.0f;
    float piOverSampleRate = 0.0f;
    float coefA = 0.0f;
    float apStateHigh[8] = {};  // {previous input, previous output} of stages 1-4
    float coefB = 0.0f;
    float apStateLow[8] = {};   // the same of stages 5-8
    float dryGain = 0.0f;       // the class's own gains; the base's stay unused
    float wetGain = 0.0f;
    qlswitch::AllpassCredit allpassCredit;  // what a jump of the coefficients may raise the chains' energy by
    qlswitch::AllpassCredit::Fades creditFades;  // the credit's fade over the frames of the last settling
    qlswitch::AllpassLoopLoss loopLoss;          // what the feedback gain takes out of the loop a round
    qlswitch::AllpassAllowance allpassAllowance{qlswitch::kPhaserMoveCap};  // the factor a lone jump may raise it by beyond that

private:
    void runBody(float* left, float* right, int frames);
};
