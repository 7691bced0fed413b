#pragma once
// The tape stop ("Tapefinger"). Each opening of its gate (the third parameter) starts a
// stop: the input is written into rings and played back from a read position whose
// speed falls from 1 to 0 over a tempo-synchronised "Time" along a power curve set by
// "Slope", through a low-pass that closes as the tape slows and a level that fades once
// the speed falls below a third. After the stop only the dry share of the input remains,
// or (attribute 0 set) the input passes untouched. The wet amount mixes linearly.
//
// Real time: blockprocess, clock and setParameter allocate nothing and take no lock
// (clock evaluates one power per control period); update() grows the rings (plain
// arrays, in no reset registry) only when the sample rate rises. Reads wrap with the
// writes, so a stop longer than the rings stays inside them. Status: 1 after a failed
// growth; the audio passes unchanged while it is not 0.
//
// Each clock() moves the mix, the level and the de-click weight over one control
// period's frames, counted across calls: a call that runs longer leaves them where the
// period took them, and one that is not finite starts again where it rests.
//
// Values outside 0..1 go through the same laws ("Time" picks an end of the list, the
// mix extrapolates linearly, carried at most to +-1e30); only the "Slope" exponent is
// held at 0 or above, where the speed runs from 1 down to 0 (below, the tape would race
// backwards and the low-pass leave its stable range). NaN takes a parameter's default
// (the mix's start, dry). The held samples a start blends from belong to the mix they
// were formed at: formed at a mix outside 0..1, a start once the mix is back inside
// blends from what a mix of 1 would have left. A filter state that left the floats starts from silence at the next
// block, and no output sample that is not finite is handed out.
#include <vector>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLTapeFingerX : public QLEffect, public QLBPMChangeInterface {
public:
    QLTapeFingerX(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLTapeFingerX() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void setAttribute(int attribute, int value) override;
    int getAttribute(int attribute) const override;
    void reset() override {}
    void clock() override;
    void update(bool keep) override;
    void unprepare() override { primed = 0; }
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    bool getBipolarDisplay(unsigned int index) override { return index == 1; }
    void fillParamMenu(unsigned int index, std::vector<std::string>& items) const override;
    float getNumSteps(unsigned int index) const override;
    void onBPMChange() override;

    // Starts a stop without touching the gate value.
    bool internalprepare();

    float wetStep = 0.0f;
    float wetLevel = 0.0f;
    float holdFadeStep = 0.0f;
    float holdFade = 0.0f;
    float stopLevelStep = 0.0f;
    float stopLevel = 1.0f;
    float passAfterStop = 0.0f;
    unsigned int writeIndex = 0;
    float readPosition = 0.0f;
    unsigned int tickCount = 0;
    float progress = 0.0f;
    float slopeExponent = 0.0f;
    int stopped = 0;
    QLDSPBuffer bufferLeft;
    QLDSPBuffer bufferRight;
    float hpLeft = 0.0f, bpLeft = 0.0f, lpLeft = 0.0f;
    float hpRight = 0.0f, bpRight = 0.0f, lpRight = 0.0f;
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    float heldMix = 0.0f;  // the smoothed mix the held samples were formed at
    float stopTicks = 0.0f;
    float lastGate = 0.0f;
    int primed = 0;
    int rampFramesLeft = 0;  // frames of the current control period the ramps still move

private:
    void start();
    // Filter states and held samples from silence, after one of them left the floats.
    void clearPlayState();
    uint64_t ringSize() const;
};
