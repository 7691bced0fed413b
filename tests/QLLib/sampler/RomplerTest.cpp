// The multisample instrument: lookups and the key map (clipped to the table), the three
// mapping passes, batch edits, the instrument file (round trip, refusals, damaged
// files), zones from file names, reloading and extracting inside the folder, and the
// shared instrument library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/sampler/QLRompler.h"
#include "QLLib/sampler/QLRomplerLibrary.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/sampler/SamplerTestSupport.h"

using namespace samplertest;

namespace {

// The zone stays in r.zones and the tests never delete the pointer they get back. Its root key
// starts at the low key, which the batch edit test relies on.
QLSampleZone* zone(QLRompler& r, int low, int high, int vlow = 0, int vhigh = 127)
{
    QLSampleZone* z = r.addZone(low, high, nullptr);
    z->lowVelocity = vlow;
    z->highVelocity = vhigh;
    return z;
}

std::vector<std::pair<int, int>> ranges(const QLRompler& r)
{
    std::vector<std::pair<int, int>> out;
    for (const QLSampleZone* z : r.zones)
        out.emplace_back(z->lowKey, z->highKey);
    return out;
}

// Reading also empties the list, so each check sees only the boxes shown since the last call. Some
// tests call it just to throw away expected messages.
std::vector<std::string> messages()
{
    std::vector<std::string> m;
    for (const macos::ShownBox& b : macos::shownBoxes())
        m.push_back(b.message);
    macos::clearShownBoxes();
    return m;
}

class RomplerTest : public ::testing::Test {
protected:
    // These settings are global, not part of the fixture. The application name turns up in the
    // refusal text checked later, and boxes left by another test would upset the message counts.
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        QLLIB::setPresetVersion(4);
        macos::setPrintNotices(false);
        macos::clearShownBoxes();
    }
    void TearDown() override { macos::setPrintNotices(true); }
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(RomplerTest, LookupsAndTheKeyMap)
{
    QLRompler r;
    EXPECT_EQ(r.getZoneByKey(60), nullptr);
    QLSampleZone* a = zone(r, 40, 70, 0, 63);
    QLSampleZone* b = zone(r, 60, 80);
    // Key 65 lies in both zones. At velocity 100 only b matches; at 10 both do, and the zone added
    // first wins. The map built below resolves overlaps the other way round.
    EXPECT_EQ(r.getZoneByKey(65, 100), b);
    EXPECT_EQ(r.getZoneByKey(65, 10), a);
    EXPECT_EQ(r.getZoneByKey(65), a);
    // Ranges shifted beyond the keyboard write only inside the table.
    QLSampleZone* c = zone(r, -20, 5, -3, 300);
    r.moveZones(125);  // b: 185..205, a: 165..195, c: 105..130
    static QLSampleZone* map[128][128];
    for (auto& row : map)
        for (QLSampleZone*& z : row)
            z = nullptr;
    r.createMap(map);
    // The table is indexed by key, then velocity. Only c still reaches it, in rows 105 to 127, and
    // its velocities of -3 to 300 fill columns 0 to 127, so row 104 stays null.
    EXPECT_EQ(map[105][0], c);
    EXPECT_EQ(map[127][127], c);
    EXPECT_EQ(map[104][64], nullptr);
    // Moving back restores the old ranges only because moveZones does not clip them. Had b been
    // cut to 127 on the way up, it would no longer cover key 65 here.
    r.moveZones(-125);
    r.createMap(map);
    EXPECT_EQ(map[65][100], b) << "the later zone holds overlapping entries";
    EXPECT_EQ(map[0][0], c);
    r.delZone(c);
    // A zone that is not in the list must be left alone. This one lives on the stack, so deleting
    // it would be an error.
    QLSampleZone stranger;
    r.delZone(&stranger);
    EXPECT_EQ(r.zones.size(), 2u);
}

TEST_F(RomplerTest, MappingPassesSpreadTheZones)
{
    const struct {
        int pass;  // 0 up, 1 down, 2 equal
        std::vector<std::pair<int, int>> want;
    } cases[] = {{0, {{48, 59}, {60, 127}}}, {1, {{0, 48}, {49, 127}}}, {2, {{0, 54}, {55, 127}}}};
    for (const auto& c : cases) {
        QLRompler r;
        zone(r, 48, 48);
        zone(r, 60, 60);
        (c.pass == 0 ? r.mapUp() : c.pass == 1 ? r.mapDown() : r.mapEqual());
        EXPECT_EQ(ranges(r), c.want) << c.pass;
    }
    // Velocity layers: the earlier zone takes the free keys, the later one keeps its range.
    QLRompler layers;
    zone(layers, 60, 60, 0, 63);
    zone(layers, 60, 60, 64, 127);
    layers.mapDown();
    EXPECT_EQ(ranges(layers), (std::vector<std::pair<int, int>>{{0, 127}, {60, 60}}));
}

TEST_F(RomplerTest, BatchEditsReachEveryZone)
{
    QLRompler r;
    QLSampleZone* a = zone(r, 0, 10);
    QLSampleZone* b = zone(r, 11, 20);
    // The signs alternate so that loop points have crossings to find; lb stays positive from frame
    // 3 on. The null second channel makes both samples mono.
    std::vector<short> la = {-100, 200, -300, 400, -500, 600}, lb = {-1000, 2000, -3000, 4000, 50, 60};
    a->sample.load(la.data(), nullptr, 6, 44100.0f);
    b->sample.load(lb.data(), nullptr, 6, 44100.0f);
    a->sample.sampleName = "piano_a";
    b->sample.sampleName = "bass_b";
    // The peak is taken over all zones, here the 4000 in b, so the balance between them is kept:
    // a's 600 becomes 4865, not full scale.
    r.multiNormalize();  // one gain for all: 32767 / 4000 x 0.99
    EXPECT_EQ(b->sample.left[3], 32439);
    EXPECT_EQ(a->sample.left[5], (short)(int)(600.0f * (32767.0f / 4000.0f * 0.99f)));
    // The text may match anywhere in the name, and both "piano_a" and "bass_b" contain an "a". The
    // next call shows that a selection replaces the previous one instead of adding to it.
    r.selectByText("a");
    EXPECT_EQ(a->selected + b->selected, 2);
    r.selectByText("bass");
    EXPECT_EQ(a->selected, 0);
    EXPECT_EQ(b->selected, 1);
    r.setTuneAll(0.25f);
    r.setLoop(true);
    r.moveRootNotes(-2);
    EXPECT_EQ(b->tune, 0.25f);
    EXPECT_EQ(b->sample.loopOn, 1);
    // The root was 11, the low key given to zone(), and moved down by 2.
    EXPECT_EQ(b->rootKey, 9);
    // crop: only to a loop end within the frames
    a->sample.loopEnd = 4;
    b->sample.loopEnd = 99;
    r.crop();
    EXPECT_EQ(a->sample.frames, 4);
    EXPECT_EQ(b->sample.frames, 6);
    // setLoopAll: the reference never moves; others go to their next crossings
    a->sample.loopStart = 0;
    a->sample.loopEnd = 4;
    b->sample.loopStart = 0;
    b->sample.loopEnd = 6;
    r.setLoopAll(a);
    // Frame 1 is where b goes from negative to positive. Its end stays at 6, as no frame follows
    // in which a crossing could be found.
    EXPECT_EQ(b->sample.loopStart, 1);
    EXPECT_EQ(b->sample.loopEnd, 6);
    EXPECT_EQ(a->sample.loopStart, 0);
    // xfade: a zone that cannot take the fade shows one message and the rest go on
    r.xfade(2, 0);
    // Both zones refuse the fade, so there are two boxes. The count also shows that none of the
    // earlier edits in this test raised a message.
    EXPECT_EQ(messages().size(), 2u);
}

TEST_F(RomplerTest, InstrumentFilesRoundTrip)
{
    QLRompler r;
    QLSampleZone* a = zone(r, 36, 47, 0, 100);
    a->rootKey = 40;
    a->userValue = -7;
    a->tune = 0.5f;
    // The two channels hold opposite signs, so swapped or merged channels would show up after
    // loading.
    std::vector<short> l = {1, 2, 3, 4, 5}, rr = {-1, -2, -3, -4, -5};
    a->sample.load(l.data(), rr.data(), 5, 22050.0f);
    a->sample.sampleName = "low";
    a->sample.loopStart = 1;
    a->sample.loopEnd = 3;
    a->sample.loopOn = 1;
    zone(r, 48, 60);  // no sample
    r.headerFlag = 1;
    const std::string path = dir.file("Grand.qlr");
    r.saveQLRom(path.c_str());
    EXPECT_EQ(a->sample.storeSamples, 0) << "the store flags go back to 0";
    const Bytes bytes = testsupport::readFile(path);
    ASSERT_FALSE(bytes.empty());
    // The file opens with its own length in 32-bit words, low byte first. Two bytes are enough to
    // check it here because the file is small.
    EXPECT_EQ((size_t)(bytes[0] | bytes[1] << 8) * 4u, bytes.size());

    QLRompler back;
    back.loadQLRom(path.c_str());
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(back.zones.size(), 2u);
    // The name comes from the file name without its folder and extension. The sample's old path is
    // not carried over either: it reads "empty" after loading.
    EXPECT_EQ(back.presetName, "Grand");
    EXPECT_EQ(back.headerFlag, 1);
    const QLSampleZone* z = back.zones[0];
    EXPECT_EQ(z->lowKey, 36);
    EXPECT_EQ(z->highVelocity, 100);
    EXPECT_EQ(z->rootKey, 40);
    EXPECT_EQ(z->userValue, -7);
    EXPECT_EQ(z->tune, 0.5f);
    EXPECT_EQ(z->sample.frames, 5);
    EXPECT_EQ(z->sample.sampleRate, 22050.0f);
    EXPECT_EQ(std::vector<short>(z->sample.right, z->sample.right + 5), rr);
    EXPECT_EQ(z->sample.sampleName, "low");
    EXPECT_EQ(z->sample.filePath, "empty");
    EXPECT_EQ(z->sample.loopOn, 1);
    EXPECT_EQ(back.zones[1]->sample.frames, 0);

    // Refusals keep the zones: a state file, a WAV file, no file, a cut file.
    const std::string other = dir.file("other.qlr");
    // A good file with a single byte changed in its fifth word, so the refusal rests on that word
    // and not on damaged data.
    Bytes stateFile = bytes;
    stateFile[16] = 0xDA;
    testsupport::writeFile(other, stateFile);
    back.loadQLRom(other.c_str());
    EXPECT_EQ(messages(), (std::vector<std::string>{"loading ROM file from " + other + " failed"}));
    testsupport::writeFile(other, wav16({1, 2}, 44100));
    back.loadQLRom(other.c_str());
    // A foreign format gives two boxes, the reason and then the general failure. The altered file
    // above gives only the second.
    EXPECT_EQ(messages(), (std::vector<std::string>{"\t This is no valid VYR2 format!", "loading ROM file from " + other + " failed"}));
    back.loadQLRom(dir.file("missing.qlr").c_str());
    back.loadQLRom("x");
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_EQ(back.zones.size(), 2u);
    // A file cut anywhere, or with an absurd zone count, loads what is whole and no more.
    for (size_t cut : {bytes.size() - 4, bytes.size() / 2, (size_t)24}) {
        testsupport::writeFile(other, Bytes(bytes.begin(), bytes.begin() + cut));
        QLRompler part;
        part.loadQLRom(other.c_str());
        EXPECT_LE(part.zones.size(), 1u) << cut;
        messages();
    }
    Bytes huge = bytes;
    // Bytes 20 to 23 hold the zone count, low byte first, now 0x7FFFFFFF. Reading must stop when
    // the data runs out, after the two real zones, and not trust the count.
    huge[20] = huge[21] = huge[22] = 0xFF;
    huge[23] = 0x7F;
    testsupport::writeFile(other, huge);
    QLRompler many;
    many.loadQLRom(other.c_str());
    EXPECT_EQ(many.zones.size(), 2u);

    // A chunk read with skip consumes the records and keeps the zones.
    QLChunk c;
    // The first write runs before there is a buffer and only finds the size needed; allocate()
    // then makes room. The position must go back to 0 before the second write, which stores the
    // data.
    r.write(c);
    c.allocate();
    c.position = 0;
    r.write(c);
    const uint32_t words = c.position;
    c.position = 0;
    c.tempo = 1.0f;
    QLRompler keep;
    zone(keep, 1, 1);
    // Skipping must end at exactly the position where writing ended, or whatever follows in the
    // same chunk would be read from the wrong place. The header flag is still taken over; only the
    // zones are passed by.
    EXPECT_EQ(keep.read(c, true), 1);
    EXPECT_EQ(c.position, words);
    EXPECT_EQ(keep.zones.size(), 1u);
    EXPECT_EQ(keep.headerFlag, 1);
}

TEST_F(RomplerTest, ZonesFromFileNamesReloadAndExtractInsideTheFolder)
{
    const std::string folder = dir.file("kit") + "/";
    testsupport::makeDirs(folder);
    // Octave n starts at 12 x (n + 1): c3 is 48, c#3 is 49, c-1 is 0 and h1 is 24 + 11 = 35. The
    // letter h is the note below c, while b adds nothing, so b2 is 36. h9 gives 131, which is not
    // clipped to the keyboard. Names without a proper note still get a key: Snare 9, padc3 50, and
    // Piano.c3 9 instead of 48.
    const struct {
        const char* file;
        int key;
    } names[] = {{"Piano_c3.wav", 48}, {"Piano_c#3.WAV", 49}, {"Bass_h1.Wav", 35}, {"Lead_c-1.wav", 0},
                 {"Pad_a-1.wav", 9},   {"Piano_C3.wav", 48},  {"x_b2.wav", 36},     {"padc3.wav", 50},
                 {"Snare.wav", 9},     {"Kick.wav", 0},       {"Str_h9.wav", 131},  {"Piano.c3.wav", 9}};
    for (const auto& n : names)
        testsupport::writeFile(folder + n.file, wav16({100, 200, 300}, 44100, 1));
    // Neither of these two files may yield a zone, so the count stays at the twelve names in the
    // table.
    testsupport::writeFile(folder + "notes.txt", "x");
    testsupport::writeFile(folder + "mixed.waV", "x");
    QLRompler r;
    r.importByRootkeyName(folder.c_str());
    ASSERT_EQ(r.zones.size(), 12u);
    for (const QLSampleZone* z : r.zones) {
        // Zones are matched by file name, not by index, so the test does not depend on the order
        // in which the folder is listed.
        const std::string file = getFileNameWithExtension(z->sample.filePath);
        for (const auto& n : names)
            if (file == n.file) {
                EXPECT_EQ(z->rootKey, n.key) << file;
                EXPECT_EQ(z->lowKey, n.key);
            }
        EXPECT_EQ(z->sample.frames, 3) << file;
    }

    // Extract into another folder, then reload from it; a name that tries to leave
    // the folder stays inside it.
    const std::string out = dir.file("out");
    testsupport::makeDirs(out);
    r.zones[0]->sample.sampleName = "../../outside";
    r.extractFiles(out.c_str());
    EXPECT_TRUE(testsupport::readFile(dir.file("outside.wav")).empty());
    EXPECT_FALSE(testsupport::readFile(out + "/outside.wav").empty());
    std::string failures;
    // An empty result means each zone found its extracted file, including the one whose name
    // contains "../": reloading settles on the same file inside the folder that extracting wrote.
    r.reaload(out.c_str(), failures);
    EXPECT_EQ(failures, "");
    r.zones[1]->sample.sampleName = "gone";
    r.reaload(out.c_str(), failures);
    // A zone whose file is missing adds one line with the full path to the caller's string; the
    // other zones add nothing.
    EXPECT_EQ(failures, out + "/gone.WAV\n");
}

TEST_F(RomplerTest, TheLibrarySharesInstruments)
{
    const std::string lib = dir.file("lib");
    testsupport::makeDirs(lib + "/Pads/deeper");
    QLRompler a;
    zone(a, 1, 2);
    // The same instrument is saved with one zone as "a" and, after another zone is added, with two
    // as "b" and "c". The zone counts below thus tell which file was loaded.
    a.saveQLRom((lib + "/a.qlr").c_str());
    zone(a, 3, 4);
    a.saveQLRom((lib + "/Pads/b.qlr").c_str());
    a.saveQLRom((lib + "/Pads/deeper/c.qlr").c_str());
    testsupport::writeFile(lib + "/Pads/tone.wav", "x");
    // The library is given the name of a registry key, not a path, so the folder must be stored
    // under that key before the scan.
    setkeyvalue("romplerlibrary", lib.c_str());
    QLRomplerLibrary library("romplerlibrary");
    library.scanLibrary(false);
    // The scan covers the top folder and one level below, so "c" is not found, and tone.wav is not
    // an instrument. Entries in the top folder have the path "none".
    ASSERT_EQ(library.entries.size(), 2u);
    ASSERT_NE(library.findRomplByName("a"), nullptr);
    EXPECT_EQ(library.findRomplByName("a")->path, "none");
    EXPECT_EQ(library.findRomplByName("b")->path, "Pads");
    EXPECT_EQ(library.findRomplByName("c"), nullptr);

    // The first argument is the instrument being given up, null when there is none. Both calls
    // return the same object and the count rises to 2, so a change made through b1 is also seen
    // through b2.
    QLRompler* b1 = library.exchange(nullptr, "b", false);
    QLRompler* b2 = library.exchange(nullptr, "b", false);
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(b1->zones.size(), 2u);
    EXPECT_EQ(library.findRomplByName("b")->refCount, 2);
    EXPECT_EQ(library.exchange(b1, "b", true), b1) << "its own entry: nothing changes";
    // Swapping b2 for "a" drops one of the two references to "b"; b1 still holds the other, so the
    // instrument stays loaded.
    QLRompler* a1 = library.exchange(b2, "a", true);
    EXPECT_EQ(a1->zones.size(), 1u);
    EXPECT_EQ(library.findRomplByName("b")->refCount, 1);
    // Unknown names: the current one is given up when an entry holds it, else returned.
    QLRompler stranger;
    EXPECT_EQ(library.exchange(&stranger, "nobody", true), &stranger);
    EXPECT_EQ(library.exchange(nullptr, "nobody", true), nullptr);
    // A forced rescan keeps the entries in use after the fresh ones.
    library.scanLibrary(true);
    // Two fresh entries plus the old "a" and "b", still held by a1 and b1. A search by name meets
    // the fresh ones first, so asking for "b" now loads a separate instrument.
    ASSERT_EQ(library.entries.size(), 4u);
    EXPECT_EQ(library.entries[2].instrument != nullptr, true);
    QLRompler* fresh = library.exchange(nullptr, "b", false);
    EXPECT_NE(fresh, b1);
    // Releasing: the last user's instrument goes to garbage, or at once.
    EXPECT_EQ(library.exchange(fresh, "nobody", false), nullptr);
    EXPECT_EQ(library.garbage.size(), 1u);
    library.cleanup();
    EXPECT_TRUE(library.garbage.empty());
    // These give back the references still held on the older entries. Once they are gone no entry
    // may point to an instrument, and a null release is ignored.
    library.removeRef(b1);
    library.removeRef(a1);
    library.removeRef(nullptr);
    for (const auto& e : library.entries)
        EXPECT_EQ(e.instrument, nullptr);
    // A null search is not rejected: it matches the first entry with nothing loaded. Code that
    // passes null must not take a result as proof that an instrument exists.
    EXPECT_EQ(library.findRomplByInstance(nullptr), &library.entries[0]);
    EXPECT_TRUE(messages().empty());
}
