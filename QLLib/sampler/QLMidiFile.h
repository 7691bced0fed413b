#pragma once
// QLMidiFile: records MIDI events into sixteen tracks, one per channel, each event
// stamped with its time in beats (quantised to 1/240 beat, then turned into ticks),
// and writes them as a Standard MIDI File: "MThd" (format 0 for one track, else 1),
// then one "MTrk" per track holding events, each opening with the tempo and a 4/4
// time signature. Channel messages are written with their status byte and one data
// byte (program change, channel pressure) or two; events whose first byte is no
// channel status are kept in their track but not written. Numbers are written byte by
// byte, most significant first. Not for the audio thread: it allocates and writes files.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vst/VstTypes.h"

class QLMidiTrack {
public:
    QLMidiTrack() = default;
    ~QLMidiTrack();
    QLMidiTrack(const QLMidiTrack&) = delete;
    QLMidiTrack& operator=(const QLMidiTrack&) = delete;

    // Stores a copy (its four MIDI bytes and, as its sample offset, its tick) unless it
    // lies at or after endBeat and is no note-off.
    void addEvent(VstMidiEvent* event, double positionInBeats);

    std::vector<VstMidiEvent*> events;  // owned
    uint32_t ticksPerBeat = 0;
    double endBeat = 0.0;
};

class QLMidiFile {
public:
    QLMidiFile(unsigned int tempo, double lengthInBeats, unsigned int ticksPerQuarter);
    ~QLMidiFile() = default;
    QLMidiFile(const QLMidiFile&) = delete;
    QLMidiFile& operator=(const QLMidiFile&) = delete;

    // Files the event under its channel (low four bits of the status byte). Always 1.
    int addEvent(VstMidiEvent* event, double positionInBeats);
    unsigned int getNumTracks() const;
    void doDrag() {}

    // Writes the whole file; 1, or 0 when it cannot be written. Nothing is written for
    // a tempo below 4, a division of 0 or from 0x8000, or a delta time from 2^28.
    int writeFile(const char* path);

    int writeFileHeader();
    int writeTrackHeader(int, int* lengthPosition);
    int writeTempo();
    int writeTimeSignature();
    int writeTrackEnd();
    // Bytes written, 0 on a failed write.
    int writeVarBit(int value);

    QLMidiTrack tracks[16];
    uint32_t ticksPerBeat;
    uint32_t tempoBpm;
    int32_t lastTick = 0;
    FILE* file = nullptr;
    std::string path;
    int32_t swapBytes = 0;  // bytes are written in file order one by one; kept 0

private:
    bool putBytes(const unsigned char* bytes, size_t n);
    bool writable() const;
    int fail();
};
