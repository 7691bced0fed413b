// The recovery judge itself: a small echo that can be made to leave one fault behind
// (a DC offset, a level or delay time left wrong, a held output, one channel's path
// gone, a loop that grows, an output run far past its level or a path silenced while set,
// a faint second tap or a dulled output once back, a ring that grows after a loud input,
// an input that is no number held loud, kept in a line or silencing the output) must fail
// the judge, and the same echo without the fault must pass it. Each fault sized near the
// threshold of the check that catches it fails that check alone: with that one check
// switched off through the plan it passes, and the same fault just inside the threshold
// passes as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/QLLib/effects/RecoveryJudge.h"

namespace judgetest {

using fxtest::Burst;
using fxtest::RecoveryPlan;
using fxtest::Setting;

enum class Fault {
    None,
    DcLeft,          // once back, an offset of `amount` stays on the output
    LevelLeft,       // once back, the wet level is 18 dB down
    TimeLeft,        // once back, the echo reads one sample later
    HeldPerBlock,    // once back, each block holds its first sample
    RightGone,       // once back, the right channel's wet path is silent
    SecondTap,       // once back, a tap 11 samples back of `amount` is mixed in
    Dulled,          // once back, the output goes through a one-pole low-pass of coefficient `amount`
    Hum,             // once back, a slow hum of peak `amount` (1,024 frames a cycle) is mixed in
    GrowsWhileSet,   // while set, the loop gain is `amount`
    LoudWhileSet,    // while set, the output is scaled by `amount`
    OneBlockSilenced,  // while set, `amount` frames of one block (its 100th) are silenced
    SilencedWhileSet,  // while set, every eighth block is silenced
    AllSilenced,     // while set, every block is silenced
    RingGrows,       // a loud input turns the loop's gain past 1 for good
    RingCreeps,      // a loud input leaves a hum that swells by `amount` every 768 frames to a peak
                     // of 60 (well below the judge's bound) 6,144 frames on, then stops
    NaNHeldLoud,     // an input sample that is no number is held as `amount` for 200 samples
    NaNInLine,       // an input sample that is no number circles in the line, handed out as
                     // silence, until a late check clears the line
    NaNSilences,     // an input sample that is no number silences `amount` samples on the left, 64 frames on
};

// A stereo echo of 8 samples with feedback 0.5, fully wet. Index 0 is a value with no
// law: anything above 1 is "hostile" and triggers the fault.
class FaultyEcho : public QLEffect {
public:
    FaultyEcho(QLSystemInfo& info, Fault f, float a = 0.0f) : QLEffect(9001, 1, info, nullptr), fault(f), amount(a)
    {
        values[0] = 0.5f;
    }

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
        if (set)
            ++setBlock;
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
            float feedback = set && fault == Fault::GrowsWhileSet ? amount : 0.5f;
            if (ringing)
                feedback = 1.02f;
            for (int i = 0; i < frames; ++i) {
                float x = io[c][i];
                const int frame = done + i;
                if (std::fabs(x) > 4.0f && std::isfinite(x)) {
                    ringing = ringing || fault == Fault::RingGrows;
                    if (fault == Fault::RingCreeps && humFrom < 0)
                        humFrom = frame;
                }
                if (!std::isfinite(x) && fault == Fault::NaNInLine && nanFrames == 0)
                    nanFrames = 1;
                if (!std::isfinite(x) && fault != Fault::NaNInLine) {
                    x = 0.0f;
                    if (fault == Fault::NaNHeldLoud)
                        heldLoud = 200;
                    if (fault == Fault::NaNSilences && silenceFrom < 0)
                        silenceFrom = frame + 64;
                }
                const float y = line[c][(pos[c] + 64 - delay) % 64];
                const float tap = line[c][(pos[c] + 64 - 11) % 64];
                line[c][pos[c]] = x + feedback * y;
                pos[c] = (pos[c] + 1) % 64;
                float out = std::isfinite(y) ? gain * y : 0.0f;
                if (back && fault == Fault::DcLeft)
                    out += amount;
                if (back && fault == Fault::SecondTap)
                    out += amount * tap;
                if (back && fault == Fault::Hum)
                    out += (float)(amount * std::sin(6.283185307179586 * frame / 1024.0));
                if (back && fault == Fault::Dulled)
                    out = dull[c] += amount * (out - dull[c]);
                if (set && fault == Fault::LoudWhileSet)
                    out *= amount;
                if (humFrom >= 0 && frame >= humFrom && frame < humFrom + 6144) {
                    const double t = frame - humFrom;
                    out += (float)(60.0 * std::pow(amount, 8.0 * t / 6144.0 - 8.0) * std::sin(0.05 * t));
                }
                if (heldLoud > 0) {
                    --heldLoud;
                    out = amount;
                }
                if (c == 0 && silenceFrom >= 0 && frame >= silenceFrom && frame < silenceFrom + (int)amount)
                    out = 0.0f;
                io[c][i] = out;
            }
            if (back && fault == Fault::HeldPerBlock)
                for (int i = 1; i < frames; ++i)
                    io[c][i] = io[c][0];
            const bool silenced = (fault == Fault::SilencedWhileSet && block % 8 == 0) || fault == Fault::AllSilenced;
            if (set && silenced)
                for (int i = 0; i < frames; ++i)
                    io[c][i] = 0.0f;
            if (set && fault == Fault::OneBlockSilenced && setBlock == 100)
                for (int i = 0; i < (int)amount && i < frames; ++i)
                    io[c][i] = 0.0f;
        }
        done += frames;
    }

