#include "QLLib/filters/QLDirectFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/filters/QLChamberlinStage.h"
#include "QLLib/filters/QLFilterLanes.h"
#include "QLLib/filters/QLFilterTables.h"
#include "QLLib/effects/QLSwitchEnergy.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace {

constexpr float kGuard = 1e-18f;
// What a stay lends a glide's first step, a factor of the stages' reading (2.5 nats), held
// apart from what it lends the later steps (qlswitch::kGlideMostAStayLends) so that their
// bits stay as they were. 2.5 nats is the least, of 0.25, 0.5, 1, 1.5, 2 and 2.5, that plays
// no flip of Resonance, Cutoff or both over a 55 Hz, 220 Hz or 1 kHz tone (calls of 1, 7, 16
// or random lengths, modes 0 and 2, the four rates: 288 rows) louder than 1.15 times the
// glide's law + 0.001: at 2 nats 2 rows do (the loudest 1.05 times that bound), at 1.5 seven,
// at 1 ten, at 0.5 and 0.25 thirteen; at 2.5 the loudest plays 0.87 of it.
constexpr double kFirstStepMostAStayLends = 12.182493960703473;  // e^2.5

inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// A cutoff of at most 1 is a setting on the cubic 20 Hz..20 kHz curve; above 1 it is Hz.
inline float cutoffToHz(float cutoff)
{
    if (cutoff > 1.0f)
        return cutoff;
    const float u = clamp01(cutoff) * 0.9f + 0.1f;
    return u * u * u * 20000.0f;
}

// The resonance as each mode uses it: limited to 0..1, then scaled.
inline float scaledResonance(int mode, float res)
{
    const float r = clamp01(res);
    return mode == 0 ? r * 0.9f : (mode == 2 ? r * 0.75f : r);
}

inline const FilterTableEntry* entries(const float* table) { return reinterpret_cast<const FilterTableEntry*>(table); }

// The comb's loop saturator w (1 - |w| / 4): it turns over beyond |w| = 2 and is back at
// 0 at 4, past which the parabola would run away; it holds that 0 beyond (and for a
// sample that is not a number), so the line stays within +-1 for any input.
inline float saturate(float w)
{
    return std::fabs(w) <= 4.0f ? w * (1.0f - 0.25f * std::fabs(w)) : 0.0f;
}

// Where the cubic clip y - y^3 / 6 comes back to zero; past it the curve runs away and
// the loop with it (full-scale input at high resonance), so the stage is held there.
constexpr float kCubicReturn = 2.4494897f;  // sqrt(6)
// The clip of +sqrt(6), y + y^3 / -6 with the same single-precision steps: 2^-22, as the
// curve is back at zero there. The clip of -sqrt(6) is its negative.
constexpr float kClipAtReturn = kCubicReturn + (kCubicReturn * kCubicReturn * kCubicReturn) / -6.0f;

// The ladder is one chain of dependent operations from each sample's output to the next
// one's (four stages, the clip and its division), so its speed is that chain's latency.
// Both channels therefore run together, left in lane 0 and right in lane 1 (lanes 2 and 3
// idle), and the tests that guard the rare cases (a flush, the hold at sqrt(6)) look at
// the two lanes' bits in an integer register, beside the chain instead of on it, before a
// branch that is nearly always predicted.
struct LadderLanes {
    QLLanes xOld, y1, y1Old, y2, y2Old, y3, y3Old, y4;
};

typedef long long QLLaneLongs __attribute__((vector_size(16)));

// Lanes 0 and 1 as one 64-bit word, lane 0 in the low half.
inline uint64_t pairBits(QLLanes v) { return (uint64_t)((QLLaneLongs)v)[0]; }

// flushSubnormal on lanes 0 and 1: a lane whose exponent bits are all zero becomes +0.
// In a signal no value has a zero exponent; in silence both lanes do, and the fresh zero
// also cuts the chain; a lane that already is +0 (one channel silent) needs nothing.
inline QLLanes flushPair(QLLanes v)
{
    const uint64_t bits = pairBits(v);
    const uint64_t exponents = bits & 0x7f8000007f800000ull;
    // Taking one from each lane's exponent borrows into the lane's top bit only when the
    // exponent is zero (the low lane's borrow can also mark the high lane, but only when
    // the low lane is marked itself).
    if (((exponents - 0x0080000000800000ull) & ~exponents & 0x8000000080000000ull) == 0)
        return v;
    if (exponents == 0)
        return QLLanes{};
    const uint32_t zeroLane = (uint32_t)exponents == 0 ? (uint32_t)bits : (uint32_t)(bits >> 32);
    return zeroLane == 0 ? v : qlFlushSubnormal(v);
}

// Whether lane 0 or 1 may lie beyond +-sqrt(6) (or is a NaN): each lane's magnitude bits
// plus the distance from sqrt(6)'s bits to the top of the lane reach the lane's top bit
// exactly when they are greater than sqrt(6)'s, without a carry into the other lane.
inline bool pairMayExceedReturn(QLLanes v)
{
    uint32_t returnBits;
    std::memcpy(&returnBits, &kCubicReturn, sizeof returnBits);
    const uint64_t distance = 0x7fffffffull - returnBits;
    const uint64_t magnitudes = pairBits(v) & 0x7fffffff7fffffffull;
    return ((magnitudes + (distance | distance << 32)) & 0x8000000080000000ull) != 0;
}

// The ladder's states decay towards zero in silence: subnormal values are flushed.
inline QLLanes ladderTick(LadderLanes& s, QLLanes in, QLLanes p, QLLanes k, QLLanes r)
{
    const QLLanes x = flushPair(in - r * s.y4);
    const QLLanes n1 = flushPair(p * x + p * s.xOld - k * s.y1);
    const QLLanes n2 = flushPair(p * n1 + p * s.y1Old - k * s.y2);
    const QLLanes n3 = flushPair(p * n2 + p * s.y2Old - k * s.y3);
    const QLLanes n4 = p * n3 + p * s.y3Old - k * s.y4;
    // The clip of the value as it is; where a lane lies past +-sqrt(6), the clip of the
    // held value instead, with the sign of the lane. With both lanes held the result no
    // longer waits for the cubic.
    QLLanes clipped = n4 + (n4 * n4 * n4) / -6.0f;
    if (pairMayExceedReturn(n4)) {
        const QLLaneInts held = qlAbs(n4) > qlSplat(kCubicReturn);  // not a NaN
        const QLLaneInts sign = (QLLaneInts)n4 & (int)0x80000000u;
        const QLLanes atReturn = (QLLanes)(sign | (QLLaneInts)qlSplat(kClipAtReturn));
        if (pairBits((QLLanes)held) == ~0ull)
            clipped = atReturn;
        else
            clipped = (QLLanes)((held & (QLLaneInts)atReturn) | (~held & (QLLaneInts)clipped));
    }
    s.y4 = flushPair(clipped);
    s.xOld = x;
    s.y1 = s.y1Old = n1;
    s.y2 = s.y2Old = n2;
    s.y3 = s.y3Old = n3;
    return s.y4;
}

// One channel's eight ladder states in the filter, in the order of LadderLanes.
struct LadderFields {
    float* f[8];
    float get(int i) const { return *f[i]; }
};

LadderFields ladderFields(QLDirectFilter& d, bool right)
{
    float* a = d.ladderStateA;
    float* b = d.ladderStateB;
    if (right)
        return {{&b[QLDirectFilter::kXOldR], &b[QLDirectFilter::kY1R], &b[QLDirectFilter::kY1OldR],
                 &b[QLDirectFilter::kY2R], &b[QLDirectFilter::kY2OldR], &b[QLDirectFilter::kY3R],
                 &b[QLDirectFilter::kY3OldR], &b[QLDirectFilter::kY4R]}};
    return {{&a[QLDirectFilter::kXOldL], &b[QLDirectFilter::kY1L], &a[QLDirectFilter::kY1OldL],
             &a[QLDirectFilter::kY2L], &a[QLDirectFilter::kY2OldL], &a[QLDirectFilter::kY3L],
             &a[QLDirectFilter::kY3OldL], &a[QLDirectFilter::kY4L]}};
}

// Runs the ladder of channel `c0` over buffer `b0` in lane 0 and that of `c1` over `b1`
// in lane 1, each frame read from both buffers before it is written to them. Given one
// channel and one buffer twice, the lanes are equal and it runs that channel alone.
void runLadder(const LadderFields& c0, const LadderFields& c1, float* b0, float* b1, int count, float p, float k,
               float r)
{
    QLLanes lanes[8];
    for (int i = 0; i < 8; ++i)
        lanes[i] = QLLanes{c0.get(i), c1.get(i), 0.0f, 0.0f};
    LadderLanes s{lanes[0], lanes[1], lanes[2], lanes[3], lanes[4], lanes[5], lanes[6], lanes[7]};
    const QLLanes pl = qlSplat(p), kl = qlSplat(k), rl = qlSplat(r);
    for (int n = 0; n < count; ++n) {
        const QLLanes y = ladderTick(s, QLLanes{b0[n], b1[n], 0.0f, 0.0f}, pl, kl, rl);
        b0[n] = y[0];
        b1[n] = y[1];
    }
    const QLLanes out[8] = {s.xOld, s.y1, s.y1Old, s.y2, s.y2Old, s.y3, s.y3Old, s.y4};
    for (int i = 0; i < 8; ++i) {
        *c0.f[i] = out[i][0];
        *c1.f[i] = out[i][1];
    }
}

