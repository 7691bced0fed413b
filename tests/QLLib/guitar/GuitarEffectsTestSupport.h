#pragma once
// Helpers of the guitar effects' tests: the ten effects by name, float files for the
// numpy and scipy judges, and python programs run from a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "QLLib/guitar/QLAutoWah.h"
#include "QLLib/guitar/QLChorusX.h"
#include "QLLib/guitar/QLChorusXStereo.h"
#include "QLLib/guitar/QLCryBaby.h"
#include "QLLib/guitar/QLMetalAmp.h"
#include "QLLib/guitar/QLModelAmpA.h"
#include "QLLib/guitar/QLPhaseWah.h"
#include "QLLib/guitar/QLPhaser2.h"
#include "QLLib/guitar/QLShepherdPhaser.h"
#include "QLLib/guitar/QLTone.h"
#include "tests/QLLib/effects/EffectTestSupport.h"
#include "tests/support/PythonJudge.h"
#include "tests/support/TestSupport.h"

namespace guitartest {

struct Kind {
    std::string name;
    int params;
    bool readsRight;  // the stereo chorus is the only one that reads the right input
    std::function<QLEffect*(QLSystemInfo&)> make;
};

inline void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

inline std::vector<Kind> allKinds()
{
    return {
        {"QLModelAmpA", 1, false, [](QLSystemInfo& i) { return new QLModelAmpA(1, i, nullptr); }},
        {"QLMetalAmp", 4, false, [](QLSystemInfo& i) { return new QLMetalAmp(2, i, nullptr); }},
        {"QLAutoWah", 3, false, [](QLSystemInfo& i) { return new QLAutoWah(3, i, nullptr); }},
        {"QLPhaseWah", 3, false, [](QLSystemInfo& i) { return new QLPhaseWah(4, i, nullptr); }},
        {"QLCryBaby", 1, false, [](QLSystemInfo& i) { return new QLCryBaby(5, i, nullptr); }},
        {"QLPhaser2", 3, false, [](QLSystemInfo& i) { return new QLPhaser2(6, i, nullptr); }},
        {"QLShepherdPhaser_", 2, false, [](QLSystemInfo& i) { return new QLShepherdPhaser(7, i, nullptr); }},
        {"QLTone", 1, false, [](QLSystemInfo& i) { return new QLTone(8, i, nullptr); }},
        {"QLChorusX", 3, false, [](QLSystemInfo& i) { return new QLChorusX(9, i, nullptr); }},
        {"QLChorusXStereo", 2, true, [](QLSystemInfo& i) { return new QLChorusXStereo(10, i, nullptr); }},
    };
}

using testsupport::writeFloats;

// Runs a python program with its numbers printed on standard output.
inline std::vector<double> runJudge(const std::string& py, const std::string& program)
{
    std::string out;
    EXPECT_EQ(fxtest::runPython(py, program, out), 0) << program;
    return fxtest::numbers(out);
}

inline std::string num(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// An impulse of `amplitude` at frame `at` of n frames.
inline std::vector<float> impulse(size_t n, size_t at, float amplitude)
{
    std::vector<float> v(n, 0.0f);
    v[at] = amplitude;
    return v;
}

// Runs the left signal through fx in control periods (right input a copy, or `right`);
// returns the left output and checks that both outputs match where they should.
inline std::vector<float> mono(QLEffect& fx, std::vector<float> left, int period = 16)
{
    std::vector<float> right(left.size(), 0.25f);
    fxtest::run(fx, left.data(), right.data(), (int)left.size(), false, period);
    EXPECT_EQ(left, right);
    return left;
}

}  // namespace guitartest
