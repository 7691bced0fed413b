// The slice sampler: equal and transient slicing, loading and its change count, the
// voices (pitch, direction, envelope, ends, each channel from its own frames), refused
// triggers, mixing, the 'sdcm' chunk, and loads while an audio thread triggers and mixes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/sampler/QLSliceSampler.h"
#include "tests/QLLib/sampler/SamplerTestSupport.h"

using namespace samplertest;

namespace {

class SliceSampler : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        info.controlPeriodInt = 16;
        sampler.reset(new QLSliceSampler(info));
        x.assign(5000, 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float)((int)(i % 200) - 100) / 200.0f;
        writeToneWav(file = dir.file("loop.wav"), x, 44100);
    }
    int load(const std::string& path) { return sampler->loadFile(charsOf(path).data(), false); }
    std::vector<uint32_t> row(int slot) { return std::vector<uint32_t>(sampler->slices[slot], sampler->slices[slot] + 17); }

    testsupport::TempDir dir;
    QLSystemInfo info{16, nullptr, nullptr};
    std::unique_ptr<QLSliceSampler> sampler;
    std::vector<float> x;
    std::string file;
};

// Two blocks alike frame for frame; otherwise how many frames differ, and the first.
::testing::AssertionResult sameFrames(const std::vector<float>& got, const std::vector<float>& want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " frames against " << want.size();
    int unlike = 0, first = -1;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            first = first < 0 ? (int)i : first;
            ++unlike;
        }
    if (unlike == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << unlike << " of " << got.size() << " frames differ, the first " << first
                                         << ": " << got[(size_t)first] << " against " << want[(size_t)first];
}

}  // namespace

TEST_F(SliceSampler, LoadingDividesTheCurrentSlot)
{
    EXPECT_EQ(sampler->changeCount, 1234);
    EXPECT_EQ(sampler->loadFile(nullptr, false), 0);
    EXPECT_EQ(sampler->changeCount, 1234);
    ASSERT_EQ(load(file), 1);
    EXPECT_EQ(sampler->changeCount, 1235);
    EXPECT_EQ(row(0), (std::vector<uint32_t>{0, 312, 625, 937, 1250, 1562, 1875, 2187, 2500, 2812, 3125, 3437, 3750,
                                             4062, 4375, 4687, 4999}));
    EXPECT_EQ(sampler->name, "loop");
    EXPECT_EQ(load(dir.file("loop.flac")), 0);
    EXPECT_EQ(sampler->changeCount, 1236);
    EXPECT_EQ(sampler->ready.load(), 0);
    EXPECT_EQ(sampler->sampleLeft, nullptr);
    writeToneWav(dir.file("short.wav"), std::vector<float>(x.begin(), x.begin() + 3648), 44100);
    EXPECT_EQ(load(dir.file("short.wav")), 0);

    ASSERT_EQ(load(file), 1);
    sampler->rangeStart = 0;
    sampler->rangeEnd = 1600;
    sampler->doMathSlice();
    EXPECT_EQ(row(0), (std::vector<uint32_t>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300,
                                             1400, 1500, 1599}));
    sampler->currentSlot = 3;
    sampler->rangeStart = 10;
    sampler->rangeEnd = 17;
    sampler->doMathSlice();
    EXPECT_EQ(row(3), (std::vector<uint32_t>{10, 10, 10, 11, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 16, 16, 16}));
}

