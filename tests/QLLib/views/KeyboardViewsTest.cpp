// The keyboards: points to keys, velocities, note requests through the key-state record
// while pressing, sliding and releasing, latching, select mode, octave buttons, and the
// pictures of both keyboards checked key by key against numpy.
#include "QLLib/views/QLKeyboardView.h"
#include "QLLib/views/QLKeyboardView2.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

// Frame k of the strip with base b carries controltest::frameWord(b + k).
CBitmap* strip(int base, int width, int frameHeight, int frames)
{
    auto* b = new CBitmap();
    std::vector<uint32_t> pixels;
    for (int k = 0; k < frames; ++k)
        pixels.insert(pixels.end(), (size_t)width * frameHeight, controltest::frameWord(base + k));
    b->setPixels(pixels, width, frameHeight * frames);
    return b;
}

struct KeyRecorder : QLKeyboardListener {
    void keyPressed(int key, int velocity, int right) override { calls.push_back({key, velocity, right}); }
    std::vector<std::vector<int>> calls;
};

class Keyboards : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        bitmaps = {strip(0, 12, 60, 4), strip(16, 12, 60, 4), strip(32, 12, 60, 4), strip(48, 8, 35, 4)};
    }
    void TearDown() override
    {
        for (CBitmap* b : bitmaps)
            b->forget();
        ViewFixture::TearDown();
    }
    template <class K>
    K* make(int left, int top, int octaves, int width)
    {
        K* k = add(new K(CRect(left, top, left + width, top + 60), &listener, 5, frame));
        k->octaves = octaves;
        k->whiteBitmapCF = bitmaps[0];
        k->whiteBitmapDGA = bitmaps[1];
        k->whiteBitmapEB = bitmaps[2];
        k->blackBitmap = bitmaps[3];
        const int xs[5] = {8, 20, 44, 56, 68};
        for (int i = 0; i < 5; ++i)
            k->blackKeyRects[i] = CRect(xs[i], 0, xs[i] + 8, 35);
        k->keyState = &state;
        return k;
    }
    void press(int key, bool on)
    {
        if (on)
            state.pressedMask[key / 32] |= 1u << (key % 32);
        else
            state.pressedMask[key / 32] &= ~(1u << (key % 32));
    }
    std::vector<CBitmap*> bitmaps;
    QLKeyState state;
};

TEST_F(Keyboards, PointsToKeys)
{
    auto* k = make<QLKeyboardView>(0, 100, 4, 336);
    float lowest = 0.0f;
    const struct {
        int x, y, key;
    } cases[] = {{5, 150, 0}, {12, 150, 0}, {84, 150, 12}, {10, 110, 1}, {16, 135, 1}, {16, 136, 2},
                 {336, 150, 48}, {0, 99, -1}, {0, 161, -1}};
    for (const auto& c : cases) {
        CPoint p(c.x, c.y);
        EXPECT_EQ(k->mouseToKey(p), c.key) << c.x << "," << c.y;
    }
    k->lowestNote = &lowest;
    lowest = 36.0f;
    CPoint p(84, 150);
    EXPECT_EQ(k->mouseToKey(p), 48);
    lowest = 120.0f;  // key 132 lies beyond MIDI
    EXPECT_EQ(k->mouseToKey(p), -1);
    auto* wide = make<QLKeyboardView2>(0, 200, 4, 400);
    CPoint right(390, 250);
    EXPECT_EQ(wide->mouseToKey(right), -1);
    auto* empty = make<QLKeyboardView>(0, 300, 4, 0);
    CPoint origin(0, 310);
    EXPECT_EQ(empty->mouseToKey(origin), -1);
    EXPECT_EQ(QLKeyboardLayout::velocity(CRect(0, 100, 10, 160), CPoint(0, 100)), 27);
    EXPECT_EQ(QLKeyboardLayout::velocity(CRect(0, 100, 10, 160), CPoint(0, 160)), 127);
    EXPECT_EQ(QLKeyboardLayout::velocity(CRect(0, 100, 10, 100), CPoint(0, 100)), 27);
}

