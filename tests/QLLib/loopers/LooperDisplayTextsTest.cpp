// Every value text of the gate-triggered effects, written into the room a caller gives for
// it (kQLEffectTextSize bytes): a value inside 0..1 shows its whole text (a "100.00 %"
// written with the size of a pointer for its room once showed as "100.00 "), and a far
// value (1e30, -1e30, the largest float) whose text is longer than the room fills exactly
// its 15 characters, terminated, with nothing written past the room.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QLLib/foundation/DefSyncListCreator.h"
#include "tests/QLLib/effects/DisplayTexts.h"
#include "tests/QLLib/loopers/LooperTestSupport.h"

namespace loopertexts {

using fxtest::TextRow;
const TextRow& kPercent = fxtest::kPercentTexts;
const TextRow& kTodo = fxtest::kTodoTexts;
const TextRow& kUntouched = fxtest::kUntouchedTexts;

// A share ("100 %" above 0.99999, else "%3.2f %%" of v x 100) and a bipolar share ("-100 %"
// below 0.0001, "100 %" above 0.99999, else "%3.2f %%" of v x 200 - 100).
const TextRow kShare = {"0.00 %", "50.00 %", "100.00 %", "100 %", "100 %", "-10000000331813", "100 %"};
const TextRow kBipolar = {"-100 %", "0.00 %", "100.00 %", "100 %", "100 %", "-100 %", "100 %"};
// The names of the entries the sizes pick from the list these effects fall back on.
const TextRow kSizes = {"1\\128T", "1\\16", "bar", "bar", "bar", "1\\128T", "bar"};

std::vector<TextRow> textsOf(const std::string& name)
{
    if (name == "QLLooperX")  // the library's default list, "Off" first
        return {{"1//32", "3//8", "Off", "Off", "Off", "1//32", "Off"}, kBipolar, kShare, kUntouched, kUntouched};
    if (name == "QLLooperX2")
        return {kSizes, kShare, kBipolar, kBipolar, kUntouched};
    if (name == "QLRepeater")
        return {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
    if (name == "QLReverserX" || name == "QLReverserX2")
        return {kSizes, kPercent, kUntouched, kUntouched};
    if (name == "QLBeatStretcher")
        return {kShare, kBipolar, kShare, kUntouched};
    if (name == "QLScratchLooper")
        return {{"1\\32T", "1\\8T", "1\\2", "1\\2", "1\\2", "1\\32T", "1\\2"}, kBipolar, kShare, kBipolar, kShare,
                {"TODO", "TODO", "TODO", "TODO", "TODO", "TODO", "TODO"}};
    if (name == "QLTapeFingerX")
        return {kSizes, kBipolar, kUntouched};
    if (name == "QLVinyl")
        return {kTodo, kTodo, kTodo, kTodo};
    return {};
}

TEST(LooperTexts, EveryIndexShowsItsWholeTextInItsRoomAndAFarValueFillsIt)
{
    for (const looptest::Maker& m : looptest::makers()) {
        fxtest::TimeBase t;
        const std::unique_ptr<QLEffect> fx(m.make(t.info, m.name == "QLLooperX" ? getDefaultPowerSyncList() : nullptr));
        EXPECT_TRUE(fxtest::showsTexts(*fx, textsOf(m.name))) << m.name;
    }
}

}  // namespace loopertexts
