#pragma once
// The network both echo reverbs run: per channel four lines, each an all-pass stage
// (0.667 around a modulatable delay) followed by a plain modulatable delay and a
// one-pole damping filter, the four damped values mixed by a Householder reflection
// and the two channels crossed by a sum/difference butterfly into the next frame's
// feedback. The eight main lengths lie in equal pitch steps between the room's basic
// period and 1.375 times it, rounded down to primes, the all-pass lengths fixed
// fractions of them; each line's gain falls 60 dB over the decay time.
//
// RevPelkarEco and RevPelkarEcoShot hold one as a member and add their own mix.
// Every group of four lines is one four-lane vector; the owner keeps the object on a
// 16-byte boundary (QLAligned). Allocation happens only in the constructor and
// update(); tick(), the parameter setters and process() allocate nothing, take no
// lock and do no I/O.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QLLib/effects/QLDSPBuffer.h"
#include "QLLib/guitar/QLGuitarMath.h"
#include "QLLib/effects/QLInstructionSets.h"
#include "QLLib/effects/QLSwitchEnergy.h"

class QLSystemInfo;
class QLMemoryManager;

typedef float QLEcoLanes __attribute__((vector_size(16)));
typedef int QLEcoLaneInts __attribute__((vector_size(16)));

namespace qlEco {

// Where four lines are read after the write at pos, each `offset` samples back: the
// difference truncated toward zero, wrapped once by the length when negative.
inline QLEcoLaneInts readIndices(int pos, int length, QLEcoLanes offset)
{
    const QLEcoLanes at = (float)pos - offset;
    QLEcoLaneInts p = __builtin_convertvector(at, QLEcoLaneInts);
    p += (p < 0) & length;
    return p;
}

inline QLEcoLanes readAt(float* const (&lines)[4], QLEcoLaneInts p)
{
    return QLEcoLanes{lines[0][p[0]], lines[1][p[1]], lines[2][p[2]], lines[3][p[3]]};
}

inline QLEcoLanes readTaps(float* const (&lines)[4], int pos, int length, QLEcoLanes offset)
{
    return readAt(lines, readIndices(pos, length, offset));
}

// While the room glides, a read moves through its line at other than one sample of content
// a frame: a growing room reads samples again and hands out more than it takes from the
// line, a shrinking one skips samples and takes more than it hands out. At an even pace
// that comes to nothing over a move and back; but a room that grows while the lines are
// loud and shrinks while they are quiet (the decay and damping moved in step with it) would
// create more than it destroys, at any duty, and pump the loops up without bound.
//
// So what a moving read hands out beyond what it takes is paid for, as a share of the energy
// all the lines hold between their reads and writes (in nats), from a credit that the
// loops' own decay earns every frame (a quarter of it) and that skipped samples give back,
// up to what a move over the room's whole range and back asks. A read that asks more than
// is left hands out its sample scaled down to what the credit pays; every other read keeps
// its sample exactly. A player's room moves, each far apart or a sweep that grows as much as
// it shrinks, never ask more than they earned and play the unguarded law bit for bit;
// in-range moves in quick succession, at any timing, leave the loops falling on balance.
//
// The account is kept a group of four reads (one frame's reads of four lines) at a time:
// what the lines hold takes the group's four steps (what went in less what each read took)
// as one sum, never below nothing, and the credit settles what the four made together
// (a read that skipped samples gives back against one that read a sample again), at the
// energy after the group. Only a group whose reads together ask more than is left settles
// read by read, at that energy, scaling down those that ask more than is then left. What
// the four made together is what they made; only where the group has to scale may a read's
// place in the group decide which sample is scaled.
struct ReadAccount {
    // What a lone move over the whole room asks (how it was measured stands beside it).
    static constexpr double kCap = qlswitch::kEchoReadCap;
    // What a square in an all-pass line counts for against one in a plain delay line. The
    // stage (out = 0.667 in + its line's tap, the line takes in - 0.667 out) keeps
    // out^2 + line^2 / (1 - 0.667^2) equal to in^2 + tap^2 / (1 - 0.667^2): a sample its read
    // hands out twice makes that much more in the loops than its square. Counted as its
    // square, the all-pass reads of a room that glides back and forth within a few control
    // periods (its steps on ticks every few frames) made more than the credit paid for, the
    // plain reads giving back what they took, and pumped the loops up without end.
    static constexpr double kAllpassWeight = 1.0 / (1.0 - (double)0.667f * (double)0.667f);

    double energy = 0.0;  // what the lines hold between their reads and writes
    double credit = kCap;  // nats earned and given back, not yet spent (silent lines: all; owed: below 0)
    double earn = 0.0;    // nats the decay earns a frame

    // What the lines held when the reads began to move is summed only once a read asks
    // something or gives back to a credit below its cap: most stretches of moving reads
    // never do, and then what the lines hold decides nothing. Until then (energyKnown
    // false) each read's two terms (what went in, what it took) are kept in order in
    // `steps`, and the samples between each read and its write as they stood (`start`) are
    // left where they are: new writes reach them only after their line's length less their
    // count, so the sum is taken within `framesLeft` frames at the latest. The sum, and the
    // steps replayed after it in order, give the energy bit for bit as if it had been kept
    // from the stretch's first frame.
    struct Window {
        float* lines[4];
        int pos, length;
        QLEcoLaneInts at;
        double weight;  // what a square of these lines counts for (see kAllpassWeight)
    };
    static constexpr int kStepFrames = 256;  // frames the steps hold
    static constexpr int kStepGroups = 4 * kStepFrames;
    // A group's steps as kept while the energy is not known: what went in and what the reads
    // took as they are (squared when replayed), and in place of a read's sample (then not a
    // number) what it took from its line where that was not just its sample.
    struct Step {
        QLEcoLanes written, tap;
        double taken[4];
        double weight;
    };
    Step* step(int group) { return steps + group; }
    void keep(int group, QLEcoLanes written, QLEcoLanes tap, double weight)
    {
        Step* const s = step(group);
        std::memcpy(&s->written, &written, sizeof written);
        std::memcpy(&s->tap, &tap, sizeof tap);
        s->weight = weight;
    }

