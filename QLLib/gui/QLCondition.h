#pragma once
// A condition a control can show: a button that holds one is lit while isTrue()
// answers true. The root answers true; owners derive their own tests from it.
// UI thread only.

class QLCondition {
public:
    QLCondition() = default;
    virtual ~QLCondition() = default;
    QLCondition(const QLCondition&) = delete;
    QLCondition& operator=(const QLCondition&) = delete;

    virtual bool isTrue() const { return true; }
};
