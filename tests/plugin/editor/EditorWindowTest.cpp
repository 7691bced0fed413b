// The open window: what is built, the order things are drawn and hit, what each control
// sends, the menus and the idle pass's values.
#include <algorithm>
#include <cmath>

#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLLevelMeter.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLViewContainer.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "tests/plugin/editor/EditorTestSupport.h"

using namespace edtest;

namespace {

class EditorWindow : public OpenEditorTest {
protected:
    QLViewContainer* layer(int index) { return ed->layerContainer(index); }
    // Press and release at a pixel of a layer container (relative to its corner).
    void clickIn(int index, int x, int y)
    {
        const CRect r = layer(index)->getViewSize();
        click(int(r.left) + x, int(r.top) + y);
    }
};

TEST_F(EditorWindow, LayersAreBuiltHiddenWithTheirTags)
{
    for (int i = 0; i < QLZarOvodivEditor::kLayers; ++i) {
        QLViewContainer* l = layer(i);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getTag(), QLZarLayer::kFirstTag + i);
        EXPECT_FALSE(l->isVisible());
        EXPECT_EQ(l->forcedModalMode, kModalCloseOnAnyClick);
        EXPECT_EQ(l->layerMask, nullptr);
        EXPECT_TRUE(frame()->isChild(l));
    }
    EXPECT_EQ(ed->aboutLayer, layer(QLZarLayer::aboutLayer));
    EXPECT_EQ(layer(QLZarLayer::filterMenuLayer)->getViewSize(), CRect(254, 112, 468, 378));
}

// The front list is the last thing added to the frame: the images in tag order, then the
// displays, and it covers everything before it.
TEST_F(EditorWindow, FrontListLiesAboveEveryOtherControl)
{
    const int expected[] = {87,  251, 292, 293, 294, 295, 337, 338, 339, 340, 341, 342, 343, 388, 389, 484, 488,
                            489, 490, 491, 214, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 365};
    const long n = frame()->getNbViews();
    const int count = int(sizeof expected / sizeof expected[0]);
    ASSERT_GT(n, count);
    for (int i = 0; i < count; ++i) {
        CControl* c = dynamic_cast<CControl*>(frame()->getView(n - count + i));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getTag(), expected[i]) << i;
    }
    // Images and mouse-off displays take no click: a click on the cutoff dial's image
    // reaches the knob under it.
    EXPECT_EQ(frame()->getViewAt(CPoint(360, 200)), ed->control(1));
}

TEST_F(EditorWindow, ControlsSendAutomationOrPlainValues)
{
    struct Case {
        int tag;
        float value;
        int automatedId;  // -1: not automated
        float sent;
    };
    const Case cases[] = {
        {0, 1.0f, 0, 0.5f},   {0, 0.0f, 0, 0.0f},   {15, 1.0f, 15, 0.5f}, {24, 1.0f, 24, 0.5f},
        {25, 0.7f, 25, 0.7f}, {1, 0.3f, 1, 0.3f},   {6, 0.25f, 6, 0.25f}, {380, 1.0f, -1, 0.0f},
        {399, 0.4f, -1, 0.f}, {600, 1.0f, -1, 0.f}, {492, 0.5f, -1, 0.f},
    };
    for (const Case& c : cases) {
        hostEvents().clear();
        QLButton probe(CRect(0, 0, 1, 1), ed, c.tag, frame(), nullptr, false, 0);
        probe.setValue(c.value);
        ed->valueChanged(&probe);
        const auto sent = automation();
        if (c.automatedId < 0) {
            EXPECT_TRUE(sent.empty()) << c.tag;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.tag;
            EXPECT_EQ(sent[0].first, c.automatedId);
            EXPECT_EQ(sent[0].second, c.sent);
        }
        EXPECT_TRUE(probe.isDirty()) << c.tag;
    }
    EXPECT_EQ(z->vowelModeShown, 1.0f);
    EXPECT_EQ(z->modChoicePage, 2.0f);  // the tab strip chose the SEQ page
}

TEST_F(EditorWindow, BypassAtTheCornerAndAKnobDragRecordTheGesture)
{
    click(0, 0);
    EXPECT_EQ(z->bypassOn, 1.0f);
    auto sent = automation();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), std::make_pair(0, 0.5f));

    hostEvents().clear();
    const float before = z->resonance;
    frame()->injectMouseDown(CPoint(460, 320), kLButton);
    frame()->injectMouseMoved(CPoint(460, 280), kLButton);
    frame()->injectMouseUp(CPoint(460, 280), kLButton);
    ed->idle();
    EXPECT_GT(z->resonance, before);
    const std::vector<HostEvent>& events = hostEvents();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(events.front().index, 2);
    EXPECT_EQ(events.back().opcode, audioMasterEndEdit);
    EXPECT_EQ(automation().back(), std::make_pair(2, z->resonance));
}

