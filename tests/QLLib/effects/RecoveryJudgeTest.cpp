// The recovery judge itself: a small echo that can be made to leave one fault behind
// (a DC offset, a level or delay time left wrong, a held output, one channel's path
// gone, a loop that grows or a path silenced while set, a ring that grows after a loud
// input, an input that is no number held loud or kept in a line) must fail the judge,
// and the same echo without the fault must pass it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/QLLib/effects/RecoveryJudge.h"

namespace judgetest {

using fxtest::Burst;
using fxtest::RecoveryPlan;
using fxtest::Setting;

enum class Fault {
    None,
    DcLeft,          // once back, an offset stays on the output
    LevelLeft,       // once back, the wet level is 18 dB down
    TimeLeft,        // once back, the echo reads one sample later
    HeldPerBlock,    // once back, each block holds its first sample
    RightGone,       // once back, the right channel's wet path is silent
    GrowsWhileSet,   // while set, the loop gain is past 1
    HugeWhileSet,    // while set, the output is scaled to near the float range
    SilencedWhileSet,  // while set, every eighth block is silenced
    RingGrows,       // a loud input turns the loop's gain past 1 for good
    NaNHeldLoud,     // an input sample that is no number is held as a far value for a while
    NaNInLine,       // an input sample that is no number circles in the line, handed out as
                     // silence, until a late check clears the line
};

// A stereo echo of 8 samples with feedback 0.5, fully wet. Index 0 is a value with no
// law: anything above 1 is "hostile" and triggers the fault.
class FaultyEcho : public QLEffect {
public:
    FaultyEcho(QLSystemInfo& info, Fault f) : QLEffect(9001, 1, info, nullptr), fault(f) { values[0] = 0.5f; }

    void setParameter(unsigned int index, float value) override
    {
        storeValue(index, value);
        set = index == 0 && value > 1.0f;
        if (set)
            triggered = true;
    }

    void blockprocess(float* left, float* right, int frames) override
    {
        ++block;
        float* io[2] = {left, right};
        if (nanFrames > 0 && (nanFrames += frames) > 3000) {
            nanFrames = 0;
            for (auto& side : line)
                for (float& v : side)
                    v = std::isfinite(v) ? v : 0.0f;
        }
        for (int c = 0; c < 2; ++c) {
            const bool back = triggered && !set;
            const int delay = back && fault == Fault::TimeLeft ? 9 : 8;
            float gain = back && fault == Fault::LevelLeft ? 0.125f : 1.0f;
            if (back && fault == Fault::RightGone && c == 1)
                gain = 0.0f;
            float feedback = set && fault == Fault::GrowsWhileSet ? 1.05f : 0.5f;
            if (ringing)
                feedback = 1.02f;
            for (int i = 0; i < frames; ++i) {
                float x = io[c][i];
                if (fault == Fault::RingGrows && std::fabs(x) > 4.0f)
                    ringing = true;
                if (!std::isfinite(x) && fault == Fault::NaNInLine && nanFrames == 0)
                    nanFrames = 1;
                if (!std::isfinite(x) && fault != Fault::NaNInLine) {
                    x = 0.0f;
                    if (fault == Fault::NaNHeldLoud)
                        heldLoud = 200;
                }
                const float y = line[c][(pos[c] + 64 - delay) % 64];
                line[c][pos[c]] = x + feedback * y;
                pos[c] = (pos[c] + 1) % 64;
                float out = std::isfinite(y) ? gain * y : 0.0f;
                if (back && fault == Fault::DcLeft)
                    out += 0.36f;
                if (set && fault == Fault::HugeWhileSet)
                    out *= 1e37f;
                if (heldLoud > 0) {
                    --heldLoud;
                    out = -3e29f;
                }
                io[c][i] = out;
            }
            if (back && fault == Fault::HeldPerBlock)
                for (int i = 1; i < frames; ++i)
                    io[c][i] = io[c][0];
            if (set && fault == Fault::SilencedWhileSet && block % 8 == 0)
                for (int i = 0; i < frames; ++i)
                    io[c][i] = 0.0f;
        }
    }

private:
    Fault fault;
    bool set = false, triggered = false, ringing = false;
    int block = 0, heldLoud = 0, nanFrames = 0;
    float line[2][64] = {};
    int pos[2] = {0, 0};
};

RecoveryPlan quickPlan()
{
    RecoveryPlan p;
    p.settle = 2048;
    return p;
}

struct Row {
    const char* name;
    Fault fault;
    bool passes;
};

TEST(RecoveryJudge, SeesEachFaultAValueLeavesAndPassesTheCleanEffect)
{
    const Row rows[] = {
        {"clean", Fault::None, true},
        {"DC offset left", Fault::DcLeft, false},
        {"level 18 dB down", Fault::LevelLeft, false},
        {"delay one sample late", Fault::TimeLeft, false},
        {"held per block", Fault::HeldPerBlock, false},
        {"right channel gone", Fault::RightGone, false},
        {"loop grows while set", Fault::GrowsWhileSet, false},
        {"near the float range while set", Fault::HugeWhileSet, false},
        {"blocks silenced while set", Fault::SilencedWhileSet, false},
    };
    for (const Row& row : rows) {
        fxtest::TimeBase ta, tb;
        FaultyEcho fx(ta.info, row.fault), twin(tb.info, Fault::None);
        const ::testing::AssertionResult r = fxtest::recovers(fx, twin, {{0, 0.5f}}, {{0, 4.0f}}, quickPlan());
        EXPECT_EQ((bool)r, row.passes) << row.name << ": " << r.message();
    }
}

TEST(RecoveryJudge, SeesARingThatAnInputBurstLeavesGrowingOrLoud)
{
    const Row rows[] = {
        {"clean", Fault::None, true},
        {"ring grows", Fault::RingGrows, false},
        {"clean, loud passage on the right", Fault::None, true},
        {"clean, no number", Fault::None, true},
        {"no number held as a far value, no number", Fault::NaNHeldLoud, false},
        {"no number kept in the line, no number", Fault::NaNInLine, false},
    };
    for (const Row& row : rows) {
        fxtest::TimeBase ta, tb;
        FaultyEcho fx(ta.info, row.fault), twin(tb.info, Fault::None);
        const std::string name = row.name;
        const float value = name.find("no number") != std::string::npos ? std::nanf("") : 50.0f;
        const Burst loud{value, 20, name.find("right") != std::string::npos ? 1 : -1};
        const ::testing::AssertionResult r = fxtest::recoversFromInput(fx, twin, {{0, 0.5f}}, loud, quickPlan());
        EXPECT_EQ((bool)r, row.passes) << row.name << ": " << r.message();
    }
}

}  // namespace judgetest
