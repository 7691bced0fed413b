/*
 * Adds to the VST effect base a marker around display updates and a host request that depends on
 * the start flag.
 */
#include "plugin/engine/QLPluginBase.h"

QLPluginBase::QLPluginBase(audioMasterCallback audioMasterIn, VstInt32 numProgramsIn, VstInt32 numParamsIn,
                           bool startFlag)
    : AudioEffectX(audioMasterIn, numProgramsIn, numParamsIn), hostExtensions(startFlag ? 1 : 0)
{
}

// The effect base deletes the editor object after this.
QLPluginBase::~QLPluginBase() = default;

bool QLPluginBase::updateDisplay()
{
    // Raised before the call, so code the host re-enters during the update can see it.
    updatingDisplay = 1;
    const bool result = AudioEffectX::updateDisplay();
    updatingDisplay = 0;
    return result;
}

void QLPluginBase::getMetaDependencies(int, std::vector<int>&) {}

VstIntPtr QLPluginBase::updateParameterNames()
{
    // A 0 may also be the host's own answer.
    if (!hostExtensions || !audioMaster)
        return 0;
    return audioMaster(&cEffect, audioMasterUpdateParameterNames, 0, 0, nullptr, 0.0f);
}

int auMidiDriverSelect(QLOptionMenu*, void*) { return 1; }
