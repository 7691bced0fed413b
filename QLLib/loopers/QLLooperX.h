#pragma once
// The gate-triggered slice looper ("Looper"). It writes its input without pause into
// one-bar rings. When the gate opens it freezes the bar before the gate as a pre-roll,
// records what follows and replaces the signal by a loop over the first "Size" samples
// of that recording (a tempo-synchronised length), read at "Direction" samples per
// sample, whose last "XFade" share cross-fades into the pre-roll so that the jump back
// continues the audio. The loop runs through a resonant low-pass that follows the
// speed, fades out over the "Decay" time (not at all until "Decay" is set), and is
// mixed with the input by an equal-power ramp. A re-trigger while open restarts the
// loop with a 64-sample cross-fade.
//
// Values outside 0..1 go through the same laws (Size picks an end of the list, NaN
// takes a parameter's default, the mix's start 1/sqrt(2)); only "Direction" is held
// within +-1.2, where the loop's low-pass stays stable. A negative "Direction" reads
// the loop backwards: a pass then ends at the loop's start, as a forward one ends at
// its end. A filter state that left the floats starts from silence at the next block,
// and no output sample that is not finite is handed out.
//
// Real time: blockprocess, blockcontinuescall, clock, setParameter and internalprepare
// allocate nothing and take no lock; update() (from onBPMChange) grows the buffers
// only when the bar outgrows them. Status: 1 after a failed growth, 3 for a bar of 0
// samples; the audio passes unchanged and nothing is recorded while it is not 0.
#include <vector>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLBPMChangeManager.h"

class QLLooperX : public QLEffect, public QLBPMChangeInterface {
public:
    // The fastest read either way: the loop's low-pass (coefficient rate x rate x 0.9 +
    // 0.1) is stable while that coefficient stays below 1.399, a rate of about 1.2014.
    static constexpr float kMaxRate = 1.2f;

    QLLooperX(int id, QLSystemInfo& info, QLPowerSyncList* list);
    ~QLLooperX() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void setAttribute(int, int) override {}
    void reset() override;
    void clock() override;
    void update(bool keep) override;
    bool prepare() override { return internalprepare(); }
    void unprepare() override { active = 0; }
    bool needsClock() const override { return true; }
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    bool getBipolarDisplay(unsigned int index) override { return index == 1; }
    void fillParamMenu(unsigned int index, std::vector<std::string>& items) const override;
    float getNumSteps(unsigned int index) const override;
    void onBPMChange() override;
    virtual bool internalprepare();

    // The recording half of blockprocess: the rings and a running recording take the block.
    void blockcontinuescall(float* left, float* right, int frames);
    void nullbuffer();

    float wetLevel = 0.0f;
    float wetStep = 0.0f;
    float hpLeft = 0.0f, bpLeft = 0.0f, lpLeft = 0.0f;
    float hpRight = 0.0f, bpRight = 0.0f, lpRight = 0.0f;
    QLDSPBuffer bufferLeft;
    QLDSPBuffer bufferRight;
    QLDSPBuffer ringLeft;
    QLDSPBuffer ringRight;
    QLDSPBuffer preGateLeft;
    QLDSPBuffer preGateRight;
    float declickCount = 1.0f;
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    float decayAmount = 1.0f;  // no fade until "Decay" is set
    float decayGain = 1.0f;
    float decayStep = 0.0f;
    int barLength = 0;
    int loopLength = 0;
    int syncedSize = 0;
    int writeIndex = 0;
    int recordPosition = 0;
    int recording = 0;
    float readPosition = 0.0f;
    float readStep = 1.0f;
    float xfadeLength = 0.0f;
    float xfadeAmount = 0.2f;
    int active = 0;
    float lastGate = 0.0f;

private:
    void applySize(float v);
    // The pending length as a loop length that the buffers hold: 1 .. barLength.
    int boundedLoop() const;
    float decayStepFor(float amount) const;
    // The cross-fade length of a loop of `length` samples.
    float xfadeFor(int length) const;
    // Filter states and held samples from silence, after one of them left the floats.
    void clearLoopState();
};
