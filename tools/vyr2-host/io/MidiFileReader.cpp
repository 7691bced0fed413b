/*
 * Turns the bytes of a Standard MIDI File into channel messages placed at audio frames for a given
 * sample rate. Reading a file loads it through FileAccess and hands the bytes to the parser, which
 * checks the header and walks the chunks with a bounded cursor. Each track chunk adds its channel
 * messages and tempo changes, both stamped with absolute ticks, to two lists shared by the tracks.
 * Ticks become frames only after the last track is read, because a tempo change in one track also
 * times the events of the others. The caller's list is filled after the last check that can fail,
 * so a rejected file leaves it empty.
 */
#include "tools/vyr2-host/io/MidiFileReader.h"

#include "tools/vyr2-host/io/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vyr2host {

namespace {

// Far beyond any real song; keeps a mistaken path to a huge file from being read whole.
constexpr long kMaxFileBytes = 64L * 1024 * 1024;
// Microseconds per quarter note until the file says otherwise (120 beats per minute).
constexpr uint32_t kDefaultTempo = 500000;

// A bounded cursor over the file: every read checks what remains.
class Cursor {
public:
    // Borrows the bytes without copying them, so the buffer must outlive the cursor.
    Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    // Cannot wrap below zero: pos_ moves only after a check that keeps it at or below n_.
    size_t remaining() const { return n_ - pos_; }
    bool atEnd() const { return pos_ >= n_; }
    bool byte(uint8_t* v)
    {
        if (pos_ >= n_)
            return false;
        *v = p_[pos_++];
        return true;
    }
    bool peek(uint8_t* v) const
    {
        if (pos_ >= n_)
            return false;
        *v = p_[pos_];
        return true;
    }
    // Moves nothing on failure. Comparing k with what remains, rather than pos_ + k with n_, keeps
    // a huge k from wrapping past the check.
    bool skip(size_t k)
    {
        if (k > remaining())
            return false;
        pos_ += k;
        return true;
    }
    bool be16(uint32_t* v)
    {
        if (remaining() < 2)
            return false;
        *v = (uint32_t(p_[pos_]) << 8) | p_[pos_ + 1];
        pos_ += 2;
        return true;
    }
    bool be32(uint32_t* v)
    {
        if (remaining() < 4)
            return false;
        *v = (uint32_t(p_[pos_]) << 24) | (uint32_t(p_[pos_ + 1]) << 16) | (uint32_t(p_[pos_ + 2]) << 8) |
             p_[pos_ + 3];
        pos_ += 4;
        return true;
    }
    // A variable-length quantity: at most four bytes, 28 bits.
    bool vlq(uint32_t* v)
    {
        // Seven bits per byte, highest group first; a set top bit means another byte follows. 0x81
        // 0x48 gives (1 << 7) | 0x48 = 200.
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(&b))
                return false;
            value = (value << 7) | (b & 0x7Fu);
            if (!(b & 0x80u)) {
                *v = value;
                return true;
            }
        }
        // The fourth byte still asked for another. The four bytes stay consumed and *v is
        // untouched.
        return false;
    }
    // Unchecked: the caller compares its length with remaining() before reading through this
    // pointer.
    const uint8_t* here() const { return p_ + pos_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

// A channel message at its absolute tick from the start of its track. The last data byte stays 0
// for messages that carry one.
struct TimedEvent {
    uint64_t tick;
    uint8_t data[3];
};

struct TempoChange {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

// Data bytes a channel message carries after its status byte.
int dataLength(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Answers false so that a caller can report and return in one statement; a null error drops the
// text.
bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Appends one track's messages and tempo changes to the shared lists. A failure can leave part of
// the track in them, which is harmless because parse then drops both.
bool readTrack(Cursor& track, int trackIndex, std::vector<TimedEvent>& events, std::vector<TempoChange>& tempos,
               std::string* error)
{
    const std::string where = "track " + std::to_string(trackIndex + 1) + ": ";
    uint64_t tick = 0;
    // The last channel status byte, 0 until the track has had one.
    uint8_t running = 0;
    while (!track.atEnd()) {
        uint32_t delta;
        if (!track.vlq(&delta))
            return fail(error, where + "truncated or overlong delta time");
        tick += delta;
        // Peeked, not taken: under running status this byte is data and must stay for the loop
        // below. After 90 3C 40, a delta and then 3E 40 make another 90 message.
        uint8_t status;
        if (!track.peek(&status))
            return fail(error, where + "event missing after its delta time");
        if (status & 0x80)
            track.skip(1);
        else if (running)
            status = running;  // running status: the byte read is the first data byte
        else
            return fail(error, where + "data byte without a status byte");

        if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!track.byte(&type) || !track.vlq(&length))
                return fail(error, where + "truncated meta event");
            // Covers the direct reads of the tempo bytes below and guarantees that the later skip
            // succeeds.
            if (length > track.remaining())
                return fail(error, where + "meta event longer than its track");
            if (type == 0x51) {
                if (length != 3)
                    return fail(error, where + "tempo event of length " + std::to_string(length));
                const uint8_t* t = track.here();
                // Big-endian, 24 bits: 07 A1 20 is 500000.
                const uint32_t micros = (uint32_t(t[0]) << 16) | (uint32_t(t[1]) << 8) | t[2];
                if (micros == 0)
                    return fail(error, where + "tempo of zero microseconds per quarter note");
                tempos.push_back({tick, micros});
            }
            track.skip(length);
            if (type == 0x2F)
                return true;  // end of track: anything after it is not part of the track
        } else if (status == 0xF0 || status == 0xF7) {
            // The contents are passed over and yield no event, but the delta time before them
            // still counts.
            uint32_t length;
            if (!track.vlq(&length))
                return fail(error, where + "truncated system-exclusive event");
            if (!track.skip(length))
                return fail(error, where + "system-exclusive event longer than its track");
        } else if (status >= 0xF0) {
            return fail(error, where + "status byte not allowed in a MIDI file");
        } else {
            running = status;
            TimedEvent e{tick, {status, 0, 0}};
            const int n = dataLength(status);
            for (int i = 0; i < n; ++i) {
                uint8_t b;
                if (!track.byte(&b))
                    return fail(error, where + "truncated channel message");
                if (b & 0x80)
                    return fail(error, where + "data byte out of range in a channel message");
                e.data[1 + i] = b;
            }
            events.push_back(e);
        }
    }
    return true;  // a track without its end event is taken as ending with its chunk
}

}  // namespace

