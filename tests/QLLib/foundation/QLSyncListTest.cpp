/*
 * Checks the lists of note lengths offered for tempo sync, entry by entry, and the filtered views
 * derived from them. A list pairs names with lengths in beats and keeps its count also as a float
 * and as a reciprocal. A power list holds the full list at index 0 and straight, straight with
 * triplets, and straight with dotted views at 1 to 3. The views are chosen by comparing lengths
 * exactly, so the decimals in the tables matter to the last digit. The default lists are shared
 * objects, handed out by pointer.
 */
#include "QLLib/foundation/DefSyncListCreator.h"
#include "QLLib/foundation/QLPowerSyncList.h"
#include "QLLib/foundation/QLSyncList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, double>>;

// Copies a list into pairs, so that names and lengths are compared in one step and a failure
// prints both.
Entries entriesOf(const QLSyncList* list)
{
    Entries out;
    for (int i = 0; i < list->count; ++i)
        out.emplace_back(list->entries[i].name, list->entries[i].value);
    return out;
}

std::vector<std::string> namesOf(const QLSyncList* list)
{
    std::vector<std::string> out;
    for (const auto& e : entriesOf(list))
        out.push_back(e.first);
    return out;
}

// countF and invCount are stored copies derived from count and must agree with it. For an empty
// list the reciprocal is infinite, so a caller has to look at count before using it.
void expectCounts(const QLSyncList* list)
{
    EXPECT_EQ(list->countF, (float)list->count);
    if (list->count > 0)
        EXPECT_EQ(list->invCount, 1.0f / (float)list->count);
    else
        EXPECT_TRUE(std::isinf(list->invCount));
}

// Lengths in beats; the triplets are the truncated decimals times 4, compared exactly.
const Entries kStraightWithTriplets = {
    {"1\\2", 2.0},          {"1\\2T", 1.33333332},    {"1\\4", 1.0},         {"1\\4T", 0.66666664},
    {"1\\8", 0.5},          {"1\\8T", 0.33333333332}, {"1\\16", 0.25},       {"1\\16T", 0.16666666664},
    {"1\\32", 0.125},       {"1\\32T", 0.083333332},  {"1\\64", 0.0625},     {"1\\64T", 0.04166664},
    {"1\\128", 0.03125},    {"1\\128T", 0.02083333332}};
const Entries kStraight = {{"1\\2", 2.0},    {"1\\4", 1.0},      {"1\\8", 0.5},       {"1\\16", 0.25},
                           {"1\\32", 0.125}, {"1\\64", 0.0625},  {"1\\128", 0.03125}};
const std::pair<std::string, double> kOff = {"Off", 0.0};

