#pragma once
// Helpers of the host program's tests: the host run as a child, sox's view of a file, and
// a folder's entries.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace hosttest {

// Runs the host program built beside the tests; its exit status, its output in *out.
inline int host(std::vector<std::string> args, std::string* out = nullptr)
{
    args.insert(args.begin(), VYR2_HOST_PATH);
    return testsupport::runCommand(args, out);
}

using testsupport::haveSox;
using testsupport::soxInfo;

// The names in a folder, sorted.
inline std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace hosttest
