#pragma once
// The three-input cross-fade the Tamo effects build inside themselves: a position
// m selects input trunc(m + a small constant) and input trunc(m + 0.999999) and
// the fraction m - trunc(m); the result is first + (second - first) x fraction,
// read through the inputs when used. The third input repeats the second, so
// position 1 reads the second alone. Positions outside 0..2 keep to the inputs.
#include <cmath>

struct CrossfadeSelector {
    const float* sources[3] = {nullptr, nullptr, nullptr};
    const float* from = nullptr;
    const float* to = nullptr;
    float fraction = 0.0f;

    void setSources(const float* a, const float* b, const float* c)
    {
        sources[0] = a;
        sources[1] = b;
        sources[2] = c;
        from = a;
        to = b;
        fraction = 0.0f;
    }

    // small: 0.000001 (a double) in the flanger and filter delay, 1e-7 elsewhere.
    void setPosition(float m, double small)
    {
        from = sources[indexOf((double)m + small)];
        to = sources[indexOf((double)(m + 0.999999f))];
        const float t = truncf(m);
        fraction = std::isfinite(m) ? m - t : 0.0f;
    }

    float value() const { return *from + (*to - *from) * fraction; }

private:
    static int indexOf(double x)
    {
        if (!(x >= 0.0))
            return 0;
        return x >= 2.0 ? 2 : (int)x;
    }
};
