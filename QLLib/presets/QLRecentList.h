#pragma once
// Recent lists: most-recent-first lists of texts (as a rule file paths) kept in
// the application's preferences, one key per position. Position i of the list
// with prefix p is stored under the key p followed by i in decimal ("lastfile0",
// "lastfile1", ...). A missing key is a gap; nothing removes keys.
//
// Keys longer than 127 characters and values longer than 1023 characters are
// refused: such an entry is not stored and such a stored value reads as a gap.
// UI thread only: every call reads or writes the preferences file.
#include <string>
#include <vector>

// Puts entry at position 0; the entries in front of its old position (or, when it
// was not listed, positions 0 to last - 1) move one position back. last is the
// highest position the list keeps. A null entry does nothing.
void setRecentEntry(const char* prefix, char* entry, int last);

// Appends the values of positions 0 to count - 1 that exist, in order, to list
// (which is not cleared first); returns 1.
int getQLRecentList(const char* prefix, std::vector<std::string>* list, int count);
