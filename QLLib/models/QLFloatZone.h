#pragma once
// The zone of a QLFloatZoneHandler: every change of its range also rebuilds the
// handler's key tables.
#include "QLLib/models/QLZone.h"

class QLFloatZoneHandler;

class QLFloatZone : public QLZone {
public:
    explicit QLFloatZone(QLFloatZoneHandler* owner) : handler(owner) {}

    void setHiLoKey(int lo, int hi) override;
    void setHi(int hi) override;
    void setLo(int lo) override;

    QLFloatZoneHandler* handler;  // the handler that created the zone; not owned
};
