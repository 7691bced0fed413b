#include "QLLib/models/QLZone.h"

#include <algorithm>

#include "QLLib/foundation/QLChunk.h"

void QLZoneInformer::addZoneListener(QLZoneListener* l) { listeners.push_back(l); }

void QLZoneInformer::removeZoneListener(QLZoneListener* l)
{
    auto it = std::find(listeners.begin(), listeners.end(), l);
    if (it != listeners.end())
        listeners.erase(it);
}

bool QLZoneInformer::hasZoneListener(QLZoneListener const* l) const
{
    return std::find(listeners.begin(), listeners.end(), l) != listeners.end();
}

void QLZoneInformer::informListeners(QLZone* zone)
{
    // By index: a listener may add listeners while it is told.
    for (size_t i = 0; i < listeners.size(); ++i)
        listeners[i]->zoneChanged(zone);
}

void QLZone::setHiLoKey(int newLo, int newHi)
{
    lo = newLo;
    hi = newHi;
    informListeners(this);
}

void QLZone::setHi(int newHi)
{
    hi = newHi;
    informListeners(this);
}

void QLZone::setLo(int newLo)
{
    lo = newLo;
    informListeners(this);
}

void QLZone::write(QLChunk& chunk)
{
    chunk.addInt(kVersion);
    chunk.addInt(lo);
    chunk.addInt(hi);
}

int QLZone::read(QLChunk& chunk, bool skip)
{
    // A chunk that ends before the zone's three words is refused like a
    // zone of an unknown version, so a truncated file never yields zones
    // made of padding.
    if (chunk.wordsLeft() < 1)
        return kReadRefused;
    if (chunk.getInt() != kVersion)
        return kReadRefused;
    if (chunk.wordsLeft() < 2)
        return kReadRefused;
    const int storedLo = chunk.getInt();
    const int storedHi = chunk.getInt();
    if (skip)
        return 1;
    // Reset without telling anyone, then set through the virtual setters so
    // that listeners (and a float handler's key tables) follow the change.
    hi = 127;
    lo = 0;
    setLo(storedLo);
    setHi(storedHi);
    return 1;
}
