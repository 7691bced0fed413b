#pragma once
// What the validation checks share: the run settings (fast in the test command, everything
// with VYR2_VALIDATION_FULL=1), the report, test signals, output checks, and a host that
// loads the VYR2 bundle the way a host does, through its entry only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtas/RTASHost.h"
#include "platform/rtas/RTASHostInstance.h"
#include "tests/support/TestSupport.h"

namespace validation {

constexpr OSType kStereo = RTASFourCC("QLSt");
constexpr OSType kMono = RTASFourCC("QLMo");
constexpr OSType kState = RTASFourCC("qlv2");

constexpr long kRates[] = {22050, 44100, 48000, 88200, 96000, 192000};
constexpr long kBlocks[] = {1, 32, 64, 441, 512, 1024, 4096};

// VYR2_VALIDATION_FULL=1 runs every combination, longer.
bool fullMode();

// The report: one entry per check, with what it tried and how it ended. Printed to standard
// output and written to the build folder when the program ends.
void reportCheck(const std::string& check, const std::string& tried, bool passed);
void reportNote(const std::string& text);

// Small, fast, repeatable random numbers (a 32-bit LCG, wraps).
class Random {
public:
    explicit Random(uint32_t seed) : state(seed) {}
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    int below(int n) { return static_cast<int>((next() >> 8) % static_cast<uint32_t>(n)); }
    float uniform() { return static_cast<float>(next() >> 8) / 16777216.0f; }  // [0, 1)
    // A control value anywhere in the signed 32-bit range the host uses.
    long controlValue() { return static_cast<long>(static_cast<int32_t>(next())); }

private:
    uint32_t state;
};

// What the output checks found in a run.
struct OutputStats {
    long samples = 0;
    long nans = 0;
    long infinities = 0;
    long subnormals = 0;
    float peak = 0.0f;
    bool clean() const { return nans == 0 && infinities == 0 && subnormals == 0; }
    void add(const float* samples, long n);
    void add(const OutputStats& other);
    std::string text() const;
};

// An instance with its own channel buffers, rendering through the host's library. render()
// raises the render flag of the allocation and lock counters around the call.
class Player {
public:
    Player(std::unique_ptr<RTASHostInstance> instance, uint32_t seed);
    RTASHostInstance& fx() { return *instance; }
    int channels() const { return numChannels; }
    // One block of `frames` (at most kMaxBlock): noise scaled by `level` (0 gives silence)
    // into the inputs, rendered; its outputs go into stats. False when the host refused.
    bool render(long frames, float level, OutputStats* stats);
    // The last block's output of channel c.
    const float* output(int c) const { return out[static_cast<size_t>(c)].data(); }
    const float* input(int c) const { return in[static_cast<size_t>(c)].data(); }
    static constexpr long kMaxBlock = 4096;

private:
    std::unique_ptr<RTASHostInstance> instance;
    int numChannels;
    Random noise;
    std::vector<std::vector<float>> in, out;
};

// A loaded bundle under a private home folder (preferences and presets go there).
class BundleHost {
public:
    BundleHost();
    bool loaded() const { return isLoaded; }
    const std::string& loadError() const { return error; }
    RTASHost& host() { return rtasHost; }
    const std::string& home() const { return homeDir.path(); }
    // A new instance at `rate`; null (and a test failure) when the host could not make one.
    std::unique_ptr<RTASHostInstance> make(OSType type, long rate = 44100);
    std::vector<unsigned char> save(RTASHostInstance& fx);

private:
    testsupport::TempDir homeDir;
    RTASHost rtasHost;
    bool isLoaded = false;
    std::string error;
};

std::string typeName(OSType type);
// Joins the kept stacks of the allocation and lock counters from record `from` on.
std::string realtimeEvents(int from);

}  // namespace validation