    bool energyKnown = true;
    int framesLeft = 0;
    int logged = 0;  // groups whose steps are kept
    Step* steps = nullptr;  // kStepGroups groups' steps, the owner's
    Window start[4] = {};

    // The reads begin to move with the lines' samples after the reads at `at` up to the
    // writes: the stretch's account starts from what they hold, summed now or later.
    void begin(const Window (&windows)[4])
    {
        int frames = steps ? kStepFrames : 0;
        for (int g = 0; g < 4; ++g) {
            start[g] = windows[g];
            const int length = windows[g].length;
            for (int k = 0; k < 4; ++k) {
                // The samples the sum reads (as held counts them) and the writes until the
                // first of them is written over.
                const int left = length - heldCount(windows[g].pos, length, windows[g].at[k]) - 1;
                frames = left < frames ? left : frames;
            }
        }
        logged = 0;
        energyKnown = false;
        framesLeft = frames;
        if (frames <= 0)
            resolve();
    }

    // Before each frame of a stretch whose energy is not yet known.
    void frameStep()
    {
        if (--framesLeft < 0)
            resolve();
    }


    // The energy as it would have been kept from the stretch's start: what the lines held
    // then, and every kept group's step after it.
    __attribute__((noinline)) void resolve()
    {
        double e = 0.0;
        for (const Window& w : start)
            e += held(w.lines, w.pos, w.length, w.at) * w.weight;
        for (int g = 0; g < logged; ++g) {
            const Step* const s = step(g);
            // A read that passed just its own finite sample took its square; the others'
            // takings stand beside them (their samples kept as not a number).
            double w2[4], t2[4];
            squares(s->written, w2, s->weight);
            squares(s->tap, t2, s->weight);
            for (int k = 0; k < 4; ++k)
                t2[k] = t2[k] == t2[k] ? t2[k] : s->taken[k];
            e = groupStep(e, w2, t2);
        }
        energy = e;
        energyKnown = true;
    }

    // What the lines hold after a group's four steps: e plus what went in (w2) less what the
    // reads took, summed two lanes at a time, never below nothing (not a number: nothing).
    __attribute__((always_inline)) static double groupStep(double e, const double* w2, const double* taken)
    {
#if defined(__SSE2__)
        const __m128d d = _mm_add_pd(_mm_sub_pd(_mm_loadu_pd(w2), _mm_loadu_pd(taken)),
                                     _mm_sub_pd(_mm_loadu_pd(w2 + 2), _mm_loadu_pd(taken + 2)));
        const double sum = _mm_cvtsd_f64(d) + _mm_cvtsd_f64(_mm_unpackhi_pd(d, d));
#else
        const double sum = ((w2[0] - taken[0]) + (w2[2] - taken[2])) + ((w2[1] - taken[1]) + (w2[3] - taken[3]));
#endif
        const double rest = e + sum;
        return rest > 0.0 ? rest : 0.0;
    }

    // What four reads made together (x2 less what they took, summed as groupStep sums), and
    // the lanes where a read made something or not a number.
    __attribute__((always_inline)) static double groupMade(const double* x2, const double* taken, double* made,
                                                          int& lanes)
    {
#if defined(__SSE2__)
        const __m128d lo = _mm_sub_pd(_mm_loadu_pd(x2), _mm_loadu_pd(taken));
        const __m128d hi = _mm_sub_pd(_mm_loadu_pd(x2 + 2), _mm_loadu_pd(taken + 2));
        _mm_storeu_pd(made, lo);
        _mm_storeu_pd(made + 2, hi);
        const __m128d zero = _mm_setzero_pd();
        lanes = _mm_movemask_pd(_mm_cmpneq_pd(lo, zero)) | _mm_movemask_pd(_mm_cmpneq_pd(hi, zero)) << 2;
        const __m128d d = _mm_add_pd(lo, hi);
        return _mm_cvtsd_f64(d) + _mm_cvtsd_f64(_mm_unpackhi_pd(d, d));
#else
        lanes = 0;
        for (int k = 0; k < 4; ++k) {
            made[k] = x2[k] - taken[k];
            lanes |= (made[k] != 0.0) << k;
        }
        return (made[0] + made[2]) + (made[1] + made[3]);
#endif
    }

    static int heldCount(int pos, int length, int j)
    {
        const int last = pos > 0 ? pos - 1 : length - 1;
        if (j < 0 || j >= length || j == last)
            return 0;
        return j > last ? length - 1 - j + last + 1 : last - j;
    }

    // std::fmin(kCap, c) without the library call (not a number: kCap, as there).
    static double capped(double c) { return c < kCap ? c : kCap; }

    void earnFrames(int frames)
    {
        credit = capped(credit + earn * (double)frames);
    }

    // One group of four lines, after `written` went in at the write and the reads at p
    // (which stood at `at` the frame before) took `tap`.
    __attribute__((always_inline)) void pay(float* const (&lines)[4], int length, QLEcoLanes written,
                                            QLEcoLaneInts p, QLEcoLaneInts& at, QLEcoLanes& tap, double weight = 1.0)
    {
        // Finite: not above the largest float in size (not a number fails the compare).
        const QLEcoLaneInts finite = (QLEcoLanes)((QLEcoLaneInts)tap & 0x7fffffff) <= FLT_MAX;
        // Mostly a read passed just the one sample it took: then that sample's square is all
        // it took, with no walk over the line, and it hands out just what it took: it makes
        // nothing and leaves the credit as it is, so only what the lines hold moves (a sample
        // that is not finite goes through settle, which silences it). A read one sample past
        // where it stood, in a line of two samples or more, moved one the shorter way round:
        // most frames need no more than that to tell (payEach tells the rest).
        if (__builtin_expect(laneBits((p == at + 1) & finite) == 15 && length > 1, 1)) {
            // All four passed one finite sample: the group's step, or what it is made of kept
            // for later.
            if (energyKnown) {
                double w2[4], x2[4];
                squares(written, w2, weight);
                squares(tap, x2, weight);
                energy = groupStep(energy, w2, x2);
            } else {
                keep(logged, written, tap, weight);
                ++logged;
            }
            at = p;
            return;
        }
        tap = payEach(lines, length, written, p, at, tap, weight);
        at = p;
    }