// The energy the band-pass's two output states (y1, y2) hold for the recursion
// y = a1 y1 + a2 y2, read in the units of the pair's own decay: the quadratic form of the
// solution P of A'PA - P = -I (A the recursion's matrix), times 1 + a2 = 1 - r^2 for poles of
// radius r. P sums the squares of a ring's samples over its whole decay, about its squared
// amplitude over 1 - r^2; so scaled, the form reads a ring as about its squared amplitude
// whatever the pair's damping, and pairs that differ in their resonance alone read the same
// states about alike (P itself reads them apart by the ratio of their 1 - r^2, up to 33
// times between Resonance 0 and 1, and so scaled a tone far above a low cutoff out of the
// states at every move of the resonance, which then rang at the cutoff). Any positive
// multiple of P falls from every sample to the next unless the input feeds it, so a switch
// that adds nothing as the forms read it pumps nothing.
// Every pair the band-pass computes is stable (in single precision too, over its whole
// range of cutoffs and resonances at every rate); one that were not would have no form and
// read every state as 0.
struct BandForm {
    double p = 0.0, q = 0.0, s = 0.0;  // P's entries times 1 + a2
    double a1, a2;

    // The form whose entries `e` holds (p, q, s, a1, a2; store).
    explicit BandForm(const double (&e)[5]) : p(e[0]), q(e[1]), s(e[2]), a1(e[3]), a2(e[4]) {}
    void store(double (&e)[5]) const
    {
        e[0] = p, e[1] = q, e[2] = s, e[3] = a1, e[4] = a2;
    }

    BandForm(double first, double second) : a1(first), a2(second)
    {
        const double den = (1.0 + a2) * ((1.0 - a2) * (1.0 - a2) - a1 * a1);
        if (!(den > 0.0 && a2 < 1.0))
            return;
        const double pp = 2.0 * (1.0 - a2) / den;
        const double decay = 1.0 + a2;
        p = pp * decay;
        q = a1 * a2 * pp / (1.0 - a2) * decay;
        s = (pp * a2 * a2 + 1.0) * decay;
    }

    double operator()(double y1, double y2) const { return p * y1 * y1 + 2.0 * q * y1 * y2 + s * y2 * y2; }
    // The reading of (y1, y2 + d) from `bare`, that of (y1, y2).
    double moved(double bare, double y1, double y2, double d) const { return bare + d * (2.0 * (q * y1 + s * y2) + s * d); }

    // The most of its reading any states keep over `frames` samples without input: the
    // largest eigenvalue of P^-1 (A^n)' P A^n, below 1 for frames > 0.
    double mostKeptOver(uint32_t frames) const
    {
        // A^n by squaring; A maps (y1, y2) to (a1 y1 + a2 y2, y1).
        double m00 = 1.0, m01 = 0.0, m10 = 0.0, m11 = 1.0;
        double b00 = a1, b01 = a2, b10 = 1.0, b11 = 0.0;
        for (uint32_t n = frames; n != 0u; n >>= 1) {
            if (n & 1u) {
                const double t00 = m00 * b00 + m01 * b10, t01 = m00 * b01 + m01 * b11;
                const double t10 = m10 * b00 + m11 * b10, t11 = m10 * b01 + m11 * b11;
                m00 = t00, m01 = t01, m10 = t10, m11 = t11;
            }
            if (n == 1u)
                break;  // the square no bit is left for
            const double t00 = b00 * b00 + b01 * b10, t01 = b00 * b01 + b01 * b11;
            const double t10 = b10 * b00 + b11 * b10, t11 = b10 * b01 + b11 * b11;
            b00 = t00, b01 = t01, b10 = t10, b11 = t11;
        }
        // K = M' P M; the pencil (K, P)'s larger root.
        const double pm00 = p * m00 + q * m10, pm01 = p * m01 + q * m11;
        const double pm10 = q * m00 + s * m10, pm11 = q * m01 + s * m11;
        const double k00 = m00 * pm00 + m10 * pm10, k01 = m00 * pm01 + m10 * pm11, k11 = m01 * pm01 + m11 * pm11;
        const double detP = p * s - q * q;
        const double trace = (s * k00 - 2.0 * q * k01 + p * k11) / detP;
        const double det = (k00 * k11 - k01 * k01) / detP;
        return 0.5 * (trace + std::sqrt(std::fmax(0.0, trace * trace - 4.0 * det)));
    }
};

// The form every pair of one cosine term c keeps, whatever its damping: for
// y = a1 y1 + a2 y2 with a1 = 2 c g and a2 = -(1 - a) g, g = 1 / (1 + a), one frame without
// input changes Q(y1, y2) = y1^2 - 2 c y1 y2 + y2^2 to Q(y, y1) = Q(y1, y2) - a (y - y2)^2
// (Q(y, y1) - Q(y1, y2) = (y - y2)(y + y2 - 2 c y1), and (1 + a) y + (1 - a) y2 = 2 c y1 makes
// the second factor -a (y - y2)). The damping a, which the resonance sets, never enters Q, so
// a switch of the resonance alone raises no Q and no run of such switches can: the loop only
// loses what its input does not bring. Q bounds the states themselves, y1^2 + y2^2 <= Q / (1 - c).
//
// That is exact arithmetic; the pair runs in single precision (or double, below), and two
// roundings move Q besides. Write 1 - c = k u, u = 2^-24 (the float cosine term lies on a grid
// of u below 1), and take a ring of cycle 2 pi / theta, 1 - c = theta^2 / 2.
// - The coefficients: the c a single-precision pair keeps exactly is a1 / (1 - a2), which
//   their rounding moves off the computed term by at most 3 u (a1, 1 - a2 and the g they share
//   each within a unit or so in relative terms): two resonances' forms read a ring apart by at
//   most G = 1 + 6 / k.
// - Each frame: the output's three roundings (two products and their sum; the input's terms
//   add nothing in silence, and the 1e-18 is lost in any state the rounding could pump) move
//   it by at most 6 u max |y|, and Q by at most 2 |dy| |y - c y1| <= 12 u sqrt(Q / (1 - c)) sqrt(Q):
//   a factor 1 + 12 sqrt(u / k) a frame, exp(26.7 / k) over the pi / theta frames of half a
//   cycle.
// - Over half a cycle the slowest pair (Resonance 1, a = 0.03 sin w) takes out at least
//   1 - exp(-0.06 pi) of Q, 0.828 kept, and every other pair more: a switch can move the
//   ring onto the axis that reads it most only as the ring turns, once in half a cycle.
// So over every half cycle Q is at most G exp(26.7 / k) times 0.828 of what it was: below 1
// where k > 256 (0.94 there; at k = 128 it would be 1.07), whatever the switches and their
// timing. The band-pass runs single precision there (a cosine term below 1 - 2^-16), and a
// switch of the resonance alone keeps the states as the law does. At and above it (the lowest
// cutoffs: under about 19, 39, 42, 84 and 169 Hz at 22.05, 44.1, 48, 96 and 192 kHz, Cutoff 0
// among them from 44.1 kHz up) it runs the same recursion in double precision
// (runPreciseBand), its pair worked out in double from the single-precision pair's own sine,
// cosine term and damping: every resonance's pair keeps that cosine term to within a few
// units of 2^-53, and with u = 2^-53 the factors above are 1 + 1e-8 and 1 + 1e-7 at the least
// cutoff the class takes (1 / 24,576 of the rate).
// The band rings at the cosine term the single-precision pair computes, as the law does (its
// centre lies on that term's grid: 10.5 Hz for 8 Hz asked for at 192 kHz).
constexpr float kPreciseCosine = 1.0f - 1.0f / 65536.0f;

