#pragma once
// The one-knob guitar amp model: "Drv01" raises the drive in front of a four-times
// oversampled asymmetric soft clipper and lowers the output level behind it. The left
// input runs through a bass-cutting shelf, a tone stack of two state-variable
// low-passes whose coefficients come from coefficient tables by the sample rate, the
// ramped drive, a limit to +-20, the clipper, the ramped output level, a bass-raising
// shelf, a 5500 Hz low-pass and a 130 Hz DC blocker; one result goes to both channels.
// The dry/wet amount is ignored: the output is always fully processed.
// clock() sets the two per-sample ramps once per control period; they move for that
// period's frames only, so a longer call holds them at their targets. A drive outside
// 0..1 extends both lines, up to where the drive or the level gain would pass 600 dB
// (about -39.9 and 12.4); one that is not a number takes the default. clock,
// blockprocess and setParameter allocate nothing and lock nothing.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/guitar/QLSvfCoefficientGrid.h"

class QLModelAmpA : public QLEffect {
public:
    QLModelAmpA(int id, QLSystemInfo& info, QLPowerSyncList* lists);
    ~QLModelAmpA() override;

    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    bool needsClock() const override { return true; }
    void setdrywet(float) override {}
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    // The clipper: (E - N)/(E + 1/E) with E = 2.718282^u, g = 2.718282^(-0.75 sqrt|u|),
    // N = 2.718282^((1 + g)(-u)); slope 1.5 at 0, towards 1 above and -1 below.
    static float shape(float u);

    // Every step of one table's lookup at the four corners, kept for inspection.
    struct LookupCache {
        float value00, weighted00;
        float value01, weighted01;
        float lowerSum;
        float pos10Limited;  // the stage-one frequency table's only
        float value10, weighted10;
        float pos11Limited;  // the stage-one frequency table's only
        float value11, weighted11;
        float upperSum;
        float result;
    };

    float drive = 0.56f;
    float driveDb = 0.0f;
    float driveGain = 0.0f;
    float driveScale = 0.0f;
    float driveTarget = 0.0f;
    float driveNow = 0.0f;
    float driveStep = 0.0f;

    float inShelfGain = 0.0f;
    float inShelfFreq = 0.0f;
    float inShelfMix = 0.0f;
    float piOverRate = 0.0f;
    float inShelfW = 0.0f, inShelfW2 = 0.0f, inShelfW3 = 0.0f;
    float inShelfT = 0.0f;
    float inShelfNorm = 0.0f;
    float inShelfFb = 0.0f;
    float preShelfState = 0.0f;

    float twoOverRate = 0.0f;
    float twentyOverRate = 0.0f;
    float ratePosRaw = 0.0f;
    float ratePos = 0.0f;
    float ratePosLow = 0.0f;
    float rateCell = 0.0f;
    float rateCellClamped = 0.0f;
    float rateFracRaw = 0.0f;
    float rateFrac = 0.0f;
    float tonePos = 0.0f;
    float toneCell = 0.0f;
    float toneFrac = 0.0f;
    float toneRowStart = 0.0f;
    float pos00 = 0.0f;
    float rateFracInv = 0.0f;
    float toneFracInv = 0.0f;
    float weight00 = 0.0f;
    float pos01 = 0.0f;
    float weight01 = 0.0f;
    float pos10 = 0.0f;
    float weight10 = 0.0f;
    float pos11 = 0.0f;
    float weight11 = 0.0f;

    QLAmpCoefTable stageOneFreqTable;
    LookupCache stageOneFreqCache = {};
    QLAmpCoefTable stageOneDampTable;
    LookupCache stageOneDampCache = {};
    QLAmpCoefTable stageTwoFreqTable;
    LookupCache stageTwoFreqCache = {};
    QLAmpCoefTable stageTwoDampTable;
    LookupCache stageTwoDampCache = {};
    float stageOneFreq = 0.0f;
    float stageOneDamp = 0.0f;
    float stageTwoFreq = 0.0f;
    float stageTwoDamp = 0.0f;

    float stageOneInputGain = 0.0f;
    float svf1PrevIn = 0.0f;
    float svf1Band = 0.0f, svf1Low = 0.0f, svf1High = 0.0f;
    float svf1PrevLow = 0.0f;
    float svf2Band = 0.0f, svf2Low = 0.0f;
    float clipHistory[3] = {};  // the limited drive signal of the previous three frames, newest first
    float quarterPrev = 0.0f;
    float halfHistory[3] = {};
    float threeQuarterHistory[3] = {};
    float fullHistory[3] = {};

    float levelDb = 0.0f;
    float levelGain = 0.0f;
    float levelTarget = 0.0f;
    float levelNow = 0.0f;
    float levelStep = 0.0f;
    int rampFramesLeft = 0;  // frames of the current control period the two ramps still move

    float outShelfGain = 0.0f;
    float outShelfFreq = 0.0f;
    float outShelfMix = 0.0f;
    float outShelfW = 0.0f, outShelfW2 = 0.0f, outShelfW3 = 0.0f;
    float outShelfT = 0.0f;
    float outShelfNorm = 0.0f;
    float outShelfFb = 0.0f;
    float postShelfState = 0.0f;

    float lowpassW = 0.0f, lowpassW2 = 0.0f, lowpassW3 = 0.0f;
    float lowpassT = 0.0f;
    float lowpassNorm = 0.0f;
    float lowpassFb = 0.0f;
    float outLowpassState = 0.0f;
    float twoPiOverRate = 0.0f;
    float dcCoef = 0.0f;
    float dcCorr[2] = {};  // correction terms of the frame before the previous one and of the previous one
    float dcPrevOut = 0.0f;

private:
    void lookupTable(const QLAmpCoefTable& table, LookupCache& cache, bool limitsPositions);
};
