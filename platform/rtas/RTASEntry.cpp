// The bundle's exported entry: the one symbol a host looks up after loading the bundle.
// A bundle built with this kit exports it (and nothing else is needed by a host).
#include "platform/rtas/CProcessGroup.h"

extern "C" __attribute__((visibility("default"))) CProcessGroupInterface* NewPlugIn(void)
{
    // One group per load: a second call hands back the group that exists.
    if (gProcessGroup) return gProcessGroup;
    CProcessGroupInterface* group = nullptr;
    try {
        group = CProcessGroup::CreateProcessGroup();
    } catch (...) {
        return nullptr;
    }
    if (!group) return nullptr;
    auto* kitGroup = dynamic_cast<CProcessGroup*>(group);
    if (!kitGroup) {  // not a kit group: nothing a host could drive
        group->Destroy();
        return nullptr;
    }
    gProcessGroup = kitGroup;
    return group;
}