TEST_F(Keyboards, OctaveButtons)
{
    auto* k = make<QLKeyboardView>(0, 100, 4, 336);
    float lowest = 60.0f;
    k->lowestNote = &lowest;
    QLControl up(CRect(), nullptr, QLKeyboardView::kOctaveUpTag, frame, nullptr);
    QLControl downButton(CRect(), nullptr, QLKeyboardView::kOctaveDownTag, frame, nullptr);
    up.setValue(1.0f);
    downButton.setValue(1.0f);
    k->valueChanged(&up);
    EXPECT_EQ(lowest, 72.0f);
    k->valueChanged(&up);
    EXPECT_EQ(lowest, 72.0f);
    lowest = 24.0f;
    k->valueChanged(&downButton);
    EXPECT_EQ(lowest, 12.0f);
    k->valueChanged(&downButton);
    EXPECT_EQ(lowest, 12.0f);
    up.setValue(0.0f);
    k->valueChanged(&up);
    EXPECT_EQ(lowest, 12.0f);
    QLControl stray(CRect(), nullptr, 3, frame, nullptr);
    auto* k2 = make<QLKeyboardView2>(0, 200, 4, 336);
    k->valueChanged(&stray);
    k2->valueChanged(&stray);
    EXPECT_EQ(messages(), (std::vector<std::string>{"unknown value in QLKeyboardView::valueChanged : val:",
                                                    "unknown value in QLKeyboardView2::valueChanged : val:"}));
}

TEST_F(Keyboards, PlayPressSlideAndRelease)
{
    auto* k = make<QLKeyboardView>(0, 100, 4, 336);
    KeyRecorder keys;
    k->keyListener = &keys;
    EXPECT_EQ(down(5, 130), kMouseEventHandled);
    EXPECT_EQ(state.noteOnKey, 0);
    EXPECT_EQ(state.noteOnVelocity, 77);
    EXPECT_EQ(keys.calls, (std::vector<std::vector<int>>{{0, 77, 0}}));
    move(29, 150);  // a request is pending: no slide yet
    EXPECT_EQ(k->heldKey, 0);
    state.noteOnKey = -1;  // the player takes it
    press(0, true);
    move(30, 150);
    EXPECT_EQ(state.noteOffKey, 0);
    EXPECT_EQ(k->heldKey, 0);
    state.noteOffKey = -1;
    press(0, false);
    move(31, 150);
    EXPECT_EQ(state.noteOnKey, 4);
    EXPECT_EQ(k->heldKey, 4);
    up(31, 150);  // the note-on was not taken: withdrawn, and a note-off posted
    EXPECT_EQ(state.noteOnKey, -1);
    EXPECT_EQ(state.noteOffKey, 4);
    EXPECT_EQ(k->heldKey, -1);
    // A left press on a sounding key asks for its note-off only; a right press toggles.
    state.noteOffKey = -1;
    press(12, true);
    down(86, 150);
    up(86, 150);
    EXPECT_EQ(state.noteOffKey, 12);
    EXPECT_EQ(state.noteOnKey, -1);
    down(98, 150, kRButton);
    EXPECT_EQ(state.noteOnKey, 14);
    EXPECT_EQ(keys.calls.back(), (std::vector<int>{14, 110, 1}));
}

TEST_F(Keyboards, SecondKeyboardSlidesAndLatches)
{
    auto* k = make<QLKeyboardView2>(0, 100, 4, 336);
    k->latchEnabled = true;
    const int keysPressed[4] = {0, 4, 4, 4};
    const int on[4] = {0, 4, -1, 4}, off[4] = {-1, 0, 4, -1}, latched[4] = {0, 4, -1, 4};
    for (int i = 0; i < 4; ++i) {
        state.noteOnKey = state.noteOffKey = -1;
        down(5 + 12 * (keysPressed[i] / 2), 150, kRButton);
        EXPECT_EQ(state.noteOnKey, on[i]) << i;
        EXPECT_EQ(state.noteOffKey, off[i]) << i;
        EXPECT_EQ(k->latchedKey, latched[i]) << i;
    }
    state.noteOnKey = state.noteOffKey = -1;
    press(0, true);
    k->heldKey = 0;
    move(29, 150);  // from a sounding key: note-off and note-on at once
    EXPECT_EQ(state.noteOffKey, 0);
    EXPECT_EQ(state.noteOnKey, 4);
    up(29, 150);  // note-on still pending: only withdrawn
    EXPECT_EQ(state.noteOnKey, -1);
    EXPECT_EQ(state.noteOffKey, 0);
}

TEST_F(Keyboards, SelectModeReportsKeys)
{
    auto* k = make<QLKeyboardView>(0, 100, 4, 336);
    k->selectMode = true;
    k->whiteBitmapCF = nullptr;  // select mode needs no pictures
    down(5, 150);
    move(29, 150);
    move(30, 150);
    up(30, 150);
    EXPECT_EQ(listener.values, (std::vector<float>{0.0f, 4.0f, -1.0f}));
    EXPECT_EQ(state.noteOnKey, -1);
}

