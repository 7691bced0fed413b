#pragma once
// The looper as its owner drives it: every block's input goes to its recorder first.
#include <cmath>
#include <vector>

#include "QLLib/effects/QLLoop.h"

namespace fxtest {

class RecordingLoop : public QLLoop {
public:
    explicit RecordingLoop(QLSystemInfo& info) : QLLoop(1, notes().data(), info) {}
    void blockprocess(float* left, float* right, int n) override
    {
        blockcontinuescall(left, right, n);
        QLLoop::blockprocess(left, right, n);
    }
    // Equal-tempered note frequencies, A4 = 440 Hz at note 69.
    static std::vector<float>& notes()
    {
        static std::vector<float> t = [] {
            std::vector<float> v(129);
            for (int n = 0; n < 129; ++n)
                v[(size_t)n] = 440.0f * std::pow(2.0f, ((float)n - 69.0f) / 12.0f);
            return v;
        }();
        return t;
    }
};

}  // namespace fxtest
