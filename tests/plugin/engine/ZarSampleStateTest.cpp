// The state loader's sample branch, on an instance given stored parameters held by
// sample data: a moved sample found in the factory folder, a missing one found through
// the file dialog (and its folder searched for the next one), quiet loads that ask
// nothing, the check pass that loads no file, and loads while the audio thread runs.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/sampler/QLSampleData.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "plugin/engine/QLParameterObject.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

using Words = std::vector<uint32_t>;

// A 16-bit mono WAV file of n frames.
void writeWav(const std::string& path, int n)
{
    std::vector<unsigned char> b;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back((unsigned char)(v >> (8 * i)));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own field: 36 header bytes plus two bytes a frame,
    // so 5000 frames give 10036.
    put(36 + 2 * (uint32_t)n, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    // Format 1 is plain PCM. The fields that follow must agree: one channel of 16 bits makes 2
    // bytes a frame, and 44100 frames of 2 bytes make 88200 bytes a second.
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(2 * (uint32_t)n, 4);
    // A ramp cut to its low 16 bits, so it wraps: frame 886 gives 32782, which reads back as
    // -32754.
    for (int i = 0; i < n; ++i)
        put((uint32_t)(i * 37), 2);
    testsupport::writeFile(path, b);
}

using zartest::restore;
using zartest::stateOf;

// Adds two stored parameters backed by sample data to a real instance. Each test first takes a
// state while both files exist, then arranges where the files can be found before it restores that
// state.
class ZarSampleStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        QLLIB::setPresetVersion(4);
        zartest::resetHost();
        macos::setPrintNotices(false);
        macos::clearShownBoxes();
        content = dir.file("content");
        testsupport::makeDirs(content + "/Samples/Factory");
        testsupport::makeDirs(dir.file("first"));
        // No setting names this folder, so a load reaches it through the file dialog's answer.
        testsupport::makeDirs(dir.file("elsewhere"));
        z.reset(new QLZarOvodiv(zartest::hostCallback, false));
        // After construction, which sets the content folder on first use.
        QLRegistry("VYR2").setkeyvalue("contentpath", content.c_str());
        // List 4 holds the stored parameters in storing order, so these two are saved after the
        // instance's own. The instance keeps pointers into this fixture.
        for (int i = 0; i < 2; ++i)
            z->parameterLists[4].push_back(&params[i]);
    }
    void TearDown() override
    {
        // The instance goes first, while the parameters its list points to still exist and notices
        // are still off.
        z.reset();
        macos::setPrintNotices(true);
        macos::setNotificationHandler(nullptr);
    }
    // Loads both samples from the folder "first" and returns the state naming them.
    Words savedState()
    {
        writeWav(dir.file("first/kick.wav"), 5000);
        writeWav(dir.file("first/snare.wav"), 6000);
        EXPECT_EQ(samples[0].load(testsupport_text(dir.file("first/kick.wav")).data(), nullptr, nullptr), 1);
        EXPECT_EQ(samples[1].load(testsupport_text(dir.file("first/snare.wav")).data(), nullptr, nullptr), 1);
        Words w = stateOf(*z);
        // With the files gone, the paths in the state lead nowhere and a later load has to search.
        std::remove(dir.file("first/kick.wav").c_str());
        std::remove(dir.file("first/snare.wav").c_str());
        // Neither a found sample (its frame count) nor a missing one (0) gives -1, so a later
        // check proves that the load wrote the value.
        values[0] = values[1] = -1.0f;
        return w;
    }
    // Gives a writable, zero-terminated copy. A pointer taken from the temporary is valid until
    // the end of the full expression, which covers the load call.
    static std::vector<char> testsupport_text(const std::string& s)
    {
        std::vector<char> t(s.begin(), s.end());
        t.push_back(0);
        return t;
    }

    // Members are destroyed in reverse order, so the instance goes before the parameters, and
    // those before the values and samples they point to.
    testsupport::TempDir dir;
    std::string content;
    QLSampleData samples[2];
    float values[2] = {0.0f, 0.0f};
    // Each parameter ties a float to a sample; after a load the float holds the sample's length in
    // frames, such as 5000 for kick.wav.
    QLParameterObject params[2] = {{9001, 400, 1, &values[0], &samples[0], "Sample A", "", 1, 0.0f},
                                   {9002, 401, 1, &values[1], &samples[1], "Sample B", "", 1, 0.0f}};
    std::unique_ptr<QLZarOvodiv> z;
};

}  // namespace

