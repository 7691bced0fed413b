// Film-strip knobs and faders: frames chosen by both frame rules (pictured and
// decoded by numpy), drags, Shift, wheel, resets, context menus, followers and the
// overlay gate.
#include <cmath>
#include <limits>
#include <sstream>

#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

// Building and placing a knob is the part these tests share. Each test then sets the knob's public
// fields directly and drives it through the mouse, tick and draw helpers inherited from Fixture.
class Knob : public Fixture {
protected:
    // The frame height passed to the knob is the height of its rectangle, so a strip used with it
    // needs frames as tall as the view. The 3 is the tag that the menu test later finds again as
    // the menu's additional ID.
    QLKnob* knob(CBitmap* strip, int frames, float speed = 1.0f, CRect r = CRect(100, 100, 130, 130))
    {
        auto* k = add(new QLKnob(r, &listener, 3, frame, strip, r.getHeight(), frames, speed));
        return k;
    }
};

// The even rule truncates frames * v and turns a result outside the strip into the last frame. The
// plain rule truncates (frames - 1) * v and leaves it unclamped. With 16 frames, 0.99 gives 15.84,
// so 15, against 14.85, so 14; -0.5 gives -8, so 15, against -7.5, so -7.
TEST_F(Knob, FrameRules)
{
    QLKnob* k = knob(nullptr, 16);
    const struct {
        int frames;
        float v;
        int even;
        int plain;
    } cases[] = {{16, 1.0f, 15, 15}, {121, 0.5f, 60, 60}, {16, 0.99f, 15, 14}, {16, 0.0f, 0, 0},
                 {16, -0.5f, 15, -7}, {16, 1.5f, 15, 22}, {129, 0.3f, 38, 38}};
    for (const auto& c : cases) {
        k->numFrames = c.frames;
        k->evenFrames = 1;
        EXPECT_EQ(k->frameIndex(c.v), c.even) << c.frames << " " << c.v;
        k->evenFrames = 0;
        EXPECT_EQ(k->frameIndex(c.v), c.plain) << c.frames << " " << c.v;
    }
    k->evenFrames = 1;
    // NaN fails ordinary range comparisons, so it needs its own expectation: frame 0, not the last
    // frame that other out-of-range values get.
    EXPECT_EQ(k->frameIndex(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Two descriptions of one scene are built side by side: the controls draw into the frame, and a
// text list records the position, value and rule of each. The script recomputes the expected
// pixels from the list alone, so a control and its list line must change together.
TEST_F(Knob, StripsAndFadersPictured)
{
    testsupport::TempDir tmp;
    CBitmap* strip = controltest::indexedStrip(12, 10, 16);
    CBitmap* handle = controltest::solidBitmap(6, 4, 0xFFC8A064u);
    // The values -0.5 and 1.5 are here for the plain rule, whose frames -7 and 22 lie outside the
    // strip and must draw nothing.
    const float values[] = {0.0f, 0.1f, 0.33f, 0.5f, 0.77f, 0.99f, 1.0f, -0.5f, 1.5f, 0.0625f};
    std::ostringstream spec;
    // The script takes any nonzero pixel as something drawn, both for frames outside the strip and
    // around the horizontal handles, so the background has to be black first.
    clearScreen();
    int x = 0;
    for (float v : values) {
        for (int even = 0; even < 2; ++even) {
            QLKnob* k = knob(strip, 16, 1.0f, CRect(x, 0, x + 12, 10));
            k->evenFrames = even;
            k->setValue(v);
            k->draw(screen());
            spec << "k " << x << " 0 " << v << " " << even << "\n";
            // Knobs are 12 wide and step by 14, which leaves a gap of two pixels and keeps one
            // knob from painting over its neighbour's block.
            x += 14;
        }
    }
    int y = 20;
    for (float v : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        // The handle is 6 by 4, so it travels 50 - 6 = 44 pixels here: 0.9 gives 39.6, drawn at
        // 39. The script also counts 6 * 4 = 24 lit pixels in the row, which catches a handle
        // drawn twice.
        QLKnob* h = knob(handle, 1, 1.0f, CRect(0, y, 50, y + 4));
        h->mode = 2;
        h->orientation = 1;
        h->setValue(v);
        h->draw(screen());
        // A vertical handle travels 40 - 4 = 36 pixels and counts from the bottom: 0 puts its top
        // at 56, 0.25 at 47 and 1 at 20. As y grows by 6 the columns move by 12, clear of each
        // other and of the horizontal faders that end at 50.
        QLKnob* vert = knob(handle, 1, 1.0f, CRect(60 + (y - 20) * 2, 20, 66 + (y - 20) * 2, 60));
        vert->mode = 2;
        vert->orientation = 2;
        vert->setValue(v);
        vert->draw(screen());
        spec << "h 0 " << y << " " << v << " 0\n";
        spec << "v " << 60 + (y - 20) * 2 << " 20 " << v << " 0\n";
        y += 6;
    }
    std::string png = tmp.file("knobs.png");
    std::string list = tmp.file("knobs.txt");
    testsupport::writeFile(list, spec.str());
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
errors = []
for line in open(sys.argv[2]):
    kind, x, y, v, even = line.split()
    x, y, even = int(x), int(y), int(even)
    v = np.float32(v)
    if kind == 'k':
        if even:
            i = int(np.trunc(16.0 * float(v)))
            if i < 0 or i >= 16: i = 15
        else:
            i = int(np.trunc(np.float32(15) * v))
        block = img[y:y + 10, x:x + 12]
        if 0 <= i < 16:
            want = np.array([i, 0, 0x5A])
            if not (block == want).all(): errors.append((kind, x, v, even, i, block[0, 0].tolist()))
        elif block.any():
            errors.append((kind, x, v, even, 'should draw nothing'))
    elif kind == 'h':
        hx = x + int(np.trunc((50 - 6) * float(v)))
        if not (img[y:y + 4, hx:hx + 6] == [200, 160, 100]).all(): errors.append((kind, v, hx))
        if img[y:y + 4, x:x + 50].any(axis=2).sum() != 24: errors.append((kind, v, 'extra pixels'))
    else:
        hy = y + int(np.trunc((40 - 4) * (1.0 - float(v))))
        if not (img[hy:hy + 4, x:x + 6] == [200, 160, 100]).all(): errors.append((kind, v, hy))
finish(errors)
)",
                        png, list);
    // The test gives up its own references only after the last draw and the picture check.
    strip->forget();
    handle->forget();
}

// The expected values repeat the float arithmetic in a fixed order because they are compared
// exactly; a simplified constant such as 0.56f could differ in the last bit.
TEST_F(Knob, DragsShiftAndWheel)
{
    QLKnob* k = knob(nullptr, 16, 0.6f);
    k->setValue(0.5f);
    EXPECT_EQ(down(110, 110), kMouseEventHandled);
    move(110, 100);
    // Ten pixels up at speed 0.6 add 10 * 0.006, which takes 0.5 to about 0.56.
    EXPECT_EQ(k->getValue(), 0.5f + -10.0f * (0.6f * -0.01f));
    move(110, 90, kLButton | kShift);
    // Shift makes the step twenty times finer, 0.0003 a pixel, and applies from the last mouse
    // position. The value goes on from 0.56 to about 0.563 without a jump.
    EXPECT_EQ(k->getValue(), 0.5f + -10.0f * (0.6f * -0.01f) + -10.0f * (0.6f * -0.0005f));
    move(110, -2000);
    EXPECT_EQ(k->getValue(), 1.0f);
    EXPECT_EQ(up(110, -2000), kMouseEventHandled);
    EXPECT_EQ(k->dragging, 0);
    k->setValue(0.5f);
    listener.clear();
    EXPECT_TRUE(k->onWheel(CPoint(110, 110), 1.0f, 0));
    // The wheel ignores the knob's speed of 0.6: one notch adds 0.35 * 0.05 = 0.0175. With Shift a
    // notch is 0.11 * 0.05 = 0.0055.
    EXPECT_EQ(k->getValue(), 0.5f + 1.0f * -0.35f * -0.05f);
    EXPECT_TRUE(k->onWheel(CPoint(110, 110), -1.0f, kShift));
    EXPECT_EQ(k->getValue(), 0.5f + 1.0f * -0.35f * -0.05f + -1.0f * -0.11f * -0.05f);
    EXPECT_EQ(listener.count(), 2u);
    k->springBack = 1;
    // A knob that springs back has no release after a wheel turn to return it, and it refuses the
    // wheel.
    EXPECT_FALSE(k->onWheel(CPoint(110, 110), 1.0f, 0));
    k->springBack = 0;
    k->setValue(0.999f);
    k->onWheel(CPoint(110, 110), 5.0f, 0);
    EXPECT_EQ(k->getValue(), 1.0f);
}

TEST_F(Knob, ResetsJumpsAndMenus)
{
    QLKnob* k = knob(nullptr, 16);
    k->setDefaultValue(0.25f);
    for (int mode : {0, 1, 2}) {
        k->mode = mode;
        k->setValue(0.9f);
        // The reset works the same in all three modes and ends the gesture at the press, which is
        // why no release follows.
        EXPECT_EQ(down(110, 110, kLButton | kApple), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(k->getValue(), 0.25f);
    }
    k->mode = 0;
    k->setValue(0.9f);
    down(110, 110, kLButton | kDoubleClick);
    EXPECT_EQ(k->getValue(), 0.25f);
    k->mode = 1;  // a double click jumps like a single click
    EXPECT_EQ(down(110, 115, kLButton | kDoubleClick), kMouseEventHandled);
    // The press lies 15 pixels below the top of a view 30 high, and the value counts from the
    // bottom: 1 - 15 / 30 = 0.5.
    EXPECT_EQ(k->getValue(), 1.0f - 15.0f / 30.0f);
    up(110, 115);

    // A vertical fader jumps, then follows relatively; a horizontal one follows absolutely.
    k->mode = 2;
    down(110, 124);
    EXPECT_EQ(k->getValue(), 1.0f - 24.0f / 30.0f);
    move(110, 114);
    // The jump gave 1 - 24 / 30 = 0.2. The move then adds 10 * 0.01 to that, about 0.3, where
    // following the mouse absolutely would give 1 - 14 / 30.
    EXPECT_EQ(k->getValue(), (1.0f - 24.0f / 30.0f) + -10.0f * (1.0f * -0.01f));
    up(110, 114);
    k->horizontal = 1;
    down(106, 110);
    EXPECT_EQ(k->getValue(), 6.0f / 30.0f);
    move(400, 110);
    EXPECT_EQ(k->getValue(), 1.0f);
    up(400, 110);

    // Right button without a menu starts a drag; with one (or Control) the menu opens.
    k->mode = 0;
    k->horizontal = 0;
    // This has to run before addMenu, since the same press opens the menu once one is attached.
    EXPECT_EQ(down(110, 110, kRButton), kMouseEventHandled);
    up(110, 110);
    auto* menu = add(new QLOptionMenu(CRect(0, 0, 50, 20), nullptr, 9, frame, nullptr, 1));
    menu->fontSize = 16;
    menu->addEntry("Learn");
    menu->setVisible(false);
    k->addMenu(menu);
    for (long buttons : {(long)kRButton, (long)(kLButton | kControl)}) {
        EXPECT_EQ(down(115, 112, buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_TRUE(menu->isOpen);
        // The list opens one pixel to the right of the press at 115.
        EXPECT_EQ(menu->listRect.left, 116);
        EXPECT_EQ(menu->getAdditionalID(), 3);
        EXPECT_EQ(k->dragging, 0);
        menu->looseFocus(nullptr);
    }
}

// Releasing reports the value once even when the mouse never moved, so a listener learns that the
// gesture has ended.
TEST_F(Knob, ReleaseSpringsBackOrDropsTheHeldFlag)
{
    QLKnob* k = knob(nullptr, 16);
    float held = 0.0f;
    k->heldFlag = &held;
    k->setValue(0.7f);
    down(110, 110);
    EXPECT_EQ(held, 1.0f);
    listener.clear();
    up(110, 110);
    EXPECT_EQ(held, 0.0f);
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.values[0], 0.7f);
    k->springBack = 1;
    down(110, 110);
    move(110, 100);
    up(110, 100);
    // The drag had raised the value from 0.7 to about 0.8; the release puts it at the centre, not
    // back at the value before the press.
    EXPECT_EQ(k->getValue(), 0.5f);
}

// A tick maps the source linearly from its range to 0..1: (15 - 10) / (20 - 10) = 0.5, and 12
// gives 0.2. While the knob is held the ticks leave its value alone, and the first tick after the
// release catches up.
TEST_F(Knob, FollowsItsSourceExceptWhileDragged)
{
    QLKnob* k = knob(nullptr, 16);
    float source = 15.0f;
    k->valueSource = &source;
    k->sourceMin = 10.0f;
    k->sourceMax = 20.0f;
    ticks();
    EXPECT_EQ(k->getValue(), 0.5f);
    down(110, 110);
    source = 12.0f;
    ticks();
    EXPECT_EQ(k->getValue(), 0.5f);
    up(110, 110);
    ticks();
    EXPECT_EQ(k->getValue(), 0.2f);
    source = std::numeric_limits<float>::quiet_NaN();
    ticks();
    k->draw(screen());  // a NaN source draws and converts safely
}

TEST_F(Knob, OverlayGateAndTextWithoutStrip)
{
    QLKnob* k = knob(nullptr, 16);
    k->setName("Cutoff");
    k->setValue(0.5f);
    std::vector<CDrawContext::DrawnText> drawn;
    // The recorder is set on the class, not on one context, and points at a local vector. It has
    // to be taken off again before the vector goes out of scope.
    CDrawContext::setTextRecorder(&drawn);
    k->draw(screen());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "0.50");
    EXPECT_EQ(drawn[1].text, "Cutoff");

    CBitmap* marker = controltest::solidBitmap(4, 30, 0xFF00FF00u);
    float overlay = 0.25f;
    k->overlayBitmap = marker;
    k->overlaySource = &overlay;
    k->orientation = 1;
    const struct {
        bool bound;
        float gate;
        bool drawn;
    } cases[] = {{false, 0.0f, false}, {true, 1.0f, false}, {true, 0.5f, true}};
    for (const auto& c : cases) {
        effect.bound = c.bound;
        effect.gate = c.gate;
        drawn.clear();
        clearScreen();
        k->draw(screen());
        EXPECT_EQ(drawn.size(), c.drawn ? 2u : 1u);  // the gate stops drawing before the name
        // The marker is 4 wide and as tall as the knob, so it has 30 - 4 = 26 pixels of travel: 26
        // * 0.25 = 6.5 puts its left edge at 106.
        int mx = 100 + (int)((30 - 4) * 0.25f);
        EXPECT_EQ(pixel(mx, 110) == 0xFF00FF00u, c.drawn);
    }
    CDrawContext::setTextRecorder(nullptr);
    EXPECT_EQ(k->lastOverlayValue, 0.25f);
    marker->forget();
}

}  // namespace
