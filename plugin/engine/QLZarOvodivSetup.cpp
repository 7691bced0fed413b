// The DSP set-up: the time base's rate-derived values, the engine coefficients that
// depend on the sample rate or the tempo, the comb filter's delay lines and the
// re-application of the parameters whose handlers derive values from rate or tempo.
//
// Runs on a host thread (construction, sample-rate change) or on the audio thread after
// a tempo change; it allocates only when a delay line must grow.
#include <cmath>

#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// Filter type chosen by each entry of the editor's filter list.
constexpr int kFilterListType[QLZarEngineState::kFilterListEntries] = {
    0, 1, 2, 3, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 16, 16, 17, 18, 19, 20, 21, 21};

// Parameter ids whose handlers are re-run after the coefficients changed, in the order
// their handlers depend on each other.
constexpr int kReapplyIds[] = {
    86,  278, 296, 314, 362, 363, 364, 373, 374, 375, 376, 377, 378, 379, 380, 381, 382, 383, 384, 385,
    386, 387, 493, 0,   442, 411, 414, 425, 426, 427, 433, 429, 41,  44,  43,  42,  3,   24,  11,  12,
    19,  20,  257, 258, 264, 260, 21,  219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 243,
    244, 250, 246, 75,  76,  77,  23,  73,  74,  72,  274, 203, 204, 210, 206, 69,  70,  71,  18,  194,
    195, 201, 197, 66,  68,  67,  111, 109, 152, 153, 159, 155, 57,  58,  59,  13,  168, 169, 175, 171,
    60,  61,  62,  14,  181, 182, 188, 184, 63,  64,  65,  16,  95,  100, 143, 144, 150, 146, 54,  55,
    56,  8,   297, 134, 135, 141, 137, 45,  46,  47,  9,   298, 124, 125, 131, 127, 48,  49,  50,  10,
    299, 115, 116, 122, 118, 51,  52,  53,  104, 1,   300, 301, 302, 308, 304, 25,  26,  27,  28,  6,
    390, 391, 392, 398, 394, 81,  80,  79,  78,  7,   400, 401, 402, 408, 404, 85,  84,  83,  82,  2,
    315, 316, 317, 323, 319, 29,  30,  31,  32,  328, 329, 330, 336, 332, 36,  35,  34,  33,  4,   348,
    349, 350, 356, 352, 37,  40,  39,  38,  5,   492, 88,  96,  163, 177, 189, 215, 266, 270, 290, 287,
    289, 288, 309, 324, 344, 357, 434, 447, 481, 473};
static_assert(sizeof(kReapplyIds) / sizeof(kReapplyIds[0]) == 230, "230 ids are re-applied");

// tan(w) to the fifth power, the series every one-pole of the engine uses.
float tangentSeries(float w)
{
    const float w2 = w * w;
    return w + (w2 * 0.133332998f + 0.333332986f) * w * w2;
}

// Coefficients (A, B) of a bilinear one-pole low-pass at f Hz for the rate osr.
void onePole(float osr, float f, float& a, float& b)
{
    const float x = (1.0f / osr) * 3.14159012f * f;
    const float t = tangentSeries(x);
    a = t / (t + 1.0f);
    b = (1.0f - t) / (t + 1.0f);
}

}  // namespace

void QLZarOvodiv::computeTimeBase(float r)
{
    QLSystemInfo& si = systemInfo;
    const float p = si.controlPeriod;
    si.sampleRate = r;
    si.samplesPerBeat = (float)((double)r / (si.bpm * (1.0 / 60.0)));
    si.invSampleRate = 1.0f / r;
    si.invKiloSampleRate = 1024.0f / r;
    si.kiloPerSampleRate = (1.0f / r) * 1024.0f;
    si.twoPerSampleRate = 2.0f / r;
    si.twoPiPerSampleRate = 6.28318548f / r;
    si.piPerSampleRate = 3.14159274f / r;
    si.controlTicksPerBeat = si.samplesPerBeat / p;
    si.controlTicksPerMs = (r / p) * 0.001f;
    si.controlPeriodSeconds = p * (1.0f / r);
    si.sampleRateRatio = r * 2.26757365e-05f;
    si.samplesPerMs = r * 0.001f;
    si.sampleRatePerTwoPi = (float)((double)r / 6.283185307179586);
}

void QLZarOvodiv::recomputeTempoValues()
{
    QLSystemInfo& si = systemInfo;
    const float r = si.sampleRate;
    si.samplesPerBeat = (float)((double)r / (si.bpm * (1.0 / 60.0)));
    si.invKiloSampleRate = 1024.0f / r;
    si.controlTicksPerBeat = si.samplesPerBeat / si.controlPeriod;
    si.samplesPerMs = r * 0.001f;
    si.controlTicksPerMs = (r / si.controlPeriod) * 0.001f;
    si.sampleRatePerTwoPi = (float)((double)r / 6.283185307179586);
}

