// The MIDI file writer: event intake (quantisation, ticks as truncated double
// products, the end of recording), the byte writers, whole files parsed by
// python3-mido (deltas, one-byte program change and pressure, formats 0 and 1), and
// what it refuses to write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLLib/sampler/QLMidiFile.h"
#include "tests/QLLib/sampler/SamplerTestSupport.h"

using namespace samplertest;

namespace {

// Each argument is cut to its low 8 bits, so 0x85 passes through as it is and masking a data byte
// is left to the writer under test. deltaFrames is not set here; the tests read it only from
// events the tracks hold.
VstMidiEvent event(int status, int d1 = 0, int d2 = 0)
{
    VstMidiEvent e;
    e.midiData[0] = (unsigned char)status;
    e.midiData[1] = (unsigned char)d1;
    e.midiData[2] = (unsigned char)d2;
    return e;
}

// Reads the tick position stored with each event, in intake order. The first test adds the same
// `on` object several times and expects different ticks, so a track must hold its own copies, not
// the caller's pointer.
std::vector<int> ticks(const QLMidiTrack& t)
{
    std::vector<int> out;
    for (const VstMidiEvent* e : t.events)
        out.push_back(e->deltaFrames);
    return out;
}

}  // namespace

TEST(MidiFile, IntakeQuantisesAndStopsAtTheEnd)
{
    QLMidiFile m(120, 4.0, 480);
    VstMidiEvent on = event(0x90, 60, 100), off = event(0x80, 60, 0), silent = event(0x90, 60, 0);
    // Times are in quarter notes. The expected ticks fit rounding to a grid of 1/240 first, then
    // multiplying by the division and truncating: 0.0020833 x 240 is just under 0.5 and gives 0,
    // while 0.0020834 goes up to 1/240, which is 2 ticks at 480. 3.999 snaps to 4.0, the end of
    // recording, so it returns 1 but leaves no entry.
    for (double t : {0.0, 1.5, 31.0 / 240.0, 0.0020833, 0.0020834, 3.999})
        EXPECT_EQ(m.addEvent(&on, t), 1);
    // After the end only releases are kept. The note-off gives 5 x 480 = 2400 and the note-on with
    // velocity 0 counts as a release at 2880, but the real note-on at 6.0 is dropped.
    m.addEvent(&off, 5.0);
    m.addEvent(&silent, 6.0);
    m.addEvent(&on, 6.0);
    EXPECT_EQ(ticks(m.tracks[0]), (std::vector<int>{0, 720, 61, 0, 2, 2400, 2880}));
    QLMidiFile q(120, 4.0, 240);
    q.addEvent(&on, 31.0 / 240.0);
    EXPECT_EQ(ticks(q.tracks[0]), (std::vector<int>{30})) << "the double product lies just below 31";
    // The low four bits of the status pick the track, even for a system message: 0xF8 goes to
    // track 8. Tracks 0, 8 and 15 then hold events, hence the count of 3.
    VstMidiEvent ch15 = event(0x9F, 1, 1), clock = event(0xF8);
    m.addEvent(&ch15, 0.0);
    m.addEvent(&clock, 0.0);
    EXPECT_EQ(m.tracks[15].events.size(), 1u);
    EXPECT_EQ(m.tracks[8].events.size(), 1u);
    EXPECT_EQ(m.getNumTracks(), 3u);
}

TEST(MidiFile, ByteWriters)
{
    testsupport::TempDir dir;
    QLMidiFile m(120, 8.0, 480);
    const std::string path = dir.file("w.bin");
    m.file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(m.file, nullptr);
    // The return value is the number of bytes written. Each byte carries 7 bits, with the top bit
    // set on all but the last, so 128 becomes 81 00 and the four-byte limit is 268435455.
    EXPECT_EQ(m.writeVarBit(0), 1);
    EXPECT_EQ(m.writeVarBit(127), 1);
    EXPECT_EQ(m.writeVarBit(128), 2);
    EXPECT_EQ(m.writeVarBit(16383), 2);
    EXPECT_EQ(m.writeVarBit(16384), 3);
    EXPECT_EQ(m.writeVarBit(268435455), 4);
    EXPECT_EQ(m.writeTempo(), 1);
    EXPECT_EQ(m.writeTimeSignature(), 1);
    EXPECT_EQ(m.writeTrackEnd(), 1);
    EXPECT_EQ(m.writeFileHeader(), 1);
    // Closing flushes the bytes so they can be read back. With the pointer cleared, the header
    // writers must return 0 and leave `at` untouched.
    std::fclose(m.file);
    m.file = nullptr;
    EXPECT_EQ(m.writeFileHeader(), 0);
    int at = -5;
    EXPECT_EQ(m.writeTrackHeader(0, &at), 0);
    EXPECT_EQ(at, -5);
    // After the variable-length numbers comes the tempo, 07 A1 20 = 500000 microseconds per
    // quarter (60000000 / 120), then 4/4 time with the denominator stored as a power of two, and
    // the track end. The header holds format 1, a track count of 0, as no event was added, and the
    // division 0x01E0 = 480.
    EXPECT_EQ(testsupport::readFile(path),
              (Bytes{0x00, 0x7F, 0x81, 0x00, 0xFF, 0x7F, 0x81, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0x7F,
                     0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
                     0x00, 0xFF, 0x2F, 0x00, 'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    1,    0,
                     0,    0x01, 0xE0}));
}

