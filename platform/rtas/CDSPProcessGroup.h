#pragma once
// The kit's group of DSP processes: initialising it makes the plug-in declare its effect
// types.
#include "platform/rtas/CProcessGroup.h"

class CDSPProcessGroup : public CProcessGroup {
public:
    // Calls CreateEffectTypes() the first time; later calls do nothing. Answers 0.
    ComponentResult Initialize() override
    {
        if (!IsInitialized()) {
            SetInitialized();
            CreateEffectTypes();
        }
        return kRTASNoError;
    }

protected:
    // The plug-in declares its effect types here (AddEffectType).
    virtual void CreateEffectTypes() {}
};
