/*
 * Finds repeating periods in float samples and turns them into marks, next to some level sums and
 * a rate converter. The lag searches slide a window over the buffer and keep the lag with the
 * smallest sum of absolute differences; two of them share searchLags and differ in the gate that
 * admits a lag. doYinAnalyse walks through the samples frame by frame, using analysisWindowFor for
 * the frame size, the integral for quiet frames and getRepeatPositionSSE for the period. A search
 * over length lags reads up to index 2 x length - 2, so callers must supply nearly twice length
 * samples.
 */
#include "QLLib/sampler/QLSampleAnalysis.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "QLLib/foundation/QLAligned.h"

namespace {

typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneBits __attribute__((vector_size(16)));
constexpr int kLanes = 8;  // two vectors of four lags

inline Lanes loadLanes(const float* p)
{
    Lanes v;
    // Copying through memcpy allows unaligned addresses, which sadLanes needs because its pointer
    // advances one float at a time.
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline Lanes absLanes(Lanes v)
{
    // Clearing the top bit of each float removes its sign, which gives the magnitude without a
    // branch.
    const LaneBits mask = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    return (Lanes)((LaneBits)v & mask);
}

// SAD(L) for the eight lags lag0 .. lag0 + 7 over n samples into out, each lane added
// in ascending i.
inline void sadLanes(const float* buffer, int lag0, int n, float* out)
{
    Lanes a = {}, b = {};
    const float* q = buffer + lag0;
    for (int i = 0; i < n; ++i) {
        // Adding a scalar to a zero vector spreads buffer[i] over all four lanes, so one sample is
        // compared with four lags at once.
        const Lanes x = (Lanes){} + buffer[i];
        a += absLanes(x - loadLanes(q + i));
        b += absLanes(x - loadLanes(q + i + 4));
    }
    __builtin_memcpy(out, &a, sizeof a);
    __builtin_memcpy(out + 4, &b, sizeof b);
}

inline float sad(const float* buffer, int lag, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += std::fabs(buffer[i] - buffer[lag + i]);
    return sum;
}

// The search shared by getRepeatposition and getRepeatPositionSSE: lags minLag ..
// length - 1, gate(L) true for lags that take part. Full lane blocks never read past
// index 2 x length - 2; the last lags are summed one by one.
template <typename Gate, typename Store>
int searchLags(const float* buffer, int minLag, int length, Gate gate, Store store, int none)
{
    // Only a sum below this start value can win, otherwise none is returned. The strict
    // comparisons further down keep the smallest lag when sums are equal.
    float best = 1000000.0f;
    int result = none;
    int lag = minLag;
    // With minLag 30 and length 100, blocks start at 30, 38 and so on up to 86; a block at 94
    // would need lag 101, so lags 94 to 99 go through the single loop.
    for (; lag + kLanes <= length; lag += kLanes) {
        bool any = false;
        for (int k = 0; k < kLanes; ++k)
            any = any || gate(lag + k);
        // A block is summed whole as soon as one of its lags passes the gate; the sums of the
        // others are then ignored. Only a block with no passing lag saves the work.
        if (!any)
            continue;
        float sums[kLanes];
        sadLanes(buffer, lag, length, sums);
        for (int k = 0; k < kLanes; ++k) {
            if (!gate(lag + k))
                continue;
            store(lag + k, sums[k]);
            if (sums[k] < best) {
                best = sums[k];
                result = lag + k;
            }
        }
    }
    for (; lag < length; ++lag) {
        if (!gate(lag))
            continue;
        const float s = sad(buffer, lag, length);
        store(lag, s);
        if (s < best) {
            best = s;
            result = lag;
        }
    }
    return result;
}

}  // namespace

int getRepeatposition(const float* buffer, float* sums, int minLag, int length)
{
    if (length > 0)
        std::memset(sums, 0, sizeof(float) * (size_t)length);
    if (length <= minLag)
        return -1;
    if (minLag < 0)
        minLag = 0;
    const float first = buffer[0];
    // The negated comparison admits a lag whose difference is NaN, but its sum is then NaN too and
    // never compares below best.
    return searchLags(
        buffer, minLag, length, [&](int L) { return !(std::fabs(first - buffer[L]) > 0.1f); },
        [&](int L, float s) { sums[L] = s; }, -1);
}

unsigned int getRepeatPositionSSE(const float* buffer, unsigned int minLag, unsigned int length)
{
    if (length <= minLag || length > 0x7FFFFFFFu)
        return 0;
    const float first = buffer[0];
    // The gate is one-sided: with buffer[0] at 0.3, a sample of 0.2 is skipped while 0.9 takes
    // part. The length check above keeps the casts to int in range.
    return (unsigned int)searchLags(
        buffer, (int)minLag, (int)length, [&](int L) { return !(first - buffer[L] > 0.05f); }, [](int, float) {}, 0);
}

int getRepeatpositionFast(const float* buffer, float* sums, int minLag, int length)
{
    if (length > 0)
        std::memset(sums, 0, sizeof(float) * (size_t)length);
    int c = -1;
    if (length > minLag) {
        float best = 1000000.0f;
        for (int L = minLag < 0 ? 0 : minLag; L < length; L += 2) {
            float s = 0.0f;
            for (int i = 0; i < length; i += 2) {
                s += std::fabs(buffer[i] - buffer[L + i]);
                // An abandoned lag keeps its partial sum, just over 200, in sums[L].
                if (s > 200.0f)
                    break;
            }
            sums[L] = s;
            if (s < best) {
                best = s;
                c = L;
            }
        }
    }
    // A coarse winner of 40 with minLag 30 gives the full sums of lags 37 to 42. When length <=
    // minLag no coarse pass ran, hi does not exceed lo and -1 is returned.
    const int lo = c - 3 > minLag ? c - 3 : minLag;
    const int hi = c + 3 < length ? c + 3 : length;
    if (hi <= lo)
        return c;
    // The minimum starts afresh because coarse sums cover only every second offset and cannot be
    // compared with full ones.
    float best = 1000000.0f;
    int result = c;
    for (int L = lo < 0 ? 0 : lo; L < hi; ++L) {
        sums[L] = sad(buffer, L, length);
        if (sums[L] < best) {
            best = sums[L];
            result = L;
        }
    }
    return result;
}

float compareBuffer(const float* buffer, unsigned int length)
{
    // Compares the first length samples with the next length, so the buffer must hold twice length
    // and length must be above 0.
    float s = 0.0f;
    for (unsigned int i = 0; i < length; ++i)
        s += std::fabs(buffer[i] - buffer[length + i]);
    return s / (float)length;
}

float getMaxPeak(const float* buffer, int length)
{
    float m = 0.0f;
    for (int i = 0; i < length; ++i)
        if (std::fabs(buffer[i]) > m)
            m = std::fabs(buffer[i]);
    return m;
}

void getBlockedIntegral(const float* input, int length, float* output, int blockSize)
{
    if (blockSize < 1 || length < 1)
        return;
    // Ten samples in blocks of 4 give two entries; samples 8 and 9 are left out.
    const int blocks = length / blockSize;
    for (int b = 0; b < blocks; ++b)
        output[b] = 0.0f;
    // Only whole blocks: a partial last block has no entry of its own.
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < blockSize; ++i)
            output[b] += std::fabs(input[b * blockSize + i]);
}

