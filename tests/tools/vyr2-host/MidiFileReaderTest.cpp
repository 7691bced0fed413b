// The Standard MIDI File reader judged against files written by python3-mido, whose
// event times python computes exactly from the tempo map; hand-made files for the SMPTE
// time base and the tolerated oddities; and malformed files, which must fail cleanly
// (run under the sanitizers, any read outside the data shows up).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/vyr2-host/io/MidiFileReader.h"

using namespace vyr2host;

namespace {

using Bytes = std::vector<uint8_t>;

// Run with python's -c only for its exit status: a failed import raises and ends python with a
// nonzero status, which tells the test that mido is not installed.
std::string moduleCheck() { return "import mido, fractions"; }

const char* kWriteAndExpect = R"PY(
import sys, mido
from fractions import Fraction

fmt0, fmt1 = sys.argv[1], sys.argv[2]
rates = [int(r) for r in sys.argv[3:]]

def notes(track, channel, count, step):
    for i in range(count):
        track.append(mido.Message('note_on', channel=channel, note=36 + i % 24, velocity=1 + (i * 37) % 127,
                                  time=(i * step) % 53))
        track.append(mido.Message('note_off', channel=channel, note=36 + i % 24, velocity=64, time=step))

# Format 0: one track holding tempo changes between the notes, system exclusive and text.
m0 = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack()
m0.tracks.append(t)
t.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
notes(t, 0, 20, 113)
t.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(147), time=7))
t.append(mido.Message('sysex', data=[0x41, 0x10, 0x42, 0x12] * 40, time=3))
t.append(mido.MetaMessage('text', text='x' * 200, time=0))
notes(t, 5, 20, 61)
t.append(mido.Message('control_change', channel=5, control=74, value=100, time=960))
m0.save(fmt0)

# Format 1: a tempo track and two music tracks whose events interleave and coincide.
m1 = mido.MidiFile(type=1, ticks_per_beat=96)
t0, t1, t2 = mido.MidiTrack(), mido.MidiTrack(), mido.MidiTrack()
m1.tracks += [t0, t1, t2]
t0.append(mido.MetaMessage('track_name', name='tempo', time=0))
t0.append(mido.MetaMessage('time_signature', numerator=7, denominator=8, time=0))
for i, tempo in enumerate([500000, 432109, 1000000, 250000, 777777]):
    t0.append(mido.MetaMessage('set_tempo', tempo=tempo, time=0 if i == 0 else 150 + 41 * i))
notes(t1, 2, 60, 29)
for i in range(50):
    t2.append(mido.Message('control_change', channel=9, control=i % 120, value=(i * 5) % 128, time=24))
    if i % 7 == 0:
        t2.append(mido.Message('pitchwheel', channel=9, pitch=(i * 300) - 8000, time=0))
        t2.append(mido.Message('program_change', channel=9, program=i, time=5))
        t2.append(mido.Message('aftertouch', channel=9, value=i, time=0))
        t2.append(mido.Message('polytouch', channel=9, note=60, value=i, time=0))
m1.save(fmt1)

for name, mf in (('fmt0', mido.MidiFile(fmt0)), ('fmt1', mido.MidiFile(fmt1))):
    merged = mido.merge_tracks(mf.tracks)
    for rate in rates:
        tempo, seconds = 500000, Fraction(0)
        for msg in merged:
            seconds += Fraction(msg.time * tempo, mf.ticks_per_beat * 1000000)
            if msg.is_meta:
                if msg.type == 'set_tempo':
                    tempo = msg.tempo
                continue
            if msg.type == 'sysex':
                continue
            b = msg.bytes() + [0, 0]
            frame = (seconds * rate + Fraction(1, 2)).__floor__()
            print(name, rate, frame, b[0], b[1], b[2])
)PY";

// One printed line without its name and rate. The bytes are ints because stream extraction into a
// uint8_t would take a single character, '1' from "128", instead of the number.
struct Expected {
    int64_t frame;
    int b0, b1, b2;
};

