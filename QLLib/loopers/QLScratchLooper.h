#pragma once
// The gate-triggered scratch looper ("ScratchLooper"). It keeps the last two beats of
// input in a ring. When the gate opens it freezes the ring into a snapshot and moves a
// read position back and forth over the newest "Size" samples of it, the way a record
// is pulled back and pushed forward under a hand: the backward and forward halves of
// the swing have their own speed ("Spin") and their own shape between sine and
// sharpened triangle ("Slope"). Parameter changes while open take effect through a
// 1024-sample fade; the result is mixed with the input by an equal-power ramp.
//
// Real time: blockprocess, clock, setParameter and the capture allocate nothing and
// take no lock; update() (from onBPMChange) grows the buffers only when two beats
// outgrow them. The window never exceeds the ring. Status: 1 after a failed growth;
// the audio passes unchanged while it is not 0.
//
// Values outside 0..1 go through the same laws: "Size" picks an end of the list, a
// "Spin" below -0.5 turns its half of the swing round, and a "Slope" outside bends the
// curve past the window, whose reads stop at its ends. The phase of the swing stays in
// 0..2 pi whatever the spins. NaN takes a parameter's default (the mix's start 1/sqrt(2)).
#include <vector>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLScratchLooper : public QLEffect, public QLBPMChangeInterface {
public:
    QLScratchLooper(int id, QLSystemInfo& info, QLPowerSyncList* syncs);
    ~QLScratchLooper() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void clock() override;
    void update(bool keep) override;
    bool prepare() override
    {
        internalprepare();
        return true;
    }
    void unprepare() override { active = 0; }
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    bool getBipolarDisplay(unsigned int index) override { return index == 1 || index == 3; }
    void fillParamMenu(unsigned int index, std::vector<std::string>& items) const override;
    float getNumSteps(unsigned int index) const override;
    void onBPMChange() override;

    // The capture (gate opening or re-trigger).
    void internalprepare();
    // Writes a block of at most ringLength frames into the ring.
    void recordAlwaysBuffer(float* left, float* right, int frames);
    // Sizes the four buffers for the ring length; status 1 when a growth fails.
    void alloc();

    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    QLDSPBuffer bufferLeft;
    QLDSPBuffer bufferRight;
    QLDSPBuffer snapshotLeft;
    QLDSPBuffer snapshotRight;
    int writeIndex = 0;
    int ringLength = 1024;
    unsigned int sliceLength = 0;
    int nextSliceLength = 0;
    float phase = 0.0f;
    float lastGate = 0.0f;
    float fwdSpin = 0.0f, fwdSlope = 0.0f, bwdSpin = 0.0f, bwdSlope = 0.0f;
    float nextFwdSpin = 0.0f, nextFwdSlope = 0.0f, nextBwdSpin = 0.0f, nextBwdSlope = 0.0f;
    float fwdIncrement = 0.0f;
    float bwdIncrement = 0.0f;
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    int declickCount = 0;
    int active = 0;
    int retriggerPending = 0;

private:
    void takeOver(float spinFactor);
    void processPiece(float* left, float* right, int frames);
};
