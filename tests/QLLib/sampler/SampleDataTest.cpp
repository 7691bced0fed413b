// QLSampleData: loading WAV files as 16-bit samples, the sample-data record (round
// trips, older records, passing over, damaged records), the zero-crossing and loop
// operations, levels and edits, and saving (rate and both channels kept, judged by sox;
// the name never leaves the folder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/sampler/QLSampleData.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/sampler/SamplerTestSupport.h"

using namespace samplertest;

namespace {

std::vector<short> channel(const short* p, int n) { return std::vector<short>(p, p + n); }

void setSamples(QLSampleData& d, std::vector<short> l, std::vector<short> r = {})
{
    d.load(l.data(), r.empty() ? nullptr : r.data(), (int)l.size(), 44100.0f);
}

// Writes d with a counting and a writing pass; the words.
std::vector<uint32_t> record(QLSampleData& d)
{
    QLChunk c;
    d.write(c);
    c.allocate();
    c.position = 0;
    d.write(c);
    return std::vector<uint32_t>(c.data, c.data + c.position);
}

void attach(QLChunk& c, const std::vector<uint32_t>& words)
{
    uint32_t* w = new uint32_t[words.size() + 1];
    std::copy(words.begin(), words.end(), w);
    c.attach(w, (uint32_t)words.size());
}

}  // namespace

TEST(SampleData, LoadsWavFilesAsSixteenBitSamples)
{
    testsupport::TempDir dir;
    const std::string mono = dir.file("Mono.Take.wav"), stereo = dir.file("st.wav");
    testsupport::writeFile(mono, wav16({3 * 2, -2 * 2, 5 * 2, -32768}, 22050, 1));
    testsupport::writeFile(stereo, wav16({100, -1, -100, 2, 200, 3}, 48000));
    QLSampleData d;
    d.loopStart = 77;
    ASSERT_EQ(d.load(charsOf(mono).data(), nullptr, nullptr), 1);
    EXPECT_EQ(d.frames, 4);
    EXPECT_EQ(d.right, nullptr);
    // trunc(s x 32767 / 32768), the guard a copy of the first sample
    EXPECT_EQ(channel(d.left, 5), (std::vector<short>{5, -3, 9, -32767, 5}));
    EXPECT_EQ(d.sampleRate, 22050.0f);
    EXPECT_EQ(d.loopEnd, 4);
    EXPECT_EQ(d.loopStart, 77);
    EXPECT_EQ(d.firstZeroCrossing, 2);
    EXPECT_EQ(d.sampleName, "Mono.Take");
    EXPECT_EQ(d.filePath, mono);
    EXPECT_EQ(d.newData, 1);
    ASSERT_EQ(d.load(charsOf(stereo).data(), nullptr, nullptr), 1);
    ASSERT_NE(d.right, nullptr);
    EXPECT_EQ(channel(d.right, 4), (std::vector<short>{0, 1, 2, 0}));
    d.newData = 0;
    EXPECT_EQ(d.load(charsOf(dir.file("none.wav")).data(), nullptr, nullptr), 0);
    EXPECT_EQ(d.frames, 3);
    EXPECT_EQ(d.newData, 0);
    EXPECT_EQ(d.sampleName, "st");
    // No rising crossing: the field keeps its value.
    setSamples(d, {0, 5, -1, 0, 5});
    EXPECT_EQ(d.firstZeroCrossing, 2) << "kept from the stereo file (-100 then 200)";
}

TEST(SampleData, RecordsRoundTripAndPassOver)
{
    QLSampleData a;
    setSamples(a, {1, -2, 3, -4, 5}, {10, 20, 30, 40, 50});
    a.sampleRate = 32000.0f;
    a.sampleName = "kick";
    a.loopStart = 1;
    a.loopEnd = 4;
    a.loopOn = 1;
    a.storeSamples = 1;
    a.firstZeroCrossing = 3;
    const std::vector<uint32_t> words = record(a);
    // tag, version, frames, store, loop, rate, channels, then sample 2k in the upper half
    ASSERT_GE(words.size(), 12u);
    EXPECT_EQ(words[0], 0xE6D0324Au);
    EXPECT_EQ(words[9], (uint32_t)(1u << 16 | (uint16_t)-2));
    EXPECT_EQ(words[11], (uint32_t)(5u << 16 | 1u)) << "the last half carries the guard sample";
    // Two records back to back: the first passed over, the second read.
    std::vector<uint32_t> both = words;
    QLSampleData b;
    setSamples(b, {7, 7});
    b.sampleName = "second";
    const std::vector<uint32_t> second = record(b);
    both.insert(both.end(), second.begin(), second.end());
    QLChunk c;
    attach(c, both);
    QLSampleData r;
    EXPECT_EQ(r.read(c, true), 1);
    EXPECT_EQ(c.position, words.size());
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(r.sampleName, "empty");
    c.position = 0;
    ASSERT_EQ(r.read(c, false), 1);
    EXPECT_EQ(channel(r.left, 5), channel(a.left, 5));
    EXPECT_EQ(channel(r.right, 5), channel(a.right, 5));
    // Four wrap samples from the loop start, the loop being on.
    EXPECT_EQ(channel(r.left + 5, 4), (std::vector<short>{-2, 3, -4, 5}));
    EXPECT_EQ(r.sampleRate, 32000.0f);
    EXPECT_EQ(r.sampleName, "kick");
    EXPECT_EQ(r.loopStart, 1);
    EXPECT_EQ(r.loopEnd, 4);
    EXPECT_EQ(r.loopOn, 1);
    EXPECT_EQ(r.firstZeroCrossing, 0) << "not restored";
    // The empty record: 28 bytes, and a sample of 0 frames on reading.
    a.writeEmptyRecord = 1;
    EXPECT_EQ(record(a), (std::vector<uint32_t>{0xE6D0324Au, 1, 0, 0, 0, 0, 0}));
    // An older record: the frame count first, no version and no rate word.
    QLChunk old;
    attach(old, {3, 1, 0, 3, 0, 1, (uint32_t)(9u << 16 | 8u), (uint32_t)(7u << 16), 0});
    QLSampleData o;
    ASSERT_EQ(o.read(old, false), 1);
    EXPECT_EQ(channel(o.left, 3), (std::vector<short>{9, 8, 7}));
    EXPECT_EQ(o.sampleRate, 44100.0f);
    EXPECT_EQ(o.sampleName, "");
    EXPECT_EQ(old.position, 9u);
}

