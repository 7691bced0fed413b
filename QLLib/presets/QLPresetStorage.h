#pragma once
// QLPresetStorage: the preset database. Gathers the description of every preset
// file below the preset root (the folder stored under the preference
// "presetpath0") and indexes them by tag and by author for the tag-based preset
// browser. It fills itself by scanning the preset folders (readDirect) or from the
// cache file "db.ql" in the preset root (createDatabaseFile writes it,
// readDatabaseFile reads it), and writes an edited description back into its
// preset file (updatePreset).
//
// Every path it builds stays below the preset root: folder and file names taken
// from "db.ql" or from a description must be single names of existing entries
// (a real folder, a regular file; no '/', '\\', "." or ".."), else the record is
// skipped or the update refused. Without a preset root nothing is scanned, read
// or written.
//
// The arrays are plain owned arrays because the browser views edit them in
// place: allocate with new[] and free with delete[]. UI thread only: the scans do
// file I/O and everything allocates.
#include <string>
#include <vector>

#include "QLLib/presets/QLMidiPrgList.h"
#include "QLLib/presets/QLPresetDescription.h"

// A tag or an author with the descriptions that carry it.
struct QLTagRecord {
    std::string text = "empty";
    std::vector<unsigned> presets;  // description indexes
    int extra = 0;                  // the views' selection flag; kept, never used here
};

class QLPresetStorage {
public:
    static constexpr uint32_t kRecordMarker = 0x033E0F05u;
    static constexpr uint32_t kEndMarker = 0x26884361u;

    QLPresetStorage();
    ~QLPresetStorage();
    QLPresetStorage(const QLPresetStorage&) = delete;
    QLPresetStorage& operator=(const QLPresetStorage&) = delete;

    // Scans the preset folders, appends one description per preset file, then
    // builds the tag and author lists and the name-sorted index list.
    void readDirect();
    // Scans the preset folders and writes "db.ql"; the records held stay as they are.
    void createDatabaseFile();
    // Appends the descriptions held in "db.ql", then builds the tag and author lists.
    void readDatabaseFile();
    // Writes the description into its preset file in place of the old one.
    void updatePreset(QLPresetDescription* description);
    // Lists description preset under tag; 1 when a new tag record was made.
    int addTagToList(unsigned preset, const char* tag, bool sort);
    // Lists every description under its tags and its author.
    void buildTagLists();

    // The description the description screen edits; the storage's own address
    // while no preset is current.
    QLPresetDescription* currentDescription;
    QLPresetDescription* descriptions = nullptr;
    QLTagRecord* tags = nullptr;
    QLTagRecord* authors = nullptr;
    QLMidiPrgList midiPrgList;
    std::vector<unsigned> sortedByName;  // the browser's result list, all presets by name at first
    std::string extension;               // preset file extension without the dot
    unsigned authorCount = 0;
    unsigned authorCapacity = 0;
    unsigned tagCount = 0;
    unsigned descriptionCount = 0;
    unsigned descriptionCapacity = 0;
    int selectedPosition = -1;  // position in sortedByName of the selected preset, -1 none

private:
    void addDescription(const QLPresetDescription& d);
    void addAuthor(unsigned preset, const std::string& author);
};

// The storage whose records the name sort of readDirect reads; set by readDirect,
// cleared when that storage is destroyed.
extern QLPresetStorage* g__storage;
