#pragma once
// Four views of one sync list, indexed by an effect's sync mode, so that a control
// can offer the same lengths in four modes: the full list, and three lists filtered
// from it (straight only, straight and triplets, straight and dotted). Effects hold
// a pointer to a power list and never copy it. Built once, then only read.
#include "QLLib/foundation/QLSyncList.h"

enum QLSyncFilter : int {
    kSyncFilterFull = 0,
    kSyncFilterStraight = 1,
    kSyncFilterStraightTriplets = 2,
    kSyncFilterStraightDotted = 3
};

class QLPowerSyncList {
public:
    QLPowerSyncList() = default;
    // Releases the three derived lists; the full list belongs to whoever made it.
    ~QLPowerSyncList();
    QLPowerSyncList(const QLPowerSyncList&) = delete;
    QLPowerSyncList& operator=(const QLPowerSyncList&) = delete;

    // Stores full as [0] and builds [1], [2] and [3] from its entries, in list
    // order. An entry is classified by its length in bars, compared exactly with
    // the sync types' lengths; an entry that matches none (an "Off", lengths above
    // 1.5 bars) joins no derived list. Allocates.
    void createByFullSyncList(QLSyncList* full);

    QLSyncList* lists[4] = {nullptr, nullptr, nullptr, nullptr};

private:
    void releaseDerived();
};
