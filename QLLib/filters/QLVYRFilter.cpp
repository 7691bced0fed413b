#include "QLLib/filters/QLVYRFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "QLLib/filters/QLFilterLanes.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

// Added to every band and low state and to every sample written into a comb line, so
// that silence never decays into subnormal numbers.
constexpr float kGuard = 1e-18f;

inline float truncToward0(float x) { return (float)(int)x; }

// Limits a parameter value to 0..1; NaN counts as 0.
inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// One control tick of a 24 ms glide: a new target restarts the count from the value
// reached; the last tick snaps to the target. True when the value moved.
bool glideToward(float& value, float& step, float& target, float& ticksLeft, float newTarget, float ticks)
{
    if (newTarget != target) {
        target = newTarget;
        ticksLeft = ticks;
        step = -(newTarget - value) / ticksLeft;
    }
    if (value == target)
        return false;
    ticksLeft -= 1.0f;
    value -= step;
    if (ticksLeft <= 0.0f) {
        value = target;
        step = 0.0f;
    }
    return true;
}

// Half a period of the comb's tuning (at least 45 Hz), in samples.
void setCombTarget(QLVYRFilter::CombLine& c, float hz, float samplesPerMs)
{
    c.combFrequency = hz >= 45.0f ? hz : 45.0f;
    c.combHalfPeriodMs = 500.0f / c.combFrequency;
    c.combDelayTarget = c.combHalfPeriodMs * samplesPerMs;
}

using Lookup = QLVYRFilter::CoeffLookup;
using Stage = QLVYRFilter::SvfStage;

// A stage that takes the column half of its partner (same tuning, its own row).
void shareColumn(Stage& s, const Stage& partner, const FilterTableEntry* freq, const FilterTableEntry* damp)
{
    s.lookup.columnIndex = partner.lookup.columnIndex;
    s.lookup.columnWeight = partner.lookup.columnWeight;
    s.lookup.columnWeightComplement = partner.lookup.columnWeightComplement;
    s.lookup.readTop(freq, damp);
    s.lookup.completeDamping(damp);
}

// A stage that takes the row half of its partner (same resonance, its own tuning).
void shareRow(Stage& s, const Stage& partner, const FilterTableEntry* freq, const FilterTableEntry* damp)
{
    s.lookup.rowOffset = partner.lookup.rowOffset;
    s.lookup.rowWeight = partner.lookup.rowWeight;
    s.lookup.rowWeightComplement = partner.lookup.rowWeightComplement;
    s.lookup.readTop(freq, damp);
    s.lookup.completeDamping(damp);
}

// ---- per-sample networks ----------------------------------------------------------
//
// Each network works on lanes: the stereo channels of a stage side by side, and where
// a network runs stages in parallel, those stages in the other two lanes. Its call takes
// the input {left, right, -, -} and the gained input, and leaves its output in lanes 0
// and 1 of `o` (a network that is missing leaves `o` as it was).

using Channel = QLVYRFilter::SvfChannel;

enum class Tap { High, Band, Low };

template <Tap T>
inline QLLanes tap(const QLChamberlinLanes& s)
{
    return T == Tap::High ? s.high : (T == Tap::Band ? s.bandOut : s.lowOut);
}

// One switch of a stage channel that last ran run.f and run.q to the pair (f, q) it runs
// next, for a block of `frames` frames. Its high was formed with the old q, so the first
// sample runs the new f on the old damping: the switch is read across that sample, as what
// the new pair reads in the states it leaves over what the old pair reads in them now. That
// sample's own decay is in the reading, so the switch is charged the part of the new pair's
// decay a frame does not earn, as if it had run. What the channel has earned pays the rise
// (a fall gives back what it took); beyond that, band and low are scaled down (high with
// them, around the same input), and otherwise nothing changes, bit for bit. The block's
// other frames then earn their share of the new pair's decay.
struct SwitchForms {
    float newF = -1.0f, newQ = -1.0f;
    QLStageQuadratic after;  // read only once its pair is set
    double decay = 0.0;
};

// The new pair's form and decay, from the filter's cache of the pairs switched to of late
// (moves to and fro switch between a few pairs again and again), worked out where missing.
void formOf(QLVYRFilter::PairForms& cache, float f, float q, SwitchForms& forms)
{
    for (const QLVYRFilter::PairForm& p : cache.pairs)
        if (p.f == f && p.q == q) {
            forms.after = p.form;
            forms.decay = p.decay;
            forms.newF = f, forms.newQ = q;
            return;
        }
    const QLStageEnergyForm after(f, q);
    forms.after = after;
    forms.decay = qlStageDecayOfShare(qlStageDecayShare(after, f, q));
    forms.newF = f, forms.newQ = q;
    QLVYRFilter::PairForm& slot = cache.pairs[cache.next];
    cache.next = (cache.next + 1) % QLVYRFilter::PairForms::kPairs;
    slot.f = f, slot.q = q, slot.form = forms.after, slot.decay = forms.decay;
}

__attribute__((noinline)) void switchOrEarn(QLChamberlinStage& ch, QLVYRFilter::ChannelRun& run, float f, float q,
                                            int frames, SwitchForms& forms, QLVYRFilter::PairForms& cache)
{
    if (f != run.f || q != run.q) {
        if (forms.newF != f || forms.newQ != q)
            formOf(cache, f, q, forms);
        if (!run.formed) {
            run.form = QLStageEnergyForm(run.f, run.q);
            run.formed = true;
        }
        if (run.form.stable && forms.after.stable) {
            const double formedQ = run.q;
            const double held = (double)ch.band * formedQ + (double)ch.low;
            const double band1 = (double)ch.band - (double)f * held, low1 = (double)ch.low + (double)f * band1;
            const double was = run.form(ch.band, ch.low), is = forms.after(band1, low1);
            if (was > 0.0 && is > 0.0) {
                const double unearned = (1.0 - qlswitch::kMultiTypeGiveBack) * forms.decay;
                const double rise = std::log(is / was) + unearned;
                if (rise <= run.credit) {
                    run.credit = std::fmin(qlswitch::kMultiTypeMostCredit, run.credit - rise);
                } else {
                    // Down to what the credit pays, the unearned share of the frame included.
                    const double scale = std::sqrt(was * std::exp(run.credit - unearned) / is);
                    run.credit = 0.0;
                    const double input = (double)ch.high + held;
                    ch.band = (float)(ch.band * scale);
                    ch.low = (float)(ch.low * scale);
                    ch.bandOut = ch.band;
                    ch.lowOut = ch.low;
                    ch.high = (float)(input - ((double)ch.band * formedQ + (double)ch.low));
                }
            }
        }
        run.form = forms.after;
        run.f = f;
        run.q = q;
        run.decay = forms.decay;
        --frames;
    }
    if (run.credit < qlswitch::kMultiTypeMostCredit)
        run.credit = std::fmin(qlswitch::kMultiTypeMostCredit,
                               run.credit + qlswitch::kMultiTypeGiveBack * run.decay * (double)frames);
}

// What the switch guard of one block needs: its frames, whether it runs (a block whose pairs
// cannot have changed since the last, after one that left every channel's account full, has
// nothing to read), and whether a channel it read still earns.
struct SwitchGuard {
    int frames;
    bool on;
    QLVYRFilter::PairForms& cache;
    bool earning = false;
};

// The steady case inline: the same pair, nothing left to earn.
inline void keepSwitch(QLChamberlinStage& ch, QLVYRFilter::ChannelRun& run, float f, float q, SwitchGuard& g,
                       SwitchForms& forms)
{
    if (f != run.f || q != run.q || run.credit < qlswitch::kMultiTypeMostCredit)
        switchOrEarn(ch, run, f, q, g.frames, forms, g.cache);
    g.earning = g.earning || run.credit < qlswitch::kMultiTypeMostCredit;
}

