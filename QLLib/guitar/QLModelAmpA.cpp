#include "QLLib/guitar/QLModelAmpA.h"

#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"

namespace {

// The drives at which the level (1 - 15 v dB) and the drive (48 v + 6 dB) reach 600 dB.
constexpr float kLowestDrive = (1.0f - qlguitar::kMaxGainDb) / 15.0f;
constexpr float kHighestDrive = (qlguitar::kMaxGainDb - 6.0f) / 48.0f;

// The stage-two tables. Only rows 3 and 4 (columns 0..5) are ever read; rows 0, 3, 4
// and 10 are the measured ones and the rows between them are interpolated, so that
// every column moves monotonically from row to row as the stage-one tables do.
struct StageTwoTables {
    float freq[QLAmpCoefTable::kEntries];
    float damp[QLAmpCoefTable::kEntries];

    static void fillRow(float* table, int row, float c0, float c1, float c2, float rest)
    {
        float* r = table + 11 * row;
        r[0] = c0;
        r[1] = c1;
        r[2] = c2;
        for (int c = 3; c < 11; ++c)
            r[c] = rest;
    }
    static void between(float* table, int from, int to)
    {
        for (int row = from + 1; row < to; ++row)
            for (int c = 0; c < 11; ++c) {
                const float f = (float)(row - from) / (float)(to - from);
                table[11 * row + c] = table[11 * from + c] + f * (table[11 * to + c] - table[11 * from + c]);
            }
    }
    StageTwoTables()
    {
        fillRow(freq, 0, 0.000001f, 0.623991f, 1.06477f, 1.49471f);
        fillRow(freq, 3, 0.000001f, 0.681559f, 1.17049f, 1.50555f);
        fillRow(freq, 4, 0.000001f, 0.693767f, 1.19351f, 1.5076f);
        fillRow(freq, 10, 0.000001f, 0.744575f, 1.29208f, 1.51529f);
        fillRow(damp, 0, 2.10723f, 1.42599f, 0.957935f, 0.511803f);
        fillRow(damp, 3, 2.02863f, 1.33077f, 0.834366f, 0.496165f);
        fillRow(damp, 4, 2.01375f, 1.31212f, 0.808731f, 0.493237f);
        fillRow(damp, 10, 1.95906f, 1.23911f, 0.702691f, 0.482248f);
        for (float* t : {freq, damp}) {
            between(t, 0, 3);
            between(t, 4, 10);
        }
        // Column 0 of the frequency table is the same in every row.
        for (int row = 0; row < 11; ++row)
            freq[11 * row] = 0.000001f;
    }
};

const StageTwoTables& stageTwoTables()
{
    static const StageTwoTables tables;
    return tables;
}

}  // namespace

QLModelAmpA::QLModelAmpA(int idIn, QLSystemInfo& info, QLPowerSyncList* lists) : QLEffect(idIn, 1, info, lists)
{
    setEffectName("QLModelAmpA");
    stageOneFreqTable.fill(QLSvfCoefficientGrid::kFrequencyValues);
    stageOneDampTable.fill(QLSvfCoefficientGrid::kDampingValues);
    stageTwoFreqTable.fill(stageTwoTables().freq);
    stageTwoDampTable.fill(stageTwoTables().damp);
    update(false);
    setParamName(0, "Drv01");
    defaults[0] = 0.56f;
    setParameter(0, 0.56f);
}

QLModelAmpA::~QLModelAmpA() = default;

void QLModelAmpA::lookupTable(const QLAmpCoefTable& table, LookupCache& cache, bool limitsPositions)
{
    cache.value00 = table.at(pos00);
    cache.weighted00 = cache.value00 * weight00;
    cache.value01 = table.at(pos01);
    cache.weighted01 = cache.value01 * weight01;
    cache.lowerSum = cache.weighted01 + cache.weighted00;
    if (limitsPositions) {
        // Limited once; the limited positions serve every table.
        if (pos10 > 121.0f)
            pos10 = 121.0f;
        if (pos10 < 0.0f)
            pos10 = 0.0f;
        cache.pos10Limited = pos10;
    }
    cache.value10 = table.at(pos10);
    cache.weighted10 = cache.value10 * weight10;
    if (limitsPositions) {
        if (pos11 > 121.0f)
            pos11 = 121.0f;
        if (pos11 < 0.0f)
            pos11 = 0.0f;
        cache.pos11Limited = pos11;
    }
    cache.value11 = table.at(pos11);
    cache.weighted11 = cache.value11 * weight11;
    cache.upperSum = cache.weighted11 + cache.weighted10;
    cache.result = cache.upperSum + cache.lowerSum;
}

