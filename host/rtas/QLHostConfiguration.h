#pragma once
// The process-wide host kind that the editor frame consults: whether the bundle runs
// inside an Audio Unit host and whether inside an RTAS host. Both start false and are
// written only by setQLConfiguration; every RTAS process sets "not Audio Unit, RTAS"
// before any editor of it opens, and nothing clears them again. They are shared by every
// frame of the bundle.
//
// Atomic words: processes may be created on different threads, and frames read the
// flags on the UI thread.
#include <atomic>

extern std::atomic<int> s_isAudioUnit;
extern std::atomic<int> s_isRTAS;

// Stores the two host-kind flags.
void setQLConfiguration(bool isAudioUnit, bool isRTAS);