// Up to four stage channels in lanes, each with its stage's f and q (or lane 2 with the f
// handed in), for one block of `frames` frames; a switch of any is kept (keepSwitch) before
// the lanes load. Idle lanes run on `idle`, a scratch pair of the caller's silent at the start of
// the block, with an f and q of 0 (a caller that fills every lane passes none).
struct IdleChannels {
    QLChamberlinStage left, right;
};

struct StageLanes {
    QLChamberlinStage* channels[4];
    QLLanes f, q;
    QLChamberlinLanes s;
    __attribute__((always_inline)) StageLanes(Stage* a, Stage* b, Stage* c, Stage* d, bool mono,
                                              IdleChannels* idle, SwitchGuard& guard, const float* f2 = nullptr)
    {
        Stage* st[4] = {a, b, c, d};
        SwitchForms forms;
        for (int k = 0; k < 4; ++k) {
            // Stereo: a stage's left and right channels take two lanes (a, a, c, c).
            Stage* lane = mono ? st[k] : st[k & 2];
            const bool second = !mono && (k & 1);
            if (!lane) {
                channels[k] = second ? &idle->right : &idle->left;
                f[k] = k == 2 && f2 ? *f2 : 0.0f;
                q[k] = 0.0f;
                continue;
            }
            channels[k] = second ? &lane->right : &lane->left;
            f[k] = k == 2 && f2 ? *f2 : lane->lookup.frequencyCoeff;
            q[k] = lane->lookup.dampingCoeff;
            if (guard.on)
                keepSwitch(*channels[k], second ? lane->rightRun : lane->leftRun, f[k], q[k], guard, forms);
        }
        s.load(channels);
    }
    void store() const { s.store(channels); }
    // Whether every lane of every state is finite (x - x is 0 only for a finite x).
    bool finite() const
    {
        const QLLanes z = (s.bandOut - s.bandOut) + (s.band - s.band) + (s.lowOut - s.lowOut) + (s.low - s.low) +
                          (s.high - s.high);
        return z[0] + z[1] + z[2] + z[3] == 0.0f;
    }
    void clear() { s = QLChamberlinLanes(); }
};

template <class T>
struct Held {
    T& ref;
    T v;
    explicit Held(T& r) : ref(r), v(r) {}
    void store() { ref = v; }
};

// The held samples of a hold record: whether they are finite, and silence in their place
// (the phase runs on).
inline bool heldFinite(const QLVYRFilter::SampleHold& h) { return (h.heldL - h.heldL) + (h.heldR - h.heldR) == 0.0f; }
inline void clearHeld(QLVYRFilter::SampleHold& h) { h.heldL = h.heldR = 0.0f; }

inline void advanceHold(QLVYRFilter::SampleHold& h)
{
    h.holdPhase += h.holdRate;
    if (h.holdPhase >= 16.0f)
        h.holdPhase = 0.0f;
    h.holdStep = truncToward0(h.holdPhase);
}

// Repeats the output it was given (a network that is missing or out of range).
struct KeepNet {
    void operator()(QLLanes, QLLanes, QLLanes&) {}
    void store() {}
    bool finite() const { return true; }
    void clear() {}
};

template <Tap T, bool Gained>
struct OneStage {
    StageLanes a;
    void operator()(QLLanes x, QLLanes g, QLLanes& o)
    {
        a.s.tick(Gained ? g : x, a.f, a.q);
        o = tap<T>(a.s);
    }
    void store() { a.store(); }
    bool finite() const { return a.finite(); }
    void clear() { a.clear(); }
};

template <Tap T, bool Gained>
struct TwoStages {
    StageLanes a, b;
    void operator()(QLLanes x, QLLanes g, QLLanes& o)
    {
        a.s.tick(Gained ? g : x, a.f, a.q);
        b.s.tick(tap<T>(a.s), b.f, b.q);
        o = tap<T>(b.s);
    }
    void store()
    {
        a.store();
        b.store();
    }
    bool finite() const { return a.finite() && b.finite(); }
    void clear()
    {
        a.clear();
        b.clear();
    }
};

// Type 7: a high-pass above and a low-pass below the band, in parallel (lanes 0, 1 and
// 2, 3): the output is the high-pass's high plus the low-pass's low.
struct BandStop {
    StageLanes ab;
    void operator()(QLLanes x, QLLanes, QLLanes& o)
    {
        ab.s.tick(qlLowTwice(x), ab.f, ab.q);
        o = ab.s.high + qlSwapHalves(ab.s.lowOut);
    }
    void store() { ab.store(); }
    bool finite() const { return ab.finite(); }
    void clear() { ab.clear(); }
};

// Types 8 and 9: sample and hold, then one stage.
template <Tap T>
struct HoldStage {
    Held<QLVYRFilter::SampleHold> h;
    StageLanes a;
    void operator()(QLLanes x, QLLanes, QLLanes& o)
    {
        QLVYRFilter::SampleHold& s = h.v;
        advanceHold(s);
        if (s.holdStep != s.holdLastL) {
            s.holdLastL = s.holdStep;
            s.heldL = x[0];
        }
        if (s.holdStep != s.holdLastR) {
            s.holdLastR = s.holdStep;
            s.heldR = x[1];
        }
        a.s.tick(QLLanes{s.heldL, s.heldR, 0.0f, 0.0f}, a.f, a.q);
        o = tap<T>(a.s);
    }
    void store()
    {
        h.store();
        a.store();
    }
    bool finite() const { return heldFinite(h.v) && a.finite(); }
    void clear()
    {
        clearHeld(h.v);
        a.clear();
    }
};
// One stereo comb: negative feedback over an interpolated delay of half the tuning's
// period, a saturating write and a damping low-pass in the loop. The right channel's
// return is formed from the previous sample's read, so the right output lags by one.
struct CombRun {
    QLVYRFilter::CombLine* line;
    float* bufL;
    float* bufR;
    unsigned int len;
    unsigned int w;
    float d, g, t, n, p;
    float vL, vR, retL, retR, delL, delR;

    CombRun(QLVYRFilter::CombLine& c, QLDSPBuffer& L, QLDSPBuffer& R, const QLVYRFilter::CombDamping& damping,
            float feedback)
        : line(&c), bufL(L.data), bufR(R.data), len(c.combLength), w(c.combWriteIndex), d(c.combDelay),
          g(feedback), t(damping.combDampTan), n(damping.combDampNorm), p(damping.combDampPole),
          vL(c.dampStateL), vR(c.dampStateR), retL(c.combReturnL), retR(c.combReturnR), delL(c.delayedL),
          delR(c.delayedR)
    {
        // After a change to a lower rate the delay keeps the old rate's length until the
        // cutoff next moves: the read stays inside the line meanwhile.
        const float longest = len > 0 ? (float)(len - 1) : 0.0f;
        if (!(d > 0.0f))
            d = 0.0f;
        if (d > longest)
            d = longest;
    }
    bool ready() const { return bufL != nullptr && bufR != nullptr && len > 0; }

    // Inlined into the block loops so that the comb's state stays in registers.
    __attribute__((always_inline)) void operator()(float xL, float xR)
    {
        float v = n * (delR - p * vR);
        retR = t * (v + vR);
        vR = v;

        float sL = xL + g * retL;
        float sR = xR + g * retR;
        // The parabola turns back beyond |s| = 2 and would run away beyond 8.
        sL = std::min(std::max(sL, -8.0f), 8.0f);
        sR = std::min(std::max(sR, -8.0f), 8.0f);
        const float cL = sL * (1.0f - 0.25f * std::fabs(sL));
        const float cR = sR * (1.0f - 0.25f * std::fabs(sR));

        float r = (float)w - d;
        if (r <= -1.0f)
            r += (float)len;
        const int i = (int)r;  // 0 for r between -1 and 0: the read then extrapolates
        unsigned int j = (unsigned int)i + 1u;
        if (j >= len)
            j -= len;
        const float fr = r - (float)i;

        bufL[w] = cL + kGuard;
        delL = bufL[i] + (bufL[j] - bufL[i]) * fr;
        bufR[w] = cR + kGuard;
        delR = bufR[i] + (bufR[j] - bufR[i]) * fr;
        if (++w >= len)
            w = 0;

        v = n * (delL - p * vL);
        retL = t * (v + vL);
        vL = v;
    }
    void store()
    {
        line->combWriteIndex = w;
        line->dampStateL = vL;
        line->dampStateR = vR;
        line->combReturnL = retL;
        line->combReturnR = retR;
        line->delayedL = delL;
        line->delayedR = delR;
    }
    bool finite() const
    {
        return (vL - vL) + (vR - vR) + (retL - retL) + (retR - retR) + (delL - delL) + (delR - delR) == 0.0f;
    }
    // Silence in the loop and both lines (the write position runs on).
    void clear()
    {
        vL = vR = retL = retR = delL = delR = 0.0f;
        std::memset(bufL, 0, sizeof(float) * len);
        std::memset(bufR, 0, sizeof(float) * len);
    }
};


