// The radio matrix and the mouse area.
#include "QLLib/gui/QLRadioMatrix.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

class RadioMatrix : public Fixture {};

TEST_F(RadioMatrix, CellsClicksAndSteps)
{
    auto* m = add(new QLRadioMatrix(CRect(100, 100, 180, 140), &listener, 0, frame));
    EXPECT_EQ(down(150, 120), kMouseEventHandled);  // one cell until the owner sets the grid
    EXPECT_EQ(m->getValue(), 0.0f);
    up(150, 120);
    float selection = 0.0f;
    m->selectionSource = &selection;
    m->columns = 4;
    m->rows = 2;
    m->count = 8;
    // Cells are now 80 / 4 = 20 wide and 40 / 2 = 20 high, so this is column 3, row 1: 1 * 4 + 3 =
    // 7.
    down(165, 130);
    EXPECT_EQ(m->getValue(), 7.0f);
    // While dragging, a point outside is held to the nearest column: right of the view gives
    // column 3, left of it column 0.
    move(300, 105);
    EXPECT_EQ(m->getValue(), 3.0f);
    move(0, 105);
    EXPECT_EQ(m->getValue(), 0.0f);
    up(0, 105);

    QLControl step(CRect(0, 0, 1, 1), nullptr, 10051, frame, nullptr);
    selection = 7.0f;
    step.setValue(1.0f);
    m->valueChanged(&step);
    EXPECT_EQ(m->getValue(), 0.0f);  // a press does nothing
    step.setValue(0.0f);
    m->valueChanged(&step);
    // The step counts from the selection, not from the control's own value: 7 + 1 wraps to 0,
    // while the value 0 would have gone to 1.
    EXPECT_EQ(m->getValue(), 0.0f);
    selection = 0.0f;
    step.setTag(10052);
    m->valueChanged(&step);
    // Tag 10052 steps backwards, wrapping from 0 to 7.
    EXPECT_EQ(m->getValue(), 7.0f);
    macos::setPrintNotices(false);
    macos::clearShownBoxes();
    step.setTag(3);
    m->valueChanged(&step);
    ASSERT_EQ(macos::shownBoxes().size(), 1u);
    EXPECT_EQ(macos::shownBoxes()[0].message, "unknown value in RadioMatrix::valueChanged : val:");
    macos::setPrintNotices(true);

    CBitmap* normal = controltest::solidBitmap(80, 40, 0xFF101010u);
    CBitmap* selected = controltest::indexedStrip(80, 40, 1);
    m->setBackground(normal);
    m->selectedBitmap = selected;
    // Cell 6 is column 2, row 1: pixels 140 to 159 by 120 to 139 come from the selected bitmap,
    // and cell 7 beside it keeps the background.
    selection = 6.0f;
    m->draw(screen());
    EXPECT_EQ(pixel(145, 125), controltest::frameWord(0));  // cell (2, 1)
    EXPECT_EQ(pixel(165, 125), 0xFF101010u);
    normal->forget();
    selected->forget();
}

TEST_F(RadioMatrix, MouseAreaReportsFractionsAndButtons)
{
    auto* area = add(new QLMouseArea(CRect(100, 100, 300, 150), &listener, 0, frame));
    EXPECT_EQ(down(150, 110, kRButton | kShift), kMouseEventHandled);
    // Fractions of the 200 by 50 area: 50 / 200 = 0.25 and 10 / 50 = 0.2. The control's value
    // follows x.
    EXPECT_EQ(area->x, 0.25f);
    EXPECT_EQ(area->getValue(), 0.25f);
    EXPECT_EQ(area->y, 0.2f);
    EXPECT_EQ(area->rightDown, 1.0f);
    EXPECT_EQ(area->leftDown, 0.0f);
    EXPECT_EQ(area->shiftDown, 1.0f);
    move(400, 90, kRButton | kApple);
    // Positions outside are held to the range 0 to 1.
    EXPECT_EQ(area->x, 1.0f);
    EXPECT_EQ(area->y, 0.0f);
    EXPECT_EQ(area->commandDown, 1.0f);
    up(400, 90);
    EXPECT_EQ(area->rightDown, 0.0f);
    EXPECT_EQ(area->commandDown, 0.0f);
    EXPECT_EQ(area->x, 1.0f);  // the last position stays
    // One report each for the press, the move and the release.
    EXPECT_EQ(listener.count(), 3u);
    area->setVisible(false);
    EXPECT_EQ(down(150, 110), kMouseEventNotHandled);
}

}  // namespace
