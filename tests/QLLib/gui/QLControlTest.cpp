// The control base and the frame: layers, hover ticks, the modal chain, the name label,
// the frame's routing, hooks, hit search, refresh and destruction.
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/gui/QLViewContainer.h"
#include "tests/QLLib/gui/GuiFixture.h"

using guitest::GuiFixture;
using guitest::Probe;

TEST_F(GuiFixture, LayerRuleGatesDrawingMouseAndDirtiness)
{
    uint32_t mask[4] = {0, 1u << 5, 0, 0};
    Probe c(CRect(10, 10, 20, 20), frame);
    EXPECT_TRUE(c.isVisible());  // no mask: the visible flag alone decides
    c.layerMask = mask;
    c.layer = 37;
    EXPECT_TRUE(c.isVisible());
    c.setValue(0.3f);
    EXPECT_TRUE(c.isDirty());
    mask[1] = 0;
    CPoint p(15, 15);
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(c.QLControl::onMouseDown(p, kLButton), kMouseEventNotHandled);
    EXPECT_FALSE(c.hitTest(p));
    EXPECT_FALSE(c.isDirty());
    mask[1] = 1u << 5;
    c.layer = 128;  // outside the mask: hidden, never read past it
    EXPECT_FALSE(c.isVisible());
    c.layer = -1;
    EXPECT_FALSE(c.isVisible());
    c.layer = 37;
    c.visible = false;
    EXPECT_FALSE(c.isVisible());

    // Edges are inside for the library's tests.
    c.visible = true;
    CPoint corner(20, 20);
    EXPECT_EQ(c.QLControl::onMouseDown(corner, kLButton), kMouseEventHandled);
    EXPECT_TRUE(c.hitTest(corner));
    c.setMouseEnabled(false);
    EXPECT_FALSE(c.hitTest(corner));

    EXPECT_EQ(c.getAdditionalID(), -1);
    EXPECT_EQ(c.getAdditionalIDOffset(), -1);
    EXPECT_STREQ(c.getInfoText(), "no info");
    EXPECT_EQ(c.getVirtualHeight(), 10);
    EXPECT_EQ(c.controlType, kTypeControl);
    Probe fresh(CRect(0, 0, 1, 1), frame);
    EXPECT_EQ(fresh.getValue(), 0.0f);
    EXPECT_EQ(fresh.getDefaultValue(), 0.5f);
    EXPECT_EQ(fresh.getMin(), 0.0f);
    EXPECT_EQ(fresh.getMax(), 1.0f);
}

TEST_F(GuiFixture, HoverInfoShowsOnTheThirdTickAndHidesOnTheSixth)
{
    Probe* c = new Probe(CRect(10, 10, 50, 30), frame);
    Probe* over = new Probe(CRect(60, 10, 90, 20), frame);
    Probe* info = new Probe(CRect(60, 30, 90, 40), frame);
    frame->addView(c);
    frame->addView(over);
    frame->addView(info);
    c->setMouseOverControl(over);
    c->setMouseControl(info);
    EXPECT_FALSE(over->visible);
    EXPECT_FALSE(info->visible);

    CPoint zero;
    c->onMouseEntered(zero, 0);
    c->update(nullptr);
    c->update(nullptr);
    EXPECT_FALSE(c->infoShown);
    c->update(nullptr);
    EXPECT_TRUE(c->infoShown);
    EXPECT_TRUE(over->visible);
    EXPECT_TRUE(info->visible);
    c->onMouseExited(zero, 0);
    for (int i = 0; i < 5; ++i)
        c->update(nullptr);
    EXPECT_TRUE(c->infoShown);
    c->update(nullptr);
    EXPECT_FALSE(c->infoShown);
    EXPECT_FALSE(over->visible);

    // Leaving before the info appeared cancels it for good.
    c->onMouseEntered(zero, 0);
    c->update(nullptr);
    c->onMouseExited(zero, 0);
    for (int i = 0; i < 20; ++i)
        c->update(nullptr);
    EXPECT_FALSE(c->infoShown);
    EXPECT_LT(c->showCountdown, -1);

    // Hiding the control itself hides shown info on the next tick.
    c->showInfo();
    EXPECT_TRUE(info->visible);
    c->visible = false;
    c->update(nullptr);
    EXPECT_FALSE(info->visible);

    // Through the frame: a move over the control starts the countdown, idles tick it.
    c->visible = true;
    const int entered = c->entered;
    frame->injectMouseMoved(CPoint(20, 20), 0);
    EXPECT_EQ(c->entered, entered + 1);
    frame->idle();
    frame->idle();
    EXPECT_FALSE(c->infoShown);
    frame->idle();
    EXPECT_TRUE(c->infoShown);
    frame->idle();
    EXPECT_TRUE(screenEqualsFullRedraw());
}