struct CombNet {
    CombRun c;
    void operator()(QLLanes x, QLLanes, QLLanes& o)
    {
        c(x[0], x[1]);
        o = QLLanes{c.retL, c.retR, 0.0f, 0.0f};
    }
    void store() { c.store(); }
    bool finite() const { return c.finite(); }
    void clear() { c.clear(); }
};

// Vowel variants 0, 2 and 4: a stage at each formant (lanes 0, 1 and 2, 3), summed.
template <Tap T>
struct VowelPair {
    StageLanes ab;
    void operator()(QLLanes x, QLLanes, QLLanes& o)
    {
        ab.s.tick(qlLowTwice(x), ab.f, ab.q);
        const QLLanes t = tap<T>(ab.s);
        o = t + qlSwapHalves(t);
    }
    void store() { ab.store(); }
    bool finite() const { return ab.finite(); }
    void clear() { ab.clear(); }
};

// Vowel variants 1, 3 and 5: a two-stage pair at each formant, the first stages in one
// set of lanes and the second stages in another.
template <Tap T>
struct VowelQuad {
    StageLanes ac, bd;
    void operator()(QLLanes x, QLLanes, QLLanes& o)
    {
        ac.s.tick(qlLowTwice(x), ac.f, ac.q);
        bd.s.tick(tap<T>(ac.s), bd.f, bd.q);
        const QLLanes t = tap<T>(bd.s);
        o = t + qlSwapHalves(t);
    }
    void store()
    {
        ac.store();
        bd.store();
    }
    bool finite() const { return ac.finite() && bd.finite(); }
    void clear()
    {
        ac.clear();
        bd.clear();
    }
};

// Vowel variant 7: high- and low-pass around each formant, all four in parallel; summed
// in the order high A, low A, high B, low B.
struct VowelBandStop {
    StageLanes ac, bd;
    void operator()(QLLanes x, QLLanes, QLLanes& o)
    {
        const QLLanes in = qlLowTwice(x);
        ac.s.tick(in, ac.f, ac.q);
        bd.s.tick(in, bd.f, bd.q);
        o = ac.s.high + bd.s.lowOut + qlSwapHalves(ac.s.high) + qlSwapHalves(bd.s.lowOut);
    }
    void store()
    {
        ac.store();
        bd.store();
    }
    bool finite() const { return ac.finite() && bd.finite(); }
    void clear()
    {
        ac.clear();
        bd.clear();
    }
};

// Vowel variants 8 and 9: per channel, the input held at the A rate feeds a mono stage
// at A; that held sample, held again at the B rate, feeds a mono stage at B. The right
// channel's B stage runs on the left one's f with its own copy of q. The four mono
// stages take one lane each: the left channel's first and second, then the right's.
template <Tap T>
struct VowelHold {
    Held<QLVYRFilter::SampleHold> h, h2L, h2R;
    StageLanes mono;
    VowelHold(QLVYRFilter::SampleHold& hold, QLVYRFilter::SampleHold& left2, QLVYRFilter::SampleHold& right2,
              Stage& a, Stage& b, Stage& c, Stage& d, SwitchGuard& guard)
        : h(hold), h2L(left2), h2R(right2), mono(&a, &b, &c, &d, true, nullptr, guard, &a.lookup.frequencyCoeff)
    {
    }
    void operator()(QLLanes x, QLLanes, QLLanes& o)
    {
        QLVYRFilter::SampleHold& s = h.v;
        QLVYRFilter::SampleHold& sl = h2L.v;
        QLVYRFilter::SampleHold& sr = h2R.v;
        advanceHold(s);
        if (s.holdStep != s.holdLastL) {
            s.holdLastL = s.holdStep;
            s.heldL = x[0];
        }
        advanceHold(sl);
        if (sl.holdStep != sl.holdLastL) {
            sl.holdLastL = sl.holdStep;
            sl.heldL = s.heldL;
        }
        if (s.holdStep != s.holdLastR) {
            s.holdLastR = s.holdStep;
            s.heldR = x[1];
        }
        advanceHold(sr);
        if (sr.holdStep != sr.holdLastR) {
            sr.holdLastR = sr.holdStep;
            sr.heldR = s.heldR;
        }
        mono.s.tick(QLLanes{sl.heldL, s.heldL, sr.heldR, s.heldR}, mono.f, mono.q);
        const QLLanes t = tap<T>(mono.s);
        o = qlEvenLanes(t + qlSwapPairs(t));
    }
    void store()
    {
        h.store();
        h2L.store();
        h2R.store();
        mono.store();
    }
    bool finite() const { return heldFinite(h.v) && heldFinite(h2L.v) && heldFinite(h2R.v) && mono.finite(); }
    void clear()
    {
        clearHeld(h.v);
        clearHeld(h2L.v);
        clearHeld(h2R.v);
        mono.clear();
    }
};

struct VowelCombs {
    CombRun c1, c2;
    void store()
    {
        c1.store();
        c2.store();
    }
    bool finite() const { return c1.finite() && c2.finite(); }
    void clear()
    {
        c1.clear();
        c2.clear();
    }
};

enum Kind { kNormal, kVowel, kNone };

constexpr int kChunk = 64;

// One chunk of a network's outputs (lanes 0 and 1 of `o`, kept between chunks), sample by
// sample; x is the input, g the gained input.
template <class Net>
void runChunk(Net& net, const float* l, const float* r, const float* gL, const float* gR, float* oL, float* oR,
              int n, QLLanes& o)
{
    for (int i = 0; i < n; ++i) {
        net(QLLanes{l[i], r[i], 0.0f, 0.0f}, QLLanes{gL[i], gR[i], 0.0f, 0.0f}, o);
        oL[i] = o[0];
        oR[i] = o[1];
    }
}

// Lanes 0, 1 of x with lanes 2, 3 of y; the even lanes of x then of y; the odd lanes.
#if defined(__clang__)
inline QLLanes leftRight(QLLanes x, QLLanes y) { return __builtin_shufflevector(x, y, 0, 1, 6, 7); }
inline QLLanes evenOfTwo(QLLanes x, QLLanes y) { return __builtin_shufflevector(x, y, 0, 2, 4, 6); }
inline QLLanes oddOfTwo(QLLanes x, QLLanes y) { return __builtin_shufflevector(x, y, 1, 3, 5, 7); }
#else
inline QLLanes leftRight(QLLanes x, QLLanes y) { return __builtin_shuffle(x, y, QLLaneInts{0, 1, 6, 7}); }
inline QLLanes evenOfTwo(QLLanes x, QLLanes y) { return __builtin_shuffle(x, y, QLLaneInts{0, 2, 4, 6}); }
inline QLLanes oddOfTwo(QLLanes x, QLLanes y) { return __builtin_shuffle(x, y, QLLaneInts{1, 3, 5, 7}); }
#endif

// Two adjacent floats at x, then two at y.
inline QLLanes pairs(const float* x, const float* y)
{
    typedef double Pairs __attribute__((vector_size(16)));
    double a, b;
    std::memcpy(&a, x, sizeof a);
    std::memcpy(&b, y, sizeof b);
    return (QLLanes)Pairs{a, b};
}