// A switch of the band-pass's coefficients keeps its two output states, which the new
// pair may read as more energy than the old one held: switching back and forth could then
// pump the loop up without bound. A switch may add what the states have earned and not
// spent (`allowance`, a factor of the old reading `was`; earnBandAllowance); what it adds is
// spent, and where the new pair reads more than that, the states are scaled down to it and
// nothing is left. An allowance below 1 is a debt that switches of the resonance alone left
// (carryBandReading): a switch of the cutoff leaves the reading within the old reading times
// the allowance (the ceiling) where it can, else within the lesser of what a stay lends the
// old reading (with a debt to pay, the switch itself may add no more than that) and the
// ceiling over kBandDebtFloor, the states scaled down to it, and what the new reading passes
// the ceiling by is the debt the frames after it pay (planBandDebt). The states are those the
// new pair runs (single or double precision), `was` the old pair's reading of them before
// they were rounded to it.
// The pairs may read the states about the last input's part. The next frame adds b1 x1 of the
// last input x1 to what the two output states give, so as a pair would ring them out were the
// input to stop, they are (y1, y2 + x1 b1 / a2). Over a tone far above a low band, the states'
// step y1 - y2 follows b0 x1 (b1 / a2 is b0 within 1 - r^2), the tone's forced response,
// which the bare states read as a ring of about half the tone's amplitude whatever the band
// plays: read as if the input stopped, only what rings is read, and scaled about that part
// the forced response is left as it is (scaled with the bare states, what was taken out of
// the step rang at the band). Over an input far below the band (DC, a low tone under a high
// band) it is the other way about: the input moves little from frame to frame, the bare states
// are what rings, and read as if it stopped, its last sample reads as a step of b1 x1 that the
// next frame takes back; scaled about it, that step rings at the band.
// So a switch reads the states one of the two ways, the same for both pairs (readBandSwitch):
// as if the input stopped where the old pair, which ran over the input, reads them as less so
// about the whole of the last input's part, b1 x1 / a2 (its step holds what the input fed
// it), else bare. The new pair's reading is the one the guard bounds, so the choice is not
// left to it: chosen by the new pair's lesser reading, a high band flipped with a low one on
// every frame over noise played 3.27 times its settings held where the old pair's choice
// played 2.55 (DirectModeReturnsTest.cpp). Nor is it left to the part each pair reads apart
// (below): from a high band, whose part is next to nothing, the two readings differed by a
// hair that the sign of the last input decided, and about half the switches into a low band
// over a low tone read the states about the low band's part, a thousand times the states;
// scaled about it, that step rang at the low band (a 40.6 Hz tone under Cutoff 0.427 and
// 0.905 flipped every 3 periods at 192 kHz: 0.098 where the filter without guards plays
// 0.0062).
// And a pair reads the input's part weighed by where its band lies, exp(-(w / kBandInputAngle)^2)
// of it for its angle w (inputRatio): all of it at the lowest cutoffs, whose input mostly lies
// above them, next to none above 0.2 radian a frame (3 % of the rate), whose input mostly lies
// below them (unweighed, a jump from a low band to a high one over a tone below it rang past
// the bound; the figures are beside kBandInputAngle), and by where the input lies against
// it (inputShare): an input whose step (the larger of its last and the middle one of its last
// three, readBandSwitch says why) is less than the band's turn over its
// last sample, w x1, times sqrt(kBandInputStep) moves slower than the band rings, and its part
// is read apart only in proportion to the square of that step (DC, a tone or noise below a low
// band; read in full, each switch between two bands above a slow input left a step of its
// part in the states, and these steps added up in step with the input).
// A switch scales about the part read (y2 + in scaled, in kept), and the payment of the debt a switch of the
// cutoff leaves scales every frame's states about that frame's input the way that switch
// read them, its whole weighed part (bandPaysAboutInput; runBandPayment: an input's step
// read there as well moved none of the draws below kBandInputStep).
// In silence x1 is 0 and both ways read the bare states, so every argument about runs without
// input holds as it stands.
// A pair with a2 = 0 (Resonance 0 at a quarter of the rate) reads nothing of y2: its next
// frame is a1 y1 + b1 x1 whatever y2 holds, and the input's part is not read apart there. Its
// whole ratio is infinite (b1 / -0), and so is its whole part read about, +inf for any x1 that
// is not 0 (not a number for 0): either way the switch out of it reads the bare states. Its
// weighed ratio is 0 (not infinity times the weight, which is 0 in single precision there).
double wholeRatio(double b1, double a2) { return b1 / a2; }

double inputRatio(double b1, double a2, float angle)
{
    if (a2 == 0.0)
        return 0.0;
    const float turns = angle * (float)(1.0 / qlswitch::kBandInputAngle);
    return b1 / a2 * (double)std::exp(-turns * turns);
}

// The input's last step and the middle one of its last three, squared, from x1 (the last
// sample) and `past` (x2, x3, x4).
struct InputSteps {
    double last, middle;
    InputSteps(double x1, const float (&past)[3])
    {
        double steps[3] = {x1 - past[0], (double)past[0] - past[1], (double)past[1] - past[2]};
        for (double& s : steps)
            s *= s;
        last = steps[0];
        middle = std::fmax(std::fmin(steps[0], steps[1]), std::fmin(std::fmax(steps[0], steps[1]), steps[2]));
    }
};

// The share of its input ratio a pair reads apart where the input's (squared) step is `moved`
// and the band turns `angle` radians a frame: all of it from sqrt(kBandInputStep) times the
// band's turn over x1, else the square of the step over that.
double inputShare(float angle, double x1, double moved)
{
    const double turn = (double)angle * x1, least = qlswitch::kBandInputStep * (turn * turn);
    return moved >= least ? 1.0 : moved / least;
}

// One channel's readings at a switch from the pair `before` to `after`, of the states (y1, y2)
// with the last input x1: `in`, the new pair's part of the input read apart (0: the bare
// states), and the two pairs' readings so. `whole` is the old pair's whole input ratio, which
// chooses the way; ratioBefore and ratioAfter each pair's weighed ratio, angleBefore and
// angleAfter their angles, `past` the input samples before x1.
// Each pair's share is read by the larger of the input's last step and the middle one of its
// last three: the middle, because at every crest of a tone far above the band one step passes
// 0, never two in a row; the last, because an impulse (one sample among still ones) is all
// forced response. Where the input stood still before its last step (the middle step slow
// even to the lower band) and that step reads as faster, it may as well be the first sample
// of an onset (DC, a tone from its crest), which goes on where an impulse stops, and the two
// are not told apart until the next sample: the old pair then reads the states about the new
// pair's part too, so that the switch scales them only as far as the two pairs read that same
// part apart. Read about its own (the low band's part next to nothing), a switch into a high
// band one frame after an onset scaled the high band's part into the states, and it rang there
// (as recorded, on bench_limits_replay's bandpass-onsets: 6 of each 960 onsets inside flips
// past the bound, up to 14 times); by the middle step alone, impulses under a slow sine of a low Cutoff rang at
// the band (bench_band_draws' seed 9303 row 1532, 10.6 times the bound); by the larger of the
// last two steps, 14 of each 960 onsets. Both pairs' shares read against the higher band would
// also keep the two from reading a step at the edge between the two bands apart (of
// bandpass-onsets' 1,440 onsets aimed there, 2 past the bound, at most 1.07 times, where so
// none), but the flips through silence after noise then kept up to twice as much sounding
// (bandpass's searched draws through silence; FilterCallPatternsTest.cpp).
struct BandSwitchReading {
    double in, was, is;
};

__attribute__((always_inline)) inline BandSwitchReading readBandSwitch(const BandForm& before, const BandForm& after,
                                                                      double whole, double ratioBefore,
                                                                      double ratioAfter, float angleBefore,
                                                                      float angleAfter, double y1, double y2, double x1,
                                                                      const float (&past)[3])
{
    const double bare = before(y1, y2), stopped = before.moved(bare, y1, y2, whole * x1);
    if (bare <= stopped)
        return {0.0, bare, after(y1, y2)};
    const InputSteps steps(x1, past);
    const double most = std::fmax(steps.last, steps.middle);
    const float lower = std::fmin(angleBefore, angleAfter);
    const double in = ratioAfter * inputShare(angleAfter, x1, most) * x1;
    const double out = inputShare(lower, x1, steps.middle) < inputShare(lower, x1, most)
                           ? in
                           : ratioBefore * inputShare(angleBefore, x1, most) * x1;
    return {in, before.moved(bare, y1, y2, out), after(y1, y2 + in)};
}

template <class State>
void scaleAbout(State& y1, State& y2, double in, double scale)
{
    y1 *= (State)scale;
    y2 = y2 * (State)scale + (State)((scale - 1.0) * in);
}

template <class State>
__attribute__((noinline, cold)) void payBandDebt(State& y1, State& y2, const BandSwitchReading& r,
                                                 double& allowance)
{
    const double ceiling = r.was * allowance;
    if (!(r.is > ceiling)) {
        allowance = 1.0;
        return;
    }
    const double most = std::fmin(r.was * qlswitch::kBandMostAStayLends, ceiling / qlswitch::kBandDebtFloor);
    if (!(r.is > most)) {
        allowance = ceiling / r.is;
        return;
    }
    scaleAbout(y1, y2, r.in, std::sqrt(most / r.is));
    // A run of rises of the resonance alone can take the allowance down past the least
    // double (0): the states are then scaled to no reading, and nothing is left to pay.
    allowance = most > 0.0 ? ceiling / most : 1.0;
}

template <class State>
__attribute__((always_inline)) inline void keepBandEnergy(State& y1, State& y2, const BandSwitchReading& r,
                                                          double& allowance)
{
    if (allowance < 1.0) {
        payBandDebt(y1, y2, r, allowance);
        return;
    }
    double scale;
    if (qlSpendAllowance(r.was, r.is, allowance, scale))
        scaleAbout(y1, y2, r.in, scale);
}

