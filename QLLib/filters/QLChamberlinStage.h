#pragma once
#include <cstdint>
#include <cstring>

// One channel of a Chamberlin state-variable stage as the library's filters run it:
// band from the previous high, low from the new band, then high; the band and low states
// carry 1e-18 so that silence never decays into subnormal numbers (the outputs are taken
// before the addition). Plain arithmetic, safe on the audio thread.
struct QLChamberlinStage {
    float bandOut = 0.0f;  // band output of the sample
    float band = 0.0f;     // band state: bandOut + 1e-18
    float lowOut = 0.0f;   // low output of the sample
    float low = 0.0f;      // low state: lowOut + 1e-18
    float high = 0.0f;     // high output, also state

    // One sample on input x with frequency coefficient f and damping q.
    void tick(float x, float f, float q)
    {
        bandOut = high * f + band;
        band = bandOut + 1e-18f;
        lowOut = band * f + low;
        low = lowOut + 1e-18f;
        high = x - (band * q + low);
    }

    // Whether every value is finite: x - x is 0 for a finite x and not a number for an
    // infinity or not a number, so one sum tells.
    bool finite() const
    {
        return (bandOut - bandOut) + (band - band) + (lowOut - lowOut) + (low - low) + (high - high) == 0.0f;
    }
};

// A value whose exponent bits are all zero (zero or subnormal) becomes +0; for states
// that carry no guard offset.
inline float flushSubnormal(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) ? x : 0.0f;
}