// The two combs of vowel variant 6 over the chunk, summed (first comb + second comb).
// Their lines have one length and one write position, so their four channels run in
// lanes: first comb left, second comb left, first comb right, second comb right. The
// loop low-pass of a right channel takes a sample's read at the start of the next sample
// and that of a left channel at the end of the sample itself; both see the same read, so
// all four lanes take it together at the end of the sample, the right channels' output
// coming from the lanes as they were before (their return lags one sample).
void runChunk(VowelCombs& net, const float* l, const float* r, const float*, const float*, float* oL, float* oR,
              int n, QLLanes& o)
{
    CombRun& a = net.c1;
    CombRun& b = net.c2;
    if (a.w != b.w || a.len != b.len) {
        for (int i = 0; i < n; ++i) {
            a(l[i], r[i]);
            b(l[i], r[i]);
            oL[i] = a.retL + b.retL;
            oR[i] = a.retR + b.retR;
        }
        o = QLLanes{oL[n - 1], oR[n - 1], 0.0f, 0.0f};
        return;
    }
    const QLLanes tt = qlSplat(a.t), nn = qlSplat(a.n), pp = qlSplat(a.p), g = qlSplat(a.g);
    const QLLanes top = qlSplat(8.0f), bottom = qlSplat(-8.0f);
    QLLanes v = {a.vL, b.vL, a.vR, b.vR};
    QLLanes ret = {a.retL, b.retL, a.retR, b.retR};
    QLLanes del = {a.delL, b.delL, a.delR, b.delR};
    {
        // The right channels' low-pass still owes the last read of the previous call.
        const QLLanes vNew = nn * (del - pp * v);
        const QLLanes retNew = tt * (vNew + v);
        v = leftRight(v, vNew);
        ret = leftRight(ret, retNew);
    }
    QLLanes vBefore = v, retBefore = ret;
    float* __restrict aL = a.bufL;
    float* __restrict aR = a.bufR;
    float* __restrict bL = b.bufL;
    float* __restrict bR = b.bufR;
    const unsigned int len = a.len;
    const int last = (int)len - 1;
    const QLLanes flen = qlSplat((float)len);
    const QLLanes delays = {a.d, b.d, a.d, b.d};
    unsigned int w = a.w;
    QLLanes position = qlSplat((float)w);  // w, exact below 2^24
    for (int i = 0; i < n; ++i) {
        QLLanes sum = QLLanes{l[i], l[i], r[i], r[i]} + g * ret;
        // The parabola turns back beyond |s| = 2 and would run away beyond 8.
        sum = qlMax(bottom, qlMin(top, sum));
        const QLLanes c = sum * (1.0f - 0.25f * qlAbs(sum)) + 1e-18f;

        // Read positions of the two combs in lanes 0 and 1, as CombRun forms them.
        QLLanes rp = position - delays;
        const QLLaneInts wraps = rp <= -1.0f;
        rp = wraps ? rp + flen : rp;
        const QLLaneInts ip = __builtin_convertvector(rp, QLLaneInts);
        const QLLanes fr = rp - __builtin_convertvector(ip, QLLanes);
        const int ia = ip[0], ib = ip[1];

        aL[w] = c[0];
        bL[w] = c[1];
        aR[w] = c[2];
        bR[w] = c[3];
        QLLanes lo, hi;
        if (ia != last && ib != last) {
            // Each line's two neighbours side by side, loaded as one pair.
            const QLLanes left = pairs(aL + ia, bL + ib);
            const QLLanes right = pairs(aR + ia, bR + ib);
            lo = evenOfTwo(left, right);
            hi = oddOfTwo(left, right);
        } else {
            const int ja = ia == last ? 0 : ia + 1, jb = ib == last ? 0 : ib + 1;
            lo = QLLanes{aL[ia], bL[ib], aR[ia], bR[ib]};
            hi = QLLanes{aL[ja], bL[jb], aR[ja], bR[jb]};
        }
        del = lo + (hi - lo) * qlLowTwice(fr);
        if (++w >= len) {
            w = 0;
            position = qlSplat(0.0f);
        } else {
            position = position + 1.0f;
        }

        vBefore = v;
        retBefore = ret;
        v = nn * (del - pp * v);
        ret = tt * (v + vBefore);
        const QLLanes out = leftRight(ret, retBefore);
        const QLLanes sums = out + qlSwapPairs(out);
        oL[i] = sums[0];
        oR[i] = sums[2];
    }
    a.w = b.w = w;
    v = leftRight(v, vBefore);
    ret = leftRight(ret, retBefore);
    a.vL = v[0], b.vL = v[1], a.vR = v[2], b.vR = v[3];
    a.retL = ret[0], b.retL = ret[1], a.retR = ret[2], b.retR = ret[3];
    a.delL = del[0], b.delL = del[1], a.delR = del[2], b.delR = del[3];
    o = QLLanes{oL[n - 1], oR[n - 1], 0.0f, 0.0f};
}

// The block loop around one network, a chunk at a time: in normal mode the input gain's
// ramp, then the network, then the wet ramp, the cross-fade with the input, the +-2
// clamp and the parabolic soft clip.
template <Kind K, class Net>
void runBlock(QLVYRFilter& fx, float* __restrict left, float* __restrict right, int frames, Net net)
{
    float mix = fx.mix;
    float gain = fx.inputGain;
    const float mixStep = fx.mixStep;
    const float gainStep = fx.inputGainStep;
    // The ramps move for what is left of the control period, then hold.
    const int ramped = frames < fx.rampFramesLeft ? frames : (fx.rampFramesLeft > 0 ? fx.rampFramesLeft : 0);
    fx.rampFramesLeft -= ramped;
    const QLLanes hi = qlSplat(fx.clipHigh), lo = qlSplat(fx.clipLow), sat = qlSplat(fx.saturation);
    QLLanes o = K == kVowel ? QLLanes{fx.vowelOutL, fx.vowelOutR, 0.0f, 0.0f}
                            : QLLanes{fx.normalOutL, fx.normalOutR, 0.0f, 0.0f};
    QLLanes fo = QLLanes{fx.filterOutL, fx.filterOutR, 0.0f, 0.0f};
    float gL[kChunk], gR[kChunk], oL[kChunk], oR[kChunk];
    for (int at = 0; at < frames; at += kChunk) {
        const int n = frames - at < kChunk ? frames - at : kChunk;
        float* l = left + at;
        float* r = right + at;
        // Frames of the chunk that still take the ramps' steps; the rest run with steps of 0.
        const int stepped = ramped - at <= 0 ? 0 : (ramped - at < n ? ramped - at : n);
        if (K == kNormal) {
            int i = 0;
            for (int stretch = 0; stretch < 2; ++stretch) {
                const int end = stretch == 0 ? stepped : n;
                const float step = stretch == 0 ? gainStep : 0.0f;
                for (; i < end; ++i) {
                    gain += step;
                    gL[i] = gain * l[i];
                    gR[i] = gain * r[i];
                }
            }
        }
        if (K != kNone)
            runChunk(net, l, r, K == kNormal ? gL : l, K == kNormal ? gR : r, oL, oR, n, o);
        int i = 0;
        for (int stretch = 0; stretch < 2; ++stretch) {
            const int end = stretch == 0 ? stepped : n;
            const float step = stretch == 0 ? mixStep : 0.0f;
            for (; i < end; ++i) {
                const QLLanes x = QLLanes{l[i], r[i], 0.0f, 0.0f};
                mix += step;
                if (K == kNormal)
                    fo = QLLanes{oL[i], oR[i], 0.0f, 0.0f};
                else if (K == kVowel)
                    fo = 0.7f * QLLanes{oL[i], oR[i], 0.0f, 0.0f};
                QLLanes m = x + (fo - x) * mix;
                m = qlMax(lo, qlMin(hi, m));
                const QLLanes out = m * (1.0f - qlAbs(m) * sat);
                l[i] = out[0];
                r[i] = out[1];
            }
        }
    }
    // A sample that is not finite from a state that overflowed starts the network in force
    // again from silence; the output keeps only its finite samples.
    const QLLanes kept = o + fo;
    if (!qlEffectHandOut(left, right, frames) || !net.finite() || !(kept[0] - kept[0] + kept[1] - kept[1] == 0.0f)) {
        net.clear();
        o = fo = qlSplat(0.0f);
    }
    net.store();
    fx.mix = mix;
    if (K == kNormal) {
        fx.inputGain = gain;
        fx.normalOutL = o[0];
        fx.normalOutR = o[1];
    } else if (K == kVowel) {
        fx.vowelOutL = o[0];
        fx.vowelOutR = o[1];
    }
    fx.filterOutL = fo[0];
    fx.filterOutR = fo[1];
}

}  // namespace