private:
    Fault fault;
    float amount;
    bool set = false, triggered = false, ringing = false;
    int block = 0, setBlock = 0, heldLoud = 0, nanFrames = 0, done = 0, humFrom = -1, silenceFrom = -1;
    float line[2][64] = {};
    float dull[2] = {};
    int pos[2] = {0, 0};
};

RecoveryPlan quickPlan()
{
    RecoveryPlan p;
    p.settle = 2048;
    return p;
}

const double kOff = std::numeric_limits<double>::infinity();

// A fault, what the judge's message names when it catches the fault (empty: the row
// passes), and the plan change that switches off the one check that catches it (empty
// where more than one check would).
struct Row {
    const char* name;
    Fault fault;
    float amount;
    std::string caught;
    std::function<void(RecoveryPlan&)> off = {};
    std::function<void(RecoveryPlan&)> plan = {};  // the row's own plan
};

void judgeRows(const std::vector<Row>& rows,
               const std::function<::testing::AssertionResult(FaultyEcho&, FaultyEcho&, const RecoveryPlan&)>& run)
{
    for (const Row& row : rows) {
        RecoveryPlan plan = quickPlan();
        if (row.plan)
            row.plan(plan);
        {
            fxtest::TimeBase ta, tb;
            FaultyEcho fx(ta.info, row.fault, row.amount), twin(tb.info, Fault::None);
            const ::testing::AssertionResult r = run(fx, twin, plan);
            if (row.caught.empty()) {
                EXPECT_TRUE(r) << row.name << ": " << r.message();
                continue;
            }
            EXPECT_FALSE(r) << row.name;
            EXPECT_NE(std::string(r.message()).find(row.caught), std::string::npos)
                << row.name << ": caught as " << r.message();
        }
        if (!row.off)
            continue;
        row.off(plan);
        fxtest::TimeBase ta, tb;
        FaultyEcho fx(ta.info, row.fault, row.amount), twin(tb.info, Fault::None);
        const ::testing::AssertionResult r = run(fx, twin, plan);
        EXPECT_TRUE(r) << row.name << ", its check switched off: " << r.message();
    }
}

::testing::AssertionResult setTo(float value, FaultyEcho& fx, FaultyEcho& twin, const RecoveryPlan& plan)
{
    return fxtest::recovers(fx, twin, {{0, 0.5f}}, {{0, value}}, plan);
}

TEST(RecoveryJudge, SeesEachFaultAValueLeavesAndPassesTheCleanEffect)
{
    const auto noCorrelation = [](RecoveryPlan& p) { p.sameSamples = false; };
    const std::vector<Row> rows = {
        {"clean", Fault::None, 0.0f, ""},
        {"DC offset left", Fault::DcLeft, 0.36f, "mean"},
        // The twin's RMS is about 0.667: an offset past a tenth of it.
        {"DC offset just past a tenth of the RMS", Fault::DcLeft, 0.07f, "mean",
         [](RecoveryPlan& p) { p.meanShare = kOff; }},
        {"DC offset just inside", Fault::DcLeft, 0.063f, ""},
        {"level 18 dB down", Fault::LevelLeft, 0.0f, "RMS"},
        // Louder but moving as much and as level: a hum past sqrt(6) times the twin's RMS.
        {"hum just past twice the level", Fault::Hum, 1.73f, "RMS", [](RecoveryPlan& p) { p.louder = kOff; },
         noCorrelation},
        {"hum just inside twice the level", Fault::Hum, 1.56f, "", {}, noCorrelation},
        {"delay one sample late", Fault::TimeLeft, 0.0f, "correlates"},
        {"held per block", Fault::HeldPerBlock, 0.0f, "motion"},
        {"right channel gone", Fault::RightGone, 0.0f, "right RMS"},
        // As loud, as level and moving as much, but not the twin's samples.
        {"faint second tap", Fault::SecondTap, 0.21f, "correlates", noCorrelation},
        {"fainter second tap", Fault::SecondTap, 0.19f, ""},
        // As loud within 2x and level, but motion just past 2x quieter.
        {"dulled output", Fault::Dulled, 0.57f, "motion", [](RecoveryPlan& p) { p.motionRatio = kOff; }, noCorrelation},
        {"less dulled output", Fault::Dulled, 0.61f, "", {}, noCorrelation},
    };
    judgeRows(rows, [](FaultyEcho& fx, FaultyEcho& twin, const RecoveryPlan& plan) {
        return setTo(4.0f, fx, twin, plan);
    });
}

