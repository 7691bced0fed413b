/*
 * Starts python programs through runCommand and turns what they print into numbers. The lookups
 * try an import in the interpreter systemPython finds and give back an empty path when it fails.
 * Program text and arguments go through runPython, and the output through numbers. Only
 * requireScipyPython and judge report a failure to the running test; the others leave that to
 * their caller.
 */
#include "tests/support/PythonJudge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace testsupport {

std::string scipyPython()
{
    const std::string py = systemPython();
    if (py.empty() || runCommand({py, "-c", "import scipy.signal, scipy.special"}) != 0)
        return "";
    return py;
}

std::string pythonWithPil()
{
    const std::string py = systemPython();
    if (py.empty() || runCommand({py, "-c", "import PIL.Image"}) != 0)
        return "";
    return py;
}

int runPython(const std::string& py, const std::string& program, std::string& out,
              const std::vector<std::string>& args)
{
    std::vector<std::string> argv{py, "-c", program};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, &out);
}

// Extraction stops at the first word that does not parse: "1.5 2 x 3" gives 1.5 and 2.
std::vector<double> numbers(const std::string& out)
{
    std::istringstream in(out);
    std::vector<double> v;
    double x;
    while (in >> x)
        v.push_back(x);
    return v;
}

std::string pyNumber(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::vector<double> pythonNumbers(const std::string& py, const std::string& program,
                                  const std::vector<std::string>& args, int* status)
{
    std::string out;
    *status = runPython(py, program, out, args);
    return *status == 0 ? numbers(out) : std::vector<double>();
}

std::vector<double> pythonNumbers(const std::string& py, const std::string& program, const std::vector<double>& args)
{
    std::vector<std::string> texts;
    for (double v : args)
        texts.push_back(pyNumber(v));
    int status = 0;
    // The status is dropped here, so a failed program and one that printed no numbers both give an
    // empty vector.
    return pythonNumbers(py, program, texts, &status);
}

std::string requireScipyPython()
{
    // The static keeps the lookup to one per process, while the check below runs on each call.
    static const std::string py = scipyPython();
    EXPECT_FALSE(py.empty()) << "python3 with numpy and scipy is required (scripts/deps.sh installs it)";
    return py;
}

std::vector<double> judge(const std::string& program)
{
    const std::string py = scipyPython();
    EXPECT_FALSE(py.empty()) << "python3 with numpy and scipy is needed";
    if (py.empty())
        return {};
    std::string out;
    EXPECT_EQ(runPython(py, "import numpy as np\nimport scipy.signal\nimport scipy.signal as sg\n" + program, out), 0)
        << out;
    return numbers(out);
}

}  // namespace testsupport
