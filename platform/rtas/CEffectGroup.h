#pragma once
// The kit's group of effect processes.
#include "platform/rtas/CDSPProcessGroup.h"
#include "platform/rtas/CEffectType.h"

class CEffectGroup : public CDSPProcessGroup {
public:
    // Hands a type to the group, which owns it from then on. A null type is ignored.
    void AddEffectType(CEffectType* type)
    {
        if (!type) return;
        type->NoteDeclaration(kRTASDeclAddedToGroup);
        AddProcessType(type);
    }
};