// A switch of the resonance alone moved a reading from `was` to `is`, the states kept: a rise
// is spent from `allowance` (below 1, a debt), and a fall gives back what the rises since
// the last switch of the cutoff took (`taken`, a factor, 1 for nothing), no more and never
// past what a stay lends. So the reading times the allowance is no higher after such a
// switch than before it, and no run of such switches lends the cutoff's next switch more than
// the frames between them earned. Both are the one factor `back`: was / is, a rise's below 1,
// a fall's held to what was taken. (Silent states, read 0 by both, give back what was taken:
// there is nothing left for it to pay for.)
void carryBandReading(double was, double is, double& allowance, double& taken)
{
    const double back = was >= is * taken ? taken : was / is;
    allowance = std::fmin(qlswitch::kBandMostAStayLends, allowance * back);
    taken /= back;
}

// The frames the band-pass ran with the pair `ran` since its last switch earn a quarter of
// what that pair's form is sure to take out of any states over them, carried from switch to
// switch and held to what a stay lends (QLSwitchEnergy.h, the band-pass's family).
__attribute__((always_inline)) inline void earnBandAllowance(double (&allowance)[2], int& framesRun, const BandForm& ran)
{
    const double kept = ran.mostKeptOver((uint32_t)framesRun);
    framesRun = 0;
    // No frames (all is kept), or a pair with no form (what it keeps is not a number), earn
    // nothing; a pair whose poles are at 0 keeps nothing after two frames and lends the most.
    if (!(kept >= 0.0 && kept < 1.0))
        return;
    // kept^-kBandGiveBack, the quarter's power taken as two square roots.
    static_assert(qlswitch::kBandGiveBack == 0.25, "the band-pass earns a quarter of its keep");
    const double earned = std::sqrt(std::sqrt(1.0 / kept));
    for (double& a : allowance)
        a = std::fmin(qlswitch::kBandMostAStayLends, a * earned);
}

// A glide's first step in one stage channel, a control period or more after the switch
// before, from the pair `before` its last sample ran with (`high` formed with formedQ) to
// the pair `after`, whose f is newF: read about
// the input's part (qlStageInputsLow), the step may add up to `allowance` (a factor of at
// least 1, what the stage earned by its decay since it last ran out; 1: nothing). The step's
// own frame runs the law's arithmetic (the new f on the damping high was formed with), and
// the new form reads the free states (band, low less the input's part) as that frame leaves
// them (the input aside), and where the frame leaves more than `allowance` times what the
// old form reads now, the free states are scaled down to it about the input's part (high
// formed again around the same input) and the allowance starts again from 1.
void keepStageAboutItsInput(float& band, float& low, float& high, const QLStageEnergyForm& before,
                            const QLStageEnergyForm& after, float formedQ, float newF, double& allowance)
{
    if (!before.stable || !after.stable)
        return;
    const double b = band;
    const double input = (double)high + (b * formedQ + (double)low);
    const double heldLow = qlStageInputsLow(before, b, low, input);
    const double free = (double)low - heldLow;
    const double band1 = b - (double)newF * (b * formedQ + free), low1 = free + (double)newF * band1;
    const double was = before(b, free), is = after(band1, low1);
    if (!(is > was))
        return;
    const double room = was * allowance;
    if (is <= room)
        return;
    const double scale = std::sqrt(room / is);
    allowance = 1.0;
    band = (float)(b * scale);
    low = (float)(heldLow + free * scale);
    high = (float)(input - ((double)band * formedQ + (double)low));
}

}  // namespace

QLDirectFilter::QLDirectFilter(QLSystemInfo& info)
    : systemInfo(&info), dampingTable(getFilterTable2()), frequencyTable(getFilterTable1())
{
    const float sr = info.sampleRate;
    lineL.create(info.memoryManager, 1600, 1, 1);
    lineR.create(info.memoryManager, 1600, 1, 1);

    freqIndexScale = (2.0f / sr) * 10.0f;
    maxFreq = sr * (8.0f / 17.0f);
    minFreq = sr * (1.0f / 24576.0f);
    radiansPerHz = 6.28319f / sr;
    quarterTurn = 1.5707965f;
    samplesPerMs = sr * 0.001f;

    lineLength = (unsigned int)(info.sampleRateRatio * 1600.0f);
    lineL.setSize(lineLength);
    lineL.clear();

    // The loop's damping low-pass at 6 kHz: t is the tangent of w to fifth order.
    const float fc = sr < 6000.0f ? sr : 6000.0f;
    const float w = fc * (3.14159f / sr);
    const float w2 = w * w;
    const float w3 = w2 * w;
    const float w5 = w3 * w2;
    const float t = w + 0.333333f * w3 + 0.133333f * w5;
    dampTan = t;
    dampPole = t - 1.0f;
    dampNorm = 1.0f / (t + 1.0f);

    lineR.setSize(lineLength);
    lineR.clear();
}

QLDirectFilter::~QLDirectFilter()
{
    lineR.release();
    lineL.release();
}

bool QLDirectFilter::linesReady() const
{
    return lineLength > 0 && lineL.data != nullptr && lineR.data != nullptr && lineL.size >= lineLength &&
           lineR.size >= lineLength;
}

void QLDirectFilter::calcFinalCoeff(int m)
{
    const float hz = lastFreq;
    const float s = lastRes;
    const FilterTableColumn column = filterTableColumn(hz * freqIndexScale);
    const float hc = hz < minFreq ? minFreq : (hz > maxFreq ? maxFreq : hz);
    combDelayTarget = (hz >= 1.0f ? 500.0f / hz : 11.111111f) * samplesPerMs;
    const float pw = (float)std::pow((double)s, (double)0.9f);

    switch (m) {
    case 0: {
        const float limited = pw < 0.0f ? 0.0f : (pw > 0.96f ? 0.96f : pw);
        const FilterTableReading r =
            readFilterTables(entries(frequencyTable), entries(dampingTable), column, filterTableRow(10.0f * limited));
        svfTarget[0] = r.f;
        svfTarget[1] = r.q;
        break;
    }
    case 1: {
        const float w = hc * radiansPerHz;
        const float sn = std::sin(w);
        const float alpha = sn * (1.0f - 0.97f * pw);
        const float g = 1.0f / (1.0f + alpha);
        const float b0 = (sn * 0.5f) * g;
        const float b1 = -(sn * 0.5f) * g;
        const float cs = std::sin(quarterTurn + w);
        const float a2 = -(g * (1.0f - alpha));
        const float a1 = -(g * (cs * -2.0f));
        switchBand(sn, cs, alpha, {b0, b1, a1, a2}, w);
        break;
    }
    case 2: {
        FilterTableRow row;
        if (pw > 0.9f) {
            // Only row 9 is read.
            row.floor = 8.0f;
            row.offset = 88.0f;
            row.weight = 1.0f;
        } else {
            row = filterTableRow(10.0f * (pw > 0.0f ? pw : 0.0f));
        }
        const FilterTableReading r = readFilterTables(entries(frequencyTable), entries(dampingTable), column, row);
        lp4Target[0] = r.f;
        lp4Target[1] = r.q;
        break;
    }
    case 4: {
        // Past Nyquist (or infinite) the parabola turns the coefficient negative or NaN:
        // the ladder holds at Nyquist.
        const float sr = systemInfo->sampleRate;
        const float fc = hz < sr * 0.5f ? (hz + hz) / sr : 1.0f;
        ladderCoeff = (fc * -0.8f + 1.8f) * fc;
        ladderPole = (ladderCoeff + ladderCoeff) - 1.0f;
        const float t = (1.0f - ladderCoeff) * 1.386249f;
        const float t2 = t * t + 12.0f;
        ladderFeedback = ((t * 6.0f + t2) * s) / (t * -6.0f + t2);
        break;
    }
    default:
        break;
    }
    combFeedback = -pw;
}

// The band-pass takes the pair of sine sn, cosine term cs and damping alpha, computed in single
// precision as `pair` (b0, b1, a1, a2) at the angle w (`angle`), and runs it in double precision where its cosine term
// lies within 2^-16 of 1 (kPreciseCosine). A switch that keeps the cosine term (and so the
// precision) keeps the states, the account carrying their reading; any other is guarded by
// keepBandEnergy on the states as the new pair runs them.
void QLDirectFilter::switchBand(float sn, float cs, float alpha, const float (&pair)[4], float angle)
{
    if (bandPrecise || cs >= kPreciseCosine) {
        switchPreciseBand(sn, cs, alpha, pair, angle);
        return;
    }
    const BandForm before(bandForm), after(pair[2], pair[3]);
    const double ratioBefore = bandInputRatio, ratioAfter = inputRatio(pair[1], pair[3], angle);
    earnBandAllowance(bandAllowance, bandFramesRun, before);
    const bool keep = cs == bandCosine;
    float &y1L = resoSection[kOut1L], &y2L = resoSection[kOut2L];
    float &y1R = resoSection[kOut1R], &y2R = resoSection[kOut2R];
    const float x1L = resoSection[kInL], x1R = resoSection[kInR];
    const BandSwitchReading l = readBandSwitch(before, after, bandWholeRatio, ratioBefore, ratioAfter, bandAngle, angle,
                                               y1L, y2L, x1L, bandInBefore[0]);
    const BandSwitchReading r = readBandSwitch(before, after, bandWholeRatio, ratioBefore, ratioAfter, bandAngle, angle,
                                               y1R, y2R, x1R, bandInBefore[1]);
    if (keep) {
        carryBandReading(l.was, l.is, bandAllowance[0], bandTaken[0]);
        carryBandReading(r.was, r.is, bandAllowance[1], bandTaken[1]);
    } else {
        keepBandEnergy(y1L, y2L, l, bandAllowance[0]);
        keepBandEnergy(y1R, y2R, r, bandAllowance[1]);
        bandPaysAboutInput[0] = l.in != 0.0;
        bandPaysAboutInput[1] = r.in != 0.0;
        bandTaken[0] = bandTaken[1] = 1.0;
    }
    bandInputRatio = ratioAfter;
    bandWholeRatio = wholeRatio(pair[1], pair[3]);
    bandAngle = angle;
    after.store(bandForm);
    resoSection[kB0] = pair[0];
    resoSection[kB1] = pair[1];
    resoSection[kA2] = pair[3];
    resoSection[kA1] = pair[2];
    if (bandPayFrames > 0 || (!keep && (bandAllowance[0] < 1.0 || bandAllowance[1] < 1.0)))
        planBandDebt(!keep);
    bandCosine = cs;
}

