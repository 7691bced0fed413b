#pragma once
// Small text and table helpers of the sampler library: printing arrays as the element
// list of a source-code initialiser, looking a character up in a table of pairs, and
// dropping the vowels of a name. No state; any thread.
#include <string>

enum QLDataPrintTypes { QLDataPrintFloat = 0, QLDataPrintInt = 1 };

struct charToAdd {
    char key;
    int value;
};

// Appends count elements (" %ff " for the first float, then ", %f " or ", %d "), 33 on
// the first line and 32 on every later one, each line ended by "\n". Always 1.
int writeData(std::string& text, void* data, QLDataPrintTypes type, int count);
// A table of rows: with braces the text is replaced by "{{", rows are separated by
// ",{" and closed by "}", and "};" ends it; a "\n" follows every 64th element after the
// first. Always 1.
int writeData(std::string& text, void** rows, QLDataPrintTypes type, int rowCount, int cols, bool braces);
// The value of the first entry whose key is key; 0 when none.
int getValFor(char key, const charToAdd* table, unsigned count);
// text without the vowels a, e, i, o, u (either case), followed by "0".
std::string removeVocals(const char* text);
