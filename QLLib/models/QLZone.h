#pragma once
// Key zones: a range of key numbers (0 to 127) with listeners that are told
// whenever the range changes. Zones are created, ordered, looked up and deleted
// by their zone handler (QLZoneHandler); zone editors change their ranges.
//
// inUse and removed are flag words shared between the editing thread and the
// audio side: the audio side raises inUse while it plays from the zone, the
// handler raises removed when it takes the zone away and then deletes it only
// once inUse is clear. Nothing here locks or allocates except the listener list.
#include <atomic>
#include <vector>

#include "QLLib/foundation/QLChunkableClass.h"

class QLZone;

// Everything that watches zones. A zone never deletes its listeners.
class QLZoneListener {
public:
    virtual void zoneChanged(QLZone* zone) = 0;

protected:
    ~QLZoneListener() = default;
};

// The listener list of a zone: not owned, in order, duplicates allowed.
class QLZoneInformer {
public:
    QLZoneInformer() = default;
    virtual ~QLZoneInformer() = default;

    // Appends l, even when it is already listed.
    virtual void addZoneListener(QLZoneListener* l);
    // Removes the first entry equal to l.
    virtual void removeZoneListener(QLZoneListener* l);
    virtual bool hasZoneListener(QLZoneListener const* l) const;

    std::vector<QLZoneListener*> listeners;

protected:
    // Calls zoneChanged(zone) on every entry, in list order.
    void informListeners(QLZone* zone);
};

class QLZone : public QLChunkableClass, public QLZoneInformer {
public:
    static constexpr int kVersion = 0;
    // read() result for a zone chunk this zone cannot take.
    static constexpr int kReadRefused = 4;

    QLZone() = default;
    ~QLZone() override = default;

    // Three words: version 0, lo, hi. A version other than 0 returns 4 after
    // one word; with skip the keys are consumed and nothing changes.
    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;

    // The setters store their arguments as given (no clamping, no ordering)
    // and then tell the listeners.
    virtual void setHiLoKey(int lo, int hi);
    virtual void setHi(int hi);
    virtual void setLo(int lo);
    virtual int getType() const { return 0; }
    virtual void setType(int, bool) {}

    int lo = 0;
    int hi = 0;
    std::atomic<int> inUse{0};    // raised by the side that plays from the zone
    std::atomic<int> removed{0};  // raised by the handler; lookups pass over the zone
};