// The first list is taken by value, so the shared constants stay unchanged when entries are
// appended.
Entries join(Entries a, const Entries& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(QLSyncList, DefaultListsEntryByEntry)
{
    // Runs in groups of dotted, straight and triplet for seven note lengths, 21 entries in all. A
    // dotted length is 1.5 times the straight one: 1.5 * 2.0 = 3.0 for the half note.
    const Entries withTP = {
        {"1\\2P", 3.0},      {"1\\2", 2.0},       {"1\\2T", 1.33333332},     {"1\\4P", 1.5},
        {"1\\4", 1.0},       {"1\\4T", 0.66666664}, {"1\\8P", 0.75},         {"1\\8", 0.5},
        {"1\\8T", 0.33333333332}, {"1\\16P", 0.375}, {"1\\16", 0.25},       {"1\\16T", 0.16666666664},
        {"1\\32P", 0.1875},  {"1\\32", 0.125},    {"1\\32T", 0.083333332},  {"1\\64P", 0.09375},
        {"1\\64", 0.0625},   {"1\\64T", 0.04166664}, {"1\\128P", 0.046875},  {"1\\128", 0.03125},
        {"1\\128T", 0.02083333332}};
    struct Case {
        const char* getter;
        const QLSyncList* list;
        Entries expected;
    } cases[] = {
        {"full list 1", getDefaultPowerSyncList()->lists[0],
         {kOff, {"4 bars", 16.0}, {"3 bars", 12.0}, {"2 bars", 8.0}, {"1.5 bars", 6.0}, {"bar", 4.0},
          {"3//4 bar", 3.0}, {"1//2 bar", 2.0}, {"3//8", 1.5}, {"1\\4", 1.0}, {"3//16", 0.75}, {"1//8", 0.5},
          {"3//32", 0.375}, {"1//16", 0.25}, {"3//64", 0.1875}, {"1//32", 0.125}}},
        {"full list 2", getDefaultPowerSyncListOneBeatNoP()->lists[0],
         join({{"bar", 4.0}, {"1\\1T", 2.666664}}, kStraightWithTriplets)},
        {"full list 3", getDefaultPowerSyncListOneQuarterNoP()->lists[0],
         Entries(kStraightWithTriplets.begin(), kStraightWithTriplets.begin() + 10)},
        {"SmallHalfTo128Straight", getSyncListSmallHalfTo128Straight(), kStraight},
        {"SmallHalfTo128StraightWithTriplet", getSyncListSmallHalfTo128StraightWithTriplet(), kStraightWithTriplets},
        {"SmallHalfTo128StraightWithOff", getSyncListSmallHalfTo128StraightWithOff(), join({kOff}, kStraight)},
        {"SmallHalfTo128StraightWithTripletWithOff", getSyncListSmallHalfTo128StraightWithTripletWithOff(),
         join({kOff}, kStraightWithTriplets)},
        {"Small2BeatsTo128StraightWithOff", getSyncListSmall2BeatsTo128StraightWithOff(),
         join({kOff, {"2 bars", 8.0}, {"bar", 4.0}}, kStraight)},
        {"Small2BeatsTo128StraightWithTripletWithOff", getSyncListSmall2BeatsTo128StraightWithTripletWithOff(),
         join({kOff, {"2 bars", 8.0}, {"1.5 bars", 6.0}, {"bar", 4.0}, {"0.75 bar", 3.0}}, kStraightWithTriplets)},
        {"HalfTo128StraightWithTPWithOff", getSyncListHalfTo128StraightWithTPWithOff(), join({kOff}, withTP)},
        {"HalfTo128StraightWithTP", getSyncListHalfTo128StraightWithTP(), withTP},
        {"DefList16tel", getDefList16tel(),
         {{"1//16", 0.25}, {"2//16", 0.5}, {"3//16", 0.75}, {"4//16", 1.0}, {"6//16", 1.5}, {"8//16", 2.0},
          {"10//16", 2.5}, {"12//16", 3.0}, {"16//16", 4.0}}},
    };
    // Runs parallel to cases and is read through k, so a case added or moved above needs the same
    // change here.
    const int expectedCounts[] = {16, 16, 10, 7, 14, 8, 15, 10, 19, 22, 21, 9};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.getter);
        ASSERT_NE(c.list, nullptr);
        EXPECT_EQ(c.list->count, expectedCounts[k++]);
        // Plain equality of doubles works because multiplying by 4 is exact in binary: 4 *
        // 0.33333333 and the literal 1.33333332 are the same double.
        EXPECT_EQ(entriesOf(c.list), c.expected);
        expectCounts(c.list);
    }
}

