/*
 * Works on doubly linked lists passed by their head: ordered insertion, searches by position,
 * cloning, and one-step shifts inside a loop. Insertion and the two loop shifts can change the
 * leading item, so the caller must go on with the head they return. The range searches rely on the
 * ascending order that insertion keeps. A loop shift normally moves the positions alone; once a
 * pair of a longer list stands at the loop boundary, it is relinked to the other end.
 */
#include "QLLib/foundation/QLTimedItem.h"

#include <algorithm>

namespace {

QLTimedItem* nextOf(QLTimedItem* item)
{
    return static_cast<QLTimedItem*>(item->next);
}

QLTimedItem* prevOf(QLTimedItem* item)
{
    return static_cast<QLTimedItem*>(item->prev);
}

// The shape both shifts work on: a real head with a second item partnered to it.
bool shiftable(QLTimedItem* head)
{
    return head && !head->prev && head->next && nextOf(head)->partner == head;
}

}  // namespace

QLTimedItem* insertTimedItem(QLTimedItem* head, QLTimedItem* item)
{
    if (!head) {
        item->prev = nullptr;
        item->next = nullptr;
        return item;
    }
    QLTimedItem* last = head;
    for (QLTimedItem* it = head; it; it = nextOf(it)) {
        // The strict comparison puts an item behind those at its own position: a new 2.0 in 1, 2,
        // 3 lands just before 3.
        if (it->position > item->position) {
            insertBefore(it, item);
            return it == head ? item : head;
        }
        last = it;
    }
    insertAfter(last, item);
    return head;
}

QLTimedItem* getItemAtPos(QLTimedItem* head, double p)
{
    for (QLTimedItem* it = head; it; it = nextOf(it))
        if (it->position == p)
            return it;
    return nullptr;
}

QLTimedItem* getItemAfterPos(QLTimedItem* head, double p)
{
    for (QLTimedItem* it = head; it; it = nextOf(it))
        if (it->position >= p)
            return it;
    return nullptr;
}

QLTimedItem* getItemAfterPosBeforePos(QLTimedItem* head, double from, double to)
{
    QLTimedItem* it = getItemAfterPos(head, from);
    // Checking one item is enough: in ascending order, if the first candidate is not before the
    // end, no later one is. An item exactly at the end is excluded.
    return it && it->position < to ? it : nullptr;
}

QLTimedItem* getItemsBetweenPos(QLTimedItem* head, double from, double to)
{
    QLTimedItem* first = getItemAfterPosBeforePos(head, from, to);
    if (!first)
        return nullptr;
    QLTimedItem* copyHead = first->clone();
    QLTimedItem* copyLast = copyHead;
    for (QLTimedItem* it = nextOf(first); it && it->position < to; it = nextOf(it)) {
        QLTimedItem* copy = it->clone();
        insertAfter(copyLast, copy);
        copyLast = copy;
    }
    return copyHead;
}

QLTimedItem* copyList(QLTimedItem* head)
{
    if (!head)
        return nullptr;
    QLTimedItem* copyHead = nullptr;
    QLTimedItem* copyLast = nullptr;
    for (QLTimedItem* it = head; it; it = nextOf(it)) {
        QLTimedItem* copy = it->clone();
        copy->prev = copy->next = nullptr;
        if (copyLast)
            insertAfter(copyLast, copy);
        else
            copyHead = copy;
        copyLast = copy;
    }
    // Partners need a second pass, because a partner may stand later in the list and its copy
    // exists only once all clones are made.
    const int count = getNumItems(head);
    QLTimedItem* copy = copyHead;
    for (QLTimedItem* it = head; it; it = nextOf(it), copy = nextOf(copy)) {
        copy->partner = nullptr;
        if (it->partner) {
            const int index = getItemIndex(head, it->partner);
            if (index < count)
                copy->partner = static_cast<QLTimedItem*>(getItemByCount(copyHead, (unsigned)index));
        }
    }
    return copyHead;
}

