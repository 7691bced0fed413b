// The time base's note-frequency table judged from outside: numpy builds equal
// temperament (A = 440 Hz at MIDI 69) and the single-precision semitone chain.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "QLLib/foundation/QLSystemInfo.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(NoteTableNumpy, SemitoneChainStaysOnEqualTemperament)
{
    const std::string py = testsupport::systemPython();
    if (py.empty())
        GTEST_FAIL() << "/usr/bin/python3 with numpy is not available (the test command installs it)";
    std::string out;
    ASSERT_EQ(testsupport::runCommand(
                  {py, "-c",
                   "import numpy as np\n"
                   "f = np.float32\n"
                   "chain = [f(1.02197504)]\n"
                   "for k in range(164):\n"
                   "    chain.append(f(chain[-1] * f(1.0594631)))\n"
                   "et = 440.0 * 2.0 ** ((np.arange(165) - 36 - 69) / 12.0)\n"
                   "for c, e in zip(chain, et):\n"
                   "    print(repr(float(c)), repr(float(e)))\n"},
                  &out),
              0);
    std::istringstream in(out);
    std::vector<double> chain, tempered;
    double c, e;
    while (in >> c >> e) {
        chain.push_back(c);
        tempered.push_back(e);
    }
    ASSERT_EQ(chain.size(), static_cast<size_t>(QLSystemInfo::kNumNoteFrequencies));

    QLSystemInfo si(16, nullptr, nullptr);
    for (int k = 0; k < QLSystemInfo::kNumNoteFrequencies; ++k) {
        const double f = si.noteFrequencies[k].frequency;
        // Built by repeated single-precision multiplication, not by a power...
        EXPECT_EQ(si.noteFrequencies[k].frequency, static_cast<float>(chain[k])) << "entry " << k;
        // ...which drifts from equal temperament by less than two hundredths of a cent.
        EXPECT_LT(std::fabs(1200.0 * std::log2(f / tempered[k])), 0.02) << "entry " << k;
    }
    EXPECT_NE(si.noteFrequencies[105].frequency, 440.0f);
    EXPECT_NEAR(si.noteFrequencies[105].frequency, 440.0, 0.003);
}

}  // namespace
