// The step-button line: the step under a point, every gesture on the model's edit
// layer, the wheel, single selection, and the steps pictured and decoded by numpy.
#include <sstream>

#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/gui/QLBtnLineView.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/models/QLBtnLine.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

// Sixteen steps share a view 256 wide, so each has 16 pixels, in rows 200 to 211. The view works
// on a model the test owns. Layer 1 is the edit layer, so a gesture that wrote to layer 0 by
// mistake would be seen.
class BtnLineView : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        system = new QLSystemInfo(16, nullptr, nullptr);
        line = new QLBtnLine(*system, true);
        line->init(16, 2);
        line->editLayer = 1;
        view = add(new QLBtnLineView(CRect(0, 200, 256, 211), &listener, 7, frame));
        view->model = line;
        view->notifyListener = 1;
    }
    void TearDown() override
    {
        // The base tears down first, as the view holds a plain pointer to the model, and the model
        // was built on the system object; deletion runs in the reverse order of SetUp.
        Fixture::TearDown();
        delete line;
        delete system;
    }
    float* steps() { return line->layers[1]; }
    std::vector<int> set()
    {
        std::vector<int> on;
        // Any non-zero value counts as set, so a step at 2 is listed like one at 1.
        for (uint32_t i = 0; i < line->steps; ++i)
            if (steps()[i] != 0.0f)
                on.push_back((int)i);
        return on;
    }
    // The middle of a step, away from the shared edges: step 3 gives 56.
    int x(int step) { return step * 16 + 8; }
    QLSystemInfo* system = nullptr;
    QLBtnLine* line = nullptr;
    QLBtnLineView* view = nullptr;
};

TEST_F(BtnLineView, StepUnderAPoint)
{
    EXPECT_EQ(view->stepAt(CPoint(16, 205)), 0);  // a shared edge goes left
    EXPECT_EQ(view->stepAt(CPoint(17, 205)), 1);
    EXPECT_EQ(view->stepAt(CPoint(256, 205)), 15);
    // Row 212 is below the view's bottom edge at 211, so no step is hit even though the column
    // fits step 0.
    EXPECT_EQ(view->stepAt(CPoint(10, 212)), -1);
    line->init(15, 2);  // 17 pixels a step: the last column belongs to none
    EXPECT_EQ(view->stepAt(CPoint(255, 205)), 14);
    EXPECT_EQ(view->stepAt(CPoint(256, 205)), -1);
}

TEST_F(BtnLineView, ClicksAndDrags)
{
    // An unset step goes on at the press, with one notice to the listener, and the release adds
    // none. Without that difference a plain click would set the step and clear it again.
    down(x(3), 205);
    EXPECT_EQ(steps()[3], 1.0f);
    EXPECT_EQ(listener.count(), 1u);
    up(x(3), 205);
    EXPECT_EQ(steps()[3], 1.0f);
    EXPECT_EQ(listener.count(), 1u);
    down(x(3), 205);  // a set step goes off on release
    EXPECT_EQ(steps()[3], 1.0f);
    up(x(3), 205);
    EXPECT_EQ(steps()[3], 0.0f);
    EXPECT_EQ(listener.count(), 2u);
    EXPECT_EQ(line->layers[0][3], 0.0f);  // only the edit layer changes

    // One move jumps from step 2 to step 6, so the view has to fill in 3, 4 and 5 itself.
    down(x(2), 205);
    move(x(6), 205);
    up(x(6), 205);
    EXPECT_EQ(set(), (std::vector<int>{2, 3, 4, 5, 6}));
    // The press lands on a set step, which a plain click would clear on release. Once the pointer
    // has moved to another step the gesture paints, so nothing goes off.
    down(x(6), 205);
    move(x(2), 205);
    move(x(4), 205);
    up(x(4), 205);
    EXPECT_EQ(set(), (std::vector<int>{2, 3, 4, 5, 6}));

    // Erasing does not fill gaps as painting does: the jump from 5 to 7 leaves step 6 set.
    down(x(5), 205, kRButton);
    move(x(7), 205, kRButton);
    move(x(9), 205, kRButton);
    up(x(9), 205);
    EXPECT_EQ(set(), (std::vector<int>{2, 3, 4, 6}));  // 5 erased on the press; 7 and 9 were off
    // A right double-click clears the whole edit layer, not just step 10, which was off anyway.
    down(x(10), 205, kRButton | kDoubleClick);
    EXPECT_TRUE(set().empty());
}