TEST_F(EditorWindow, TabsSwitchPagesWithoutAutomation)
{
    struct Case {
        int x;
        int layer;
    };
    // A fresh instance shows WBL; the last forwarded tab position starts at 0.
    const Case cases[] = {{300, 8}, {330, 4}, {329, 3}, {420, 8}, {360, 5}};
    EXPECT_TRUE(layerShown(8));
    for (const Case& c : cases) {
        click(c.x, 350);
        for (int l : {3, 4, 5, 8})
            EXPECT_EQ(layerShown(l), l == c.layer) << c.x << " layer " << l;
    }
    EXPECT_TRUE(automation().empty());
    EXPECT_EQ(z->modChoiceMarks[2], 22.0f);
}

TEST_F(EditorWindow, FilterSteppersWrapAround)
{
    z->setParameter(442, 21 * 0.0454645f);
    ed->idle();
    EXPECT_EQ(z->filterListIndex, 21);
    click(397, 100);  // next
    EXPECT_EQ(z->filterListIndex, 0);
    EXPECT_EQ(z->normalFilterType, 0);
    click(321, 100);  // previous
    EXPECT_EQ(z->filterListIndex, 21);
    EXPECT_EQ(z->vowelFilterType, 21);
    EXPECT_TRUE(automation().empty());
}

TEST_F(EditorWindow, FilterMenuPressesChooseTypes)
{
    struct Case {
        int x, y;
        int type;
    };
    const Case cases[] = {{60, 45, 0}, {150, 130, 16}, {105, 100, 15}, {60, 236, 10}, {150, 236, 21}, {60, 120, 3}};
    for (const Case& c : cases) {
        click(360, 100);  // the name opens the menu on release
        ASSERT_TRUE(layer(QLZarLayer::filterMenuLayer)->isVisible());
        clickIn(QLZarLayer::filterMenuLayer, c.x, c.y);
        EXPECT_EQ(z->filterListIndex, c.type) << c.x << "," << c.y;
        EXPECT_EQ(z->filterTypeLamps[c.type], 14.0f);
        click(5, 500);  // a click nothing takes closes the menu
        EXPECT_FALSE(layer(QLZarLayer::filterMenuLayer)->isVisible());
    }
}

TEST_F(EditorWindow, DriveMenuChoosesTypeAndPosition)
{
    click(260, 232);
    ASSERT_TRUE(layer(QLZarLayer::driveMenuLayer)->isVisible());
    clickIn(QLZarLayer::driveMenuLayer, 60, 150);  // y = 0.663: type 4 (1Bit)
    EXPECT_EQ(z->driveTypeIndex, 4);
    EXPECT_EQ(z->driveTypeLamps[4], 14.0f);
    clickIn(QLZarLayer::driveMenuLayer, 120, 40);  // right half: post
    EXPECT_EQ(z->drivePostStep, 1.0f);
    EXPECT_EQ(z->drivePostShift1, 24.0f);
    clickIn(QLZarLayer::driveMenuLayer, 81, 40);  // x = 0.5 exactly: pre
    EXPECT_EQ(z->drivePostStep, 0.0f);
    EXPECT_TRUE(automation().empty());
}

TEST_F(EditorWindow, RightClickOpensAKnobsPopupAndTheNextClickClosesIt)
{
    click(255, 95, kRButton);
    QLViewContainer* mix = layer(QLZarLayer::modPopupMix);
    EXPECT_TRUE(mix->isVisible());
    EXPECT_EQ(mix->getAdditionalID(), 4);
    click(100, 500);
    EXPECT_FALSE(mix->isVisible());
}

