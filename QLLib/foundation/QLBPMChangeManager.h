#pragma once
// Tempo listeners: a tempo-aware effect derives from QLBPMChangeInterface as an
// additional base, appends itself to the QLBPMChangeManager of its time base in
// its constructor and erases itself in its destructor. After a tempo change the
// audio processing re-derives the time base's tempo fields and calls
// onBPMChange() on every listener, in registration order, on the audio thread.
// The registry owns none of its listeners and takes no lock.
#include <vector>

class QLBPMChangeInterface {
public:
    virtual ~QLBPMChangeInterface() {}
    // Re-read the tempo from the time base; the base does nothing.
    virtual void onBPMChange() {}
};

class QLBPMChangeManager {
public:
    // In registration order.
    std::vector<QLBPMChangeInterface*> listeners;
};
