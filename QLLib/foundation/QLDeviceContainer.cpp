/*
 * Reports zero MIDI devices; the name functions leave the caller's buffer unwritten.
 */
#include "QLLib/foundation/QLDeviceContainer.h"

unsigned int getNumMidiInDevices() { return 0; }
unsigned int getNumMidiOutDevices() { return 0; }
void getMidiInDeviceName(unsigned int, char*) {}
void getMidiOutDeviceName(unsigned int, char*) {}
