#include "QLLib/filters/QLVYRClassic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "QLLib/foundation/QLSystemInfo.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Where a selector at position p reads over its sources: the two it blends and the
// fraction of the second, s[i0] + (s[i1] - s[i0]) * fraction. p just below a whole number
// already reads the next source with a fraction of nearly 1. p is kept within 0..last
// first (only the accumulated error of the ramps passes it), so the indices stay on the list.
struct SelectAt {
    int i0, i1;
    float fraction;
};

inline SelectAt selectAt(float p, float last)
{
    if (!(p > 0.0f))
        p = 0.0f;
    if (p > last)
        p = last;
    return {(int)(p + 0.0000001f), (int)(p + 0.999999f), p - (float)(int)p};
}

#if !defined(__SSE2__)
// band + g * high is the same sum as high * g + band: the classic stage is the library's.
inline void classicTick(QLVYRClassic::ClassicSvfStage& s, float x, float g, float q) { s.tick(x, g, q); }

inline float select(const float* s, float p, float last)
{
    const SelectAt at = selectAt(p, last);
    return s[at.i0] + (s[at.i1] - s[at.i0]) * at.fraction;
}
#endif

inline void ramp(float& value, float& step, float target, float inv)
{
    step = (target - value) * inv;
    if (step > -1e-10f && step < 1e-10f) {
        value = target;
        step = 0.0f;
    }
}

// The most one frame of a stage running (f, q) without input multiplies the reading of the
// form `p` by, as a logarithm: the larger root of det(A'PA - l P) = 0, A the stage's
// recursion of (band, low). Where the form is missing (no settling pair ran yet), the
// spectral radius's square.
double stageGrowthIn(const QLStageEnergyForm& p, double f, double q)
{
    if (!p.stable)
        return 2.0 * qlStageGrowthPerFrame(f, q);
    const double a11 = 1.0 - f * q, a12 = -f, a21 = f * (1.0 - f * q), a22 = 1.0 - f * f;
    // M = A'PA.
    const double pa11 = p.bb * a11 + p.bl * a21, pa12 = p.bb * a12 + p.bl * a22;
    const double pa21 = p.bl * a11 + p.ll * a21, pa22 = p.bl * a12 + p.ll * a22;
    const double m11 = a11 * pa11 + a21 * pa21, m12 = a11 * pa12 + a21 * pa22, m22 = a12 * pa12 + a22 * pa22;
    const double detP = p.bb * p.ll - p.bl * p.bl, detA = a11 * a22 - a12 * a21;
    const double t = m11 * p.ll + m22 * p.bb - 2.0 * m12 * p.bl;
    const double disc = t * t - 4.0 * detP * detP * detA * detA;
    const double top = (t + std::sqrt(disc > 0.0 ? disc : 0.0)) / (2.0 * detP);
    return top > 0.0 ? std::log(top) : 0.0;
}

// The part of a stage's states its input holds there. A stage on a steady input x rests at
// band 0 and low x whatever its pair, and one on a tone well below its frequency stays close
// by (its low follows the input): a switch leaves that part where it is, the input's own, and
// only what rings about it is energy a switch can add. Scaling the whole states instead
// (the input's part with them) would throw the stage off the input by what it took and set
// it ringing: a player's sweep of f over a low tone or DC, set on short calls, rang up to 20
// times its values held so. Of the points (band 0, low a x), a within 0..1, the one the form
// `p` reads the states nearest to is the input's part (`toward` is p.bl / p.ll, 0 for a form
// that reads nothing): for silence, or a tone above the stage's frequency that leaves its
// low near 0, the states are read whole; x is the input `high` was formed from, high +
// formedQ band + low. The direct filter's glide reads about the whole input instead: the
// switch rule (QLSwitchEnergy.h, the input's part) says why the two differ.
inline double heldLowOf(double toward, double band, double low, double input)
{
    return std::min(std::max(low + toward * band, std::min(input, 0.0)), std::max(input, 0.0));
}

inline double towardOf(const QLStageQuadratic& p) { return p.ll > 0.0 ? p.bl / p.ll : 0.0; }

// What a switch reads in a stage about the input's part (heldLow) as `before` reads it now
// and as `after` reads it after the new f's first frame, which runs on the damping `high`
// was formed with (the input aside): the free states (band, low - heldLow) in both.
struct DrivenReading {
    double input, heldLow, free, was, is;
};

inline DrivenReading readDriven(const QLVYRClassic::ClassicSvfStage& st, float formedQ, float newF,
                                const QLStageEnergyForm& before, const QLStageEnergyForm& after, double toward)
{
    DrivenReading r;
    const double band = st.band;
    r.input = (double)st.high + (band * formedQ + (double)st.low);
    r.heldLow = heldLowOf(toward, band, st.low, r.input);
    r.free = (double)st.low - r.heldLow;
    const double held = band * formedQ + r.free;
    const double band1 = band - (double)newF * held, low1 = r.free + (double)newF * band1;
    r.was = before(band, r.free);
    r.is = after(band1, low1);
    return r;
}

// A switch of a stage on an allowance, read about the input's part (readDriven): where
// `after` reads more in the free states the new f's first frame leaves than `allowed` times
// what `before` reads in them now, they are scaled down to that about the input's part, and
// high formed again around the same input (still with formedQ). Returns the ratio of the
// readings (0 where either form is missing).
inline double limitDrivenStage(QLVYRClassic::ClassicSvfStage& st, float formedQ, float newF,
                               const QLStageEnergyForm& before, const QLStageEnergyForm& after, double allowed,
                               double toward)
{
    if (!before.stable || !after.stable)
        return 0.0;
    const DrivenReading r = readDriven(st, formedQ, newF, before, after, toward);
    // The float states' rounding moves a reading by far less than this share.
    if (!(r.is > r.was * allowed * (1.0 + 1e-6)))
        return r.was > 0.0 ? r.is / r.was : 0.0;
    const double scale = std::sqrt(r.was * allowed / r.is);
    st.band = (float)(st.band * scale);
    st.low = (float)(r.heldLow + r.free * scale);
    st.high = (float)(r.input - ((double)st.band * formedQ + (double)st.low));
    return r.is / r.was;
}

// readDriven's readings of two channels of a group, one to a lane: each lane runs the very
// operations of one channel's reading (heldLowOf's std::min and std::max as selections), so
// its readings are that channel's.
typedef double ReadLanes __attribute__((vector_size(16)));
typedef long long ReadMask __attribute__((vector_size(16)));

struct DrivenLanes {
    ReadLanes q, nf, toward, bb0, bl0, ll0, bb1, bl1, ll1;

    DrivenLanes(float formedQ, float newF, const QLStageEnergyForm& before, const QLStageEnergyForm& after,
                double towardOne)
        : q{formedQ, formedQ}, nf{newF, newF}, toward{towardOne, towardOne}, bb0{before.bb, before.bb},
          bl0{before.bl, before.bl}, ll0{before.ll, before.ll}, bb1{after.bb, after.bb}, bl1{after.bl, after.bl},
          ll1{after.ll, after.ll}
    {
    }

    inline __attribute__((always_inline)) void read(const QLVYRClassic::ClassicSvfStage& s0,
                                                    const QLVYRClassic::ClassicSvfStage& s1, ReadLanes& was,
                                                    ReadLanes& is) const
    {
        const ReadLanes two = {2.0, 2.0}, zero = {0.0, 0.0};
        const ReadLanes band = {(double)s0.band, (double)s1.band}, stateLow = {(double)s0.low, (double)s1.low};
        const ReadLanes high = {(double)s0.high, (double)s1.high};
        const ReadLanes input = high + (band * q + stateLow);
        const ReadLanes at = stateLow + toward * band;
        const ReadLanes reachLow = zero < input ? zero : input, reachHigh = input < zero ? zero : input;
        const ReadLanes above = at < reachLow ? reachLow : at;
        const ReadLanes heldLow = reachHigh < above ? reachHigh : above;
        const ReadLanes low = stateLow - heldLow;
        const ReadLanes held = band * q + low;
        const ReadLanes band1 = band - nf * held;
        const ReadLanes low1 = low + nf * band1;
        was = bb0 * band * band + two * bl0 * band * low + ll0 * low * low;
        is = bb1 * band1 * band1 + two * bl1 * band1 * low1 + ll1 * low1 * low1;
    }
};

