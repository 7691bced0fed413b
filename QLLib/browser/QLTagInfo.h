#pragma once
// One entry of a smart list or of the tag cloud: its text, its count, where the cloud
// placed it before and after its last layout, the position of its source record in the
// preset database and whether the cloud's filter lets it take part.
#include <string>
#include <vector>

#include "platform/vstgui/vstgui.h"

struct QLTagInfo {
    std::string name;
    int count = 0;
    CRect rect;
    CRect previousRect;
    unsigned index = 0;
    int active = 1;
};

// Adds 1 to the count of every entry whose name equals one of the four texts (once per
// entry, however many of them it equals).
void raiseCount(std::vector<QLTagInfo>& list, std::string& t1, std::string& t2, std::string& t3, std::string& t4);
// Plain byte order of the names, a prefix first.
bool MyTagDataSortalpha(const QLTagInfo& a, const QLTagInfo& b);
