#pragma once
// The comb/all-pass tank that both library reverbs own: per channel eight parallel
// low-pass-damped combs summed into four all-passes in series, the right channel
// tuned 23 samples longer, a width matrix, and a high-pass SVF stage per channel
// on the wet signal. The lines are allocated once at construction (aligned, each
// entered in the reset registry); the per-frame steps allocate nothing.
//
// When a line or a stage cannot be allocated, linesReady() is false and the
// reverbs leave the audio untouched: nothing touches a missing line.
#include <cstdint>
#include <cstring>

#include "QLLib/effects/QLSvfStage.h"

class QLMemoryManager;
class QLSystemInfo;

// Comb lengths in samples, left and right (right = left + 23).
extern const int32_t combsLsize[8];
extern const int32_t combsRsize[8];

class QLReverbTank {
public:
    static const int kAllpassL[4];
    static const int kAllpassR[4];

    // Allocates and registers every line, then creates both stages. Throws nothing;
    // false when anything is missing (what exists stays and is released later).
    bool createTank(QLSystemInfo& info, QLMemoryManager* registry);
    // Deletes the stages, then unregisters and frees every line.
    void destroyTank(QLMemoryManager* registry);
    bool linesReady() const { return ready; }

    // Zeroes every line, comb store and index.
    void muteTank();
    // undamp, directGain and crossGain from damp, wetLevel and width.
    void tankClock()
    {
        undamp = 1.0f - damp;
        directGain = wetLevel * (width * 0.5f + 0.5f);
        crossGain = wetLevel * ((1.0f - width) * 0.5f);
    }

    // One frame of the block paths from the tank input x (positions advance first).
    void tankFrame(float x, float& mixL, float& mixR)
    {
        const float outL = channel(x, combL, combIndexL, combStoreL, combsLsize, allpassL, allpassIndexL, kAllpassL);
        const float outR = channel(x, combR, combIndexR, combStoreR, combsRsize, allpassR, allpassIndexR, kAllpassR);
        mixL = outL * directGain + outR * crossGain;
        mixR = outR * directGain + outL * crossGain;
    }
    // One frame of the per-frame path: reads and writes at the stored positions,
    // advances afterwards, and replaces values with an all-zero exponent by zero.
    void tankFrameSingle(float x, float& mixL, float& mixR);
    // The per-frame path of both reverbs: the input passes at full level and the
    // filtered wet signal is added with the given gain. Nothing without the lines.
    void processFrame(float* left, float* right, float wetGain);
    // One frame of silence written into every line (the dry-path clearing).
    void clearFrame();
    // Whether the comb stores and both stages' states are finite.
    bool tankFinite() const;
    // The block's hand-out: a wet output or tank state that is not finite (from values
    // far outside 0..1) is never handed out, and the tank and its stages start over.
    void handOut(float* left, float* right, int n);

    float inputGain = 0.015f;
    float feedback = 0.84f;
    float wetLevel = 1.0f / 3.0f;
    float directGain = 0.0f;
    float crossGain = 0.0f;
    float width = 1.0f;
    float sizeFeedback = 0.84f;  // the feedback Size gives, before the loop keeps it stable
    float dampLaw = 0.0f;        // the damping Damp gives, before the same
    float damp = 0.0f;
    float undamp = 1.0f;
    float* combL[8] = {};
    int combIndexL[8] = {};
    float combStoreL[8] = {};
    float* combR[8] = {};
    int combIndexR[8] = {};
    float combStoreR[8] = {};
    float* allpassL[4] = {};
    int allpassIndexL[4] = {};
    float* allpassR[4] = {};
    int allpassIndexR[4] = {};
    QLSvfStage* filterL = nullptr;
    QLSvfStage* filterR = nullptr;

protected:
    // Size, Strength, Damp, Width and Cutoff (indices 0..4); true when the caller's
    // clock() must follow (Strength, Damp, Width).
    bool tankParameter(unsigned int index, float v);
    // Clears both stages and their tuning.
    void clearStages();
    // feedback and damp from the values their laws give, kept where every comb's loop
    // holds (no gain above 1 at any frequency); unchanged wherever it already does.
    void stabiliseLoop();

private:
    float channel(float x, float* const* comb, int* combIndex, float* store, const int32_t* combLen,
                  float* const* allpass, int* allpassIndex, const int* allpassLen)
    {
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k) {
            int i = combIndex[k] + 1;
            if (i >= combLen[k])
                i = 0;
            combIndex[k] = i;
            const float y = comb[k][i];
            store[k] = store[k] * damp + y * undamp;
            comb[k][i] = store[k] * feedback + x;
            sum = sum + y;
        }
        float a = sum;
        for (int k = 0; k < 4; ++k) {
            int i = allpassIndex[k] + 1;
            if (i >= allpassLen[k])
                i = 0;
            allpassIndex[k] = i;
            const float b = allpass[k][i];
            allpass[k][i] = b * 0.5f + a;
            a = b - a;
        }
        return a;
    }

    bool ready = false;
};
