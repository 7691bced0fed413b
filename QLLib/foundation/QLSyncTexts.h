#pragma once
// Display texts and sample lengths of tempo-synchronised controls that do not hold
// a sync list themselves: the rate and buffer-length ladders of the basic effects
// ("1/4 T", with a forward slash and a space before the T), and a rate control with
// three modes (0 a short straight list, 1 dotted/straight/triplet, 2 free time
// from one second down to zero).

class QLSystemInfo;

// Writes the rate text of v (0..1) into out (room for 7 bytes); an index outside
// the ladder leaves out unchanged.
void converttospeedsync(float v, char* out);
// Writes the buffer-length text of v (0..1) into out; likewise.
void converttobufsync(float v, char* out);

// The display text of v in mode 0, 1 or 2, "." for any other mode. Mode 2 formats
// into a static buffer that the next mode-2 call overwrites (not reentrant).
const char* getTextForSyncModeTurnel(unsigned int mode, float v);
// The length in samples of v in mode 0, 1 or 2; 0 for any other mode.
unsigned getSamplesForSyncModeTurnel(unsigned int mode, const QLSystemInfo& info, float v);