TEST(MidiFile, WrittenFilesParseInMido)
{
    const std::string py = testsupport::systemPython();
    ASSERT_FALSE(py.empty());
    ASSERT_EQ(testsupport::runCommand({py, "-c", "import mido"}), 0) << "python3-mido is installed by scripts/deps.sh";
    testsupport::TempDir dir;
    QLMidiFile m(97, 2000.0, 480);
    // The 99 in `program` and `pressure` must not reach the file, since these messages have one
    // data byte. The 0x85 in `cc` has its top bit set, which a data byte may not have, and comes
    // out as 5.
    VstMidiEvent on = event(0x90, 60, 100), off = event(0x80, 60, 64), program = event(0xC0, 7, 99),
                 pressure = event(0xD0, 45, 99), bend = event(0xE0, 0x01, 0x40), cc = event(0xB9, 74, 0x85),
                 drum = event(0x99, 36, 127), clock = event(0xF8), late = event(0x90, 62, 50);
    m.addEvent(&program, 0.0);
    m.addEvent(&on, 0.25);
    m.addEvent(&pressure, 0.5);
    m.addEvent(&clock, 0.75);  // kept in track 8, never written
    m.addEvent(&bend, 1.0);
    m.addEvent(&off, 2.0);
    m.addEvent(&late, 1.5);  // out of order: delta 0
    m.addEvent(&cc, 3.0);
    m.addEvent(&drum, 1000.0);  // 480000 ticks: a delta of three bytes
    const std::string path = dir.file("out.mid");
    ASSERT_EQ(m.writeFile(path.c_str()), 1);
    const char* script = R"PY(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print(f.type, f.ticks_per_beat, len(f.tracks))
for t in f.tracks:
    for msg in t:
        if msg.is_meta:
            print('meta', msg.type, msg.time, getattr(msg, 'tempo', ''), getattr(msg, 'numerator', ''))
        else:
            print(msg.type, msg.time, ' '.join(str(b) for b in msg.bytes()))
)PY";
    std::string out;
    ASSERT_EQ(testsupport::runCommand({py, "-c", script, path}, &out), 0) << out;
    // Three tracks are written although the clock is left out: its track still counts and holds
    // only the meta events. The tempo is 60000000 / 97, truncated to 618556. On channel 9 the drum
    // delta is 480000 - 1440 = 478560.
    EXPECT_EQ(out,
              "1 480 3\n"
              "meta set_tempo 0 618556 \n"
              "meta time_signature 0  4\n"
              "program_change 0 192 7\n"
              "note_on 120 144 60 100\n"
              "aftertouch 120 208 45\n"
              "pitchwheel 240 224 1 64\n"
              "note_off 480 128 60 64\n"
              "note_on 0 144 62 50\n"
              "meta end_of_track 0  \n"
              "meta set_tempo 0 618556 \n"
              "meta time_signature 0  4\n"
              "meta end_of_track 0  \n"
              "meta set_tempo 0 618556 \n"
              "meta time_signature 0  4\n"
              "control_change 1440 185 74 5\n"
              "note_on 478560 153 36 127\n"
              "meta end_of_track 0  \n");
}

TEST(MidiFile, RefusesWhatTheFormatCannotHold)
{
    testsupport::TempDir dir;
    VstMidiEvent on = event(0x90, 60, 100);
    // Each limit is tried from both sides. Tempo 3 needs 20000000 microseconds, too many for three
    // bytes, while 4 needs 15000000. The division must be 1 to 0x7FFF, as the top bit marks
    // another time format. The last two rows give deltas of 268435450 and 268435500 around the
    // four-byte limit.
    const struct {
        unsigned tempo, division;
        double at;
        int written;
    } cases[] = {{3, 480, 1.0, 0},        {4, 480, 1.0, 1},     {120, 0, 1.0, 0},  {120, 0x10000, 1.0, 0},
                 {120, 0x8000, 1.0, 0},  {120, 0x7FFF, 1.0, 1}, {120, 1000, 268435.45, 1},
                 {120, 1000, 268435.5, 0}};
    int n = 0;
    for (const auto& c : cases) {
        // The huge length keeps the late notes before the end of recording, so a refusal comes
        // from the format's limits and not from a dropped event.
        QLMidiFile m(c.tempo, 1e9, c.division);
        m.addEvent(&on, c.at);
        const std::string path = dir.file("r" + std::to_string(n++) + ".mid");
        EXPECT_EQ(m.writeFile(path.c_str()), c.written) << c.tempo << " " << c.division << " " << c.at;
        EXPECT_EQ(testsupport::readFile(path).empty(), c.written == 0) << "nothing is written";
    }
    // An instrument track is not required: with no events the write succeeds and the file is the
    // 14-byte header alone.
    QLMidiFile empty(120, 4.0, 96);
    ASSERT_EQ(empty.writeFile(dir.file("e.mid").c_str()), 1);
    EXPECT_EQ(testsupport::readFile(dir.file("e.mid")), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 96}));
    EXPECT_EQ(empty.writeFile(dir.file("no/such/folder.mid").c_str()), 0);
}
