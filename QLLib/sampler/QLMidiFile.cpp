#include "QLLib/sampler/QLMidiFile.h"

#include <cmath>

namespace {

constexpr int32_t kLargestDelta = (1 << 28) - 1;

// Data bytes that follow a status byte; -1 for bytes that start no channel message.
int dataBytesOf(unsigned char status)
{
    if (status < 0x80 || status >= 0xF0)
        return -1;
    const unsigned char kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

QLMidiTrack::~QLMidiTrack()
{
    for (VstMidiEvent* e : events)
        delete e;
    events.clear();
}

void QLMidiTrack::addEvent(VstMidiEvent* event, double positionInBeats)
{
    if (!event)
        return;
    const double q = positionInBeats * 240.0 + 0.5;
    uint32_t n;
    if (!(q >= 0.0))
        n = 0;
    else if (q >= 4294967296.0)
        n = 0xFFFFFFFFu;
    else
        n = (uint32_t)q;
    const double beats = (double)n * (1.0 / 240.0);
    const unsigned char status = event->midiData[0];
    const unsigned char kind = status & 0xF0;
    if (beats >= endBeat && !(kind == 0x80 || (kind == 0x90 && event->midiData[2] == 0)))
        return;
    VstMidiEvent* copy = new VstMidiEvent();
    copy->type = 0;
    copy->byteSize = 0;
    copy->deltaFrames = 0;
    copy->flags = 0;
    for (int i = 0; i < 4; ++i)
        copy->midiData[i] = event->midiData[i];
    int32_t tick = 0;
    if (beats > 0.0) {
        const double t = (double)ticksPerBeat * beats;
        tick = t >= 2147483647.0 ? INT32_MAX : (int32_t)t;
    }
    copy->deltaFrames = tick;
    events.push_back(copy);
}

QLMidiFile::QLMidiFile(unsigned int tempo, double lengthInBeats, unsigned int ticksPerQuarter)
    : ticksPerBeat(ticksPerQuarter), tempoBpm(tempo)
{
    for (QLMidiTrack& t : tracks) {
        t.ticksPerBeat = ticksPerQuarter;
        t.endBeat = lengthInBeats;
    }
}

int QLMidiFile::addEvent(VstMidiEvent* event, double positionInBeats)
{
    if (event)
        tracks[event->midiData[0] & 0x0F].addEvent(event, positionInBeats);
    return 1;
}

unsigned int QLMidiFile::getNumTracks() const
{
    unsigned int n = 0;
    for (const QLMidiTrack& t : tracks)
        if (!t.events.empty())
            ++n;
    return n;
}

// ---- byte writers ----

bool QLMidiFile::writable() const { return file != nullptr; }

bool QLMidiFile::putBytes(const unsigned char* bytes, size_t n)
{
    return file && std::fwrite(bytes, 1, n, file) == n;
}

int QLMidiFile::writeFileHeader()
{
    if (!writable())
        return 0;
    const unsigned int count = getNumTracks();
    const unsigned int format = count == 1 ? 0 : 1;
    const unsigned char header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6,
                                      (unsigned char)(format >> 8), (unsigned char)format,
                                      (unsigned char)(count >> 8), (unsigned char)count,
                                      (unsigned char)(ticksPerBeat >> 8), (unsigned char)ticksPerBeat};
    return putBytes(header, 4) && putBytes(header + 4, 4) && putBytes(header + 8, 2) && putBytes(header + 10, 2) &&
                   putBytes(header + 12, 2)
               ? 1
               : 0;
}

int QLMidiFile::writeTrackHeader(int, int* lengthPosition)
{
    if (!writable() || !putBytes((const unsigned char*)"MTrk", 4))
        return 0;
    if (lengthPosition)
        *lengthPosition = (int)std::ftell(file);
    const unsigned char zero[4] = {0, 0, 0, 0};
    return putBytes(zero, 4) ? 1 : 0;
}

int QLMidiFile::writeTempo()
{
    const uint32_t u = tempoBpm ? 60000000u / tempoBpm : 0u;
    const unsigned char zero = 0;
    putBytes(&zero, 1);  // the leading delta time
    const unsigned char rest[6] = {0xFF, 0x51, 0x03, (unsigned char)(u >> 16), (unsigned char)(u >> 8), (unsigned char)u};
    for (unsigned char b : rest)
        if (!putBytes(&b, 1))
            return 0;
    return 1;
}

int QLMidiFile::writeTimeSignature()
{
    const unsigned char zero = 0;
    putBytes(&zero, 1);
    const unsigned char rest[7] = {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    for (unsigned char b : rest)
        if (!putBytes(&b, 1))
            return 0;
    return 1;
}

int QLMidiFile::writeTrackEnd()
{
    const unsigned char zero = 0;
    putBytes(&zero, 1);
    const unsigned char rest[3] = {0xFF, 0x2F, 0x00};
    for (unsigned char b : rest)
        if (!putBytes(&b, 1))
            return 0;
    return 1;
}

int QLMidiFile::writeVarBit(int value)
{
    uint32_t buffer = (uint32_t)value & 0x7Fu;
    int v = value;
    while ((v >> 7) > 0) {
        v >>= 7;
        buffer = (buffer << 8) | 0x80u | ((uint32_t)v & 0x7Fu);
    }
    int written = 0;
    for (;;) {
        const unsigned char b = (unsigned char)(buffer & 0xFFu);
        if (!putBytes(&b, 1))
            return 0;
        ++written;
        if (!(b & 0x80))
            return written;
        buffer >>= 8;
    }
}

// ---- the whole file ----

int QLMidiFile::fail()
{
    if (file)
        std::fclose(file);
    file = nullptr;
    return 0;
}

int QLMidiFile::writeFile(const char* target)
{
    // What the format cannot hold is refused before anything is written.
    if (!target || tempoBpm < 4 || (ticksPerBeat & 0xFFFFu) == 0 || ticksPerBeat >= 0x8000u)
        return 0;
    for (const QLMidiTrack& t : tracks) {
        int32_t last = 0;
        for (const VstMidiEvent* e : t.events) {
            if (!e || dataBytesOf(e->midiData[0]) < 0)
                continue;
            const int64_t delta = (int64_t)e->deltaFrames - last;
            if (delta > kLargestDelta)
                return 0;
            last = e->deltaFrames;
        }
    }

    file = std::fopen(target, "wb");
    if (!file)
        return 0;
    path = target;
    if (!writeFileHeader())
        return fail();
    for (QLMidiTrack& t : tracks) {
        if (t.events.empty())
            continue;
        int lengthAt = 0;
        if (!writeTrackHeader(0, &lengthAt) || !writeTempo() || !writeTimeSignature())
            return fail();
        lastTick = 0;
        for (const VstMidiEvent* e : t.events) {
            if (!e)
                continue;
            const int data = dataBytesOf(e->midiData[0]);
            if (data < 0)
                continue;
            int32_t delta = (int32_t)((int64_t)e->deltaFrames - lastTick);
            if (delta < 0)
                delta = 0;
            if (!writeVarBit(delta))
                return fail();
            lastTick = e->deltaFrames;
            const unsigned char bytes[3] = {e->midiData[0], (unsigned char)(e->midiData[1] & 0x7F),
                                            (unsigned char)(e->midiData[2] & 0x7F)};
            if (!putBytes(bytes, (size_t)(1 + data)))
                return fail();
        }
        if (!writeTrackEnd())
            return fail();
        const long end = std::ftell(file);
        if (end < 0 || std::fseek(file, lengthAt, SEEK_SET) != 0)
            return fail();
        const uint32_t length = (uint32_t)(end - lengthAt - 4);
        const unsigned char len[4] = {(unsigned char)(length >> 24), (unsigned char)(length >> 16),
                                      (unsigned char)(length >> 8), (unsigned char)length};
        if (!putBytes(len, 4) || std::fseek(file, 0, SEEK_END) != 0)
            return fail();
    }
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return flushed && closed ? 1 : 0;
}
