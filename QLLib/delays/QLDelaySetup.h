#pragma once
// Construction helper of the synchronised delays and Tamo effects: names each
// parameter, optionally keeps its start value as the default, and applies it
// through the effect's own setParameter, lowest index first.
#include <cstring>

#include "QLLib/effects/QLEffect.h"

inline void qlNameAndApply(QLEffect& fx, const char* const* names, const float* start, unsigned int count,
                           bool asDefaults)
{
    for (unsigned int i = 0; i < count && i < (unsigned int)fx.numParams; ++i) {
        std::strncpy(fx.paramNames[i], names[i], 31);
        fx.paramNames[i][31] = 0;
        if (asDefaults)
            fx.defaults[i] = start[i];
        fx.setParameter(i, start[i]);
    }
}
