// Standard MIDI Files as the stand-in host reads them, at 44.1 kHz. Seeds are files
// written by mido (scripts/fuzz-seeds.sh), not by the reader's own side.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "tools/vyr2-host/io/MidiFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<vyr2host::MidiEventAt> events;
    std::string error;
    const int rate = size > 0 && (data[size - 1] & 1) ? 192000 : 44100;
    vyr2host::MidiFileReader::parse(data, size, rate, events, &error);
    return 0;
}

// The seeds come from scripts/fuzz-seeds.sh (mido); there is no writer here.
extern "C" int VYR2FuzzSeeds(const char*) { return 1; }