// limitDrivenStage over a group of stages (two or four), the most any asks (the fmax of
// their answers in order, from 0): two channels are read at once, each lane running the very
// operations of one channel's reading (as earningsMisses reads them), and a channel whose
// reading is past what is allowed is scaled by limitDrivenStage itself, which reads it again.
double limitDrivenGroup(QLVYRClassic::ClassicSvfStage* const* group, int count, float formedQ, float newF,
                        const QLStageEnergyForm& before, const QLStageEnergyForm& after, double allowed,
                        double towardOne)
{
    if (!before.stable || !after.stable)
        return 0.0;
    const DrivenLanes lanes(formedQ, newF, before, after, towardOne);
    const ReadLanes most = {allowed, allowed}, slack = {1.0 + 1e-6, 1.0 + 1e-6};
    double asked = 0.0;
    for (int k = 0; k + 1 < count; k += 2) {
        ReadLanes was, is;
        lanes.read(*group[k], *group[k + 1], was, is);
        const ReadMask over = is > was * most * slack;
        const ReadLanes ratio = is / was;
        for (int i = 0; i < 2; ++i) {
            const double r = over[i] ? limitDrivenStage(*group[k + i], formedQ, newF, before, after, allowed, towardOne)
                                      : (was[i] > 0.0 ? ratio[i] : 0.0);
            asked = std::fmax(asked, r);
        }
    }
    return asked;
}

// A switch within a control period of the one before: the free states (about the input's
// part) may read no more by the new pair than by the old; high is formed again with the new
// damping around the same input.
inline void keepDrivenStage(QLVYRClassic::ClassicSvfStage& st, const QLStageEnergyForm& before,
                            const QLStageEnergyForm& after, float oldQ, float newQ, double toward)
{
    qlKeepAboutInputsPart(st.band, st.low, st.high, before, after, oldQ, newQ,
                          [toward](double band, double low, double input) { return heldLowOf(toward, band, low, input); });
}

// Whether every stage of a group follows its input, as one on a tone or DC well below its
// frequency does: the most any `high` (formed with the damping q) holds stands within half
// the most any input holds. A stopped stage's `high` stands about its input, and one ringing
// past its input further. The half parts the two far from where any bound needs it: the
// pace keep's reading takes a sixteenth to 16 times with every test passing (with no share
// the walks faster than a player over a tone ring; from 32 times the walk of 0.015 a call
// over noise runs past four times held), and the first frame's reading a quarter to twice.
inline bool followsItsInput(QLVYRClassic::ClassicSvfStage* const* group, int count, float q)
{
    double high = 0.0, input = 0.0;
    for (int k = 0; k < count; ++k) {
        const QLVYRClassic::ClassicSvfStage& st = *group[k];
        high = std::fmax(high, std::fabs((double)st.high));
        input = std::fmax(input, std::fabs((double)st.high + ((double)st.band * q + (double)st.low)));
    }
    return high <= 0.5 * input;
}

// Whether a switch of a group of stages whose credit stands at its cap, from the pair of
// `before` to that of `after`, leaves every channel as it is and the credit back at its cap
// after this call's `frames`, without reading what the switch spends: each channel's
// reading (about the input's part, as readDriven reads it) rises by a ratio of at most
// 1 + r, r short of both what the call earns and the cap by more than rounding, so that it
// spends (log(1 + r) + first <= r + first) less than the call earns back and asks less than
// the cap allows (1 + r <= e^r). The channels are read as limitDrivenStage reads them.
//
// `first` may also be known only to lie within [firstLow, firstHigh] (the logarithm not yet
// worked out): the room is then read at its least (what the lower bound earns less the
// upper bound), and every step of it rounds the same way as the exact one, so a yes holds
// for the exact `first` too (a reading below 0, which would turn the comparison round,
// counts as a no); a no leaves the answer to the exact `first`.
//
// The answer comes two channels at a time (channels 2k and 2k + 1): 0 where every channel
// passes, else a mask with the bit k of each two that does not (every bit where none can
// pass); `whole` reads every two, else the reading stops at the first that does not pass.
unsigned earningsMisses(QLVYRClassic::ClassicSvfStage* const* group, int count, float formedQ, float newF,
                        const QLStageEnergyForm& before, const QLStageEnergyForm& after, double firstLow,
                        double firstHigh, int frames, double towardOne, bool whole)
{
    if (!before.stable || !after.stable)
        return ~0u;
    const double earned = qlswitch::kClassicEarnedShare * firstLow * (double)frames;
    const double room = (earned < qlswitch::kClassicMostSwitchCredit ? earned : qlswitch::kClassicMostSwitchCredit) -
                        firstHigh - 1e-9;
    if (!(room > 0.0))
        return ~0u;
    const double most = 1.0 + room;
    // With bounds, a reading below 0 fails (each lane's least reading: 0 or -infinity).
    const double least = firstLow != firstHigh ? 0.0 : -HUGE_VAL;
    // Two channels at once (a group holds two or four), each lane running the very
    // operations of one channel's reading, so the answer is the same.
    const DrivenLanes lanes(formedQ, newF, before, after, towardOne);
    const ReadLanes most2 = {most, most}, least2 = {least, least};
    unsigned misses = 0;
    for (int k = 0; k + 1 < count; k += 2) {
        ReadLanes was, is;
        lanes.read(*group[k], *group[k + 1], was, is);
        // Not a number fails both comparisons, as it fails the one of a single channel.
        const ReadMask ok = (is <= was * most2) & (was >= least2);
        if ((ok[0] & ok[1]) == 0) {
            misses |= 1u << (k / 2);
            if (!whole)
                break;
        }
    }
    return misses;
}

bool withinEarnings(QLVYRClassic::ClassicSvfStage* const* group, int count, float formedQ, float newF,
                    const QLStageEnergyForm& before, const QLStageEnergyForm& after, double firstLow,
                    double firstHigh, int frames, double towardOne)
{
    return earningsMisses(group, count, formedQ, newF, before, after, firstLow, firstHigh, frames, towardOne,
                          false) == 0;
}

// What a pair's form gives the switches: the form, its decay share, where the input's part
// lies, and the bounds of the decay (worked out itself only when asked, decayOf).
void fillPairForm(QLVYRClassic::PairForm& p)
{
    p.form = QLStageEnergyForm(p.f, p.q);
    p.share = qlStageDecayShare(p.form, p.f, p.q);
    p.toward = towardOf(p.form);
    qlStageDecayBounds(p.share, p.least, p.most);
    p.decayKnown = false;
}