TEST_F(GuiFixture, ModalChainsNestAndUnwind)
{
    Probe* below = new Probe(CRect(0, 0, 100, 100), frame, 1);
    Probe* outer = new Probe(CRect(10, 10, 50, 50), frame, 2, kGreenCColor);
    Probe* inner = new Probe(CRect(20, 20, 40, 40), frame, 3, kBlueCColor);
    frame->addView(outer);
    frame->addView(below);  // drawn over the outer one until it becomes modal
    frame->idle();
    EXPECT_EQ(screen(15, 15), 0xff0000u);

    outer->flags |= kDrawShadow;
    outer->showModal(kModalNone, nullptr, 0, nullptr);
    EXPECT_EQ(frame->modalControl, outer);
    EXPECT_EQ(frame->getView(frame->getNbViews() - 1), outer);  // raised to the top
    EXPECT_EQ(frame->getInvalidRect(), CRect(10, 10, 55, 55));  // with its shadow
    inner->showModal(kModalNone, nullptr, 0, nullptr);  // not a child of the frame: not added
    EXPECT_EQ(frame->modalControl, inner);
    EXPECT_EQ(inner->previousModal, outer);

    // All mouse input goes to the modal control, with the hook first.
    const int hooks = editor.mouseDowns;
    EXPECT_EQ(frame->injectMouseDown(CPoint(90, 90), kLButton), kMouseEventNotHandled);
    EXPECT_EQ(inner->presses, 1);
    EXPECT_EQ(below->presses, 0);
    EXPECT_EQ(editor.mouseDowns, hooks + 1);
    frame->injectMouseMoved(CPoint(90, 90), kLButton);
    frame->injectMouseUp(CPoint(90, 90), kLButton);
    EXPECT_EQ(inner->moves, 1);
    EXPECT_EQ(inner->releases, 1);
    EXPECT_EQ(editor.mouseMoves, 1);
    frame->injectWheel(CPoint(90, 90), 1.0f, 0);
    EXPECT_FLOAT_EQ(inner->wheel, 1.0f);

    // A modal control that is no child of the frame is drawn last, on top.
    frame->idle();
    EXPECT_EQ(screen(30, 30), 0x0000ffu);
    EXPECT_EQ(screen(15, 15), 0x00ff00u);
    EXPECT_TRUE(screenEqualsFullRedraw());

    inner->looseFocus(static_cast<CDrawContext*>(nullptr));
    EXPECT_EQ(frame->modalControl, outer);
    frame->looseFocus();
    EXPECT_EQ(frame->modalControl, nullptr);
    frame->injectMouseDown(CPoint(90, 90), kLButton);
    EXPECT_EQ(below->presses, 1);
    delete inner;
}

