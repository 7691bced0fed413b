/*
 * Runs the base setter first, because update rebuilds the tables from the zones' lo and hi;
 * without a handler nothing is rebuilt.
 */
#include "QLLib/models/QLFloatZone.h"

#include "QLLib/models/QLFloatZoneHandler.h"

void QLFloatZone::setHiLoKey(int newLo, int newHi)
{
    QLZone::setHiLoKey(newLo, newHi);
    if (handler)
        handler->update();
}

void QLFloatZone::setHi(int newHi)
{
    QLZone::setHi(newHi);
    if (handler)
        handler->update();
}

void QLFloatZone::setLo(int newLo)
{
    QLZone::setLo(newLo);
    if (handler)
        handler->update();
}