    // A group whose reads did not all pass just one finite sample (as far as pay could tell).
    // Returns what they hand out.
    __attribute__((always_inline)) QLEcoLanes payEach(float* const (&lines)[4], int length, QLEcoLanes written,
                                                      QLEcoLaneInts p, QLEcoLaneInts at, QLEcoLanes tap,
                                                      double weight = 1.0)
    {
        // How far each read moved through its line, the shorter way round.
        const int half = length / 2;
        QLEcoLaneInts d = p - at;
        d -= (d > half) & length;
        d += (d < -half) & length;
        // What the reads took is found from the plain squares, then weighed as the squares are
        // (a read that passed just its own sample took exactly what it hands out).
        double w2[4], x2[4], taken[4], made[4];
        squares(written, w2, weight);
        squares(tap, x2, 1.0);
        takenByReads(lines, length, d, at, x2, taken);
        for (int k = 0; k < 4; ++k) {
            x2[k] *= weight;
            taken[k] *= weight;
        }
        int lanes;
        const double net = groupMade(x2, taken, made, lanes);
        if (!energyKnown) {
            // Only a group that asks, or gives back to a credit below its cap, needs to know
            // what the lines hold; the others' steps are kept, with what each read took.
            if (!(net > 0.0 || net != net || (net < 0.0 && credit < kCap))) {
                keepTaken(logged, written, taken, weight);
                ++logged;
                return tap;
            }
            resolve();
        }
        energy = groupStep(energy, w2, taken);
        if (lanes == 0)
            return tap;
        return settleGroup(net, made, x2, tap);
    }

    // The credit's part for a group that made `net` together (made, each read's share), at
    // the energy after its steps. Returns what the reads hand out.
    __attribute__((always_inline)) QLEcoLanes settleGroup(double net, const double* made, const double* x2,
                                                          QLEcoLanes tap)
    {
        if (net <= 0.0) {
            // Nothing made together gives nothing back; a credit at its cap stays there.
            if (net < 0.0 && energy > 0.0 && credit < kCap)
                credit = capped(credit - net / energy);
            return tap;
        }
        const double ask = energy > 0.0 ? net / energy : HUGE_VAL;
        if (ask <= credit) {
            credit -= ask;
            return tap;
        }
        // More than is left (or not a number): read by read, in lane order.
        float out[4];
        std::memcpy(out, &tap, sizeof out);
        for (int k = 0; k < 4; ++k)
            if (made[k] != 0.0 || made[k] != made[k])
                settleMade(made[k], x2[k], out[k]);
        std::memcpy(&tap, out, sizeof out);
        return tap;
    }

    // A group's steps kept with what each read took (its sample kept as not a number).
    void keepTaken(int group, QLEcoLanes written, const double* taken, double weight)
    {
        Step* const s = step(group);
        s->weight = weight;
        const QLEcoLanes none = {__builtin_nanf(""), __builtin_nanf(""), __builtin_nanf(""), __builtin_nanf("")};
        std::memcpy(&s->written, &written, sizeof written);
        std::memcpy(&s->tap, &none, sizeof none);
        std::memcpy(s->taken, taken, sizeof s->taken);
    }

    // What each of four reads took from its line, having moved d samples on from `at` (their
    // squares x2 given): the samples it passed, its own included, less those it came back
    // over, added in the order the read met them (walkTaken's sums). A read that passed one
    // sample took that sample's square, one that stayed took nothing, and one two on the
    // sample before its own as well; the few others are walked.
    __attribute__((always_inline)) static void takenByReads(float* const (&lines)[4], int length,
                                                            QLEcoLaneInts d, QLEcoLaneInts at,
                                                            const double* x2, double* taken)
    {
#if defined(__SSE2__)
        const __m128i one = (__m128i)(d == 1);
        const __m128d lo = _mm_and_pd(_mm_loadu_pd(x2), _mm_castsi128_pd(_mm_unpacklo_epi32(one, one)));
        const __m128d hi = _mm_and_pd(_mm_loadu_pd(x2 + 2), _mm_castsi128_pd(_mm_unpackhi_epi32(one, one)));
        _mm_storeu_pd(taken, lo);
        _mm_storeu_pd(taken + 2, hi);
#else
        for (int k = 0; k < 4; ++k)
            taken[k] = d[k] == 1 ? x2[k] : 0.0;
#endif
        for (int m = laneBits((d != 0) & (d != 1)); m != 0; m &= m - 1) {
            const int k = __builtin_ctz(m);
            if (d[k] == 2) {
                const int j = at[k] + 1 < length ? at[k] + 1 : 0;
                const double next = (double)lines[k][j];
                taken[k] = next * next + x2[k];
            } else {
                taken[k] = walkTaken(lines[k], length, at[k], d[k]);
            }
        }
    }

    // What one read that stood at j and moved d samples on took, walked sample by sample.
    static double walkTaken(const float* line, int length, int j, int d)
    {
        double taken = 0.0;
        for (int dk = d; dk > 0; --dk) {
            if (++j >= length)
                j = 0;
            taken += (double)line[j] * (double)line[j];
        }
        for (int dk = d; dk < 0; ++dk) {
            taken -= (double)line[j] * (double)line[j];
            if (--j < 0)
                j = length - 1;
        }
        return taken;
    }

