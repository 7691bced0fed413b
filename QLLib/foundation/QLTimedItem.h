#pragma once
// Timed items: linked items with a position (a double in the caller's time unit),
// kept in ascending position. An item may name a partner of the same list, so that
// a start and its end survive copying and rotate together around a loop; the shift
// functions expect the second item of a list to have the first as its partner.
#include "QLLib/foundation/QLLinkedItem.h"
#include "QLLib/foundation/QLSyncTypes.h"

class QLTimedItem : public QLLinkedItem {
public:
    QLTimedItem() = default;
    explicit QLTimedItem(double pos) : position(pos) {}
    // Copies the position; the copy is unlinked and has no partner (partners are
    // relations inside one list, which copyList re-establishes).
    QLTimedItem* clone() const override { return new QLTimedItem(position); }

    double position = 0.0;
    QLTimedItem* partner = nullptr;
};

// Inserts item after every item whose position is not greater than its own;
// returns the new head (item when it goes first). A null head makes item the list.
QLTimedItem* insertTimedItem(QLTimedItem* head, QLTimedItem* item);
// First item at exactly p, or null.
QLTimedItem* getItemAtPos(QLTimedItem* head, double p);
// First item at or after p, or null.
QLTimedItem* getItemAfterPos(QLTimedItem* head, double p);
// The first item at or after from, if it lies before to; else null.
QLTimedItem* getItemAfterPosBeforePos(QLTimedItem* head, double from, double to);
// A new list (owned by the caller) of clones of the items from the first at or
// after from up to the last before to; null when there is none. No partners.
QLTimedItem* getItemsBetweenPos(QLTimedItem* head, double from, double to);
// A new list of clones of every item, each copy partnered to the copy at the index
// of its source's partner (null when that partner is not in the list).
QLTimedItem* copyList(QLTimedItem* head);
// Adds delta to every position; unless allowNegative, positions below 0 become 0.
void shiftPosition(QLTimedItem* head, double delta, bool allowNegative);
// Calls fn(item, context) for every item in order.
void walkthrough(QLTimedItem* head, void (*fn)(QLTimedItem*, void*), void* context);
// Move the pattern one step (at most 1.0) earlier / later inside a loop of length
// loopLength, rotating the leading / trailing pair across the loop boundary.
// Return the new head; lists not of the expected shape are returned unchanged.
QLTimedItem* doLeftShift(QLTimedItem* head, double loopLength);
QLTimedItem* doRightShift(QLTimedItem* head, double loopLength);
// Walks the list; kept as a hook for debugging.
void checkAndDump(QLTimedItem* head);
// Quantising is not implemented; both do nothing.
void quantize(QLTimedItem* head, QLSyncTypes grid);
void quantizeItem(QLTimedItem* item, QLSyncTypes grid);