// fillPairForm of two pairs at once, one to a lane: each lane runs the very operations of
// QLStageEnergyForm's damped form (Cramer's rule), qlStageDecayShare, towardOf and
// qlStageDecayBounds for its pair, so the results keep their bits; pairs the damped form does
// not take (an undamped or unsettling pair, a singular system) are filled one by one.
void fillPairForms(QLVYRClassic::PairForm& pa, QLVYRClassic::PairForm& pb)
{
    const double fa = pa.f, qa = pa.q, fb = pb.f, qb = pb.q;
    if (!qlStagePairStable(fa, qa) || !qlStagePairStable(fb, qb) || qa * (fa + 1.0) < 1e-9 ||
        qb * (fb + 1.0) < 1e-9) {
        fillPairForm(pa);
        fillPairForm(pb);
        return;
    }
    typedef double Lanes __attribute__((vector_size(16)));
    const Lanes f = {fa, fb}, q = {qa, qb};
    const Lanes one = {1.0, 1.0}, two = {2.0, 2.0}, minusTwo = {-2.0, -2.0}, zero = {0.0, 0.0};
    const Lanes fq = f * q, a = one - fq, e = one - f * f;
    const Lanes m00 = q * (fq - two), m01 = two * a * a, m02 = f * a * a;
    const Lanes m10 = -a, m11 = -q - two * f + two * f * fq, m12 = a * e;
    const Lanes m20 = f, m21 = minusTwo * e, m22 = f * (f * f - two);
    const Lanes r0 = -q, r1 = zero, r2 = -q;
    // qlStageDet3, lane by lane.
    const auto det3 = [](Lanes a0, Lanes a1, Lanes a2, Lanes b0, Lanes b1, Lanes b2, Lanes c0, Lanes c1, Lanes c2) {
        return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
    };
    const Lanes d = det3(m00, m01, m02, m10, m11, m12, m20, m21, m22);
    if (!(d[0] != 0.0) || !(d[1] != 0.0)) {
        fillPairForm(pa);
        fillPairForm(pb);
        return;
    }
    const Lanes bb = det3(r0, m01, m02, r1, m11, m12, r2, m21, m22) / d;
    const Lanes bl = det3(m00, r0, m02, m10, r1, m12, m20, r2, m22) / d;
    const Lanes ll = det3(m00, m01, r0, m10, m11, r1, m20, m21, r2) / d;
    const Lanes half = Lanes{0.5, 0.5} * (bb - ll);
    const Lanes root = half * half + bl * bl;
    const Lanes top = Lanes{0.5, 0.5} * (bb + ll) + Lanes{std::sqrt(root[0]), std::sqrt(root[1])};
    const Lanes share = fq / top;
    const Lanes toward = bl / ll;
    const Lanes least = share * Lanes{1.0 - 1e-12, 1.0 - 1e-12};
    const Lanes most = share / (one - share) * Lanes{1.0 + 1e-12, 1.0 + 1e-12};
    QLVYRClassic::PairForm* const out[2] = {&pa, &pb};
    for (int i = 0; i < 2; ++i) {
        QLVYRClassic::PairForm& p = *out[i];
        p.form.bb = bb[i], p.form.bl = bl[i], p.form.ll = ll[i];
        p.form.stable = bb[i] > 0.0 && bb[i] * ll[i] - bl[i] * bl[i] > 0.0;
        p.share = p.form.stable ? share[i] : 0.0;
        p.toward = ll[i] > 0.0 ? toward[i] : 0.0;
        if (qlStageShareDecays(p.share)) {
            p.least = least[i];
            p.most = most[i];
        } else {
            p.least = p.most = 0.0;
        }
        p.decayKnown = false;
    }
}

}  // namespace

QLVYRClassic::QLVYRClassic(int idIn, QLSystemInfo& info, QLPowerSyncList* syncList)
    : QLEffect(idIn, 3, info, syncList)
{
    setEffectName("vyrclassic");
    for (int n = 0; n < kFilterTableEntries; ++n) {
        frequencyTable[n] = _ftable88table[n];
        dampingTable[n] = _ftable222table[n];
    }

    wetSelectorL.sources[0] = &lowStageL2.lowOut;
    wetSelectorL.sources[1] = &bandStageL2.bandOut;
    wetSelectorL.sources[2] = &highStageL2.high;
    wetSelectorL.sources[3] = &highStageL2.high;
    outSelectorL.sources[0] = &inputL;
    outSelectorL.sources[1] = &wetSelectorL.output;
    outSelectorL.sources[2] = &wetSelectorL.output;
    wetSelectorR.sources[0] = &lowStageR2.lowOut;
    wetSelectorR.sources[1] = &bandStageR2.bandOut;
    wetSelectorR.sources[2] = &highStageR2.high;
    wetSelectorR.sources[3] = &highStageR2.high;
    outSelectorR.sources[0] = &inputR;
    outSelectorR.sources[1] = &wetSelectorR.output;
    outSelectorR.sources[2] = &wetSelectorR.output;

    columnScale = (2.0f / info.sampleRate) * 10.0f;
    for (int n = 0; n < kPairForms; ++n)
        pairKeyF[n] = pairKeyQ[n] = std::numeric_limits<float>::quiet_NaN();

    static const char* const kNames[3] = {"f", "typ10", "res"};
    for (unsigned int i = 0; i < 3; ++i) {
        setParamName(i, kNames[i]);
        defaults[i] = 1.0f;
        setParameter(i, 1.0f);
    }
}

void QLVYRClassic::update(bool)
{
    const float twoOverRate = 2.0f / systemInfo->sampleRate;
    columnScale = twoOverRate * 10.0f;
}

void QLVYRClassic::setParameter(unsigned int index, float value)
{
    if (index >= 3)
        return;
    values[index] = value;
    const float v = clamp01(value);
    if (index == 1) {
        typeParam = v;
        typeTarget = v + v;
        return;
    }
    const float moved = std::fabs(v - (index == 0 ? cutoffParam : resonanceParam));
    movedSinceClock += moved;
    movedSinceSwitch += moved;
    if (index == 0) {
        cutoffParam = v;
        cutoffHz = v * (v * v) * 20000.0f;
        columnPosition = cutoffHz * columnScale;
        const FilterTableColumn c = filterTableColumn(columnPosition);
        columnFloor = c.floor;
        columnIndex = c.index;
        columnWeight = c.weight;
    } else {
        resonanceParam = v;
        resonanceCurve = (float)std::pow((double)v, (double)0.84f);
        resonanceAmount = resonanceCurve * 0.94f;
        rowPosition = resonanceAmount * 10.0f;
        const FilterTableRow r = filterTableRow(rowPosition);
        rowFloor = r.floor;
        rowWeight = r.weight;
        rowOffset = r.offset;
    }
    readLowerHalf();
}

// The reading's common tail: cells, weights, f and the lower row's damping.
void QLVYRClassic::readLowerHalf()
{
    cell00 = (int)(columnIndex + rowOffset);
    columnWeightComplement = 1.0f - columnWeight;
    rowWeightComplement = 1.0f - rowWeight;
    weight00 = columnWeightComplement * rowWeightComplement;
    weight01 = columnWeight * rowWeightComplement;
    weight10 = columnWeightComplement * rowWeight;
    weight11 = columnWeight * rowWeight;
    cell10 = clampFilterTableIndex(cell00 + 11);
    cell11 = clampFilterTableIndex(cell00 + 12);
    frequencySumTop = weight00 * frequencyTable[cell00].value + weight01 * frequencyTable[cell00 + 1].value;
    frequencySumBottom = weight10 * frequencyTable[cell10].value + weight11 * frequencyTable[cell11].value;
    frequencyCoeff = frequencySumTop + frequencySumBottom;
    dampingSumTop = weight00 * dampingTable[cell00].value + weight01 * dampingTable[cell00 + 1].value;
}

void QLVYRClassic::clock()
{
    const float inv = systemInfo->invControlPeriod;
    ramp(mix, mixStep, mixTarget, inv);
    ramp(typePosition, typeStep, typeTarget, inv);
    rampFramesLeft = systemInfo->controlPeriodInt;
    movedSinceClock = 0.0f;
    pacedMovedSinceClock = 0.0f;
    if (holdingF) {
        frequencyCoeff = frequencySumTop + frequencySumBottom;
        holdingF = false;
    }
    readUpperHalf();
}

// The clock's half of the reading: the dampings and the high-pass f of the values set.
void QLVYRClassic::readUpperHalf()
{
    const float d10 = dampingTable[cell10].value, d11 = dampingTable[cell11].value;
    lowpassDamping = dampingSumTop + (d10 * weight10 + d11 * weight11);
    bandpassDamping = dampingSumTop + (d10 * weight10 + d11 * weight11);
    highpassFrequency = frequencySumTop + (frequencyTable[cell10].value * weight10 + frequencyTable[cell11].value * weight11);
    highpassDamping = dampingSumTop + (d10 * weight10 + d11 * weight11);
}

const QLVYRClassic::PairForm& QLVYRClassic::pairForm(float f, float q)
{
    if (const PairForm* found = findPairForm(f, q))
        return *found;
    PairForm p;
    p.f = f;
    p.q = q;
    p.valid = true;
    fillPairForm(p);
    return keepPairForm(p);
}

// The first form kept for the pair, or none.
const QLVYRClassic::PairForm* QLVYRClassic::findPairForm(float f, float q) const
{
    static_assert(kPairForms == 8, "two rows of four keys");
#if defined(__SSE2__)
    const __m128 kf = _mm_set1_ps(f), kq = _mm_set1_ps(q);
    const int low = _mm_movemask_ps(
        _mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(pairKeyF), kf), _mm_cmpeq_ps(_mm_loadu_ps(pairKeyQ), kq)));
    const int high = _mm_movemask_ps(
        _mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(pairKeyF + 4), kf), _mm_cmpeq_ps(_mm_loadu_ps(pairKeyQ + 4), kq)));
    const int hits = low | high << 4;
    return hits != 0 ? &pairForms[__builtin_ctz((unsigned)hits)] : nullptr;