// ---- the table reading of one stage ----------------------------------------------

FilterTableColumn QLVYRFilter::CoeffLookup::setColumn(float hz, float scale)
{
    columnPosition = hz * scale;
    const FilterTableColumn c = filterTableColumn(columnPosition);
    columnFloor = c.floor;
    columnIndex = c.index;
    columnWeight = c.weight;
    columnWeightComplement = 1.0f - c.weight;
    return c;
}

void QLVYRFilter::CoeffLookup::readTop(const FilterTableEntry* freq, const FilterTableEntry* damp)
{
    readCells(columnIndex, columnWeight, columnWeightComplement, rowOffset, rowWeight, rowWeightComplement, freq,
              damp);
}

void QLVYRFilter::CoeffLookup::setColumnAndRead(float hz, float scale, const FilterTableEntry* freq,
                                                const FilterTableEntry* damp)
{
    const FilterTableColumn c = setColumn(hz, scale);
    readCells(c.index, c.weight, 1.0f - c.weight, rowOffset, rowWeight, rowWeightComplement, freq, damp);
}

void QLVYRFilter::CoeffLookup::setRow(float position)
{
    setRowAndRead(filterTableRow(position), position, false, nullptr, nullptr);
}

void QLVYRFilter::CoeffLookup::setRowAndRead(const FilterTableRow& r, float position, bool read,
                                             const FilterTableEntry* freq, const FilterTableEntry* damp)
{
    const float complement = 1.0f - r.weight;
    rowPosition = position;
    rowFloor = r.floor;
    rowWeight = r.weight;
    rowOffset = r.offset;
    rowWeightComplement = complement;
    if (read)
        readCells(columnIndex, columnWeight, columnWeightComplement, r.offset, r.weight, complement, freq, damp);
}

void QLVYRFilter::CoeffLookup::readCells(float colIndex, float colWeight, float colWeightComplement, float rowOffs,
                                         float rowW, float rowWComplement, const FilterTableEntry* freq,
                                         const FilterTableEntry* damp)
{
    cell00 = (int)(rowOffs + colIndex);
    const int cell01 = cell00 + 1;
    cell10Clamped = clampFilterTableIndex(cell00 + 11);
    cell11Clamped = clampFilterTableIndex(cell00 + 12);
    weight00 = rowWComplement * colWeightComplement;
    weight01 = rowWComplement * colWeight;
    weight10 = rowW * colWeightComplement;
    weight11 = rowW * colWeight;
    frequencySumTop = freq[cell00].value * weight00 + freq[cell01].value * weight01;
    frequencySumBottom = freq[cell10Clamped].value * weight10 + freq[cell11Clamped].value * weight11;
    frequencyCoeff = frequencySumTop + frequencySumBottom;
    dampingSumTop = damp[cell00].value * weight00 + damp[cell01].value * weight01;
}

void QLVYRFilter::CoeffLookup::completeDamping(const FilterTableEntry* damp)
{
    dampingCoeff = dampingSumTop + weight11 * damp[cell11Clamped].value + weight10 * damp[cell10Clamped].value;
}

// ---- construction ------------------------------------------------------------------

QLVYRFilter::QLVYRFilter(int idIn, QLSystemInfo& info, QLPowerSyncList* syncList)
    : QLEffect(idIn, 4, info, syncList),
      frequencyTable(_ftable88table.data()),
      dampingTable(_ftable222table.data()),
      stages_{&type0Stage,   &type1StageA,  &type1StageB,  &type2Stage,   &type3StageA,  &type3StageB,
              &type4Stage,   &type5StageA,  &type5StageB,  &type7StageA,  &type7StageB,  &type8Stage,
              &type9Stage,   &vowel0StageA, &vowel0StageB, &vowel1StageA, &vowel1StageB, &vowel1StageC,
              &vowel1StageD, &vowel2StageA, &vowel2StageB, &vowel3StageA, &vowel3StageB, &vowel3StageC,
              &vowel3StageD, &vowel4StageA, &vowel4StageB, &vowel5StageA, &vowel5StageB, &vowel5StageC,
              &vowel5StageD, &vowel7StageA, &vowel7StageB, &vowel7StageC, &vowel7StageD, &vowel8StageA,
              &vowel8StageB, &vowel8StageC, &vowel8StageD, &vowel9StageA, &vowel9StageB, &vowel9StageC,
              &vowel9StageD}
{
    setEffectName("filter");

    static const FilterTableEntry kInputGain[10] = {
        {1.0f, 0.0f},   {1.0f, 0.0f},  {1.0f, 0.0f},  {1.0f, -0.4f},   {0.6f, -0.2f},
        {0.4f, -0.1f},  {0.3f, -0.1f}, {0.2f, -0.12f}, {0.08f, -0.03f}, {0.05f, 0.05f}};
    for (int u = 0; u < 10; ++u)
        inputGainTable[u] = kInputGain[u];

    static const float kFormants[12] = {320.0f,  500.0f,  700.0f,  1000.0f, 1500.0f, 1650.0f,
                                        1800.0f, 2300.0f, 3200.0f, 800.0f,  1150.0f, 1400.0f};
    static const int kListA[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8};
    static const int kListB[10] = {9, 3, 10, 11, 1, 0, 2, 1, 0, 0};
    for (int k = 0; k < 12; ++k)
        formantValues[k] = kFormants[k];
    for (int k = 0; k < 10; ++k) {
        formantListA[k] = &formantValues[kListA[k]];
        formantListB[k] = &formantValues[kListB[k]];
    }

    QLMemoryManager* manager = info.memoryManager;
    comb.combLength = 500;
    vowelComb.combLength = 512;
    vowelComb2.combLength = 512;
    combBufferL.create(manager, 500, 1, 1);
    combBufferR.create(manager, 500, 1, 1);
    vowelCombBufferL.create(manager, 512, 1, 1);
    vowelCombBufferR.create(manager, 512, 1, 1);
    vowelComb2BufferL.create(manager, 512, 1, 1);
    vowelComb2BufferR.create(manager, 512, 1, 1);

    update(false);

    static const char* const kNames[4] = {"cut", "res", "ft10", "vm"};
    static const float kDefaults[4] = {0.0f, 1.0f, 0.11f, 0.1499f};
    for (unsigned int i = 0; i < 4; ++i) {
        setParamName(i, kNames[i]);
        defaults[i] = kDefaults[i];
        setParameter(i, kDefaults[i]);
    }
}

QLVYRFilter::~QLVYRFilter()
{
    vowelComb2BufferR.release();
    vowelComb2BufferL.release();
    vowelCombBufferR.release();
    vowelCombBufferL.release();
    combBufferR.release();
    combBufferL.release();
}

// ---- sample rate -------------------------------------------------------------------

