// Value and text displays: number texts against printf(1), strips chosen by their
// sources (pictured and decoded by numpy), drags, wheel, mode switch and menus.
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

class Display : public Fixture {
protected:
    // The display reports to the fixture's listener, so listener.count() tells how many changes it
    // sent. The default rectangle contains the point (110, 110), where the tests press.
    QLDisplay* display(CRect r = CRect(100, 100, 160, 120))
    {
        return add(new QLDisplay(r, &listener, 8, frame));
    }
};

// Hexadecimal notation loses no bits: 0.5f becomes 0x1p-1, and 0.1f keeps its real value instead
// of being rounded to a decimal 0.1.
std::string exactText(float v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", (double)v);  // exact, also for printf(1) and python
    return text;
}

TEST_F(Display, NumberTextsMatchPrintf)
{
    QLDisplay* d = display();
    // The prefix "%n%s%d" and the unit "%%" must come out literally. They are passed to printf as
    // arguments, never as part of the format, so the expected text contains them unchanged.
    const struct {
        float value;
        int width;
        int precision;
        const char* prefix;
        const char* unit;
    } cases[] = {{0.5f, 3, 3, "", ""},          {0.5f, 3, 3, "Rate", ""},      {0.5f, 3, 3, "", " Hz"},
                 {-12.25f, 8, 1, "Gain", " dB"}, {1234.5678f, 2, 0, "", "ms"}, {0.1f, 12, 9, "x", "y"},
                 {3.0f, 3, 3, "%n%s%d", "%%"},   {1e20f, 3, 3, "", ""}};
    for (const auto& c : cases) {
        d->setValue(c.value);
        d->width = c.width;
        d->precision = c.precision;
        d->prefix = c.prefix;
        d->unit = c.unit;
        // A prefix is followed by one space, and an empty one by none; the empty string is still
        // passed, to use up its "%s". For -12.25 with width 8 and one decimal the format is "%s
        // %8.1f%s", which pads the five characters of "-12.2" with three spaces.
        std::string format = std::string(*c.prefix ? "%s " : "%s") + "%" + std::to_string(c.width) + "." +
                             std::to_string(c.precision) + "f%s";
        std::string expected;
        ASSERT_EQ(testsupport::runCommand({"printf", format, c.prefix, exactText(c.value), c.unit}, &expected), 0);
        EXPECT_EQ(d->numberText(), expected) << format;
    }
    d->prefix.clear();
    d->unit = " Hz";
    // Integer values are cut toward zero, so -2.9 gives -2 and not -3.
    d->integerValue = 1;
    d->setValue(-2.9f);
    EXPECT_EQ(d->numberText(), "-2 Hz");
    d->setValue(-300001.0f);
    EXPECT_EQ(d->numberText(), "");
    // The under-limit text replaces the whole number text: the unit is still " Hz" but does not
    // appear behind "off".
    d->underLimitText = "off";
    EXPECT_EQ(d->numberText(), "off");
    d->integerValue = 0;
    // A converter takes over the formatting. The prefix is then joined without the space that
    // printf-style texts get, and the unit is left out, so the result is "P:<0.25>" although the
    // unit is still set.
    d->setstrconvert([](float v, char* text) { std::snprintf(text, 64, "<%g>", (double)v); });
    d->prefix = "P:";
    d->setValue(0.25f);
    EXPECT_EQ(d->numberText(), "P:<0.25>");
}

