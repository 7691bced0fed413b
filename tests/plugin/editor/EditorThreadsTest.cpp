// The editor beside the audio thread and the program-change worker: a render thread runs
// the audio path and sends MIDI program changes (loaded by the worker, which switches
// pages and asks the editor for redraws) while the UI thread opens, idles, clicks and
// closes the window. Run in the sanitized builds, where a race on the editor's own words
// or a freed bitmap would show.
#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

#include <cmath>

#include "QLLib/presets/QLChunkBankManager.h"
#include "tests/plugin/editor/EditorTestSupport.h"

using namespace edtest;

namespace {

class EditorThreads : public EditorTest {
protected:
    // A bank "Midi Programs" whose programs show different pages and cutoffs.
    void writeBank()
    {
        root = temp.file("Presets") + "/";
        testsupport::makeDirs(root + "Midi Programs");
        std::unique_ptr<QLZarOvodiv> maker(new QLZarOvodiv(hostCallback, false));
        for (int k = 0; k < 4; ++k) {
            maker->setParameter(493, 0.25f * float(k));
            maker->setParameter(1, 0.2f * float(k + 1));
            void* data = nullptr;
            const VstInt32 bytes = maker->getChunk(&data);
            testsupport::writeFile(root + "Midi Programs/P0" + std::to_string(k) + ".vyr",
                                   std::vector<unsigned char>((const unsigned char*)data,
                                                              (const unsigned char*)data + bytes));
        }
    }

    static void programChange(QLZarOvodiv& z, int program) { sendMidi(z, 0xC0, (unsigned char)program, 0); }

    // The step buttons' line in a saved state (marker, version, layers, steps, edit layer,
    // range, then the values) given `layers` layers of `steps` steps, every value on.
    static std::vector<unsigned char> reshapeStepLine(std::vector<unsigned char> bytes, uint32_t layers,
                                                      uint32_t steps)
    {
        const unsigned char marker[4] = {0x0D, 0x8B, 0x79, 0x05};
        for (size_t at = 4; at + 24 <= bytes.size(); at += 4) {
            if (std::memcmp(&bytes[at], marker, 4) != 0)
                continue;
            uint32_t oldLayers, oldSteps;
            std::memcpy(&oldLayers, &bytes[at + 8], 4);
            std::memcpy(&oldSteps, &bytes[at + 12], 4);
            // The entry's length word, just before the line, counts its words.
            uint32_t entryWords;
            std::memcpy(&entryWords, &bytes[at - 4], 4);
            EXPECT_EQ(entryWords, 6 + oldLayers * oldSteps) << "the line fills its entry";
            entryWords = 6 + layers * steps;
            std::memcpy(&bytes[at - 4], &entryWords, 4);
            std::memcpy(&bytes[at + 8], &layers, 4);
            std::memcpy(&bytes[at + 12], &steps, 4);
            const float on = 1.0f;
            std::vector<unsigned char> values(4 * (size_t)layers * steps);
            for (size_t i = 0; i < values.size(); i += 4)
                std::memcpy(&values[i], &on, 4);
            const size_t from = at + 24, to = from + 4 * (size_t)oldLayers * oldSteps;
            bytes.erase(bytes.begin() + (long)from, bytes.begin() + (long)to);
            bytes.insert(bytes.begin() + (long)from, values.begin(), values.end());
            // The chunk-file header's first word: the size in words.
            const uint32_t words = (uint32_t)(bytes.size() / 4);
            std::memcpy(&bytes[0], &words, 4);
            return bytes;
        }
        ADD_FAILURE() << "no step line in the state";
        return bytes;
    }

