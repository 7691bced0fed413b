// The multi-mode button: every mode's press and release, the film-strip layouts
// (pictured and decoded by numpy), state texts, menus and conditions.
#include <sstream>

#include "QLLib/gui/QLButton.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

// Buttons are built by mode and driven through the mouse helpers. Comparing the listener's full
// list of values checks how often it was told as well as what it was told.
class Button : public Fixture {
protected:
    QLButton* button(int mode, CRect r = CRect(100, 100, 120, 110))
    {
        return add(new QLButton(r, &listener, 4, frame, nullptr, false, mode));
    }
    // Press and release with the given buttons; the values the listener heard.
    std::vector<float> click(long pressButtons = kLButton, long releaseButtons = 0, int x = 105)
    {
        // Clearing first keeps notices from earlier clicks out of the result.
        listener.clear();
        down(x, 105, pressButtons);
        up(x, 105, releaseButtons);
        return listener.values;
    }
};

TEST_F(Button, ModesOnPressAndRelease)
{
    using V = std::vector<float>;
    QLButton* b = button(QLButton::kModeStep);
    // Three states run 0, 1, 2 and back to 0.
    b->numStates = 3;
    EXPECT_EQ(click(), V{1.0f});
    EXPECT_EQ(click(), V{2.0f});
    EXPECT_EQ(click(), V{0.0f});
    click();
    EXPECT_EQ(click(kRButton), V{0.0f});  // right click returns a button of 3 states to 0
    // With two states there is nothing to go back through, so the right click steps like the left
    // one and takes 0 to 1.
    b->numStates = 2;
    EXPECT_EQ(click(kRButton), V{1.0f});

    QLButton* t = button(QLButton::kModeToggle, CRect(130, 100, 150, 110));
    listener.clear();
    // In toggle mode the right button sets 2 and a left press from there gives 0. Both take effect
    // on the press, as no release is sent.
    down(135, 105, kRButton);
    EXPECT_EQ(t->getValue(), 2.0f);
    down(135, 105);
    EXPECT_EQ(t->getValue(), 0.0f);

    b->mode = QLButton::kModeMomentary;
    b->setValue(0.0f);
    EXPECT_EQ(click(), (V{1.0f, 0.0f}));
    b->mode = QLButton::kModeMomentaryClean;
    EXPECT_EQ(click(kLButton, kShift), V{1.0f});  // a release with a modifier keeps it on
    EXPECT_EQ(b->getValue(), 1.0f);
    // The value is already 1 from the click before, yet the press reports 1 again, so the listener
    // always hears the pair.
    EXPECT_EQ(click(), (V{1.0f, 0.0f}));
    b->mode = QLButton::kModeMomentaryAlways;
    EXPECT_EQ(click(), (V{1.0f, 0.0f}));
    b->setValue(0.0f);
    listener.clear();
    CPoint at(105, 105);
    b->onMouseUp(at, 0);
    EXPECT_EQ(listener.values, V{0.0f});  // also when it already was 0
    b->mode = QLButton::kModeOn;
    // The release neither reports nor resets, so one value is heard and the button stays at 1.
    EXPECT_EQ(click(), V{1.0f});
    EXPECT_EQ(b->getValue(), 1.0f);

    b->mode = QLButton::kModeStepOnRelease;
    b->setValue(0.0f);
    // In this mode a press alone reports nothing. The step is given up when the release carries a
    // modifier, or comes outside the button, as at column 300 below.
    EXPECT_EQ(click(kLButton, kShift), V{});
    listener.clear();
    down(105, 105);
    up(300, 105);
    EXPECT_EQ(listener.values, V{});
    EXPECT_EQ(click(), V{1.0f});

    b->setVisible(false);
    CPoint p(105, 105);
    EXPECT_EQ(b->onMouseDown(p, kLButton), kMouseEventNotHandled);
    b->activeWhenHidden = 1;
    EXPECT_EQ(b->onMouseDown(p, kLButton), kMouseEventHandled);
}

