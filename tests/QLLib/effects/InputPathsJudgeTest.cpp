// The input-path judge itself: an effect that hands a sample that is no number straight out
// at a mix of 0 (passing its block by untouched) fails it on that entry, though it takes
// such a sample as silence at any other mix; one that silences a frame past the burst or
// keeps the burst in a state fails on every entry; a clean one passes them all.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/QLLib/effects/InputPaths.h"

namespace inputpathsjudge {

enum class Way {
    Clean,           // a sample that is no number is silence, whatever the mix
    BypassPassesBy,  // at a mix of 0 the block goes by untouched
    SilencesOneMore, // the frame after a burst comes out silent too
    KeepsTheBurst,   // an infinity leaves a one-pole's state at its largest float
};

// A one-pole low-pass (a state the burst could stay in) mixed with the dry signal.
class OnePole : public QLEffect {
public:
    OnePole(QLSystemInfo& info, Way w) : QLEffect(9004, 1, info, nullptr), way(w) {}

    void blockprocess(float* l, float* r, int frames) override
    {
        if (way == Way::BypassPassesBy && drywet == 0.0f)
            return;
        run(l, frames, stateL, lastL);
        run(r, frames, stateR, lastR);
    }

    void blockprocessWet(float* l, float* r, int frames) override
    {
        const float keep = drywet;
        drywet = 1.0f;
        blockprocess(l, r, frames);
        drywet = keep;
    }

private:
    void run(float* x, int frames, float& state, bool& lastWasBurst)
    {
        for (int i = 0; i < frames; ++i) {
            float in = x[i];
            const bool burst = !std::isfinite(in);
            if (burst)
                in = way == Way::KeepsTheBurst && std::isinf(in) ? 3.0e38f : 0.0f;
            state += 0.25f * (in - state);
            x[i] = (lastWasBurst && way == Way::SilencesOneMore) ? 0.0f : drywet * state + (1.0f - drywet) * in;
            lastWasBurst = burst;
        }
    }

    Way way;
    float stateL = 0.0f, stateR = 0.0f;
    bool lastL = false, lastR = false;
};

TEST(InputPathsJudge, SeesASampleThatIsNoNumberPassedByOrKeptOnEachEntry)
{
    using fxtest::Entry;
    struct Row {
        const char* name;
        Way way;
        float value;
        Entry entry;
        bool passes;
    } const rows[] = {
        {"clean, mixed", Way::Clean, NAN, Entry::Mixed, true},
        {"clean, at a mix of 0", Way::Clean, NAN, Entry::Bypassed, true},
        {"clean, wet only", Way::Clean, INFINITY, Entry::WetOnly, true},
        {"passed by at a mix of 0", Way::BypassPassesBy, NAN, Entry::Bypassed, false},
        {"... silence at a mix of 1", Way::BypassPassesBy, NAN, Entry::Mixed, true},
        {"... silence wet only", Way::BypassPassesBy, NAN, Entry::WetOnly, true},
        {"one frame more silent", Way::SilencesOneMore, NAN, Entry::Mixed, false},
        {"an infinity kept in the state", Way::KeepsTheBurst, INFINITY, Entry::WetOnly, false},
        {"... a NaN taken as silence", Way::KeepsTheBurst, NAN, Entry::WetOnly, true},
    };
    for (const Row& row : rows) {
        fxtest::TimeBase ta, tb;
        OnePole fx(ta.info, row.way), twin(tb.info, row.way);
        fxtest::RecoveryPlan plan;
        const fxtest::Burst burst{row.value, 20, 1};
        const ::testing::AssertionResult r =
            fxtest::playsAsTwinGivenZeros(fx, twin, {{-1, 1.0f}}, burst, row.entry, plan, 2048);
        EXPECT_EQ((bool)r, row.passes) << row.name << ": " << r.message();
    }
}

}  // namespace inputpathsjudge
