#pragma once
// A visibility condition that holds while an observed integer equals a stored value: a
// MIDI-learn button shows lit exactly while the plug-in object waits for a controller for
// the button's parameter. UI thread; the integer may be written on any thread.
#include <atomic>

#include "QLLib/gui/QLCondition.h"

class QLIntEqualCondition : public QLCondition {
public:
    QLIntEqualCondition(const std::atomic<int>* observed, int expected) : observed(observed), expected(expected) {}

    bool isTrue() const override { return observed && observed->load(std::memory_order_relaxed) == expected; }

    const std::atomic<int>* observed;
    int expected;
};
