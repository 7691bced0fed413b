#pragma once

#include "QLLib/effects/QLEffect.h"

// The fixed note-length ladders of the basic effects (they do not follow the sync
// lists): the rate ladder of the flanger and chorus, 16 steps by trunc(v x 15 + 0.5)
// with the texts of converttospeedsync, and the buffer-length ladder of the delay
// and looper, 15 steps by trunc(v x 14 + 0.5) with the texts of converttobufsync.

// Step of the rate ladder for a value 0..1 (outside 0..15 for values outside 0..1).
inline int speedSyncStep(float v)
{
    return qlTruncInt(v * 15.0f + 0.5f);
}

// Beats of rate step k: 0 for step 0 (the LFO stopped) and for steps outside 1..15.
inline float speedSyncBeats(int k)
{
    static const float beats[16] = {0.0f, 16.0f, 12.0f, 8.0f, 6.0f, 4.0f, 3.0f, 2.0f,
                                    1.5f, 1.0f, 0.75f, 0.5f, 0.375f, 0.25f, 0.1875f, 0.125f};
    return k >= 0 && k < 16 ? beats[k] : 0.0f;
}

// Step of the buffer ladder for a value 0..1, clamped to 0..14.
inline int bufSyncStep(float v)
{
    const int s = qlTruncInt(v * 14.0f + 0.5f);
    return s < 0 ? 0 : s > 14 ? 14 : s;
}

// Beats of buffer step s: 2^(s/2) / 32, times 1.5 for an odd step (so an odd step is
// 1.5 times the even one below it).
inline float bufSyncBeats(int s)
{
    const float even = (float)(1 << (s / 2)) * 0.03125f;
    return (s & 1) ? 1.5f * even : even;
}
