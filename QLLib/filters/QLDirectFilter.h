#pragma once
// A stereo resonant filter that an engine drives directly, block by block, with a mode,
// a cutoff and a resonance (not an effect: no parameters, names or mix):
//   0 two-pole state-variable high-pass     1 resonant band-pass biquad
//   2 four-pole state-variable low-pass     3 resonant comb (half a period, negative
//   4 four-pole ladder with a cubic clip      feedback, saturation, damping in the loop)
// The cutoff is 0..1 on a cubic 20 Hz..20 kHz curve, or a frequency in Hz when above 1;
// the resonance is 0..1. Coefficients are recomputed only when the cutoff or resonance
// change (each mode's own from the values it last took, so a mode the filter comes back to
// takes those in force), and modes 0, 2 and 3 glide to them across the block; in modes 0 and 2 a change
// in a block shorter than a control period, or within one of the change before, is read
// about the part of the stages' states the input holds: at its glide's first step it adds
// no energy to the rest (within a period of the change before) or no more than the stages
// have earned by their own decay (a period or more after it), and its later steps add no
// more than they have earned (QLSwitchEnergy.h). Mode 1 takes its new coefficients at
// once; a switch of its cutoff adds no more to its two output states, read in the units of
// each pair's decay, than the frames since the last have earned and no switch has spent,
// and one that leaves the pair's cosine term as it is (the resonance alone) keeps the
// states, as the filter without a guard does, its change of that reading carried in the
// account. At the lowest cutoffs (the cosine term within 2^-16 of 1) mode 1 runs its pair in
// double precision, where single precision's rounding would let such switches pump a slow
// ring. An input sample that is not finite is taken as silence.
//
// The object is built for the sample rate of its system info and keeps it (build a new
// one for another rate). The constructor allocates the two comb lines and registers them
// for reset; clock, prepare and the processing allocate nothing and take no lock.
// Not thread-safe: the owner serialises all calls.
#include <cstdint>
#include <limits>

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/filters/QLSwitchPace.h"

class QLSystemInfo;

class QLDirectFilter {
public:
    // Indices of the mode-4 states in ladderStateA and ladderStateB.
    enum { kY2L, kY3L, kY4L, kXOldL, kY1OldL, kY2OldL, kY3OldL };
    enum { kXOldR, kY1OldR, kY2OldR, kY3OldR, kY1L, kY1R, kY2R, kY3R, kY4R };
    // Indices in resoSection.
    enum { kB0, kInL, kB1, kA1, kA2, kOut2L, kOut1L, kInR, kOut2R, kOut1R };

    explicit QLDirectFilter(QLSystemInfo& info);
    virtual ~QLDirectFilter();
    QLDirectFilter(const QLDirectFilter&) = delete;
    QLDirectFilter& operator=(const QLDirectFilter&) = delete;

    // Selects the mode, computes its coefficients without a glide and clears the states
    // (not the band-pass's, nor the comb's write position).
    void prepare(int mode, float freq, float res);
    // clock, then blockprocessReal: the block replaced by the filtered signal alone. Both
    // buffers are required, each of `count` frames (neither is checked: a null one faults). A
    // mono owner calls clock, then blockprocessRealMono, which runs the left channel's states.
    void blockprocessWet(float* left, float* right, int count, int mode, float freq, float res);
    // Readies the coefficients and their glides for the next `count` frames.
    void clock(int mode, float freq, float res, int count);
    // The coefficients of one mode from lastFreq and lastRes (and the comb's, always).
    void calcFinalCoeff(int mode);
    // Both buffers required, as blockprocessWet's; the mono call takes one.
    void blockprocessReal(float* left, float* right, int count);
    void blockprocessRealMono(float* buffer, int count);
    // Mode 0 clears its states; other modes have nothing to clear here.
    void resetMode(int mode);

