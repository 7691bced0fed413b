/*
 * Builds tables of note lengths, each entry a number of beats with a label, and hands out pointers
 * to them. The constructor does all the filling; entries come either as literal pairs or through
 * sync(), which looks up both halves in the sync type table. The getters at the end build nothing:
 * they return addresses of members of the one shared object. An entry's index is its place in the
 * braces, so inserting or moving an entry shifts the index of those after it.
 */
#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLLibStatics.h"

#include <initializer_list>

#include "QLLib/foundation/QLSyncTypes.h"

namespace {

struct Item {
    // Four beats make a bar, so a sixteenth is 0.25; "Off" is stored as 0.0.
    double beats;
    const char* name;
};

// An entry named after a sync type carries that type's length, so the triplets
// keep the truncated decimals and match the type table exactly.
Item sync(QLSyncTypes t)
{
    // The type table counts in units of four beats, hence the factor. It is read while the
    // constructor runs, so it must already be initialised by then.
    return Item{QLSyncValues[t] * 4.0, QLSyncStrings[t]};
}

// Holds only constants, so it is initialised before any constructor runs at load time, whichever
// source file's objects are built first.
const Item kOff{0.0, "Off"};

void fill(QLSyncList& list, std::initializer_list<Item> items)
{
    // The list is sized to the exact number of items first, so the loop below writes indices 0 to
    // size - 1 and leaves no entry unset.
    list.allocate((int)items.size());
    int i = 0;
    for (const Item& item : items)
        list.setEntry(i++, item.beats, item.name);
}

}  // namespace

DefSyncListCreator::DefSyncListCreator()
{
    // Literal lengths are the fraction of a bar times 4: "3//64" is 3 / 64 * 4 = 0.1875. Only the
    // quarter takes its length and label from the type table.
    fill(fullList1, {kOff, {16.0, "4 bars"}, {12.0, "3 bars"}, {8.0, "2 bars"}, {6.0, "1.5 bars"},
                     {4.0, "bar"}, {3.0, "3//4 bar"}, {2.0, "1//2 bar"}, {1.5, "3//8"}, sync(kQLSync1_4),
                     {0.75, "3//16"}, {0.5, "1//8"}, {0.375, "3//32"}, {0.25, "1//16"}, {0.1875, "3//64"},
                     {0.125, "1//32"}});
    powerList1.createByFullSyncList(&fullList1);

    fill(fullList2, {{4.0, "bar"}, sync(kQLSync1_1T), sync(kQLSync1_2), sync(kQLSync1_2T), sync(kQLSync1_4),
                     sync(kQLSync1_4T), sync(kQLSync1_8), sync(kQLSync1_8T), sync(kQLSync1_16),
                     sync(kQLSync1_16T), sync(kQLSync1_32), sync(kQLSync1_32T), sync(kQLSync1_64),
                     sync(kQLSync1_64T), sync(kQLSync1_128), sync(kQLSync1_128T)});
    powerList2.createByFullSyncList(&fullList2);

    fill(fullList3, {sync(kQLSync1_2), sync(kQLSync1_2T), sync(kQLSync1_4), sync(kQLSync1_4T), sync(kQLSync1_8),
                     sync(kQLSync1_8T), sync(kQLSync1_16), sync(kQLSync1_16T), sync(kQLSync1_32),
                     sync(kQLSync1_32T)});
    powerList3.createByFullSyncList(&fullList3);

    fill(smallHalfTo128Straight, {sync(kQLSync1_2), sync(kQLSync1_4), sync(kQLSync1_8), sync(kQLSync1_16),
                                  sync(kQLSync1_32), sync(kQLSync1_64), sync(kQLSync1_128)});

    fill(smallHalfTo128StraightWithTriplet,
         {sync(kQLSync1_2), sync(kQLSync1_2T), sync(kQLSync1_4), sync(kQLSync1_4T), sync(kQLSync1_8),
          sync(kQLSync1_8T), sync(kQLSync1_16), sync(kQLSync1_16T), sync(kQLSync1_32), sync(kQLSync1_32T),
          sync(kQLSync1_64), sync(kQLSync1_64T), sync(kQLSync1_128), sync(kQLSync1_128T)});

    fill(smallHalfTo128StraightWithOff, {kOff, sync(kQLSync1_2), sync(kQLSync1_4), sync(kQLSync1_8),
                                         sync(kQLSync1_16), sync(kQLSync1_32), sync(kQLSync1_64),
                                         sync(kQLSync1_128)});

    fill(smallHalfTo128StraightWithTripletWithOff,
         {kOff, sync(kQLSync1_2), sync(kQLSync1_2T), sync(kQLSync1_4), sync(kQLSync1_4T), sync(kQLSync1_8),
          sync(kQLSync1_8T), sync(kQLSync1_16), sync(kQLSync1_16T), sync(kQLSync1_32), sync(kQLSync1_32T),
          sync(kQLSync1_64), sync(kQLSync1_64T), sync(kQLSync1_128), sync(kQLSync1_128T)});

    // The longest entry is 8.0 beats, which is two bars, whatever the member's name suggests.
    fill(small2BeatsTo128StraightWithOff,
         {kOff, {8.0, "2 bars"}, {4.0, "bar"}, sync(kQLSync1_2), sync(kQLSync1_4), sync(kQLSync1_8),
          sync(kQLSync1_16), sync(kQLSync1_32), sync(kQLSync1_64), sync(kQLSync1_128)});

    // Adds 6.0 and 3.0 beats to the long entries as well as the triplets. The 3.0 entry is
    // labelled "0.75 bar" here but "3//4 bar" in fullList1.
    fill(small2BeatsTo128StraightWithTripletWithOff,
         {kOff, {8.0, "2 bars"}, {6.0, "1.5 bars"}, {4.0, "bar"}, {3.0, "0.75 bar"}, sync(kQLSync1_2),
          sync(kQLSync1_2T), sync(kQLSync1_4), sync(kQLSync1_4T), sync(kQLSync1_8), sync(kQLSync1_8T),
          sync(kQLSync1_16), sync(kQLSync1_16T), sync(kQLSync1_32), sync(kQLSync1_32T), sync(kQLSync1_64),
          sync(kQLSync1_64T), sync(kQLSync1_128), sync(kQLSync1_128T)});

    // Dotted, straight and triplet of each length: deliberately not ordered by length.
    const std::initializer_list<Item> withTP = {
        sync(kQLSync1_2P), sync(kQLSync1_2), sync(kQLSync1_2T), sync(kQLSync1_4P), sync(kQLSync1_4),
        sync(kQLSync1_4T), sync(kQLSync1_8P), sync(kQLSync1_8), sync(kQLSync1_8T), sync(kQLSync1_16P),
        sync(kQLSync1_16), sync(kQLSync1_16T), sync(kQLSync1_32P), sync(kQLSync1_32), sync(kQLSync1_32T),
        sync(kQLSync1_64P), sync(kQLSync1_64), sync(kQLSync1_64T), sync(kQLSync1_128P), sync(kQLSync1_128),
        sync(kQLSync1_128T)};
    // fill takes one complete braced list and cannot put an entry in front of an existing one, so
    // this list is filled by hand: 21 items plus "Off" make 22 entries, and an index here is one
    // higher than in the list without "Off".
    halfTo128StraightWithTPWithOff.allocate((int)withTP.size() + 1);
    halfTo128StraightWithTPWithOff.setEntry(0, kOff.beats, kOff.name);
    int i = 1;
    for (const Item& item : withTP)
        halfTo128StraightWithTPWithOff.setEntry(i++, item.beats, item.name);
    // withTP can be read a second time because its backing array lives as long as the variable, to
    // the end of the constructor.
    fill(halfTo128StraightWithTP, withTP);

    // Lengths rise here, and labels count sixteenths without reducing them: "6//16" is 6 * 0.25 =
    // 1.5 beats. The step widens from one sixteenth to two after 4//16, and to four after 12//16.
    fill(list16tel, {{0.25, "1//16"}, {0.5, "2//16"}, {0.75, "3//16"}, {1.0, "4//16"}, {1.5, "6//16"},
                     {2.0, "8//16"}, {2.5, "10//16"}, {3.0, "12//16"}, {4.0, "16//16"}});
}