TEST_F(EditorWindow, IdlePassComputesThePanelsValues)
{
    // Meter frames: 38.0 stays, above 38 the top frame.
    z->inputMeterShown = 38.0f / 37.0256f;
    ed->idle();
    EXPECT_EQ(std::trunc(z->editorValues.meterFrame), std::trunc(z->inputMeterShown * 37.0256f));
    z->inputMeterShown = 38.5f / 37.0256f;
    ed->idle();
    EXPECT_EQ(z->editorValues.meterFrame, 39.0f);

    // Drive type 3, overdrive 0.5: label 340 only, frame 64.
    z->setParameter(314, 3.0f / 7.0f);
    z->setParameter(3, 0.5f);
    ed->idle();
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(z->editorValues.driveLabelWidths[k], k == 3 ? 68.0f : 0.0f);
    EXPECT_EQ(z->editorValues.driveLabelOffset, 4352.0f);

    // Curve rows of types 18 and 19; the curve shift follows the modulated cutoff.
    const float rows[][2] = {{18, 324.0f}, {19, 288.0f}, {0, 0.0f}, {21, 360.0f}};
    for (const auto& r : rows) {
        z->setParameter(442, r[0] * 0.0454645f);
        ed->idle();
        EXPECT_EQ(z->editorValues.curveRowOffset, r[1]) << r[0];
    }
    z->cutoffPos = 0.25f;
    ed->idle();
    EXPECT_EQ(z->editorValues.curveShift, (1.0f - 0.25f) * 52.0f);

    // Direction lamps: only the direction's lamp.
    z->seqDirIndex = 2;
    ed->idle();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(z->seqDirLamps[i], i == 2 ? 16.0f : 0.0f);

    // Wobble ring: a negative offset ends the ring at the rate label and starts it below.
    z->setParameter(20, 0.5f);
    z->wblKnobLfoDepth = -1.0f;
    z->lfoOutput = 0.25f;
    z->wblKnobModulated = 0.25f;
    ed->idle();
    const float label = z->wobbleKnobShown;
    EXPECT_EQ(z->wobbleModShown, label);
    EXPECT_EQ(z->wobbleBaseShown, label - std::fabs(std::min(12.0f * -0.25f, 11.0f) / 11.0f));
    z->lfoOutput = -0.25f;  // a positive offset: from the label to the modulated value
    ed->idle();
    EXPECT_EQ(z->wobbleBaseShown, label);
    EXPECT_EQ(z->wobbleModShown, std::min(12.0f * 0.25f, 11.0f) / 11.0f);

    // Step curves: all steps at 1.0 give row 63 + 129 x 63; step 15 curves to step 0.
    for (float& v : z->seqStepValues)
        v = 1.0f;
    z->seqStepValues[0] = 0.5f;
    ed->idle();
    EXPECT_EQ(z->editorValues.stepSourceRows[3], 8190.0f);
    EXPECT_EQ(z->editorValues.nextStepRows[15], 31.0f);
    EXPECT_EQ(z->editorValues.stepSourceRows[15], 63.0f + 129.0f * (31.0f - 63.0f + 63.0f));
    EXPECT_EQ(z->editorValues.stepSourceRows[0], 31.0f + 129.0f * (63.0f - 31.0f + 63.0f));

    // Vowel pointers: the modulated value in vowel mode unless the knob is held.
    z->setParameter(380, 0.5f);
    z->vowelAGlide = 0.2f;
    z->vowelAPos = 0.7f;
    ed->idle();
    EXPECT_EQ(z->vowelADisplay, 0.7f);
    z->vowelAShowGlided = 1.0f;
    ed->idle();
    EXPECT_EQ(z->vowelADisplay, 0.2f);
    z->setParameter(380, 0.0f);
    z->vowelAShowGlided = 0.0f;
    ed->idle();
    EXPECT_EQ(z->vowelADisplay, 0.2f);
}

TEST_F(EditorWindow, MeterTakesThePeakOverWithoutLosingANewOne)
{
    z->outputPeakL = 0.25f;
    ed->idle();
    EXPECT_EQ(z->outputPeakL, 0.0f);  // taken over: the frame changed
    QLLevelMeterPic* meter = dynamic_cast<QLLevelMeterPic*>(ed->control(441));
    ASSERT_NE(meter, nullptr);
    meter->getMaxValue();
    z->outputPeakL = 0.5f;  // the audio thread writes between the read and the reset
    meter->resetMaxValue();
    EXPECT_EQ(z->outputPeakL, 0.5f);
}

TEST_F(EditorWindow, MouseMarginsAsEachKnobHasThem)
{
    const float mix = z->mixDryWet, cutoff = z->cutoff;
    frame()->injectMouseDown(CPoint(209, 90), kLButton);  // 3 pixels left of knob 4
    frame()->injectMouseMoved(CPoint(209, 60), kLButton);
    frame()->injectMouseUp(CPoint(209, 60), kLButton);
    frame()->injectMouseDown(CPoint(287, 200), kLButton);  // 3 pixels left of knob 1
    frame()->injectMouseMoved(CPoint(287, 170), kLButton);
    frame()->injectMouseUp(CPoint(287, 170), kLButton);
    ed->idle();
    EXPECT_NE(z->mixDryWet, mix);
    EXPECT_EQ(z->cutoff, cutoff);
}

TEST_F(EditorWindow, ARepaintRequestCausesOneFullRedraw)
{
    ed->idle();
    z->seqRefreshRequest = 1;
    ed->idle();
    EXPECT_EQ(z->seqRefreshRequest, 0);
    ed->update();
    ed->idle();
    EXPECT_FALSE(frame()->refreshAll);  // taken by the frame's tick
}

TEST_F(EditorWindow, ReopeningShowsTheSameState)
{
    z->setParameter(493, 0.3f);
    z->setParameter(1, 1.0f);
    ed->close();
    EXPECT_TRUE(layerShown(4));  // the layer set outlives the window
    openWindow();
    EXPECT_EQ(z->cutoffDisplayFrame, 29440.0f);
    QLKnob* cutoff = dynamic_cast<QLKnob*>(ed->control(1));
    ASSERT_NE(cutoff, nullptr);
    EXPECT_EQ(cutoff->getValue(), 1.0f);
    EXPECT_EQ(ed->shownLayers()[0], ed->layerSet[0]);
}

}  // namespace
