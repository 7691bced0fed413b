#pragma once
// A stereo comb delay tuned to a note: its delay is the period of a MIDI note
// ("Delay"), so that feedback makes the echo ring at that pitch. The echo is
// high-passed by a state-variable stage per channel ("Cutoff"), "Width" sends it
// across, "Level" sets the dry level and setdrywet the level that scales both what
// enters the comb and what leaves it. By default a new note is reached by speeding
// or slowing the read head (clock() steers it once per control period), which
// bends the ringing pitch; attribute -1 set to 0 makes notes jump. Every processed
// block is soft-clipped. The buffers (21576 samples at any rate) and stages are
// made in the constructor; processing and clock() allocate nothing. No locks.
// When construction fails (status 1) the effect passes its input dry.
#include "QLLib/effects/QLEffect.h"

class QLSvfStage;

class QLTonalDelay : public QLEffect {
public:
    QLTonalDelay(int id, QLSystemInfo& info);
    ~QLTonalDelay() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    // Attribute -1: 0 makes a new note jump, any other value lets it glide.
    void setAttribute(int attribute, int value) override;
    void reset() override;
    void clock() override;
    // false: reset(); true: nothing.
    void update(bool keepState) override;
    // Clears the buffers and puts the heads one note period apart.
    bool prepare() override;
    bool needsClock() const override { return true; }
    void setdrywet(float value) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;
    float getNumSteps(unsigned int index) const override;

    float wetLevel = 0.0f;
    float wetLevelStep = 0.0f;
    float dryLevel = 1.0f;
    float dryLevelStep = 0.0f;
    // Frames the per-sample ramp steps still apply for (one control period from the tick).
    int rampFramesLeft = 0;
    int bufferLength = 21576;
    int delayLength = 0;
    int writePos = 0;
    int glideMode = 1;
    float crossShare = 0.0f;
    float ownShare = 1.0f;
    float feedbackGain = 0.5f;
    float readPos = 0.0f;
    float readRate = 1.0f;
    float dryLevelTarget = 1.0f;
    float* bufferL = nullptr;
    float* bufferR = nullptr;
    QLSvfStage* filterL = nullptr;
    QLSvfStage* filterR = nullptr;

private:
    void clearBuffers();
    // Levels and the read head without a number go to where they belong; stages and lines
    // that lost their numbers are cleared (all of them when `all` is set).
    void clearBrokenStates(bool all = false);
    bool ready() const { return status == kStatusReady && bufferL && bufferR && filterL && filterR; }
};
