#pragma once
// A host callback for the plug-in object's tests: answers vendor and product strings
// and records every call.
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst/AEffect.h"

namespace zartest {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

struct TestHost {
    std::string vendor = "Test Host Vendor";
    std::string product = "Test Host";
    std::vector<HostCall> calls;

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

inline VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    host().calls.push_back({opcode, index, value, opt});
    if (opcode == audioMasterGetVendorString && ptr) {
        std::strncpy(static_cast<char*>(ptr), host().vendor.c_str(), kVstMaxVendorStrLen - 1);
        return 1;
    }
    if (opcode == audioMasterGetProductString && ptr) {
        std::strncpy(static_cast<char*>(ptr), host().product.c_str(), kVstMaxProductStrLen - 1);
        return 1;
    }
    return 0;
}

inline void resetHost(const char* vendor = "Test Host Vendor", const char* product = "Test Host")
{
    host() = TestHost();
    host().vendor = vendor;
    host().product = product;
}

}  // namespace zartest