bool MidiFileReader::parse(const uint8_t* data, size_t size, int sampleRate, std::vector<MidiEventAt>& out,
                           std::string* error)
{
    out.clear();
    if (sampleRate <= 0)
        return fail(error, "invalid sample rate");
    // Null data is then rejected as a missing header instead of being read.
    if (!data)
        size = 0;
    Cursor file(data, size);

    uint32_t id, length, format, trackCount, division;
    if (!file.be32(&id) || id != 0x4D546864u)  // 'MThd'
        return fail(error, "not a Standard MIDI File (no MThd header)");
    if (!file.be32(&length) || length < 6 || length > file.remaining())
        return fail(error, "truncated MIDI file header");
    // These three reads cannot fail, since the length check above proved six bytes present. A
    // longer header has its surplus skipped.
    file.be16(&format);
    file.be16(&trackCount);
    file.be16(&division);
    file.skip(length - 6);
    if (format > 1)
        return fail(error, "MIDI file format " + std::to_string(format) + " is not supported (only 0 and 1)");
    if (trackCount == 0)
        return fail(error, "MIDI file without tracks");
    if (format == 0 && trackCount != 1)
        return fail(error, "MIDI file of format 0 with " + std::to_string(trackCount) + " tracks");

    // SMPTE time base: a negative frame rate in the high byte, ticks per frame in the low one.
    const bool smpte = (division & 0x8000u) != 0;
    uint64_t ticksPerSecondNum = 0, ticksPerSecondDen = 1;  // SMPTE only
    if (smpte) {
        // The high byte is a two's complement negative: a division of 0xE728 gives 256 - 231 = 25
        // frames of 40 ticks, so 1000 ticks per second.
        const int fps = 256 - int(division >> 8);
        const uint32_t perFrame = division & 0xFFu;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0)
            return fail(error, "invalid SMPTE time division in MIDI file");
        // 29 stands for 30000/1001 frames per second (drop-frame).
        ticksPerSecondNum = fps == 29 ? uint64_t(30000) * perFrame : uint64_t(fps) * perFrame;
        ticksPerSecondDen = fps == 29 ? 1001 : 1;
    } else if (division == 0) {
        return fail(error, "MIDI file with zero ticks per quarter note");
    }

    std::vector<TimedEvent> events;
    std::vector<TempoChange> tempos;
    // Counts track chunks alone, so skipped chunks don't use up the header's count. Bytes after
    // the last counted track are not looked at.
    uint32_t found = 0;
    while (found < trackCount) {
        if (file.atEnd())
            return fail(error, "MIDI file ends after " + std::to_string(found) + " of " +
                                   std::to_string(trackCount) + " tracks");
        if (!file.be32(&id) || !file.be32(&length))
            return fail(error, "truncated chunk header in MIDI file");
        if (length > file.remaining())
            return fail(error, "chunk longer than the MIDI file");
        if (id != 0x4D54726Bu) {  // not 'MTrk': chunks of other kinds are skipped
            file.skip(length);
            continue;
        }
        Cursor track(file.here(), length);
        // The file moves past the whole chunk whatever the track reader consumes, so an early
        // end-of-track event cannot misalign the next chunk header.
        file.skip(length);
        // Events of later tracks go behind those of earlier ones; the stable sort below
        // keeps that order among events at one tick.
        if (!readTrack(track, static_cast<int>(found), events, tempos, error))
            return false;
        ++found;
    }

    std::stable_sort(events.begin(), events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.tick < b.tick; });
    // Among changes at one tick the last one read wins, as the earlier ones span zero ticks.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

    // Exact time in units of 1/(division * 1e6) seconds (the sum of ticks times tempo),
    // kept as a 128-bit integer so long files neither drift nor overflow; frames are
    // rounded to the nearest.
    using Wide = unsigned __int128;
    const Wide rate = static_cast<Wide>(sampleRate);
    const Wide maxFrame = static_cast<Wide>(std::numeric_limits<int64_t>::max());
    auto toFrame = [&](Wide num, Wide den) -> int64_t {
        // Adding half the divisor before dividing rounds to nearest, halves upwards. At 480 ticks
        // per quarter, the default tempo and 44100 Hz, tick 1 lies at 45.94 and becomes frame 46.
        const Wide f = (num * rate * 2 + den) / (den * 2);
        return f > maxFrame ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(f);
    };

    out.reserve(events.size());
    size_t t = 0;
    uint64_t segmentTick = 0;
    uint32_t tempo = kDefaultTempo;
    Wide elapsed = 0;  // at segmentTick
    for (const TimedEvent& e : events) {
        MidiEventAt m;
        if (smpte) {
            // Tempo changes play no part here. At 1000 ticks per second, tick 1500 is 1.5 s, frame
            // 72000 at 48000 Hz.
            m.frame = toFrame(static_cast<Wide>(e.tick) * ticksPerSecondDen, ticksPerSecondNum);
        } else {
            // Both lists are sorted, so t only moves forward and the subtractions cannot go
            // negative. With division 480 and a change to 250000 at tick 480, an event at tick 960
            // gets 480 * 500000 + 480 * 250000 = 360000000, which over 480000000 is 0.75 s.
            while (t < tempos.size() && tempos[t].tick <= e.tick) {
                elapsed += static_cast<Wide>(tempos[t].tick - segmentTick) * tempo;
                segmentTick = tempos[t].tick;
                tempo = tempos[t].microsPerQuarter;
                ++t;
            }
            const Wide now = elapsed + static_cast<Wide>(e.tick - segmentTick) * tempo;
            m.frame = toFrame(now, static_cast<Wide>(division) * 1000000u);
        }
        std::memcpy(m.data, e.data, 3);
        out.push_back(m);
    }
    return true;
}

bool MidiFileReader::readFile(const std::string& path, int sampleRate, std::vector<MidiEventAt>& events,
                              std::string* error)
{
    events.clear();
    const std::string what = "cannot read MIDI file '" + path + "': ";
    std::vector<uint8_t> bytes;
    std::string why;
    // This message already names the path, so it goes out without the prefix that the parser's
    // messages need.
    if (!FileAccess::readWhole(path, size_t(kMaxFileBytes), bytes, &why))
        return fail(error, why);
    if (!parse(bytes.data(), bytes.size(), sampleRate, events, &why))
        return fail(error, what + why);
    return true;
}

}  // namespace vyr2host