// A switch from or to a pair in double precision: its pair worked out from the same sine,
// cosine term and damping, the states carried over in the precision the new pair runs.
__attribute__((noinline)) void QLDirectFilter::switchPreciseBand(float sn, float cs, float alpha,
                                                                 const float (&single)[4], float angle)
{
    const bool precise = cs >= kPreciseCosine;
    double pair[4] = {single[0], single[1], single[2], single[3]};
    if (precise) {
        const double g = 1.0 / (1.0 + (double)alpha), half = 0.5 * (double)sn * g;
        pair[0] = half;
        pair[1] = -half;
        pair[2] = 2.0 * (double)cs * g;
        pair[3] = -(1.0 - (double)alpha) * g;
    }
    const BandForm before(bandForm), after(pair[2], pair[3]);
    const double ratioBefore = bandInputRatio, ratioAfter = inputRatio(pair[1], pair[3], angle);
    earnBandAllowance(bandAllowance, bandFramesRun, before);
    float* const outs[2][2] = {{&resoSection[kOut1L], &resoSection[kOut2L]}, {&resoSection[kOut1R], &resoSection[kOut2R]}};
    const int in[2] = {kInL, kInR};
    for (int ch = 0; ch < 2; ++ch) {
        double& y1 = bandOut[2 * ch];
        double& y2 = bandOut[2 * ch + 1];
        if (!bandPrecise) {
            y1 = *outs[ch][0];
            y2 = *outs[ch][1];
        }
        const float x1 = resoSection[in[ch]];
        const BandSwitchReading r = readBandSwitch(before, after, bandWholeRatio, ratioBefore, ratioAfter, bandAngle,
                                                   angle, y1, y2, x1, bandInBefore[ch]);
        if (cs == bandCosine) {
            carryBandReading(r.was, r.is, bandAllowance[ch], bandTaken[ch]);
            continue;
        }
        bandTaken[ch] = 1.0;
        bandPaysAboutInput[ch] = r.in != 0.0;
        if (precise) {
            keepBandEnergy(y1, y2, r, bandAllowance[ch]);
            *outs[ch][0] = (float)y1;
            *outs[ch][1] = (float)y2;
            continue;
        }
        // Into single precision: the states rounded first, so that the guard reads what runs.
        float f1 = (float)y1, f2 = (float)y2;
        BandSwitchReading rounded = r;
        rounded.is = after(f1, f2 + rounded.in);
        keepBandEnergy(f1, f2, rounded, bandAllowance[ch]);
        *outs[ch][0] = f1;
        *outs[ch][1] = f2;
    }
    bandPrecise = precise;
    bandInputRatio = ratioAfter;
    bandWholeRatio = wholeRatio(pair[1], pair[3]);
    bandAngle = angle;
    after.store(bandForm);
    std::memcpy(bandPair, pair, sizeof bandPair);
    resoSection[kB0] = single[0];
    resoSection[kB1] = single[1];
    resoSection[kA2] = single[3];
    resoSection[kA1] = single[2];
    planBandDebt(cs != bandCosine);
    bandCosine = cs;
}

// The band-pass's debts paid over the frames after a switch: a switch of the cutoff (`cutoff`)
// that leaves one spreads it over the next kBandDebtMs, each channel's states scaled by the
// same factor every frame (runBandPayment); any other switch spreads what is left over the
// frames left, or ends the payment where nothing is.
__attribute__((noinline)) void QLDirectFilter::planBandDebt(bool cutoff)
{
    if (cutoff && (bandAllowance[0] < 1.0 || bandAllowance[1] < 1.0))
        bandPayFrames = std::max(1, (int)(samplesPerMs * (float)qlswitch::kBandDebtMs));
    else if (bandPayFrames == 0)
        return;
    // (Channels that owe alike, as a source on both does, take one step.)
    bool owing = false;
    for (int ch = 0; ch < 2; ++ch) {
        const double a = bandAllowance[ch];
        bandPayStep[ch] = !(a < 1.0) ? 1.0
                          : ch == 1 && a == bandAllowance[0] ? bandPayStep[0]
                                                             : std::pow(a, 0.5 / (double)bandPayFrames);
        bandPayInStep[ch] = (bandPayStep[ch] - 1.0) * (bandPaysAboutInput[ch] ? bandInputRatio : 0.0);
        owing = owing || a < 1.0;
    }
    bandPayPowFrames = 0;
    if (!owing)
        bandPayFrames = 0;
}

// Each mode computes its own coefficients from the values it last took (modeFreq, modeRes),
// so a mode the filter comes back to takes the values in force, however they moved while it
// was away, through its glide and its guards as any change. The comb's are computed in every
// mode, and its delay glides from the one it last ran with.
void QLDirectFilter::clock(int m, float freq, float res, int count)
{
    lastFreqArg = freq;
    glideKept = false;
    const bool returning = m != mode;
    mode = m;
    const float hz = cutoffToHz(freq);
    const float r = scaledResonance(m, res);
    // The pair the stages' last sample ran with: on a return, the mode's own last values.
    float ranF = coeff1, ranQ = coeff2;
    coeff1 = coeff1Step = coeff2 = coeff2Step = 0.0f;
    const float* target1 = nullptr;
    const float* target2 = nullptr;
    switch (m) {
    case 0:
        target1 = &svfTarget[0];
        target2 = &svfTarget[1];
        break;
    case 2:
        target1 = &lp4Target[0];
        target2 = &lp4Target[1];
        break;
    case 3:
        target1 = &combDelayTarget;
        target2 = &combFeedback;
        break;
    default:
        break;
    }
    // The glide starts at the mode's last final coefficients (the comb's delay at the one its
    // glide reached).
    if (target1) {
        coeff1 = m == 3 ? combDelayRan : *target1;
        coeff2 = *target2;
    }
    // The comb's record (index 3) is that of every computation; modes past 4 compute only it.
    const int own = (unsigned)m < 5u ? m : 3;
    const bool changed = !(hz == modeFreq[own] && r == modeRes[own]);
    if (changed) {
        lastFreq = modeFreq[own] = modeFreq[3] = hz;
        lastRes = modeRes[own] = modeRes[3] = r;
        calcFinalCoeff(m);
    }
    if (!target1)
        return;
    if (returning) {
        ranF = coeff1;
        ranQ = coeff2;
        if (m != 3)
            restartGlideAllowance();
    }
    // A block of no frames glides nothing: the next block starts at the new values.
    if (count >= 1 && (changed || coeff1 != *target1)) {
        const float step = (float)(1.0 / (double)count);
        coeff1Step = (*target1 - coeff1) * step;
        coeff2Step = (*target2 - coeff2) * step;
    }
    if (m == 3) {
        combDelayRan = combDelayTarget;
    } else if (changed) {
        // The stages' next sample runs on the glide's first pair (the new values
        // themselves in a block of one frame, or of none).
        const float f = count >= 1 ? coeff1 + coeff1Step : *target1;
        const float q = count >= 1 ? coeff2 + coeff2Step : *target2;
        keepStageEnergies(m, ranF, ranQ, f, q, count);
    }
}

