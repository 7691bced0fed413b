#pragma once
// How a knob finds the plug-in object's overlay gate: the plug-in object's base
// implements this interface and answers a pointer to one float of its time base
// (1.0 after construction). While the pointer is null or the float is 1.0 knobs
// draw neither their overlay marker nor their name. UI thread reads only.

class QLOverlayGateSource {
public:
    virtual ~QLOverlayGateSource() = default;
    virtual const float* getOverlayGate() const = 0;
};
