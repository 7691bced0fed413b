#pragma once
// The library's default sync lists: twelve fixed lists, three of them also wrapped
// in a power list, built once when the library is loaded and shared by every
// plug-in instance of the process. The getters below hand out pointers that stay
// valid until the library is unloaded; callers must neither free nor change them.
#include "QLLib/foundation/QLPowerSyncList.h"
#include "QLLib/foundation/QLSyncList.h"

class DefSyncListCreator {
public:
    // Fills every list; each power list is derived as soon as its full list is filled.
    DefSyncListCreator();
    ~DefSyncListCreator() = default;
    DefSyncListCreator(const DefSyncListCreator&) = delete;
    DefSyncListCreator& operator=(const DefSyncListCreator&) = delete;

    QLSyncList fullList1;        // "Off", 4 bars down to 1/32 with dotted steps
    QLPowerSyncList powerList1;
    QLSyncList fullList2;        // "bar", then 1/1T down to 1/128T, straight and triplet
    QLPowerSyncList powerList2;
    QLSyncList fullList3;        // 1/2 down to 1/32T, straight and triplet
    QLPowerSyncList powerList3;
    QLSyncList smallHalfTo128Straight;
    QLSyncList smallHalfTo128StraightWithTriplet;
    QLSyncList smallHalfTo128StraightWithOff;
    QLSyncList smallHalfTo128StraightWithTripletWithOff;
    QLSyncList small2BeatsTo128StraightWithOff;
    QLSyncList small2BeatsTo128StraightWithTripletWithOff;
    QLSyncList halfTo128StraightWithTPWithOff;
    QLSyncList halfTo128StraightWithTP;
    QLSyncList list16tel;
};

// The process-wide instance.
DefSyncListCreator& getDefSyncListCreator();

QLPowerSyncList* getDefaultPowerSyncList();
QLPowerSyncList* getDefaultPowerSyncListOneBeatNoP();
QLPowerSyncList* getDefaultPowerSyncListOneQuarterNoP();
QLSyncList* getSyncListSmallHalfTo128Straight();
QLSyncList* getSyncListSmallHalfTo128StraightWithTriplet();
QLSyncList* getSyncListSmallHalfTo128StraightWithOff();
QLSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff();
QLSyncList* getSyncListSmall2BeatsTo128StraightWithOff();
QLSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff();
QLSyncList* getSyncListHalfTo128StraightWithTPWithOff();
QLSyncList* getSyncListHalfTo128StraightWithTP();
QLSyncList* getDefList16tel();
