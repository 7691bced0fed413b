#pragma once
// Small helpers shared by the layered data models: joining and leaving the time
// base's list of init interfaces, putting a clone on a clipboard, handing a
// clone the keys of its original, and a float-to-int truncation that is safe
// for values read from files. They run on the editing thread; putClone
// allocates (the clone), the others allocate nothing.
#include <algorithm>

#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLInitInterface.h"
#include "QLLib/foundation/QLSystemInfo.h"

namespace QLModelSupport {

// Adds item to system's initInterfaces unless it was built with noRegister
// (clipboard clones) or there is no time base.
inline void joinInitList(QLSystemInfo* system, QLInitInterface* item)
{
    if (system && !item->noRegister)
        system->initInterfaces.push_back(item);
}

// Removes what joinInitList added (the first entry of item, if any).
inline void leaveInitList(QLSystemInfo* system, QLInitInterface* item)
{
    if (!system || item->noRegister)
        return;
    auto& list = system->initInterfaces;
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

// Puts a clone of source holding the step range from .. to on clipboard; a
// source without a key (-1) copies nothing. The clipboard replaces the clone
// stored under the same key.
inline void putClone(QLInitInterface& source, QLCopyHelper& clipboard, int key, unsigned from, unsigned to)
{
    if (key == -1)
        return;
    QLInitInterface* clone = source.createClone();
    clone->copyRangeFrom = from;
    clone->copyRangeTo = to;
    clipboard.put(clone);
}

// A clone answers to the same layer and clipboard keys as its original.
inline void copyCloneKeys(const QLInitInterface& original, QLInitInterface& clone)
{
    clone.setInitLayer(original.initLayer);
    clone.copyGroupId = original.copyGroupId;
    clone.dimensionalCopyId = original.dimensionalCopyId;
}

// Truncation toward zero that stays defined for any float (NaN gives 0, values
// beyond the int range saturate): stored values come from files.
inline int truncToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace QLModelSupport
