#pragma once
// The library's spring reverb "springtime": one feedback loop of three all-pass stages
// on delay lines read at prime distances, a plain delay, 128 first-order all-pass
// sections whose unit delay spans four samples (the spring's dispersion), a low cut
// and two high-cut poles (the wet signal after the first, the feedback after the
// second). Mono: it reads the left channel, writes dry plus wet there and silence to
// the right one. Silent until the mix is set.
//
// Parameters "decay", "Len", "LoCut", "HiCut" and the mix (index 4 or setdrywet). A
// value outside 0..1 is stored as given and follows the same law; where that law would
// leave a table or a line, the lookup stops at its end: Len at the longest delay the
// prime table and the lines hold, the cuts at the note table's first and last notes.
// A change of Len moves every distance at once, and a longer spring repeats what it has
// passed on, as its law has it; only Len moved to and fro faster than the sound goes round
// the loop first clears what the lines would read again (they would pump the loop up
// without end). A fall of LoCut may raise what the low cut's state holds by no more than the
// frames since the falls before have earned (a share of what the cut's own decay takes out
// of it); rocked faster between far cuts, the state is scaled down to that. A move at a
// player's pace (a few hundredths of a second or more after the last fall, or in the small
// steps of a sweep) has earned more than it asks and plays by the law. The mix
// is taken within +-1e30. One that is not a number takes the default (the mix its starting
// 0.2599). The object carries its own prime tables (about 190 KB), so allocate it on the
// heap. Allocation happens only in the constructor and update(); blockprocess, clock and
// setParameter allocate nothing, take no lock and do no I/O. When a line cannot be
// allocated the status is 1 and blocks pass unchanged, but for samples that are no
// number, which leave as silence.
#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLEffect.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/foundation/QLConvert.h"

typedef float QLSpringLanes __attribute__((vector_size(16)));

class QLSpringTime : public QLEffect {
public:
    static constexpr int kSections = 128;

