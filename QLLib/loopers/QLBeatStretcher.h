#pragma once
// The gate-triggered granular beat stretcher ("Stretcher"). It always keeps the last
// grain maximum of input (an eighth of a second) in history rings. When the gate opens
// it puts that history, oldest first, at the head of the recording buffers, records the
// next eight beats behind it and plays the recording back in grains that each run at
// the recorded speed while their starts move on by only "Amount" of a grain, so the
// passage slows down without a change of pitch. Each grain's tail cross-fades into the
// samples that lead up to the next; a re-trigger fades over 100 samples; the wet signal
// is mixed with the input by an equal-power, per-sample smoothed ramp.
//
// Real time: blockprocess, clock, setParameter and internalprepare allocate nothing and
// take no lock; update() (from onBPMChange) grows the buffers only when eight beats
// outgrow them. Blocks of any length are processed in pieces that fit the wet scratch
// buffers and the history. Status: 1 after a failed growth, 3 for eight beats of 0
// samples; the audio passes unchanged while it is not 0.
//
// Values outside 0..1 go through the same laws: an "Amount" above 1 moves the grains
// on faster than the recording, one below 0 steps them back through the history (never
// before its start); a "Grainsize" above 1 gives grains no longer than the history that
// precedes the material, one below 0 the shortest grains; an "XFade" that would make
// the cross-fade shorter than nothing or longer than the grain leaves the grains without
// one. NaN takes a parameter's default (the mix's start 1/sqrt(2)).
#include <vector>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLBeatStretcher : public QLEffect, public QLBPMChangeInterface {
public:
    // The grain reader: where the material lies and the grain being played.
    struct GrainReader {
        unsigned int restartPosition = 0;
        float* sourceLeft = nullptr;
        float* sourceRight = nullptr;
        int materialLength = 0;
        unsigned int grainStart = 100000000u;
        unsigned int nextGrainStart = 0;
        unsigned int grainPosition = 0;
        float* amountSource = nullptr;
        unsigned int* grainSizeSource = nullptr;
        float* crossfadeSource = nullptr;
        float grainAmount = 0.1f;
        unsigned int grainSamples = 0;
        unsigned int crossfadeSamples = 0;
    };

    QLBeatStretcher(int id, QLSystemInfo& info, QLPowerSyncList* syncs);
    ~QLBeatStretcher() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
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
    void fillParamMenu(unsigned int, std::vector<std::string>&) const override {}
    float getNumSteps(unsigned int) const override { return 0.0f; }
    void onBPMChange() override { update(true); }
    virtual bool internalprepare();

    // The recording half of blockprocess (history rings, running recording).
    void blockcontinuescall(float* left, float* right, int frames);
    void nullbuffer();

    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    GrainReader readers[8];  // only the first plays
    float lastWetLeft = 0.0f;
    float lastWetRight = 0.0f;
    int declickCount = 0;
    QLDSPBuffer frozenLeft;
    QLDSPBuffer frozenRight;
    QLDSPBuffer historyLeft;
    QLDSPBuffer historyRight;
    QLDSPBuffer wetLeft;
    QLDSPBuffer wetRight;
    float lastGate = 0.0f;
    float amount = 0.0f;
    unsigned int grainSize = 0;
    float crossfade = 0.0f;
    unsigned int grainMax = 0;
    int eightBeats = 0;
    unsigned int capturePosition = 0;
    unsigned int recordPosition = 0;
    int recording = 0;
    int active = 0;

private:
    void latch(GrainReader& g) const;
    void pointReader();
    void processPiece(float* left, float* right, int frames);
    unsigned int grainMaxNow() const;
};