TEST(MidiFileReader, AgreesWithMidoOnTempoMapsRunningStatusAndTrackMerging)
{
    const std::string py = testsupport::systemPython();
    // Missing python or mido fails the test instead of skipping it, so a machine without them
    // cannot pass with the comparison left out.
    if (py.empty() || testsupport::runCommand({py, "-c", moduleCheck()}) != 0)
        GTEST_FAIL() << "/usr/bin/python3 with mido is not available (the test command installs it)";
    testsupport::TempDir dir;
    const std::string f0 = dir.file("f0.mid"), f1 = dir.file("f1.mid");
    std::string out;
    // With -c, python puts the arguments after the script at sys.argv[1] onwards: the two paths
    // first, then the rates.
    ASSERT_EQ(testsupport::runCommand({py, "-c", kWriteAndExpect, f0, f1, "44100", "48000", "96000"}, &out), 0);

    std::map<std::string, std::map<int, std::vector<Expected>>> expected;
    std::istringstream in(out);
    std::string name;
    int rate;
    Expected e;
    // Extraction stops at the end of the output, and also at the first field that does not parse.
    // Events lost that way show up as a size mismatch below.
    while (in >> name >> rate >> e.frame >> e.b0 >> e.b1 >> e.b2)
        expected[name][rate].push_back(e);
    // Both names must have been printed: the loops below run over what was parsed, so without this
    // an empty output would compare nothing and pass.
    ASSERT_EQ(expected.size(), 2u);

    // Only the first element spells out its type; the list's element type is deduced from it and
    // the second pair converts to it.
    for (const auto& [file, path] : {std::pair<std::string, std::string>{"fmt0", f0}, {"fmt1", f1}}) {
        for (const auto& [r, want] : expected[file]) {
            SCOPED_TRACE(file + " at " + std::to_string(r));
            std::vector<MidiEventAt> got;
            std::string error;
            ASSERT_TRUE(MidiFileReader::readFile(path, r, got, &error)) << error;
            // Fatal, because the loop below indexes got by the size of want.
            ASSERT_EQ(got.size(), want.size());
            // Guards against a comparison of next to nothing. The script gives 81 events for fmt0
            // and 202 for fmt1.
            ASSERT_GT(want.size(), 50u);
            // Events are compared by position, so those that fall on the same tick in different
            // tracks must also come out in the order of mido's merge.
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[i].frame, want[i].frame) << "event " << i;
                EXPECT_EQ(got[i].data[0], want[i].b0) << "event " << i;
                EXPECT_EQ(got[i].data[1], want[i].b1) << "event " << i;
                EXPECT_EQ(got[i].data[2], want[i].b2) << "event " << i;
            }
        }
    }
}

// Builders for small hand-made files.
void be32(Bytes& b, uint32_t v)
{
    // Most significant byte first, as MIDI files store numbers: 200 becomes 0, 0, 0, 200. The
    // shift count is signed so that it can reach -8 and end the loop.
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<uint8_t>(v >> s));
}

// Gives 14 bytes: the id, the length 6 and three 16-bit values, high byte first. The malformed
// cases patch bytes by offset and depend on this layout.
Bytes header(uint16_t format, uint16_t tracks, uint16_t division)
{
    Bytes b = {'M', 'T', 'h', 'd'};
    be32(b, 6);
    for (uint16_t v : {format, tracks, division}) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    }
    return b;
}

// The id must have at least four characters, and just four are copied. The length is taken from
// the body, so a chunk with a wrong length has to be patched afterwards.
void chunk(Bytes& file, const char* id, const Bytes& body)
{
    file.insert(file.end(), id, id + 4);
    be32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
}

// The head is taken by value, so the caller's bytes stay as they were and calls can be nested to
// add several tracks. The track count in the header is not touched, which lets a case announce
// more tracks than it holds.
Bytes withTrack(Bytes head, const Bytes& body)
{
    chunk(head, "MTrk", body);
    return head;
}

bool parseBytes(const Bytes& file, int rate, std::vector<MidiEventAt>& events, std::string* error)
{
    // An exact-size copy, so that the sanitizers see any read past the end.
    const Bytes exact(file.begin(), file.end());
    // The builders grow their vectors and may leave spare capacity behind the data, where a stray
    // read could go unnoticed. For an empty file the size is 0 and the pointer may be null.
    return MidiFileReader::parse(exact.data(), exact.size(), rate, events, error);
}

TEST(MidiFileReader, SmpteTimeBaseIgnoresTempo)
{
    struct Case {
        uint8_t fps;
        uint8_t perFrame;
        uint32_t tick;  // one delta, below 0x4000 so it fits two bytes
        int64_t frame;  // at 44100
    };
    const Case cases[] = {
        {25, 40, 500, 22050},          // 1000 ticks per second
        {24, 10, 240, 44100},          // one second
        {30, 100, 3000, 44100},        // one second
        {29, 100, 3000, 44144},        // 30000/1001 frames per second: 1.001 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fps));
        // The high byte is the negated frame rate in two's complement and the low byte the ticks
        // per frame: 25 and 40 give 0xE728. The top bit this sets marks the SMPTE time base.
        const uint16_t division = static_cast<uint16_t>(((256 - c.fps) << 8) | c.perFrame);
        // The delta is split into seven-bit groups, the first with its top bit set to say that
        // another follows: 500 is 3 * 128 + 116, so 0x83 0x74.
        const Bytes body = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tempo 1 s per beat: no effect
                            static_cast<uint8_t>(0x80 | (c.tick >> 7)), static_cast<uint8_t>(c.tick & 0x7F),
                            0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00};
        std::vector<MidiEventAt> ev;
        std::string error;
        ASSERT_TRUE(parseBytes(withTrack(header(0, 1, division), body), 44100, ev, &error)) << error;
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].frame, c.frame);
    }
}