    std::string root;
};

TEST_F(EditorThreads, RenderAndProgramChangesWhileTheWindowComesAndGoes)
{
    writeBank();
    z->setRegEntryValue(0, 0, false);  // program changes are taken
    std::vector<char> path(root.begin(), root.end());
    path.resize(path.size() + 2, 0);
    z->bankManager->scanFolder(path.data(), true);
    z->resume();

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread render([&] {
        std::vector<float> inL(128, 0.1f), inR(128, -0.1f), outL(128), outR(128);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        for (int n = 0; !stop.load(); ++n) {
            if (n % 16 == 0)
                programChange(*z, (n / 16) % 4);
            z->processReplacing(in, out, 128);
            blocks.fetch_add(1);
        }
    });

    QLBitmapFactory::addRef();  // the bitmaps stay loaded between the windows
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(ed->open(&window));
        for (int i = 0; i < 3; ++i) {
            ed->idle();
            click(315 + 30 * (i % 4), 349);  // the tabs
            click(397, 100);                 // the next filter type
            frame()->injectMouseDown(CPoint(460, 320), kLButton);
            frame()->injectMouseMoved(CPoint(460, 300 - 5 * i), kLButton);
            frame()->injectMouseUp(CPoint(460, 300 - 5 * i), kLButton);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ed->close();
        ed->idle();  // a closed editor's idle touches nothing
    }
    QLBitmapFactory::remRef();
    while (blocks.load() < 64)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    render.join();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((z->programThreadBusy.load() || z->programWorkers.load()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The window opened again shows the state the last load left.
    ASSERT_TRUE(ed->open(&window));
    ed->idle();
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(ed->shownLayers()[w], ed->layerSet[w]);
    EXPECT_EQ(z->cutoffDisplayFrame, std::trunc(z->cutoff * 128.0f) * 230.0f);
    ed->close();
    EXPECT_EQ(QLBitmapFactory::references, 0);
}

// States whose step line has other shapes (more steps, more layers, fewer steps), loaded
// by the program-change worker while the open editor shows and draws the SEQ page: the
// line keeps the 16 steps of one layer that the engine and the views read, and nothing
// reads or writes outside it (the sanitized builds would show).
TEST_F(EditorThreads, StepLinesOfOtherShapesLoadBesideTheOpenEditor)
{
    root = temp.file("Presets") + "/";
    testsupport::makeDirs(root + "Midi Programs");
    const uint32_t shapes[][2] = {{3, 32}, {1, 16}, {2, 4}, {1, 64}};
    {
        std::unique_ptr<QLZarOvodiv> maker(new QLZarOvodiv(hostCallback, false));
        maker->setParameter(493, 0.5f);  // the SEQ page
        for (int k = 0; k < 4; ++k) {
            maker->setParameter(1, 0.125f * float(k + 1));  // Cutoff: tells the programs apart
            void* data = nullptr;
            const VstInt32 bytes = maker->getChunk(&data);
            std::vector<unsigned char> state((const unsigned char*)data, (const unsigned char*)data + bytes);
            testsupport::writeFile(root + "Midi Programs/P0" + std::to_string(k) + ".vyr",
                                   reshapeStepLine(state, shapes[k][0], shapes[k][1]));
        }
    }
    z->setRegEntryValue(0, 0, false);  // program changes are taken
    std::vector<char> path(root.begin(), root.end());
    path.resize(path.size() + 2, 0);
    z->bankManager->scanFolder(path.data(), true);
    z->resume();
    z->setParameter(493, 0.5f);

    QLBitmapFactory::addRef();
    ASSERT_TRUE(ed->open(&window));
    RenderThread render(*z, 128, [&](int n) {
        if (n % 4 == 0)
            programChange(*z, (n / 4) % 4);
    });
    for (int i = 0; i < 12; ++i) {
        ed->idle();
        ed->draw(nullptr);
        click(241 + 16 * (i % 16), 368);  // a step button
    }
    render.stop();
    // Last, the program with three layers of 32 steps.
    auto settle = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((z->programThreadBusy.load() || z->programWorkers.load()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    settle();
    programChange(*z, 0);
    settle();
    ed->idle();
    ed->draw(nullptr);
    ed->close();
    QLBitmapFactory::remRef();
    EXPECT_EQ(z->cutoff, 0.125f) << "the last program was loaded";
    EXPECT_EQ(z->stepButtons.steps, 16u);
    EXPECT_EQ(z->stepButtons.layerCount, 1u);
    EXPECT_EQ(z->stepButtons.editLayer, 0u);
}

}  // namespace
