/*
 * Exercises a doubly linked list whose nodes are allocated with new and carry a position and an
 * optional partner pointer. Operations that can change the front of the list return the head to
 * use from then on, and the tests keep that result because the old pointer may now sit mid-list or
 * be freed. Small helpers build lists, read positions back and check the links, and the shift
 * tests run tables of before and after positions through them. Every list is released with
 * deleteList or item by item.
 */
#include "QLLib/foundation/QLTimedItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A list owned by the fixture helper; positions in the given order, no partners.
QLTimedItem* makeList(const std::vector<double>& positions)
{
    // An empty vector gives a null head, which is how these functions represent an empty list.
    QLTimedItem* head = nullptr;
    QLTimedItem* last = nullptr;
    for (double p : positions) {
        auto* item = new QLTimedItem(p);
        if (last)
            insertAfter(last, item);
        else
            head = item;
        last = item;
    }
    return head;
}

QLTimedItem* at(QLTimedItem* head, unsigned i)
{
    // An index past the end yields null, so callers that dereference the result must stay inside
    // the list.
    return static_cast<QLTimedItem*>(getItemByCount(head, i));
}

std::vector<double> positions(QLTimedItem* head)
{
    std::vector<double> out;
    for (QLLinkedItem* it = head; it; it = it->next)
        out.push_back(static_cast<QLTimedItem*>(it)->position);
    return out;
}

// Every link agrees with its neighbour's.
void expectConsistent(QLTimedItem* head)
{
    // A fatal assertion leaves only this helper, and the calling test carries on.
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->prev, nullptr);
    for (QLLinkedItem* it = head; it->next; it = it->next)
        EXPECT_EQ(it->next->prev, it);
}

// A pattern whose second item is partnered to the first, as the shifts expect.
QLTimedItem* makePattern(const std::vector<double>& p)
{
    // Needs at least two positions, since the second item is dereferenced without a check.
    QLTimedItem* head = makeList(p);
    at(head, 1)->partner = head;
    return head;
}

}  // namespace