    // Bit k set where lane k's mask is.
    static int laneBits(QLEcoLaneInts m)
    {
#if defined(__SSE2__)
        return _mm_movemask_ps((__m128)m);
#else
        return (m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8);
#endif
    }

    // The four lanes' squares in double (exact), each times `weight`.
    static void squares(QLEcoLanes v, double* out, double weight)
    {
#if defined(__SSE2__)
        const __m128 f = (__m128)v;
        const __m128d lo = _mm_cvtps_pd(f), hi = _mm_cvtps_pd(_mm_movehl_ps(f, f));
        const __m128d m = _mm_set1_pd(weight);
        _mm_storeu_pd(out, _mm_mul_pd(_mm_mul_pd(lo, lo), m));
        _mm_storeu_pd(out + 2, _mm_mul_pd(_mm_mul_pd(hi, hi), m));
#else
        for (int k = 0; k < 4; ++k)
            out[k] = (double)v[k] * (double)v[k] * weight;
#endif
    }

    // One read's share of the credit, at the energy after its group: it made `made` (its
    // sample's square t2 less what it took) and hands out `tap`, scaled down to what the
    // credit pays when it asks more than is left.
    void settleMade(double made, double t2, float& tap)
    {
        if (made <= 0.0) {
            // Nothing made (the read passed just the sample it hands out) gives nothing back;
            // a credit already at its cap stays there whatever comes back.
            if (made < 0.0 && energy > 0.0 && credit < kCap)
                credit = capped(credit - made / energy);
            return;
        }
        const double ask = energy > 0.0 ? made / energy : HUGE_VAL;
        if (ask <= credit) {
            credit -= ask;
            return;
        }
        const double t = (double)tap;
        const double kept = t2 - (ask - credit) * energy;
        const float scaled = kept > 0.0 ? (float)(t * std::sqrt(kept / t2)) : 0.0f;
        tap = std::fabs(scaled) >= FLT_MIN ? scaled : 0.0f;
        // A read that moved back put the samples it came back over into its line again, and
        // silencing what it hands out takes none of them out: what they ask beyond the credit
        // stays owed, a credit below nothing that the decay and skipped samples pay off before
        // a read may make anything again. Forgiven, a room gliding back over a few samples a
        // frame, up and down every few dozen frames, pumped the loops up without bound.
        credit = kept < 0.0 && energy > 0.0 ? kept / energy : 0.0;
    }

    // What four lines hold between the reads at `at` and the write before pos: each line's
    // samples after its read up to that write, in line order, in at most two straight runs.
    static double held(float* const (&lines)[4], int pos, int length, QLEcoLaneInts at)
    {
        double e = 0.0;
        const int last = pos > 0 ? pos - 1 : length - 1;
        for (int k = 0; k < 4; ++k) {
            const float* line = lines[k];
            int j = at[k];
            if (j < 0 || j >= length || j == last)
                continue;
            if (j > last) {
                e = addSquares(e, line + j + 1, line + length);
                j = -1;
            }
            e = addSquares(e, line + j + 1, line + last + 1);
        }
        return e;
    }

    // e plus the squares of [from, to), summed in sixteen lanes: lane j adds the squares of the
    // samples 16i + j in order; lane j meets lane j + 8 and then lane j + 4, which leaves four,
    // met as (0 + 2) + (1 + 3); the last samples past the final sixteen are added one by one
    // after them. A float's square is exact in double, so the machine's forms below (four
    // lanes to a register, two, or one) give the same bits. The lanes' additions do not wait
    // on one another, so a long line is summed at the pace its samples are loaded.
#if defined(__x86_64__)
    // Four lanes to a 256-bit register, where the machine has AVX.
    __attribute__((target("avx"))) static double addSquaresAvx(double e, const float* from, const float* to)
    {
        __m256d acc[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
        for (; to - from >= 16; from += 16) {
#pragma GCC unroll 4
            for (int h = 0; h < 4; ++h) {
                const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(from + 4 * h));
                acc[h] = _mm256_add_pd(acc[h], _mm256_mul_pd(v, v));
            }
        }
        const __m256d four = _mm256_add_pd(_mm256_add_pd(acc[0], acc[2]), _mm256_add_pd(acc[1], acc[3]));
        const __m128d d = _mm_add_pd(_mm256_castpd256_pd128(four), _mm256_extractf128_pd(four, 1));
        e += _mm_cvtsd_f64(d) + _mm_cvtsd_f64(_mm_unpackhi_pd(d, d));
        for (; from < to; ++from)
            e += (double)*from * (double)*from;
        // The upper halves of the registers handed back free at any optimization (see
        // qlRunWithAvx).
        _mm256_zeroupper();
        return e;
    }
#endif

    static double addSquares(double e, const float* from, const float* to)
    {
#if defined(__x86_64__)
        // Asked as the library loads (qlMachineHasAvx); until then two lanes go to a
        // register, which gives the same sums.
        if (qlMachineHasAvx)
            return addSquaresAvx(e, from, to);
#endif
        return addSquaresPaired(e, from, to);
    }