namespace {

// Sizes a comb's two lines to n floats (growing only) and clears them; the comb's length
// becomes 0 when a line could not be allocated, which mutes it.
bool sizeCombLines(QLVYRFilter::CombLine& c, QLDSPBuffer& L, QLDSPBuffer& R, unsigned int n)
{
    L.setSize(n);
    R.setSize(n);
    L.clear();
    R.clear();
    const bool ok = L.data != nullptr && R.data != nullptr && L.size == n && R.size == n && n > 0;
    c.combLength = ok ? n : 0;
    if (!ok || c.combWriteIndex >= L.capacity || c.combWriteIndex >= R.capacity)
        c.combWriteIndex = 0;
    return ok;
}

void setCombDamping(QLVYRFilter::CombDamping& d, float sr)
{
    const float fc = sr < 6000.0f ? sr : 6000.0f;
    const float w = (3.14159f / sr) * fc;
    const float w2 = w * w;
    const float w3 = w2 * w;
    const float w5 = w3 * w2;
    const float t = w + 0.333333f * w3 + 0.133333f * w5;
    d.combDampTan = t;
    d.combDampNorm = 1.0f / (t + 1.0f);
    d.combDampPole = t - 1.0f;
}

}  // namespace

void QLVYRFilter::update(bool)
{
    const float sr = systemInfo->sampleRate;
    const float ratio = systemInfo->sampleRateRatio;

    const float scale = 20.0f / sr;
    for (SvfStage* s : stages_)
        s->lookup.columnScale = scale;

    setCombDamping(combDamping, sr);
    vowelCombDamping = combDamping;
    samplesPerMs = sr * 0.001f;
    vowelSamplesPerMs = samplesPerMs;

    bool ok = sizeCombLines(comb, combBufferL, combBufferR, (unsigned int)(ratio * 500.0f));

    const float holdScale = 1.0f / (sr * 0.5f);
    sampleHoldScale8 = sampleHoldScale9 = holdScale;
    vowelHoldScale8 = vowelHoldScale9 = holdScale;

    const unsigned int vowelLength = (unsigned int)(ratio * 512.0f);
    ok = sizeCombLines(vowelComb, vowelCombBufferL, vowelCombBufferR, vowelLength) && ok;
    ok = sizeCombLines(vowelComb2, vowelComb2BufferL, vowelComb2BufferR, vowelLength) && ok;

    saturation = 0.25f;
    clipHigh = 2.0f;
    clipLow = -2.0f;
    status = ok ? 0 : 1;
}

// ---- parameters --------------------------------------------------------------------

void QLVYRFilter::setParameter(unsigned int index, float value)
{
    if (index >= 4)
        return;
    values[index] = value;
    const float v = clamp01(value);
    setSinceClock_ = setSinceClock_ || index != 0;
    switch (index) {
    case 0:
        // Limited like the others: a NaN or infinite target would leave the glide at NaN.
        cutoffParam = v;
        break;
    case 1:
        resonanceParam = v;
        resonanceRows();
        break;
    case 2: {
        const float t = v * 10.0f + 0.001f;
        filterType = vowelVariant = t > 9.0f ? 9 : (int)t;
        break;
    }
    case 3: {
        const float m = (float)((double)(v + v) + 0.001);
        vowelMode = m > 1.0f ? 1 : (int)m;
        break;
    }
    }
}

namespace {

// The rows of one mode's stages, in the order: 0, 1 (first, second), 2, 3 (first,
// second), 4, 5 (first, second), 7, 8, 9. The first stages of the four-pole pairs take
// 0.48 of the resonance; the second stages get their own full row here and their column
// at the tick; f and the lower row's damping of the others are renewed at once.
void setRows(Stage* const (&stages)[12], float amount, const FilterTableEntry* ft, const FilterTableEntry* dt)
{
    const float full = 10.0f * amount;
    const float share = 10.0f * (0.48f * amount);
    static const bool kShare[12] = {false, true, false, false, true, false, false, true, false, false, false, false};
    static const bool kSecond[12] = {false, false, true, false, false, true, false, false, true, false, false, false};
    const FilterTableRow fullRow = filterTableRow(full);
    const FilterTableRow sharedRow = filterTableRow(share);
    for (int k = 0; k < 12; ++k) {
        if (kShare[k])
            stages[k]->lookup.setRowAndRead(sharedRow, share, !kSecond[k], ft, dt);
        else
            stages[k]->lookup.setRowAndRead(fullRow, full, !kSecond[k], ft, dt);
    }
}

}  // namespace

void QLVYRFilter::resonanceRows()
{
    ++halvesGeneration_;
    resonanceCurved = (float)std::pow((double)resonanceParam, 0.84);
    resonanceScaled = 0.94f * resonanceCurved;
    setRows({&type0Stage, &type1StageA, &type1StageB, &type2Stage, &type3StageA, &type3StageB, &type4Stage,
             &type5StageA, &type5StageB, &type7StageA, &type8Stage, &type9Stage},
            resonanceScaled, frequencyTable, dampingTable);
    combFeedback = -resonanceCurved;

    vowelResonanceCurved = resonanceCurved;
    vowelResonanceScaled = 0.98f * vowelResonanceCurved;
    setRows({&vowel0StageA, &vowel1StageA, &vowel1StageB, &vowel2StageA, &vowel3StageA, &vowel3StageB,
             &vowel4StageA, &vowel5StageA, &vowel5StageB, &vowel7StageA, &vowel8StageA, &vowel9StageA},
            vowelResonanceScaled, frequencyTable, dampingTable);
    vowelCombFeedback = -vowelResonanceCurved;
}

// ---- control tick ------------------------------------------------------------------

void QLVYRFilter::clock()
{
    if (mix == 0.0f && mixTarget == 0.0f && mixStep == 0.0f)
        return;
    const float inv = systemInfo->invControlPeriod;
    mixStep = (mixTarget - mix) * inv;
    if (mixStep > -1e-7f && mixStep < 1e-7f) {
        mix = mixTarget;
        mixStep = 0.0f;
    }
    rampFramesLeft = systemInfo->controlPeriodInt;

    const float glideTicks = systemInfo->controlTicksPerMs * 24.0f;
    if (glideToward(cutoffGlide, cutoffGlideStep, cutoffGlideTarget, cutoffGlideTicks, cutoffParam, glideTicks))
        cutoffPath();

    if (vowelMode == 0) {
        inputGainStep = (inputGainTarget - inputGain) * inv;
        if (inputGainStep > -1e-8f && inputGainStep < 1e-8f) {
            inputGain = inputGainTarget;
            inputGainStep = 0.0f;
        }
        completeNormal(glideTicks);
    } else if (vowelMode == 1) {
        completeVowel(glideTicks);
    }
    setSinceClock_ = false;
}