// Values that change on calls of a control period or more, a control period apart or
// more, glide and play as they always did. A switch in a shorter call (nearly a jump), or
// within a control period of the one before, is kept at its first step: flipped on every
// short call, the switches alone would pump the stages up without bound. The later steps of
// such a block's glide are switches as large (flipped on calls of one and two frames in turn
// they rang a resonant high-pass up to 16 times its level): they run one frame at a time
// and spend what the stages earned, read about the input's part as the first step is
// (runKeptGlide, qlGlideStepOnAllowance).
//
// The first step reads the stages about the part of their states the input holds (a stage
// fed a steady x rests at band 0 and low x whatever its pair: qlStageInputsLow), never that
// offset, which no switch makes louder. Read whole, as it once was, a jump or flip over DC
// or a low tone on short calls clicked by its first steps where the glide's law plays
// nothing: a lone Cutoff jump over DC 0.5 at Resonance 1 up to 0.67 on 1-frame calls in the
// high-pass and 0.18 in the low-pass (48 kHz), and Resonance flipped 0.06 <-> 1 every 200
// frames at Cutoff 1 over a 55 Hz tone of 0.5 at 0.52 on 7-frame calls (48 kHz), where the
// law plays 0.0023, 1.1e-5 and 0.0036, and the filter now 0.0017, 1.1e-5 and 0.0036. A
// switch a period or more after the one before (QLSwitchPace) plays the law's own
// arithmetic on its first frame, on an allowance of its own that the frames earn as the
// later steps' does (keepStageAboutItsInput), so that a player's moves play the law's bits
// where the allowance lasts. One within a period of the switch before gets none: the new
// pair reads no more than the old one did (qlKeepAboutInputsPart). Spending an allowance
// there as well, cutoff and resonance flipped on every 1-frame call pump the high-pass to
// 23.3 against 5.53 held at 44.1 kHz (27.6 against 6.04 at 48 kHz) and the low-pass to 20.9
// against 2.08; with it they stay within four times that. The price is a player's moves
// with a new value on every call shorter than a period: of the 60 renders of
// DirectSweeps.h's sweeps, walks and jumps (calls of 1 to 15 frames over noise, two tones
// and DC) per mode and rate, 10 to 20 play the law's bits (all 60 without the pace), the
// rest at most -16.8 dB from them (of the render's peak) and no more than 0.003 dB louder
// at their peak.
void QLDirectFilter::keepStageEnergies(int m, float oldF, float oldQ, float newF, float newQ, int count)
{
    const int period = systemInfo->controlPeriodInt;
    const bool fast = switchPace.switched(period);
    if (!fast && count >= period)
        return;
    keepFirstStep(m, oldF, oldQ, newF, newQ, count, fast);
}

// Apart from the window's test above, so that the calls it lets pass pay for none of this.
// Every kept first step earns for the frames since the last one, a single frame at the share
// of the pair that ran it (stretchShare).
__attribute__((noinline)) void QLDirectFilter::keepFirstStep(int m, float oldF, float oldQ, float newF, float newQ,
                                                             int count, bool fast)
{
    const QLStageEnergyForm before(oldF, oldQ), after(newF, newQ);
    // What the frames since the last kept switch earned, at the lesser share of the pairs
    // that began and ended them (after a single frame both are the pair that ran it).
    const uint32_t frames = framesRun - framesEarned;
    const double share = std::fmin(stretchShare, qlGlideShare(before, oldF, oldQ));
    earnGlideAllowance(share, frames);
    framesEarned = framesRun;
    glideKept = count > 1 && (coeff1Step != 0.0f || coeff2Step != 0.0f);
    if (glideKept)
        glideFirstForm = after;
    else
        stretchShare = qlGlideShare(after, newF, newQ);
    keepEachStage(m, before, after, oldQ, newF, newQ, fast);
}

// `frames` frames that took out at least `share` of the stages' reading each: a quarter of
// what they took is earned, the same factor for every stage.
void QLDirectFilter::earnGlideAllowance(double share, uint32_t frames)
{
    if (!(frames > 0u && share > 0.0))
        return;
    const double earned = frames == 1u ? 1.0 + qlswitch::kGlideGiveBack * share
                                      : std::exp(qlswitch::kGlideGiveBack * (double)frames * qlStageDecayOfShare(share));
    for (double& a : glideAllowance)
        a = std::fmin(qlswitch::kGlideMostAStayLends, a * earned);
    for (double& a : firstStepAllowance)
        a = std::fmin(kFirstStepMostAStayLends, a * earned);
}

// A fresh start (prepared, or another mode): nothing earned, from the pair now in force.
void QLDirectFilter::restartGlideAllowance()
{
    for (double& a : glideAllowance)
        a = 1.0;
    for (double& a : firstStepAllowance)
        a = 1.0;
    framesEarned = framesRun;
    stretchShare = qlGlideShare(QLStageEnergyForm(coeff1, coeff2), coeff1, coeff2);
}

// Every stage of the mode switches between the same two pairs, whose forms are read once.
void QLDirectFilter::keepEachStage(int m, const QLStageEnergyForm& before, const QLStageEnergyForm& after, float oldQ,
                                   float newF, float newQ, bool fast)
{
    float* s = m == 0 ? svfState : lp4State;
    const int stages = m == 0 ? 2 : 4;  // band, low, high of each, left then right
    for (int k = 0; k < stages; ++k) {
        if (fast)
            qlKeepAboutInputsPart(s[3 * k], s[3 * k + 1], s[3 * k + 2], before, after, oldQ, newQ,
                                  [&before](double band, double low, double input) {
                                      return qlStageInputsLow(before, band, low, input);
                                  });
        else
            keepStageAboutItsInput(s[3 * k], s[3 * k + 1], s[3 * k + 2], before, after, oldQ, newF,
                                   firstStepAllowance[k]);
    }
}

void QLDirectFilter::prepare(int m, float freq, float res)
{
    lastFreq = cutoffToHz(freq);
    lastRes = scaledResonance(m, res);
    calcFinalCoeff(m);
    coeff1Step = coeff2Step = 0.0f;
    coeff1 = coeff2 = 0.0f;
    if (m == 0) {
        coeff1 = svfTarget[0];
        coeff2 = svfTarget[1];
    } else if (m == 2) {
        coeff1 = lp4Target[0];
        coeff2 = lp4Target[1];
    } else if (m == 3) {
        coeff1 = combDelayTarget;
    }
    combDelayRan = combDelayTarget;
    const int own = (unsigned)m < 5u ? m : 3;
    modeFreq[own] = modeFreq[3] = lastFreq;
    modeRes[own] = modeRes[3] = lastRes;
    switchPace = QLSwitchPace();
    glideKept = false;
    restartGlideAllowance();
    std::memset(svfState, 0, sizeof svfState);
    std::memset(lp4State, 0, sizeof lp4State);
    std::memset(ladderStateA, 0, sizeof ladderStateA);
    std::memset(ladderStateB, 0, sizeof ladderStateB);
    dampStateL = dampPrevL = dampStateR = dampPrevR = 0.0f;
    combOutL = combOutR = 0.0f;
    lineL.clear();
    lineR.clear();
    mode = m;
}

void QLDirectFilter::blockprocessWet(float* left, float* right, int count, int m, float freq, float res)
{
    clock(m, freq, res, count);
    blockprocessReal(left, right, count);
}

void QLDirectFilter::resetMode(int m)
{
    if (m == 0)
        std::memset(svfState, 0, sizeof svfState);
}

void QLDirectFilter::blockprocessReal(float* left, float* right, int count) { process<true>(left, right, count); }

void QLDirectFilter::blockprocessRealMono(float* buffer, int count) { process<false>(buffer, nullptr, count); }

bool QLDirectFilter::statesFinite(int m) const
{
    switch (m) {
    case 0:
        return qlEffectFinite(svfState, 6);
    case 1:
        return qlEffectFinite(resoSection, 10);
    case 2:
        return qlEffectFinite(lp4State, 12);
    case 3:
        return qlAllFinite(dampStateL, dampPrevL, combOutL, dampStateR, dampPrevR, combOutR);
    case 4:
        return qlEffectFinite(ladderStateA, 7) && qlEffectFinite(ladderStateB, 9);
    default:
        return true;
    }
}

void QLDirectFilter::clearStates(int m)
{
    switch (m) {
    case 0:
        std::memset(svfState, 0, sizeof svfState);
        break;
    case 1:
        for (int k : {kInL, kOut2L, kOut1L, kInR, kOut2R, kOut1R})
            resoSection[k] = 0.0f;
        std::memset(bandOut, 0, sizeof bandOut);
        std::memset(bandInBefore, 0, sizeof bandInBefore);
        break;
    case 2:
        std::memset(lp4State, 0, sizeof lp4State);
        break;
    case 3:
        dampStateL = dampPrevL = combOutL = dampStateR = dampPrevR = combOutR = 0.0f;
        lineL.clear();
        lineR.clear();
        break;
    case 4:
        std::memset(ladderStateA, 0, sizeof ladderStateA);
        std::memset(ladderStateB, 0, sizeof ladderStateB);
        break;
    default:
        break;
    }
}

