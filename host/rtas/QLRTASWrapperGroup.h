#pragma once
// QLRTASWrapperGroup: the plug-in group of the VYR2 bundle. It declares the manufacturer
// and the plug-in to the RTAS plug-in library and, when the library initialises it, the
// two effect types of the host's insert menus: stereo 'QLSt' and mono 'QLMo', both with
// plug-in id 'qlv2'. Each type's creator makes one QLRTASWrapperProcess per insert.
//
// The bundle makes one group when it is loaded (CProcessGroup::CreateProcessGroup, in the
// bundle's entry source); the library owns it and the types. UI thread only.
#include <string>

#include "platform/rtas/CEffectGroupMIDI.h"

class CEffectProcess;

class QLRTASWrapperGroup : public CEffectGroupMIDI {
public:
    QLRTASWrapperGroup();
    ~QLRTASWrapperGroup() override;

    ComponentResult Initialize() override;

protected:
    void CreateEffectTypes() override;
};

// The names text of the group and both types: the product name, then its first four
// characters twice, separated by line feeds ("VYR2\nVYR2\nVYR2").
std::string getRTASProductName();

// Creators of the two effect types: one process each, null when it could not be made.
CEffectProcess* createNewProcessStereo();
CEffectProcess* createNewProcessMono();
