#pragma once
// What the plug-in benchmarks share: a host callback that answers the time request with a
// record the benchmark fills, and preferences kept out of the user's own.
#include <cstdlib>
#include <string>

#include "QLLib/foundation/QLLIB.h"
#include "platform/vst/AEffect.h"
#include "platform/vst/VstOpcodes.h"
#include "platform/vst/VstTypes.h"

namespace zarbench {

inline VstTimeInfo& hostTime()
{
    static VstTimeInfo info;
    return info;
}

inline VstIntPtr benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&hostTime());
    return 0;
}

inline void privatePreferences()
{
    static std::string folder;
    if (!folder.empty())
        return;
    char pattern[] = "/tmp/vyr2-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    folder = made ? made : "/tmp";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    QLLIB::setApplicationName("VYR2");
}

}  // namespace zarbench
