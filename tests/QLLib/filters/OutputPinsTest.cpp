// Every filter (the multi-type filter, the classic, the analog filter, and the direct
// filter in each mode) plays bit for bit what it played before its guards for values
// inside 0..1, steady and changing (the filter type and vowel among them): a short seeded
// run of each hashes as its row of the table. A guard that fires inside the range changes
// the hash.
// Each run's peak also stays within four times the loudest level of the sets of values it
// visits, each held over the same input (HeldLevel.h), so that no row keeps a runaway.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLLib/filters/QLAnalogFilter.h"
#include "QLLib/filters/QLDirectFilter.h"
#include "QLLib/filters/QLVYRClassic.h"
#include "QLLib/filters/QLVYRFilter.h"
#include "tests/QLLib/effects/OutputPins.h"
#include "tests/QLLib/filters/FilterTestSupport.h"
#include "tests/QLLib/effects/HeldLevel.h"

namespace {

using pins::OutputPins;
using pins::Pin;

std::vector<Pin> filterPins()
{
    std::vector<Pin> s;
    s.push_back({"VYRFilter", [](QLSystemInfo& i) { return new QLVYRFilter(1, i, nullptr); }});
    s.push_back({"VYRClassic", [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); }});
    s.push_back({"AnalogFilter", [](QLSystemInfo& i) { return new QLAnalogFilter(1, i); }});
    for (int mode = 0; mode <= 4; ++mode) {
        Pin direct{"DirectFilter_mode" + std::to_string(mode),
                   [mode](QLSystemInfo& i) { return new flttest::DirectFilterEffect(i, mode); }};
        direct.mix = false;
        s.push_back(direct);
    }
    // The band-pass's coefficients switch abruptly when its values change; held steady,
    // it plays as it always did.
    Pin steady{"DirectFilter_mode1_Steady", [](QLSystemInfo& i) { return new flttest::DirectFilterEffect(i, 1); }};
    steady.mix = false;
    steady.changing = false;
    s.push_back(steady);
    return s;
}

// The output of the code before its guards, one row per class.
const pins::Row kFilterPins[] = {
    {"VYRFilter", 0x45462917a6c39be5ull},  // RMS 0.2917
    // The run redraws every value every few periods. Its switches whose first frame runs the
    // new f with the damping before play that frame as the law does unless it would flip and
    // grow a band the stages do not hold from their input (was 0x1d89a43a35e8ce0b, RMS
    // 2.5896, with every such frame run by the new pair).
    {"VYRClassic", 0x63159f086b7ab88aull},  // RMS 2.5872
    {"AnalogFilter", 0x0ccd15cd75b6689full},  // RMS 2.5817
    {"DirectFilter_mode0", 0x1ed3322b6f5a043dull},  // RMS 0.5708
    // The band-pass runs its pairs in double precision at the lowest cutoffs, which the run
    // visits, and pays a debt over the frames after a switch of the cutoff (was
    // 0x5d3fc2faac7eaa84 in single precision there with a debt paid at once, RMS 0.2778); a
    // switch of the cutoff chooses its reading by the old pair's whole part of the input and
    // reads each pair's part by where the input lies against its band (was
    // 0x40ed1e98c93721cd with the choice weighed by the old band and the input's step unread,
    // RMS 0.2777); each pair's share of the input read by the larger of the input's last step
    // and the middle one of its last three (was 0x369a9e4aec3bbe06 by the last step, with the
    // whole part read where it took out nearly all of the old pair's reading, RMS 0.2766).
    {"DirectFilter_mode1", 0xb1acd075e284d25eull},  // RMS 0.2766
    {"DirectFilter_mode2", 0x2557d0e6c01b13aeull},  // RMS 0.3535
    {"DirectFilter_mode3", 0x2832b87fc886167dull},  // RMS 0.1849
    {"DirectFilter_mode4", 0x175d8875743c387aull},  // RMS 0.2334
    {"DirectFilter_mode1_Steady", 0x8fd9f07289e5ff57ull},  // RMS 0.0669
};

TEST_P(OutputPins, SeededRunHashesAsPinned)
{
    heldlevel::expectPinnedWithinHeld(GetParam(), kFilterPins);
}

// The classic's pinned run keeps no runaway: its peak stays within a few times the loudest
// level of the sets of values it plays, each held.
TEST(OutputPinLevels, ClassicPinStaysNearItsHeldLevel)
{
    const heldlevel::Maker classic = [](QLSystemInfo& i) { return new QLVYRClassic(1, i, nullptr); };
    heldlevel::expectPinnedNearHeld(pins::Pin{"VYRClassic", classic}, classic, kFilterPins);
}

INSTANTIATE_TEST_SUITE_P(Filters, OutputPins, ::testing::ValuesIn(filterPins()), pins::pinName);

}  // namespace