    QLSpringTime(int id, QLSystemInfo& info, QLPowerSyncList* syncList);
    ~QLSpringTime() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override {}
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float mix) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    // The largest prime not above x (2 below 2), for 0 <= x < 44100.
    float primeAtMost(float x, float& index) const;

    // The mix before the first setdrywet, and how far either way a mix reaches.
    static constexpr float kStartingMix = 0.2599f;
    static constexpr float kWidestMix = kQLValueReach;

    // Parameter values.
    float decayValue = 0.8499f, lenValue = 0.0f, loCutValue = 0.8999f, hiCutValue = 0.9099f, mixValue = kStartingMix;
    // Parameter terms.
    float decayLevelDb = 0.0f, decayTime = 0.0f, lenLevelDb = 0.0f, lenFactor = 0.0f, hiCutNote = 0.0f,
          hiCutFrequency = 0.0f, loCutNote = 0.0f, loCutFrequency = 0.0f, lenSamples = 0.0f;
    alignas(16) float primeIndexTable[44100];
    int primeIndexCount = 44100;
    float lenPrimeIndex = 0.0f;
    // How Len has moved the distances lately (frames counted up to kLongAgo): a rise that
    // comes within a trip round the loop of a fall, which itself came within a trip of a
    // rise (Len to and fro), clears what the lines would pass on again.
    static constexpr int kLongAgo = qlswitch::kLongAgo;
    int framesSinceRise = kLongAgo, framesSinceFall = kLongAgo;
    bool fallReversedRise = false;
    // The lines' summed distance before and after the last fall.
    float lenCrest = 0.0f, lenTrough = 0.0f;
    alignas(16) float primeTable[4590];
    int primeCount = 4590;
    float delay1Offset = 0.0f;
    float sampleTime = 0.0f;
    // Loop-gain terms.
    float loopSeconds = 0.0f, decayExponentBase = 0.0f, inverseDecayTime = 0.0f, decayExponent = 0.0f,
          loopGain = 0.0f;
    float allpass1Out = 0.0f;
    float allpassGain = 0.0f;
    float delay1Out = 0.0f;
    int delay1WritePos = 0;
    int delay1Length = 0;
    QLResetBuffer delay1Buffer;
    float delay1Lag2 = 0.0f, delay1Lag1 = 0.0f;
    // Short-delay terms.
    float shortDelay1 = 0.0f, shortDelay2 = 0.0f, shortDelay3 = 0.0f, delay3PrimeIndex = 0.0f;
    float delay3Offset = 0.0f;
    float delay2PrimeIndex = 0.0f;
    float delay2Offset = 0.0f;
    float allpass2Out = 0.0f;
    float delay2Out = 0.0f;
    int delay2WritePos = 0;
    int delay2Length = 0;
    QLResetBuffer delay2Buffer;
    float delay2Lag2 = 0.0f, delay2Lag1 = 0.0f;
    float allpass3Out = 0.0f;
    float delay3Out = 0.0f;
    int delay3WritePos = 0;
    int delay3Length = 0;
    QLResetBuffer delay3Buffer;
    float delay3Lag2 = 0.0f, delay3Lag1 = 0.0f;
    float delay4Offset = 0.0f;
    float delay4Out = 0.0f;
    int delay4WritePos = 0;
    int delay4Length = 0;
    QLResetBuffer delay4Buffer;
    // Dispersion terms.
    float halfRate = 0.0f, dispersionFrequency = 0.0f, piPerRate = 0.0f, dispersionX = 0.0f, dispersionX2 = 0.0f,
          dispersionX3 = 0.0f, dispersionX5 = 0.0f, dispersionCubic = 0.0f, dispersionSeries = 0.0f,
          dispersionT = 0.0f, dispersionOneMinusT = 0.0f, dispersionOnePlusT = 0.0f, dispersionA = 0.0f;
    float dispersionCoefficient = 0.0f;
    float twoPi = 0.0f;
    float angularStep = 0.0f;
    // LoCut terms: w, cos w, c, c^2, c^2 - 1, its root, r, r clamped.
    float loCutTerms[8] = {};
    float loCutCoefficient = 0.0f;
    // What a fall of the low cut may still raise its state's energy by (the logarithm of the
    // growth), and what each frame under the present cut adds to that.
    double loCutCredit = 0.0, loCutCreditPerFrame = 0.0;
    // What the credit may hold at the present rate: what the largest lone move asks (update).
    double loCutCreditCap = 0.0;
    // LoCut's notes at 0 and 1.
    static constexpr float kLoCutBottomNote = 2.0f, kLoCutTopNote = 54.0f;
    float loCutLowpassIn = 0.0f, loCutLowpass = 0.0f, loCutOut = 0.0f;
    float hiCutTerms[8] = {};
    float hiCutCoefficient = 0.0f;
    float wetLowpassIn = 0.0f, wetLowpass = 0.0f, feedbackLowpassIn = 0.0f, feedbackLowpass = 0.0f;
    // Mix terms and gains (the base's own dry and wet gains stay unused).
    float mixDryShare = 0.0f, mixDryAngle = 0.0f, dryGain = 0.0f, mixWetAngle = 0.0f, wetGain = 0.0f;
    float lastOutput = 0.0f;
    // The 128 sections' states of the four banks: lane b of entry j is section j of
    // bank b, so that four consecutive samples (one per bank) run side by side.
    QLSpringLanes dispersionStates[kSections] = {};
    int dispersionRow = 0;
    float lastInputLeft = 0.0f, lastInputRight = 0.0f;

private:
    float cutCoefficient(float frequency, float (&terms)[8]) const;
    void stages(float x);
    float cuts(float u, float x);
    float noteFrequency(float note) const;
    void processScalar(float* left, float* right, int frames);
    void processLanes(float* left, float* right, int frames);
    bool linesReady() const;
    // The once-a-block guard against states that are no longer finite; writtenFrom
    // holds the four lines' write positions at the block's start.
    void keepFinite(float* left, int frames, const int (&writtenFrom)[4]);
    // The longest loop delay Len may choose: inside the prime table and the lines.
    float longestDelay() const;
};
