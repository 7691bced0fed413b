#include "QLLib/guitar/QLMetalAmp.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"

namespace {

// Where each parameter's gains reach 600 dB: the drive (60 v - 12 dB) above; the low
// peak (30 v - 12 dB) above, and below, the output level that a low cut raises by 0.4 dB
// per dB (from at most 40 dB); the mid peak (36 v - 18 dB) above; the treble shelf (24 v
// dB) above and the treble cut (-4 v dB) below. A cut alone only lowers a gain, so the
// drive and the mid go down without limit.
constexpr float kLowest[4] = {-FLT_MAX, ((40.0f - qlguitar::kMaxGainDb) / 0.4f + 12.0f) / 30.0f, -FLT_MAX,
                              -qlguitar::kMaxGainDb / 4.0f};
constexpr float kHighest[4] = {(qlguitar::kMaxGainDb + 12.0f) / 60.0f, (qlguitar::kMaxGainDb + 12.0f) / 30.0f,
                               (qlguitar::kMaxGainDb + 18.0f) / 36.0f, qlguitar::kMaxGainDb / 24.0f};

// 0 for a subnormal number, any other value as it is.
inline float flushSubnormal(float v)
{
    return fabsf(v) < FLT_MIN ? 0.0f : v;
}

// The rate-dependent half of a peaking band at `centre` (or at the sample rate when
// that is lower).
void designBand(float centre, float sr, float piOverRate, float& w, float& w2, float& w3, float& t, float& t2,
                float& t2Plus1, float& t2Minus1, float& fb1)
{
    w = (sr < centre ? sr : centre) * piOverRate;
    w2 = w * w;
    w3 = w2 * w;
    t = qlguitar::seriesTangent(w, w2, w3, 0.133333f);
    t2 = t * t;
    t2Plus1 = t2 + 1.0f;
    t2Minus1 = t2 - 1.0f;
    fb1 = t2Minus1 + t2Minus1;
}

// The gain-dependent half, for a gain of g dB, bandwidth divisor d and Q numerator n.
// A boost narrows the band and a cut widens it, since Q is divided by the amplitude.
struct BandGain {
    float& gain;
    float& gainBw;
    float& qRaw;
    float& q;
    float& gainSq;
    float& gainSqMinus1;
    float& tq;
    float& denom;
    float& norm;
    float& fb2;
    float& mix;

    void apply(float g, float d, float n, float t, float t2Plus1)
    {
        gain = (float)std::pow((double)1.05925f, (double)g);
        gainBw = gain * d;
        qRaw = n / gainBw;
        q = qRaw;
        if (q > 100.0f)
            q = 100.0f;
        if (q < 0.01f)
            q = 0.01f;
        tq = t * q;
        gainSq = gain * gain;
        denom = tq + t2Plus1;
        fb2 = t2Plus1 - tq;
        gainSqMinus1 = gainSq - 1.0f;
        norm = 1.0f / denom;
        mix = q * gainSqMinus1;
    }
};

// One frame of a peaking band: the input plus mix x its band-pass (whose output carries
// the 1e-18 that keeps silence out of the denormal range).
inline float peak(float u, float& in1, float& in2, float t, float norm, float fb1, float fb2, float& out1, float& out2,
                  float mix)
{
    const float y = norm * ((u - in2) * t - fb1 * out1 - fb2 * out2) + 1e-18f;
    out2 = out1;
    out1 = y;
    in2 = in1;
    in1 = u;
    return u + mix * y;
}

}  // namespace

QLMetalAmp::QLMetalAmp(long idIn, QLSystemInfo& info, QLPowerSyncList* lists) : QLEffect((int)idIn, 4, info, lists)
{
    setEffectName("QLMetalAmp");
    update(false);
    static const char* const names[4] = {"DrvdB", "L", "M", "T"};
    static const float defaultValues[4] = {1.0f, 0.1799f, 0.5999f, 1.0f};
    for (unsigned int i = 0; i < 4; ++i) {
        setParamName(i, names[i]);
        defaults[i] = defaultValues[i];
        setParameter(i, defaultValues[i]);
    }
}

QLMetalAmp::~QLMetalAmp() = default;

void QLMetalAmp::update(bool)
{
    const float sr = systemInfo->sampleRate;
    qlguitar::designInputShelf(*this, -6.0, 180.0f, sr);

    midBw = 1.4142135f;
    shaperExponent = 0.4f;
    midBwDenom = 1.4142135f;
    midBwSq = midBw * midBw;
    midQNum = midBwSq - 1.0f;
    designBand(750.0f, sr, piOverRate, midW, midW2, midW3, midT, midT2, midT2Plus1, midT2Minus1, midFb1);
    designBand(3600.0f, sr, piOverRate, trebleCutW, trebleCutW2, trebleCutW3, trebleCutT, trebleCutT2, trebleCutT2Plus1,
               trebleCutT2Minus1, trebleCutFb1);
    designBand(240.0f, sr, piOverRate, lowW, lowW2, lowW3, lowT, lowT2, lowT2Plus1, lowT2Minus1, lowFb1);
    lowBw = midBw * midBw;
    lowBwSq = lowBw * lowBw;
    lowQNum = lowBwSq - 1.0f;

    qlguitar::designOutputLowpass(*this, 4500.0f, sr);
}

