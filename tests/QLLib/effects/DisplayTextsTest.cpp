// Every value text of the basic effects, written into the room a caller gives for it
// (kQLEffectTextSize bytes): a value inside 0..1 shows its whole text, not a byte of it cut,
// and a far value (1e30, -1e30, the largest float) whose text is longer than the room fills
// exactly its 15 characters, terminated, with nothing written past the room. A text written
// with a room one byte short, or with the size of a pointer for its room, fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QLLib/effects/QL3StateFilter.h"
#include "QLLib/effects/QLAmp.h"
#include "QLLib/effects/QLBtest.h"
#include "QLLib/effects/QLChorus.h"
#include "QLLib/effects/QLDelay.h"
#include "QLLib/effects/QLEQ.h"
#include "QLLib/effects/QLFlanger.h"
#include "QLLib/effects/QLLofi.h"
#include "QLLib/effects/QLLoop.h"
#include "QLLib/effects/QLPhaser.h"
#include "QLLib/effects/QLPitcher.h"
#include "QLLib/effects/QLReverb.h"
#include "QLLib/effects/QLReverb2.h"
#include "tests/QLLib/effects/DisplayTexts.h"

namespace effecttexts {

using fxtest::TextRow;
const TextRow& kPercent = fxtest::kPercentTexts;
const TextRow& kPlain = fxtest::kPlainTexts;
const TextRow& kUntouched = fxtest::kUntouchedTexts;
// "%3.2f" of v x 100.
const TextRow kHundredths = {"0.00", "50.00", "100.00", "100.00", "100000003318135", "-10000000331813", "inf"};

struct ClassTexts {
    const char* name;
    std::function<QLEffect*(QLSystemInfo&)> make;
    std::vector<TextRow> indices;
};

std::vector<ClassTexts> table()
{
    static float notes[129];
    for (int n = 0; n < 129; ++n)
        notes[n] = 440.0f * std::pow(2.0f, ((float)n - 69.0f) / 12.0f);
    return {
        {"QLAmp", [](QLSystemInfo& i) { return new QLAmp(1, i); },
         {{"-96.00 db", "0.00 db", "6.00 db", "6.00 db", "120000007850325", "-19200001256052", "inf db"},
          {"L100", "Center", "R99", "R100", "R2147483647", "L2147483647", "R2147483647"},
          kHundredths}},
        {"QLEQ", [](QLSystemInfo& i) { return new QLEQ(1, i); }, {kUntouched, kUntouched, kUntouched}},
        {"QLPitcher", [](QLSystemInfo& i) { return new QLPitcher(1, i); },
         {{"-12.00", "0.00", "12.00", "12.00", "240000015700650", "-24000001570065", "inf"}}},
        {"QLBtest", [](QLSystemInfo& i) { return new QLBtest(1, nullptr, i); }, {kPlain, kPlain, kPlain}},
        {"QLReverb", [](QLSystemInfo& i) { return new QLReverb(1, i); },
         {kPercent, kPercent, kPercent, kPercent, kPercent}},
        {"QLReverb2", [](QLSystemInfo& i) { return new QLReverb2(1, i); },
         {kPercent, kPercent, kPercent, kPercent, kPercent, kPercent}},
        {"QLLofi", [](QLSystemInfo& i) { return new QLLofi(1, i); },
         {{"  0", " 16", " 31", " 32", "2147483647", "-2147483648", "2147483647"}, kHundredths, kHundredths,
          kHundredths}},
        {"QL3StateFilter", [](QLSystemInfo& i) { return new QL3StateFilter(1, i); },
         {kHundredths, kHundredths, {"LOW", "BAND", "HIGH", "HIGH", "", "", ""}}},
        {"QLFlanger", [](QLSystemInfo& i) { return new QLFlanger(1, i); },
         {kHundredths, kHundredths, kHundredths, kHundredths, kHundredths}},
        {"QLChorus", [](QLSystemInfo& i) { return new QLChorus(1, i); },
         {kHundredths, kHundredths, {"SINE", "TRI", "CUBIC1", "CUBIC1", "CUBIC1", "SINE", "CUBIC1"},
          {"0.000000", "90.000000", "179.998199", "180.000000", "180000002104081", "-18000000210408", "inf"}}},
        {"QLPhaser", [](QLSystemInfo& i) { return new QLPhaser(1, i, nullptr); },
         {kHundredths, kPercent, kPercent,
          {"1 Stages", "4 Stages", "7 Stages", "7 Stages", "7 Stages", "1 Stages", "7 Stages"}, kPercent}},
        {"QLDelay", [](QLSystemInfo& i) { return new QLDelay(1, i); }, {kPercent, kPercent, kPercent, kPercent}},
        {"QLLoop", [](QLSystemInfo& i) { return new QLLoop(1, notes, i); },
         {kHundredths,
          {" -100.00", "    0.00", "  100.00", "  100.00", "200000006636270", "-20000000663627", "     inf"},
          kHundredths}},
    };
}

TEST(EffectTexts, EveryIndexShowsItsWholeTextInItsRoomAndAFarValueFillsIt)
{
    for (const ClassTexts& c : table()) {
        fxtest::TimeBase t;
        const std::unique_ptr<QLEffect> fx(c.make(t.info));
        EXPECT_TRUE(fxtest::showsTexts(*fx, c.indices)) << c.name;
    }
}

}  // namespace effecttexts
