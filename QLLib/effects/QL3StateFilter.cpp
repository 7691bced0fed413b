#include "QLLib/effects/QL3StateFilter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/effects/QLInstructionSets.h"
#include "QLLib/foundation/QLSystemInfo.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

QL3StateFilter::QL3StateFilter(int idIn, QLSystemInfo& info) : QLEffect(idIn, 3, info, nullptr)
{
    setEffectName("SVF Filter");
    setParamName(0, "Cutoff");
    setParamName(1, "Resonance");
    setParamName(2, "Filter type");
    for (int i = 0; i < 10; ++i)
        registerBlock(registered(i), 8);
}

QL3StateFilter::~QL3StateFilter()
{
    for (int i = 0; i < 10; ++i)
        unregisterBlock(registered(i));
}

// The registered fields, in registration order.
double* QL3StateFilter::registered(int i)
{
    double* fields[] = {&highWeight, &lowWeight, &bandWeight, &reserved, &lowLeft,
                        &highLeft,   &bandLeft,  &lowRight,   &highRight, &bandRight};
    return fields[i];
}

void QL3StateFilter::setParameter(unsigned int index, float v)
{
    storeValue(index, v);
    // The laws take any finite value; not a number is the default, an infinity the reach.
    v = qlEffectValue(v, getDefaultValue((int)index));
    switch (index) {
    case 0: {
        const float c = fmaf(v, 0.98f, 0.008f);
        if (cutoffMode != 2) {
            frequency = (double)(c * c);
        } else {
            float note = fmaf(c, 127.0f, 36.0f);
            // Values outside 0..1 would index past the note table: its ends hold.
            const float top = (float)(QLSystemInfo::kNumNoteFrequencies - 1);
            if (!(note >= 0.0f))
                note = 0.0f;
            if (note > top)
                note = top;
            const int i = (int)note;
            const float frac = note - (float)i;
            const QLSystemInfo::NoteFrequency& e = systemInfo->noteFrequencies[i];
            frequency = (double)((frac * e.delta + e.frequency) / systemInfo->sampleRate);
        }
        break;
    }
    case 1: {
        const float d = v < 0.01f ? 0.99f : 1.0f - v;
        // Undamped (Resonance 1) the band state would grow without bound.
        damping = (double)(d < 0.01f ? 0.01f : d);
        break;
    }
    case 2: {
        float low = (0.5f - v) + (0.5f - v);
        float high = (v - 0.5f) + (v - 0.5f);
        float band = v > 0.5f ? 4.0f * (0.75f - v) : 4.0f * (v - 0.25f);
        lowWeight = low < 0.0f ? 0.0 : (double)low;
        highWeight = high < 0.0f ? 0.0 : (double)high;
        bandWeight = band < 0.0f ? 0.0 : (double)band;
        break;
    }
    default:
        break;
    }
}

void QL3StateFilter::setAttribute(int attribute, int value)
{
    if (attribute == 0)
        cutoffMode = value;
}

void QL3StateFilter::reset()
{
    lowLeft = highLeft = bandLeft = lowRight = highRight = bandRight = 0.0;
    frequency = damping = reserved = 0.0;
    highWeight = lowWeight = bandWeight = 0.0;
    cutoffMode = 0;
    ranF = ranQ = 0.0;
    ranForm = QLStageSwitchForm(0.0, 0.0);
    earnedLeft = earnedRight = QLStageEarnings();
    framesSinceSwitch = qlswitch::kLongAgo;
    for (SwitchMemo& m : memo)
        m.frames = -1;
}

namespace {

// The top of the range's frequency step (Cutoff 1 in the free mode: (0.98 + 0.008)^2).
constexpr float kTopCutoff = 0.98f + 0.008f;

// The stage (high from the previous band and low, then band, then low) decays while
// f q > 0 and f^2 + 2 f q < 4. A frequency step past that edge for its damping (a cutoff
// far above 1) plays as the top of the range does: just inside the edge the poles sit
// near -1 and ring at several times the input's level, where a user turning the cutoff
// up expects the level of its highest setting. A step inside is left exactly as it is.
inline double stableStep(double f, double q)
{
    if (f * f + 2.0 * f * q < 4.0)
        return f;
    return (double)(kTopCutoff * kTopCutoff);
}

}  // namespace

