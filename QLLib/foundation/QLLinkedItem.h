#pragma once
// Doubly linked lists without a container object: a list is named by its first
// item (its head, prev null) and free functions link, unlink, count and search.
// Items are owned by their list: deleteList and deleteItem destroy them, while
// removeItem hands the item back to the caller. Functions that take a head accept
// null (an empty list); insertAfter, insertBefore, removeItem and deleteItem need
// real items. Nothing here is meant for the audio thread (items are allocated).

class QLLinkedItem {
public:
    QLLinkedItem() = default;
    virtual ~QLLinkedItem() {}
    // A new, unlinked item of the same dynamic type and content, owned by the caller.
    virtual QLLinkedItem* clone() const { return new QLLinkedItem(); }

    QLLinkedItem* prev = nullptr;
    QLLinkedItem* next = nullptr;
};

// Links item between at and at's next.
void insertAfter(QLLinkedItem* at, QLLinkedItem* item);
// Links item between at's prev and at; returns the head of the list.
QLLinkedItem* insertBefore(QLLinkedItem* at, QLLinkedItem* item);
// Unlinks item (its own prev and next are left as they were); returns the head of
// the remaining list, null when item was alone.
QLLinkedItem* removeItem(QLLinkedItem* item);
// As removeItem, then destroys item.
QLLinkedItem* deleteItem(QLLinkedItem* item);
// Destroys head and every item after it.
void deleteList(QLLinkedItem* head);
QLLinkedItem* getFirst(QLLinkedItem* item);
QLLinkedItem* getLast(QLLinkedItem* item);
int getNumItems(QLLinkedItem* head);
// Steps from head to item; the number of items when item is not in the list.
int getItemIndex(QLLinkedItem* head, QLLinkedItem* item);
// The item n steps after head, or null when the list ends first.
QLLinkedItem* getItemByCount(QLLinkedItem* head, unsigned int n);
