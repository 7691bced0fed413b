#pragma once
// An analog-modelled four-pole low-pass effect ("QLAnalogFilter"): a ladder of four
// one-pole stages, each clipped to -1..+1, with a high-passed copy of its output fed
// back to its input, and 30 Hz low-cut sections at the input, in the feedback path and
// at the output. Two identical instances run in series: the first takes the RIGHT input
// and writes the left output, the second filters the first's output into the right
// output; the left input is never read, and a right input sample that is not finite is
// taken as silence.
//
// Parameters: 0 "Frequency" (the ladder's corner, a fixed fraction of the sample rate
// up to 0.07..1), 1 "Resonance" (the output level only). Zero and subnormal states are
// flushed to +0 as they arise. Each loop holds at most a bound of the input it heard,
// fading once the input stops, so that Frequency moves cannot pump it on in silence, nor
// does a loop that grows by itself (held near the top of Frequency at 88.2 kHz and above)
// ring on once the input stops.
// Nothing is allocated or registered; blockprocess takes no lock and calls nothing. Not
// thread-safe: the owner serialises all calls.
#include "QLLib/effects/QLEffect.h"

class QLSystemInfo;

class QLAnalogFilter : public QLEffect {
public:
    // A two-integrator state-variable high-pass.
    struct HighPassSection {
        float g = 0.0f;  // integrator gain
        float k = 0.0f;  // damping
        float band = 0.0f;
        float low = 0.0f;
        float high = 0.0f;  // the previous output
    };

    struct AnalogLadderInstance {
        HighPassSection inputHighPass;     // 30 Hz, on the scaled input
        HighPassSection feedbackHighPass;  // 2000 Hz, on the fed-back output
        HighPassSection feedbackLowCut;    // 30 Hz, on the feedback sum
        HighPassSection outputHighPass;    // 30 Hz, on the ladder output
        float shelfGain = 0.0f;            // 10^(-1.5 / 20)
        float ladderRadiansPerHz = 0.0f;   // 2 pi / (3 x sample rate)
        float ladderGain = 0.0f;           // w / 2
        float ladderDecay = 0.0f;          // w - 1
        float stageLow[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float stageState[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float ladderOut = 0.0f;            // stage 4's clipped output of the previous sample
        float resGain = 0.0f;
        float heardPeak = 0.0f;            // the input's peak into the loop, fading (see heardFade)
        float heardFade = 0.0f;            // per frame: exp(-heardFadeRate / sample rate)
    };

    QLAnalogFilter(int id, QLSystemInfo& info);
    ~QLAnalogFilter() override = default;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override {}
    void update(bool flag) override;
    bool needsClock() const override { return true; }

    const float inputGain = 0.25f;
    const float lowCutHz = 30.0f;
    const float feedbackCutHz = 2000.0f;
    const float feedbackShelfDb = -1.5f;
    const float minFrequency = 0.07f;
    const float twoPi = 6.28319f;
    const float rateMultiplier = 3.0f;
    const float outputGain = 4.0f;
    // The loop holds at most heardGain times the input's fading peak (see the source); a
    // test lifts it to infinity to hear the loop unbounded.
    float heardGain = 1024.0f;
    const float heardFadeRate = 10.0f;  // per second (60 dB in 0.69 s)
    // Row 0 of the library's shape tables: the section's g and k by normalised frequency
    // 2f / sampleRate in tenths.
    float svfFrequencyTable[11];
    float svfDampingTable[11];
    AnalogLadderInstance instance[2];
};