// A block that runs another pair than the last sample did switches the stage. The states
// the old pair left may read more energy under the new one: values rocked on short calls
// (a ramp in big steps, say) would pump the stage up without bound, though every pair is
// stable. So a switch may raise the energy by no more than a share of what the stage's own
// decay took out since the switch before, counted in frames whatever the calls; moves a
// player makes have earned far more than they ask and leave the states as they are.
// Built into each build of a call's frames (the one for AVX too), as part of the call.
__attribute__((always_inline)) inline void QL3StateFilter::keepStageEnergy(double f, double q)
{
    if (f == ranF && q == ranQ)
        return;
    const int frames = framesSinceSwitch;
    framesSinceSwitch = 0;
    const double oldF = ranF, oldQ = ranQ;
    ranF = f;
    ranQ = q;
    const double key[4] = {oldF, oldQ, f, q};
    const SwitchMemo* found = nullptr;
    for (const SwitchMemo& m : memo)
        if (m.frames == frames && std::memcmp(m.key, key, sizeof key) == 0)
            found = &m;
    if (!found) {
        SwitchMemo& m = memo[memoNext];
        memoNext ^= 1;
        std::memcpy(m.key, key, sizeof key);
        m.frames = frames;
        // Made in its place (the run is a plain record of numbers).
        new (&m.run) QLStageSwitchRun(ranForm, oldF, oldQ, f, q, frames);
        found = &m;
    }
    const QLStageSwitchRun& run = found->run;
    ranForm = run.after;
    qlStageSwitchPair(bandLeft, lowLeft, earnedLeft, bandRight, lowRight, earnedRight, run,
                      qlswitch::kThreeStateCreditCap);
}


// A call's frames.
template <bool kWetOnly>
__attribute__((always_inline)) inline void QL3StateFilter::runBody(float* left, float* right, int count)
{
    const double f = stableStep(frequency, damping), q = damping;
    if (count > 0) {
        keepStageEnergy(f, q);
        qlswitch::countFrames(framesSinceSwitch, count);
    }
    const double hw = highWeight, lw = lowWeight, bw = bandWeight;
#if defined(__SSE2__)
    // Both channels at once, the left in the low lane and the right in the high one: each
    // lane runs the very operations of the one-channel recursion below, so the bits are
    // the same. Whether every sample handed out is finite is gathered on the way (x - x is
    // 0 for a finite x, not a number otherwise).
    const __m128d fv = _mm_set1_pd(f), qv = _mm_set1_pd(q);
    const __m128d hwv = _mm_set1_pd(hw), lwv = _mm_set1_pd(lw), bwv = _mm_set1_pd(bw);
    // An input sample that is not finite is taken as silence before it reaches the stage:
    // it is cleared as it is read (s - s is 0 for a finite s, not a number otherwise).
    const auto take = [](__m128 s) __attribute__((always_inline)) {
        const __m128 d = _mm_sub_ps(s, s);
        return _mm_and_ps(s, _mm_cmpord_ps(d, d));
    };
    const __m128 tiny = _mm_set1_ps(1e-10f), wet = _mm_set1_ps(wetGain), dry = _mm_set1_ps(dryGain);
    __m128d low = _mm_set_pd(lowRight, lowLeft), band = _mm_set_pd(bandRight, bandLeft);
    __m128d high = _mm_set_pd(highRight, highLeft);
    __m128 any = _mm_setzero_ps();
    // One sample of the recursion on x, the mix of its three outputs returned.
    const auto step = [&](__m128d x) __attribute__((always_inline)) {
        high = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(qv, band)), low);
        band = _mm_add_pd(band, _mm_mul_pd(fv, high));
        low = _mm_add_pd(low, _mm_mul_pd(fv, band));
        return _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(band, bwv), _mm_add_pd(_mm_mul_pd(high, hwv), _mm_mul_pd(low, lwv))));
    };
    int i = 0;
    // Four frames a step, each channel's four samples read and written at once: the same
    // operations on each sample as the two-frame step below.
    for (; i + 4 <= count; i += 4) {
        const __m128 sl = take(_mm_loadu_ps(left + i)), sr = take(_mm_loadu_ps(right + i));
        const __m128 s01 = _mm_unpacklo_ps(sl, sr), s23 = _mm_unpackhi_ps(sl, sr);
        const __m128 x01 = _mm_add_ps(s01, tiny), x23 = _mm_add_ps(s23, tiny);
        const __m128 first = step(_mm_cvtps_pd(x01));
        const __m128 y01 = _mm_movelh_ps(first, step(_mm_cvtps_pd(_mm_movehl_ps(x01, x01))));
        const __m128 third = step(_mm_cvtps_pd(x23));
        const __m128 y23 = _mm_movelh_ps(third, step(_mm_cvtps_pd(_mm_movehl_ps(x23, x23))));
        const __m128 out01 = kWetOnly ? y01 : _mm_add_ps(_mm_mul_ps(y01, wet), _mm_mul_ps(s01, dry));
        const __m128 out23 = kWetOnly ? y23 : _mm_add_ps(_mm_mul_ps(y23, wet), _mm_mul_ps(s23, dry));
        any = _mm_or_ps(any, _mm_or_ps(_mm_sub_ps(out01, out01), _mm_sub_ps(out23, out23)));
        _mm_storeu_ps(left + i, _mm_shuffle_ps(out01, out23, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(out01, out23, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // Two frames a step, their samples read, mixed and written together ({L, R} of the first
    // frame, then of the second): the same operations on each sample.
    for (; i + 2 <= count; i += 2) {
        const __m128 s = take(
            _mm_unpacklo_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + i))),
                            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(right + i)))));
        const __m128 x = _mm_add_ps(s, tiny);
        const __m128 first = step(_mm_cvtps_pd(x));
        const __m128 y = _mm_movelh_ps(first, step(_mm_cvtps_pd(_mm_movehl_ps(x, x))));
        const __m128 out = kWetOnly ? y : _mm_add_ps(_mm_mul_ps(y, wet), _mm_mul_ps(s, dry));
        any = _mm_or_ps(any, _mm_sub_ps(out, out));
        const __m128 byChannel = _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storel_pi(reinterpret_cast<__m64*>(left + i), byChannel);
        _mm_storeh_pi(reinterpret_cast<__m64*>(right + i), byChannel);
    }
    for (; i < count; ++i) {
        const __m128 s = take(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)));
        const __m128 y = step(_mm_cvtps_pd(_mm_add_ps(s, tiny)));
        const __m128 out = kWetOnly ? y : _mm_add_ps(_mm_mul_ps(y, wet), _mm_mul_ps(s, dry));
        any = _mm_or_ps(any, _mm_sub_ps(out, out));
        _mm_store_ss(left + i, out);
        _mm_store_ss(right + i, _mm_shuffle_ps(out, out, 1));
    }
    // The two lanes of every sample handed out and of every state.
    const __m128d states = _mm_or_pd(_mm_or_pd(_mm_sub_pd(low, low), _mm_sub_pd(band, band)), _mm_sub_pd(high, high));
    const bool finite = qlGatheredZeroLow(any) && qlGatheredZero(states);
    _mm_storel_pd(&lowLeft, low);
    _mm_storeh_pd(&lowRight, low);
    _mm_storel_pd(&bandLeft, band);
    _mm_storeh_pd(&bandRight, band);
    _mm_storel_pd(&highLeft, high);
    _mm_storeh_pd(&highRight, high);
    if (finite)
        return;
    // Weights far outside 0..1 can overflow the output: it is not handed out, and the
    // stage starts over.
    qlEffectHandOut(left, right, count);
    lowLeft = bandLeft = highLeft = lowRight = bandRight = highRight = 0.0;
