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

    double step(double x)
    {
        const double offset = (double)1e-10f;
        high = (x - damping * band) - low + offset;
        band = band + (frequency * high + offset);
        low = low + (frequency * band - offset);
        return *output;
    }

    // Zeroes low, high, band and reserved (the owner's reset).
    void clearStates() { low = high = band = reserved = 0.0; }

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