    // The same, two lanes to a register where there is SSE2, one by one otherwise.
    static double addSquaresPaired(double e, const float* from, const float* to)
    {
#if defined(__SSE2__)
        __m128d acc[8];
        for (__m128d& a : acc)
            a = _mm_setzero_pd();
        for (; to - from >= 16; from += 16) {
#pragma GCC unroll 4
            for (int h = 0; h < 4; ++h) {
                const __m128 v = _mm_loadu_ps(from + 4 * h);
                const __m128d a = _mm_cvtps_pd(v), b = _mm_cvtps_pd(_mm_movehl_ps(v, v));
                acc[2 * h] = _mm_add_pd(acc[2 * h], _mm_mul_pd(a, a));
                acc[2 * h + 1] = _mm_add_pd(acc[2 * h + 1], _mm_mul_pd(b, b));
            }
        }
        // Lanes 0..3 of the four left, as two pairs.
        const __m128d low = _mm_add_pd(_mm_add_pd(acc[0], acc[4]), _mm_add_pd(acc[2], acc[6]));
        const __m128d high = _mm_add_pd(_mm_add_pd(acc[1], acc[5]), _mm_add_pd(acc[3], acc[7]));
        const __m128d d = _mm_add_pd(low, high);
        e += _mm_cvtsd_f64(d) + _mm_cvtsd_f64(_mm_unpackhi_pd(d, d));
#else
        double lane[16] = {};
        for (; to - from >= 16; from += 16)
            for (int j = 0; j < 16; ++j)
                lane[j] += (double)from[j] * (double)from[j];
        double four[4];
        for (int j = 0; j < 4; ++j)
            four[j] = (lane[j] + lane[j + 8]) + (lane[j + 4] + lane[j + 12]);
        e += (four[0] + four[2]) + (four[1] + four[3]);
#endif
        for (; from < to; ++from)
            e += (double)*from * (double)*from;
        return e;
    }
};


inline void writeLanes(float* const (&lines)[4], int pos, QLEcoLanes v)
{
    lines[0][pos] = v[0];
    lines[1][pos] = v[1];
    lines[2][pos] = v[2];
    lines[3][pos] = v[3];
}

}  // namespace qlEco

class RevPelkarEcoNetwork {
public:
    // Allocates the 16 lines (registered, zeroed) in the order left all-pass 0..3,
    // left delay 0..3, right all-pass 0..3, right delay 0..3. The owner then calls
    // update() and applies its parameters.
    RevPelkarEcoNetwork(QLSystemInfo& info, QLMemoryManager* manager);
    RevPelkarEcoNetwork(const RevPelkarEcoNetwork&) = delete;
    RevPelkarEcoNetwork& operator=(const RevPelkarEcoNetwork&) = delete;

    // Sample-rate dependent values and line sizes. Once the network has been tuned it
    // is tuned again for the new rate at once, so that no read offset is left in
    // samples of the old rate (beyond a shortened line, or half a room off after a
    // rise). False when a line has no block.
    bool update(const QLSystemInfo& info);
    // One control tick without the owner's mix: room glide, tuning while it moves
    // (and on the first tick whatever the room size), the sixteen length ramps.
    void tick(const QLSystemInfo& info);
    // The three shared parameters: 0 the room's goal, 1 the decay time and the decay
    // rule, 2 the damping (cut to a multiple of 0.001 when quantised), each by its law
    // as given; the owner passes the value through lawValue first.
    void setParameter(const QLSystemInfo& info, unsigned int index, float v, bool quantised);
    // A value of shared parameter 0..2 held to the range where its law is finite and
    // inside the tables and lines (a value outside it at the nearer end; not a number:
    // `fallback`). A room from -2.32 to 1.0075 keeps the lines within their
    // buffers and its notes within the note table; a reverb time from -1 to 5.875 its
    // note; a reflectivity (as quantised) must leave the damping's root above 0.
    static float lawValue(unsigned int index, float v, float fallback, bool quantised);
    // The mix before the first setdrywet.
    static constexpr float kStartingMix = 0.5597f;
    // Zeros over every line's capacity and over the newest all-pass read-outs.
    void unprepare();
    // Once per block, after process: when the block's output held a sample that was not
    // finite (handedOutFinite false) or a state of the loops is no longer finite, the
    // lines and every loop state start again from silence; a state that overflowed would
    // otherwise circle in the loops for good. Allocates nothing.
    void keepFinite(bool handedOutFinite);
    bool linesReady() const;

    // Runs frames through both networks (any number: the offsets ramp for the rest of
    // the control period only). Each input enters its channel's four lines at
    // (input x 0.25) x inputGate; mix(i, wetL, wetR) writes frame i's output (the
    // inputs are still in left[i] and right[i] when it is called).
    template <class Mix>
    void process(const float* left, const float* right, int frames, float inputGate, Mix&& mix);

    // Parameter copies.
    float roomSize = 0.61f;
    float reverbTime = 0.5f;
    float reflectivity = 0.5489f;
    float reflectivityInput = 0.5489f;
    float drywetValue = kStartingMix;

    // Room-size glide and base time.
    float roomSizeSmoothed = 0.0f, roomSizeStep = 0.0f, roomSizeTarget = 0.0f, roomSizeTicks = 0.0f;
    float baseTimeScale = 0.0f;
    float baseLevelDb = 0.0f, baseLevel = 0.0f, baseTime = 0.0f;
    float reverbTimeSemitones = 0.0f, reverbTimeFrequency = 0.0f;
    float noteZeroFrequency = 0.0f, noteZeroPeriod = 0.0f;
    float reverbTimeRatio = 0.0f, reverbTimeScaled = 0.0f, decayTimeRaw = 0.0f;
    float reflectivityMapped = 0.0f, reflectivityRoot = 0.0f;
    float lowFrequency = 0.0f, lowNote = 0.0f;
    QLEcoLanes upperLineNumbers = {};
    float highTime = 0.0f, highFrequency = 0.0f, highNote = 0.0f;
    float noteSpan = 0.0f, noteStep = 0.0f;

    // Upper set (steps 4..7).
    QLEcoLanes noteOffsetUpper = {}, noteUpper = {}, frequencyUpper = {}, periodUpper = {}, lengthUpper = {},
               longLengthUpper = {}, shortLengthUpper = {};
    const float* primeIndexTable = nullptr;
    int primeIndexCount = 44100;
    QLEcoLanes primeIndexUpper = {};
    const float* primeTable = nullptr;
    int primeCount = 4590;
    QLEcoLanes primeUpper = {}, chosenLengthUpper = {}, lastLongLengthUpper = {}, lastPrimeUpper = {};
    float sampleTime = 0.0f;
    QLEcoLanes secondsUpper = {}, targetUpper = {};

