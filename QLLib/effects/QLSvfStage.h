#pragma once
// A double-precision two-pole state-variable stage (Chamberlin family) that effects
// own through a pointer: the owner writes the dimensionless tuning coefficient
// `frequency` and reads one of the three outputs after each step. Its states are
// entered in the time base's reset registry, so a memory reset clears them and
// keeps the tuning. step() is inline, allocation-free and branch-free; construction
// and destruction allocate (registry entries).
//
// Update order: high from the previous band and low, then band, then low from the
// new band; small offsets keep the states off denormals (a silent input settles at
// band = 1e-10 / frequency rather than decaying, and with frequency 0 band and low
// drift by the offset each step).
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class QLSystemInfo;
class QLMemoryManager;

class QLSvfStage {
public:
    enum Output { kLow = 0, kHigh = 1, kBand = 2 };

    // Registers reserved, low, high and band (8 bytes each, in that order) with the
    // time base's registry when it has one. If registering throws, the entries made
    // so far are removed before the exception leaves.
    QLSvfStage(QLSystemInfo& info, Output out, double damping);
    ~QLSvfStage();
    QLSvfStage(const QLSvfStage&) = delete;
    QLSvfStage& operator=(const QLSvfStage&) = delete;

    // The three states as an owner's block loop keeps them in registers.
    struct States {
        double low, high, band;
    };

    // One step of states held by the caller: the arithmetic of step().
    static void advance(States& s, double x, double frequency, double damping)
    {
        const double offset = (double)1e-10f;
        s.high = (x - damping * s.band) - s.low + offset;
        s.band = s.band + (frequency * s.high + offset);
        s.low = s.low + (frequency * s.band - offset);
    }

#if defined(__SSE2__)
    // Two stages stepped side by side (lane 0 and lane 1), each lane with exactly the
    // arithmetic of advance(): the left and right channels of an owner in one pass.
    struct StatePair {
        __m128d low, high, band;
    };
    static StatePair pairOf(const States& a, const States& b)
    {
        return StatePair{_mm_set_pd(b.low, a.low), _mm_set_pd(b.high, a.high), _mm_set_pd(b.band, a.band)};
    }
    static void unpair(const StatePair& p, States& a, States& b)
    {
        double t[2];
        _mm_storeu_pd(t, p.low);
        a.low = t[0];
        b.low = t[1];
        _mm_storeu_pd(t, p.high);
        a.high = t[0];
        b.high = t[1];
        _mm_storeu_pd(t, p.band);
        a.band = t[0];
        b.band = t[1];
    }
    static void advancePair(StatePair& s, __m128d x, __m128d frequency, __m128d damping)
    {
        const __m128d offset = _mm_set1_pd((double)1e-10f);
        s.high = _mm_add_pd(_mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(damping, s.band)), s.low), offset);
        s.band = _mm_add_pd(s.band, _mm_add_pd(_mm_mul_pd(frequency, s.high), offset));
        s.low = _mm_add_pd(s.low, _mm_sub_pd(_mm_mul_pd(frequency, s.band), offset));
    }
#endif

    double step(double x)
    {
        States s{low, high, band};
        advance(s, x, frequency, damping);
        low = s.low;
        high = s.high;
        band = s.band;
        return *output;
    }

    States states() const { return States{low, high, band}; }
    void setStates(const States& s)
    {
        low = s.low;
        high = s.high;
        band = s.band;
    }

    // Zeroes low, high, band and reserved (the owner's reset).
    void clearStates() { low = high = band = reserved = 0.0; }
    // Whether the three states are finite (an owner checks once per block).
    bool finite() const { return std::isfinite(low) && std::isfinite(high) && std::isfinite(band); }

    double low = 0.0;
    double high = 0.0;
    double band = 0.0;
    double frequency = 0.0;
    double reserved = 0.0;
    double damping;
    double* output;
    QLSystemInfo* systemInfo;
    QLMemoryManager* memoryManager;  // kept for the stage's whole life
};
