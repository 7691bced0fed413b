// The grain sampler: loading (readers by ending, the minimum length, rates the analysis
// cannot use), the scheduler (turns, busy slots, the countdown carrying its overshoot),
// the rendered grain against a direct computation, pitch correction, the 'smpp' chunk
// with its moved-file search, and loads against a running audio thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/sampler/QLAudioFileAIFF.h"
#include "QLLib/sampler/QLSamplerPlus.h"
#include "QLLib/sampler/QLSamplerPlusData.h"
#include "tests/QLLib/sampler/SamplerTestSupport.h"

using namespace samplertest;

namespace {

class GrainSampler : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        info.controlPeriodInt = 64;
        data.init(2);
        voice.init(0, &info, &data);
        x = tone(5000, 150.0, 44100.0, 0.5);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += 0.001f * (float)(i % 7);
        writeToneWav(file = dir.file("tone.wav"), x, 44100);
    }
    int load(const std::string& path, bool int16 = false) { return data.loadFile(charsOf(path).data(), int16); }

    testsupport::TempDir dir;
    QLSystemInfo info{64, nullptr, nullptr};
    QLSamplerPlusData data;
    QLSamplerPlus voice;
    std::vector<float> x;
    std::string file;
};

int activeGrains(const QLSamplerPlusData& d, int voiceIndex)
{
    int n = 0;
    for (int s = 16 * voiceIndex; s < 16 * voiceIndex + 16; ++s)
        n += d.grainSlots[s].active;
    return n;
}

}  // namespace

TEST_F(GrainSampler, LoadsChooseReadersAndRefuseWhatCannotPlay)
{
    ASSERT_EQ(load(file), 1);
    EXPECT_EQ(data.ready.load(), 1);
    EXPECT_EQ(data.numFrames, 5000u);
    EXPECT_EQ(data.rangeLength, 5000);
    EXPECT_EQ(data.name, "tone");
    EXPECT_EQ(data.folder, getFolderName(file));
    // An AIFF file by its ending in either case.
    const std::string aiff = dir.file("T.AIFF");
    {
        QLAudioFileAIFF w;
        ASSERT_EQ(w.writeFile(aiff.c_str(), 5000, 48000, 0), 1);
        float* ch[2] = {x.data(), x.data()};
        ASSERT_EQ(w.setData(ch, 5000, true), 1);
    }
    ASSERT_EQ(load(aiff, true), 1);
    EXPECT_EQ(data.sampleRate, 48000);
    EXPECT_EQ(data.bufferL16[100], (short)(int)(data.bufferL[100] * 32767.0f));
    for (const char* bad : {"x.aifc", "x.mp3", "x"}) {
        testsupport::writeFile(dir.file(bad), testsupport::readFile(file));
        EXPECT_EQ(load(dir.file(bad)), 0) << bad;
        EXPECT_EQ(data.ready.load(), 0);
        EXPECT_EQ(data.numFrames, 0u);
        EXPECT_EQ(data.bufferL, nullptr);
    }
    EXPECT_EQ(data.loadFile(nullptr, false), 0);
    // 3648 frames at 44100 Hz are too short, 3649 are not.
    for (int frames : {3648, 3649}) {
        writeToneWav(dir.file("short.wav"), std::vector<float>(x.begin(), x.begin() + frames), 44100);
        EXPECT_EQ(load(dir.file("short.wav")), frames == 3649 ? 1 : 0);
    }
    // Rates the analysis cannot use: below 146 Hz, and 2^32 - 1.
    for (uint32_t rate : {0u, 3u, 100u, 0xFFFFFFFFu}) {
        std::vector<int16_t> s(2 * 5000, 100);
        testsupport::writeFile(dir.file("rate.wav"), wav16(s, rate));
        EXPECT_EQ(load(dir.file("rate.wav")), 0) << rate;
    }
    // Analysis mode 4: every frame its own mark.
    data.analysisMode = 4;
    ASSERT_EQ(load(file), 1);
    EXPECT_EQ(data.periodMarks[4321], 4321);
    float one[4] = {1.0f, -1.0f, -1.5f, 0.99999f}, two[4] = {2.0f, 0.5f, -0.5f, 0.0f};
    short a[4], b[4];
    float* src[2] = {one, two};
    short* dst[2] = {a, b};
    QLSamplerPlusData::Float32_To_Int16(dst, src, 4);
    EXPECT_EQ(std::vector<short>(a, a + 4), (std::vector<short>{32767, -32767, -32768, 32766}));
    EXPECT_EQ(std::vector<short>(b, b + 4), (std::vector<short>{32767, 16383, -16383, 0}));
}

