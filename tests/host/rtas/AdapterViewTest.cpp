// The plug-in window under the adapter: the view's size and drawing, the editor following
// the host's port, and the frame's place in the host's window (offset, routing, pixels).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QLLib/gui/QLFrame.h"
#include "host/rtas/QLHostConfiguration.h"
#include "host/rtas/QLRTASFrameHosting.h"
#include "plugin/editor/QLBitmapFactory.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/host/rtas/AdapterSpy.h"
#include "tests/support/TestSupport.h"

using adaptertest::Group;
using adaptertest::HostWindow;

namespace {

using adaptertest::kStereo;

class AdapterView : public ::testing::Test {
protected:
    void SetUp() override { p = g.make(kStereo); }
    void TearDown() override
    {
        p->HostCloseView();
        g.remove(p);
    }
    QLZarOvodivEditor* editor() { return p->client->pluginEditor; }
    QLFrame* frame() { return editor()->qlFrame; }
    // A host window that outlives the views opened in it (the host withdraws a view before
    // its window goes).
    HostWindow& window(int extra = 22, int16_t portTop = 0)
    {
        windows.emplace_back(new HostWindow(extra, portTop));
        return *windows.back();
    }

    testsupport::TempDir home;
    std::vector<std::unique_ptr<HostWindow>> windows;
    Group g;
    QLRTASWrapperProcess* p = nullptr;
};

TEST_F(AdapterView, ViewHasTheEditorsSizeAndDrawsIntoTheWindow)
{
    Rect rect = {-1, -1, -1, -1};
    ASSERT_EQ(p->HostGetViewRect(&rect), kRTASNoError);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, 560);
    EXPECT_EQ(rect.right, 560);

    HostWindow& w = window();
    ASSERT_EQ(p->HostOpenView(&w.port), kRTASNoError);
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->getVerticalOffset(), 22);
    // The whole view drawn (no rectangle): the window under the host's strip shows the
    // frame's picture, the strip stays the host's.
    std::fill(w.pixels.begin(), w.pixels.end(), 0u);
    ASSERT_EQ(p->HostDrawView(nullptr), kRTASNoError);
    const uint32_t* screen = frame()->getScreenPixels();
    EXPECT_EQ(w.pixels[size_t(22 + 300) * 560 + 100], screen[300 * 560 + 100]);
    EXPECT_EQ(w.pixels[size_t(22 + 559) * 560 + 559], screen[559 * 560 + 559]);
    EXPECT_EQ(w.pixels[10 * 560 + 100], 0u);
}

TEST_F(AdapterView, EditorFollowsThePortAndNeverOpenedEditorsReleaseNothing)
{
    // Another instance's editor is open; this one sees a windowless port, then a null one.
    QLRTASWrapperProcess* other = g.make(kStereo);
    HostWindow& w = window();
    ASSERT_EQ(other->HostOpenView(&w.port), kRTASNoError);
    ASSERT_EQ(QLBitmapFactory::references, 1);
    GrafPort windowless = {nullptr, {0, 0, 560, 560}};
    EXPECT_EQ(p->HostOpenView(&windowless), kRTASNoError);
    EXPECT_EQ(p->hostWindow, nullptr);
    EXPECT_FALSE(editor()->isOpen());
    EXPECT_EQ(p->HostCloseView(), kRTASNoError);  // null port: close, opened or not
    EXPECT_EQ(QLBitmapFactory::references, 1);
    EXPECT_NE(other->client->pluginEditor->getBmp(1000), nullptr);
    other->HostIdle();

    ASSERT_EQ(p->HostOpenView(&w.port), kRTASNoError);
    EXPECT_EQ(p->hostWindow, &w.record);
    EXPECT_TRUE(editor()->isOpen());
    EXPECT_EQ(QLBitmapFactory::references, 2);
    other->HostCloseView();
    g.remove(other);
    EXPECT_EQ(QLBitmapFactory::references, 1);
}

TEST_F(AdapterView, RtasTopZeroModeRoutesAndMovesEvents)
{
    setQLConfiguration(false, true);
    HostWindow& w = window();
    w.record.otherViews[0] = Rect{0, 0, 22, 560};  // the host's strip
    w.record.otherViewCount = 1;
    ASSERT_EQ(p->HostOpenView(&w.port), kRTASNoError);
    p->HostIdle();

    // The reported mouse position is the offset lower than the one the frame was given.
    w.send(kEventMouseMoved, 100, 222);
    CPoint where;
    ASSERT_TRUE(frame()->getCurrentMouseLocation(where));
    EXPECT_EQ(where.y, 200 + 22);

    // A click at window y 22 is the frame's y 0: the bypass control at the corner.
    EXPECT_EQ(w.send(kEventMouseDown, 0, 22), noErr);
    EXPECT_EQ(w.send(kEventMouseUp, 0, 22), noErr);
    p->HostIdle();
    EXPECT_EQ(p->client->bypassOn, 1.0f);
    // A move over another view of the window still reaches the frame.
    w.send(kEventMouseMoved, 123, 10);
    ASSERT_TRUE(frame()->getCurrentMouseLocation(where));
    EXPECT_EQ(where.x, 123);
    // Far above the frame's area and over another view: passed on.
    w.record.otherViews[1] = Rect{-100, 0, -40, 560};
    w.record.otherViewCount = 2;
    EXPECT_EQ(w.send(kEventMouseDown, 100, -50), eventNotHandledErr);
}

TEST_F(AdapterView, PortNotAtZeroRoutesAsTheKitDoes)
{
    setQLConfiguration(false, true);
    HostWindow& w = window(22, 40);
    w.record.otherViews[0] = Rect{560, 0, 582, 560};
    w.record.otherViewCount = 1;
    ASSERT_EQ(p->HostOpenView(&w.port), kRTASNoError);
    EXPECT_EQ(w.send(kEventMouseDown, 100, 570), eventNotHandledErr);  // not over the pane
    EXPECT_EQ(w.send(kEventMouseDown, 0, 0), noErr);                    // the frame's own 0,0
    EXPECT_EQ(w.send(kEventMouseUp, 0, 0), noErr);
    p->HostIdle();
    EXPECT_EQ(p->client->bypassOn, 1.0f);
}

TEST_F(AdapterView, AudioUnitHostsEmbedThePaneThemselves)
{
    setQLConfiguration(true, false);
    HostWindow& w = window();
    ASSERT_EQ(p->HostOpenView(&w.port), kRTASNoError);
    EXPECT_EQ(w.record.paneBounds.right, 0);
    p->HostCloseView();
    setQLConfiguration(false, true);
    ASSERT_EQ(p->HostOpenView(&w.port), kRTASNoError);
    EXPECT_EQ(w.record.paneBounds.right, 560);
    EXPECT_EQ(w.record.paneBounds.bottom, 560);
    p->HostCloseView();
    EXPECT_EQ(w.record.mouseHandler, nullptr);
}

}  // namespace