TEST(MidiFileReader, ToleratesForeignChunksAndMissingEndOfTrackStopsAtEndOfTrack)
{
    // Two tracks are announced although three chunks follow, so the foreign chunk must be skipped
    // without being counted as a track.
    Bytes file = header(1, 2, 100);
    chunk(file, "XFIH", {1, 2, 3, 4, 5});
    chunk(file, "MTrk", {0x00, 0xB0, 7, 100, 0x10, 20, 30});  // running status, no end event
    chunk(file, "MTrk", {0x64, 0xC1, 5, 0x00, 0xFF, 0x2F, 0x00, 0x00, 0x91, 1, 2});  // after the end: ignored
    std::vector<MidiEventAt> ev;
    std::string error;
    // At a rate of 1000 a frame is one millisecond, which makes the expected frames easy to check
    // by hand.
    ASSERT_TRUE(parseBytes(file, 1000, ev, &error)) << error;
    ASSERT_EQ(ev.size(), 3u);
    // 120 bpm, 100 ticks per beat: 5 ms a tick.
    EXPECT_EQ(ev[0].frame, 0);
    // The delta 0x10 is 16 ticks of 5 ms. The event has no status byte of its own and takes 0xB0
    // from the one before it.
    EXPECT_EQ(ev[1].frame, 80);
    EXPECT_EQ(ev[1].data[0], 0xB0);
    EXPECT_EQ(ev[1].data[1], 20);
    EXPECT_EQ(ev[1].data[2], 30);
    // 0x64 is 100 ticks, one beat at the default tempo, as the file sets none.
    EXPECT_EQ(ev[2].frame, 500);
    EXPECT_EQ(ev[2].data[0], 0xC1);
    EXPECT_EQ(ev[2].data[1], 5);
    EXPECT_EQ(ev[2].data[2], 0);
}