TEST_F(Keyboards, UpdateWatchesTheRecordAndTheOffset)
{
    auto* k = make<QLKeyboardView>(0, 100, 4, 336);
    float lowest = 0.0f;
    k->lowestNote = &lowest;
    k->draw(screen());
    k->setDirty(false);
    k->update(nullptr);
    EXPECT_FALSE(k->isDirty());
    press(5, true);
    k->frozen = true;
    k->update(nullptr);
    EXPECT_FALSE(k->isDirty());
    k->frozen = false;
    k->update(screen());  // drawn at once with a context
    EXPECT_EQ(k->lastMask[0], 1u << 5);
    lowest = 12.0f;
    k->update(nullptr);
    EXPECT_TRUE(k->isDirty());
    auto* k2 = make<QLKeyboardView2>(0, 200, 4, 336);
    float selected = 7.0f;
    k2->selectedNote = &selected;
    k2->draw(screen());
    k2->setDirty(false);
    k2->update(nullptr);
    EXPECT_FALSE(k2->isDirty());
    selected = 9.0f;
    k2->update(nullptr);
    EXPECT_TRUE(k2->isDirty());
}

// Every pixel of both keyboards from the frame rules: white strips CF (base 0), DGA (16),
// EB (32), black strip (48); frames from the sounding keys, marks and the selected key.
constexpr const char* kKeyboardCheck = R"(
img = load(sys.argv[1])
def word(k): return (k & 255, (k >> 8) & 255, 0x5A)
def expected(x0, y0, octaves, lowest, sounding, marks, join, selected):
    exp = img.copy()
    kinds = [0, 16, 32, 0, 16, 16, 32]
    n, prev = lowest, -1
    for i in range(7 * octaves):
        p = i % 7
        if selected is None:
            f = marks.get(n, 0)
            if n in sounding: f += 2 if (join and prev in sounding) else 1
        else:
            f = marks.get(n, 0) + (1 if n == selected else 0)
        exp[y0:y0 + 60, x0 + 12 * i:x0 + 12 * (i + 1)] = word(kinds[p] + f)
        prev = n
        n += 1 if p in (2, 6) else 2
    for o in range(octaves):
        for k, (bx, semi) in enumerate(zip([8, 20, 44, 56, 68], [1, 3, 6, 8, 10])):
            note = lowest + 12 * o + semi
            if selected is None: f = marks.get(note, 0) + (1 if note in sounding else 0)
            else: f = marks.get(note, 0) + (1 if note == selected else 0)
            x = x0 + 84 * o + bx
            exp[y0:y0 + 35, x:x + 8] = word(48 + f)
    return exp
e = expected(0, 100, 2, 36, {36, 38, 40, 37, 49}, {43: 2, 46: 1}, True, None)
same(img[100:160, 0:168], e[100:160, 0:168])
e2 = expected(0, 200, 2, 36, set(), {43: 2, 46: 1}, False, 45)
same(img[200:260, 0:168], e2[200:260, 0:168])
)";

TEST_F(Keyboards, PicturesShowSoundingAndSelectedKeys)
{
    clearScreen();
    float lowest = 36.0f, selected = 45.0f;
    auto* k = make<QLKeyboardView>(0, 100, 2, 168);
    k->lowestNote = &lowest;
    k->joinPressed = true;
    for (int key : {36, 38, 40, 37, 49})
        press(key, true);
    state.keyMarks[43] = 2;
    state.keyMarks[46] = 1;
    auto* k2 = make<QLKeyboardView2>(0, 200, 2, 168);
    k2->lowestNote = &lowest;
    k2->selectedNote = &selected;
    k->draw(screen());
    k2->draw(screen());
    const std::string png = dir.file("keys.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(kKeyboardCheck, png);
    // Keys beyond MIDI are skipped: a keyboard starting at 120 draws its first octave only,
    // and of it the keys up to 127 (G): black F# 126 is drawn, black G# 128 is not, so the
    // place of its rectangle shows G 127's white key on the left and nothing on the right.
    lowest = 120.0f;
    clearScreen();
    k->draw(screen());
    k2->draw(screen());
    EXPECT_EQ(pixel(5, 150), controltest::frameWord(0));
    EXPECT_EQ(pixel(12 * 7 + 5, 150), 0xFF000000u);
    for (int top : {100, 200}) {
        SCOPED_TRACE(top);
        EXPECT_EQ(pixel(46, top + 10), controltest::frameWord(48));  // F# 126
        EXPECT_EQ(pixel(57, top + 10), controltest::frameWord(16));  // G 127 beside where G# would lie
        EXPECT_EQ(pixel(58, top + 40), controltest::frameWord(16));
        for (int x = 60; x < 64; ++x)
            EXPECT_EQ(pixel(x, top + 10), 0xFF000000u) << x;  // no G# 128, no A 129
    }
}

}  // namespace
