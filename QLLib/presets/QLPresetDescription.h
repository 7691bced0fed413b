#pragma once
// What a preset says about itself: author, four tags, rating and the folder below
// the preset root that holds it. Stored as a small versioned chunk right after the
// chunk-file header of a preset (format id 0x018E48DA); the preset database keeps
// one record per preset file. Plain record, not for the audio thread (it allocates).
#include <cstddef>
#include <string>

class QLChunk;

class QLPresetDescription {
public:
    static constexpr int kVersion = 11003;
    // Every caller's path buffer holds at least this much (a preference value);
    // createFilePath(path) assumes no more when it is given no size.
    static constexpr size_t kPathSize = 512;

    QLPresetDescription() = default;
    ~QLPresetDescription() = default;

    // Appends the description chunk in the current version; call it in the counting
    // pass and in the writing pass alike.
    void addToChunk(QLChunk& chunk);
    // Reads a description chunk of any version from the chunk's position and leaves
    // the position after it. Author and tags come back upper-cased.
    void getFromChunk(QLChunk& chunk);
    // Fills path with the preset root ("presetpath0"), the folder and the file name,
    // separated by '/', without extension; 1 on success. The folder and the file name
    // must each be a single name (no separator, not "." or ".."; the folder may be
    // empty) and the whole path must fit into size bytes, else path becomes empty and
    // the result is 0, so no path outside the preset root is ever built.
    int createFilePath(char* path, size_t size = kPathSize);

    std::string name = "name";
    std::string fileName = "name";
    std::string folder = "path";
    std::string author = "author";
    std::string info = "info";  // kept in memory only
    std::string tag1;
    std::string tag2;
    std::string tag3;
    std::string tag4;
    int rating = 0;
    int index = 0;  // position in the preset database's description array; set by the database
};