TEST(SampleData, PathRecordsLoadOrKeepTheirPath)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("loop.wav");
    testsupport::writeFile(file, wav16({1, 2, 3, 4, 5, 6}, 44100, 1));
    QLSampleData a;
    ASSERT_EQ(a.load(charsOf(file).data(), nullptr, nullptr), 1);
    a.loopStart = 2;
    const std::vector<uint32_t> words = record(a);
    QLChunk c;
    attach(c, words);
    QLSampleData r;
    ASSERT_EQ(r.read(c, false), 1);
    EXPECT_EQ(r.frames, 6);
    EXPECT_EQ(r.loopStart, 2);
    EXPECT_EQ(r.loopEnd, 6);
    EXPECT_EQ(r.filePath, file);

    for (const char* path : {"empty", "/no/such/file.wav"}) {
        QLChunk p;
        p.countOnly = 1;
        p.addString(path);
        const uint32_t stringWords = p.position;
        std::vector<uint32_t> w = {0xE6D0324Au, 1, 6, 0, 0, 6, 0};
        p.allocate();
        p.position = 0;
        p.addString(path);
        w.insert(w.end(), p.data, p.data + stringWords);
        QLChunk q;
        attach(q, w);
        QLSampleData s;
        const bool missing = path[0] == '/';
        EXPECT_EQ(s.read(q, false), missing ? 0 : 1) << path;
        EXPECT_EQ(s.frames, 0);
        EXPECT_EQ(s.filePath, missing ? path : "empty");
        EXPECT_EQ(q.position, w.size());
    }
}

TEST(SampleData, DamagedRecordsReadNothingOutside)
{
    const std::vector<std::vector<uint32_t>> cases = {
        {0xE6D0324Au, 1, 0x7FFFFFFF, 1, 0, 0, 0, 0x472C4400u, 2, 1, 2},  // more samples than words
        {0xE6D0324Au, 1, 0xFFFFFFF0u, 1, 0, 0, 0},                      // negative frames
        {0xE6D0324Au, 1, 4, 1, 0, 0, 1, 0x472C4400u, 5, 1, 2, 3, 4},    // five channels, words for one
        {0xE6D0324Au, 1, 2, 1, 0x7FFFFFF0, 0, 1, 0x472C4400u, 1, 1, 40, 1, 2},  // loop start far out, name cut
        {0xE6D0324Au, 1, 4, 0, 0, 0, 0, 100, 1},                         // path longer than the words
        {0xE6D0324Au, 1},                                                // ends in the header
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        for (bool skip : {false, true}) {
            QLChunk c;
            attach(c, cases[i]);
            QLSampleData d;
            const int result = d.read(c, skip);
            EXPECT_EQ(result, 0) << "case " << i;
            EXPECT_EQ(c.failed, 1) << "case " << i;
            if (!skip) {
                // A damaged record, the name included, leaves the object empty.
                EXPECT_EQ(d.left, nullptr) << "case " << i;
                EXPECT_EQ(d.frames, 0) << "case " << i;
                EXPECT_EQ(d.sampleName, "empty") << "case " << i;
            }
        }
    }
}