    // Upper all-pass set.
    QLEcoLanes spreadUpperAp = {}, periodUpperAp = {}, lengthUpperAp = {}, longLengthUpperAp = {},
               shortLengthUpperAp = {}, primeIndexUpperAp = {}, primeUpperAp = {}, chosenLengthUpperAp = {},
               lastLongLengthUpperAp = {}, lastPrimeUpperAp = {}, targetUpperAp = {};
    QLEcoLanes lowerLineNumbers = {};

    // Lower set (steps 0..3).
    QLEcoLanes noteOffsetLower = {}, noteLower = {}, frequencyLower = {}, periodLower = {}, lengthLower = {},
               longLengthLower = {}, shortLengthLower = {}, primeIndexLower = {}, primeLower = {},
               chosenLengthLower = {}, lastLongLengthLower = {}, lastPrimeLower = {}, secondsLower = {},
               targetLower = {};

    // Lower all-pass set.
    QLEcoLanes spreadLowerAp = {}, periodLowerAp = {}, lengthLowerAp = {}, longLengthLowerAp = {},
               shortLengthLowerAp = {}, primeIndexLowerAp = {}, primeLowerAp = {}, chosenLengthLowerAp = {},
               lastLongLengthLowerAp = {}, lastPrimeLowerAp = {}, targetLowerAp = {};

    QLEcoLanes delaySecondsL = {}, delaySecondsR = {};

    // Left network (lanes: steps 4, 6, 0, 2).
    QLEcoLanes delayReadTargetL = {}, delayReadOffsetL = {}, delayReadStepL = {};
    QLEcoLanes allpassReadTargetL = {}, allpassReadOffsetL = {}, allpassReadStepL = {};
    QLEcoLanes allpassOutL = {};
    float allpassCoeff = 0.0f;
    QLEcoLanes allpassTapL = {};
    int allpassWritePosL = 0;
    int allpassLengthL = 0;
    QLResetBuffer allpassLinesL[4];
    QLEcoLanes allpassTapOlderL = {}, allpassTapOldL = {};
    QLEcoLanes delayTapL = {};
    int delayWritePosL = 0;
    int delayLengthL = 0;
    QLResetBuffer delayLinesL[4];

    // Right network (lanes: steps 5, 7, 1, 3).
    QLEcoLanes delayReadTargetR = {}, delayReadOffsetR = {}, delayReadStepR = {};
    QLEcoLanes allpassReadTargetR = {}, allpassReadOffsetR = {}, allpassReadStepR = {};
    QLEcoLanes allpassOutR = {};
    QLEcoLanes allpassTapR = {};
    int allpassWritePosR = 0;
    int allpassLengthR = 0;
    QLResetBuffer allpassLinesR[4];
    QLEcoLanes allpassTapOlderR = {}, allpassTapOldR = {};
    QLEcoLanes delayTapR = {};
    int delayWritePosR = 0;
    int delayLengthR = 0;
    QLResetBuffer delayLinesR[4];

    // Damping.
    QLEcoLanes decayExponentL = {};
    float decayTime = 0.0f;
    QLEcoLanes decayLogGainL = {}, lineGainL = {};
    float reflectivityLevel = 0.0f, reflectivityInverse = 0.0f, reflectivityComplement = 0.0f,
          reflectivityFactor = 0.0f;
    QLEcoLanes dampRawL = {}, dampFbL = {}, dampFbComplementL = {}, dampInL = {}, dampStateL = {};
    QLEcoLanes decayExponentR = {}, decayLogGainR = {}, lineGainR = {}, dampRawR = {}, dampFbR = {},
               dampFbComplementR = {}, dampInR = {}, dampStateR = {};

    // Mixing and output.
    float halfSumL = 0.0f;
    QLEcoLanes rotatedL = {};
    float halfSumR = 0.0f;
    QLEcoLanes rotatedR = {};
    float crossGain = 0.0f;
    QLEcoLanes feedbackR = {}, feedbackL = {};
    float wetL = 0.0f, wetR = 0.0f;

    // 0 until the network has been tuned once.
    int tuned = 0;
    // Frames of the current control period the read offsets still ramp: a call longer
    // than the period finds them resting on their targets, inside the lines.
    int rampFramesLeft = 0;
    // The damping feedback the states last ran with and each lane's credit against a switch
    // of it, which every frame earns a share of the lane's losses, its input's square times
    // dampEarnIn and its state's times dampEarnState, the credit fading by creditFade a frame
    // (see keepDampingEnergy).
    QLEcoLanes dampFbRanL = {}, dampFbRanR = {};
    QLEcoLanes dampCreditL = {}, dampCreditR = {};
    QLEcoLanes dampEarnInL = {}, dampEarnInR = {}, dampEarnStateL = {}, dampEarnStateR = {};
    float creditFade = 0.0f;
    // The pole no lane's damping rings slower than (see closeLanes), a damping it surely lies
    // above, and the decay times and sample periods the credit's fade and the pole were
    // worked out for.
    float slowestPole = 0.0f, slowestPoleAbove = 0.0f;
    float fadesDecayTime = -1.0f, fadesSampleTime = -1.0f, poleDecayTime = -1.0f, poleSampleTime = -1.0f;
    // What the moving reads owe (see qlEco::ReadAccount): whether it is kept (from the first
    // frame the offsets move until a tick finds them at rest), the account, and where each
    // read last stood.
    bool readsPaid = false;
    qlEco::ReadAccount reads;
    std::unique_ptr<qlEco::ReadAccount::Step[]> readSteps;  // the account's steps
    QLEcoLaneInts allpassReadAtL = {}, delayReadAtL = {}, allpassReadAtR = {}, delayReadAtR = {};

private:
    template <bool Paid, class Mix>
    void runFrames(const float* left, const float* right, int frames, float inputGate, Mix& mix);
    // The fields one prime rounding works on, for one set of four lines.
    struct PrimeRounding {
        QLEcoLanes &longLength, &shortLength, &primeIndex, &prime, &chosen, &lastLong, &lastPrime;
        void round(const float* indexTable, const float* primes, QLEcoLanes length);
    };