TEST_F(GrainSampler, SchedulingAndTheRenderedGrain)
{
    std::vector<float> l(64, 3.0f), r(64, 3.0f);
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(l, std::vector<float>(64, 3.0f)) << "nothing is written before a load";
    EXPECT_EQ(data.inUse.load(), 0);

    data.analysisMode = 4;
    ASSERT_EQ(load(file), 1);
    // 33 turns for a first block of 64 at distance 1: 16 starts, 17 busy slots.
    voice.setGrainDistance(0.0f);
    EXPECT_EQ(voice.grainDistance, 1.0f);
    voice.setGrainSize(1000);
    voice.setPitch(1.0);
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(activeGrains(data, 0), 16);
    EXPECT_EQ(data.grainCountdown[0], 2);
    EXPECT_EQ(activeGrains(data, 1), 0) << "the other voice's slots";

    // One grain from frame 1000, against the formula.
    ASSERT_EQ(load(file), 1);
    voice.setNumGrains(1);
    voice.setGrainSize(100);
    voice.setGrainDistance(10000.0f);
    voice.playPosition = 1000;
    voice.setPitch(0.75);
    std::vector<float> out(64 * 3);
    for (int b = 0; b < 3; ++b)
        voice.process(out.data() + 64 * b, r.data(), 64);
    const float* table = sinewindow;
    int bad = 0;
    double offset = 0.0;
    for (int n = 0; n < 192; ++n) {
        float want = 0.0f;
        if (offset < 100.0) {
            const double pos = 1000.0 + offset;
            const int k = (int)pos;
            const float s = data.bufferL[k] + (float)((double)(data.bufferL[k + 1] - data.bufferL[k]) * (pos - k));
            const double u = offset * (double)(1.0f / 100.0f) * 255.0;
            const int j = (int)u;
            const float w = (float)((double)table[j] + (double)(table[j + 1] - table[j]) * (u - j));
            offset += 0.75;
            want = offset >= 100.0 ? 0.0f : s * w;
        }
        bad += out[(size_t)n] == want ? 0 : 1;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(out[0], 0.0f) << "the window starts at 0";

    // Zero grains: the sample's value at the play position; beyond the end nothing.
    voice.setNumGrains(0);
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(l, std::vector<float>(64, data.bufferL[1000]));
    voice.playPosition = 6000;
    std::fill(l.begin(), l.end(), 5.0f);
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(l, std::vector<float>(64, 5.0f));
    // A grain as long as the sample never starts: silence.
    voice.setNumGrains(16);
    voice.playPosition = 0;
    voice.setGrainSize(5000);
    ASSERT_EQ(load(file), 1);
    voice.process(l.data(), r.data(), 64);
    EXPECT_EQ(l, std::vector<float>(64, 0.0f));
}

TEST_F(GrainSampler, CountdownCarriesItsOvershootAndPitchFollowsTheRate)
{
    data.analysisMode = 4;
    ASSERT_EQ(load(file), 1);
    voice.setGrainSize(10);
    voice.setGrainDistance(99.0f);
    std::vector<float> l(64), r(64);
    int turns = 0, last = voice.nextSlot;
    for (int b = 0; b < 100; ++b) {
        voice.process(l.data(), r.data(), 64);
        turns += (voice.nextSlot - last + 16) % 16;
        last = voice.nextSlot;
    }
    // Starts fall due every 100 samples, at 0, 100, .., 6400; each is taken by the block
    // whose end reaches it (the last by the block ending at 6400).
    EXPECT_EQ(turns, 65);

    voice.setPitch(0.0);
    EXPECT_EQ(voice.pitch, (double)0.1f);
    std::vector<int16_t> s(2 * 5000, 100);
    testsupport::writeFile(dir.file("half.wav"), wav16(s, 22050));
    ASSERT_EQ(load(dir.file("half.wav")), 1);
    voice.setPitch(1.0);
    EXPECT_EQ(voice.pitch, 0.5);
}

TEST_F(GrainSampler, ChunkStoresARelativePathAndFindsMovedFiles)
{
    const std::string content = dir.file("content");
    testsupport::makeDirs(content + "/Samples/loops");
    testsupport::makeDirs(content + "/Samples/drums/deep");
    setkeyvalue("contentpath", content.c_str());
    const std::string original = content + "/Samples/loops/a.wav";
    writeToneWav(original, x, 44100);
    ASSERT_EQ(load(original), 1);
    QLChunk c;
    data.write(c);
    c.allocate();
    c.position = 0;
    data.write(c);
    EXPECT_EQ(data.path, "loops/a.wav");
    // Stored as tag, version 2 and the relative path.
    EXPECT_EQ(c.data[0], 0x736D7070u);
    EXPECT_EQ(c.data[1], 2u);
    c.position = 0;
    QLSamplerPlusData back;
    back.init(1);
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(back.path, original);
    // Moved below another folder: found by name.
    ASSERT_EQ(std::rename(original.c_str(), (content + "/Samples/drums/deep/a.wav").c_str()), 0);
    c.position = 0;
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(back.path, content + "/Samples/drums/deep/a.wav");
    // A linked folder is not entered.
    ASSERT_EQ(std::rename((content + "/Samples/drums").c_str(), dir.file("away").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("away").c_str(), (content + "/Samples/link").c_str()), 0);
    c.position = 0;
    EXPECT_EQ(back.read(c, false), 0);
    // Too deep for the search.
    std::string deep = content + "/Samples";
    for (int i = 0; i < 20; ++i)
        deep += "/d";
    testsupport::makeDirs(deep);
    writeToneWav(deep + "/a.wav", x, 44100);
    c.position = 0;
    EXPECT_EQ(back.read(c, false), 0);
    // Other tags and versions, and the empty path.
    QLChunk other;
    other.attach(new uint32_t[3]{0x7364636Du, 1, 0}, 3);
    EXPECT_EQ(back.read(other, false), 3);
    QLChunk newer;
    newer.attach(new uint32_t[3]{0x736D7070u, 3, 0}, 3);
    EXPECT_EQ(back.read(newer, false), 2);
    QLSamplerPlusData none;
    QLChunk e;
    none.write(e);
    e.allocate();
    e.position = 0;
    none.write(e);
    e.position = 0;
    ASSERT_EQ(load(deep + "/a.wav"), 1);
    EXPECT_EQ(data.read(e, false), 1);
    EXPECT_EQ(data.ready.load(), 1) << "\"empty\" keeps the loaded sample";
}

// Files told apart by sign are loaded in turn while the audio thread plays: every load
// succeeds, every block played after a load returned comes wholly from the new file,
// and no block ever reads two files at once.
TEST_F(GrainSampler, LoadsWhileTheAudioThreadPlays)
{
    const std::string files[2] = {dir.file("up.wav"), dir.file("down.wav")};
    writeToneWav(files[0], signedTone(5000, 1.0f), 44100);
    writeToneWav(files[1], signedTone(6500, -1.0f), 44100);  // another length: other blocks
    data.analysisMode = 4;
    ASSERT_EQ(load(files[0]), 1);
    voice.setPitch(1.3);
    HeardBlocks heard;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> l(64), r(64);
        while (!stop.load()) {
            voice.playPosition = (voice.playPosition + 97) % 4000;
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            voice.process(l.data(), r.data(), 64);
            heard.record(l.data(), r.data(), 64);
            // A callback's idle time: the loader's bounded wait finds the audio side out.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    std::vector<int> starts, ends;
    for (int i = 0; i < 30; ++i) {
        if (i > 0)
            ends.push_back(heard.finished());
        EXPECT_EQ(load(files[i % 2]), 1) << i;
        starts.push_back(heard.markAndWaitForSound());
    }
    stop.store(true);
    audio.join();
    ends.push_back(heard.blocks());
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(heard.heard(starts[(size_t)i], ends[(size_t)i], i % 2 ? -1 : 1)) << "load " << i;
    EXPECT_EQ(heard.mixed(), 0);
    EXPECT_EQ(data.inUse.load(), 0);
}

// A load started from inside the voice's audio block (a hook runs it on the audio
// thread, after the block has claimed the data) gives up after its bounded wait and
// changes nothing: the data stays ready, and the voice reads the one file it started
// on, sample for sample as a voice that nobody disturbed.
TEST_F(GrainSampler, ALoadInsideTheAudioBlockLeavesTheSamplePlaying)
{
    const std::string up = dir.file("up.wav"), down = dir.file("down.wav");
    writeToneWav(up, signedTone(5000, 1.0f), 44100);
    writeToneWav(down, signedTone(6500, -1.0f), 44100);
    QLSamplerPlusData quietData;
    QLSamplerPlus quiet;
    quietData.init(2);
    quiet.init(0, &info, &quietData);
    for (QLSamplerPlusData* d : {&data, &quietData}) {
        d->analysisMode = 4;
        ASSERT_EQ(d->loadFile(charsOf(up).data(), false), 1);
    }
    struct Hook {
        QLSamplerPlusData* data;
        std::string path;
        int calls = 0;
        int result = -1;
    } hook{&data, down};
    voice.blockHookUser = &hook;
    voice.blockHook = [](void* user) {
        Hook& h = *static_cast<Hook*>(user);
        if (h.calls++ == 2)
            h.result = h.data->loadFile(charsOf(h.path).data(), false);
    };
    std::vector<float> l(64), r(64), ql(64), qr(64);
    for (int b = 0; b < 8; ++b) {
        voice.playPosition = quiet.playPosition = (uint32_t)(300 * b);
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(ql.begin(), ql.end(), 0.0f);
        voice.process(l.data(), r.data(), 64);
        quiet.process(ql.data(), qr.data(), 64);
        ASSERT_EQ(l, ql) << "block " << b;
    }
    EXPECT_EQ(hook.calls, 8);
    EXPECT_EQ(hook.result, 0);
    EXPECT_EQ(data.ready.load(), 1);
    EXPECT_EQ(data.inUse.load(), 0);
    EXPECT_EQ(data.numFrames, 5000u);
    EXPECT_GT(*std::max_element(l.begin(), l.end()), 0.0f) << "still playing";
    voice.blockHook = nullptr;
    EXPECT_EQ(data.loadFile(charsOf(down).data(), false), 1);
    EXPECT_EQ(data.numFrames, 6500u);
}
