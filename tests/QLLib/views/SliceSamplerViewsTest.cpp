// The slice sampler's editor: loading through a click beside the two views, the zoom
// strip's range drags, the slice view's boundary grabs and drags (kept in the sampler's
// chunk), the waveform renderer and the drawing of markers and boundaries.
#include <algorithm>
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/sampler/QLSliceSampler.h"
#include "QLLib/views/QLAudioDraw.h"
#include "QLLib/views/QLAudioSliceView.h"
#include "QLLib/views/QLAudioZoomView.h"
#include "QLLib/views/QLSliceSamplerView.h"
#include "tests/QLLib/models/ModelTestSupport.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

class SliceViews : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        std::vector<int16_t> s(5000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = (int16_t)(((int)(i % 200) - 100) * 100);
        file = dir.file("loop.wav");
        viewtest::writeWav(file, s);
        editor = add(new QLSliceSamplerView(CRect(0, 100, 210, 210), &listener, 7, frame, &sampler));
        zoom = dynamic_cast<QLAudioZoomView*>(editor->getControlByTag(0));
        slices = editor->sliceView;
    }
    std::vector<uint32_t> row(int slot) { return std::vector<uint32_t>(sampler.slices[slot], sampler.slices[slot] + 17); }

    modeltest::TimeBase time;
    QLSliceSampler sampler{time.system};
    std::string file;
    QLSliceSamplerView* editor = nullptr;
    QLAudioZoomView* zoom = nullptr;
    QLAudioSliceView* slices = nullptr;
};

TEST_F(SliceViews, LoadByClickAndDragTheRange)
{
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(zoom->getViewSize() == CRect(5, 100, 205, 130));
    EXPECT_TRUE(slices->getViewSize() == CRect(5, 135, 205, 205));
    CNewFileSelector::pushAnswer(file);
    EXPECT_EQ(down(2, 132), kMouseEventNotHandled);  // beside both views: the dialog
    ASSERT_EQ(sampler.frames, 5000);
    EXPECT_EQ(sampler.rangeEnd, 5000u);
    ticks();
    EXPECT_NE(zoom->renderer.offscreen, nullptr);

    EXPECT_EQ(down(5 + 20, 110), kMouseEventHandled);  // near the start: the start jumps there
    EXPECT_EQ(sampler.rangeStart, 500u);
    move(5 + 199, 110);  // within 200 frames of the end: refused
    EXPECT_EQ(sampler.rangeStart, 500u);
    up(5 + 199, 110);
    down(5 + 100, 110);  // the middle third: nothing moves yet
    EXPECT_EQ(sampler.rangeStart, 500u);
    move(5 + 60, 110);  // 1000 frames left ... and against the edge
    EXPECT_EQ(sampler.rangeStart, 0u);
    EXPECT_EQ(sampler.rangeEnd, 4000u);
    up(5 + 60, 110);
    EXPECT_GE(listener.count(), 0u);
}

TEST_F(SliceViews, BoundariesFollowTheMouseAndTheChunk)
{
    std::string path = file;
    ASSERT_EQ(sampler.loadFile(&path[0], false), 1);
    // Edit slot 1 (a restored sample divides the current slot anew, so the chunk keeps slot 1).
    const std::vector<uint32_t> even = row(0);
    std::copy(even.begin(), even.end(), sampler.slices[1]);
    sampler.currentSlot = 1;
    sampler.slices[1][1] = 400;
    down(5 + 8, 150);  // 25 frames a pixel: frame 200, halfway between 0 and 400, takes the left one
    EXPECT_EQ(slices->selectedBoundary, 0);
    EXPECT_EQ(sampler.slices[1][0], 200u);
    up(5 + 8, 150);
    sampler.slices[1][0] = 0;
    sampler.slices[1][1] = even[1];
    down(5 + 76, 150);  // frame 1900: nearest boundary 6 (1875)
    EXPECT_EQ(slices->selectedBoundary, 6);
    move(5 + 92, 150);  // frame 2300: past boundary 7 (2187), which takes index 6
    EXPECT_EQ(slices->selectedBoundary, 7);
    EXPECT_EQ(sampler.slices[1][6], even[7]);
    EXPECT_EQ(sampler.slices[1][7], 2300u);
    up(5 + 92, 150);
    for (int k = 0; k < 16; ++k)
        EXPECT_LE(sampler.slices[1][k], sampler.slices[1][k + 1]) << k;

    QLChunk c;
    modeltest::writeChunk(sampler, c);
    QLSliceSampler back(time.system);
    back.read(c, false);
    EXPECT_EQ(std::vector<uint32_t>(back.slices[1], back.slices[1] + 17), row(1));
}