    void setReverbTime(const QLSystemInfo& info, float v);
    void applyReflectivity();
    void tuneSet(const QLSystemInfo& info, QLEcoLanes numbers, QLEcoLanes& noteOffset, QLEcoLanes& note,
                 QLEcoLanes& frequency, QLEcoLanes& period, QLEcoLanes& length, PrimeRounding rounding,
                 QLEcoLanes& seconds, QLEcoLanes& target);
    void tuneAllpassSet(const QLSystemInfo& info, QLEcoLanes mainPeriod, QLEcoLanes spread, QLEcoLanes& period,
                        QLEcoLanes& length, PrimeRounding rounding, QLEcoLanes& target);
    void retune(const QLSystemInfo& info);
    void computeDecayTime();
    void applyDecayRule();
    void applyDamping();
    void closeLanes(QLEcoLanes& feedback);
    // The slowest pole for the decay time and sample period now, worked out when they moved.
    float slowestPoleNow();
    void sizeLines(const QLSystemInfo& info);
    // What each lane earns against a switch of its damping, from the gains and poles it runs with.
    void setDampingEarnings();
    void setDecayFades();
    // Before the states run with damping feedback that moved since they last ran: a pole that
    // reads more energy in a state than the old one may raise it by no more than the lane's
    // credit (qlswitch::keepOnePoleEnergyOnCredit). Otherwise poles flipped between a lane
    // running straight through and one that holds its state, at any pace and duty, would
    // pump the loops up without bound; a move at a player's pace has long earned its rise.
    void keepDampingEnergy();
    // The first frame the offsets move: where each read stood the frame before, and what the
    // lines hold between the reads and the writes.
    void startPayingReads();
    bool readsMove() const;
};

namespace qlEco {

#if defined(__clang__)
inline QLEcoLanes rotateDown1(QLEcoLanes v) { return __builtin_shufflevector(v, v, 1, 2, 3, 0); }
inline QLEcoLanes rotateDown3(QLEcoLanes v) { return __builtin_shufflevector(v, v, 3, 0, 1, 2); }
#else
inline QLEcoLanes rotateDown1(QLEcoLanes v) { return __builtin_shuffle(v, QLEcoLaneInts{1, 2, 3, 0}); }
inline QLEcoLanes rotateDown3(QLEcoLanes v) { return __builtin_shuffle(v, QLEcoLaneInts{3, 0, 1, 2}); }
#endif

// One channel's network for one frame: all-pass stage, delay stage, damping and the
// Householder mix. Returns the four mixed values.
struct Channel {
    QLEcoLanes delayOffset, delayStep, allpassOffset, allpassStep;
    QLEcoLanes allpassOut, allpassTap, tapOlder, tapOld, delayTap, dampIn, dampFb, dampState, feedback;
    QLEcoLanes credit, earnIn, earnState;
    float creditFade;
    float* allpass[4];
    float* delay[4];
    int allpassPos, allpassLength, delayPos, delayLength;
    float halfSum;
    ReadAccount* reads;
    QLEcoLaneInts allpassAt, delayAt;

    // Paid: the reads pay for what they hand out beyond what they take (the offsets move).
    template <bool Paid>
    __attribute__((always_inline)) QLEcoLanes read(float* const (&lines)[4], int pos, int length, double weight,
                                                   QLEcoLanes offset, QLEcoLanes written, QLEcoLaneInts& at)
    {
        if constexpr (!Paid)
            return readTaps(lines, pos, length, offset);
        const QLEcoLaneInts p = readIndices(pos, length, offset);
        QLEcoLanes tap = readAt(lines, p);
        reads->pay(lines, length, written, p, at, tap, weight);
        return tap;
    }

    // Inlined into the frame loop (as read and pay are into it), so that a frame costs no
    // call and the states and the account need not pass through memory on the way.
    template <bool Paid>
    __attribute__((always_inline)) QLEcoLanes frame(float x, float coeff)
    {
        const QLEcoLanes u = feedback + x;
        const QLEcoLanes v = u * 0.667f + tapOlder;
        allpassOut = v;
        const QLEcoLanes w = coeff * v + u;
        writeLanes(allpass, allpassPos, w);
        allpassTap = read<Paid>(allpass, allpassPos, allpassLength, ReadAccount::kAllpassWeight, allpassOffset, w,
                                allpassAt);
        if (++allpassPos >= allpassLength)
            allpassPos = 0;
        tapOlder = tapOld;
        tapOld = allpassTap;

        writeLanes(delay, delayPos, v);
        delayTap = read<Paid>(delay, delayPos, delayLength, 1.0, delayOffset, v, delayAt);
        if (++delayPos >= delayLength)
            delayPos = 0;

        const QLEcoLanes held = dampState;
        dampState = dampIn * delayTap - dampFb * held;
        // The credit counts in units of 2^-64 of a sample's square (qlswitch::kOnePoleCreditUnit):
        // a quiet tail's squares then stay normal numbers, and a power of two scales exactly.
        const QLEcoLanes tap = delayTap * qlswitch::kOnePoleCreditRoot, last = held * qlswitch::kOnePoleCreditRoot;
        credit = credit * creditFade + (earnIn * (tap * tap) + earnState * (last * last));
        const QLEcoLanes h = dampState;
        halfSum = ((((0.0f + h[0]) + h[1]) + h[2]) + h[3]) * 0.5f;
        return h - (halfSum + 1e-18f);
    }
};

}  // namespace qlEco