#else
    // An input sample that is not finite is taken as silence before it reaches the stage.
    qlEffectTakeInput(left, right, count);
    double lowL = lowLeft, bandL = bandLeft, highL = highLeft;
    double lowR = lowRight, bandR = bandRight, highR = highRight;
    for (int i = 0; i < count; ++i) {
        const float sl = left[i], sr = right[i];
        const float xl = sl + 1e-10f;
        highL = ((double)xl - q * bandL) - lowL;
        bandL = bandL + f * highL;
        lowL = lowL + f * bandL;
        const float yl = (float)(bandL * bw + (highL * hw + lowL * lw));
        const float xr = sr + 1e-10f;
        highR = ((double)xr - q * bandR) - lowR;
        bandR = bandR + f * highR;
        lowR = lowR + f * bandR;
        const float yr = (float)(bandR * bw + (highR * hw + lowR * lw));
        if (kWetOnly) {
            left[i] = yl;
            right[i] = yr;
        } else {
            left[i] = yl * wetGain + sl * dryGain;
            right[i] = yr * wetGain + sr * dryGain;
        }
    }
    lowLeft = lowL;
    bandLeft = bandL;
    highLeft = highL;
    lowRight = lowR;
    bandRight = bandR;
    highRight = highR;
    // Weights far outside 0..1 can overflow the output: it is not handed out, and the
    // stage starts over.
    if (!qlEffectHandOut(left, right, count) || !qlEffectScalarsFinite(lowL, bandL, highL, lowR, bandR, highR))
        lowLeft = bandLeft = highLeft = lowRight = bandRight = highRight = 0.0;
#endif
}

// The frames in the build the processor runs best (the same bits in either).
template <bool kWetOnly>
void QL3StateFilter::run(float* left, float* right, int count)
{
    qlRunFastest([&] { runBody<kWetOnly>(left, right, count); });
}

void QL3StateFilter::blockprocess(float* left, float* right, int count)
{
    run<false>(left, right, count);
}

void QL3StateFilter::blockprocessWet(float* left, float* right, int count)
{
    run<true>(left, right, count);
}

void QL3StateFilter::getParameterValueString(unsigned int index, float v, char* text)
{
    switch (index) {
    case 0:
    case 1:
        std::snprintf(text, kQLEffectTextSize, "%3.2f", (double)(v * 100.0f));
        break;
    case 2: {
        const int k = qlTruncInt(v + v + 0.5f);
        if (k == 0)
            std::strcpy(text, "LOW");
        else if (k == 1)
            std::strcpy(text, "BAND");
        else if (k == 2)
            std::strcpy(text, "HIGH");
        break;
    }
    default:
        break;
    }
}
