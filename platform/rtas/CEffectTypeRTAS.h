#pragma once
// The effect type of processes that render on the host's processor (RTAS).
#include "platform/rtas/CEffectType.h"

class CEffectTypeRTAS : public CEffectType {
public:
    CEffectTypeRTAS(OSType typeID, OSType plugInID, long category)
        : CEffectType(typeID, plugInID, category)
    {
    }
};