TEST_F(Display, DragsWheelAndRelease)
{
    QLDisplay* d = display();
    d->setValue(0.5f);
    EXPECT_EQ(down(110, 110), kMouseEventHandled);
    move(110, 100);
    // Ten pixels up is a distance of -10, and at -0.01 of the range per pixel the value rises by
    // 0.1 to 0.6. With shift a pixel counts 0.0005, so the next ten add only 0.005. The comparison
    // is exact, so the expected value is spelled out as the same steps of float arithmetic and not
    // as a rounded decimal.
    EXPECT_EQ(d->getValue(), 0.5f + -10.0f * (1.0f * -0.01f));
    move(110, 90, kLButton | kShift);
    EXPECT_EQ(d->getValue(), 0.5f + -10.0f * (1.0f * -0.01f) + -10.0f * (1.0f * -0.0005f));
    up(110, 90);
    // The whole gesture gives two reports for its two moves.
    EXPECT_EQ(listener.count(), 2u);

    d->showValue = 0;
    listener.clear();
    down(110, 110);
    move(110, 50);
    up(110, 50);
    EXPECT_EQ(listener.count(), 0u);  // no drags without the value
    // Hiding the value stops drags but not the wheel.
    EXPECT_TRUE(d->onWheel(CPoint(110, 110), 2.0f, 0));
    EXPECT_EQ(listener.count(), 1u);

    d->showValue = 1;
    d->integerValue = 1;
    d->setMin(-5.0f);
    d->setMax(5.0f);
    // A press and release without a move is enough to bring an integer value to a whole number,
    // cut toward zero: 2.9 becomes 2 and -1.5 becomes -1. The wider range set above makes room for
    // both values.
    for (auto c : {std::make_pair(2.9f, 2.0f), std::make_pair(-1.5f, -1.0f)}) {
        d->setValue(c.first);
        down(110, 110);
        up(110, 110);
        EXPECT_EQ(d->getValue(), c.second);
    }
    d->setMouseEnabled(false);
    EXPECT_EQ(down(110, 110), kMouseEventNotHandled);
    EXPECT_FALSE(d->onWheel(CPoint(110, 110), 1.0f, 0));
}

TEST_F(Display, ModeSwitchMenuAndInfoSource)
{
    QLDisplay* d = display();
    d->setstr("Cut");
    // A null text leaves the old one in place, as "Cut" is still drawn below.
    d->setstr(nullptr);
    d->setValue(0.5f);
    // The switch is neither 0 nor 1 here, and the display then draws no text at all.
    float mode = 0.5f;
    d->modeSwitch = &mode;
    std::vector<CDrawContext::DrawnText> drawn;
    CDrawContext::setTextRecorder(&drawn);
    d->draw(screen());
    EXPECT_TRUE(drawn.empty());
    mode = 0.0f;
    d->draw(screen());
    mode = 1.0f;
    d->draw(screen());
    d->modeSwitch = nullptr;
    // This control has no info of its own, so it answers "no info". That text among the recorded
    // ones shows that the display asked its info source.
    QLControl info(CRect(0, 0, 1, 1), nullptr, 0, frame, nullptr);
    d->infoSource = &info;
    d->draw(screen());
    CDrawContext::setTextRecorder(nullptr);
    std::vector<std::string> texts;
    for (auto& t : drawn)
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Cut", "0.500", "Cut", "no info"}));
    ticks();
    // Ticking without a mode switch leaves -1, which none of the switch positions used above
    // equals.
    EXPECT_EQ(d->lastModeSwitch, -1.0f);

    auto* menu = add(new QLOptionMenu(CRect(0, 0, 60, 20), nullptr, 1, frame, nullptr, 1));
    menu->fontSize = 16;
    menu->addEntry("Reset");
    menu->setVisible(false);
    d->addMenu(menu);
    EXPECT_EQ(down(110, 110, kLButton | kControl), kMouseEventHandled);  // only the right button
    up(110, 110);
    // This result tells the caller that no move or release is needed, so no up() follows as it
    // does after the left press.
    EXPECT_EQ(down(110, 110, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(menu->isOpen);
    menu->looseFocus(nullptr);
}

TEST_F(Display, StripsFollowTheirSourcePictured)
{
    testsupport::TempDir tmp;
    CBitmap* strip = controltest::indexedStrip(8, 6, 20);
    std::ostringstream spec;
    clearScreen();
    const float sources[] = {0.0f, 0.2f, 0.49f, 0.51f, 0.97f, 1.0f, 7.9f, 19.2f, -3.0f, 25.0f,
                             std::numeric_limits<float>::quiet_NaN()};
    // The displays keep pointers into this vector, so it is filled completely first and must not
    // grow afterwards.
    std::vector<float> storage(std::begin(sources), std::end(sources));
    int x = 0;
    for (size_t i = 0; i < storage.size(); ++i) {
        for (int mode = 0; mode < 3; ++mode) {  // plain, nearest, integer frames
            QLDisplay* d = add(new QLDisplay(CRect(x, 0, x + 8, 6), nullptr, 0, frame, nullptr, false));
            d->stripBitmap = strip;
            d->frameHeight = 6;
            d->numFrames = 20;
            d->valueSource = &storage[i];
            // The plain mode cuts source * 19 to a frame, nearest adds 0.5 before cutting, and
            // integer frames cut the source itself. For 0.51 the product is 9.69, so plain gives
            // frame 9, nearest gives 10 and integer gives 0. For 7.9 the integer mode gives frame
            // 7, while the scaled modes land near 150 and draw nothing.
            d->nearestFrames = mode == 1;
            d->integerFrames = mode == 2;
            d->draw(screen());
            spec << x << " " << exactText(storage[i]) << " " << mode << "\n";
            // Eight pixels of display and one of gap: 11 sources in 3 modes make 33 displays side
            // by side.
            x += 9;
        }
    }
    std::string png = tmp.file("displays.png");
    std::string list = tmp.file("displays.txt");
    testsupport::writeFile(list, spec.str());
    ASSERT_TRUE(frame->writePNG(png));
    // The script works out each frame again from the listed source, in 32-bit floats so that
    // rounding agrees with the C++ side. NaN must give frame 0, and an index outside 0 to 19 must
    // leave the block black.
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
errors = []
for line in open(sys.argv[2]):
    x, s, mode = line.split()
    x, mode, s = int(x), int(mode), np.float32(float.fromhex(s))
    with np.errstate(invalid='ignore'):
        if mode == 2:
            f = s
        else:
            f = np.float32(np.float32(s - np.float32(0)) / np.float32(1)) * np.float32(19)
            if mode == 1: f = np.float32(f + np.float32(0.5))
    i = 0 if np.isnan(f) else int(np.trunc(f))
    block = img[0:6, x:x + 8]
    if 0 <= i < 20:
        if not (block == [i, 0, 0x5A]).all(): errors.append((x, float(s), mode, i, block[0, 0].tolist()))
    elif block.any():
        errors.append((x, float(s), mode, 'should draw nothing'))
finish(errors)
)",
                        png, list);
    // The tick takes the source as the value: 2.7 with integer frames.
    float source = 2.7f;
    QLDisplay* d = display();
    d->valueSource = &source;
    d->integerFrames = 1;
    d->frameHeight = 6;
    ticks();
    // The value stays 2.7: integer frames affect which picture is chosen, not what the tick
    // stores.
    EXPECT_EQ(d->getValue(), 2.7f);
    strip->forget();
}

