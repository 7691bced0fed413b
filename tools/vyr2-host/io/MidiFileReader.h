#pragma once
// Standard MIDI File reader of the stand-in host: turns a format 0 or 1 file into the
// channel messages it holds, each placed at the sample frame where it falls at a given
// sample rate, following the file's tempo map (or its SMPTE time base). Meta events other
// than tempo and all system-exclusive events are skipped. Runs before rendering; it
// allocates and never touches the audio path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vyr2host {

struct MidiEventAt {
    int64_t frame = 0;        // sample frame from the start of the file
    uint8_t data[3] = {0, 0, 0};  // status and data bytes; unused bytes 0
};

class MidiFileReader {
public:
    // Parses a whole file held in memory. Events come out in time order; events at the
    // same time keep the order of their tracks, then of the file. Every count and length
    // is checked against what remains, so a malformed file gives false and a message in
    // *error, never a read outside the data.
    static bool parse(const uint8_t* data, size_t size, int sampleRate, std::vector<MidiEventAt>& events,
                      std::string* error);

    // Reads the file at path and parses it.
    static bool readFile(const std::string& path, int sampleRate, std::vector<MidiEventAt>& events,
                         std::string* error);
};

}  // namespace vyr2host
