#pragma once
// A zone handler that mirrors its zones into fixed tables of 128 floats, so the
// audio side finds the zone of a key with one table read (getZoneIdxForKey)
// instead of walking the zone list. The tables are rebuilt on the editing thread
// after every change of the zone list or of a zone's range.
//
// The tables have room for 128 zones and keys 0 to 127: addZone refuses a 129th
// zone, and keys outside 0 to 127 of a zone are left out of keyMap.
#include "QLLib/models/QLZoneHandler.h"

class QLFloatZoneHandler : public QLZoneHandler {
public:
    static constexpr int kTableSize = 128;

    QLFloatZoneHandler(QLSystemInfo* system, unsigned initLayer, bool noRegister);

    bool addZone(QLZone* z) override;
    void remZone(QLZone* z) override;
    void clearZones(bool deferAll) override;
    bool tryCleanUp() override;
    // A QLFloatZone of this handler, with lo and hi 0; not added.
    QLZone* createZone(int type) override;
    // 1 when k equals viewOffset, else 0.
    int getViewOffset(int k) const override { return k == viewOffset ? 1 : 0; }
    // stateOffset, or 0 when it is negative.
    int getStateOffset() const override { return stateOffset < 0 ? 0 : stateOffset; }
    void setStateOffset(int v) override { stateOffset = v; }
    // 1 + the position of the last zone covering key, 0 for none (and for keys past 127).
    int getZoneIdxForKey(unsigned key) const override;

    // Rebuilds zoneLo, zoneHi, keyMap and zoneCount from the zone list
    // (zones flagged removed included).
    void update();

    float zoneLo[kTableSize] = {};
    float zoneHi[kTableSize] = {};
    float keyMap[kTableSize] = {};
    float zoneCount = 0.0f;
    int viewOffset = -1;  // no zone marked
    int stateOffset = 0;
};
