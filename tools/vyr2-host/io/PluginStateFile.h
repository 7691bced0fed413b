#pragma once
// The plug-in's state as the stand-in host handles it outside the plug-in: preset files
// (".vyr") and project chunk records as stored by --save-state. The host checks every word
// of a state the way the plug-in's loader walks it before it hands the state over, so that a
// damaged file is refused with a message instead of being half applied (or refused silently
// inside the plug-in, which cannot tell the host). Main thread only; allocates.
//
// A state is the plug-in's state chunk: the five-word chunk-file header, an optional preset
// description, the description-end word, plug-in version 1, the format version, the state
// id, the parameter entries up to -1, the controller section of the MIDI-learn lists up to
// -3, the program name, the trailer version, program and bank, the pressure section, -4,
// two zero words and the text "Host". Words are little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vyr2host {

// What a checked state holds where the host needs it. Word indices count from the first
// header word; -1 where the state has no such word.
struct PluginStateSummary {
    uint32_t words = 0;           // words the state holds, from its first header word
    int32_t presetVersion = 0;    // header word 1
    float tempo = 0.0f;           // header word 2
    float sampleRate = 0.0f;      // header word 3
    bool hasDescription = false;  // format id 0x018E48DA
    int32_t formatVersion = 0;
    int32_t nameWord = -1;        // the "a program name follows" word
    bool hasName = false;
    std::string programName;
    int32_t trailerWord = -1;     // the trailer version word
    int32_t trailerVersion = 0;
    int32_t programWord = -1;
    int32_t program = 0;
    int32_t bankWord = -1;
    int32_t bank = 0;
};

class PluginStateFile {
public:
    static constexpr uint32_t kPlainFormatId = 0x018E48D9u;
    static constexpr uint32_t kDescriptionFormatId = 0x018E48DAu;
    // The newest preset version this plug-in reads.
    static constexpr int32_t kPresetVersion = 4;
    // Bytes of the host's chunk header in front of a project record's state.
    static constexpr size_t kRecordHeaderSize = 56;
    // Largest file the host reads as a preset or a project record.
    static constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;

    // Walks a whole state. False with a message in *error when a word the plug-in's loader
    // reads is missing or impossible (the loader would refuse it or read past it).
    static bool check(const std::vector<uint8_t>& state, PluginStateSummary* summary, std::string* error);

    // Reads a preset file and turns it into the state that, restored as the plug-in's host
    // state, does what the plug-in's own preset load does: the words the file's header
    // counts; the program name becomes the file's name without extension; program number
    // and bank stay those of `current` (the instance's state before the preset). Refuses
    // foreign files, newer preset versions, files shorter than their header says and
    // damaged states.
    static bool readPreset(const std::string& path, const PluginStateSummary& current, std::vector<uint8_t>& state,
                           std::string* error);

    // The header fields of a project record the host compares with the plug-in it loaded.
    struct RecordIds {
        uint32_t manufacturerID = 0;
        uint32_t plugInID = 0;
        uint32_t chunkID = 0;
    };

    // Reads a project record (56-byte header, then a state) as --save-state wrote it: its
    // size word must equal the file's length and its ids those given; a state behind the
    // header is checked. A record of the header alone is valid and restores nothing.
    static bool readProjectRecord(const std::string& path, const RecordIds& expected, std::vector<uint8_t>& record,
                                  std::string* error);

    // The state behind a project record's header (empty for a header alone).
    static std::vector<uint8_t> recordState(const std::vector<uint8_t>& record);

    // A project record holding `state` behind the header of `model` (a record of the same
    // instance), with its size word set.
    static std::vector<uint8_t> makeRecord(const std::vector<uint8_t>& model, const std::vector<uint8_t>& state);

    // Writes bytes beside path and renames them into place, so that a failed write leaves
    // no partial file (and keeps an older one).
    static bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
    // The same in two steps: writes the temporary file and answers its name; `commit`
    // renames it into place, `discard` removes it.
    static bool writeTemporary(const std::string& path, const std::vector<uint8_t>& bytes, std::string* temporary,
                               std::string* error);
    static bool commit(const std::string& temporary, const std::string& path, std::string* error);
    static void discard(const std::string& temporary);

    // Reads a whole file of at most kMaxFileSize bytes.
    static bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);
};

}  // namespace vyr2host
