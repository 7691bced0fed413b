#pragma once
// The output level meter: the library's picture meter over the plug-in object's peak level,
// which the audio thread writes. The meter reads it with one atomic load and gives it back
// to 0 only while it still holds the value read, so that a peak written in between is kept
// for the next refresh. UI thread; allocates nothing.
#include "QLLib/gui/QLLevelMeter.h"

class QLZarLevelMeter : public QLLevelMeterPic {
public:
    using QLLevelMeterPic::QLLevelMeterPic;

    float getMaxValue() override
    {
        __atomic_load(level, &taken, __ATOMIC_RELAXED);
        return taken;
    }
    void resetMaxValue() override
    {
        float expected = taken;
        float zero = 0.0f;
        __atomic_compare_exchange(level, &expected, &zero, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    }

private:
    float taken = 0.0f;
};