// Drags of the zoom strip end within the sample wherever the mouse goes, past the strip's
// ends as well: a range dragged by its middle against the right edge, an end marker dragged
// past the strip, a start marker past its left; then seeded drags of every kind.
TEST_F(SliceViews, RangeDragsEndWithinTheSample)
{
    std::string path = file;
    ASSERT_EQ(sampler.loadFile(&path[0], false), 1);
    ASSERT_EQ(sampler.frames, 5000);
    struct Drag {
        const char* name;
        uint32_t start, end;  // the range before
        int from, to;         // strip pixels (25 frames each); the strip spans 5 .. 205
        uint32_t startAfter, endAfter;
    } drags[] = {
        {"middle to the right edge", 2000, 5000, 5 + 120, 5 + 199, 3975, 5000},
        {"middle to the left edge", 0, 3000, 5 + 60, 5 + 1, 0, 1525},
        {"end past the strip", 1000, 4000, 5 + 150, 5 + 230, 1000, 5000},
        {"start past the strip", 1000, 4000, 5 + 45, 5 - 30, 0, 4000},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        sampler.rangeStart = d.start;
        sampler.rangeEnd = d.end;
        down(d.from, 110);
        move(d.to, 110);
        up(d.to, 110);
        EXPECT_EQ(sampler.rangeStart, d.startAfter);
        EXPECT_EQ(sampler.rangeEnd, d.endAfter);
    }
    uint32_t seed = 0x20ce;
    auto draw = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int gesture = 0; gesture < 300; ++gesture) {
        down(5 + draw(201), 110);
        for (int m = 0, moves = 1 + draw(6); m < moves; ++m) {
            move(5 - 100 + draw(401), 110);
            ASSERT_LE(sampler.rangeStart, sampler.rangeEnd) << "gesture " << gesture;
            ASSERT_LE(sampler.rangeEnd, 5000u) << "gesture " << gesture;
        }
        up(5 + draw(201), 110);
    }
}

// A grabbed boundary follows the mouse past any number of neighbours, one at a time or in
// one move: the boundaries stay in order and every other boundary keeps its frame, so that
// the dragged one only changes its own.
TEST_F(SliceViews, BoundaryDraggedPastItsNeighboursLosesNone)
{
    std::string path = file;
    ASSERT_EQ(sampler.loadFile(&path[0], false), 1);
    sampler.currentSlot = 0;
    uint32_t seed = 0x51ce;
    auto draw = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)n);
    };
    for (int gesture = 0; gesture < 300; ++gesture) {
        SCOPED_TRACE("gesture " + std::to_string(gesture));
        down(5 + draw(201), 150);
        for (int m = 0, moves = 1 + draw(5); m < moves && slices->selectedBoundary >= 0; ++m) {
            std::vector<uint32_t> expected = row(0);
            expected.erase(expected.begin() + slices->selectedBoundary);
            const int x = 5 + draw(201);
            move(x, 150);
            expected.push_back((uint32_t)slices->frameAt(x));
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(row(0), expected);
        }
        up(5, 150);
    }
}

TEST_F(SliceViews, RendererAndDrawing)
{
    QLAudioDraw draw(CColor{0, 0, 0, 255}, kWhiteCColor);
    std::vector<float> data(256, 0.5f);
    draw.preDraw(CRect(0, 0, 2, 10), data.data(), 256, frame);  // step 128: stroke to the middle
    ASSERT_NE(draw.offscreen, nullptr);
    EXPECT_EQ(draw.offscreen->getWidth(), 2);
    draw.preDraw(CRect(0, 0, 0, 10), data.data(), 256, frame);  // no columns
    EXPECT_EQ(draw.offscreen->getWidth(), 0);

    clearScreen();
    editor->draw(screen());  // no sample: no markers, boundaries of an empty range at the left edge
    EXPECT_EQ(pixel(0, 115), 0xFF000000u);
    EXPECT_EQ(pixel(5, 115), 0xFF000000u);
    EXPECT_EQ(pixel(5, 140), 0xFFFF0000u);
    std::string path = file;
    sampler.loadFile(&path[0], false);
    sampler.rangeStart = 1000;
    sampler.rangeEnd = 3000;
    clearScreen();
    zoom->draw(screen());
    EXPECT_EQ(pixel(5 + 40, 115), 0xFF00FF00u);  // start marker at 1000 / 5000 of 200 pixels
    EXPECT_EQ(pixel(5 + 120, 115), 0xFFFF0000u);
    slices->draw(screen());
    // Boundary 4 (1250) lies in the range: x = (1250 - 1000) / 2000 * 200 + 5 = 30.
    EXPECT_EQ(pixel(5 + 25, 140), 0xFFFF0000u);
    EXPECT_NE(pixel(5 + 10, 140), 0xFFFF0000u);  // boundary 3 (937) is outside
}

}  // namespace
