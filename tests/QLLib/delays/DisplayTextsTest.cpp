// Every value text of the delays and Tamo effects, written into the room a caller gives for
// it (kQLEffectTextSize bytes): a value inside 0..1 shows its whole text, not a byte of it
// cut, and a far value (1e30, -1e30, the largest float) whose text is longer than the room
// fills exactly its 15 characters, terminated, with nothing written past the room. Most of
// these classes write "todo" or leave the text as it was given, whatever the value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/QLLib/delays/DelayTestSupport.h"
#include "tests/QLLib/effects/DisplayTexts.h"

namespace delaytexts {

using fxtest::TextRow;
const TextRow& kPercent = fxtest::kPercentTexts;
const TextRow& kPlain = fxtest::kPlainTexts;
const TextRow& kTodo = fxtest::kTodoTexts;
const TextRow& kUntouched = fxtest::kUntouchedTexts;

// Each class of delaytest::everyDelay() by its name there.
std::vector<TextRow> textsOf(const std::string& name)
{
    const TextRow note = {"C-2", "D#3", "F#8", "F#8", "Err", "Err", "Err"};
    if (name == "Delay16" || name == "PitchDelay")
        return {kTodo, kTodo, kTodo};
    if (name == "DoubleDelay" || name == "LevelDelay")
        return {kTodo, kTodo, kTodo, kTodo, kTodo};
    if (name == "TonalDelay")
        return {note, kPercent, kPercent, kPercent, kPercent};
    if (name == "ReverseDelay")
        return {kPlain};
    if (name == "FilterDelay")  // the library's default list
        return {{"4 bars", "1/8", "1/128", "1/128", "1/128", "4 bars", "1/128"}, kPercent, kPercent, kPercent};
    if (name == "FilterDelaySynced")
        return {{"4/1", "1/4", "1/32", "1/32", "1/32", "4/1", "1/32"}, kPercent, kPercent, kPercent};
    if (name == "Flanger")
        return {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
    if (name == "Chorus" || name == "Chorus2")
        return {kTodo, kTodo, kTodo, kTodo};
    if (name == "BitCrush")
        return {kTodo, kTodo};
    if (name == "BitCrush2")
        return {kUntouched, kUntouched, kUntouched};
    return {};
}

TEST(DelayTexts, EveryIndexShowsItsWholeTextInItsRoomAndAFarValueFillsIt)
{
    for (const delaytest::Maker& m : delaytest::everyDelay()) {
        fxtest::TimeBase t;
        const std::unique_ptr<QLEffect> fx(m.make(t.info));
        EXPECT_TRUE(fxtest::showsTexts(*fx, textsOf(m.name))) << m.name;
    }
}

}  // namespace delaytexts