// The one instance lives with the library's load-time objects and is shared by
// every instance of the process.
DefSyncListCreator& getDefSyncListCreator() { return QLLibStatics::get().defList; }

QLPowerSyncList* getDefaultPowerSyncList() { return &getDefSyncListCreator().powerList1; }
// Runs from a whole bar down to 1/128T, without "Off" and without dotted lengths.
QLPowerSyncList* getDefaultPowerSyncListOneBeatNoP() { return &getDefSyncListCreator().powerList2; }
// Starts at 1/2, not at a quarter, and stops at 1/32T.
QLPowerSyncList* getDefaultPowerSyncListOneQuarterNoP() { return &getDefSyncListCreator().powerList3; }
QLSyncList* getSyncListSmallHalfTo128Straight() { return &getDefSyncListCreator().smallHalfTo128Straight; }
QLSyncList* getSyncListSmallHalfTo128StraightWithTriplet()
{
    return &getDefSyncListCreator().smallHalfTo128StraightWithTriplet;
}
QLSyncList* getSyncListSmallHalfTo128StraightWithOff()
{
    return &getDefSyncListCreator().smallHalfTo128StraightWithOff;
}
QLSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff()
{
    return &getDefSyncListCreator().smallHalfTo128StraightWithTripletWithOff;
}
QLSyncList* getSyncListSmall2BeatsTo128StraightWithOff()
{
    return &getDefSyncListCreator().small2BeatsTo128StraightWithOff;
}
QLSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff()
{
    return &getDefSyncListCreator().small2BeatsTo128StraightWithTripletWithOff;
}
QLSyncList* getSyncListHalfTo128StraightWithTPWithOff()
{
    return &getDefSyncListCreator().halfTo128StraightWithTPWithOff;
}
QLSyncList* getSyncListHalfTo128StraightWithTP() { return &getDefSyncListCreator().halfTo128StraightWithTP; }
QLSyncList* getDefList16tel() { return &getDefSyncListCreator().list16tel; }