TEST(QLSyncList, DefaultPowerListsFilterTheirFullLists)
{
    // "Off" and the lengths of 2, 3 and 4 bars match no note type and so drop out of the derived
    // views. "1.5 bars" is a dotted whole note and stays in the dotted view only.
    const std::vector<std::string> straight1 = {"bar", "1//2 bar", "1\\4", "1//8", "1//16", "1//32"};
    const std::vector<std::string> dotted1 = {"1.5 bars", "bar",  "3//4 bar", "1//2 bar", "3//8", "1\\4",
                                              "3//16",    "1//8", "3//32",    "1//16",    "3//64", "1//32"};
    const std::vector<std::string> straight2 = {"bar", "1\\2", "1\\4", "1\\8", "1\\16", "1\\32", "1\\64", "1\\128"};
    const std::vector<std::string> straight3 = {"1\\2", "1\\4", "1\\8", "1\\16", "1\\32"};
    struct Case {
        const char* what;
        QLPowerSyncList* power;
        std::vector<std::string> straight, triplets, dotted;
    } cases[] = {
        // No triplets in full list 1: its triplet view equals its straight view.
        {"power list 1", getDefaultPowerSyncList(), straight1, straight1, dotted1},
        {"power list 2", getDefaultPowerSyncListOneBeatNoP(), straight2,
         namesOf(getDefaultPowerSyncListOneBeatNoP()->lists[0]), straight2},
        {"power list 3", getDefaultPowerSyncListOneQuarterNoP(), straight3,
         namesOf(getDefaultPowerSyncListOneQuarterNoP()->lists[0]), straight3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(namesOf(c.power->lists[kSyncFilterStraight]), c.straight);
        EXPECT_EQ(namesOf(c.power->lists[kSyncFilterStraightTriplets]), c.triplets);
        EXPECT_EQ(namesOf(c.power->lists[kSyncFilterStraightDotted]), c.dotted);
        for (int f = 1; f < 4; ++f) {
            expectCounts(c.power->lists[f]);
            // A derived view has to be a list of its own, even where it would hold the same
            // entries as the full list.
            EXPECT_NE(c.power->lists[f], c.power->lists[0]);
            // Derived entries keep the full list's lengths exactly.
            for (const auto& e : entriesOf(c.power->lists[f])) {
                // Compares name and length together; the name checks above would miss a length
                // that was recomputed or rounded.
                bool found = false;
                for (const auto& full : entriesOf(c.power->lists[0]))
                    found = found || full == e;
                EXPECT_TRUE(found) << e.first;
            }
        }
    }
    // Full list 2 has neither "Off" nor dotted notes, so its triplet view keeps all 16 entries.
    EXPECT_EQ(getDefaultPowerSyncListOneBeatNoP()->lists[2]->count, 16);
}

TEST(QLSyncList, GettersHandOutTheSameSharedLists)
{
    // Repeated calls return the same address, so a change made through one pointer would be seen
    // by the other users of the list.
    EXPECT_EQ(getDefaultPowerSyncList(), getDefaultPowerSyncList());
    EXPECT_EQ(getDefaultPowerSyncList()->lists[0], &getDefSyncListCreator().fullList1);
    EXPECT_EQ(getSyncListHalfTo128StraightWithTP(), getSyncListHalfTo128StraightWithTP());

    // Picking int(v * (count - 1) + 0.5) runs from the first to the last entry.
    const QLSyncList* tp = getSyncListHalfTo128StraightWithTP();
    // The half rounds to the nearest entry. With 21 entries, v = 1 gives 20.5, cut to index 20,
    // the last one; v = 0 gives 0.5, cut to index 0.
    auto pick = [tp](float v) { return tp->entries[(int)(v * (tp->countF - 1.0f) + 0.5f)]; };
    EXPECT_STREQ(pick(0.0f).name, "1\\2P");
    EXPECT_EQ(pick(0.0f).value, 3.0);
    EXPECT_STREQ(pick(1.0f).name, "1\\128T");
}

TEST(QLSyncList, PowerListOverCustomAndEmptyLists)
{
    QLSyncList full(7);
    // Zero beats equals no type's length, so this entry appears in none of the derived views.
    full.setEntry(0, 0.0, "Off");
    full.setEntry(1, 6.0, "1.5 bars");            // 1.5 bars: dotted whole
    // The type "OFF" has a length of 0.25 bar, which is 1 beat and the same as a quarter note.
    full.setEntry(2, 1.0, "beat");                // matches "OFF" first: straight
    full.setEntry(3, 4.0 * 0.666666, "trip");     // exact triplet length
    // 4 * (2.0 / 3.0) is about 2.666667, while the table's length is 2.666664; the exact
    // comparison keeps them apart, so the entry is dropped.
    full.setEntry(4, 4.0 * (2.0 / 3.0), "2/3");   // exact two thirds is not in the table
    full.setEntry(5, 20.0, "5 bars");
    // The name is cut to 15 characters, "a name of exact", and the derived views carry the cut
    // form.
    full.setEntry(6, 0.5, "a name of exactly 15 chars and more");

    QLPowerSyncList power;
    power.createByFullSyncList(&full);
    // The full list is referenced, not copied. It lives on the stack here, so the power list must
    // not delete it, and it has to outlive the power list.
    EXPECT_EQ(power.lists[0], &full);
    EXPECT_EQ(namesOf(power.lists[1]), (std::vector<std::string>{"beat", "a name of exact"}));
    EXPECT_EQ(namesOf(power.lists[2]), (std::vector<std::string>{"beat", "trip", "a name of exact"}));
    EXPECT_EQ(namesOf(power.lists[3]), (std::vector<std::string>{"1.5 bars", "beat", "a name of exact"}));

    // Building again replaces the derived lists (the sanitizer sees no leak).
    power.createByFullSyncList(&full);
    // A rebuild that appended to the old view would report 6 entries, not 3.
    EXPECT_EQ(power.lists[2]->count, 3);

    // With no entries, building must still leave four usable lists, so that callers can read count
    // without a null check.
    QLSyncList empty(0);
    QLPowerSyncList emptyPower;
    emptyPower.createByFullSyncList(&empty);
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(emptyPower.lists[f]->count, 0);
        EXPECT_EQ(emptyPower.lists[f]->countF, 0.0f);
        EXPECT_TRUE(std::isinf(emptyPower.lists[f]->invCount));
    }
}
