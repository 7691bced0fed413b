#pragma once
// Display names of the 128 MIDI controllers and of the three channel messages that
// MIDI learn can take as if they were controllers.

// Name of controller cc (0..127); "undefined" above 127.
const char* getCCName(unsigned int cc);
// -3 "Programmchange", -2 "Pitchbend", -1 "Aftertouch"; any other value as getCCName
// (so other negative values give "undefined").
const char* getCCNameVirtual(int cc);
// Whether the controller's centre means zero: only pan (10).
bool isCCBipolar(unsigned int cc);
