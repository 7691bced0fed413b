#pragma once
// The outside judges of the tests: Debian's python with numpy, and with scipy or PIL,
// running small programs whose printed numbers or exit status the tests check. A missing
// judge is the calling test's failure, never a skip (scripts/deps.sh installs them).
#include <string>
#include <vector>

namespace testsupport {

// Debian's python with numpy and scipy (signal and special), or "" when one is missing.
std::string scipyPython();

// Debian's python with numpy and PIL, or "" when one is missing.
std::string pythonWithPil();

// Runs a python program (python -c) with its arguments (sys.argv[1:]); its standard
// output goes to out. Returns the exit status.
int runPython(const std::string& py, const std::string& program, std::string& out,
              const std::vector<std::string>& args = {});

// The numbers of a program's output, in order, up to the first word that is no number.
std::vector<double> numbers(const std::string& out);

// A number as a program's argument, with enough digits to be read back exactly.
std::string pyNumber(double v);

// Runs a python program with its arguments and returns the numbers it printed, or none
// when it failed; its exit status goes to *status. The second form passes numbers.
std::vector<double> pythonNumbers(const std::string& py, const std::string& program,
                                  const std::vector<std::string>& args, int* status);
std::vector<double> pythonNumbers(const std::string& py, const std::string& program, const std::vector<double>& args);

// Python with numpy and scipy for a test that needs it: a missing one fails the calling
// test. Looked up once per test program.
std::string requireScipyPython();

// Runs a numpy/scipy program (numpy as np, scipy.signal also as sg) and returns the
// numbers it prints; a missing python, numpy or scipy, or a failing program, fails the
// calling test.
std::vector<double> judge(const std::string& program);

}  // namespace testsupport