void QLModelAmpA::update(bool)
{
    const float sr = systemInfo->sampleRate;
    driveScale = 1.527575f;

    // Input shelf: about -12 dB below 1432 Hz.
    qlguitar::designInputShelf(*this, -12.0, 720.0f, sr);

    // Tone-stack position. The fraction is measured from the truncation of ratePos - 0.5,
    // so above 1 it extends the line beyond the second column; the tone row is fixed.
    twoOverRate = 2.0f / sr;
    twentyOverRate = twoOverRate * 10.0f;
    ratePosRaw = twentyOverRate * 5000.0f;
    ratePos = ratePosRaw;
    if (ratePos > 4.9f)
        ratePos = 4.9f;
    if (ratePos < 0.0f)
        ratePos = 0.0f;
    ratePosLow = ratePos - 0.5f;
    rateCell = (float)(int)ratePosLow;
    rateCellClamped = rateCell;
    if (rateCellClamped > 10.0f)
        rateCellClamped = 10.0f;
    if (rateCellClamped < 0.0f)
        rateCellClamped = 0.0f;
    rateFracRaw = ratePos - rateCell;
    rateFrac = rateCell < 10.0f ? rateFracRaw : 0.0f;
    tonePos = 4.0f;
    toneCell = 3.0f;
    toneFrac = tonePos - toneCell;
    toneRowStart = toneCell * 11.0f;
    pos00 = rateCellClamped + toneRowStart;
    rateFracInv = 1.0f - rateFrac;
    toneFracInv = 1.0f - toneFrac;
    weight00 = toneFracInv * rateFracInv;
    pos01 = pos00 + 1.0f;
    weight01 = rateFrac * toneFracInv;
    pos10 = pos01 + 10.0f;
    weight10 = rateFracInv * toneFrac;
    pos11 = pos10 + 1.0f;
    weight11 = rateFrac * toneFrac;
    lookupTable(stageOneFreqTable, stageOneFreqCache, true);
    lookupTable(stageOneDampTable, stageOneDampCache, false);
    lookupTable(stageTwoFreqTable, stageTwoFreqCache, false);
    lookupTable(stageTwoDampTable, stageTwoDampCache, false);
    stageOneFreq = stageOneFreqCache.result;
    stageOneDamp = stageOneDampCache.result;
    stageTwoFreq = stageTwoFreqCache.result;
    stageTwoDamp = stageTwoDampCache.result;
    stageOneInputGain = 0.2777778f;

    // Output shelf: about +6 dB below 510 Hz.
    outShelfGain = 1.4105088f;
    outShelfFreq = sr >= 510.45413f ? 510.45413f : sr;
    outShelfW = outShelfFreq * piOverRate;
    outShelfW2 = outShelfW * outShelfW;
    outShelfW3 = outShelfW2 * outShelfW;
    outShelfMix = outShelfGain * outShelfGain - 1.0f;
    outShelfT = qlguitar::seriesTangent(outShelfW, outShelfW2, outShelfW3, 0.133333f);
    outShelfNorm = 1.0f / (outShelfT + 1.0f);
    outShelfFb = outShelfT - 1.0f;

    qlguitar::designOutputLowpass(*this, 5500.0f, sr);

    twoPiOverRate = 6.28319f / sr;
    dcCoef = twoPiOverRate * 130.0f;
}

void QLModelAmpA::setParameter(unsigned int index, float v)
{
    // The value is stored as given (not a number: the default). Outside 0..1 both lines
    // go on; far outside, the level (low drives) or the drive (high ones) would pass
    // 600 dB and overflow the path behind it, so the lines take the value held there.
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = qlClampParam(v, kLowestDrive, kHighestDrive, v);
    drive = v;
    driveDb = v * 48.0f + 6.0f;
    driveGain = (float)std::pow(10.0, (double)(driveDb / 20.0f));
    levelDb = v * -15.0f + 1.0f;
    driveTarget = driveGain * driveScale;
    levelGain = (float)std::pow(10.0, (double)(levelDb / 20.0f));
    levelTarget = (levelGain * 0.707f) * 0.8f;
}

void QLModelAmpA::clock()
{
    const float r = systemInfo->invControlPeriod;
    rampTo(driveNow, driveStep, driveTarget, r);
    rampTo(levelNow, levelStep, levelTarget, r);
    rampFramesLeft = systemInfo->controlPeriodInt;
}

float QLModelAmpA::shape(float u)
{
    const float e = powf(2.718282f, u);
    const float g = powf(2.718282f, -0.75f * sqrtf(fabsf(u)));
    const float n = powf(2.718282f, (1.0f + g) * -u);
    return (e - n) / (e + 1.0f / e);
}

namespace {

inline float flushTiny(float v)
{
    return fabsf(v) < 1e-30f ? 0.0f : v;
}

}  // namespace

