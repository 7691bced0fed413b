/*
 * Stores, finds and deletes owned clones by a linear search on the id that keyOf reads from each
 * clone.
 */
#include "QLLib/foundation/QLCopyHelper.h"

QLCopyHelper::~QLCopyHelper() { clear(); }

void QLCopyHelper::clear()
{
    for (QLInitInterface* c : clones)
        delete c;  // null entries are skipped by delete
    clones.clear();
}

void QLCopyHelper::put(QLInitInterface* clone)
{
    if (!clone)
        return;
    const int key = keyOf(clone);
    if (key == -1) {
        delete clone;
        return;
    }
    for (QLInitInterface*& c : clones)
        if (c && keyOf(c) == key) {
            // Putting the same pointer again must not delete it, or the slot would hold a freed
            // object.
            if (c != clone)
                delete c;
            c = clone;
            return;
        }
    clones.push_back(clone);
}

QLInitInterface* QLCopyHelper::find(int key) const
{
    if (key == -1)
        return nullptr;
    for (QLInitInterface* c : clones)
        if (c && keyOf(c) == key)
            return c;
    return nullptr;
}