TEST(RecoveryJudge, SeesAnOutputGrowRunFarOrFallSilentWhileSet)
{
    const auto silenceAllowed = [](RecoveryPlan& p) { p.silentBlocksAllowed = true; };
    const auto ampLike = [](RecoveryPlan& p) { p.peakOverTwin = 1e20; };
    const std::vector<Row> rows = {
        {"loop grows while set", Fault::GrowsWhileSet, 1.05f, "grows"},
        {"loop grows just past 4x", Fault::GrowsWhileSet, 1.0055f, "grows", [](RecoveryPlan& p) { p.growth = kOff; }},
        {"loop grows just inside 4x", Fault::GrowsWhileSet, 1.0048f, ""},
        {"near the float range while set", Fault::LoudWhileSet, 1e37f, "peaks"},
        // The twin's level (its peak or the input's, the larger) is judged, not only the
        // ceiling: a value within +-100 may drive the output 1e5 times past it.
        {"just past 1e5 times the twin", Fault::LoudWhileSet, 1.05e5f, "times the twin's",
         [](RecoveryPlan& p) { p.peakOverTwin = kOff; }},
        {"just inside 1e5 times the twin", Fault::LoudWhileSet, 0.95e5f, ""},
        // A plan that trusts a law to drive far (an amp's 600 dB) still has the ceiling.
        {"just past the ceiling", Fault::LoudWhileSet, 1.05e15f / 1.7543f, "ceiling",
         [](RecoveryPlan& p) { p.ceiling = kOff; }, ampLike},
        {"just inside the ceiling", Fault::LoudWhileSet, 0.95e15f / 1.7543f, "", {}, ampLike},
        {"blocks silenced while set", Fault::SilencedWhileSet, 0.0f, "silenced for"},
        {"one block silenced while set", Fault::OneBlockSilenced, 16.0f, "silenced for 1 blocks", silenceAllowed},
        {"one block all but its last sample silenced", Fault::OneBlockSilenced, 15.0f, ""},
        {"every block silenced while set", Fault::AllSilenced, 0.0f, "silenced in every block", silenceAllowed},
    };
    judgeRows(rows, [](FaultyEcho& fx, FaultyEcho& twin, const RecoveryPlan& plan) {
        return setTo(4.0f, fx, twin, plan);
    });
    // A far value may drive a law harder (a gain of 1e30 times a near gain of 100), to
    // 1e35 times the twin, but a runaway to the float range is a fault there too.
    const std::vector<Row> far = {
        {"near the float range at a far value", Fault::LoudWhileSet, 1e37f, "times the twin's"},
        {"just past 1e35 times the twin at a far value", Fault::LoudWhileSet, 1.05e35f, "times the twin's",
         [](RecoveryPlan& p) { p.farPeakOverTwin = kOff; }},
        {"just inside 1e35 times the twin at a far value", Fault::LoudWhileSet, 0.95e35f, ""},
    };
    judgeRows(far, [](FaultyEcho& fx, FaultyEcho& twin, const RecoveryPlan& plan) {
        return setTo(1e30f, fx, twin, plan);
    });
}

TEST(RecoveryJudge, SeesARingThatAnInputBurstLeavesGrowingOrLoud)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct BurstRow {
        Row row;
        Burst burst;
    };
    const std::vector<BurstRow> rows = {
        {{"clean", Fault::None, 0.0f, ""}, {50.0f}},
        {{"ring grows past the bound", Fault::RingGrows, 0.0f, "louder than the passage"}, {50.0f}},
        // A ring that swells slowly, its peak well below the bound.
        {{"ring creeps up just past 1.5x", Fault::RingCreeps, 1.56f, "ring grows",
          [](RecoveryPlan& p) { p.ringGrowth = kOff; }},
         {50.0f}},
        {{"ring creeps up just inside 1.5x", Fault::RingCreeps, 1.44f, ""}, {50.0f}},
        {{"clean, loud passage on the right", Fault::None, 0.0f, ""}, {50.0f, 20, 1}},
        {{"clean, no number", Fault::None, 0.0f, ""}, {nan}},
        {{"no number held as a far value", Fault::NaNHeldLoud, -3e29f, "louder than the passage"}, {nan}},
        {{"no number held just past the bound", Fault::NaNHeldLoud, -1.85f, "louder than the passage",
          [](RecoveryPlan& p) { p.burstPeak = kOff; }},
         {nan}},
        {{"no number held just inside the bound", Fault::NaNHeldLoud, -1.67f, ""}, {nan}},
        {{"no number kept in the line", Fault::NaNInLine, 0.0f, "silenced"}, {nan}},
        // 20 samples of the burst: twice that and 16 more may come back silent.
        {{"no number silences 57 samples", Fault::NaNSilences, 57.0f, "57 samples silenced",
          [](RecoveryPlan& p) { p.silentBlocksAllowed = true; }},
         {nan}},
        {{"no number silences 56 samples", Fault::NaNSilences, 56.0f, ""}, {nan}},
    };
    for (const BurstRow& b : rows)
        judgeRows({b.row}, [&](FaultyEcho& fx, FaultyEcho& twin, const RecoveryPlan& plan) {
            return fxtest::recoversFromInput(fx, twin, {{0, 0.5f}}, b.burst, plan);
        });
}

}  // namespace judgetest
