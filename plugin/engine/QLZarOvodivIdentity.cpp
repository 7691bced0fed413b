// The plug-in object's identity as the host sees it.
#include <cstring>

#include "plugin/engine/QLZarOvodiv.h"

// Answers host queries with fixed strings and numbers; only the output pin reply depends on the
// object's state.
bool QLZarOvodiv::getEffectName(char* name)
{
    std::memcpy(name, "VYR2", 5);
    return true;
}

bool QLZarOvodiv::getProductString(char* text)
{
    std::memcpy(text, "VYR2", 5);
    return true;
}

bool QLZarOvodiv::getVendorString(char* text)
{
    // Eleven letters plus the terminating zero make the 12 bytes copied.
    std::memcpy(text, "Quarnelight", 12);
    return true;
}

VstInt32 QLZarOvodiv::getVendorVersion() { return 2100; }

VstInt32 QLZarOvodiv::getPlugCategory() { return kPlugCategEffect; }

VstInt32 QLZarOvodiv::getGetTailSize() { return 0; }

VstInt32 QLZarOvodiv::getNumMidiInputChannels() { return 1; }

bool QLZarOvodiv::getOutputProperties(VstInt32, VstPinProperties* properties)
{
    // Every pin index gets these flags, even when the result below is false.
    properties->flags |= kVstPinIsActive | kVstPinIsStereo;
    return answerOutputProperties != 0;
}