TEST_F(SliceSampler, TransientSlicing)
{
    // Clicks over a quiet sine that crosses zero every 50 frames: each boundary is the
    // last crossing before its click.
    std::vector<float> clicks = tone(20000, 441.0, 44100.0, 0.01);
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 50; ++i)
            clicks[(size_t)(2000 * k + 1000 + i)] = (i % 2 ? -0.9f : 0.9f) * (1.0f - i / 50.0f);
    writeToneWav(dir.file("clicks.wav"), clicks, 44100);
    ASSERT_EQ(load(dir.file("clicks.wav")), 1);
    sampler->doSensSlice(0.5f);
    const std::vector<uint32_t> r = row(0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_GE(r[(size_t)k], (uint32_t)(2000 * k + 945)) << k;
        EXPECT_LT(r[(size_t)k], (uint32_t)(2000 * k + 1000)) << k;
    }
    for (int k = 8; k <= 16; ++k)
        EXPECT_EQ(r[(size_t)k], r[7]);
    // More than 17 transients: the first 17 fill the row.
    std::vector<float> many(44100, 0.0f);
    for (int k = 0; k < 30; ++k)
        many[(size_t)(1400 * k + 700)] = 0.9f, many[(size_t)(1400 * k + 701)] = -0.9f;
    writeToneWav(dir.file("many.wav"), many, 44100);
    ASSERT_EQ(load(dir.file("many.wav")), 1);
    sampler->doSensSlice(0.0f);
    EXPECT_LT(row(0)[16], 1400u * 17);
    // Nothing to find: the row still lies inside the sample.
    writeToneWav(dir.file("flat.wav"), std::vector<float>(5000, 0.0f), 44100);
    ASSERT_EQ(load(dir.file("flat.wav")), 1);
    sampler->doSensSlice(0.5f);
    for (uint32_t v : row(0))
        EXPECT_LT(v, 5000u);
}

