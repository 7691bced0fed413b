/*
 * Keeps lists purely through the items' own pointers, so any linked item leads to its whole list.
 * The linking functions mend the neighbours on both sides, and a head is found by walking back
 * with getFirst, which costs one step per earlier item. An inserted item must not be linked
 * elsewhere, because both its pointers are overwritten.
 */
#include "QLLib/foundation/QLLinkedItem.h"

void insertAfter(QLLinkedItem* at, QLLinkedItem* item)
{
    item->prev = at;
    item->next = at->next;
    if (at->next)
        at->next->prev = item;
    // Comes last, as the lines above still need at's old successor.
    at->next = item;
}

QLLinkedItem* insertBefore(QLLinkedItem* at, QLLinkedItem* item)
{
    item->next = at;
    item->prev = at->prev;
    if (at->prev)
        at->prev->next = item;
    at->prev = item;
    return getFirst(item);
}

QLLinkedItem* removeItem(QLLinkedItem* item)
{
    QLLinkedItem* before = item->prev;
    QLLinkedItem* after = item->next;
    if (before)
        before->next = after;
    if (after)
        after->prev = before;
    // Without a predecessor, item was the head, so its successor takes over.
    return before ? getFirst(before) : after;
}

QLLinkedItem* deleteItem(QLLinkedItem* item)
{
    QLLinkedItem* head = removeItem(item);
    delete item;
    return head;
}

void deleteList(QLLinkedItem* head)
{
    while (head) {
        // Read before the delete, which ends the item's lifetime.
        QLLinkedItem* after = head->next;
        delete head;
        head = after;
    }
}

QLLinkedItem* getFirst(QLLinkedItem* item)
{
    if (!item)
        return nullptr;
    while (item->prev)
        item = item->prev;
    return item;
}

QLLinkedItem* getLast(QLLinkedItem* item)
{
    if (!item)
        return nullptr;
    while (item->next)
        item = item->next;
    return item;
}

int getNumItems(QLLinkedItem* head)
{
    int n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

int getItemIndex(QLLinkedItem* head, QLLinkedItem* item)
{
    int n = 0;
    for (; head && head != item; head = head->next)
        ++n;
    return n;
}

QLLinkedItem* getItemByCount(QLLinkedItem* head, unsigned int n)
{
    for (; head && n > 0; --n)
        head = head->next;
    return head;
}
