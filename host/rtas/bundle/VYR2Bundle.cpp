// The VYR2 bundle's factory: the RTAS plug-in library's entry (the bundle's one export)
// calls it once when a host loads the bundle.
#include <new>

#include "host/rtas/QLRTASWrapperGroup.h"

CProcessGroupInterface* CProcessGroup::CreateProcessGroup()
{
    QLRTASWrapperGroup* group = new (std::nothrow) QLRTASWrapperGroup;
    return group;  // null when no group was obtained
}
