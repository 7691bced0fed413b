#pragma once
// What the two slice reversers share: a ring of four beats that records every block,
// tempo-synchronised slices read backwards from it one slice behind the input, a linear
// fade at both ends of each slice, an optional linear decay and an equal-power dry/wet
// ramp. QLReverserX and QLReverserX2 differ only in how a start and a slice end go;
// each is a class of its own on this core, neither derives from the other.
//
// Real time: blockprocess, clock and setParameter allocate nothing and take no lock;
// update() grows the rings (plain arrays, in no reset registry) when the tempo falls.
// Blocks of any length are handled, in pieces no longer than the ring. Status: 1 after
// a failed growth, 3 for a ring of 0 samples; the audio passes unchanged while it is
// not 0.
//
// Values outside 0..1 go through the same laws: "Size" picks an end of the list, an
// "XFade" below 0 leaves the slices square and one above 1 stretches their fades, a
// "dec" below 0 lets the decay gain rise. NaN takes a parameter's default (the mix's
// start 1/sqrt(2)).
#include <vector>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLReverserCore : public QLEffect, public QLBPMChangeInterface {
public:
    ~QLReverserCore() override;

    void process(float*, float*) override {}
    void setParameter(unsigned int index, float value) override;
    void reset() override;
    void clock() override;
    void update(bool keep) override;
    void unprepare() override { active = 0; }
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    void fillParamMenu(unsigned int index, std::vector<std::string>& items) const override;
    float getNumSteps(unsigned int index) const override;
    void onBPMChange() override;

    // Copies a block of at most ringLength frames into the ring at writeIndex.
    void recordAlwaysBuffer(float* left, float* right, int n);
    // The start when inactive, a re-trigger request otherwise; the trigger value stays.
    bool internalprepare();
    void nullbuffer();
    // Kept for callers of the older interface; they do nothing.
    void alloc() {}
    void dealloc() {}
    void recordLoopBuffer(float*, float*, int) {}
    void blockcontinuescall(float*, float*, int) {}
    void continuescall(float*, float*) {}
    void setattribute(int, int) {}

    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    QLDSPBuffer bufferLeft;
    QLDSPBuffer bufferRight;
    int decayRestart = 0;
    float sliceXFade = 0.0f;
    unsigned int ringLength = 0;
    unsigned int writeIndex = 0;
    unsigned int readPosition = 0;
    unsigned int slicePos = 0;
    unsigned int sliceLength = 100;
    unsigned int nextSliceLength = 100;
    float lastTrig = 0.0f;
    float xfade = 0.0f;
    float decayAmount = 1.0f;
    float decayGain = 1.0f;
    float decayStep = 0.0f;
    int active = 0;
    int lengthChanged = 0;
    int waitFirstSlice = 1;  // read by QLReverserX2 only

protected:
    QLReverserCore(int id, QLSystemInfo& info, QLPowerSyncList* list);
    // Records and, while active, plays one block; Second: the QLReverserX2 behaviour
    // (a silent first slice, the decay restarted at every slice end).
    template <bool Second>
    void processBlock(float* left, float* right, int n);

private:
    template <bool Second>
    void processPiece(float* left, float* right, int n);
    void start();
    void sizeRing();
    float decayStepFor(float amount) const;
};
