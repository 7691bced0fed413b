#include "QLLib/effects/QLChorus.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSyncLadders.h"
#include "QLLib/foundation/QLSyncTexts.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

const float kHalfPi = 1.5707964f;
const float kThreeHalfPi = 4.712389f;
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

float qlbsine(float p)
{
    return sinf(p);
}

float qlbtri(float p)
{
    if (p < kHalfPi)
        return p / kHalfPi;
    if ((double)p < 3.141592653589793)
        return 1.0f - (p - kHalfPi) / kHalfPi;
    if (p < kThreeHalfPi)
        return -(p - kPi) / kHalfPi;
    return ((p - kPi) - kHalfPi) / kHalfPi - 1.0f;
}

float qlbcubic(float p)
{
    const float t = qlbtri(p);
    return t * t * t;
}

float qlbcubic2(float p)
{
    float q = p + kHalfPi;
    if (q > kTwoPi)
        q -= kTwoPi;
    const float u = q < kPi ? q / kPi : (kTwoPi - q) / kPi;
    return 2.0f * u * u * u - 1.0f;
}

// |x| raised to 0.333333 with the sign of x (negative only below 0).
float signedCubeRoot(float x)
{
    const float c = powf(fabsf(x), 0.333333f);
    return x < 0.0f ? -c : c;
}

// An angle as a step or lead of the LFO, brought into 0..2 pi: a value in 0..1 gives one
// there already and is left as it is; a far one (a rate or width outside 0..1) becomes
// the same angle modulo a cycle, so that the phase keeps within the one cycle the shapes
// are written for. Not a number is no step.
inline float withinCycle(float a)
{
    if (a >= 0.0f && a <= kTwoPi)
        return a;
    if (!std::isfinite(a))
        return 0.0f;
    a = fmodf(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}

// The LFO phase as a block takes it. The shape switch's law may leave it a little outside
// 0..2 pi (from -pi / 2 to 5 pi / 2) and the per-frame wrap brings it back in its own time:
// a phase within a cycle of 0..2 pi is left exactly as it is, so that what the values in
// 0..1 play never changes; only one outside that (or not a number) is brought into the
// cycle.
inline float phaseNearCycle(float p)
{
    return p >= -kTwoPi && p <= 2.0f * kTwoPi ? p : withinCycle(p);
}

}  // namespace

template <class Body>
inline void QLChorus::withShape(Body body)
{
    if (lfoShape == qlbsine)
        body([](float p) { return qlbsine(p); });
    else if (lfoShape == qlbtri)
        body([](float p) { return qlbtri(p); });
    else if (lfoShape == qlbcubic)
        body([](float p) { return qlbcubic(p); });
    else if (lfoShape == qlbcubic2)
        body([](float p) { return qlbcubic2(p); });
    else
        body(lfoShape);
}

QLChorus::Shape QLChorus::sineShape() { return qlbsine; }
QLChorus::Shape QLChorus::triShape() { return qlbtri; }
QLChorus::Shape QLChorus::cubicShape() { return qlbcubic; }
QLChorus::Shape QLChorus::cubic2Shape() { return qlbcubic2; }

QLChorus::QLChorus(int idIn, QLSystemInfo& info) : QLEffect(idIn, 4, info, nullptr), lfoShape(qlbsine)
{
    setEffectName("Chorus");
    const char* names[] = {"Rate", "Depth", "Lfo Type", "Width"};
    for (unsigned int i = 0; i < 4; ++i)
        setParamName(i, names[i]);
    std::memset(ringL, 0, sizeof ringL);
    std::memset(ringR, 0, sizeof ringR);
    rateScale = kTwoPi / info.sampleRate / info.controlPeriod;
    registerBlock(ringL, (int)sizeof ringL);
    registerBlock(ringR, (int)sizeof ringR);
}

QLChorus::~QLChorus()
{
    unregisterBlock(ringL);
    unregisterBlock(ringR);
}