void QLModelAmpA::blockprocess(float* __restrict left, float* __restrict right, int frames)
{
    if (frames <= 0)
        return;
    qlguitar::takeLeftInput(left, frames);
    const float eps = 1e-18f;
    const int ramped = rampFrames(rampFramesLeft, frames);
    float dStep = driveStep, lStep = levelStep;
    int i = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int end = pass == 0 ? ramped : frames;
        for (; i < end; ++i) {
            const float x = left[i];
            const float s =
                x + inShelfMix * qlguitar::bilinearLowpass(x, inShelfNorm, inShelfFb, inShelfT, preShelfState);

            // First state-variable low-pass, on the mean of two shelf outputs.
            const float u = stageOneInputGain * (s + svf1PrevIn);
            svf1PrevIn = s;
            const float b1 = svf1Band + stageOneFreq * svf1High;
            const float l1 = svf1Low + stageOneFreq * b1;
            const float h1 = u - stageOneDamp * (b1 + eps) - (l1 + eps);
            svf1Band = b1 + eps;
            svf1Low = l1 + eps;
            svf1High = h1;
            const float p = 0.5f * (l1 + svf1PrevLow);
            svf1PrevLow = l1;

            // Second state-variable low-pass.
            float b2 = svf2Band + eps;
            float l2 = svf2Low + eps;
            const float h2 = p - stageTwoDamp * b2 - l2;
            b2 = b2 + stageTwoFreq * h2;
            l2 = l2 + stageTwoFreq * b2;
            svf2Band = b2;
            svf2Low = l2;

            driveNow = driveNow + dStep;
            const float d = l2 * driveNow;
            const float c = d > 20.0f ? 20.0f : (d < -20.0f ? -20.0f : d);

            // Four points between the previous two frames (the quarter-point weights are
            // not exact Catmull-Rom), each through the clipper.
            const float a1 = clipHistory[0], a2 = clipHistory[1], a3 = clipHistory[2];
            const float q1 = -0.023438f * c + 0.226563f * a1 + 0.867f * a2 - 0.07f * a3;
            const float q2 = 0.5625f * (a1 + a2) - 0.0625f * (c + a3);
            const float q3 = -0.07f * c + 0.867f * a1 + 0.226563f * a2 - 0.023438f * a3;
            clipHistory[2] = a2;
            clipHistory[1] = a1;
            clipHistory[0] = c;
            const float y1 = shape(q1), y2 = shape(q2), y3 = shape(q3), y4 = shape(a1);

            // Decimation: all four estimate the shaped signal at one instant, 2.75 frames back.
            const float* hh = halfHistory;
            const float* th = threeQuarterHistory;
            const float* fh = fullHistory;
            const float s2 = -0.07f * y2 + 0.867f * hh[0] + 0.226563f * hh[1] - 0.023438f * hh[2];
            const float s3 = -0.0625f * y3 + 0.5625f * th[0] + 0.5625f * th[1] - 0.0625f * th[2];
            const float s4 = -0.023438f * y4 + 0.226563f * fh[0] + 0.867f * fh[1] - 0.07f * fh[2];
            const float r = 0.25f * (((s2 + quarterPrev) + s3) + s4);
            quarterPrev = y1;
            halfHistory[2] = hh[1];
            halfHistory[1] = hh[0];
            halfHistory[0] = y2;
            threeQuarterHistory[2] = th[1];
            threeQuarterHistory[1] = th[0];
            threeQuarterHistory[0] = y3;
            fullHistory[2] = fh[1];
            fullHistory[1] = fh[0];
            fullHistory[0] = y4;

            levelNow = levelNow + lStep;
            const float e = r * levelNow;
            const float s2out =
                e + outShelfMix * qlguitar::bilinearLowpass(e, outShelfNorm, outShelfFb, outShelfT, postShelfState);
            const float w = qlguitar::bilinearLowpass(s2out, lowpassNorm, lowpassFb, lowpassT, outLowpassState);

            // DC blocker (1 - z^-2)/(1 - (1 - K) z^-2): each correction builds on the one of
            // two frames before.
            const float m2 = dcCorr[0], m1 = dcCorr[1];
            const float y = w - m1;
            dcCorr[0] = m1;
            dcCorr[1] = m2 + dcCoef * dcPrevOut;
            dcPrevOut = y;
            // The clipper turns the guard offsets of the filters before it into exact zeros
            // (its exponentials cannot resolve them), so on silence the stages after it decay
            // into subnormal values and, rounding, stay there; so does the input shelf, which
            // has no guard offset. Values far below audibility become 0 instead; every other
            // value is untouched.
            preShelfState = flushTiny(preShelfState);
            postShelfState = flushTiny(postShelfState);
            outLowpassState = flushTiny(outLowpassState);
            dcCorr[1] = flushTiny(dcCorr[1]);
            dcPrevOut = flushTiny(dcPrevOut);
            left[i] = y;
            right[i] = y;
        }
        dStep = 0.0f;
        lStep = 0.0f;
    }
    // Once per block: a state that is no longer finite starts again from silence, and so
    // does every other when the block held a sample that was not.
    qlguitar::keepFinite(left, right, frames,
                         {{&preShelfState, 1}, {&svf1PrevIn, 1}, {&svf1Band, 1}, {&svf1Low, 1}, {&svf1High, 1},
                          {&svf1PrevLow, 1}, {&svf2Band, 1}, {&svf2Low, 1}, {clipHistory, 3}, {&quarterPrev, 1},
                          {halfHistory, 3}, {threeQuarterHistory, 3}, {fullHistory, 3}, {&postShelfState, 1},
                          {&outLowpassState, 1}, {dcCorr, 2}, {&dcPrevOut, 1}});
    qlSettleGlide(driveNow, driveStep, driveTarget);
    qlSettleGlide(levelNow, levelStep, levelTarget);
}

void QLModelAmpA::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
