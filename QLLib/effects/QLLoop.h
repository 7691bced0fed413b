#pragma once
// The beat looper. It records its input without pause into a one-bar and a
// two-bar history ring; a trigger (prepare) starts a loop: forward mode captures
// the audio that follows and loops it, reverse mode loops the two bars before the
// trigger back to front. The loop is Size samples long (free, one of 15 fixed note
// lengths, or one period of a note from the constructor's table), read at a speed
// set by Direction, with a crossfade over XFade samples at the boundary and a
// smoothed jump when the synchronised Size changes.
//
// Owner's duties: blockcontinuescall with every block's input (also while the loop
// is not heard, and before blockprocess overwrites the same buffers), prepare() as
// the trigger, update() after a tempo or sample-rate change (it is no tempo
// listener). update() reallocates (only when the bar length changes, and a bar is
// never longer than at QLEffect::kLowestTempo); the block calls allocate nothing. After a failed allocation (status 1) the looper records
// and plays nothing until a rebuild succeeds.
#include "QLLib/effects/QLEffect.h"

class QLLoop : public QLEffect {
public:
    QLLoop(int id, QLSystemInfo& info);
    // noteTable: frequencies in Hz by note number, entries 1..128 read, not owned.
    QLLoop(int id, float* noteTable, QLSystemInfo& info);
    ~QLLoop() override;

    void setParameter(unsigned int index, float value) override;
    void setAttribute(int attribute, int value) override;
    bool prepare() override;
    void blockprocess(float* left, float* right, int n) override;
    void update(bool keepState) override;
    void reset() override;
    void clock() override {}
    void process(float*, float*) override {}
    void continuescall(float*, float*) {}
    bool getBipolarDisplay(unsigned int index) override { return index == 1; }
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    // Records n input frames and feeds a running capture; never writes the buffers.
    void blockcontinuescall(float* left, float* right, int n);

    void alloc();
    void dealloc();
    void nullbuffer();

    float* loopL = nullptr;
    float* loopR = nullptr;
    float* twoBarRingL = nullptr;
    float* twoBarRingR = nullptr;
    float* leadInL = nullptr;
    float* leadInR = nullptr;
    float* barRingL = nullptr;
    float* barRingR = nullptr;
    float lastOutL = 0.0f;
    float lastOutR = 0.0f;
    int barLength = 0;
    int loopSize = 0;
    int barWritePos = 0;
    int captureIndex = 0;
    int twoBarWritePos = 0;
    int syncAttribute = 0;
    int capturing = 0;
    int captureDir = 1;
    float readPos = 0.0f;
    float speed = 0.0f;
    float jumpFade = 0.0f;
    float xfadeLength = 0.0f;
    float direction = 0.0f;
    float* noteTable = nullptr;

private:
    void construct();
    void clearPlayState();
    // All eight arrays exist and the bar holds samples.
    bool buffersReady() const;
    // The recording loop of blockcontinuescall; the variant for a block that holds a
    // sample that is not finite records silence for it.
    template <bool kSilenceNonFinite>
    void record(const float* left, const float* right, int n);
};
