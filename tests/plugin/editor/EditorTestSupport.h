#pragma once
// A plug-in object with its editor for the editor's tests: a recording host callback
// (automation, touch and release), a per-test preference folder, and window helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLFrame.h"
#include "platform/vst/VstOpcodes.h"
#include "plugin/editor/QLBitmapFactory.h"
#include "plugin/editor/QLVYR2Browser.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/support/TestHost.h"
#include "tests/support/TestSupport.h"

namespace edtest {

// The editor's tests read pictures of the editor back into bitmap, frame and column: they
// load the coded test artwork, set before any suite loads the bitmap table.
inline void useCodedArtwork() { setenv("VYR2_RESOURCES", VYR2_CODED_RESOURCES, 1); }

class CodedArtwork : public ::testing::Environment {
public:
    void SetUp() override { useCodedArtwork(); }
};
inline ::testing::Environment* const codedArtwork = ::testing::AddGlobalTestEnvironment(new CodedArtwork);

using testsupport::HostEvent;
using testsupport::hostCallback;

// The automation and edit gestures the shared test host received, in order.
inline std::vector<HostEvent>& hostEvents() { return testsupport::host().gestures; }

// The automation values the host received, in order.
inline std::vector<std::pair<int, float>> automation()
{
    std::vector<std::pair<int, float>> out;
    for (const HostEvent& e : hostEvents())
        if (e.opcode == audioMasterAutomate)
            out.push_back({e.index, e.value});
    return out;
}

// The preset browser of an open window: it lies on the frame, and no editor field holds it.
inline QLVYR2Browser* browserOf(QLFrame* frame)
{
    for (long i = 0; frame && i < frame->getNbViews(); ++i)
        if (QLVYR2Browser* browser = dynamic_cast<QLVYR2Browser*>(frame->getView(i)))
            return browser;
    return nullptr;
}

// A host's render thread: blocks of `frames` frames of a constant pair, one after another
// until stop(), with beforeBlock(n) called before block n (to send MIDI, say) and a short
// pause after each block; blocks() counts the blocks done.
class RenderThread {
public:
    RenderThread(QLZarOvodiv& z, int frames, std::function<void(int)> beforeBlock,
                 std::chrono::microseconds pause = std::chrono::microseconds(0))
        : thread([this, &z, frames, beforeBlock, pause] {
              std::vector<float> inL(frames, 0.1f), inR(frames, -0.1f), outL(frames), outR(frames);
              float* in[2] = {inL.data(), inR.data()};
              float* out[2] = {outL.data(), outR.data()};
              for (int n = 0; !stopped.load(); ++n) {
                  beforeBlock(n);
                  z.processReplacing(in, out, frames);
                  done.fetch_add(1);
                  if (pause.count() > 0)
                      std::this_thread::sleep_for(pause);
              }
          })
    {
    }
    ~RenderThread() { stop(); }
    void stop()
    {
        stopped = true;
        if (thread.joinable())
            thread.join();
    }
    int blocks() const { return done.load(); }

private:
    std::atomic<bool> stopped{false};
    std::atomic<int> done{0};
    std::thread thread;
};

// One MIDI message as a host passes it before a block.
inline void sendMidi(QLZarOvodiv& z, unsigned char status, unsigned char data1, unsigned char data2, int delta = 0)
{
    VstMidiEvent e;
    e.type = kVstMidiType;
    e.byteSize = 24;
    e.deltaFrames = delta;
    e.midiData[0] = status;
    e.midiData[1] = data1;
    e.midiData[2] = data2;
    VstEvents list;
    list.numEvents = 1;
    list.events[0] = &e;
    z.processEvents(&list);
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        hostEvents().clear();
        z.reset(new QLZarOvodiv(hostCallback, false));
        z->setSampleRate(44100.0f);
        ed = z->pluginEditor;
    }
    void TearDown() override { z.reset(); }

    void openWindow()
    {
        ASSERT_TRUE(ed->open(&window));
        ed->idle();
        hostEvents().clear();
    }
    QLFrame* frame() { return ed->qlFrame; }
    void click(int x, int y, long buttons = kLButton)
    {
        frame()->injectMouseDown(CPoint(x, y), buttons);
        frame()->injectMouseUp(CPoint(x, y), buttons);
        ed->idle();
    }
    bool layerShown(int layer) const { return (ed->layerSet[layer / 32] >> (layer % 32)) & 1u; }

    testsupport::TempDir temp;
    int window = 0;  // any non-null window reference
    std::unique_ptr<QLZarOvodiv> z;
    QLZarOvodivEditor* ed = nullptr;
};

// A window open for each test; the suite keeps the bitmaps loaded, so that each window
// opens without reading them.
class OpenEditorTest : public EditorTest {
protected:
    static void SetUpTestSuite() { QLBitmapFactory::addRef(); }
    static void TearDownTestSuite() { QLBitmapFactory::remRef(); }
    void SetUp() override
    {
        EditorTest::SetUp();
        openWindow();
    }
    void TearDown() override
    {
        ed->close();
        EditorTest::TearDown();
    }
};

}  // namespace edtest
