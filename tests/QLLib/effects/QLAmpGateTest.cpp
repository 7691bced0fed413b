// The amp's gate on quiet levels: the follower's flush to 0 touches only subnormal numbers,
// so a steady level however quiet, above the gate's threshold, keeps the gate open; one
// below it closes the gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "QLLib/effects/QLAmp.h"
#include "tests/QLLib/effects/EffectTestSupport.h"

namespace ampgatetest {

struct Row {
    float smoothed;  // the level the follower settles on (the source's level / 94.9998)
    float gate;      // the Gate value: threshold 0.8 x gate^2 + 1e-10
    bool open;
};

TEST(QLAmpGate, AQuietSteadyLevelAboveTheThresholdKeepsTheGateOpen)
{
    const Row rows[] = {
        // Just above the lowest threshold (1e-10, Gate 0), and a few decades higher.
        {1.2e-10f, 0.0f, true},
        {1e-8f, 0.0f, true},
        {1e-6f, 0.0f, true},
        {9e-5f, 0.01f, true},
        // Below the threshold the gate closes.
        {0.8e-10f, 0.0f, false},
        {7e-5f, 0.01f, false},
    };
    for (const Row& row : rows) {
        fxtest::TimeBase tb;
        float level = row.smoothed * 94.9998f;
        QLAmp amp(1, level, tb.info);
        amp.setdrywet(1.0f);
        std::vector<float> l(16), r(16);
        int periodsOpen = 0, quietFrames = 0;
        const int periods = 4000, judged = 2000;
        for (int p = 0; p < periods; ++p) {
            amp.setParameter(0, 1.0f);
            amp.setParameter(1, 0.5f);
            amp.setParameter(2, row.gate);
            amp.clock();
            std::fill(l.begin(), l.end(), 0.5f);
            std::fill(r.begin(), r.end(), 0.5f);
            amp.blockprocess(l.data(), r.data(), 16);
            if (p < periods - judged)
                continue;
            periodsOpen += amp.gateOpen;
            for (int i = 0; i < 16; ++i)
                quietFrames += std::max(std::fabs(l[(size_t)i]), std::fabs(r[(size_t)i])) < 0.5f ? 1 : 0;
        }
        if (row.open) {
            // Open throughout: every frame at the full gain (0.5 x 2 x 1.414213 x sqrt(0.5)).
            EXPECT_EQ(periodsOpen, judged) << row.smoothed << " at Gate " << row.gate;
            EXPECT_EQ(quietFrames, 0) << row.smoothed << " at Gate " << row.gate;
        } else {
            // Closed again after each hold (in 16-frame periods the falling envelope still
            // rounds to open at the next call, so the hold re-opens it for four calls).
            EXPECT_GE(judged - periodsOpen, judged / 10) << row.smoothed << " at Gate " << row.gate;
        }
    }
}

}  // namespace ampgatetest