float QLZarOvodiv::reapplyValue(int id) const
{
    switch (id) {
    case 19: return seqDirectionRaw;
    case 109: return -1.0f;  // the step buttons are copied, not read from the value
    case 481: return mouseAreaRaw;
    case 86: return lfoSyncModeValue;
    case 100: return lfoPadValue;
    case 104: return efPadValue;
    case 111: return stepDrawValue;
    case 278: return modListPageValue;
    case 362: return drivePostValue;
    case 363: return filterInputSourceValue;
    case 364: return outputSourceValue;
    case 373: return vowelFilterTypeValue;
    case 374: return outSwitchD3Value;
    case 375: return outSwitchD9Value;
    case 376: return outSwitchD1Value;
    case 377: return outSwitchD6Value;
    case 378: return outSwitchD12Value;
    case 379: return outSwitchD14Value;
    case 381: return normalFilterTypeValue;
    case 382: return outSwitchC14Value;
    case 383: return outSwitchC3Value;
    case 384: return outSwitchC9Value;
    case 385: return outSwitchC1Value;
    case 386: return outSwitchC6Value;
    case 387: return outSwitchC12Value;
    case 447: return filterGridValue;
    case 473: return driveMenuValue;
    case 492: return modTabValue;
    default: break;
    }
    if (id < 0 || id > kMaxParameterId || parameterIndexById[id] < 0)
        return 0.0f;
    const QLParameterObject& p = parameterObjects[parameterIndexById[id]];
    return p.value ? *p.value : p.readValue(id);
}

void QLZarOvodiv::CalcInit(bool keepContents)
{
    deAllocDynamicMemory();

    // Time base: a rate outside the accepted range leaves its previous values.
    const float rate = getSampleRate();
    if (rate >= 11050.0f && rate <= 196000.0f)
        computeTimeBase(rate);

    const float sr = systemInfo.sampleRate;
    const float period = systemInfo.controlPeriod;
    const float spb = systemInfo.samplesPerBeat;
    const float msr = systemInfo.samplesPerMs;
    const bool oversample = sr < 88200.0f;
    const float osr = oversample ? 2.0f * sr : sr;
    const float ticksPerSecond = sr / period;

    twoPi = 6.28318548f;
    gainScale = 2.0f;
    samplesPerBar = 4.0f * spb;
    for (int i = 0; i < kSteps; ++i)
        qlStoreShared(stepDisplayX[i], 16.0f * (float)i);  // the editor's step views read them
    secondsPerTickD = 1.0 / (double)ticksPerSecond;
    secondsPerTick = 1.0f / ticksPerSecond;
    inv200Ms = 1.0f / (msr * 200.0f + 9.99999972e-10f);
    twentyOverRate = (2.0f / sr) * 10.0f;
    qlStoreShared(halfBarsPerTick, ((sr / (4.0f * spb)) * 0.5f) * (1.0f / ticksPerSecond));  // the editor reads it
    unitConst = 1.0f;
    const44 = 44.0f;
    zeroConst = 0.0f;
    eightMsInv = (1.0f / (sr * 0.001f)) * 8.0f;
    piOverRate = 3.14159012f / sr;
    msPerSample = 1.0f / (sr * 0.001f);
    oversampleFactor = oversample ? 2.0f : 1.0f;
    oversampleOn = oversample ? 1.0f : 0.0f;
    oversampleFactorB = oversampleFactor;
    constMinus30 = -30.0f;
    oneOver120 = 0.00833333377f;
    twentyOverOsr = (1.0f / osr) * 20.0f;
    pow10Of015 = (float)std::pow(10.0, (double)0.15f);
    twoPiB = 6.28318548f;
    constMinus1875 = -1.875f;
    minusTwoPi = -6.28318548f;
    const08197 = 0.819672108f;
    twoThirds = 0.666666687f;
    invTwoOsr = 1.0f / (2.0f * osr);
    threeHalves = 1.0f / 0.666666687f;
    halfOverRate = 0.5f / sr;
    const1125 = 1.5f * 0.75f;
    onePole(osr, 27.0f, lowCut27A, lowCut27B);
    invOsr = 1.0f / osr;
    osrFifth = osr * 0.2f;
    onePole(osr, 112.0f, lowCut112A, lowCut112B);
    noteFreq114 = systemInfo.noteFrequencies[150].frequency;
    noteFreq13 = systemInfo.noteFrequencies[49].frequency;
    tenOverRate = (2.0f / sr) * 5.0f;
    combGainA = 0.997626007f;
    combGainB = 0.501189828f;
    combGainC = -0.997626007f;
    combGainD = -0.501187027f;
    minusTwoPiB = -6.28318548f;

    // Delay lines: half a second at the current rate (truncated: 32000 Hz gives 15999).
    const float lengthF = systemInfo.sampleRateRatio * 22050.0f;
    const int length = lengthF > 0.0f ? (int)lengthF : 0;
    bool allA = true;
    for (QLRegisteredBuffer& line : combLinesA)
        allA = line.resize((uint32_t)length, keepContents) && allA;
    // A group whose lines could not all be allocated is given length 0, which the comb
    // filter treats as silent rather than reading a missing line.
    combLengthA = allA ? length : 0;
    fortyOverRate = (2.0f / sr) * 20.0f;
    bool allB = true;
    for (QLRegisteredBuffer& line : combLinesB)
        allB = line.resize((uint32_t)length, keepContents) && allB;
    combLengthB = allB ? length : 0;

    drive.setup(sr);
    meterFallFactor = 1.0f / (msr * 200.0f + 9.99999972e-10f);
    meterFallFactorOut = 1.0f / (msr * 200.0f + 9.99999972e-10f);

    for (int i = 0; i < kFilterListEntries; ++i)
        filterListValue[i] = (float)kFilterListType[i] * 0.0476190485f;

    for (int id : kReapplyIds)
        setParameter(id, reapplyValue(id));
}
