#include "QLLib/effects/QLLofi.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLSvfStage.h"
#include "QLLib/foundation/QLLIB.h"

QLLofi::QLLofi(int idIn, QLSystemInfo& info) : QLEffect(idIn, 4, info, nullptr)
{
    setEffectName("Lofi");
    const char* names[] = {"Bit", "SampleRate", "Noise", "Distortion"};
    for (unsigned int i = 0; i < 4; ++i)
        setParamName(i, names[i]);
    try {
        highPassLeft = new QLSvfStage(info, QLSvfStage::kHigh, 1.0);
        highPassRight = new QLSvfStage(info, QLSvfStage::kHigh, 1.0);
        lowPassLeft = new QLSvfStage(info, QLSvfStage::kLow, 1.0);
        lowPassRight = new QLSvfStage(info, QLSvfStage::kLow, 1.0);
    } catch (...) {
        status = kStatusAllocFailed;
    }
    reset();
}

QLLofi::~QLLofi()
{
    delete highPassLeft;
    delete highPassRight;
    delete lowPassLeft;
    delete lowPassRight;
}

bool QLLofi::ready() const
{
    return highPassLeft && highPassRight && lowPassLeft && lowPassRight;
}

void QLLofi::reset()
{
    QLSvfStage* stages[] = {highPassLeft, highPassRight, lowPassLeft, lowPassRight};
    const float tuning[] = {0.011859f, 0.011859f, 0.38f, 0.38f};
    for (int i = 0; i < 4; ++i) {
        if (stages[i]) {
            stages[i]->clearStates();
            stages[i]->frequency = (double)tuning[i];
        }
    }
    heldLeft = heldRight = 0.0f;
    holdCounter = holdLength = 0;
    noiseAmount = 0.0f;
    quantStep = 1.0f;
    distortionAmount = 0.5f;
}

void QLLofi::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // The laws take any finite value (the noise's square law up to the square root of the
    // reach); not a number is the default, an infinity the reach.
    v = qlEffectValue(v, getDefaultValue((int)index), index == 2 ? 1e15f : kQLValueReach);
    switch (index) {
    case 0:
        quantStep = v * 0.35f;
        break;
    case 1:
        holdLength = qlTruncInt(v * 80.0f);
        // A negative length holds nothing, as 0 does; below 0 the per-frame countdown
        // from the far end of the int range would overflow.
        if (holdLength < 0)
            holdLength = 0;
        // A hold already running past what any value in 0..1 gives (80 frames) ends within
        // the new length: a far value's hold (hours long) must not outlive its set back,
        // while a hold of the usual range runs out as it started.
        if (holdCounter > 80 && holdCounter > holdLength)
            holdCounter = holdLength;
        break;
    case 2:
        noiseAmount = v * v;
        break;
    case 3:
        distortionAmount = v;
        break;
    default:
        break;
    }
}

namespace {

inline float quantise(float x, float step)
{
    // truncf, not a cast: a tiny step puts x / step past the int range.
    return step * truncf(x / step);
}

// Both branches computed and one chosen: with noise the comparison is unpredictable.
inline float softClip(float h)
{
    const float a = fabsf(h);
    const float limit = h > 0.0f ? 2.5f : -2.5f;
    const float soft = h * (1.0f - 0.125f * a);
    return a > 2.5f ? limit : soft;
}

}  // namespace

// The library generator's draws for one block: its seed is taken once, advanced
// locally by the rule of QLLIB::getRandValue(0) and handed back at the end, so the
// sequence is the shared one without a call per frame.
struct QLLofi::SharedDraws {
    int32_t seed = QLLIB::getRandStart();
    ~SharedDraws() { QLLIB::setRandStart(seed); }
    float next()
    {
        uint32_t u = static_cast<uint32_t>(seed);
        u *= 16807u;
        int32_t s = static_cast<int32_t>(u);
        s = s - (s / 2147483647) * 2147483647;
        seed = s;
        const float t = static_cast<float>(s) * 4.656613e-10f;
        return 0.5f * t + 0.5f;  // as fmaf(0.5, t, 0.5): the product by 0.5 is exact
    }
};

// The C library's rand() as the wet path draws it.
struct QLLofi::SystemDraws {
    float next()
    {
        const float u = (float)std::rand() * 4.656613e-10f;
        return u;
    }
};