    QLSystemInfo* systemInfo;
    const float* dampingTable;    // the library's damping table, as floats
    const float* frequencyTable;  // the library's frequency table
    float lastFreqArg = 0.0f;     // the frequency argument of the last clock, as passed
    float ladderStateA[7] = {};
    float ladderFeedback = 0.0f;  // r
    float ladderCoeff = 0.0f;     // p
    float ladderPole = 0.0f;      // k
    float ladderStateB[9] = {};
    float coeff1 = 0.0f;          // f in modes 0 and 2, the delay in mode 3
    float coeff1Step = 0.0f;
    float coeff2 = 0.0f;          // q in modes 0 and 2
    float coeff2Step = 0.0f;
    int mode = 0;
    float lastFreq = -1.0f;       // Hz, of the last computation
    float lastRes = -1.0f;        // scaled by the mode
    // What each mode last computed its own coefficients from (Hz, and the resonance scaled by
    // the mode; -1 before the first); the comb's (3) are computed in every mode.
    float modeFreq[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    float modeRes[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    float freqIndexScale;         // (2 / sample rate) x 10
    float svfTarget[2] = {};      // mode 0: f, q
    float svfState[6] = {};       // band, low, high left, then right
    float maxFreq;
    float minFreq;
    float radiansPerHz;
    float quarterTurn;
    float resoSection[10] = {};
    float lp4Target[2] = {};      // mode 2: f, q
    float lp4State[12] = {};
    float combFeedback = 0.0f;
    float combDelayTarget = 0.0f;  // samples
    float combDelayRan = 0.0f;     // the delay the comb's glide reached at its last block
    float samplesPerMs;
    unsigned int writePos = 0;
    unsigned int lineLength;
    QLDSPBuffer lineL;
    float dampNorm;
    float dampPole;
    float dampStateL = 0.0f, dampPrevL = 0.0f;
    float dampTan;
    float combOutL = 0.0f;
    QLDSPBuffer lineR;
    float dampStateR = 0.0f, dampPrevR = 0.0f;
    float combOutR = 0.0f;
    QLSwitchPace switchPace;  // modes 0 and 2: how soon a switch follows the one before
    bool glideKept = false;   // the next block's glide is kept at every step
    // Modes 0 and 2: what each stage's kept glide steps may still add (a factor, 1 for
    // nothing; qlGlideStepOnAllowance).
    double glideAllowance[4] = {1.0, 1.0, 1.0, 1.0};
    // What each stage's first steps may still add, earned as the later steps' is and kept
    // apart from it.
    double firstStepAllowance[4] = {1.0, 1.0, 1.0, 1.0};
    // Frames run, and how many of them have earned (their difference, wrapping, is never
    // more than the frames not yet earned for: after a wrap, less).
    uint32_t framesRun = 0, framesEarned = 0;
    double stretchShare = 0.0;        // qlGlideShare of the pair that began those frames
    QLStageQuadratic glideFirstForm;  // the form of a kept glide's first pair
    // Mode 1: what each channel's switches may still add (a factor of the states' reading, 1
    // for nothing; keepBandEnergy), and the frames the band-pass ran since its last switch.
    double bandAllowance[2] = {1.0, 1.0};
    int bandFramesRun = 0;
    // Mode 1: the cosine term of the pair in force (not a number before the first), and what
    // the rises of the switches of the resonance alone since the last switch of the cutoff
    // took from each channel's allowance (a factor, 1 for nothing).
    float bandCosine = std::numeric_limits<float>::quiet_NaN();
    double bandTaken[2] = {1.0, 1.0};
    // Mode 1 at the lowest cutoffs (its cosine term within 2^-16 of 1): the pair (b0, b1, a1,
    // a2) and each channel's two output states (y1, y2, left then right) in double precision,
    // which it runs in place of resoSection's while bandPrecise is set (resoSection then holds
    // the states rounded, and the single-precision pair).
    bool bandPrecise = false;
    double bandPair[4] = {};
    double bandOut[4] = {};
    // Mode 1: a debt paid over the frames after a switch of the cutoff (planBandDebt): each
    // channel's two output states scaled by its step after every frame (1: none), for
    // bandPayFrames more frames.
    double bandPayStep[2] = {1.0, 1.0};
    int bandPayFrames = 0;
    // Mode 1: what a call of bandPayPowFrames frames of the payment takes off each channel's
    // debt (its step's square to that power), worked out at the first such call after the
    // payment's plan and kept while the calls are that long (0: none worked out).
    double bandPayPow[2] = {1.0, 1.0};
    int bandPayPowFrames = 0;
    // Mode 1: what the payment's step takes of each frame's input in double precision ((step -
    // 1) times the input ratio where the channel pays about the input's part), worked out with
    // the steps.
    double bandPayInStep[2] = {0.0, 0.0};
    // Mode 1: the pair in force's input ratio, the part of the last input its reading leaves
    // apart from the states (inputRatio in QLDirectFilter.cpp), and the whole of it, b1 / a2
    // unweighed (infinite where a2 is 0), and the pair's angle (radians a frame).
    double bandInputRatio = 0.0;
    double bandWholeRatio = 0.0;
    float bandAngle = 0.0f;
    // Mode 1: each channel's three input samples before the last (the last is resoSection's),
    // the latest first.
    float bandInBefore[2][3] = {};
    // Mode 1: the entries of the form of the pair in force (BandForm in QLDirectFilter.cpp; at
    // first that of the pair of zeros the section starts with).
    double bandForm[5] = {2.0, 0.0, 1.0, 0.0, 0.0};
    // Mode 1: whether each channel's payment scales its states about the input's part, as the
    // switch of the cutoff that left the debt read them (readBandSwitch).
    bool bandPaysAboutInput[2] = {false, false};

private:
    void keepStageEnergies(int mode, float oldF, float oldQ, float newF, float newQ, int count);
    void keepEachStage(int mode, const QLStageEnergyForm& before, const QLStageEnergyForm& after, float oldQ,
                       float newF, float newQ, bool fast);
    void keepFirstStep(int mode, float oldF, float oldQ, float newF, float newQ, int count, bool fast);
    void earnGlideAllowance(double share, uint32_t frames);
    void restartGlideAllowance();
    bool linesReady() const;
    bool statesFinite(int mode) const;
    void clearStates(int mode);
    template <bool Stereo>
    void process(float* left, float* right, int count);
    template <bool Stereo>
    void run(float* left, float* right, int count);
    template <bool Stereo>
    void runKeptGlide(float* left, float* right, int count);
    template <bool Stereo>
    void runPreciseBand(float* left, float* right, int count);
    void switchBand(float sn, float cs, float alpha, const float (&pair)[4], float angle);
    void switchPreciseBand(float sn, float cs, float alpha, const float (&single)[4], float angle);
    void planBandDebt(bool cutoff);
    template <bool Stereo>
    void runBandPayment(float* left, float* right, int count);
    template <bool Stereo>
    void payBandChannels(float* left, float* right, int count);
    void settleBandPayment(int count);
    template <bool Stereo>
    void runBandApart(float* left, float* right, int count);
};
