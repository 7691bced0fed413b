#pragma once
// The value texts an effect shows, each written into the room a caller gives for it
// (kQLEffectTextSize bytes, guard bytes after it): a table gives every index's texts at a
// fixed set of values, three inside 0..1, the end 1 and three far values, whose texts are
// cut to the room where they are longer.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <sstream>
#include <string>
#include <vector>

#include "tests/QLLib/effects/EffectTestSupport.h"

namespace fxtest {

// 0.99999 gives the longest text inside 0..1 of most formats ("100.00 %").
const float kTextValues[7] = {0.0f, 0.5f, 0.99999f, 1.0f, 1e30f, -1e30f, FLT_MAX};
using TextRow = std::array<const char*, 7>;

// The texts several families share: "%3.2f %%" of v x 100, "%f" of v, "todo" for every
// value, and a text left as the caller gave it.
const TextRow kPercentTexts = {"0.00 %",          "50.00 %",         "100.00 %", "100.00 %",
                               "100000003318135", "-10000000331813", "inf %"};
const TextRow kPlainTexts = {"0.000000",        "0.500000",        "0.999990",       "1.000000",
                             "100000001504746", "-10000000150474", "340282346638528"};
const TextRow kTodoTexts = {"todo", "todo", "todo", "todo", "todo", "todo", "todo"};
const TextRow kUntouchedTexts = {"", "", "", "", "", "", ""};

// Whether every index of `fx` shows the texts of its row at kTextValues, each within its
// room; reports every text that differs.
inline ::testing::AssertionResult showsTexts(QLEffect& fx, const std::vector<TextRow>& rows)
{
    if ((size_t)fx.numParams != rows.size())
        return ::testing::AssertionFailure() << fx.effectName << ": " << fx.numParams << " indices, " << rows.size()
                                             << " rows";
    std::string failures;
    for (size_t index = 0; index < rows.size(); ++index)
        for (size_t k = 0; k < 7; ++k) {
            std::string shown;
            const ::testing::AssertionResult room = textKeepsToItsRoom(fx, (unsigned int)index, kTextValues[k], &shown);
            if (!room)
                failures += std::string("\n  ") + room.message();
            else if (shown != rows[index][k]) {
                std::ostringstream o;
                o << "\n  index " << index << " value " << kTextValues[k] << ": \"" << shown << "\", not \""
                  << rows[index][k] << "\"";
                failures += o.str();
            }
        }
    if (failures.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << fx.effectName << failures;
}

}  // namespace fxtest
