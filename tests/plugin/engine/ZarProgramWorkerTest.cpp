// MIDI program changes: the setting that enables them, the worker that loads programs
// from the bank "Midi Programs", a thread start that fails, and the worker serving
// program changes while another thread runs the intake and the audio path in a loop and
// the UI thread rescans the banks, with the instance destroyed while a worker may run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLThreadHelper.h"
#include "QLLib/presets/QLChunkBankManager.h"
#include "platform/macos/CFUserNotification.h"
#include "plugin/engine/ChangeProgramThread.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kPrograms = 5;
constexpr int kParameter = 2;  // a stored host parameter

float programValue(int k) { return 0.125f * (float)(k + 1); }

class ZarProgramWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        QLLIB::setPresetVersion(4);
        zartest::resetHost();
        macos::clearShownBoxes();
        root = temp.file("Presets") + "/";
        testsupport::makeDirs(root + "Midi Programs");
        testsupport::makeDirs(root + "Other");
        // Each program sets the parameter to its own value; files written in reverse so
        // that the bank's name order is what counts.
        std::unique_ptr<QLZarOvodiv> maker(make());
        for (int k = kPrograms - 1; k >= 0; --k) {
            maker->setParameter(kParameter, programValue(k));
            void* data = nullptr;
            const VstInt32 bytes = maker->getChunk(&data);
            std::vector<unsigned char> file((const unsigned char*)data, (const unsigned char*)data + bytes);
            testsupport::writeFile(root + "Midi Programs/P0" + std::to_string(k) + ".vyr", file);
        }
        maker->setParameter(kParameter, 0.9f);
        void* data = nullptr;
        const VstInt32 bytes = maker->getChunk(&data);
        testsupport::writeFile(root + "Other/X.vyr",
                               std::vector<unsigned char>((const unsigned char*)data, (const unsigned char*)data + bytes));
    }

    QLZarOvodiv* make() { return new QLZarOvodiv(zartest::hostCallback, false); }

    // An instance that takes program changes, over the test's preset folder.
    std::unique_ptr<QLZarOvodiv> listening(bool withBanks = true)
    {
        std::unique_ptr<QLZarOvodiv> z(make());
        z->setRegEntryValue(0, 0, false);
        z->setParameter(kParameter, 0.0f);
        if (withBanks) {
            std::vector<char> path(root.begin(), root.end());
            path.resize(path.size() + 2, 0);
            z->bankManager->scanFolder(path.data(), true);
        }
        return z;
    }

    static void programChange(QLZarOvodiv& z, int program, unsigned char status = 0xC0)
    {
        VstMidiEvent e;
        e.type = kVstMidiType;
        e.byteSize = 24;
        e.midiData[0] = status;
        e.midiData[1] = (unsigned char)program;
        VstEvents list;
        list.numEvents = 1;
        list.events[0] = &e;
        z.processEvents(&list);
    }

    static bool idle(QLZarOvodiv& z)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (z.programThreadBusy.load() || z.programWorkers.load()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    testsupport::TempDir temp;
    std::string root;
};

TEST_F(ZarProgramWorkerTest, ProgramChangeLoadsFromMidiPrograms)
{
    std::unique_ptr<QLZarOvodiv> z = listening();
    ASSERT_GE(z->bankManager->midiBankIndex, 0);

    // "ignorePrgChange" at 1 (its default): nothing is requested.
    z->setRegEntryValue(0, 1, false);
    programChange(*z, 3);
    ASSERT_TRUE(idle(*z));
    EXPECT_EQ(z->programRequest.load(), -1);
    EXPECT_EQ(z->getParameter(kParameter), 0.0f);

    z->setRegEntryValue(0, 0, false);
    programChange(*z, 3);
    ASSERT_TRUE(idle(*z));
    EXPECT_EQ(z->programRequest.load(), 3);
    EXPECT_EQ(z->getParameter(kParameter), programValue(3));
    EXPECT_EQ(z->programName, "P03");
    EXPECT_EQ(z->loadBusy.load(), 0);

    // A program past the bank's end loads nothing; the worker ends all the same.
    programChange(*z, 7);
    ASSERT_TRUE(idle(*z));
    EXPECT_EQ(z->getParameter(kParameter), programValue(3));
    EXPECT_EQ(z->programName, "P03");

    // Dropped while the MIDI-learn lists are rewritten.
    z->midiMapBusy = 1;
    programChange(*z, 1);
    z->midiMapBusy = 0;
    ASSERT_TRUE(idle(*z));
    EXPECT_EQ(z->programRequest.load(), 7);

    // A queued program-change record is served whatever the setting and the flag say.
    z->setRegEntryValue(0, 1, false);
    z->midiMapBusy = 1;
    QLZarOvodiv::QLEvent change;
    change.type = 205;
    change.data1 = 0;
    z->processEvent(&change);
    z->midiMapBusy = 0;
    ASSERT_TRUE(idle(*z));
    EXPECT_EQ(z->systemInfo.midiProgram, 0.0f);
    EXPECT_EQ(z->getParameter(kParameter), programValue(0));
    EXPECT_TRUE(macos::shownBoxes().empty());
}