#else
    for (int n = 0; n < kPairForms; ++n)
        if (pairKeyF[n] == f && pairKeyQ[n] == q)
            return &pairForms[n];
    return nullptr;
#endif
}

const QLVYRClassic::PairForm& QLVYRClassic::keepPairForm(const PairForm& p)
{
    const int n = nextPairForm;
    nextPairForm = (n + 1) % kPairForms;
    pairForms[n] = p;
    pairKeyF[n] = p.f;
    pairKeyQ[n] = p.q;
    return pairForms[n];
}

// The forms of the pairs each group (first low-pass, second low-pass, band-pass, high-pass)
// ran and is to run, into formSlots: the groups often share them (a group on the pair of the
// one before takes its form), and the pairs new to the cache, as a sweep meets them at every
// switch, are worked out two at a time.
void QLVYRClassic::switchForms(const float (&oldF)[4], const float (&oldQ)[4], const float (&newF)[4],
                               const float (&newQ)[4])
{
    PairForm* const ran = formSlots[ranSlot];
    PairForm* const next = formSlots[ranSlot ^ 1];
    for (int g = 0; g < 4; ++g)
        if (!(ran[g].valid && ran[g].f == oldF[g] && ran[g].q == oldQ[g]))
            ran[g] = pairForm(oldF[g], oldQ[g]);
    // Where each group's form comes from: -1 the cache (or worked out now), else the group
    // whose form it copies.
    int copies[4] = {-1, -1, -1, -1};
    int missing[4];
    int misses = 0;
    for (int g = 0; g < 4; ++g) {
        if (g > 0 && newF[g] == newF[g - 1] && newQ[g] == newQ[g - 1]) {
            copies[g] = g - 1;
            continue;
        }
        if (const PairForm* p = findPairForm(newF[g], newQ[g])) {
            next[g] = *p;
            continue;
        }
        for (int k = 0; k < misses; ++k)
            if (next[missing[k]].f == newF[g] && next[missing[k]].q == newQ[g])
                copies[g] = missing[k];
        if (copies[g] >= 0)
            continue;
        PairForm& p = next[g];
        p.f = newF[g];
        p.q = newQ[g];
        p.valid = true;
        missing[misses++] = g;
    }
    int k = 0;
    for (; k + 1 < misses; k += 2)
        fillPairForms(next[missing[k]], next[missing[k + 1]]);
    if (k < misses)
        fillPairForm(next[missing[k]]);
    for (k = 0; k < misses; ++k)
        keepPairForm(next[missing[k]]);
    for (int g = 1; g < 4; ++g)
        if (copies[g] >= 0)
            next[g] = next[copies[g]];
}

// Whether a switch whose pair would not settle, or would stand next to the edge, keeps the
// pair the stages run until the clock: a jump does (this switch moved f or resonance past
// kPacedMove), and so does every switch after a kept one until the clock (holdingF, which a
// move at a player's pace the credit cannot pay sets too, inside an unsettled run as well),
// but not where an unsettled run on credit is under way (a jump there has its reading
// completed at once and the run's end paid, as before). A jump lands up to a control period
// late so; a value set for a call and set back before the clock is not heard.
bool QLVYRClassic::holdsJump() const
{
    return (movedSinceSwitch > kPacedMove || holdingF) && !unsettledRun;
}

