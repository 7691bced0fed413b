/*
 * Allocates and fills the entry array, keeping the count and its float forms in step with it.
 */
#include "QLLib/foundation/QLSyncList.h"

#include <cmath>
#include <cstring>

QLSyncList::QLSyncList(int n)
{
    allocate(n);
}

QLSyncList::~QLSyncList()
{
    delete[] entries;
}

void QLSyncList::allocate(int n)
{
    if (n < 0)
        n = 0;
    delete[] entries;
    entries = new QLSyncEntry[n]();
    count = n;
    countF = (float)n;
    invCount = n > 0 ? 1.0f / countF : INFINITY;
}

void QLSyncList::setEntry(int i, double value, const char* name)
{
    if (i < 0 || i >= count)
        return;
    QLSyncEntry& e = entries[i];
    e.value = value;
    std::memset(e.name, 0, sizeof(e.name));
    // Copying one byte less than the field keeps the last zero from memset as terminator.
    if (name)
        std::strncpy(e.name, name, sizeof(e.name) - 1);
}
