// The audio view: its wave area and scroll bars, loading through the dialog and drops,
// loop points moved to zero crossings, the per-tick watch of its data, offsets before the
// first frame, and the peaks of a sox-made file drawn as numpy computes them.
#include <cmath>

#include "QLLib/gui/QLScrollbar.h"
#include "QLLib/sampler/QLSampleData.h"
#include "QLLib/sampler/QLSamplerPlusData.h"
#include "QLLib/views/QLAudioView.h"
#include "platform/vstgui/CDragContainer.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

class AudioView : public viewtest::ViewFixture {
protected:
    std::string wav(const char* name, const std::vector<int16_t>& samples)
    {
        const std::string path = dir.file(name);
        viewtest::writeWav(path, samples);
        return path;
    }
    QLSampleData data;
};

TEST_F(AudioView, WaveAreaAndBars)
{
    auto* v = add(new QLAudioView(CRect(0, 0, 200, 100), &listener, 3, frame, false));
    EXPECT_TRUE(v->displayRect == CRect(3, 8, 180, 88));
    EXPECT_TRUE(v->scrollBarX->getViewSize() == CRect(3, 90, 180, 100));
    EXPECT_TRUE(v->scrollBarY->getViewSize() == CRect(190, 8, 200, 88));
    EXPECT_TRUE(v->scrollCorner->getViewSize() == CRect(190, 90, 200, 100));
    EXPECT_EQ(v->columnPeaks.size(), 177u);
    v->turnOffYScrollbar();
    EXPECT_EQ(v->scrollBarY, nullptr);
    EXPECT_EQ(v->displayRect.right, 200);
    EXPECT_EQ(v->columnPeaks.size(), 197u);
    auto* tiny = add(new QLAudioView(CRect(0, 0, 10, 100), &listener, 3, frame, false));
    EXPECT_TRUE(tiny->displayRect == CRect(-10, 8, 3, 88));
    EXPECT_EQ(tiny->columnPeaks.size(), 13u);
    auto* bare = add(new QLAudioView(CRect(0, 0, 50, 20), &listener, 3, frame, true));
    EXPECT_TRUE(bare->displayRect == CRect(0, 0, 50, 20));
    bare->turnOffYScrollbar();
    EXPECT_EQ(down(10, 10), kMouseEventHandled);  // no data: nothing to load
}

