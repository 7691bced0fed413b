#pragma once
// The gate-triggered slice repeater. When its gate opens it records a slice of the
// input whose length "Size" picks from the tempo-sync list, then adds the slice back
// to the input pass after pass, each pass "Feedback" times quieter, "Repeats" x 15 + 1
// passes in all, while the input is scaled by the "Dry" value. Closing the gate stops
// it at once. No history ring and no mix smoothing; clock() does nothing.
//
// Real time: blockprocess, clock and setParameter allocate nothing and take no lock.
// update() (reached from onBPMChange on the audio thread) allocates only when the bar
// grows past the slice buffers. Status: 1 after a failed growth, 3 for a bar of 0
// samples; the audio passes unchanged while it is not 0.
//
// Values outside 0..1 go through the same rules ("Size" picks an end of the list, a
// "Repeats" below 0 plays no pass, "Feedback" above 1 makes each pass louder); the
// gains are carried at most to +-1e30, so that no pass and no "Dry" becomes infinite,
// and a pass gain grown past 1 goes back to +-1 as soon as the feedback is within +-1.
// NaN takes a parameter's default.
#include <vector>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLRepeater : public QLEffect, public QLBPMChangeInterface {
public:
    QLRepeater(int id, QLSystemInfo& info, QLPowerSyncList* syncs);
    ~QLRepeater() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void setAttribute(int, int) override {}
    void reset() override;
    void clock() override {}
    void update(bool keep) override;
    bool prepare() override { return internalprepare(); }
    void unprepare() override { active = 0; }
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;  // stored only: the repeater has no mix
    void getParameterValueString(unsigned int, float, char*) override {}
    using QLEffect::getParameterValueString;
    bool getBipolarDisplay(unsigned int index) override { return index == 1; }
    void fillParamMenu(unsigned int, std::vector<std::string>&) const override {}
    float getNumSteps(unsigned int) const override { return 0.0f; }
    void onBPMChange() override { update(true); }
    virtual bool internalprepare();

    void nullbuffer();

    QLDSPBuffer bufferLeft;
    QLDSPBuffer bufferRight;
    float lastGate = 0.0f;
    float repeatGain = 1.0f;
    unsigned int recordPosition = 0;
    unsigned int sliceLength = 0;
    int repeatsLeft = 0;
    unsigned int playPosition = 0;
    float dryGain = 0.0f;  // the stored "Dry" value; the base's dry gain is not used
    int active = 0;
    int recording = 0;

private:
    // One bar at the current tempo, or -1 without a usable tempo.
    long long barSamples() const;
    void grow();
};