TEST_F(Display, FrameNumbersReachTheEndOfTheStripWhateverTheCount)
{
    // A strip of 22 frames on a display whose count says 21: as a frame number the value
    // is bounded by the strip itself, scaled by the range it is bounded by the count.
    CBitmap* strip = controltest::indexedStrip(8, 6, 22);
    // As a frame number 21.9 is cut to 21, the last frame in the strip, although the count ends at
    // 20. Scaled, 1.0 gives 1.0 * 20 = 20, while 1.05 * 20 comes to 21 and draws nothing, even
    // though the strip has such a frame.
    const struct {
        float source;
        bool frameNumbers;
        int frame;  // -1: nothing drawn
    } cases[] = {{21.0f, true, 21}, {21.9f, true, 21}, {20.0f, true, 20}, {0.0f, true, 0},
                 {22.0f, true, -1}, {-1.0f, true, -1}, {1.0f, false, 20}, {1.05f, false, -1}};
    for (const auto& c : cases) {
        clearScreen();
        float source = c.source;
        QLDisplay* d = add(new QLDisplay(CRect(0, 0, 8, 6), nullptr, 0, frame, nullptr, false));
        d->stripBitmap = strip;
        d->frameHeight = 6;
        d->numFrames = 21;
        d->valueSource = &source;
        d->integerFrames = c.frameNumbers;
        d->draw(screen());
        EXPECT_EQ(pixel(3, 3), c.frame < 0 ? 0xFF000000u : controltest::frameWord(c.frame))
            << c.source << " " << c.frameNumbers;
        // The display points at this round's local source, so it has to go before the round ends.
        // The next display then also has the place to itself.
        frame->removeView(d);
    }
    strip->forget();
}

}  // namespace