TEST_F(SliceSampler, VoicesPlayTheirSlices)
{
    std::vector<float> ramp(5000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float)(i % 1000) / 1000.0f;
    writeToneWav(file, ramp, 44100);
    ASSERT_EQ(load(file), 1);
    // Slice 2 of the equal division: frames 625..937 (312 frames).
    auto play = [&](float pitch, float attack, float hold, float release, bool reverse) {
        sampler->trigger(2, pitch, attack, release, 1.0f, hold, reverse);
        std::vector<float> out;
        for (int b = 0; b < 100 && (sampler->activeCount > 0 || b == 0); ++b) {
            sampler->process();
            out.insert(out.end(), sampler->outLeft, sampler->outLeft + 16);
        }
        return out;
    };
    std::vector<float> y = play(0.0f, 0.0f, 1.0f, 0.0f, false);
    EXPECT_EQ(y[0], 0.0f) << "the first frame is silent";
    EXPECT_NEAR(y[1], sampler->sampleLeft[626] * 0.025f, 1e-6);
    int last = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] != 0.0f)
            last = (int)i;
    EXPECT_EQ(last, 311) << "312 frames at pitch 0";
    y = play(12.0f, 1.0f, 0.0f, 0.0f, false);
    last = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] != 0.0f)
            last = (int)i;
    EXPECT_EQ(last, 155) << "ceil(312 / 2) frames an octave up";
    y = play(0.0f, 0.0f, 0.0f, 0.0f, true);
    EXPECT_NEAR(y[1], sampler->sampleLeft[625 + 310] * 0.025f, 1e-6) << "backwards";

    // Sixteen voices at most; the seventeenth trigger is ignored.
    for (int i = 0; i < 17; ++i)
        sampler->trigger(1, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(sampler->activeCount, 16u);
    // Refused: an empty slice, one past the sample, an index beyond 15, a pitch off the table.
    for (int i = 0; i < 30; ++i)
        sampler->process();
    ASSERT_EQ(sampler->activeCount, 0u);
    sampler->slices[0][5] = sampler->slices[0][6];
    sampler->trigger(5, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false);
    sampler->slices[0][8] = 100000;
    sampler->trigger(7, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false);
    sampler->trigger(16, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false);
    sampler->trigger(1, 128.0f, 0.0f, 0.0f, 1.0f, 1.0f, false);
    sampler->trigger(1, -129.0f, 0.0f, 0.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(sampler->activeCount, 0u);
    // Not ready: zeros out, in-use never left raised.
    sampler->trigger(1, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false);
    sampler->ready.store(0);
    sampler->outLeft[3] = 9.0f;
    sampler->process();
    EXPECT_EQ(sampler->outLeft[3], 0.0f);
    EXPECT_EQ(sampler->inUse.load(), 0);
    sampler->ready.store(1);
}

// Between whole frames each channel interpolates between its own two frames: a slice
// silent on the left and steady on the right plays silence on the left and, on the right,
// the very samples that a slice steady on both channels plays on its left.
TEST_F(SliceSampler, EachChannelInterpolatesItsOwnFrames)
{
    const int16_t steady = 16384;
    std::vector<int16_t> rightOnly, both;
    for (int i = 0; i < 5000; ++i) {
        rightOnly.insert(rightOnly.end(), {0, steady});
        both.insert(both.end(), {steady, steady});
    }
    testsupport::writeFile(dir.file("right.wav"), wav16(rightOnly, 44100));
    testsupport::writeFile(dir.file("both.wav"), wav16(both, 44100));
    // Played through slice 2 (312 frames): the left and right blocks of the whole voice.
    auto play = [&](const std::string& name, float pitch, bool reverse) {
        EXPECT_EQ(load(dir.file(name)), 1);
        sampler->trigger(2, pitch, 0.0f, 0.0f, 0.8f, 0.5f, reverse);
        std::vector<float> l, r;
        for (int b = 0; b < 100 && (sampler->activeCount > 0 || b == 0); ++b) {
            sampler->process();
            l.insert(l.end(), sampler->outLeft, sampler->outLeft + 16);
            r.insert(r.end(), sampler->outRight, sampler->outRight + 16);
        }
        return std::make_pair(l, r);
    };
    const struct {
        float pitch;
        bool reverse;
    } rows[] = {{1.0f, false}, {1.0f, true}, {-7.5f, false}};
    for (const auto& row : rows) {
        const auto split = play("right.wav", row.pitch, row.reverse);
        const auto same = play("both.wav", row.pitch, row.reverse);
        const char* way = row.reverse ? " backwards" : "";
        ASSERT_GT(split.second.size(), 100u) << row.pitch << way;
        EXPECT_TRUE(sameFrames(split.first, std::vector<float>(split.first.size(), 0.0f)))
            << "left, pitch " << row.pitch << way;
        EXPECT_TRUE(sameFrames(split.second, same.first)) << "right, pitch " << row.pitch << way;
        EXPECT_TRUE(sameFrames(same.second, same.first)) << "both steady, pitch " << row.pitch << way;
    }
}

TEST_F(SliceSampler, ChunkRestoresTheSlots)
{
    const std::string content = dir.file("content");
    testsupport::makeDirs(content + "/Samples/moved");
    setkeyvalue("contentpath", content.c_str());
    writeToneWav(content + "/Samples/s.wav", x, 44100);
    ASSERT_EQ(load(content + "/Samples/s.wav"), 1);
    for (int s = 0; s < 16; ++s)
        for (int k = 0; k < 17; ++k)
            sampler->slices[s][k] = (uint32_t)(100 * s + k);
    QLChunk c;
    sampler->write(c);
    c.allocate();
    c.position = 0;
    sampler->write(c);
    EXPECT_EQ(sampler->path, "s.wav");
    EXPECT_EQ(c.data[0], 0x7364636Du);
    EXPECT_EQ(c.data[2 + 17 * 5 + 3], 503u);
    QLSliceSampler back(info);
    back.currentSlot = 2;
    c.position = 0;
    ASSERT_EQ(back.read(c, false), 1);
    EXPECT_EQ(back.slices[5][3], 503u);
    EXPECT_EQ(back.slices[2][16], 4999u) << "the current slot is divided again";
    // Moved: found by name below the samples folder.
    ASSERT_EQ(std::rename((content + "/Samples/s.wav").c_str(), (content + "/Samples/moved/s.wav").c_str()), 0);
    c.position = 0;
    EXPECT_EQ(back.read(c, false), 1);
    EXPECT_EQ(back.path, content + "/Samples/moved/s.wav");
    // A newer version leaves the slots; a missing string replaces them and answers 3.
    std::vector<uint32_t> words(c.data, c.data + c.position);
    words[1] = 2;
    words[2] = 77;
    QLChunk newer;
    newer.attach(new uint32_t[words.size()], (uint32_t)words.size());
    std::copy(words.begin(), words.end(), newer.data);
    EXPECT_EQ(back.read(newer, false), 2);
    EXPECT_EQ(back.slices[0][0], 0u);
    words[1] = 1;
    words.resize(274);
    words.push_back(0);
    QLChunk cut;
    cut.attach(new uint32_t[words.size()], (uint32_t)words.size());
    std::copy(words.begin(), words.end(), cut.data);
    EXPECT_EQ(back.read(cut, false), 3);
    EXPECT_EQ(back.slices[0][0], 77u);
}

// Files told apart by sign are loaded in turn while the audio thread triggers and mixes:
// every load succeeds, every block mixed after a load returned comes wholly from the new
// file, and no block ever reads two files at once.
TEST_F(SliceSampler, LoadsWhileTheAudioThreadTriggersAndMixes)
{
    const std::string files[2] = {dir.file("up.wav"), dir.file("down.wav")};
    writeToneWav(files[0], signedTone(5000, 1.0f), 44100);
    writeToneWav(files[1], signedTone(6500, -1.0f), 44100);  // another length: other blocks
    ASSERT_EQ(load(files[0]), 1);
    HeardBlocks heard;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        unsigned k = 0;
        while (!stop.load()) {
            sampler->trigger(k % 16, 3.0f, 0.1f, 0.2f, 0.5f, 0.3f, k % 3 == 0);
            ++k;
            sampler->process();
            heard.record(sampler->outLeft, sampler->outRight, info.controlPeriodInt);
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
    EXPECT_EQ(sampler->inUse.load(), 0);
}

// A load or a clear started from inside an audio block (a hook runs it on the audio
// thread, after the block has claimed the sample) cannot take the sample away under
// the block: it gives up after its bounded wait and changes nothing, the old sample
// stays ready, and the voices play on from the one file they started on, sample for
// sample as an instance that nobody disturbed.
TEST_F(SliceSampler, ALoadInsideTheAudioBlockLeavesTheSamplePlaying)
{
    const std::string up = dir.file("up.wav"), down = dir.file("down.wav");
    writeToneWav(up, signedTone(5000, 1.0f), 44100);
    writeToneWav(down, signedTone(6500, -1.0f), 44100);
    QLSliceSampler quiet(info);
    ASSERT_EQ(load(up), 1);
    ASSERT_EQ(quiet.loadFile(charsOf(up).data(), false), 1);
    struct Hook {
        QLSliceSampler* sampler;
        std::string path;
        int calls = 0;
        int result = -1;
    } hook{sampler.get(), down};
    sampler->blockHookUser = &hook;
    sampler->blockHook = [](void* user) {
        Hook& h = *static_cast<Hook*>(user);
        if (h.calls == 2)
            h.result = h.sampler->loadFile(charsOf(h.path).data(), false);
        else if (h.calls == 5)
            h.sampler->clear();
        ++h.calls;
    };
    for (QLSliceSampler* s : {sampler.get(), &quiet})
        s->trigger(3, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, false);
    for (int b = 0; b < 12; ++b) {
        sampler->process();
        quiet.process();
        ASSERT_EQ(std::vector<float>(sampler->outLeft, sampler->outLeft + 16),
                  std::vector<float>(quiet.outLeft, quiet.outLeft + 16))
            << "block " << b;
    }
    EXPECT_EQ(hook.calls, 12);
    EXPECT_EQ(hook.result, 0);
    EXPECT_EQ(sampler->ready.load(), 1);
    EXPECT_EQ(sampler->inUse.load(), 0);
    EXPECT_EQ(sampler->name, "up");
    EXPECT_EQ(sampler->frames, 5000);
    EXPECT_NE(sampler->outLeft[15], 0.0f) << "still playing";
    // Outside a block the same load goes ahead.
    sampler->blockHook = nullptr;
    EXPECT_EQ(load(down), 1);
    EXPECT_EQ(sampler->frames, 6500);
}