template <class Mix>
void RevPelkarEcoNetwork::process(const float* left, const float* right, int frames, float inputGate, Mix&& mix)
{
    if (frames <= 0)
        return;
    const QLEcoLaneInts moved = (dampFbL != dampFbRanL) | (dampFbR != dampFbRanR);
    if (moved[0] | moved[1] | moved[2] | moved[3])
        keepDampingEnergy();
    if (!readsPaid && rampFramesLeft > 0 && readsMove())
        startPayingReads();
    if (!readsPaid)
        reads.earnFrames(frames);
    if (readsPaid)
        runFrames<true>(left, right, frames, inputGate, mix);
    else
        runFrames<false>(left, right, frames, inputGate, mix);
}

// The frames of one call, the reads paid for or not: each form its own function, so that
// neither weighs on how the other is compiled.
template <bool Paid, class Mix>
__attribute__((noinline)) void RevPelkarEcoNetwork::runFrames(const float* left, const float* right, int frames,
                                                              float inputGate, Mix& mix)
{
    qlEco::Channel cl{delayReadOffsetL, delayReadStepL, allpassReadOffsetL, allpassReadStepL,
                      allpassOutL,      allpassTapL,    allpassTapOlderL,   allpassTapOldL,
                      delayTapL,        dampInL,        dampFbL,            dampStateL,
                      feedbackL,       dampCreditL,   dampEarnInL,       dampEarnStateL,
                      creditFade,
                      {allpassLinesL[0].data, allpassLinesL[1].data, allpassLinesL[2].data, allpassLinesL[3].data},
                      {delayLinesL[0].data, delayLinesL[1].data, delayLinesL[2].data, delayLinesL[3].data},
                      allpassWritePosL, allpassLengthL, delayWritePosL, delayLengthL, halfSumL,
                      &reads, allpassReadAtL, delayReadAtL};
    qlEco::Channel cr{delayReadOffsetR, delayReadStepR, allpassReadOffsetR, allpassReadStepR,
                      allpassOutR,      allpassTapR,    allpassTapOlderR,   allpassTapOldR,
                      delayTapR,        dampInR,        dampFbR,            dampStateR,
                      feedbackR,       dampCreditR,   dampEarnInR,       dampEarnStateR,
                      creditFade,
                      {allpassLinesR[0].data, allpassLinesR[1].data, allpassLinesR[2].data, allpassLinesR[3].data},
                      {delayLinesR[0].data, delayLinesR[1].data, delayLinesR[2].data, delayLinesR[3].data},
                      allpassWritePosR, allpassLengthR, delayWritePosR, delayLengthR, halfSumR,
                      &reads, allpassReadAtR, delayReadAtR};
    const float coeff = allpassCoeff;
    const float cross = crossGain;
    QLEcoLanes rotL = rotatedL, rotR = rotatedR;
    float wl = wetL, wr = wetR;
    const int ramped = rampFrames(rampFramesLeft, frames);
    {
        constexpr bool kPaid = Paid;
        int i = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const int end = pass == 0 ? ramped : frames;
            for (; i < end; ++i) {
                cl.delayOffset += cl.delayStep;
                cl.allpassOffset += cl.allpassStep;
                cr.delayOffset += cr.delayStep;
                cr.allpassOffset += cr.allpassStep;
                if constexpr (kPaid) {
                    reads.earnFrames(1);
                    if (!reads.energyKnown)
                        reads.frameStep();
                }
                const float xl = (left[i] * 0.25f) * inputGate;
                const float xr = (right[i] * 0.25f) * inputGate;
                const QLEcoLanes ml = cl.template frame<kPaid>(xl, coeff);
                const QLEcoLanes mr = cr.template frame<kPaid>(xr, coeff);
                rotL = qlEco::rotateDown1(ml);
                rotR = qlEco::rotateDown3(mr);
                cl.feedback = cross * (rotL + rotR);
                cr.feedback = cross * (rotL - rotR);
                wl = ((cr.feedback[0] + cr.feedback[1]) + cl.feedback[2]) + cl.feedback[3];
                wr = ((cl.feedback[0] + cl.feedback[1]) + cr.feedback[2]) + cr.feedback[3];
                mix(i, wl, wr);
            }
            cl.delayStep = cl.allpassStep = cr.delayStep = cr.allpassStep = QLEcoLanes{};
        }
    }
    delayReadOffsetL = cl.delayOffset;
    allpassReadOffsetL = cl.allpassOffset;
    allpassOutL = cl.allpassOut;
    allpassTapL = cl.allpassTap;
    allpassTapOlderL = cl.tapOlder;
    allpassTapOldL = cl.tapOld;
    delayTapL = cl.delayTap;
    dampStateL = cl.dampState;
    dampCreditL = cl.credit;
    feedbackL = cl.feedback;
    allpassWritePosL = cl.allpassPos;
    delayWritePosL = cl.delayPos;
    halfSumL = cl.halfSum;
    allpassReadAtL = cl.allpassAt;
    delayReadAtL = cl.delayAt;
    delayReadOffsetR = cr.delayOffset;
    allpassReadOffsetR = cr.allpassOffset;
    allpassOutR = cr.allpassOut;
    allpassTapR = cr.allpassTap;
    allpassTapOlderR = cr.tapOlder;
    allpassTapOldR = cr.tapOld;
    delayTapR = cr.delayTap;
    dampStateR = cr.dampState;
    dampCreditR = cr.credit;
    feedbackR = cr.feedback;
    allpassWritePosR = cr.allpassPos;
    delayWritePosR = cr.delayPos;
    halfSumR = cr.halfSum;
    allpassReadAtR = cr.allpassAt;
    delayReadAtR = cr.delayAt;
    rotatedL = rotL;
    rotatedR = rotR;
    wetL = wl;
    wetR = wr;
}
