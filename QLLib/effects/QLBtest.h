#pragma once
// The smallest complete effect: three unnamed parameters and no processing. It
// exercises the base's bookkeeping (values, names, defaults, dry/wet, sync mode).
// Allocates nothing after construction, takes no lock.
#include "QLLib/effects/QLEffect.h"

class QLBtest : public QLEffect {
public:
    // The float pointer is accepted and ignored.
    QLBtest(int id, float* unused, QLSystemInfo& info);

    void process(float* left, float* right) override;
    void blockprocess(float* left, float* right, int frames) override;
    void setParameter(unsigned int index, float value) override;
    void clock() override;
    void reset() override;
    void setAttribute(int attribute, int value) override;
};
