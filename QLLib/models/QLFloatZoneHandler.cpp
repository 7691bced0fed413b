#include "QLLib/models/QLFloatZoneHandler.h"

#include <algorithm>

#include "QLLib/models/QLFloatZone.h"

QLFloatZoneHandler::QLFloatZoneHandler(QLSystemInfo* systemIn, unsigned initLayerIn, bool noRegisterIn)
    : QLZoneHandler(systemIn, initLayerIn, noRegisterIn)
{
}

QLZone* QLFloatZoneHandler::createZone(int) { return new QLFloatZone(this); }

bool QLFloatZoneHandler::addZone(QLZone* z)
{
    // The tables have no room for more zones; the caller keeps a refused zone.
    if (zones.size() >= static_cast<size_t>(kTableSize))
        return false;
    const bool added = QLZoneHandler::addZone(z);
    update();
    return added;
}

void QLFloatZoneHandler::remZone(QLZone* z)
{
    QLZoneHandler::remZone(z);
    update();
}

void QLFloatZoneHandler::clearZones(bool deferAll)
{
    QLZoneHandler::clearZones(deferAll);
    update();
}

bool QLFloatZoneHandler::tryCleanUp()
{
    // Deleting waiting zones moves the later zones down the list: the tables
    // must follow, or keyMap would name positions that no longer exist.
    const size_t before = zones.size();
    const bool result = QLZoneHandler::tryCleanUp();
    if (zones.size() != before)
        update();
    return result;
}

int QLFloatZoneHandler::getZoneIdxForKey(unsigned key) const
{
    if (key >= static_cast<unsigned>(kTableSize))
        return 0;
    return static_cast<int>(keyMap[key]);
}

void QLFloatZoneHandler::update()
{
    std::fill(std::begin(keyMap), std::end(keyMap), 0.0f);
    const size_t n = std::min(zones.size(), static_cast<size_t>(kTableSize));
    for (size_t i = 0; i < n; ++i) {
        const QLZone* z = zones[i];
        zoneLo[i] = static_cast<float>(z->lo);
        zoneHi[i] = static_cast<float>(z->hi);
        const int first = std::max(z->lo, 0);
        const int last = std::min(z->hi, kTableSize - 1);
        for (int k = first; k <= last; ++k)
            keyMap[k] = static_cast<float>(i + 1);
    }
    zoneCount = static_cast<float>(n);
}