void QLMetalAmp::levelStepUpdate()
{
    levelDb = levelDbDrive - levelLowComp;
    levelGain = (float)std::pow(10.0, (double)(levelDb / 20.0f));
    levelTarget = levelGain * 1.4f;
}

void QLMetalAmp::setParameter(unsigned int index, float v)
{
    // The value is stored as given (not a number: the default). Outside 0..1 every line
    // goes on, up to where a gain it sets reaches 600 dB.
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = qlClampParam(v, kLowest[index], kHighest[index], v);
    if (index == 0) {
        drive = v;
        driveScaled = v * 60.0f;
        driveDb = driveScaled - 12.0f;
        driveTarget = (float)std::pow(10.0, (double)(driveDb / 20.0f));
        levelDbRaw = v * -48.0f + 10.0f;
        levelDbDrive = levelDbRaw;
        if (levelDbDrive > 40.0f)
            levelDbDrive = 40.0f;
        if (levelDbDrive < -14.0f)
            levelDbDrive = -14.0f;
        levelStepUpdate();
    } else if (index == 1) {
        low = v;
        lowDb = v * 30.0f - 12.0f;
        BandGain{lowGain, lowGainBw, lowQRaw, lowQ, lowGainSq, lowGainSqMinus1, lowTQ, lowDenom, lowNorm, lowFb2, lowMix}
            .apply(lowDb, lowBw, lowQNum, lowT, lowT2Plus1);
        levelLowComp = lowDb * 0.4f;
        levelStepUpdate();
    } else if (index == 2) {
        mid = v;
        midScaled = v * 36.0f;
        midDb = midScaled - 18.0f;
        BandGain{midGain, midGainBw, midQRaw, midQ, midGainSq, midGainSqMinus1, midTQ, midDenom, midNorm, midFb2, midMix}
            .apply(midDb, midBwDenom, midQNum, midT, midT2Plus1);
    } else {
        treble = v;
        trebleDb = v * 24.0f;
        trebleCutDb = v * -4.0f;
        trebleGain = (float)std::pow((double)1.05925f, (double)trebleDb);
        trebleFreqRaw = trebleGain * 1400.0f;
        trebleFreq = trebleFreqRaw;
        if (trebleFreq > systemInfo->sampleRate)
            trebleFreq = systemInfo->sampleRate;
        if (trebleFreq < 0.0f)
            trebleFreq = 0.0f;
        trebleW = trebleFreq * piOverRate;
        trebleGainSq = trebleGain * trebleGain;
        trebleW2 = trebleW * trebleW;
        trebleW3 = trebleW2 * trebleW;
        trebleMix = trebleGainSq - 1.0f;
        trebleW5 = trebleW3 * trebleW2;
        trebleTerm5 = trebleW5 * 0.133333f;
        trebleTerm3 = trebleW3 * 0.333333f;
        trebleTermSum = trebleTerm3 + trebleTerm5;
        trebleT = trebleTermSum + trebleW;
        trebleTPlus1 = trebleT + 1.0f;
        trebleFb = trebleT - 1.0f;
        trebleNorm = 1.0f / (trebleT + 1.0f);
        BandGain{trebleCutGain, trebleCutGainBw, trebleCutQRaw, trebleCutQ, trebleCutGainSq, trebleCutGainSqMinus1,
                 trebleCutTQ, trebleCutDenom, trebleCutNorm, trebleCutFb2, trebleCutMix}
            .apply(trebleCutDb, midBwDenom, midQNum, trebleCutT, trebleCutT2Plus1);
    }
}

void QLMetalAmp::clock()
{
    const float r = systemInfo->invControlPeriod;
    rampTo(driveNow, driveStep, driveTarget, r);
    rampTo(levelNow, levelStep, levelTarget, r);
    rampFramesLeft = systemInfo->controlPeriodInt;
}

