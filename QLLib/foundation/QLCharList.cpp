/*
 * Frees each string before the array, since the array holds their only pointers.
 */
#include "QLLib/foundation/QLCharList.h"

QLCharList::~QLCharList()
{
    if (items) {
        for (unsigned int i = 0; i < count; ++i) {
            delete[] items[i];
            items[i] = nullptr;
        }
        delete[] items;
        items = nullptr;
    }
}