template <bool Stereo>
void QLDirectFilter::process(float* left, float* right, int count)
{
    if (count < 1)
        return;
    // An input sample that is not finite (not a number, an infinity) is taken as silence
    // before it reaches a state, so the filter rings on as if the sample had been silent.
    if (Stereo)
        qlEffectTakeInput(left, right, count);
    else if (!qlEffectFinite(left, count))
        qlEffectSilenceNonFinite(left, count);
    // Once per block: a sample that is not finite from a state that overflowed starts the
    // mode's states again from silence, and the output keeps only its finite samples.
    // (The comb's saturator writes no such sample into its lines.)
    const int m = mode;
    if (m == 1) {
        // The three input samples before the last that the block leaves (the last is the
        // states'), taken from the frames before it where the block is shorter.
        const int in[2] = {kInL, kInR};
        for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch) {
            const float* x = ch == 0 ? left : right;
            float* past = bandInBefore[ch];
            const float before[3] = {resoSection[in[ch]], past[0], past[1]};
            for (int k = 0; k < 3; ++k)
                past[k] = count >= k + 2 ? x[count - 2 - k] : before[k + 1 - count];
        }
    }
    if (m == 1 && (bandPayFrames > 0 || bandPrecise))
        runBandApart<Stereo>(left, right, count);
    else
        run<Stereo>(left, right, count);
    switchPace.ran(count);
    framesRun += (uint32_t)count;
    if (m == 1)
        qlswitch::countFrames(bandFramesRun, count);
    const bool outputFinite = Stereo ? qlEffectHandOut(left, right, count) : qlEffectWrittenFinite(left, count);
    if (!outputFinite || !statesFinite(m)) {
        if (!Stereo)
            qlEffectSilenceNonFinite(left, count);
        clearStates(m);
    }
}

// A kept glide (keepStageEnergies) runs one frame at a time; each later step switches
// every stage from the pair it last ran with to the next on what the stages have earned
// (qlGlideStepOnAllowance), after the frame before it has earned its share. The frames' own
// arithmetic is that of the block loop, so that a glide whose steps all stay within what
// was earned plays the block loop's bits.
template <bool Stereo>
void QLDirectFilter::runKeptGlide(float* left, float* right, int count)
{
    run<Stereo>(left, right, 1);
    float* s = mode == 0 ? svfState : lp4State;
    const int stages = mode == 0 ? 2 : 4;  // band, low, high of each, left then right
    QLStageQuadratic before = glideFirstForm;
    double share = qlGlideShare(before, coeff1, coeff2);
    for (int n = 1; n < count; ++n) {
        // The frame just run earns (qlGlideShare is no more than its decay).
        const double earned = 1.0 + qlswitch::kGlideGiveBack * share;
        const float oldQ = coeff2;
        const float newF = coeff1 + coeff1Step, newQ = coeff2 + coeff2Step;
        const QLStageEnergyForm after(newF, newQ);
        for (int k = 0; k < stages; ++k) {
            double& a = glideAllowance[k];
            a = std::fmin(qlswitch::kGlideMostAStayLends, a * earned);
            qlGlideStepOnAllowance(s[3 * k], s[3 * k + 1], s[3 * k + 2], oldQ, before, after, a);
        }
        before = after;
        share = qlGlideShare(before, newF, newQ);
        run<Stereo>(left + n, Stereo ? right + n : nullptr, 1);
    }
    // The frames from the last one on earn later (process counts the block's frames after
    // this).
    framesEarned = framesRun + (uint32_t)count - 1u;
    stretchShare = share;
}

template <bool Stereo>
void QLDirectFilter::run(float* left, float* right, int count)
{
    if (glideKept) {
        glideKept = false;
        if (mode == 0 || mode == 2) {
            runKeptGlide<Stereo>(left, right, count);
            return;
        }
    }
    switch (mode) {
    case 0: {
        float c1 = coeff1, c2 = coeff2;
        const float s1 = coeff1Step, s2 = coeff2Step;
        QLChamberlinStage l, r;
        l.band = svfState[0], l.low = svfState[1], l.high = svfState[2];
        r.band = svfState[3], r.low = svfState[4], r.high = svfState[5];
        for (int n = 0; n < count; ++n) {
            const float f = (c1 += s1);
            const float q = (c2 += s2);
            l.tick(left[n], f, q);
            left[n] = l.high;
            if (Stereo) {
                r.tick(right[n], f, q);
                right[n] = r.high;
            }
        }
        coeff1 = c1;
        coeff2 = c2;
        svfState[0] = l.band, svfState[1] = l.low, svfState[2] = l.high;
        svfState[3] = r.band, svfState[4] = r.low, svfState[5] = r.high;
        break;
    }
    case 1: {
        const float b0 = resoSection[kB0], b1 = resoSection[kB1], a1 = resoSection[kA1], a2 = resoSection[kA2];
        float xL = resoSection[kInL], y2L = resoSection[kOut2L], y1L = resoSection[kOut1L];
        float xR = resoSection[kInR], y2R = resoSection[kOut2R], y1R = resoSection[kOut1R];
        for (int n = 0; n < count; ++n) {
            const float x = left[n];
            const float y1 = y1L + kGuard;
            const float out = y2L * a2 + y1 * a1 + x * b0 + xL * b1;
            xL = x;
            y2L = y1;
            y1L = out;
            left[n] = out;
            if (Stereo) {
                const float xr = right[n];
                const float y1r = y1R + kGuard;
                const float outR = y2R * a2 + y1r * a1 + xr * b0 + xR * b1;
                xR = xr;
                y2R = y1r;
                y1R = outR;
                right[n] = outR;
            }
        }
        resoSection[kInL] = xL, resoSection[kOut2L] = y2L, resoSection[kOut1L] = y1L;
        resoSection[kInR] = xR, resoSection[kOut2R] = y2R, resoSection[kOut1R] = y1R;
        break;
    }
    case 2: {
        float c1 = coeff1, c2 = coeff2;
        const float s1 = coeff1Step, s2 = coeff2Step;
        float st[12];
        std::memcpy(st, lp4State, sizeof st);
        for (int n = 0; n < count; ++n) {
            const float f = (c1 += s1);
            const float q = (c2 += s2);
            for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch) {
                float* s = st + 6 * ch;  // band, low, high of stage A, then of stage B
                float* io = ch == 0 ? left : right;
                const float bandA = s[2] * f + s[0] + kGuard;
                const float bandB = s[5] * f + s[3] + kGuard;
                const float lowA = bandA * f + s[1];
                const float lowB = bandB * f + s[4];
                s[0] = bandA;
                s[3] = bandB;
                s[1] = lowA + kGuard;
                s[4] = lowB + kGuard;
                s[2] = io[n] - (bandA * q + lowA + kGuard);
                s[5] = lowA - (bandB * q + lowB + kGuard);
                io[n] = lowB;
            }
        }
        coeff1 = c1;
        coeff2 = c2;
        std::memcpy(lp4State, st, sizeof st);
        break;
    }
    case 3: {
        if (!linesReady())
            return;
        float c1 = coeff1;
        const float s1 = coeff1Step;
        const float fb = combFeedback;
        const unsigned int len = lineLength;
        // The longest delay reads the oldest sample of the right line, whose channel runs
        // one sample behind the left: a delay of the whole line would read the sample
        // just written, and the echo would jump to none.
        const float longest = len >= 2 ? (float)(len - 2) : 0.0f;
        float* bufL = lineL.data;
        float* bufR = lineR.data;
        unsigned int w = writePos;
        float stL = dampStateL, prL = dampPrevL, outL = combOutL;
        float stR = dampStateR, prR = dampPrevR, outR = combOutR;
        for (int n = 0; n < count; ++n) {
            float d = (c1 += s1);
            // A delay beyond the line (a cutoff in Hz below about 13.8 Hz, or a glide run
            // past its block) reads the line's far end.
            if (!(d > 0.0f))
                d = 0.0f;
            if (d > longest)
                d = longest;
            int p = (int)((float)w - d);
            if (p <= -1)
                p += (int)len;

            bufL[w] = saturate(outL * fb + left[n]) + kGuard;
            if (++w >= len)
                w = 0;
            const float sL = (bufL[p] - dampPole * stL) * dampNorm;
            outL = (prL + sL) * dampTan;
            stL = prL = sL;
            left[n] = outL;

            if (Stereo) {
                bufR[w] = saturate(outR * fb + right[n]) + kGuard;
                const float sR = (bufR[p] - dampPole * stR) * dampNorm;
                outR = (prR + sR) * dampTan;
                stR = prR = sR;
                right[n] = outR;
            }
        }
        coeff1 = c1;
        writePos = w;
        dampStateL = stL, dampPrevL = prL, combOutL = outL;
        dampStateR = stR, dampPrevR = prR, combOutR = outR;
        break;
    }
    case 4: {
        const LadderFields l = ladderFields(*this, false);
        if (!Stereo) {
            runLadder(l, l, left, left, count, ladderCoeff, ladderPole, ladderFeedback);
            break;
        }
        const LadderFields r = ladderFields(*this, true);
        if (left == right) {
            // One buffer for both channels: the right channel filters the left one's
            // output, frame by frame. The right ladder runs one frame behind the left one,
            // reading in lane 1 what lane 0 has just written.
            runLadder(l, l, left, left, 1, ladderCoeff, ladderPole, ladderFeedback);
            runLadder(l, r, left + 1, left, count - 1, ladderCoeff, ladderPole, ladderFeedback);
            runLadder(r, r, left + count - 1, left + count - 1, 1, ladderCoeff, ladderPole, ladderFeedback);
        } else {
            runLadder(l, r, left, right, count, ladderCoeff, ladderPole, ladderFeedback);
        }
        break;
    }
    default:
        break;
    }
}