// Everything that follows the glided cutoff, for every type and variant whatever is in
// force: the column halves, f and the lower row's damping of the full cells, the comb
// delay targets and the hold rates.
void QLVYRFilter::cutoffPath()
{
    const FilterTableEntry* ft = frequencyTable;
    const FilterTableEntry* dt = dampingTable;
    auto full = [ft, dt](SvfStage& s, float hz) {
        s.lookup.setColumnAndRead(hz, s.lookup.columnScale, ft, dt);
    };
    auto column = [](SvfStage& s, const SvfStage& partner, float hz) {
        s.lookup.setColumn(hz, partner.lookup.columnScale);
    };

    ++halvesGeneration_;
    cutoffClamped = clamp01(cutoffGlide);
    cutoffShifted = cutoffClamped + 0.13f;
    cutoffScaled = cutoffShifted * 0.87f;
    cutoffHz = cutoffScaled * cutoffScaled * cutoffScaled * 16011.0f;

    inputGainPos = cutoffClamped * 9.0f;
    const int u = (int)inputGainPos;
    inputGainTarget = inputGainTable[u].value + (inputGainPos - (float)u) * inputGainTable[u].delta;

    const float F = cutoffHz;
    full(type0Stage, F);
    full(type1StageA, F);
    full(type2Stage, F);
    full(type3StageA, F);
    full(type4Stage, F);
    full(type5StageA, F);
    setCombTarget(comb, F, samplesPerMs);
    bandStopHighHz = F * 2.0f;
    bandStopHighClamped = bandStopHighHz > 16000.0f ? 16000.0f : (bandStopHighHz < 0.0f ? 0.0f : bandStopHighHz);
    full(type7StageA, bandStopHighClamped);
    bandStopLowHz = 0.5f * F;
    column(type7StageB, type7StageA, bandStopLowHz);
    type8Hold.holdRate = F * sampleHoldScale8;
    full(type8Stage, F);
    type9Hold.holdRate = F * sampleHoldScale9;
    full(type9Stage, F);

    vowelPosition = 8.0f * cutoffClamped;
    const int lo = (int)(vowelPosition + 1e-7f);
    const int hi = (int)(vowelPosition + 0.999999f);
    const float frac = vowelPosition - truncToward0(vowelPosition);
    formantA = *formantListA[lo] + (*formantListA[hi] - *formantListA[lo]) * frac;
    formantB = *formantListB[lo] + (*formantListB[hi] - *formantListB[lo]) * frac;
    const float A = formantA, B = formantB;

    full(vowel0StageA, A);
    column(vowel0StageB, vowel0StageA, B);
    full(vowel1StageA, A);
    column(vowel1StageC, vowel1StageA, B);
    column(vowel1StageD, vowel1StageA, B);
    full(vowel2StageA, A);
    column(vowel2StageB, vowel2StageA, B);
    full(vowel3StageA, A);
    column(vowel3StageC, vowel3StageA, B);
    column(vowel3StageD, vowel3StageA, B);
    full(vowel4StageA, A);
    column(vowel4StageB, vowel4StageA, B);
    full(vowel5StageA, A);
    column(vowel5StageC, vowel5StageA, B);
    column(vowel5StageD, vowel5StageA, B);
    setCombTarget(vowelComb, A, vowelSamplesPerMs);
    setCombTarget(vowelComb2, B, vowelSamplesPerMs);
    vowelBandStopAHigh = 1.2f * A;
    full(vowel7StageA, vowelBandStopAHigh);
    vowelBandStopALow = 0.8f * A;
    column(vowel7StageB, vowel7StageA, vowelBandStopALow);
    vowelBandStopBHigh = 2.0f * B;
    column(vowel7StageC, vowel7StageA, vowelBandStopBHigh);
    vowelBandStopBLow = 0.5f * B;
    column(vowel7StageD, vowel7StageA, vowelBandStopBLow);
    vowel8Hold.holdRate = A * vowelHoldScale8;
    vowel8HoldL2.holdRate = B * vowelHoldScale8;
    full(vowel8StageA, B);
    column(vowel8StageB, vowel8StageA, A);
    vowel8HoldR2.holdRate = B * vowelHoldScale8;
    column(vowel8StageD, vowel8StageA, A);
    vowel9Hold.holdRate = A * vowelHoldScale9;
    vowel9HoldL2.holdRate = B * vowelHoldScale9;
    full(vowel9StageA, B);
    column(vowel9StageB, vowel9StageA, A);
    vowel9HoldR2.holdRate = B * vowelHoldScale9;
    column(vowel9StageD, vowel9StageA, A);
}

// The per-tick completion of the type in force: its q values and second stages, or the
// comb delay's glide. The four-pole types' second stages share the first's column, the
// band-stop's low-pass shares the high-pass's row.
void QLVYRFilter::completeNormal(float glideTicks)
{
    if (filterType == 6) {
        glideToward(comb.combDelay, comb.combDelayStep, comb.combDelayGlideTarget, comb.combDelayTicks,
                    comb.combDelayTarget, glideTicks);
        return;
    }
    completeNormalStages();
}

void QLVYRFilter::completeNormalStages()
{
    if (filterType < 0 || filterType > 9 || filterType == 6 || normalCompleted_[filterType] == halvesGeneration_)
        return;
    normalCompleted_[filterType] = halvesGeneration_;
    guardedInForce_ = -1;  // the next block reads what the completion switched
    SvfStage* const first[10] = {&type0Stage, &type1StageA, &type2Stage, &type3StageA, &type4Stage,
                                 &type5StageA, nullptr,      &type7StageA, &type8Stage, &type9Stage};
    SvfStage* const second[10] = {nullptr, &type1StageB, nullptr, &type3StageB, nullptr,
                                  &type5StageB, nullptr, &type7StageB, nullptr, nullptr};
    first[filterType]->lookup.completeDamping(dampingTable);
    if (filterType == 7)
        shareRow(*second[7], *first[7], frequencyTable, dampingTable);
    else if (second[filterType])
        shareColumn(*second[filterType], *first[filterType], frequencyTable, dampingTable);
}

// The same for the variant in force. Each variant's first stage is the full cell; the
// stages at the other formant share its row (or, in the four-pole variants, the second
// stage's row), the four-pole variants' second stages its column.
void QLVYRFilter::completeVowel(float glideTicks)
{
    const int v = vowelVariant;
    if (v == 6) {
        glideToward(vowelComb.combDelay, vowelComb.combDelayStep, vowelComb.combDelayGlideTarget,
                    vowelComb.combDelayTicks, vowelComb.combDelayTarget, glideTicks);
        glideToward(vowelComb2.combDelay, vowelComb2.combDelayStep, vowelComb2.combDelayGlideTarget,
                    vowelComb2.combDelayTicks, vowelComb2.combDelayTarget, glideTicks);
        return;
    }
    completeVowelStages();
}

QLVYRFilter::SvfStage* QLVYRFilter::vowelStage(int v, int k)
{
    using F = QLVYRFilter;
    using S = SvfStage F::*;
    static const S kStages[10][4] = {
        {&F::vowel0StageA, &F::vowel0StageB, nullptr, nullptr},
        {&F::vowel1StageA, &F::vowel1StageB, &F::vowel1StageC, &F::vowel1StageD},
        {&F::vowel2StageA, &F::vowel2StageB, nullptr, nullptr},
        {&F::vowel3StageA, &F::vowel3StageB, &F::vowel3StageC, &F::vowel3StageD},
        {&F::vowel4StageA, &F::vowel4StageB, nullptr, nullptr},
        {&F::vowel5StageA, &F::vowel5StageB, &F::vowel5StageC, &F::vowel5StageD},
        {nullptr, nullptr, nullptr, nullptr},
        {&F::vowel7StageA, &F::vowel7StageB, &F::vowel7StageC, &F::vowel7StageD},
        {&F::vowel8StageA, &F::vowel8StageB, &F::vowel8StageC, &F::vowel8StageD},
        {&F::vowel9StageA, &F::vowel9StageB, &F::vowel9StageC, &F::vowel9StageD},
    };
    const S stage = kStages[v][k];
    return stage ? &(this->*stage) : nullptr;
}

void QLVYRFilter::completeVowelStages()
{
    const int v = vowelVariant;
    if (v < 0 || v > 9 || v == 6 || vowelCompleted_[v] == halvesGeneration_)
        return;
    vowelCompleted_[v] = halvesGeneration_;
    guardedInForce_ = -1;
    const FilterTableEntry* ft = frequencyTable;
    const FilterTableEntry* dt = dampingTable;
    SvfStage& a = *vowelStage(v, 0);
    SvfStage& b = *vowelStage(v, 1);
    a.lookup.completeDamping(dt);
    if (v == 1 || v == 3 || v == 5) {
        shareColumn(b, a, ft, dt);
        shareRow(*vowelStage(v, 2), a, ft, dt);
        shareRow(*vowelStage(v, 3), b, ft, dt);
    } else if (v == 7) {
        shareRow(b, a, ft, dt);
        shareRow(*vowelStage(v, 2), a, ft, dt);
        shareRow(*vowelStage(v, 3), a, ft, dt);
    } else if (v == 8 || v == 9) {
        // The right channel's formant-B stage runs on this f with a second copy of q.
        shareRow(b, a, ft, dt);
        SvfStage& c = *vowelStage(v, 2);
        c.lookup.dampingCoeff = a.lookup.dampingSumTop + a.lookup.weight11 * dt[a.lookup.cell11Clamped].value +
                                a.lookup.weight10 * dt[a.lookup.cell10Clamped].value;
        shareRow(*vowelStage(v, 3), a, ft, dt);
    } else {
        shareRow(b, a, ft, dt);
    }
}