void QLChorus::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // The laws take any finite value (the rate's cube law up to the cube root of the
    // reach); not a number is the default, an infinity the reach.
    v = qlEffectValue(v, getDefaultValue((int)index), index == 0 ? 1e10f : kQLValueReach);
    switch (index) {
    case 0:
        if (syncAttribute == 1) {
            const int k = speedSyncStep(v);
            if (k == 0) {
                phaseInc = 0.0f;
                break;
            }
            if (k < 0 || k > 15 || !tempoUsable())
                break;
            const unsigned int period = qlTruncUnsigned(systemInfo->samplesPerBeat * speedSyncBeats(k));
            // A period of 0 or 1 frame stops the LFO.
            phaseInc = period <= 1 ? 0.0f : kTwoPi / (float)period;
        } else {
            phaseInc = withinCycle(v * v * v * rateScale * 4.0f * (systemInfo->controlPeriod * 10.0f));
        }
        break;
    case 1:
        depth = v;
        break;
    case 2: {
        const float y = lfoShape(phase);
        Shape next = v <= 0.25f ? qlbsine : v <= 0.5f ? qlbtri : v <= 0.75f ? qlbcubic : qlbcubic2;
        if (next == lfoShape)
            break;
        lfoShape = next;
        int q = qlTruncInt(phase / kTwoPi * 3.99999f);
        q = q < 0 ? 0 : q > 3 ? 3 : q;
        if (next == qlbsine) {
            const float a = asinf(y < -1.0f ? -1.0f : y > 1.0f ? 1.0f : y);
            const float cand[4] = {a, kPi - a, kPi + fabsf(a), kTwoPi + a};
            phase = cand[q];
        } else if (next == qlbtri || next == qlbcubic) {
            const float c = next == qlbtri ? y : signedCubeRoot(y);
            const float cand[4] = {c * kHalfPi, kPi - c * kHalfPi, kPi + fabsf(c) * kHalfPi, kTwoPi - fabsf(c) * kHalfPi};
            phase = cand[q];
        } else {
            const float u = signedCubeRoot((y + 1.0f) * 0.5f);
            float p = (q == 0 || q == 3) ? u * kPi : kTwoPi - u * kPi;
            p -= kHalfPi;
            if (p < 0.0f)
                p += kTwoPi;
            phase = p;
        }
        break;
    }
    case 3:
        width = v;
        break;
    default:
        break;
    }
}

void QLChorus::setAttribute(int attribute, int value)
{
    if (attribute == 0)
        syncAttribute = value;
}

void QLChorus::update(bool)
{
    rateScale = kTwoPi / systemInfo->sampleRate / systemInfo->controlPeriod;
}

bool QLChorus::prepare()
{
    writePos = 0;
    std::memset(ringL, 0, sizeof ringL);
    std::memset(ringR, 0, sizeof ringR);
    return true;
}

void QLChorus::reset()
{
    std::memset(ringL, 0, sizeof ringL);
    std::memset(ringR, 0, sizeof ringR);
    writePos = 0;
    phase = phaseInc = depth = width = 0.0f;
}

namespace {

// The LFO and tap settings of one block, held locally: the ring stores could otherwise
// alias the float members and force reloads every frame.
// depth x 256 for a block. Values 0..1 give 0..256; anything beyond what the taps could
// use (or not a number) is bounded, so the per-frame truncations need no range checks.
inline float tapDepth(float depth)
{
    const float d = depth * 256.0f;
    if (!(d > -1e6f))
        return d != d ? 0.0f : -1e6f;
    return d < 1e6f ? d : 1e6f;
}

struct TapRun {
    float phase;
    float inc;
    float lead;   // width x pi
    float depth;  // depth x 256
};

// Advances the LFO one frame and reads both taps behind write position w1. The shape
// is resolved once per block (a direct call in place of the pointer, same function).
template <class ShapeFn>
inline void chorusTap(ShapeFn shape, TapRun& t, const float* ringL, const float* ringR, int w1, float& outL,
                      float& outR)
{
    t.phase += t.inc;
    if (t.phase > kTwoPi)
        t.phase -= kTwoPi;
    float pR = t.phase + t.lead;
    if (pR > kTwoPi)
        pR -= kTwoPi;
    const float dL = t.depth * (1.0f + 0.9f * shape(t.phase));
    const float dR = t.depth * (1.0f + 0.9f * shape(pR));
    // The block's depth is bounded (tapDepth), so these truncations stay in the int range.
    const int jL = (int)((float)w1 + dL);
    const float fL = dL - (float)(int)dL;
    const int jR = (int)((float)w1 + dR);
    const float fR = dR - (float)(int)dR;
    outL = (1.0f - fL) * ringL[jL & 511] + fL * ringL[(jL + 1) & 511];
    outR = (1.0f - fR) * ringR[jR & 511] + fR * ringR[(jR + 1) & 511];
}

}  // namespace