// Whether the pair next to the edge a jump leaves (the new f with the last clock's damping, a
// pair that settles) rings at the Nyquist frequency, over the frames left until the clock, no
// more than twice as loud as the completed reading would: each pair driven there from rest,
// each output against the completed pair's over the same frames. Its ringing builds frame by
// frame, so only a run of a few frames passes (the completed reading's own first frame is
// the same); there the law's path through the pair moves the states in two steps, where a
// jump kept until the clock moves them in one, and at another phase of what the input plays.
// With no clock due the pair could run on: it is kept.
bool QLVYRClassic::edgeRunStaysQuiet(int frames, float completeDamping) const
{
    // (The band-pass stages run the low-pass damping: one pair answers for both.)
    if (rampFramesLeft <= 0 || !qlStagePairStable(frequencyCoeff, lowpassDamping))
        return false;
    const int left = frames > rampFramesLeft ? frames : rampFramesLeft;
    const double f = frequencyCoeff, q[2] = {lowpassDamping, completeDamping};
    double low[2] = {0.0, 0.0}, band[2] = {0.0, 0.0}, most[2][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    double in = 1.0;
    for (int n = 0; n < left; ++n, in = -in)
        for (int k = 0; k < 2; ++k) {
            low[k] += f * band[k];
            const double high = in - low[k] - q[k] * band[k];
            band[k] += f * high;
            most[k][0] = std::fmax(most[k][0], std::fabs(band[k]));
            most[k][1] = std::fmax(most[k][1], std::fabs(low[k]));
            most[k][2] = std::fmax(most[k][2], std::fabs(high));
        }
    return most[0][0] <= 2.0 * most[1][0] && most[0][1] <= 2.0 * most[1][1] && most[0][2] <= 2.0 * most[1][2];
}

// A pair's decay per frame, worked out once it is asked for (the cache keeps it for the
// switches between the same pairs to come).
double QLVYRClassic::decayOf(PairForm& slot)
{
    if (!slot.decayKnown) {
        slot.decay = qlStageDecayOfShare(slot.share);
        slot.decayKnown = true;
        // The same share gives the same decay.
        for (PairForm& p : pairForms)
            if (p.valid && p.f == slot.f && p.q == slot.q && p.share == slot.share) {
                p.decay = slot.decay;
                p.decayKnown = true;
            }
    }
    return slot.decay;
}

// The decays of the pairs the groups run, once a credit below its cap earns by them: the
// switch that set the pairs left them to this.
void QLVYRClassic::settleDecays()
{
    if (!decaysPending)
        return;
    decaysPending = false;
    PairForm* const run = formSlots[ranSlot];
    for (int g = 0; g < 4; ++g)
        groupDecay[g] = g > 0 && run[g].share == run[g - 1].share ? groupDecay[g - 1] : decayOf(run[g]);
    if (settledDecay != 0.0)
        settledDecay = std::fmin(groupDecay[1], groupDecay[2]);
}

// A switch of the stages' coefficients may leave them reading (by the new pair's energy
// form) more than the old pair read in them only by a credit each group of stages earns
// by its own decay: every frame adds half of what the free decay of the pair it runs takes
// out (in decibels), held to its cap, and a switch spends what it raises the
// reading by; past what the credit holds, the states are scaled down to it. Frames are
// counted whatever the clock or the calls, so moves in quick succession, at any timing,
// give back at most half of what the stages lost between them and cannot pump them, while
// a move after a stay, a ramp or a sweep set once a period finds more credit than it asks
// and plays the law bit for bit. A switch within a control period of the one before adds no
// energy at all where the values are flipped (a jump after a jump) or moved faster than a
// player (but in stages that follow their input), as it always had it: stricter still.
// Every reading is of the states about the input's part in them (heldLowOf), so that a keep
// scales what rings there, never the tone or DC the input holds.
//
// An f set between clocks meets the dampings the last clock read, a pair that may not
// settle (the high f of full resonance with the damping of none). Such a pair runs only on
// credit: a quarter of what the low-pass and band-pass stages' decay took out while they
// ran pairs that settle (held to its cap), from which every frame of the unsettled
// pair pays the most it can raise their energy (read by the last settling pair's form: the
// most one frame raises it, which near the edge passes the pair's long-run growth by far), and
// the switch that ends it what the new pair reads more. A pair just past the edge, as a
// sweep meets between clocks, costs little and plays as it always did; a jump (a switch that
// moved f or resonance past kPacedMove) keeps the pair the stages run until the clock, and
// through the rest of that period, so that the jump lands whole at the clock (holdsJump; it
// lands there from the states the stages reached meanwhile, which need not be those the
// law's own jumps on the clocks leave: the rule's paced move says where that clicks); a move at a player's pace whose growth until the clock the credit cannot
// pay keeps the f the stages ran until the clock completes the reading. (Completed at once
// instead, a jump ran the next clock's pair from a frame of its own: f and resonance jumped
// together over a tone on calls shorter than a period played up to 4 times the law, and 1.6
// times what the law plays with the same jumps on the clocks where it runs away. Such a move
// ran the next pairs early, complete, where the law's damping lags: a walk of f at 22.05 kHz
// on 1-frame calls over a 4 kHz tone played 1.18 times the law, a 5 Hz sine of f on 7-frame
// calls over noise 1.22 times.)
void QLVYRClassic::switchStages(int frames, bool changed)
{
    // Only a reading the clock has still to complete can leave a pair that does not settle.
    const float d10 = dampingTable[cell10].value, d11 = dampingTable[cell11].value;
    const float completeDamping = dampingSumTop + (d10 * weight10 + d11 * weight11);
    const bool complete = lowpassDamping == completeDamping;
    // A jump's pair that settles may still stand next to the edge (a resonance jumped up at
    // a high f raises f at once and keeps the damping of the lower resonance until the
    // clock): its stages then ring near the Nyquist frequency at many times the level of
    // either reading (res 0.094 -> 0.72 at f 0.72 within a period at 22.05 kHz stood 0.04 as
    // far from it as the completed reading and peaked at 12 times the louder setting held).
    // Where it stands less than an eighth as far, the jump keeps the pair the stages run
    // until the clock, as one that would not settle (a move faster than a player has its
    // reading completed at once), unless the clock is so near that the pair cannot build its
    // ringing before it (edgeRunStaysQuiet): then it runs as the law runs it (kept, the reset
    // of a sawtooth of f and resonance on lanes of their own a frame before a clock, over a
    // 1 kHz tone at 96 kHz, clicked at 1.68 against the law's 0.77). Pairs further from the
    // edge keep their law (res 0.1 -> 0.7 at f 0.8 at 44.1 kHz stands 0.29 as far and plays
    // within its settings held).
    if (!complete && movedSinceClock > kPacedMove &&
        qlStageEdgeMargin(frequencyCoeff, lowpassDamping) < 0.125f * qlStageEdgeMargin(frequencyCoeff, completeDamping)) {
        if (!holdsJump()) {
            readUpperHalf();
            changed = true;
        } else if (!edgeRunStaysQuiet(frames, completeDamping)) {
            frequencyCoeff = ranFrequency;
            holdingF = true;
            return;
        }
    } else if (!complete &&
        (!qlStagePairStable(frequencyCoeff, lowpassDamping) || !qlStagePairStable(frequencyCoeff, bandpassDamping))) {
        // What a frame of the pair may raise the stages' energy by at most, as the last
        // settling pair's form reads it.
        const QLStageEnergyForm ref = pairForm(settledF, settledQ).form;
        const double grow = std::fmax(stageGrowthIn(ref, frequencyCoeff, lowpassDamping),
                                      stageGrowthIn(ref, frequencyCoeff, bandpassDamping));
        const int ahead = frames > rampFramesLeft ? frames : rampFramesLeft;
        // A move at a player's pace may spend the credit; a jump nothing.
        const double spendable = movedSinceClock <= kPacedMove ? settleCredit : 0.0;
        if (grow * (double)ahead <= spendable) {
            settleCredit -= grow * (double)frames;
            unsettledPaid += grow * (double)frames;
            unsettledRun = true;
        } else if (movedSinceClock <= kPacedMove || holdsJump()) {
            // A move at a player's pace the credit cannot pay (f has moved less than
            // kPacedMove since the clock), or a jump, keeps the f the stages run until the
            // clock completes the reading: a pair that settles, or inside an unsettled run on
            // credit the run's own pair, whose growth until the clock the run's end pays with
            // the rest. (Completed at once inside a run, its damping ran ahead of the law's:
            // of 18,080 drawn plays, 6,000 of them paced moves through the unsettled reach,
            // 7 played otherwise, with the same peaks, 2 of them the law bit for bit only so.)
            frequencyCoeff = ranFrequency;
            holdingF = true;
            return;
        } else {
            readUpperHalf();
            changed = true;
        }
    }
    if (!changed)
        return;
    const float f = frequencyCoeff;
    const float lq = lowpassDamping, bq = bandpassDamping, hf = highpassFrequency, hq = highpassDamping;
    const float f1 = f < kFirstLowPassMaxF ? f : kFirstLowPassMaxF;
    const float ranF1 = ranFrequency < kFirstLowPassMaxF ? ranFrequency : kFirstLowPassMaxF;
    const bool settles = qlStagePairStable(f, lq) && qlStagePairStable(f, bq);
    // The forms of the pairs each group (first low-pass, second low-pass, band-pass,
    // high-pass) ran and is to run; the groups often share them.
    const float oldF[4] = {ranF1, ranFrequency, ranFrequency, ranHighpassFrequency};
    const float oldQ[4] = {0.45f, ranLowpassDamping, ranBandpassDamping, ranHighpassDamping};
    const float newF[4] = {f1, f, f, hf};
    const float newQ[4] = {0.45f, lq, bq, hq};
    switchForms(oldF, oldQ, newF, newQ);
    PairForm* const ran = formSlots[ranSlot];
    PairForm* const next = formSlots[ranSlot ^ 1];
    const PairForm* const from[4] = {&ran[0], &ran[1], &ran[2], &ran[3]};
    PairForm* const to[4] = {&next[0], &next[1], &next[2], &next[3]};
    ClassicSvfStage* const groups[4][4] = {{&lowStageL1, &lowStageR1},
                                           {&lowStageL2, &lowStageR2},
                                           {&bandStageL1, &bandStageL2, &bandStageR1, &bandStageR2},
                                           {&highStageL1, &highStageL2, &highStageR1, &highStageR2}};
    const int counts[4] = {2, 2, 4, 4};
    // A switch within a control period of the one before adds no energy where the values are
    // flipped (it and the switch before it each a jump, it turning back a value the one before
    // moved) or moved faster than a player (the switches since the clock that were no jump
    // moved past kPacedMove in all); any other
    // spends its groups' credit as a later one does, so that a player's moves set on short
    // calls, and a lone jump among them, play the law where the credit holds.
    const bool jumped = movedSinceSwitch > kPacedMove;
    if (!jumped)
        pacedMovedSinceClock += movedSinceSwitch;
    // A jump flips the values where it turns back one that the jump before moved past
    // kPacedMove (not where it moves the other value: f and resonance on lanes of their own
    // jump a few frames apart).
    const float towardF = cutoffParam - switchedCutoff, towardRes = resonanceParam - switchedResonance;
    const auto turnsBack = [](float toward, float last) {
        return std::fabs(toward) > kPacedMove && toward * last < 0.0f;
    };
    const bool flipped =
        jumped && lastSwitchJumped && (turnsBack(towardF, lastJumpF) || turnsBack(towardRes, lastJumpRes));
    const bool fast = switchPace.switched(systemInfo->controlPeriodInt) &&
                      (flipped || pacedMovedSinceClock > kPacedMove);
    lastSwitchJumped = jumped;
    lastJumpF = jumped && std::fabs(towardF) > kPacedMove ? towardF : 0.0f;
    lastJumpRes = jumped && std::fabs(towardRes) > kPacedMove ? towardRes : 0.0f;
    switchedCutoff = cutoffParam;
    switchedResonance = resonanceParam;
    // The groups the keep formed `high` in again, with the new damping.
    bool kept[4] = {false, false, false, false};
    if (fast) {
        for (int g = 0; g < 4; ++g) {
            // Moved faster than a player by a switch that is no jump itself (a jump among such
            // moves is kept whatever its stages hold): a group whose stages follow their input
            // switches as the law does, for the band a tone drives in them is the input's own
            // (kept, a random walk of f over a tone at 22.05 kHz on 1-frame calls rang at up to
            // 2.4 times the law).
            if (!jumped && followsItsInput(groups[g], counts[g], oldQ[g]))
                continue;
            kept[g] = true;
            const double toward = from[g]->toward;
            for (int k = 0; k < counts[g]; ++k)
                keepDrivenStage(*groups[g][k], from[g]->form, to[g]->form, oldQ[g], newQ[g], toward);
        }
    } else {
        // Each group of stages spends its own credit; the channels of a group spend what the
        // most asking one asks.
        // `high`, formed with the damping before, runs the new f with it for the switch's
        // first frame, as the law plays it. Where that frame's pair flips and grows the band
        // (new f times old damping of 2 or more: a jump out of a low f, a stop, or a damping
        // the clock completes) and its `high` stands further from the input than one formed
        // with the new damping, it would kick the states up to twice their size, a kick the
        // credit let through switch after switch: the switch runs the new pair from its
        // first frame instead. A stage that follows its input (followsItsInput: a tone or DC
        // well below its frequency) holds a small `high`, the input's own, and plays its first
        // frame as the law does: the new damping formed into it would throw the
        // stage off the input (a player's sine of f across the point where the law's f
        // jumps, over a low tone at full resonance, rang at up to three times the law so, and
        // f and resonance jumped together from 0.2 to 0.9 at the clock over a 55 Hz tone at
        // 44.1 kHz 1.23 to 1.38 times). A run of such pairs on credit, under way before, goes
        // on as it ran.
        float formedQ[4];
        // Whether the second low-pass, band-pass and high-pass stages switch between the same
        // pairs, as they do once a clock has completed the reading.
        const bool upperShare = oldF[2] == oldF[1] && oldF[3] == oldF[1] && oldQ[2] == oldQ[1] &&
                                oldQ[3] == oldQ[1] && newF[2] == newF[1] && newF[3] == newF[1] &&
                                newQ[2] == newQ[1] && newQ[3] == newQ[1];
        for (int g = 0; g < 4; ++g) {
            formedQ[g] = oldQ[g];
            if (!(newQ[g] != oldQ[g] && (double)newF[g] * oldQ[g] >= 2.0 && qlStagePairStable(oldF[g], oldQ[g])))
                continue;
            // The group's channels are formed alike: by the most either `high` holds.
            double heldBefore = 0.0, heldAfter = 0.0;
            for (int k = 0; k < counts[g]; ++k) {
                const ClassicSvfStage& st = *groups[g][k];
                const double input = (double)st.high + ((double)st.band * oldQ[g] + (double)st.low);
                heldBefore = std::fmax(heldBefore, std::fabs((double)st.high));
                heldAfter = std::fmax(heldAfter, std::fabs(input - ((double)st.band * newQ[g] + (double)st.low)));
            }
            if (heldAfter < heldBefore && !followsItsInput(groups[g], counts[g], oldQ[g])) {
                for (int k = 0; k < counts[g]; ++k) {
                    ClassicSvfStage& st = *groups[g][k];
                    const double input = (double)st.high + ((double)st.band * oldQ[g] + (double)st.low);
                    st.high = (float)(input - ((double)st.band * newQ[g] + (double)st.low));
                }
                formedQ[g] = newQ[g];
            }
        }
        // While a decay is not worked out, its bounds answer where the readings pass with
        // room to spare.
        const auto lowOf = [](const PairForm& p) { return p.decayKnown ? p.decay : p.least; };
        const auto highOf = [](const PairForm& p) { return p.decayKnown ? p.decay : p.most; };
        // Those three groups, their credits at the cap, are read at once: each two channels
        // of the ten read as their group's reading would (the first of the group's two
        // readings below, which this answers).
        constexpr double kCap = qlswitch::kClassicMostSwitchCredit;
        bool read[4] = {false, false, false, false};
        bool passed[4] = {false, false, false, false};
        if (upperShare && formedQ[2] == formedQ[1] && formedQ[3] == formedQ[1] && switchCredit[1] == kCap &&
            switchCredit[2] == kCap && switchCredit[3] == kCap &&
            lowOf(*to[2]) == lowOf(*to[1]) && highOf(*to[2]) == highOf(*to[1]) && lowOf(*to[3]) == lowOf(*to[1]) &&
            highOf(*to[3]) == highOf(*to[1])) {
            const PairForm& target = *to[1];
            ClassicSvfStage* const upper[10] = {&lowStageL2,  &lowStageR2,  &bandStageL1, &bandStageL2, &bandStageR1,
                                                &bandStageR2, &highStageL1, &highStageL2, &highStageR1, &highStageR2};
            const unsigned misses = earningsMisses(upper, 10, formedQ[1], newF[1], from[1]->form, target.form,
                                                   lowOf(target), highOf(target), frames, from[1]->toward, true);
            read[1] = read[2] = read[3] = true;
            passed[1] = (misses & 1u) == 0;
            passed[2] = (misses & 6u) == 0;
            passed[3] = (misses & 24u) == 0;
        }
        for (int g = 0; g < 4; ++g) {
            if (passed[g])
                continue;
            ClassicSvfStage* const* const group = groups[g];
            const int count = counts[g];
            // The comparison reads the states after the new pair's first frame, which takes
            // out at least `first`: that much more is asked of the credit, and the frame
            // earns its share of it as any other.
            PairForm& target = *to[g];
            const QLStageEnergyForm& after = target.form;
            const QLStageEnergyForm& before = from[g]->form;
            const double toward = from[g]->toward;
            if (switchCredit[g] == kCap) {
                const double low = lowOf(target), high = highOf(target);
                if (!read[g] && withinEarnings(group, count, formedQ[g], newF[g], before, after, low, high, frames, toward))
                    continue;
                if (low != high && withinEarnings(group, count, formedQ[g], newF[g], before, after, decayOf(target),
                                                  decayOf(target), frames, toward))
                    continue;
            }
            const double first = decayOf(target);
            const double e = switchCredit[g] - first;
            const double allowed = std::exp(e < 700.0 ? e : 700.0);
            const double asked = limitDrivenGroup(group, count, formedQ[g], newF[g], before, after, allowed, toward);
            if (asked > 0.0)
                switchCredit[g] = std::fmax(0.0, switchCredit[g] - std::fmax(0.0, std::log(std::fmin(asked, allowed)) + first));
        }
    }
    // The groups' decays wait until a credit below its cap asks for them (settleDecays).
    decaysPending = true;
    ranSlot ^= 1;
    ClassicSvfStage* const secondLows[2] = {&lowStageL2, &lowStageR2};
    ClassicSvfStage* const bands[4] = {&bandStageL1, &bandStageL2, &bandStageR1, &bandStageR2};
    if (unsettledRun && settles) {
        // The end of an unsettled run: what the new pair reads over what the last settling
        // pair read is paid from the credit; beyond it, the stages are scaled down.
        const PairForm& settled = pairForm(settledF, settledQ);
        const QLStageEnergyForm ref = settled.form, lowForm = to[1]->form, bandForm = to[2]->form;
        const double toward = settled.toward;
        // The growth the run has paid for already is part of what it may read more.
        const double allowed = std::exp((settleCredit > 0.0 ? settleCredit : 0.0) + unsettledPaid);
        double spent = 1.0;
        // A kept switch has formed high with the new dampings already.
        const float lqWas = kept[1] ? lq : ranLowpassDamping, bqWas = kept[2] ? bq : ranBandpassDamping;
        for (ClassicSvfStage* s : secondLows)
            spent = std::fmax(spent, limitDrivenStage(*s, lqWas, f, ref, lowForm, allowed, toward));
        for (ClassicSvfStage* s : bands)
            spent = std::fmax(spent, limitDrivenStage(*s, bqWas, f, ref, bandForm, allowed, toward));
        settleCredit -= std::fmax(0.0, std::log(std::fmin(spent, allowed)) - unsettledPaid);
        unsettledPaid = 0.0;
        unsettledRun = false;
    }
    if (settles) {
        settledF = f;
        settledQ = lq > bq ? bq : lq;
        // 0 exactly where either decay is; its value waits with the groups' (settleDecays).
        settledDecay = qlStageShareDecays(to[1]->share) && qlStageShareDecays(to[2]->share)
                           ? std::fmin(to[1]->share, to[2]->share) : 0.0;
    } else {
        settledDecay = 0.0;
    }
    ranFrequency = f;
    ranLowpassDamping = lq;
    ranBandpassDamping = bq;
    ranHighpassFrequency = hf;
    ranHighpassDamping = hq;
}

#if !defined(__SSE2__)
namespace {

// x - x is 0 for a finite x and not a number otherwise.
inline float nonFinite(float x) { return x - x; }

// Whether a stage ticked since its states were last set is finite: its band and low
// outputs are finite exactly when the states they carry into (the output plus 1e-18) are.
inline float stageNonFinite(const QLVYRClassic::ClassicSvfStage& s)
{
    return nonFinite(s.band) + nonFinite(s.low) + nonFinite(s.high);
}

}  // namespace
#endif

#if defined(__SSE2__)
namespace {

// Four stages, one to a lane: each field of theirs as a vector.
struct StageLanes {
    __m128 bandOut, band, lowOut, low, high;
};

// The stages' first four fields (bandOut, band, lowOut, low) are read and written four at a
// time and turned round, the high one by one.
inline float* fields(QLChamberlinStage& s) { return &s.bandOut; }
inline const float* fields(const QLChamberlinStage& s) { return &s.bandOut; }
static_assert(offsetof(QLChamberlinStage, low) == 3 * sizeof(float), "the first four fields lie side by side");

inline StageLanes loadLanes(const QLChamberlinStage& a, const QLChamberlinStage& b, const QLChamberlinStage& c,
                            const QLChamberlinStage& d)
{
    __m128 r0 = _mm_loadu_ps(fields(a)), r1 = _mm_loadu_ps(fields(b)), r2 = _mm_loadu_ps(fields(c));
    __m128 r3 = _mm_loadu_ps(fields(d));
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return {r0, r1, r2, r3, _mm_setr_ps(a.high, b.high, c.high, d.high)};
}

inline void storeLanes(const StageLanes& v, QLChamberlinStage& a, QLChamberlinStage& b, QLChamberlinStage& c,
                       QLChamberlinStage& d)
{
    __m128 r0 = v.bandOut, r1 = v.band, r2 = v.lowOut, r3 = v.low;
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(fields(a), r0);
    _mm_storeu_ps(fields(b), r1);
    _mm_storeu_ps(fields(c), r2);
    _mm_storeu_ps(fields(d), r3);
    float high[4];
    _mm_storeu_ps(high, v.high);
    a.high = high[0], b.high = high[1], c.high = high[2], d.high = high[3];
}

// One sample of QLChamberlinStage::tick in every lane, up to the damping term t (band * q
// + low) that high takes off its input.
inline __m128 tickLanes(StageLanes& s, __m128 f, __m128 q, __m128 tiny)
{
    s.bandOut = _mm_add_ps(_mm_mul_ps(s.high, f), s.band);
    s.band = _mm_add_ps(s.bandOut, tiny);
    s.lowOut = _mm_add_ps(_mm_mul_ps(s.band, f), s.low);
    s.low = _mm_add_ps(s.lowOut, tiny);
    return _mm_add_ps(_mm_mul_ps(s.band, q), s.low);
}

// A selector over two channels at once, the left in lane 0 and the right in lane 1.
inline __m128 selectLanes(const __m128* s, const SelectAt& at)
{
    const __m128 a = s[at.i0];
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(s[at.i1], a), _mm_set1_ps(at.fraction)));
}

}  // namespace