TEST_F(GuiFixture, FrameSearchRefreshAndDestructionWithOpenModals)
{
    Probe* a = new Probe(CRect(0, 0, 50, 50), frame, 1);
    Probe* b = new Probe(CRect(20, 20, 70, 70), frame, 2);
    frame->addView(a);
    frame->addView(b);
    EXPECT_EQ(frame->getViewAt(CPoint(30, 30)), b);
    EXPECT_EQ(frame->getViewAt(CPoint(70, 70)), b);  // edges included
    uint32_t mask[4] = {1, 0, 0, 0};
    b->layerMask = mask;
    b->layer = 1;  // hidden layer: skipped although on top
    EXPECT_EQ(frame->getViewAt(CPoint(30, 30)), a);
    EXPECT_EQ(frame->getViewAt(CPoint(100, 100)), nullptr);

    frame->idle();
    EXPECT_TRUE(frame->getInvalidRect().isEmpty());
    frame->refreshAll = true;
    const int ticks = a->ticks;
    frame->idle();
    EXPECT_FALSE(frame->refreshAll);
    EXPECT_EQ(a->ticks, ticks + 1);  // every direct child stepped once per tick

    frame->refreshModalOnly = true;
    a->showModal(kModalNone, nullptr, 0, nullptr);
    frame->idle();
    EXPECT_EQ(a->ticks, ticks + 2);
    EXPECT_EQ(b->ticks, ticks + 1);

    // The name label: 12 pixels above the control, centred by the label's own width.
    std::vector<CDrawContext::DrawnText> texts;
    CDrawContext::setTextRecorder(&texts);
    a->setName("Cutoff");
    frame->invalid();
    frame->idle();
    CDrawContext::setTextRecorder(nullptr);
    ASSERT_EQ(texts.size(), 1u);
    COffscreenContext measure(frame, 1, 1);
    measure.setFont(a->font, 12);
    const CCoord w = measure.getStringWidth("Cutoff");
    EXPECT_EQ(texts[0].rect, CRect((50 - w) / 2, -12, (50 - w) / 2 + w, 0));
    EXPECT_EQ(texts[0].color, *QLLIB::getQLColor(kQLCol1));
    EXPECT_EQ(texts[0].fontSize, 12);

    // Closing the frame with three nested modals ends all three.
    Probe* m2 = new Probe(CRect(0, 0, 5, 5), frame);
    Probe* m3 = new Probe(CRect(0, 0, 5, 5), frame);
    frame->addView(m2);
    frame->addView(m3);
    m2->showModal(kModalNone, nullptr, 0, nullptr);
    m3->showModal(kModalNone, nullptr, 0, nullptr);
    EXPECT_EQ(m3->previousModal, m2);
    EXPECT_EQ(m2->previousModal, a);
    delete frame;
    frame = nullptr;
}

TEST_F(GuiFixture, ShowingTheModalControlAgainKeepsNoSelfLink)
{
    Probe* a = new Probe(CRect(0, 0, 10, 10), frame);
    frame->addView(a);
    a->showModal(kModalNone, nullptr, 0, nullptr);
    a->showModal(kModalNone, nullptr, 0, nullptr);
    EXPECT_EQ(a->previousModal, nullptr);
    a->looseFocus(static_cast<CDrawContext*>(nullptr));
    EXPECT_EQ(frame->modalControl, nullptr);
    frame->setVerticalOffset(22);
    frame->idle();
    a->showModal(kModalNone, nullptr, 0, nullptr);
    EXPECT_EQ(frame->getInvalidRect(), CRect(0, 0, 10, 32));
}

TEST(QLEditorBaseTest, BaseAnswersNothing)
{
    guitest::CountingEditor editor;
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(editor.getBmp(1000), nullptr);
    EXPECT_EQ(editor.getSystemInfo(), nullptr);
    EXPECT_EQ(editor.getQLPictureFontArray(), nullptr);
    QLFrame frame(CRect(0, 0, 20, 20), nullptr, &editor);
    EXPECT_EQ(frame.getSystemInfo(), nullptr);
    EXPECT_EQ(frame.defaultFontSize, 10);
    EXPECT_EQ(frame.infoShowDelay, 2);
    EXPECT_EQ(frame.infoHideDelay, 5);
    EXPECT_FALSE(frame.getUseOffscreen());
    editor.open = true;
    EXPECT_TRUE(editor.isOpen());
    EXPECT_EQ(frame.getEditor(), static_cast<VSTGUIEditorInterface*>(&editor));
}