TEST_F(ZarSampleStateTest, MovedSamplesAreFoundInTheFactoryFolder)
{
    const Words w = savedState();
    writeWav(content + "/Samples/Factory/kick.wav", 5000);
    writeWav(content + "/Samples/Factory/snare.wav", 6000);
    restore(*z, w);
    EXPECT_EQ(samples[0].filePath, content + "/Samples/Factory/kick.wav");
    EXPECT_EQ(values[0], 5000.0f);
    EXPECT_EQ(values[1], 6000.0f);
    EXPECT_TRUE(macos::shownBoxes().empty());
}

TEST_F(ZarSampleStateTest, AMissingSampleIsFoundThroughTheDialogAndItsFolderSearched)
{
    const Words w = savedState();
    writeWav(dir.file("elsewhere/kick.wav"), 5000);
    writeWav(dir.file("elsewhere/snare.wav"), 6000);
    // One yes and one file are queued, enough for the first sample alone; the second has to be
    // found without asking.
    macos::pushAlertResponse(kCFUserNotificationDefaultResponse);
    CNewFileSelector::pushAnswer(dir.file("elsewhere/kick.wav"));
    restore(*z, w);
    const std::vector<macos::ShownBox> boxes = macos::shownBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "the second sample is found in the folder the user chose";
    EXPECT_TRUE(boxes[0].alert);
    EXPECT_EQ(boxes[0].message, "The file kick.wav could not be found!\nDo you want to search for the file ?");
    EXPECT_EQ(samples[0].filePath, dir.file("elsewhere/kick.wav"));
    EXPECT_EQ(samples[1].filePath, dir.file("elsewhere/snare.wav"));
    EXPECT_EQ(values[0], 5000.0f);
    EXPECT_EQ(values[1], 6000.0f);

    // Declined: the samples stay as their records left them, their length 0.
    macos::clearShownBoxes();
    std::remove(dir.file("elsewhere/kick.wav").c_str());
    std::remove(dir.file("elsewhere/snare.wav").c_str());
    // A default answer is used here because both samples now ask, one box each.
    macos::setDefaultAlertResponse(kCFUserNotificationAlternateResponse);
    restore(*z, w);
    EXPECT_EQ(macos::shownBoxes().size(), 2u) << "the remembered folder is forgotten with each load";
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(samples[0].frames, 0);
    EXPECT_EQ(samples[0].filePath, dir.file("first/kick.wav"));
}

TEST_F(ZarSampleStateTest, QuietLoadsAskNothingAndTheCheckLoadsNoFile)
{
    const Words w = savedState();
    Words copy = w;
    QLChunk chunk;
    // The array is handed to the chunk and not deleted here.
    chunk.attach(new uint32_t[copy.size()], (uint32_t)copy.size());
    std::copy(copy.begin(), copy.end(), chunk.data);
    z->load(chunk, 0, false, true, true, false);  // as the program-change worker loads
    EXPECT_TRUE(macos::shownBoxes().empty());
    EXPECT_EQ(values[0], 0.0f);

    // A state cut after the sample records is refused before anything is loaded.
    writeWav(dir.file("first/kick.wav"), 5000);
    // The file is back and the sample emptied, so a load that went ahead would show as 5000
    // frames.
    samples[0].clear();
    // The last six words belong to the trailer and end with the host's name, so both sample
    // records stay whole. The first word still gives the uncut length.
    Words cut(w.begin(), w.end() - 6);
    restore(*z, cut);
    EXPECT_EQ(samples[0].frames, 0) << "refused in the check, so no file was loaded";
    EXPECT_EQ(macos::shownBoxes().size(), 1u);
}

TEST_F(ZarSampleStateTest, LoadsWhileTheAudioThreadRuns)
{
    const Words w = savedState();
    writeWav(content + "/Samples/Factory/kick.wav", 5000);
    writeWav(content + "/Samples/Factory/snare.wav", 6000);
    z->setSampleRate(44100.0f);
    z->setBlockSize(64);
    // Rate, block size and resume come before the thread starts, so these calls do not overlap
    // with processing.
    z->resume();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> in(64, 0.1f), outL(64), outR(64);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {outL.data(), outR.data()};
        while (!stop.load()) {
            z->processReplacing(ins, outs, 64);
            std::this_thread::yield();
        }
    });
    // The loads run on the test's thread while the other keeps processing blocks, so the two
    // overlap.
    for (int i = 0; i < 5; ++i)
        restore(*z, w);
    // The flag must be set before the join, or the audio loop would not end. The checks wait until
    // the thread has finished.
    stop.store(true);
    audio.join();
    EXPECT_EQ(values[1], 6000.0f);
    EXPECT_EQ(z->loadBusy.load(), 0);
}