void QLChorus::blockprocess(float* left, float* right, int n)
{
    // A sample that is no number enters as silence, also where the block passes untouched.
    qlEffectTakeInput(left, right, n);
    const float target = wetGain;
    float step = (target - wetLevel) * systemInfo->invControlPeriod;
    if (target == 0.0f && step == 0.0f) {
        for (int i = 0; i < n; ++i) {
            ringL[writePos] = 0.0f;
            ringR[writePos] = 0.0f;
            writePos = (writePos + 1) & 511;
        }
        return;
    }
    float r;
    if (step > -1e-10f && step < 1e-10f) {
        r = target;
        step = 0.0f;
    } else {
        r = wetLevel;
    }
    wetLevel = target;
    float g, gStep;
    if (r == 0.0f && step != 0.0f) {
        g = 0.0f;
        gStep = systemInfo->invControlPeriod;
    } else if (target != 0.0f) {
        g = 1.0f;
        gStep = 0.0f;
    } else {
        g = 1.0f;
        gStep = -systemInfo->invControlPeriod;
    }
    // The wet share and the ring's fade span one control period: in a longer block they
    // stay at their ends for the rest of it instead of running on past them.
    const int period = systemInfo->controlPeriodInt;
    const int ramped = n < period ? n : (period > 0 ? period : 0);
    TapRun t{phaseNearCycle(phase), phaseInc, withinCycle(width * kPi), tapDepth(depth)};
    int w = writePos;
    withShape([&](auto shape) {
        for (int i = 0; i < n; ++i) {
            if (i == ramped) {
                g = target != 0.0f ? 1.0f : 0.0f;
                gStep = 0.0f;
                r = target;
                step = 0.0f;
            }
            g += gStep;
            ringL[w] = left[i] * g;
            ringR[w] = right[i] * g;
            w = (w + 1) & 511;
            r += step;
            float tapL, tapR;
            chorusTap(shape, t, ringL, ringR, w, tapL, tapR);
            left[i] = tapL * r + (1.0f - r) * left[i];
            right[i] = tapR * r + (1.0f - r) * right[i];
        }
    });
    phase = t.phase;
    writePos = w;
    handOut(left, right, n);
}

void QLChorus::blockprocessWet(float* left, float* right, int n)
{
    qlEffectTakeInput(left, right, n);
    TapRun t{phaseNearCycle(phase), phaseInc, withinCycle(width * kPi), tapDepth(depth)};
    int w = writePos;
    withShape([&](auto shape) {
        for (int i = 0; i < n; ++i) {
            ringL[w] = left[i];
            ringR[w] = right[i];
            w = (w + 1) & 511;
            float tapL, tapR;
            chorusTap(shape, t, ringL, ringR, w, tapL, tapR);
            left[i] = tapL;
            right[i] = tapR;
        }
    });
    phase = t.phase;
    writePos = w;
    handOut(left, right, n);
}

void QLChorus::handOut(float* left, float* right, int n)
{
    // Far mixes can overflow the output: it is not handed out, and the rings start over.
    if (qlEffectHandOut(left, right, n))
        return;
    std::memset(ringL, 0, sizeof ringL);
    std::memset(ringR, 0, sizeof ringR);
    wetLevel = wetGain;
}

void QLChorus::getParameterValueString(unsigned int index, float v, char* text)
{
    switch (index) {
    case 0:
        if (syncAttribute == 1)
            converttospeedsync(v, text);
        else
            std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
        break;
    case 1:
        std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
        break;
    case 2:
        std::strcpy(text, v > 0.75f ? "CUBIC1" : v > 0.5f ? "CUBIC" : v > 0.25f ? "TRI" : "SINE");
        break;
    case 3:
        std::snprintf(text, kQLEffectTextSize, "%f", (double)(v * 180.0f));
        break;
    default:
        break;
    }
}
