// The editor beside the audio thread and the program-change worker: a render thread runs
// the audio path and sends MIDI program changes (loaded by the worker, which switches
// pages and asks the editor for redraws) while the UI thread opens, idles, clicks and
// closes the window. Run in the sanitized builds, where a race on the editor's own words
// or a freed bitmap would show.
#include <atomic>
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

    static void programChange(QLZarOvodiv& z, int program)
    {
        VstMidiEvent e;
        e.type = kVstMidiType;
        e.byteSize = 24;
        e.midiData[0] = 0xC0;
        e.midiData[1] = (unsigned char)program;
        VstEvents list;
        list.numEvents = 1;
        list.events[0] = &e;
        z.processEvents(&list);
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

}  // namespace