TEST_F(ZarProgramWorkerTest, WithoutMidiProgramsBankNothingChanges)
{
    std::unique_ptr<QLZarOvodiv> z = listening(false);
    programChange(*z, 0);
    ASSERT_TRUE(idle(*z));
    EXPECT_EQ(z->getParameter(kParameter), 0.0f);
    EXPECT_EQ(z->programName, "default");
    EXPECT_FALSE(ChangeProgramThread(nullptr));
}

TEST_F(ZarProgramWorkerTest, WorkerThatCannotStartLowersItsFlag)
{
    // The worker cannot start with the instance, nor at the first request.
    QLThreadHelper::failNextStart();
    std::unique_ptr<QLZarOvodiv> z = listening();
    EXPECT_EQ(z->programWorkerAlive.load(), 0);
    QLThreadHelper::failNextStart();
    programChange(*z, 2);
    EXPECT_EQ(z->programThreadBusy.load(), 0);
    EXPECT_EQ(z->programWorkers.load(), 0);
    EXPECT_EQ(z->getParameter(kParameter), 0.0f);
    // The next program change is served: the audio path was never left silent.
    programChange(*z, 2);
    ASSERT_TRUE(idle(*z));
    EXPECT_EQ(z->getParameter(kParameter), programValue(2));
}

TEST_F(ZarProgramWorkerTest, RequestsCoalesceToTheLatest)
{
    std::unique_ptr<QLZarOvodiv> z = listening();
    // The worker has been started and has not looked yet: it serves the latest request,
    // and lowers its flag when done.
    z->programThreadBusy = 1;
    z->programWorkers = 1;
    programChange(*z, 1);
    programChange(*z, 4);
    EXPECT_EQ(z->programRequest.load(), 4);
    EXPECT_TRUE(ChangeProgramThread(z.get()));
    EXPECT_EQ(z->programThreadBusy.load(), 0);
    EXPECT_EQ(z->programWorkers.load(), 0);
    EXPECT_EQ(z->programName, "P04");
}

// The worker serves program changes while another thread runs the intake and the audio
// path block after block, and the UI thread rescans the bank the worker reads and asks for
// the program name and the state; the last program change taken at intake is always
// served, and destroying the instance waits for the worker.
TEST_F(ZarProgramWorkerTest, ServesWhileAudioRunsAndBanksAreRescanned)
{
    for (int round = 0; round < 6; ++round) {
        std::unique_ptr<QLZarOvodiv> z = listening();
        std::atomic<int> last{-1};
        std::atomic<bool> stop{false};
        std::thread audio([&] {
            std::mt19937 rng(77 + round);
            std::vector<float> in(256, 0.1f), outL(256), outR(256);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {outL.data(), outR.data()};
            for (int block = 0; block < 400 && !stop.load(); ++block) {
                if (block % 7 == 0) {
                    const int p = (int)(rng() % kPrograms);
                    programChange(*z, p);
                    // A program change that comes while a load rewrites the controller
                    // lists is dropped at intake; one that was taken is the request.
                    if (z->programRequest.load() == p)
                        last = p;
                }
                z->processReplacing(inputs, outputs, 256);
            }
        });
        const int bank = z->bankManager->midiBankIndex;
        for (int i = 0; i < 40; ++i) {
            z->holdBanks();
            z->bankManager->rescanBank((unsigned)bank);
            z->releaseBanks();
            // The host asks for the program's name and the state while the worker renames.
            char name[kVstMaxProgNameLen] = {};
            z->getProgramName(name);
            EXPECT_LT(std::strlen(name), sizeof name);
            void* data = nullptr;
            EXPECT_GT(z->getChunk(&data, false), 0);
        }
        audio.join();
        ASSERT_TRUE(idle(*z));
        ASSERT_GE(last.load(), 0);
        EXPECT_EQ(z->programName, "P0" + std::to_string(last.load())) << round;
        EXPECT_EQ(z->getParameter(kParameter), programValue(last.load())) << round;

        // A program change right before the end: teardown waits for its worker.
        programChange(*z, (round + 1) % kPrograms);
        z.reset();
    }
}

}  // namespace
