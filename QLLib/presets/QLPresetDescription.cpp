/*
 * Stores a preset's description in a chunk, reads it back and builds the path of the preset file.
 * addToChunk and getFromChunk must agree on field order, and the version word written first tells
 * the reader which fields follow. The path comes from the root preference plus the record's own
 * folder and file name.
 */
#include "QLLib/presets/QLPresetDescription.h"

#include <cstring>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLRegistry.h"

namespace {

// The library's upper-casing (ASCII a..z only, bytes above 127 unchanged), done in
// place so that a field of any length is upper-cased whole.
void upperCase(std::string& s)
{
    for (char& ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            ch = static_cast<char>(c - ('a' - 'A'));
    }
}

// A name that stays where it is put: no separator and not a step up or in place.
bool isSingleName(const std::string& s)
{
    return s.find('/') == std::string::npos && s.find('\\') == std::string::npos && s != "." && s != ".." &&
           s.find('\0') == std::string::npos;
}

void appendSeparator(std::string& s)
{
    if (!s.empty() && s.back() != '/')
        s += '/';
}

}  // namespace

void QLPresetDescription::addToChunk(QLChunk& chunk)
{
    chunk.addInt(kVersion);
    chunk.addString(author.c_str());
    chunk.addString(tag1.c_str());
    chunk.addString(tag2.c_str());
    chunk.addString(tag3.c_str());
    chunk.addString(tag4.c_str());
    chunk.addInt(rating);
    chunk.addString(folder.c_str());
}

void QLPresetDescription::getFromChunk(QLChunk& chunk)
{
    int v = chunk.getInt();
    // The bounds overlap on purpose: version 11001 carries both the name and the fourth tag, 11002
    // only the tag, and 11003 adds the folder. A field the version lacks keeps its earlier value,
    // except tag4, which becomes "Untagged".
    if (v <= 11001)
        chunk.getString(name);
    chunk.getString(author);
    chunk.getString(tag1);
    chunk.getString(tag2);
    chunk.getString(tag3);
    if (v >= 11001)
        chunk.getString(tag4);
    else
        tag4 = "Untagged";
    chunk.getInt(rating);
    if (v >= 11003)
        chunk.getString(folder);
    upperCase(author);
    upperCase(tag1);
    upperCase(tag2);
    upperCase(tag3);
    upperCase(tag4);
}

int QLPresetDescription::createFilePath(char* path, size_t size)
{
    if (!path || size == 0)
        return 0;
    // The text already in path serves as the root when the preference is missing, so callers must
    // pass a terminated string.
    std::string result(path, strnlen(path, size - 1));
    char root[512];
    if (getkeyvalue("presetpath0", root))
        result = root;
    bool safe = isSingleName(folder) && isSingleName(fileName);
    appendSeparator(result);
    result += folder;
    appendSeparator(result);
    result += fileName;
    if (!safe || result.size() >= size) {
        path[0] = 0;
        return 0;
    }
    std::memcpy(path, result.c_str(), result.size() + 1);
    return 1;
}
