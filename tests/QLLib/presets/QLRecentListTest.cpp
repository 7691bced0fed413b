// Recent lists in the preferences: moving entries to the front, gaps, the list's
// length, reading back, and keys and values too long for the list.
#include "QLLib/presets/QLRecentList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "QLLib/foundation/QLRegistry.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::TempDir;

// Positions 0..n-1 of prefix "rf": the value, or "-" for a gap.
std::vector<std::string> positions(int n, const char* prefix = "rf")
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        char value[512];
        std::string key = std::string(prefix) + std::to_string(i);
        // A zero return from getkeyvalue counts as a missing key, and value is not read in that
        // case.
        out.push_back(getkeyvalue(key.c_str(), value) ? value : "-");
    }
    return out;
}

// Writes values[i] under key "rf" plus i. A "-" is skipped, not stored, so {"P", "-", "R"} sets
// rf0 and rf2 and leaves rf1 as it was, which is a gap only if nothing set it before.
void store(const std::vector<std::string>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != "-")
            setkeyvalue(("rf" + std::to_string(i)).c_str(), values[i].c_str());
}

TEST(RecentList, SetRecentEntry)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string entry;
        // Highest position the call may shift into, not a count: 3 covers positions 0 to 3.
        int last;
        // Its size decides how many positions are read back, so a trailing "-" also checks that
        // nothing was written past last.
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"new entry drops the last", {"P", "Q", "R", "S"}, "T", 3, {"T", "P", "Q", "R", "-"}},
        {"listed entry moves to the front", {"P", "Q", "R", "S"}, "R", 3, {"R", "P", "Q", "S", "-"}},
        {"front entry stays", {"P", "Q", "R", "S"}, "P", 3, {"P", "Q", "R", "S", "-"}},
        {"last 0 keeps one position", {"P", "Q"}, "T", 0, {"T", "Q", "-"}},
        {"a gap does not move", {"P", "-", "R"}, "T", 2, {"T", "P", "R", "-"}},
        {"empty list", {}, "T", 3, {"T", "-", "-", "-", "-"}},
        {"negative last only sets position 0", {"P", "Q"}, "T", -1, {"T", "Q", "-"}},
        {"exact comparison", {"p", "Q"}, "P", 1, {"P", "p", "-"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Made anew for each case, since the expected gaps hold only if no keys remain from the
        // case before.
        TempDir dir;
        store(k.before);
        // k is const, so a copy supplies the writable buffer.
        std::string entry = k.entry;
        setRecentEntry("rf", entry.data(), k.last);
        EXPECT_EQ(positions(static_cast<int>(k.after.size())), k.after);
    }
}

TEST(RecentList, GetQLRecentList)
{
    TempDir dir;
    store({"P", "-", "R", "S"});
    std::vector<std::string> list{"kept"};
    // The third argument is a count here: 3 reads positions 0 to 2, skips the gap at 1 and never
    // reaches "S". Results are appended after "kept".
    EXPECT_EQ(getQLRecentList("rf", &list, 3), 1);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "P", "R"}));
    list.clear();
    EXPECT_EQ(getQLRecentList("rf", &list, 0), 1);
    EXPECT_EQ(getQLRecentList("rf", &list, -4), 1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(getQLRecentList("other", &list, 5), 1);
    EXPECT_TRUE(list.empty());
}

TEST(RecentList, RefusesWhatDoesNotFit)
{
    TempDir dir;
    store({"P", "Q"});
    setRecentEntry("rf", nullptr, 3);
    // One character over the limit: 1024 is refused and leaves the list unchanged, while 1023
    // below is stored.
    std::string tooLong(1024, 'x');
    setRecentEntry("rf", tooLong.data(), 3);
    EXPECT_EQ(positions(3), (std::vector<std::string>{"P", "Q", "-"}));

    std::string fits(1023, 'y');
    setRecentEntry("rf", fits.data(), 3);
    std::vector<std::string> list;
    getQLRecentList("rf", &list, 4);
    EXPECT_EQ(list, (std::vector<std::string>{fits, "P", "Q"}));

    // a stored value longer than the list takes reads as a gap
    setkeyvalue("rf1", tooLong.c_str());
    // Needed because getQLRecentList appends.
    list.clear();
    getQLRecentList("rf", &list, 4);
    EXPECT_EQ(list, (std::vector<std::string>{fits, "Q"}));

    // a prefix whose keys need more than 127 characters is refused
    std::string prefix(127, 'k');
    // With one digit added, the 127-character prefix makes a 128-character key.
    std::string entry = "T";
    setRecentEntry(prefix.c_str(), entry.data(), 3);
    list.clear();
    getQLRecentList(prefix.c_str(), &list, 4);
    EXPECT_TRUE(list.empty());
    char value[512];
    // Asks for the key directly, because an empty list could also mean that only the reading was
    // refused.
    EXPECT_EQ(getkeyvalue((prefix + "0").c_str(), value), 0);
}

}  // namespace