TEST_F(Button, MenuButtonsAndContextMenus)
{
    QLButton* b = button(QLButton::kModeMenu);
    auto* menu = add(new QLOptionMenu(CRect(0, 0, 60, 20), nullptr, 9, frame, nullptr, 1));
    menu->fontSize = 16;
    menu->addEntry("one");
    menu->setVisible(false);
    menu->extraCallBack = b;
    b->addMenu(menu);
    // The press opens the menu and still answers not handled, so the return value does not tell
    // whether a menu came up.
    EXPECT_EQ(down(105, 105), kMouseEventNotHandled);
    ASSERT_TRUE(menu->isOpen);
    EXPECT_EQ(b->getValue(), 1.0f);  // lit while its menu is open
    // In menu mode the list lines up with the button's left edge at 100, wherever in the button
    // the press was.
    EXPECT_EQ(menu->listRect.left, 100);
    menu->looseFocus(nullptr);
    EXPECT_EQ(b->getValue(), 0.0f);

    b->mode = QLButton::kModeStep;
    // Outside menu mode a control-click opens the menu as a context menu, one pixel right of the
    // click, at 104 + 1. It gets the button's tag, 4, as its additional ID.
    EXPECT_EQ(down(104, 103, kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->listRect.left, 105);
    EXPECT_EQ(menu->getAdditionalID(), 4);
    menu->looseFocus(nullptr);
    b->menuAtClick = 0;
    down(104, 103, kRButton);
    EXPECT_EQ(menu->listRect.left, 104);  // where the menu stands (moved there by the last click)
    menu->looseFocus(nullptr);
}

// Counts live objects through a pointer, so a test can see when its condition is deleted. The
// counter has to outlive every condition that points at it.
class CountedCondition : public QLCondition {
public:
    explicit CountedCondition(int* alive, bool result) : alive(alive), result(result) { ++*alive; }
    ~CountedCondition() override { --*alive; }
    bool isTrue() const override { return result; }
    int* alive;
    bool result;
};

TEST_F(Button, ConditionLightsItAndGoesWithIt)
{
    int alive = 0;
    // Made without add(), so the test holds the button itself, and the forget() below destroys it.
    auto* b = new QLButton(CRect(0, 0, 10, 10), nullptr, 1, frame, nullptr, false, 0);
    b->condition = new CountedCondition(&alive, true);
    b->update(nullptr);
    EXPECT_TRUE(b->isDirty());
    b->draw(screen());
    // Drawing copies the condition into the value, in both directions: 1 while it holds and 0 as
    // soon as it does not.
    EXPECT_EQ(b->getValue(), 1.0f);
    static_cast<CountedCondition*>(b->condition)->result = false;
    b->draw(screen());
    EXPECT_EQ(b->getValue(), 0.0f);
    QLCondition root;
    EXPECT_TRUE(root.isTrue());
    b->forget();
    // The button owns its condition: releasing the button must delete it, and a test that deleted
    // it as well would free it twice.
    EXPECT_EQ(alive, 0);
}

TEST_F(Button, LayoutsPictured)
{
    testsupport::TempDir tmp;
    CBitmap* strip = controltest::indexedStrip(10, 8, 12);
    std::ostringstream spec;
    clearScreen();
    int x = 0;
    // Bit 0 of the layout adds a pressed frame to each value and bit 1 a hovered one. Layout 3
    // thus has three frames a value, and value 2 when hovered shows 2 * 3 + 2 = 8. With 4 the
    // frame follows the mouse state alone; with 8 a non-zero value shows frame 1 and hovering at
    // zero frame 2.
    for (int layout : {0, 1, 2, 3, 4, 8}) {
        for (float value : {0.0f, 1.0f, 2.0f}) {
            for (int state = 0; state < 3; ++state) {  // idle, pressed, hovered
                QLButton* b = button(QLButton::kModeStep, CRect(x, 0, x + 10, 8));
                b->setBackground(strip);
                b->frameLayout = layout;
                b->setValue(value);
                b->pressed = state == 1;
                b->hovered = state == 2;
                b->draw(screen());
                // One line for each button, read back by the checker to work out the frame it
                // should find at that column.
                spec << x << " " << layout << " " << value << " " << state << "\n";
                x += 10;
            }
        }
    }
    std::string png = tmp.file("buttons.png");
    std::string list = tmp.file("buttons.txt");
    testsupport::writeFile(list, spec.str());
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
errors = []
for line in open(sys.argv[2]):
    x, layout, value, state = line.split()
    x, layout, value, state = int(x), int(layout), float(value), int(state)
    pressed, hovered = state == 1, state == 2
    b0, b1 = layout & 1, (layout >> 1) & 1
    if layout & 4:
        f = 1 if pressed else 2 if hovered else 0
    elif layout & 8:
        f = 1 if value != 0 else 2 if hovered else 0
    else:
        f = int(value) * (1 + b0 + b1)
        if pressed and b0: f += 1
        elif hovered and b1: f += 1 + b0
    block = img[0:8, x:x + 10]
    if f < 12:
        if not (block == [f, 0, 0x5A]).all(): errors.append((x, layout, value, state, f, block[0, 0].tolist()))
    elif block.any():
        errors.append((x, 'should draw nothing'))
finish(errors)
)",
                        png, list);
    strip->forget();
}

TEST_F(Button, StateTextsAndLabels)
{
    QLButton* b = button(QLButton::kModeStep);
    b->setButtonText("Sync");
    // An empty text must not wipe the label, or "Sync" would be absent from the recorded list.
    b->setButtonText("");  // ignored
    b->stateTexts.push_back({"off", kRedCColor});
    b->stateTexts.push_back({"on", kGreenCColor});
    std::vector<CDrawContext::DrawnText> drawn;
    CDrawContext::setTextRecorder(&drawn);
    // The label is drawn each time, followed by the text of the current state. Value 2 has no
    // entry in stateTexts, so that draw adds the label alone.
    for (float v : {0.0f, 1.0f, 2.0f}) {
        b->setValue(v);
        b->draw(screen());
    }
    // The recorder is shared by all contexts and points at a local vector, so it has to be taken
    // off before the test returns.
    CDrawContext::setTextRecorder(nullptr);
    std::vector<std::string> texts;
    for (auto& d : drawn)
        texts.push_back(d.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Sync", "off", "Sync", "on", "Sync"}));
}

}  // namespace