TEST(QLLinkedItem, LinkUnlinkAndCount)
{
    QLTimedItem* head = makeList({1, 2, 3});
    QLLinkedItem* second = head->next;
    auto* front = new QLTimedItem(0);
    EXPECT_EQ(insertBefore(head, front), front);
    // Inserting in front does not update the caller's variable, so head has to be moved to the new
    // item by hand.
    head = front;
    EXPECT_EQ(positions(head), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(getNumItems(head), 4);
    EXPECT_EQ(getNumItems(nullptr), 0);
    EXPECT_EQ(getItemIndex(head, second), 2);
    EXPECT_EQ(getItemByCount(head, 4), nullptr);
    EXPECT_EQ(getFirst(second), head);
    EXPECT_EQ(static_cast<QLTimedItem*>(getLast(head))->position, 3.0);

    QLTimedItem* other = makeList({9, 9});
    EXPECT_EQ(getItemIndex(head, other), 4);  // not in the list: the item count
    deleteList(other);

    // removeItem only unlinks and returns the head of what remains. The item still belongs to the
    // test, which deletes it below.
    EXPECT_EQ(removeItem(second), head);
    EXPECT_EQ(positions(head), (std::vector<double>{0, 1, 3}));
    expectConsistent(head);
    delete second;
    QLLinkedItem* rest = deleteItem(head);  // removing the head hands back the next item
    EXPECT_EQ(positions(static_cast<QLTimedItem*>(rest)), (std::vector<double>{1, 3}));
    // Fetched before rest is deleted, because its next pointer cannot be read afterwards.
    QLLinkedItem* last = rest->next;
    EXPECT_EQ(deleteItem(rest), last);
    EXPECT_EQ(deleteItem(last), nullptr);  // it was alone
    deleteList(nullptr);
}

TEST(QLTimedItem, InsertKeepsAscendingOrderAfterEqualPositions)
{
    // Inserting into a null list makes the new item the head.
    QLTimedItem* head = insertTimedItem(nullptr, new QLTimedItem(2.0));
    auto* equal = new QLTimedItem(2.0);
    head = insertTimedItem(head, equal);
    head = insertTimedItem(head, new QLTimedItem(5.0));
    auto* first = new QLTimedItem(-1.0);
    // A position below the current head makes the new item the head, so the return value differs
    // from the pointer passed in.
    EXPECT_EQ(insertTimedItem(head, first), first);
    head = first;
    head = insertTimedItem(head, new QLTimedItem(3.0));
    EXPECT_EQ(positions(head), (std::vector<double>{-1, 2, 2, 3, 5}));
    EXPECT_EQ(at(head, 2), equal);  // after the item it ties with
    expectConsistent(head);
    deleteList(head);
}

TEST(QLTimedItem, PositionSearches)
{
    QLTimedItem* head = makeList({0, 1, 1, 2.5, 4});
    // Of the two items at 1.0 the first in list order is returned, and 3.0 finds nothing because
    // the match must be exact.
    EXPECT_EQ(getItemAtPos(head, 1.0), at(head, 1));
    EXPECT_EQ(getItemAtPos(head, 3.0), nullptr);
    EXPECT_EQ(getItemAfterPos(head, 1.5), at(head, 3));
    EXPECT_EQ(getItemAfterPos(head, 4.5), nullptr);
    EXPECT_EQ(getItemAfterPosBeforePos(head, 1.5, 3.0), at(head, 3));
    // The upper bound is exclusive: the item at 2.5 is not found when the limit is 2.5.
    EXPECT_EQ(getItemAfterPosBeforePos(head, 1.5, 2.5), nullptr);
    EXPECT_EQ(getItemAtPos(nullptr, 0.0), nullptr);

    // Returns a new list of copies that the caller must delete. The item at 4.0 is left out, so
    // the upper bound is exclusive here as well.
    QLTimedItem* copies = getItemsBetweenPos(head, 0.5, 4.0);
    EXPECT_EQ(positions(copies), (std::vector<double>{1, 1, 2.5}));
    EXPECT_NE(copies, at(head, 1));
    expectConsistent(copies);
    deleteList(copies);
    EXPECT_EQ(getItemsBetweenPos(head, 2.6, 4.0), nullptr);
    EXPECT_EQ(getItemsBetweenPos(head, 5.0, 9.0), nullptr);

    std::vector<double> seen;
    // The lambda captures nothing, so it can serve as a plain function pointer, and the vector
    // travels through the context argument instead.
    walkthrough(head, [](QLTimedItem* item, void* ctx) {
        static_cast<std::vector<double>*>(ctx)->push_back(item->position);
    }, &seen);
    EXPECT_EQ(seen, positions(head));
    // These calls are held to leaving the positions just as walkthrough saw them.
    checkAndDump(head);
    quantize(head, kQLSync1_16);
    quantizeItem(head, kQLSync1_16);
    EXPECT_EQ(positions(head), seen);
    deleteList(head);
}

TEST(QLTimedItem, CopyListRebuildsPartnersInsideTheCopy)
{
    QLTimedItem* head = makePattern({0, 1, 2, 3});
    QLTimedItem* outside = new QLTimedItem(7);
    at(head, 3)->partner = at(head, 2);
    // The copy must not keep a pointer to an item outside itself, so this partner becomes null,
    // while 3 -> 2 is rebuilt as a link between the two copies.
    at(head, 2)->partner = outside;  // not in the list: no partner in the copy

    QLTimedItem* copy = copyList(head);
    EXPECT_EQ(positions(copy), positions(head));
    expectConsistent(copy);
    EXPECT_EQ(copy->partner, nullptr);
    EXPECT_EQ(at(copy, 1)->partner, copy);
    EXPECT_EQ(at(copy, 2)->partner, nullptr);
    EXPECT_EQ(at(copy, 3)->partner, at(copy, 2));
    EXPECT_EQ(copyList(nullptr), nullptr);
    deleteList(copy);
    deleteList(head);
    // This item was never linked into a list, so deleteList does not reach it.
    delete outside;
}

TEST(QLTimedItem, ShiftPositionClampsUnlessNegativeAllowed)
{
    QLTimedItem* head = makeList({1, 3});
    shiftPosition(head, -2.0, false);
    // Each item is clamped by itself, so the spacing can shrink: 1 - 2 = -1 becomes 0, while 3 - 2
    // = 1 stays, and the gap drops from 2 to 1.
    EXPECT_EQ(positions(head), (std::vector<double>{0, 1}));
    shiftPosition(head, -2.0, true);
    EXPECT_EQ(positions(head), (std::vector<double>{-2, -1}));
    shiftPosition(nullptr, 1.0, false);
    deleteList(head);
}

TEST(QLTimedItem, LeftShiftRotatesTheLeadingPair)
{
    struct Case {
        const char* what;
        std::vector<double> before;
        double loop;
        std::vector<double> after;  // in list order from the returned head
        int newHeadWas;             // index of the new head in the old list
    } cases[] = {
        {"three, head at 0.5", {0.5, 1.0, 2.0}, 4.0, {0.0, 0.5, 1.5}, 0},
        {"three, head at 2.5: one step", {2.5, 3.0, 3.5}, 4.0, {1.5, 2.0, 2.5}, 0},
        {"three, head at 0: pair wraps", {0.0, 0.25, 1.0}, 4.0, {0.75, 3.75, 4.0}, 2},
        {"four, head at 0", {0.0, 0.5, 1.0, 2.0}, 4.0, {0.5, 1.5, 3.5, 4.0}, 2},
        {"two, head at 0.4", {0.4, 2.0}, 4.0, {0.0, 1.6}, 0},
        {"two, head at 0: pair wraps", {0.0, 1.0}, 4.0, {3.0, 4.0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLTimedItem* head = makePattern(c.before);
        // Looked up before the shift, because relinking changes which item each index refers to.
        QLTimedItem* expectedHead = at(head, (unsigned)c.newHeadWas);
        QLTimedItem* result = doLeftShift(head, c.loop);
        EXPECT_EQ(result, expectedHead);
        EXPECT_EQ(positions(result), c.after);
        expectConsistent(result);
        deleteList(result);
    }
}

TEST(QLTimedItem, RightShiftRotatesTheTrailingPair)
{
    struct Case {
        const char* what;
        std::vector<double> before;
        double loop;
        std::vector<double> after;
        int newHeadWas;
    } cases[] = {
        {"two, end at loop: wraps", {1.0, 4.0}, 4.0, {0.0, 3.0}, 0},
        {"two, one step", {0.0, 1.0}, 4.0, {1.0, 2.0}, 0},
        {"two, short step", {2.0, 3.5}, 4.0, {2.5, 4.0}, 0},
        {"three, one step", {0.0, 0.5, 2.0}, 4.0, {1.0, 1.5, 3.0}, 0},
        {"four, end at loop: pair leads", {0.0, 0.5, 3.5, 4.0}, 4.0, {0.0, 0.5, 0.5, 1.0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLTimedItem* head = makePattern(c.before);
        QLTimedItem* expectedHead = at(head, (unsigned)c.newHeadWas);
        QLTimedItem* result = doRightShift(head, c.loop);
        EXPECT_EQ(result, expectedHead);
        EXPECT_EQ(positions(result), c.after);
        expectConsistent(result);
        deleteList(result);
    }
}

// Without a partner link on the second item, or without a second item, both shifts must return the
// same head and move nothing. A null list comes back as null.
TEST(QLTimedItem, ShiftsLeaveOtherShapesAlone)
{
    QLTimedItem* unpartnered = makeList({0.0, 0.25, 1.0});
    QLTimedItem* single = makeList({0.5});
    for (QLTimedItem* head : {unpartnered, single}) {
        const std::vector<double> before = positions(head);
        EXPECT_EQ(doLeftShift(head, 4.0), head);
        EXPECT_EQ(doRightShift(head, 4.0), head);
        EXPECT_EQ(positions(head), before);
        deleteList(head);
    }
    EXPECT_EQ(doLeftShift(nullptr, 4.0), nullptr);
    EXPECT_EQ(doRightShift(nullptr, 4.0), nullptr);
}