TEST_F(BtnLineView, WheelMenuAndSingleSelection)
{
    steps()[4] = 1.0f;
    // The wheel wraps at both ends: with a maximum of 1, up from 1 gives 0 and down from 0 gives
    // 1. With 3 there is room, so 1 goes to 2.
    EXPECT_TRUE(wheel(x(4), 205, 1.0f));
    EXPECT_EQ(steps()[4], 0.0f);
    EXPECT_TRUE(wheel(x(4), 205, -1.0f));
    EXPECT_EQ(steps()[4], 1.0f);
    line->maximum = 3.0f;
    EXPECT_TRUE(wheel(x(4), 205, 1.0f));
    EXPECT_EQ(steps()[4], 2.0f);
    line->maximum = 1.0f;

    auto* menu = add(new QLOptionMenu(CRect(0, 0, 60, 20), nullptr, 1, frame, nullptr, 1));
    menu->fontSize = 16;
    menu->addEntry("Copy");
    menu->setVisible(false);
    view->addMenu(menu);
    // With shift, the right press opens the menu instead of erasing. The menu learns the view's
    // tag, 7, and the step under the pointer, 9, and the steps keep their values.
    EXPECT_EQ(down(x(9), 205, kRButton | kShift), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(menu->isOpen);
    EXPECT_EQ(menu->getAdditionalID(), 7);
    EXPECT_EQ(menu->getAdditionalIDOffset(), 9);
    EXPECT_EQ(steps()[4], 2.0f);
    menu->looseFocus(nullptr);

    view->singleSelect = 1;
    steps()[7] = 1.0f;
    // Steps 4 and 7 are both set at this point, and the press must clear them while setting 3. The
    // second press clears 3 at once, with no release sent, unlike the normal mode.
    down(x(3), 205);
    EXPECT_EQ(set(), std::vector<int>{3});
    down(x(3), 205);
    EXPECT_TRUE(set().empty());
    steps()[5] = 2.0f;  // a set step of any value toggles off, never to a huge value
    down(x(5), 205);
    EXPECT_TRUE(set().empty());
    EXPECT_TRUE(wheel(x(8), 205, -1.0f));
    EXPECT_EQ(set(), std::vector<int>{8});
}

TEST_F(BtnLineView, StepsPictured)
{
    testsupport::TempDir tmp;
    CBitmap* strip = controltest::indexedStrip(16, 11, 3);
    auto* highlight = new CBitmap();
    highlight->setPixels(std::vector<uint32_t>(16 * 33, 0xFF00FFFFu), 16, 33);
    view->stepBitmap = strip;
    // Covers each frame and both ends of the strip's three frames. Without zeroFrame a value v
    // shows frame v - 1, so 0 draws nothing; with it v shows frame v, so 3 draws nothing. The 5 is
    // out of range both ways.
    const float values[16] = {0, 1, 2, 3, 0, 1, 2, 0, 1, 1, 0, 2, 5, 0, 1, 2};
    std::ostringstream list;
    for (int i = 0; i < 16; ++i) {
        steps()[i] = values[i];
        list << values[i] << " ";
    }
    line->currentStep = 5;
    clearScreen();
    view->draw(screen());  // no highlight bitmap: step 5 as the others
    view->zeroFrame = 1;
    view->highlightBitmap = highlight;
    // Moves the view 20 rows down so that both drawings fit in one picture and are checked
    // together.
    view->setViewSize(CRect(0, 220, 256, 231));
    view->draw(screen());
    std::string png = tmp.file("steps.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(R"(
img = load(sys.argv[1])
values = [int(float(v)) for v in sys.argv[2].split()]
errors = []
for top, zero, hl in ((200, False, -1), (220, True, 5)):
    for j, v in enumerate(values):
        block = img[top:top + 11, 16 * j:16 * j + 16]
        f = v if zero else v - 1
        if j == hl:
            want = [0, 255, 255] if f < 3 else None
        else:
            want = [f, 0, 0x5A] if 0 <= f < 3 else None
        if want is None:
            if block.any(): errors.append((top, j, 'should draw nothing'))
        elif not (block == want).all():
            errors.append((top, j, v, block[0, 0].tolist()))
finish(errors)
)",
                        png, list.str());
    // The model's highlighted step moving redraws the view on the next tick.
    view->setDirty(false);
    line->currentStep = 6;
    ticks();
    EXPECT_EQ(view->shownHighlight, 6);
    strip->forget();
    highlight->forget();
}

}  // namespace
