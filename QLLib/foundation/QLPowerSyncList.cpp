/*
 * Splits a full sync list into three filtered copies. A first pass counts the entries of each kind
 * so that the lists can be created at their exact size, and a second copies them. Both passes
 * classify the same product, value * 0.25, so the counts match the copies.
 */
#include "QLLib/foundation/QLPowerSyncList.h"

#include <cstring>

#include "QLLib/foundation/QLSyncTypes.h"

namespace {

enum EntryKind { kNone, kStraight, kTriplet, kDotted };

// The first sync type with exactly this length decides; "OFF" has the quarter
// note's length and comes first, so a one-beat entry counts as straight.
EntryKind classify(double bars)
{
    for (int t = 0; t < kQLNumSyncTypes; ++t) {
        // An exact comparison is workable because scaling by 0.25, a power of two, adds no
        // rounding.
        if (QLSyncValues[t] == bars) {
            if (t <= kQLSync1_128)
                return kStraight;
            if (t <= kQLSync1_128T)
                return kTriplet;
            return kDotted;
        }
    }
    return kNone;
}

void append(QLSyncList* list, int& used, double bars, const char* name)
{
    QLSyncEntry& e = list->entries[used++];
    // Undoes the caller's scaling: an entry of 0.5 arrives as 0.125 bars and is stored as 0.5.
    e.value = bars * 4.0;
    std::memcpy(e.name, name, sizeof(e.name));
}

}  // namespace

QLPowerSyncList::~QLPowerSyncList()
{
    releaseDerived();
}

void QLPowerSyncList::releaseDerived()
{
    // Starts at 1 because the full list is not owned here. Nulling the pointers makes a repeated
    // call harmless.
    for (int i = 1; i < 4; ++i) {
        delete lists[i];
        lists[i] = nullptr;
    }
}

void QLPowerSyncList::createByFullSyncList(QLSyncList* full)
{
    // Building twice replaces the derived lists rather than leaking the old ones.
    releaseDerived();
    lists[0] = full;

    const int n = full ? full->count : 0;
    int straight = 0, triplet = 0, dotted = 0;
    for (int i = 0; i < n; ++i) {
        switch (classify(full->entries[i].value * 0.25)) {
        case kStraight: ++straight; break;
        case kTriplet: ++triplet; break;
        case kDotted: ++dotted; break;
        case kNone: break;
        }
    }

    // With 8 straight, 6 triplet and 5 dotted entries the sizes are 8, 14 and 13; a null full list
    // gives three of size 0.
    lists[kSyncFilterStraight] = new QLSyncList(straight);
    lists[kSyncFilterStraightTriplets] = new QLSyncList(straight + triplet);
    lists[kSyncFilterStraightDotted] = new QLSyncList(straight + dotted);

    int used1 = 0, used2 = 0, used3 = 0;
    for (int i = 0; i < n; ++i) {
        const QLSyncEntry& e = full->entries[i];
        const double bars = e.value * 0.25;
        switch (classify(bars)) {
        case kStraight:
            append(lists[1], used1, bars, e.name);
            append(lists[2], used2, bars, e.name);
            append(lists[3], used3, bars, e.name);
            break;
        case kTriplet: append(lists[2], used2, bars, e.name); break;
        case kDotted: append(lists[3], used3, bars, e.name); break;
        case kNone: break;
        }
    }
}