// A delta of 0 and the end-of-track meta event, whose length is 0.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MidiFileReader, MalformedFilesFailWithAMessage)
{
    const Bytes good = withTrack(header(1, 1, 96), cat({0x00, 0x90, 60, 100}, kEnd));
    // The four bytes announced are all present, so it is the length itself that must be refused
    // and not a cut file.
    Bytes shortHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1};
    Bytes longHeader = good;
    // Byte 7 is the low byte of the header's length: it now claims 200 bytes in a file of 30.
    longHeader[7] = 200;
    Bytes longTrack = good;
    // Byte 21 is the low byte of the track's length, after 14 bytes of header, 4 of id and 3
    // higher length bytes. Only 8 bytes follow it, not 200.
    longTrack[21] = 200;
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}},
        {"header shorter than 6", shortHeader},
        {"header past the end", longHeader},
        {"header only", header(1, 1, 96)},
        {"format 2", withTrack(header(2, 1, 96), kEnd)},
        {"no tracks", header(1, 0, 96)},
        {"format 0 with two tracks", withTrack(withTrack(header(0, 2, 96), kEnd), kEnd)},
        {"fewer tracks than announced", withTrack(header(1, 3, 96), kEnd)},
        {"zero division", withTrack(header(1, 1, 0), kEnd)},
        {"bad SMPTE rate", withTrack(header(1, 1, 0xE000 | 10), kEnd)},
        {"track past the end", longTrack},
        {"chunk header cut", cat(header(1, 1, 96), {'M', 'T', 'r', 'k', 0, 0})},
        {"delta cut", withTrack(header(1, 1, 96), {0x81, 0x80})},
        {"delta of five bytes", withTrack(header(1, 1, 96), cat({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1}, kEnd))},
        {"event missing after delta", withTrack(header(1, 1, 96), {0x00})},
        {"running status without status", withTrack(header(1, 1, 96), cat({0x00, 60, 100}, kEnd))},
        {"channel message cut", withTrack(header(1, 1, 96), {0x00, 0x90, 60})},
        {"status byte as data", withTrack(header(1, 1, 96), cat({0x00, 0x90, 60, 0x90}, kEnd))},
        {"meta past the track", withTrack(header(1, 1, 96), {0x00, 0xFF, 0x01, 0x10, 'a', 'b'})},
        {"meta length cut", withTrack(header(1, 1, 96), {0x00, 0xFF, 0x01, 0x80})},
        {"tempo of two bytes", withTrack(header(1, 1, 96), cat({0x00, 0xFF, 0x51, 0x02, 1, 2}, kEnd))},
        {"tempo of zero", withTrack(header(1, 1, 96), cat({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}, kEnd))},
        {"sysex past the track", withTrack(header(1, 1, 96), {0x00, 0xF0, 0x05, 1, 2, 0xF7})},
        {"escape past the track", withTrack(header(1, 1, 96), {0x00, 0xF7, 0x8F, 0x7F})},
        {"real-time status", withTrack(header(1, 1, 96), cat({0x00, 0xF8}, kEnd))},
    };
    std::vector<MidiEventAt> ev;
    std::string error;
    // The unbroken file must parse first; otherwise the cases below could fail through a mistake
    // in the builders and prove nothing.
    ASSERT_TRUE(parseBytes(good, 44100, ev, &error)) << error;
    for (const auto& c : cases) {
        error.clear();
        // Stale events are put in beforehand, so the check for an empty list shows that a failed
        // parse clears what the caller passed in.
        ev.assign(3, MidiEventAt());
        EXPECT_FALSE(parseBytes(c.file, 44100, ev, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(ev.empty()) << c.what;
    }
    // A rate of 0 must be refused even though the bytes are valid.
    EXPECT_FALSE(MidiFileReader::parse(good.data(), good.size(), 0, ev, &error));
}

TEST(MidiFileReader, EveryTruncationAndByteFlipEndsCleanly)
{
    Bytes body = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF0, 0x03, 0x41, 0x10, 0xF7,
                  0x81, 0x00, 0x90, 60, 100, 0x30, 62, 90, 0x60, 0x80, 60, 0, 0x00, 0xE3, 0x00, 0x40,
                  0x00, 0xFF, 0x03, 0x04, 'n', 'a', 'm', 'e', 0x10, 0xC3, 7};
    body = cat(body, kEnd);
    const Bytes good = withTrack(withTrack(header(1, 2, 480), body), body);
    std::vector<MidiEventAt> ev;
    std::string error;
    ASSERT_TRUE(parseBytes(good, 48000, ev, &error)) << error;
    // Five channel messages in each of the two tracks; the tempo, the system exclusive and the
    // name give no events.
    ASSERT_EQ(ev.size(), 10u);

    // Every shorter prefix must fail: a cut inside a chunk leaves its length past the end, and a
    // cut between chunks leaves fewer tracks than the header announces.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(parseBytes(Bytes(good.begin(), good.begin() + static_cast<long>(n)), 48000, ev, &error)) << n;

    // The fixed start gives the same mutants on every run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition.
    uint32_t seed = 12345u;
    for (int round = 0; round < 2000; ++round) {
        // Each round starts again from the good file, so at most three bytes differ and much of
        // the structure survives to take the parser past the header.
        Bytes mutant = good;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            mutant[(seed >> 8) % mutant.size()] = static_cast<uint8_t>(seed >> 24);
        }
        // Either result is accepted, since a changed note number, for example, still leaves a
        // valid file. Only the order of the frames is checked on success; otherwise the round
        // tests that parsing ends without a crash or a sanitizer report.
        if (parseBytes(mutant, 48000, ev, &error)) {
            for (size_t i = 1; i < ev.size(); ++i)
                EXPECT_LE(ev[i - 1].frame, ev[i].frame);
        }
    }
}

TEST(MidiFileReader, UnreadableFileNamesThePath)
{
    testsupport::TempDir dir;
    std::vector<MidiEventAt> ev;
    std::string error;
    EXPECT_FALSE(MidiFileReader::readFile(dir.file("none.mid"), 44100, ev, &error));
    EXPECT_NE(error.find(dir.file("none.mid")), std::string::npos) << error;
    // This file can be read but not parsed. parse() is given bytes and no path, so readFile() has
    // to add the name to the message.
    testsupport::writeFile(dir.file("junk.mid"), std::string("MThd junk"));
    EXPECT_FALSE(MidiFileReader::readFile(dir.file("junk.mid"), 44100, ev, &error));
    EXPECT_NE(error.find("junk.mid"), std::string::npos) << error;
}

}  // namespace