void shiftPosition(QLTimedItem* head, double delta, bool allowNegative)
{
    for (QLTimedItem* it = head; it; it = nextOf(it)) {
        it->position += delta;
        if (!allowNegative && it->position < 0.0)
            it->position = 0.0;
    }
}

void walkthrough(QLTimedItem* head, void (*fn)(QLTimedItem*, void*), void* context)
{
    for (QLTimedItem* it = head; it; it = nextOf(it))
        fn(it, context);
}

QLTimedItem* doLeftShift(QLTimedItem* head, double loopLength)
{
    if (!shiftable(head))
        return head;
    QLTimedItem* second = nextOf(head);
    QLTimedItem* third = nextOf(second);

    if (!third) {
        if (head->position > 0.0) {
            // The step shrinks to the head's position, so a head at 0.4 moves by 0.4 and the clamp
            // at 0 does not squeeze the spacing.
            shiftPosition(head, -std::min(head->position, 1.0), false);
        } else {
            // With loop length 16, a pair at 0 and 2 goes to 14 and 16. The head is set first
            // because it needs the second item's old position.
            head->position = loopLength - (second->position - head->position);
            second->position = loopLength;
        }
        return head;
    }

    if (head->position != 0.0) {
        shiftPosition(head, -std::min(head->position, 1.0), false);
        return head;
    }

    // The leading pair moves to the loop end, keeping its length, and the list
    // rotates so that the former third item leads.
    shiftPosition(head, -second->position, true);
    // The shift has put the second item at 0 and the head at minus the pair's length, so the
    // difference is still that length. With loop length 16, positions 0, 2, 5, 7 become 14, 16, 3,
    // 5, led by the item at 3.
    head->position = loopLength - (second->position - head->position);
    second->position = loopLength;
    // The tail has to be found before the pair is linked behind it.
    QLTimedItem* last = static_cast<QLTimedItem*>(getLast(third));
    third->prev = nullptr;
    second->next = nullptr;
    last->next = head;
    head->prev = last;
    return third;
}

QLTimedItem* doRightShift(QLTimedItem* head, double loopLength)
{
    if (!shiftable(head))
        return head;
    QLTimedItem* last = static_cast<QLTimedItem*>(getLast(head));
    const int count = getNumItems(head);

    if (count == 2) {
        if (last->position == loopLength) {
            // The pair's length must be taken before the head is zeroed: 14 and 16 in a loop of 16
            // become 0 and 2.
            last->position = loopLength - head->position;
            head->position = 0.0;
        } else {
            shiftPosition(head, std::min(loopLength - last->position, 1.0), false);
        }
        return head;
    }

    if (last->position != loopLength) {
        shiftPosition(head, std::min(loopLength - last->position, 1.0), false);
        return head;
    }

    // The trailing pair wraps to the loop start, keeping its length, and leads.
    QLTimedItem* pairStart = prevOf(last);
    // The last item stands at the loop end, so d is the length of the trailing pair. The whole
    // list moves by d, then the pair's positions are overwritten: 0, 2, 14, 16 in a loop of 16
    // become 2, 4, 0, 2.
    const double d = loopLength - pairStart->position;
    shiftPosition(head, d, true);
    pairStart->position = 0.0;
    last->position = d;
    // At least three items remain possible here, so the pair has a predecessor; with exactly three
    // it is the head.
    QLTimedItem* before = prevOf(pairStart);
    before->next = nullptr;
    pairStart->prev = nullptr;
    last->next = head;
    head->prev = last;
    return pairStart;
}

void checkAndDump(QLTimedItem* head)
{
    for (QLTimedItem* it = head; it; it = nextOf(it)) {
    }
}

void quantize(QLTimedItem*, QLSyncTypes) {}

void quantizeItem(QLTimedItem*, QLSyncTypes) {}