TEST(SampleData, ZeroCrossingsMoveLoopPoints)
{
    QLSampleData d;
    //                0   1   2  3   4   5  6  7   8
    setSamples(d, {-1, 2, -3, -4, 5, -6, 0, 7, -8});
    const struct {
        const char* op;
        int start, end;  // before
        bool isStart;
        int position;
        int wantStart, wantEnd;
    } cases[] = {
        {"next", 0, 8, false, 0, 0, 1},    // the crossing 0..1 is found from 0
        {"next", 0, 8, true, 1, 4, 8},
        {"next", 0, 4, true, 1, 0, 4},     // the next crossing lies at the loop end
        {"next", 0, 8, true, -1, 1, 8},    // -1: from the point's own value
        {"next", 0, 8, true, 4, 0, 8},     // 5 -> 6: 0 is no crossing; none after
        {"prev", 0, 8, false, 8, 0, 3},    // from 8 down: 3 < 0 < 4
        {"prev", 0, 8, true, 4, 3, 8},
        {"prev", 0, 8, true, 1, 0, 8},     // 0..1 is never found going back
        {"prev", 0, 2, false, 30, 0, 3},   // a position past the end counts from the last frame
        {"loop", 0, 8, true, -1, 1, 8},
    };
    for (const auto& c : cases) {
        d.loopStart = c.start;
        d.loopEnd = c.end;
        if (std::string(c.op) == "next")
            d.nextZero(c.isStart, c.position);
        else if (std::string(c.op) == "prev")
            d.prevZero(c.isStart, c.position);
        else
            d.setLoop(-1, -1);
        EXPECT_EQ(d.loopStart, c.wantStart) << c.op << " " << c.position;
        EXPECT_EQ(d.loopEnd, c.wantEnd) << c.op << " " << c.position;
    }
}

TEST(SampleData, LevelsAndEdits)
{
    macos::setPrintNotices(false);
    macos::clearShownBoxes();
    QLSampleData d;
    setSamples(d, {-3, 3, 100, -200}, {4, -4, 0, 0});
    d.mult(0.5f);
    EXPECT_EQ(channel(d.left, 5), (std::vector<short>{-1, 1, 50, -100, -1})) << "the guard sample too";
    EXPECT_EQ(d.getMax(), 100.0f);
    d.normalize(1.0f);
    EXPECT_EQ(d.left[3], -32439);
    EXPECT_EQ(d.left[4], -1) << "normalize leaves the guard";
    QLSampleData silent;
    setSamples(silent, {0, 0, 0});
    silent.normalize(1.0f);
    EXPECT_EQ(channel(silent.left, 3), (std::vector<short>{0, 0, 0}));

    // Cross-fade of the two samples before the loop end into those before the start.
    QLSampleData x;
    setSamples(x, {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000});
    x.loopStart = 2;
    x.loopEnd = 6;
    x.xfade(2, 0);
    EXPECT_EQ(channel(x.left, 8), (std::vector<short>{1000, 2000, 3000, 4000, 5000, 4000, 7000, 8000}));
    EXPECT_TRUE(macos::shownBoxes().empty());
    x.xfade(3, 0);  // longer than the loop start
    ASSERT_EQ(macos::shownBoxes().size(), 1u);
    EXPECT_NE(macos::shownBoxes()[0].message.find("xfade problem: loops: 2, loope :6 xfadesize 3"), std::string::npos);

    // Cuts keep name and loop points; cuts outside the sample change nothing.
    x.sampleName = "name";
    x.loopEnd = 7;
    x.cutStart(3);
    EXPECT_EQ(x.frames, 5);
    EXPECT_EQ(channel(x.left, 6), (std::vector<short>{4000, 5000, 4000, 7000, 8000, 4000}));
    EXPECT_EQ(x.sampleName, "name");
    EXPECT_EQ(x.loopStart, 2);
    x.cutEnd(1);
    EXPECT_EQ(x.frames, 4);
    EXPECT_EQ(x.loopEnd, 4);
    for (int n : {-1, 0, 4, 100}) {
        x.cutStart(n);
        x.cutEnd(n);
    }
    EXPECT_EQ(x.frames, 4);
    macos::setPrintNotices(true);
}

TEST(SampleData, SavesRateAndBothChannelsInsideTheFolder)
{
    ASSERT_TRUE(haveSox());
    testsupport::TempDir dir;
    testsupport::makeDirs(dir.file("out"));
    QLSampleData d;
    setSamples(d, {16384, -32768, 1}, {-16384, 32767, 0});
    d.sampleRate = 22050.0f;
    d.sampleName = "../../escaped";
    EXPECT_EQ(d.save(dir.file("out").c_str()), 0);
    const std::string path = dir.file("out/escaped.wav");
    ASSERT_FALSE(testsupport::readFile(path).empty()) << "the name's folder part is dropped";
    EXPECT_EQ(soxInfo("-r", path), "22050");
    EXPECT_EQ(soxDecode(path, dir.file("raw")),
              (std::vector<double>{16383 / 32768.0, -16383 / 32768.0, -32767 / 32768.0, 32766 / 32768.0,
                                   0.0, 0.0}));
    d.sampleName = "..";
    d.save(dir.file("out").c_str());
    EXPECT_TRUE(testsupport::readFile(dir.file(".wav")).empty());
    EXPECT_TRUE(testsupport::readFile(dir.file("out/...wav")).empty());
}