// ---- block processing --------------------------------------------------------------

namespace {

// A pair that settles: stable, and damped (a q of 0 holds what the stage rings for ever).
inline bool settles(float f, float q) { return q > 0.0f && qlStagePairStable(f, q); }
inline bool settles(const Stage& s) { return settles(s.lookup.frequencyCoeff, s.lookup.dampingCoeff); }

}  // namespace

bool QLVYRFilter::normalSettles() const
{
    const SvfStage* const first[10] = {&type0Stage, &type1StageA, &type2Stage, &type3StageA, &type4Stage,
                                       &type5StageA, nullptr,      &type7StageA, &type8Stage, &type9Stage};
    const SvfStage* const second[10] = {nullptr, &type1StageB, nullptr, &type3StageB, nullptr,
                                        &type5StageB, nullptr, &type7StageB, nullptr, nullptr};
    if (filterType < 0 || filterType > 9 || filterType == 6)
        return true;
    return settles(*first[filterType]) && (!second[filterType] || settles(*second[filterType]));
}

bool QLVYRFilter::vowelSettles()
{
    const int v = vowelVariant;
    if (v < 0 || v > 9 || v == 6)
        return true;
    for (int k = 0; k < 4; ++k) {
        const SvfStage* s = vowelStage(v, k);
        if (!s)
            continue;
        // The hold variants' third stage runs on the first one's f.
        const float f = k == 2 && v >= 8 ? vowelStage(v, 0)->lookup.frequencyCoeff : s->lookup.frequencyCoeff;
        if (!settles(f, s->lookup.dampingCoeff))
            return false;
    }
    return true;
}

void QLVYRFilter::blockprocess(float* left, float* right, int frames)
{
    // A sample that is no number (or an infinity) is taken as silence before any state or
    // line sees it, so the filter plays on as it would have after a silent sample. Fully
    // dry, the block then passes by untouched.
    qlEffectTakeInput(left, right, frames);
    if (mix == 0.0f && mixStep == 0.0f)
        return;
    if (frames < 1)
        return;
    const int mode = vowelMode;
    // A resonance, type or mode set since the clock has renewed the stages' f (or turned to
    // stages completed for older values, or never): they run so until the clock completes
    // them, unless a stage would then stand on a pair that does not settle (an f of one
    // setting with the q of another, or a q never completed), which grows on its own; the
    // type in force is then completed before it runs.
    if (setSinceClock_) {
        if (mode == 0 && !normalSettles())
            completeNormalStages();
        else if (mode == 1 && !vowelSettles())
            completeVowelStages();
    }
    // Each network is made and run in a call of its own, so that this call's frame does not hold
    // every network's lanes at once (the sanitizers' checks of a frame cost by its size).
    auto normal = [&](auto make) __attribute__((noinline)) { runBlock<kNormal>(*this, left, right, frames, make()); };
    auto vowel = [&](auto make) __attribute__((noinline)) { runBlock<kVowel>(*this, left, right, frames, make()); };
    IdleChannels idle;
    // The guard reads the stages only where their pairs may have changed since the last block
    // (a half renewed, another type, variant or mode) or a channel still earns.
    const int inForce = mode == 0 ? filterType : 16 + vowelVariant;
    SwitchGuard guard{frames, guardEarning_ || guardedHalves_ != halvesGeneration_ || guardedInForce_ != inForce,
                      pairForms_};
    guardedHalves_ = halvesGeneration_;
    guardedInForce_ = inForce;
    struct Keep {
        SwitchGuard& g;
        bool& earning;
        ~Keep()
        {
            if (g.on)
                earning = g.earning;
        }
    } keep{guard, guardEarning_};
    auto st = [&idle, &guard](Stage& a, Stage* c = nullptr) __attribute__((always_inline)) {
        return StageLanes(&a, nullptr, c, nullptr, false, &idle, guard);
    };
    using H = Held<SampleHold>;
    if (mode == 0) {
        switch (filterType) {
        case 0:
            normal([&] { return OneStage<Tap::High, true>{st(type0Stage)}; });
            return;
        case 1:
            normal([&] { return TwoStages<Tap::High, true>{st(type1StageA), st(type1StageB)}; });
            return;
        case 2:
            normal([&] { return OneStage<Tap::Band, true>{st(type2Stage)}; });
            return;
        case 3:
            normal([&] { return TwoStages<Tap::Band, true>{st(type3StageA), st(type3StageB)}; });
            return;
        case 4:
            normal([&] { return OneStage<Tap::Low, false>{st(type4Stage)}; });
            return;
        case 5:
            normal([&] { return TwoStages<Tap::Low, false>{st(type5StageA), st(type5StageB)}; });
            return;
        case 6: {
            CombRun c(comb, combBufferL, combBufferR, combDamping, combFeedback);
            if (c.ready())
                normal([&] { return CombNet{c}; });
            else
                normal([&] { return KeepNet{}; });
            return;
        }
        case 7:
            normal([&] { return BandStop{st(type7StageA, &type7StageB)}; });
            return;
        case 8:
            normal([&] { return HoldStage<Tap::Band>{H(type8Hold), st(type8Stage)}; });
            return;
        case 9:
            normal([&] { return HoldStage<Tap::Low>{H(type9Hold), st(type9Stage)}; });
            return;
        default:
            normal([&] { return KeepNet{}; });
            return;
        }
    }
    if (mode == 1) {
        switch (vowelVariant) {
        case 0:
            vowel([&] { return VowelPair<Tap::High>{st(vowel0StageA, &vowel0StageB)}; });
            return;
        case 1:
            vowel([&] {
                return VowelQuad<Tap::High>{st(vowel1StageA, &vowel1StageC), st(vowel1StageB, &vowel1StageD)};
            });
            return;
        case 2:
            vowel([&] { return VowelPair<Tap::Band>{st(vowel2StageA, &vowel2StageB)}; });
            return;
        case 3:
            vowel([&] {
                return VowelQuad<Tap::Band>{st(vowel3StageA, &vowel3StageC), st(vowel3StageB, &vowel3StageD)};
            });
            return;
        case 4:
            vowel([&] { return VowelPair<Tap::Band>{st(vowel4StageA, &vowel4StageB)}; });
            return;
        case 5:
            vowel([&] {
                return VowelQuad<Tap::Low>{st(vowel5StageA, &vowel5StageC), st(vowel5StageB, &vowel5StageD)};
            });
            return;
        case 6: {
            CombRun c1(vowelComb, vowelCombBufferL, vowelCombBufferR, vowelCombDamping, vowelCombFeedback);
            CombRun c2(vowelComb2, vowelComb2BufferL, vowelComb2BufferR, vowelCombDamping, vowelCombFeedback);
            if (c1.ready() && c2.ready())
                vowel([&] { return VowelCombs{c1, c2}; });
            else
                vowel([&] { return KeepNet{}; });
            return;
        }
        case 7:
            vowel([&] { return VowelBandStop{st(vowel7StageA, &vowel7StageC), st(vowel7StageB, &vowel7StageD)}; });
            return;
        case 8:
            vowel([&] {
                return VowelHold<Tap::Band>(vowel8Hold, vowel8HoldL2, vowel8HoldR2, vowel8StageA, vowel8StageB,
                                            vowel8StageC, vowel8StageD, guard);
            });
            return;
        case 9:
            vowel([&] {
                return VowelHold<Tap::Low>(vowel9Hold, vowel9HoldL2, vowel9HoldR2, vowel9StageA, vowel9StageB,
                                           vowel9StageC, vowel9StageD, guard);
            });
            return;
        default:
            vowel([&] { return KeepNet{}; });
            return;
        }
    }
    runBlock<kNone>(*this, left, right, frames, KeepNet{});
}
