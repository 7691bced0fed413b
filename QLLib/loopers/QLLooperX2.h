#pragma once
// The gate-triggered repeat looper ("Looper" with "Env", "S.Chng", "P.Chng"). From the
// gate opening it records up to one bar and plays the start of that recording as a
// train of repeats of a tempo-synchronised length: each repeat sounds for the "Env"
// share of its length with 40-sample fades at both ends, and from one repeat to the
// next the loop length is multiplied by the size factor and the playback rate by the
// pitch factor. The first repeat starts on the gate, in step with the input; a
// re-trigger while it sounds fades it out and restarts in step with the new recording.
// The loop is added to the input under an equal-power, per-sample smoothed mix.
//
// Real time: blockprocess, clock, setParameter and internalprepare allocate nothing
// and take no lock; update() (from onBPMChange) grows the buffers only when the bar
// outgrows them. Status: 1 after a failed growth, 3 for a bar of 0 samples; the audio
// passes unchanged while it is not 0. No read ever passes the recorded bar.
//
// Values outside 0..1 go through the same laws: Size picks an end of the list, the
// repeat lengths and the rate keep their limits, and a sounding share below 0 or far
// above 1 counts 0 or saturates instead of wrapping. NaN takes a parameter's default
// (the mix's start 1/sqrt(2)).
#include <vector>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLLooperX2 : public QLEffect, public QLBPMChangeInterface {
public:
    QLLooperX2(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLLooperX2() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void setAttribute(int, int) override {}
    void reset() override;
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
    bool getBipolarDisplay(unsigned int index) override { return index == 2 || index == 3; }
    void fillParamMenu(unsigned int index, std::vector<std::string>& items) const override;
    float getNumSteps(unsigned int index) const override;
    void onBPMChange() override;
    virtual bool internalprepare();

    void nullbuffer();

    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    unsigned int repeatPosition = 0;
    unsigned int envelopeEnd = 0;
    unsigned int retriggerMark = 0;
    QLDSPBuffer bufferLeft;
    QLDSPBuffer bufferRight;
    int fadingOut = 0;
    float fadeOutGain = 0.0f;
    int fadingIn = 0;
    float fadeInGain = 0.0f;
    int sustaining = 0;
    int waiting = 0;
    float envelopeShare = 0.0f;
    float pitchFactor = 1.0f;
    float sizeFactor = 1.0f;
    unsigned int barLength = 0;
    unsigned int loopLength = 0;
    unsigned int syncedSize = 0;
    int recording = 0;
    unsigned int recordPosition = 0;
    float readPosition = 0.0f;
    float readRate = 1.0f;
    int active = 0;
    int retriggerPending = 0;
    float lastGate = 0.0f;

private:
    void applySize(float v);
    // A loop length the repeats can use: at most the bar, at least 322 samples.
    unsigned int limited(unsigned int len) const;
    // trunc((len - 40) x share) + extra, from a length of at least 40.
    unsigned int soundingFrom(long long len, unsigned int extra) const;
    // trunc(scaled) + extra as a repeat count: 0 for a negative product, saturating.
    static unsigned int soundingEnd(float scaled, unsigned int extra);
};