// The frames of a call, four stages a lane apart: the first low-pass and band-pass stages of
// both channels (l1, r1 low-pass, l1, r1 band-pass), their second ones, and the four
// high-pass stages (l1, r1, then l2, r2, whose input is the first ones' high of the same
// sample: their high is formed once that is). Every lane runs the very operations of
// QLChamberlinStage::tick and the selectors of the plain loop, so the output and the states
// keep their bits.
void QLVYRClassic::runLanes(float* left, float* right, int frames)
{
    const float f = frequencyCoeff;
    const float f1 = f < kFirstLowPassMaxF ? f : kFirstLowPassMaxF;
    const float lq = lowpassDamping, bq = bandpassDamping, hf = highpassFrequency, hq = highpassDamping;
    const __m128 tiny = _mm_set1_ps(1e-18f);
    const __m128 firstF = _mm_setr_ps(f1, f1, f, f), firstQ = _mm_setr_ps(0.45f, 0.45f, bq, bq);
    const __m128 secondF = _mm_set1_ps(f), secondQ = _mm_setr_ps(lq, lq, bq, bq);
    const __m128 highF = _mm_set1_ps(hf), highQ = _mm_set1_ps(hq);
    StageLanes first = loadLanes(lowStageL1, lowStageR1, bandStageL1, bandStageR1);
    StageLanes second = loadLanes(lowStageL2, lowStageR2, bandStageL2, bandStageR2);
    StageLanes high = loadLanes(highStageL1, highStageR1, highStageL2, highStageR2);
    float m = mix, tp = typePosition;
    __m128 wet = _mm_setr_ps(wetSelectorL.output, wetSelectorR.output, 0.0f, 0.0f);
    __m128 out = _mm_setr_ps(outSelectorL.output, outSelectorR.output, 0.0f, 0.0f);
    // The input's last sample, read before its frame is written.
    float lastL = left[frames - 1], lastR = right[frames - 1];
    // The ramps move for what is left of the control period, then hold.
    const int ramped = frames < rampFramesLeft ? frames : (rampFramesLeft > 0 ? rampFramesLeft : 0);
    rampFramesLeft -= ramped;
    __m128 responses[4], mixes[3];
    const auto frame = [&](int n, const SelectAt& type, const SelectAt& share) __attribute__((always_inline)) {
        const __m128 x2 = _mm_unpacklo_ps(_mm_load_ss(left + n), _mm_load_ss(right + n));
        const __m128 x = _mm_movelh_ps(x2, x2);
        first.high = _mm_sub_ps(x, tickLanes(first, firstF, firstQ, tiny));
        // The second stages take the first low-pass stages' low and band-pass stages' band.
        const __m128 into = _mm_shuffle_ps(first.lowOut, first.bandOut, _MM_SHUFFLE(3, 2, 1, 0));
        second.high = _mm_sub_ps(into, tickLanes(second, secondF, secondQ, tiny));
        const __m128 t = tickLanes(high, highF, highQ, tiny);
        const __m128 firstHigh = _mm_sub_ps(x, t);
        high.high = _mm_sub_ps(_mm_movelh_ps(x, firstHigh), t);
        responses[0] = second.lowOut;
        responses[1] = _mm_movehl_ps(second.bandOut, second.bandOut);
        responses[2] = responses[3] = _mm_movehl_ps(high.high, high.high);
        wet = selectLanes(responses, type);
        mixes[0] = x;
        mixes[1] = mixes[2] = wet;
        out = selectLanes(mixes, share);
        _mm_store_ss(left + n, out);
        _mm_store_ss(right + n, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
    };
    // The ramps' stretch: the positions move every frame. A step of 0 (as a ramp that has
    // arrived takes) moves its position once at most (a zero's sign), after which every
    // frame reads the same places, found once.
    if (ramped > 0) {
        if (mixStep == 0.0f && typeStep == 0.0f) {
            m += mixStep;
            tp += typeStep;
            const SelectAt type = selectAt(tp, 2.0f), share = selectAt(m, 1.0f);
            for (int n = 0; n < ramped; ++n)
                frame(n, type, share);
        } else if (mixStep == 0.0f) {
            m += mixStep;
            const SelectAt share = selectAt(m, 1.0f);
            for (int n = 0; n < ramped; ++n) {
                tp += typeStep;
                frame(n, selectAt(tp, 2.0f), share);
            }
        } else if (typeStep == 0.0f) {
            tp += typeStep;
            const SelectAt type = selectAt(tp, 2.0f);
            for (int n = 0; n < ramped; ++n) {
                m += mixStep;
                frame(n, type, selectAt(m, 1.0f));
            }
        } else {
            for (int n = 0; n < ramped; ++n) {
                m += mixStep;
                tp += typeStep;
                frame(n, selectAt(tp, 2.0f), selectAt(m, 1.0f));
            }
        }
    }
    // The rest holds the positions: a step of 0 leaves them where they are (one added 0
    // turns a zero's sign as many do), so the selectors read the same places every frame.
    if (ramped < frames) {
        m += 0.0f;
        tp += 0.0f;
        const SelectAt type = selectAt(tp, 2.0f), share = selectAt(m, 1.0f);
        for (int n = ramped; n < frames; ++n)
            frame(n, type, share);
    }
    mix = m;
    typePosition = tp;
    float wets[4], outs[4];
    _mm_storeu_ps(wets, wet);
    _mm_storeu_ps(outs, out);
    float wetL = wets[0], wetR = wets[1], outL = outs[0], outR = outs[1];
    // x - x is a zero for a finite x and not a number otherwise: the stages' band, low and high and
    // the response selectors at once.
    __m128 any = _mm_or_ps(_mm_or_ps(_mm_sub_ps(first.band, first.band), _mm_sub_ps(first.low, first.low)),
                           _mm_sub_ps(first.high, first.high));
    any = _mm_or_ps(any, _mm_or_ps(_mm_or_ps(_mm_sub_ps(second.band, second.band), _mm_sub_ps(second.low, second.low)),
                                   _mm_sub_ps(second.high, second.high)));
    any = _mm_or_ps(any, _mm_or_ps(_mm_or_ps(_mm_sub_ps(high.band, high.band), _mm_sub_ps(high.low, high.low)),
                                   _mm_sub_ps(high.high, high.high)));
    const __m128 wets2 = _mm_movelh_ps(wet, wet);
    any = _mm_or_ps(any, _mm_sub_ps(wets2, wets2));
    const bool finite = qlGatheredZero(any);
    storeLanes(first, lowStageL1, lowStageR1, bandStageL1, bandStageR1);
    storeLanes(second, lowStageL2, lowStageR2, bandStageL2, bandStageR2);
    storeLanes(high, highStageL1, highStageR1, highStageL2, highStageR2);
    endBlock(left, right, frames, finite, wetL, wetR, outL, outR, lastL, lastR);
}
#endif

// The end of a call, its stages stored: a sample that is not finite from a state that
// overflowed starts the stages again from silence (`finite` says whether the stages and the
// response selectors are); the output keeps only its finite samples.
void QLVYRClassic::endBlock(float* left, float* right, int frames, bool finite, float wetL, float wetR, float outL,
                            float outR, float lastL, float lastR)
{
    if (!qlEffectHandOut(left, right, frames) || !finite) {
        for (ClassicSvfStage* s : {&lowStageL1, &lowStageL2, &lowStageR1, &lowStageR2, &bandStageL1, &bandStageL2,
                                   &bandStageR1, &bandStageR2, &highStageL1, &highStageL2, &highStageR1, &highStageR2})
            *s = ClassicSvfStage();
        wetL = wetR = outL = outR = lastL = lastR = 0.0f;
    }
    inputL = lastL;
    inputR = lastR;
    wetSelectorL.output = wetL;
    wetSelectorR.output = wetR;
    outSelectorL.output = outL;
    outSelectorR.output = outR;
}

// The guards of a call: the switch of the coefficients set since the last call, and what
// the call's frames earn.
inline __attribute__((always_inline)) void QLVYRClassic::guardSwitches(int frames)
{
    const bool changed = frequencyCoeff != ranFrequency || lowpassDamping != ranLowpassDamping ||
                         bandpassDamping != ranBandpassDamping || highpassFrequency != ranHighpassFrequency ||
                         highpassDamping != ranHighpassDamping;
    if (changed || settledDecay == 0.0)
        switchStages(frames, changed);
    switchPace.ran(frames);
    movedSinceSwitch = 0.0f;
    // The credit an unsettled pair may run on grows with what a settling pair's decay takes
    // out. The decays are never negative, so a credit at its cap stays there.
    if (settleCredit != qlswitch::kClassicMostCredit) {
        settleDecays();
        settleCredit += qlswitch::kClassicCreditShare * settledDecay * (double)frames;
        if (settleCredit > qlswitch::kClassicMostCredit)
            settleCredit = qlswitch::kClassicMostCredit;
    }
    // What each group's decay earns for the switches to come.
    constexpr double kMostSwitchCredit = qlswitch::kClassicMostSwitchCredit;
    constexpr double kEarnedShare = qlswitch::kClassicEarnedShare;
    if (!(switchCredit[0] == kMostSwitchCredit && switchCredit[1] == kMostSwitchCredit &&
          switchCredit[2] == kMostSwitchCredit && switchCredit[3] == kMostSwitchCredit)) {
        settleDecays();
        for (int g = 0; g < 4; ++g)
            switchCredit[g] =
                std::fmin(kMostSwitchCredit, switchCredit[g] + kEarnedShare * groupDecay[g] * (double)frames);
    }
}

void QLVYRClassic::blockprocess(float* left, float* right, int frames)
{
    if (frames < 1)
        return;
    // A sample that is no number (or an infinity) is taken as silence before any stage
    // sees it, so the filter rings on as it would have after a silent sample.
    qlEffectTakeInput(left, right, frames);
    if (!guards.playLaw)
        guardSwitches(frames);
#if defined(__SSE2__)
    runLanes(left, right, frames);
#else
    const float f = frequencyCoeff;
    const float f1 = f < kFirstLowPassMaxF ? f : kFirstLowPassMaxF;
    const float lq = lowpassDamping, bq = bandpassDamping, hf = highpassFrequency, hq = highpassDamping;
    float m = mix, tp = typePosition;
    ClassicSvfStage l1 = lowStageL1, l2 = lowStageL2, l3 = lowStageR1, l4 = lowStageR2;
    ClassicSvfStage b1 = bandStageL1, b2 = bandStageL2, b3 = bandStageR1, b4 = bandStageR2;
    ClassicSvfStage h1 = highStageL1, h2 = highStageL2, h3 = highStageR1, h4 = highStageR2;
    float wetL = wetSelectorL.output, wetR = wetSelectorR.output;
    float outL = outSelectorL.output, outR = outSelectorR.output;
    float lastL = inputL, lastR = inputR;
    // The ramps move for what is left of the control period, then hold.
    const int ramped = frames < rampFramesLeft ? frames : (rampFramesLeft > 0 ? rampFramesLeft : 0);
    rampFramesLeft -= ramped;
    const auto run = [&](int from, int end, float ms, float ts) __attribute__((always_inline)) {
        for (int n = from; n < end; ++n) {
            const float xL = left[n];
            const float xR = right[n];
            m += ms;
            tp += ts;
            classicTick(l1, xL, f1, 0.45f);
            classicTick(l2, l1.lowOut, f, lq);
            classicTick(l3, xR, f1, 0.45f);
            classicTick(l4, l3.lowOut, f, lq);
            classicTick(b1, xL, f, bq);
            classicTick(b2, b1.bandOut, f, bq);
            classicTick(b3, xR, f, bq);
            classicTick(b4, b3.bandOut, f, bq);
            classicTick(h1, xL, hf, hq);
            classicTick(h2, h1.high, hf, hq);
            classicTick(h3, xR, hf, hq);
            classicTick(h4, h3.high, hf, hq);
            // The selectors' sources, as wired in the constructor.
            const float respL[4] = {l2.lowOut, b2.bandOut, h2.high, h2.high};
            const float respR[4] = {l4.lowOut, b4.bandOut, h4.high, h4.high};
            wetL = select(respL, tp, 2.0f);
            const float mixL[3] = {xL, wetL, wetL};
            outL = select(mixL, m, 1.0f);
            wetR = select(respR, tp, 2.0f);
            const float mixR[3] = {xR, wetR, wetR};
            outR = select(mixR, m, 1.0f);
            lastL = xL;
            lastR = xR;
            left[n] = outL;
            right[n] = outR;
        }
    };
    // The frames run in two stretches, the second with steps of 0 (one where the whole call
    // lies within the ramps).
    run(0, ramped, mixStep, typeStep);
    if (ramped < frames)
        run(ramped, frames, 0.0f, 0.0f);
    mix = m;
    typePosition = tp;
    // A sample that is not finite from a state that overflowed starts the stages again from
    // silence; the output keeps only its finite samples.
    // Every stage (each ran at least one frame) and response selector at once: one sum of
    // terms that are 0 when finite.
    const float unfinished = ((nonFinite(wetL) + nonFinite(wetR)) +
                              ((stageNonFinite(l1) + stageNonFinite(l2)) + (stageNonFinite(l3) + stageNonFinite(l4)))) +
                             (((stageNonFinite(b1) + stageNonFinite(b2)) + (stageNonFinite(b3) + stageNonFinite(b4))) +
                              ((stageNonFinite(h1) + stageNonFinite(h2)) + (stageNonFinite(h3) + stageNonFinite(h4))));
    lowStageL1 = l1, lowStageL2 = l2, lowStageR1 = l3, lowStageR2 = l4;
    bandStageL1 = b1, bandStageL2 = b2, bandStageR1 = b3, bandStageR2 = b4;
    highStageL1 = h1, highStageL2 = h2, highStageR1 = h3, highStageR2 = h4;
    endBlock(left, right, frames, unfinished == 0.0f, wetL, wetR, outL, outR, lastL, lastR);
#endif
}
