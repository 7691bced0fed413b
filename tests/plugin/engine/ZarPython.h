#pragma once
// Runs a small numpy/scipy script with Debian's python and reads the numbers it prints:
// the independent side of the filter and drive checks.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace zarpython {

// The python with numpy and scipy, or "" when either is missing.
inline std::string scipyPython()
{
    const std::string py = testsupport::systemPython();
    if (py.empty() || testsupport::runCommand({py, "-c", "import scipy.signal, scipy.special"}) != 0)
        return "";
    return py;
}

inline std::string arg(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Runs `script` with the given arguments (sys.argv[1:]); returns every number printed,
// or an empty vector when the script failed.
inline std::vector<double> run(const std::string& py, const std::string& script, const std::vector<double>& args)
{
    std::vector<std::string> argv{py, "-c", script};
    for (double v : args)
        argv.push_back(arg(v));
    std::string out;
    if (testsupport::runCommand(argv, &out) != 0)
        return {};
    std::vector<double> values;
    std::istringstream in(out);
    double v;
    while (in >> v)
        values.push_back(v);
    return values;
}

}  // namespace zarpython
