#pragma once
// Records of the plug-in object's MIDI intake: a queued event and one MIDI-learn
// assignment.
#include <cstdint>

// One queued MIDI-derived event. The offset counts frames after the preceding queue
// entry (the first entry: after the current control tick).
struct QLUserEvent {
    int32_t header[2] = {100, 1};
    int32_t offset = 0;
    int32_t type = 0;  // 200..206, -1 cancelled
    int32_t data1 = 0;
    int32_t data2 = 0;
    uint8_t pad[2] = {0, 0};
    int32_t reserved[2] = {0, 0};
};

// One MIDI-learn assignment: the parameter id handed to setParameter and the sub-index
// the editor stores with it.
struct intshort {
    int16_t target = 0;
    int16_t subIndex = 0;
};