template <bool kWetOnly, class Draws>
void QLLofi::run(float* left, float* right, int count, Draws& draws)
{
    // An input sample that is not finite is taken as silence before it reaches the hold
    // and the stages.
    qlEffectTakeInput(left, right, count);
    QLSvfStage* const stages[4] = {highPassLeft, highPassRight, lowPassLeft, lowPassRight};
    QLSvfStage::States st[4];
    double freq[4], damp[4];
    for (int k = 0; k < 4; ++k) {
        st[k] = stages[k]->states();
        freq[k] = stages[k]->frequency;
        damp[k] = stages[k]->damping;
    }
#if defined(__SSE2__)
    // Left and right stages side by side.
    QLSvfStage::StatePair hp = QLSvfStage::pairOf(st[0], st[1]);
    QLSvfStage::StatePair lp = QLSvfStage::pairOf(st[2], st[3]);
    const __m128d hpFreq = _mm_set_pd(freq[1], freq[0]), hpDamp = _mm_set_pd(damp[1], damp[0]);
    const __m128d lpFreq = _mm_set_pd(freq[3], freq[2]), lpDamp = _mm_set_pd(damp[3], damp[2]);
#endif
    const float nAmt = noiseAmount;
    const float dAmt = distortionAmount;
    const float q = quantStep;
    const float wet = wetGain, dry = dryGain;
    float hl = heldLeft, hr = heldRight;
    int counter = holdCounter;
    const int length = holdLength;
    for (int i = 0; i < count; ++i) {
        const float l = left[i] + 1e-10f;
        const float r = right[i] + 1e-10f;
        const float v = draws.next();
        // One draw per frame: the right channel takes the same noise value.
        const float n = (v + v) - 1.0f;
        float sl = (1.0f - nAmt) * l + n * nAmt;
        float sr = (1.0f - nAmt) * r + nAmt * n;
        if (counter > 0) {
            sl = hl;
            sr = hr;
        } else {
            hl = sl;
            hr = sr;
            counter = length;
        }
        counter -= 1;
        if (q > 0.0f) {
            sl = quantise(sl, q);
            sr = quantise(sr, q);
        }
#if defined(__SSE2__)
        QLSvfStage::advancePair(hp, _mm_set_pd((double)(sr * 50.0f), (double)(sl * 50.0f)), hpFreq, hpDamp);
        double h[2];
        _mm_storeu_pd(h, hp.high);
        const float cl = softClip((float)h[0]);
        const float cr = softClip((float)h[1]);
        QLSvfStage::advancePair(lp, _mm_set_pd((double)cr, (double)cl), lpFreq, lpDamp);
        double w[2];
        _mm_storeu_pd(w, lp.low);
        const float wl = (float)w[0];
        const float wr = (float)w[1];
#else
        QLSvfStage::advance(st[0], (double)(sl * 50.0f), freq[0], damp[0]);
        QLSvfStage::advance(st[1], (double)(sr * 50.0f), freq[1], damp[1]);
        const float cl = softClip((float)st[0].high);
        const float cr = softClip((float)st[1].high);
        QLSvfStage::advance(st[2], (double)cl, freq[2], damp[2]);
        QLSvfStage::advance(st[3], (double)cr, freq[3], damp[3]);
        const float wl = (float)st[2].low;
        const float wr = (float)st[3].low;
#endif
        const float resL = (1.0f - dAmt) * sl + (wl * 0.1f) * dAmt;
        const float resR = (1.0f - dAmt) * sr + (wr * 0.1f) * dAmt;
        if (kWetOnly) {
            left[i] = resL;
            right[i] = resR;
        } else {
            left[i] = resL * wet + l * dry;
            right[i] = resR * wet + r * dry;
        }
    }
#if defined(__SSE2__)
    QLSvfStage::unpair(hp, st[0], st[1]);
    QLSvfStage::unpair(lp, st[2], st[3]);
#endif
    for (int k = 0; k < 4; ++k)
        stages[k]->setStates(st[k]);
    heldLeft = hl;
    heldRight = hr;
    holdCounter = counter;
    // Far values can overflow the output: it is not handed out, and the stages and the
    // held samples start over.
    bool finite = qlEffectHandOut(left, right, count);
    finite = finite && qlEffectScalarsFinite(hl, hr, st[0].low, st[0].high, st[0].band, st[1].low, st[1].high,
                                             st[1].band, st[2].low, st[2].high, st[2].band, st[3].low, st[3].high,
                                             st[3].band);
    if (!finite) {
        for (int k = 0; k < 4; ++k)
            stages[k]->clearStates();
        heldLeft = heldRight = 0.0f;
    }
}

void QLLofi::blockprocess(float* left, float* right, int count)
{
    // Bypassed, the input goes out as it came, but for samples that are not finite.
    if (wetGain == 0.0f) {
        qlEffectTakeInput(left, right, count);
        return;
    }
    if (count < 1 || !ready())
        return;
    SharedDraws draws;
    run<false>(left, right, count, draws);
}

void QLLofi::blockprocessWet(float* left, float* right, int count)
{
    if (count < 1 || !ready())
        return;
    SystemDraws draws;
    run<true>(left, right, count, draws);
}

void QLLofi::getParameterValueString(unsigned int index, float v, char* text)
{
    switch (index) {
    case 0:
        std::snprintf(text, kQLEffectTextSize, "%3d", qlTruncInt(v * 32.0f));
        break;
    case 1:
    case 2:
    case 3:
        std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
        break;
    default:
        break;
    }
}