float getIntegralAlignedBuffer(const float* buffer, unsigned int length)
{
    float l[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned int i = 0;
    // The test length >= 4 keeps the unsigned subtraction from wrapping. The strict bound leaves
    // one to four samples for the tail: for length 8 the lanes take 0 to 3 and the tail 4 to 7.
    for (; length >= 4 && i < length - 4; i += 4)
        for (int k = 0; k < 4; ++k)
            l[k] += std::fabs(buffer[i + k]);
    float total = ((l[0] + l[1]) + l[2]) + l[3];
    for (; i < length; ++i)
        total += std::fabs(buffer[i]);
    return total;
}

int analysisWindowFor(float sampleRate)
{
    if (!std::isfinite(sampleRate) || sampleRate < 146.0f || sampleRate > 2147483647.0f)
        return 0;
    const float scale = sampleRate / 44100.0f;
    // 44100 Hz gives 608 and 48000 Hz gives 661; 146 Hz is the lowest whole rate that still
    // reaches 2.
    const int w = (int)(608.0f * scale);
    return w >= 2 ? w : 0;
}

void doYinAnalyse(const float* samples, int* marks, unsigned int count, float sampleRate, int mode)
{
    if (!samples || !marks || count == 0)
        return;
    const int W = analysisWindowFor(sampleRate);
    const float scale = sampleRate / 44100.0f;
    // A frame is two windows long because the period search compares W samples at lags up to W -
    // 1.
    const uint64_t F = 2u * (uint64_t)W;
    const int minLag = W > 0 ? (int)(30.0f * scale) : 0;
    // Compared with the sum over a whole frame; since the frame grows with the rate as well, the
    // mean level it stands for stays about 0.0107.
    const float quiet = 13.0f * scale;
    const bool skipQuiet = mode == 1 || mode == 3;
    const bool spread = mode == 2 || mode == 3;

    uint64_t pos = 0;
    // Starting at 0 means a stretch is open from sample 0. If no frame is analysed, the tail fill
    // below therefore sets every mark to 0.
    int64_t run = 0;  // -1: no unpitched stretch open
    std::vector<int> periods;
    float* frame = W > 0 && F < count ? (float*)QLAlocAligned((int)(F * sizeof(float))) : nullptr;
    auto fill = [&](uint64_t from, uint64_t n, int value) {
        for (uint64_t i = from; i < from + n && i < count; ++i)
            marks[i] = value;
    };
    while (frame && pos + F < count) {
        std::memcpy(frame, samples + pos, F * sizeof(float));
        if (skipQuiet && getIntegralAlignedBuffer(frame, (unsigned)F) < quiet) {
            // Quiet frames take the stretch they lie in, without opening one.
            fill(pos, F, run >= 0 ? (int)run : (int)pos);
            pos += F;
            continue;
        }
        const unsigned P = W > minLag ? getRepeatPositionSSE(frame, (unsigned)minLag, (unsigned)W) : 0u;
        // A result equal to minLag counts as unpitched, as does 0 for nothing found. A pitched
        // frame advances by one period only, so the period is measured again from there; an
        // unpitched one advances by the whole frame.
        if ((int)P > minLag) {
            fill(pos, P, (int)pos);
            periods.push_back((int)pos);
            run = -1;
            pos += P;
        } else {
            const int v = run >= 0 ? (int)run : (int)pos;
            fill(pos, F, v);
            if (run < 0)
                run = (int64_t)pos;
            pos += F;
        }
    }
    if (pos < count)
        fill(pos, count - pos, run >= 0 ? (int)run : (int)pos);
    QLDeAlocAligned(frame);

    if (spread && !periods.empty()) {
        const uint64_t n = periods.size();
        const uint64_t spacing = count / n;
        // For 1002 marks and four periods, spacing is 250: the first 250 marks become 0, then
        // entries 1 to 3 take up to 251 marks each. The extra mark per entry absorbs the remainder
        // of the division, so the entries always reach the end.
        fill(0, spacing, 0);
        size_t entry = 1;
        uint64_t taken = 0;
        for (uint64_t i = spacing; i < count && entry < n; ++i) {
            marks[i] = periods[entry];
            if (++taken == spacing + 1) {
                taken = 0;
                ++entry;
            }
        }
    }
}

int getconvertsize(float fromRate, float toRate, int count)
{
    if (fromRate == 0.0f)
        return 0;
    const double n = ((double)toRate / (double)fromRate) * (double)count;
    // Written this way the test also catches NaN. Fractions are cut off: 1001 samples from 44100
    // to 22050 Hz give 500.
    if (!(n > 0.0))
        return 0;
    return n >= 2147483647.0 ? 2147483647 : (int)n;
}

int samplerateconverter(float fromRate, float toRate, const float* input, float* output, int count)
{
    // Equal rates return without writing output, so the caller must use the input itself in that
    // case. Otherwise output needs room for getconvertsize entries.
    if (fromRate == toRate || fromRate == 0.0f || count <= 0)
        return 1;
    const int outCount = getconvertsize(fromRate, toRate, count);
    if (outCount <= 0)
        return 1;
    const float step = fromRate / toRate;
    double pos = 0.0;
    for (int j = 0; j < outCount; ++j) {
        // The position is compared with count before the cast, so accumulated rounding in pos can
        // neither overflow the int nor index past the input.
        int idx = pos >= (double)count ? count - 1 : (int)pos;
        if (idx >= count)
            idx = count - 1;
        const float frac = (float)pos - (float)idx;
        const float next = idx + 1 < count ? input[idx + 1] : input[0];
        output[j] = (1.0f - frac) * input[idx] + frac * next;
        pos += step;
    }
    return 1;
}
