#pragma once
// The maker's layer between the VST effect base and the plug-in object: the start
// flag the object was created with, the editor pointer the host binding reaches the
// editor through, a host notification for refreshed parameter names, a marker around
// the host's display update and a hook for metadata dependencies.
#include <string>
#include <vector>

#include "QLLib/gui/QLOverlayGate.h"
#include "platform/vst/AudioEffectX.h"

class QLOptionMenu;
class QLZarOvodivEditor;

// An option-menu callback for choosing a MIDI driver; this product offers no choice, so
// it does nothing and answers 1. Nothing calls it.
int auMidiDriverSelect(QLOptionMenu* menu, void* user);

class QLPluginBase : public AudioEffectX, public QLOverlayGateSource {
public:
    QLPluginBase(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, bool startFlag);
    ~QLPluginBase() override;

    // Passes the host's display-update request on; updatingDisplay is 1 meanwhile.
    bool updateDisplay() override;

    // Does nothing: the product has no metadata dependencies.
    virtual void getMetaDependencies(int index, std::vector<int>& ids);
    // With the start flag and a host callback, asks the host to read the parameter
    // names again (vendor opcode 1234567) and returns its answer; otherwise 0.
    virtual VstIntPtr updateParameterNames();

    // The knobs' overlay gate: one float of the derived object's time base, set by its
    // constructor; null until then.
    const float* getOverlayGate() const override { return overlayGate; }
    const float* overlayGate = nullptr;

    QLZarOvodivEditor* pluginEditor = nullptr;  // the same object the effect base holds as editor
    int hostExtensions;                         // the constructor's start flag
    std::vector<std::string> pluginNames;       // nothing in the product fills it
    int updatingDisplay = 0;
};
