#pragma once
// The host of the plug-in object's tests: a host callback that answers the vendor and
// product strings and the interface version, and records every call, with the automation
// and edit gestures apart in the order they came. The callback may be called from a
// render thread beside the test's own: recording takes a lock (a test host's, not the
// plug-in's); read the records when the threads are done.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vst/AEffect.h"

namespace testsupport {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

// An automation value (audioMasterAutomate, the value sent) or an edit gesture
// (audioMasterBeginEdit or audioMasterEndEdit, value 0).
struct HostEvent {
    int opcode;
    int index;
    float value;
    bool operator==(const HostEvent& o) const { return opcode == o.opcode && index == o.index && value == o.value; }
};

struct TestHost {
    std::string vendor = "Test Host Vendor";
    std::string product = "Test Host";
    std::vector<HostCall> calls;
    std::vector<HostEvent> gestures;

    int count(VstInt32 opcode) const
    {
        int n = 0;
        for (const HostCall& c : calls)
            n += c.opcode == opcode ? 1 : 0;
        return n;
    }
};

inline TestHost& host()
{
    static TestHost h;
    return h;
}

inline std::mutex& hostLock()
{
    static std::mutex m;
    return m;
}

inline VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    std::lock_guard<std::mutex> hold(hostLock());
    TestHost& h = host();
    h.calls.push_back({opcode, index, value, opt});
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
        h.gestures.push_back({opcode, index, opcode == audioMasterAutomate ? opt : 0.0f});
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterGetVendorString && ptr) {
        std::strncpy(static_cast<char*>(ptr), h.vendor.c_str(), kVstMaxVendorStrLen - 1);
        return 1;
    }
    if (opcode == audioMasterGetProductString && ptr) {
        std::strncpy(static_cast<char*>(ptr), h.product.c_str(), kVstMaxProductStrLen - 1);
        return 1;
    }
    return 0;
}

inline void resetHost(const char* vendor = "Test Host Vendor", const char* product = "Test Host")
{
    std::lock_guard<std::mutex> hold(hostLock());
    host() = TestHost();
    host().vendor = vendor;
    host().product = product;
}

}  // namespace testsupport