namespace {

// One channel of the band-pass over `count` frames with the pair c (b0, b1, a1, a2), its states
// y1, y2 and last input x1 in the arithmetic of State, both output states scaled by `step`
// after every frame about the input's part, as keepBandEnergy scales them: y1 and y2 + b0 x,
// so that y2 takes `inStep` (step - 1) b0 of the frame's input besides.
template <class State>
void payBandChannel(const State (&c)[4], State& y1, State& y2, float& x1, float* buf, int count, State step,
                    State inStep)
{
    State x1s = x1;
    for (int n = 0; n < count; ++n) {
        const State x = buf[n];
        const State y = y1 + (State)kGuard;
        const State out = y2 * c[3] + y * c[2] + x * c[0] + x1s * c[1];
        x1s = x;
        y2 = y * step + x * inStep;
        y1 = out * step;
        buf[n] = (float)out;
    }
    x1 = (float)x1s;
}

// Both channels of the band-pass in double precision as the two lanes of one vector, left and
// right: each lane runs the arithmetic of one channel's loop (payBandChannel's with `step` and
// `inStep`, or runPreciseBand's without them) in its order, so the output and the states keep
// the bits of the channels run one after the other, where their buffers are apart. (y1, y2)
// are bandOut's, (x1L, x1R) the last inputs.
typedef double BandLanes __attribute__((vector_size(16)));

// Whether the two channels' buffers share no frame (a host may hand one buffer for both).
inline bool apart(const float* left, const float* right, int count)
{
    const uintptr_t l = (uintptr_t)left, r = (uintptr_t)right, bytes = (uintptr_t)count * sizeof(float);
    return l + bytes <= r || r + bytes <= l;
}

template <bool Paying>
__attribute__((always_inline)) inline void runPreciseLanes(const double (&c)[4], double (&states)[4], float& x1L,
                                                           float& x1R, float* left, float* right, int count,
                                                           BandLanes step, BandLanes inStep)
{
    const BandLanes b0 = {c[0], c[0]}, b1 = {c[1], c[1]}, a1 = {c[2], c[2]}, a2 = {c[3], c[3]};
    const BandLanes guard = {(double)kGuard, (double)kGuard};
    BandLanes y1 = {states[0], states[2]}, y2 = {states[1], states[3]}, x1 = {(double)x1L, (double)x1R};
    for (int n = 0; n < count; ++n) {
        const BandLanes x = {(double)left[n], (double)right[n]};
        const BandLanes y = y1 + guard;
        const BandLanes out = y2 * a2 + y * a1 + x * b0 + x1 * b1;
        x1 = x;
        if (Paying) {
            y2 = y * step + x * inStep;
            y1 = out * step;
        } else {
            y2 = y;
            y1 = out;
        }
        left[n] = (float)out[0];
        right[n] = (float)out[1];
    }
    x1L = (float)x1[0], x1R = (float)x1[1];
    states[0] = y1[0], states[1] = y2[0], states[2] = y1[1], states[3] = y2[1];
}

}  // namespace

// The band-pass's recursion in double precision (switchBand): the frame's arithmetic as the
// single-precision loop's, the output and the states' single-precision view rounded from it.
template <bool Stereo>
void QLDirectFilter::runPreciseBand(float* left, float* right, int count)
{
    if (Stereo && apart(left, right, count)) {
        runPreciseLanes<false>(bandPair, bandOut, resoSection[kInL], resoSection[kInR], left, right, count, BandLanes{},
                               BandLanes{});
    } else {
        // One channel after the other: the right one, on a buffer shared with the left, runs
        // over the left one's output.
        const double b0 = bandPair[0], b1 = bandPair[1], a1 = bandPair[2], a2 = bandPair[3];
        float* const io[2] = {left, right};
        const int in[2] = {kInL, kInR};
        for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch) {
            float* buf = io[ch];
            double x1 = resoSection[in[ch]], y1 = bandOut[2 * ch], y2 = bandOut[2 * ch + 1];
            for (int n = 0; n < count; ++n) {
                const double x = buf[n];
                const double y = y1 + (double)kGuard;
                const double out = y2 * a2 + y * a1 + x * b0 + x1 * b1;
                x1 = x;
                y2 = y;
                y1 = out;
                buf[n] = (float)out;
            }
            resoSection[in[ch]] = (float)x1;
            bandOut[2 * ch] = y1;
            bandOut[2 * ch + 1] = y2;
        }
    }
    resoSection[kOut1L] = (float)bandOut[0], resoSection[kOut2L] = (float)bandOut[1];
    resoSection[kOut1R] = (float)bandOut[2], resoSection[kOut2R] = (float)bandOut[3];
}

// The frames of a debt's payment (planBandDebt): the band-pass as it runs, each channel's two
// output states scaled by its step after every frame; what they paid is taken off the debt,
// all of it with the payment's last frame. Both channels in double precision run as one
// vector's lanes; any other payment one channel after the other (payBandChannels).
template <bool Stereo>
__attribute__((always_inline)) inline void QLDirectFilter::runBandPayment(float* left, float* right, int count)
{
    if (Stereo && bandPrecise && apart(left, right, count)) {
        runPreciseLanes<true>(bandPair, bandOut, resoSection[kInL], resoSection[kInR], left, right, count,
                              BandLanes{bandPayStep[0], bandPayStep[1]}, BandLanes{bandPayInStep[0], bandPayInStep[1]});
        resoSection[kOut1L] = (float)bandOut[0], resoSection[kOut2L] = (float)bandOut[1];
        resoSection[kOut1R] = (float)bandOut[2], resoSection[kOut2R] = (float)bandOut[3];
    } else {
        payBandChannels<Stereo>(left, right, count);
    }
    bandPayFrames -= count;
    settleBandPayment(count);
}

template <bool Stereo>
__attribute__((noinline)) void QLDirectFilter::payBandChannels(float* left, float* right, int count)
{
    float* const io[2] = {left, right};
    const int in[2] = {kInL, kInR}, out1[2] = {kOut1L, kOut1R}, out2[2] = {kOut2L, kOut2R};
    for (int ch = 0; ch < (Stereo ? 2 : 1); ++ch) {
        if (bandPrecise) {
            payBandChannel(bandPair, bandOut[2 * ch], bandOut[2 * ch + 1], resoSection[in[ch]], io[ch], count,
                           bandPayStep[ch], bandPayInStep[ch]);
            resoSection[out1[ch]] = (float)bandOut[2 * ch];
            resoSection[out2[ch]] = (float)bandOut[2 * ch + 1];
        } else {
            const float pair[4] = {resoSection[kB0], resoSection[kB1], resoSection[kA1], resoSection[kA2]};
            const float step = (float)bandPayStep[ch];
            const double ratio = bandPaysAboutInput[ch] ? bandInputRatio : 0.0;
            payBandChannel(pair, resoSection[out1[ch]], resoSection[out2[ch]], resoSection[in[ch]], io[ch], count,
                           step, (float)(((double)step - 1.0) * ratio));
        }
    }
}

// What a call of `count` frames of the payment paid is taken off each channel's debt: the
// step's square to the count, worked out once for a run of calls of one length between two
// plans (the same factor, so the debt keeps the bits it had when each call worked it out).
// The payment's last frame takes off what is left.
__attribute__((always_inline)) inline void QLDirectFilter::settleBandPayment(int count)
{
    if (bandPayFrames == 0) {
        for (double& a : bandAllowance)
            a = a < 1.0 ? 1.0 : a;
        bandPayStep[0] = bandPayStep[1] = 1.0;
        return;
    }
    if (count != bandPayPowFrames) {
        double step[2];
        for (int ch = 0; ch < 2; ++ch) {
            step[ch] = bandPrecise ? bandPayStep[ch] : (double)(float)bandPayStep[ch];
            bandPayPow[ch] = step[ch] == 1.0                    ? 1.0
                             : ch == 1 && step[1] == step[0] ? bandPayPow[0]
                                                             : std::pow(step[ch], 2.0 * count);
        }
        bandPayPowFrames = count;
    }
    for (int ch = 0; ch < 2; ++ch) {
        double& a = bandAllowance[ch];
        if (a < 1.0) {
            const double paid = a / bandPayPow[ch];
            a = paid < 1.0 ? paid : 1.0;  // std::fmin(1.0, paid), a not-a-number paid among it
        }
    }
}

// The band-pass's frames that its single-precision loop in run does not take: a debt's
// payment's, then those of a pair in double precision.
template <bool Stereo>
__attribute__((always_inline)) inline void QLDirectFilter::runBandApart(float* left, float* right, int count)
{
    const int paying = count < bandPayFrames ? count : bandPayFrames;
    if (paying > 0)
        runBandPayment<Stereo>(left, right, paying);
    if (paying == count)
        return;
    if (bandPrecise)
        runPreciseBand<Stereo>(left + paying, Stereo ? right + paying : nullptr, count - paying);
    else
        run<Stereo>(left + paying, Stereo ? right + paying : nullptr, count - paying);
}
