#pragma once
// A float value behind virtual access, the base of parameters that something other
// than their owner (a MIDI controller, say) may drive.

class QLParameter {
public:
    QLParameter() : value(0.0f) {}
    virtual ~QLParameter() {}

    virtual void setValue(float v) { value = v; }
    virtual float getValue() const { return value; }
    // For readers that follow the value directly.
    virtual float* getValuePtr() { return &value; }

    float value;
};