TEST_F(AudioView, LoadsThroughTheDialogAndDrops)
{
    auto* v = add(new QLAudioView(CRect(0, 0, 200, 100), &listener, 3, frame, false));
    v->setData(&data);
    CNewFileSelector::pushAnswer(wav("a.wav", {0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(down(50, 50), kMouseEventNotHandled);
    EXPECT_EQ(data.frames, 8);
    EXPECT_EQ(listener.values, std::vector<float>{8.0f});
    down(50, 50);  // cancelled: the frame count is reported all the same
    EXPECT_EQ(listener.values.back(), 8.0f);

    // A press on a bar holds it; the moves and the release go to it.
    down(100, 95);
    EXPECT_EQ(v->mouseHolder, v->scrollBarX);
    move(100, 115);
    EXPECT_GT(v->zoomX, 0.0f);
    up(100, 115);
    EXPECT_EQ(v->mouseHolder, nullptr);

    QLSamplerPlusData grains;
    auto* g = add(new QLAudioView(CRect(0, 0, 200, 100), &listener, 4, frame, true));
    g->setData(&grains);
    CDragContainer drop(std::vector<std::string>{wav("b.wav", std::vector<int16_t>(4000, 1000))});
    listener.clear();
    EXPECT_TRUE(g->onDrop(&drop, CPoint(10, 10)));
    EXPECT_EQ(grains.rangeLength, 4000);
    EXPECT_EQ(listener.values, std::vector<float>{4000.0f});
    float raw[4] = {0, 0, 0, 0};
    auto* r = add(new QLAudioView(CRect(0, 0, 200, 100), &listener, 5, frame, true));
    r->setData(raw, 4, nullptr, nullptr);
    EXPECT_FALSE(r->onDrop(&drop, CPoint(10, 10)));
}

TEST_F(AudioView, LoopPointsOnZeroCrossings)
{
    auto* v = add(new QLAudioView(CRect(0, 0, 100, 50), &listener, 3, frame, true));
    std::vector<int16_t> s;
    for (int i = 0; i < 100; ++i)
        s.push_back(i % 10 < 5 ? -100 : 100);  // rising crossings at 5, 15, 25, ...
    std::string path = wav("loop.wav", s);
    data.load(&path[0], nullptr, nullptr);
    v->setData(&data);
    v->loopEditEnabled = true;
    controltest::Listener loops;
    v->loopListener = &loops;
    down(0, 20, kLButton | kCommand);  // frame 0: the start moves to the crossing at 5
    EXPECT_EQ(data.loopStart, 5);
    down(50, 20, kLButton | kAlt);  // frame 50: the end moves to 55
    EXPECT_EQ(data.loopEnd, 55);
    EXPECT_EQ(loops.count(), 2u);
    v->loopEditEnabled = false;
    down(0, 20, kLButton | kCommand);  // without loop editing: the dialog (cancelled)
    EXPECT_EQ(data.loopStart, 5);
}

TEST_F(AudioView, TickWatchesItsData)
{
    auto* v = add(new QLAudioView(CRect(0, 0, 100, 50), &listener, 3, frame, true));
    QLSamplerPlusData grains;
    std::string path = wav("g.wav", std::vector<int16_t>(4000, 10));
    grains.loadFile(&path[0], false);
    v->setData(&grains);
    v->setDirty(false);
    v->update(nullptr);
    EXPECT_EQ(listener.values, std::vector<float>{4000.0f});
    v->update(nullptr);
    grains.rangeLength = 120;
    v->setDirty(false);
    v->update(nullptr);
    EXPECT_EQ(listener.values, (std::vector<float>{4000.0f, 120.0f}));
    EXPECT_TRUE(v->isDirty());

    auto* d = add(new QLAudioView(CRect(0, 0, 100, 50), &listener, 3, frame, true));
    d->setData(&data);
    d->draw(screen());
    d->setDirty(false);
    data.newData = 1;
    d->update(nullptr);
    EXPECT_EQ(data.newData, 0);
    EXPECT_TRUE(d->columnsDirty);
    d->setDirty(false);
    data.marker = 12.0f;
    d->update(nullptr);
    EXPECT_EQ(d->shownPosition, 12.0f);
    QLControl stray(CRect(), nullptr, 9, frame, nullptr);
    d->valueChanged(&stray);
    EXPECT_EQ(messages(), std::vector<std::string>{"unknown value in QLAudioView valuechanged : val:"});
}

TEST_F(AudioView, OffsetsBeforeTheFirstFrameWrap)
{
    clearScreen();
    auto* v = add(new QLAudioView(CRect(0, 0, 10, 20), &listener, 3, frame, true));
    float raw[100];
    for (int i = 0; i < 100; ++i)
        raw[i] = (float)i / 100.0f;
    int offset = -5;
    v->setData(raw, 100, nullptr, &offset);
    v->draw(screen());
    EXPECT_EQ(v->columnPeaks[0], 0.99f);  // frames -5 .. 4 read 95 .. 99 and 0 .. 4
    EXPECT_EQ(v->columnPeaks[1], 0.14f);
    v->setData(raw, 0, nullptr, nullptr);  // no frames: the background only
    v->draw(screen());
}

// A sample view's wave starts at the height of the source's first frame, wherever the view
// is scrolled; the grain view's at the frame of its first column.
TEST_F(AudioView, WaveStartsAtTheFirstFrameOfASample)
{
    std::vector<int16_t> s(4000, 32767);
    std::fill(s.begin(), s.begin() + 2000, -32767);
    std::vector<float> raw(s.begin(), s.end());
    for (float& f : raw)
        f /= 32767.0f;
    const std::string path = wav("g.wav", s);
    for (bool grains : {false, true}) {
        clearScreen();
        auto* v = add(new QLAudioView(CRect(0, 0, 100, 20), &listener, 3, frame, true));
        v->fillColor = CColor{0, 0, 0, 255};
        QLSamplerPlusData data;
        if (grains) {
            ASSERT_TRUE(data.loadFile(const_cast<char*>(path.c_str()), false));
            v->setData(&data);
        } else {
            v->setData(raw.data(), 4000, nullptr, nullptr);
        }
        v->zoomX = 0.5f;
        v->scrollX = 1.0f;  // frames 2000 .. 3999, all at the top, 20 to a column
        v->draw(screen());
        // The path runs from its start point down the first column to that column's value.
        const bool fromBottom = pixel(0, 15) != 0xFF000000u;
        EXPECT_EQ(fromBottom, !grains) << (grains ? "grains" : "raw");
    }
}

// Peaks of the sox-made file from numpy, with the view's float steps: above 128 frames a
// column, each column is a vertical stroke between bottom - h and top + h.
constexpr const char* kPeaksCheck = R"(
import wave
img = load(sys.argv[1])
w = wave.open(sys.argv[2])
raw = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.float32)
# the sample data holds the file's samples as the audio-file reader converts them to 16 bits
held = np.clip(np.trunc(raw / np.float32(32768) * np.float32(32767)), -32767, 32767).astype(np.float32)
s = held * np.float32(1.0 / 32768)
L, T, R, B = 10, 10, 190, 90
W, H, N = R - L, B - T, len(s)
step = np.float32(N) / np.float32(W)
p = np.float32(0)
errors = []
hs = []
for c in range(W):
    i = int(p)
    k = i; hi = np.float32(0); lo = np.float32(0)
    while np.float32(k) < np.float32(i) + step:
        v = s[k % N]; hi = max(hi, v); lo = min(lo, v); k += 1
    v = hi if abs(hi) > abs(lo) else lo
    hs.append(max(0, min(H, int(np.float32(H) * np.float32(1) * (v * np.float32(0.5) + np.float32(0.5))))))
    p = np.float32(p + step)
for c in range(3, W - 1):
    x = L + c
    a, b = sorted((B - hs[c], T + hs[c]))
    for y in range(a + 1, b):
        if tuple(img[y, x]) != (255, 255, 0): errors.append(('inside', x, y, img[y, x])); break
    ends = [B - hs[c], T + hs[c], B - hs[c - 1], T + hs[c - 1], B - hs[c + 1], T + hs[c + 1]]
    for y in (min(ends) - 2, max(ends) + 2):
        if T < y < B and tuple(img[y, x]) != (0, 0, 80): errors.append(('outside', x, y, img[y, x])); break
finish(errors[:5])
)";

TEST_F(AudioView, PeaksOfASoxFile)
{
    const std::string sine = dir.file("sine.wav");
    ASSERT_EQ(testsupport::runCommand({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", sine, "synth", "1", "sine",
                                       "3", "vol", "0.8"}),
              0)
        << "sox is needed";
    clearScreen();
    auto* v = add(new QLAudioView(CRect(10, 10, 190, 90), &listener, 3, frame, true));
    v->fillColor = CColor{0, 0, 80, 255};
    CNewFileSelector::pushAnswer(sine);
    v->setData(&data);
    down(50, 50);
    ASSERT_EQ(data.frames, 44100);
    v->draw(screen());
    const std::string png = dir.file("peaks.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(kPeaksCheck, png, sine);
}

}  // namespace