void QLMetalAmp::blockprocess(float* __restrict left, float* __restrict right, int frames)
{
    if (frames <= 0)
        return;
    qlguitar::takeLeftInput(left, frames);
    // The states live in locals for the block: the power function may write errno, and
    // the members would otherwise be reloaded after every call.
    float drv = driveNow, lvl = levelNow, shelf = lowShelfState, treb = trebleShelfState, lp = outLowpassState;
    float mi1 = midIn1, mi2 = midIn2, mo1 = midOut1, mo2 = midOut2;
    float ci1 = trebleCutIn1, ci2 = trebleCutIn2, co1 = trebleCutOut1, co2 = trebleCutOut2;
    float li1 = lowBandIn1, li2 = lowBandIn2, lo1 = lowBandOut1, lo2 = lowBandOut2;
    const float exponent = shaperExponent;
    const int ramped = rampFrames(rampFramesLeft, frames);
    float dStep = driveStep, lStep = levelStep;
    int i = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int end = pass == 0 ? ramped : frames;
        for (; i < end; ++i) {
            drv = drv + dStep;
            const float x = drv * left[i];
            const float u1 = x + inShelfMix * qlguitar::bilinearLowpass(x, inShelfNorm, inShelfFb, inShelfT, shelf);
            const float u2 = peak(u1, mi1, mi2, midT, midNorm, midFb1, midFb2, mo1, mo2, midMix);

            // Treble shelf: the input plus mix x its high-pass part.
            const float v = trebleNorm * (u2 - trebleFb * treb);
            const float hp = v - treb;
            treb = v;
            const float u3 = u2 + trebleMix * hp;

            // A power below the smallest normal float vanishes against the 1 it is added
            // to: it is taken as 0 rather than rounded to a subnormal number, which a tail
            // in silence (u3 about 1e-17) would otherwise produce on every frame.
            double mPower = std::pow((double)fabsf(u3), 2.5);
            mPower = mPower >= (double)FLT_MIN ? mPower : 0.0;
            const float m = (float)mPower;
            const float p = (float)std::pow((double)(m + 1.0f), (double)exponent);
            // The curve tends to +-1 for a large |u3|: where |u3|^2.5 overflows single
            // precision (|u3| past about 2e15, or infinite) that limit is the answer, not
            // the 0 or inf / inf that the division would give.
            const float d = p <= FLT_MAX ? u3 / p : copysignf(1.0f, u3);

            const float u4 =
                peak(d, ci1, ci2, trebleCutT, trebleCutNorm, trebleCutFb1, trebleCutFb2, co1, co2, trebleCutMix);
            const float u5 = peak(u4, li1, li2, lowT, lowNorm, lowFb1, lowFb2, lo1, lo2, lowMix);
            lvl = lvl + lStep;
            const float w = u5 * lvl;
            const float y = qlguitar::bilinearLowpass(w, lowpassNorm, lowpassFb, lowpassT, lp);
            left[i] = y;
            right[i] = y;
        }
        dStep = 0.0f;
        lStep = 0.0f;
    }
    // Gains far outside their ranges can overflow the path in front of the clipper, and
    // a state that is no longer finite would stay so after they are set back: the block
    // that shows one hands out no sample that is not finite and clears every state.
    const bool handedOut = qlEffectHandOut(left, right, frames);
    if (!handedOut ||
        !qlEffectScalarsFinite(shelf, treb, lp, mi1, mi2, mo1, mo2, ci1, ci2, co1, co2, li1, li2, lo1, lo2)) {
        shelf = treb = lp = 0.0f;
        mi1 = mi2 = mo1 = mo2 = ci1 = ci2 = co1 = co2 = li1 = li2 = lo1 = lo2 = 0.0f;
    }
    driveNow = drv;
    levelNow = lvl;
    qlSettleGlide(driveNow, driveStep, driveTarget);
    qlSettleGlide(levelNow, levelStep, levelTarget);
    lowShelfState = shelf;
    trebleShelfState = treb;
    outLowpassState = lp;
    midIn1 = mi1;
    midIn2 = mi2;
    midOut1 = mo1;
    midOut2 = mo2;
    trebleCutIn1 = ci1;
    trebleCutIn2 = ci2;
    trebleCutOut1 = co1;
    trebleCutOut2 = co2;
    lowBandIn1 = li1;
    lowBandIn2 = li2;
    lowBandOut1 = lo1;
    lowBandOut2 = lo2;
    // The input and treble shelves carry no guard offset: on silence (and with the mid
    // band flat, which passes no offset on) they decay into subnormal numbers and, rounding,
    // stay there. Once per block such a state becomes 0; a normal one is untouched.
    for (float* s : {&lowShelfState, &trebleShelfState, &outLowpassState, &midIn1, &midIn2, &midOut1, &midOut2,
                     &trebleCutIn1, &trebleCutIn2, &trebleCutOut1, &trebleCutOut2, &lowBandIn1, &lowBandIn2,
                     &lowBandOut1, &lowBandOut2})
        *s = flushSubnormal(*s);
}

void QLMetalAmp::getParameterValueString(unsigned int, float, char* text)
{
    std::memcpy(text, "todo", 5);
}
