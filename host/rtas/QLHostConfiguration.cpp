/*
 * Keeps the two host-kind flags, each stored atomically on its own.
 */
#include "host/rtas/QLHostConfiguration.h"

std::atomic<int> s_isAudioUnit{0};
std::atomic<int> s_isRTAS{0};

void setQLConfiguration(bool isAudioUnit, bool isRTAS)
{
    s_isAudioUnit.store(isAudioUnit ? 1 : 0);
    s_isRTAS.store(isRTAS ? 1 : 0);
}
