// Injected events through the kit's frame: keys with modifiers into a text edit, the
// mouse-over views, the wheel, drops, and the editor's idle; afterwards the screen equals
// a full redraw.
#include "tests/QLLib/gui/GuiTestSupport.h"

namespace {

// Records what the frame routes to it. Its colour follows its value, so a change of value that was
// not redrawn shows up in the pixels.
struct Tracker : CControl {
    explicit Tracker(const CRect& r) : CControl(r) {}
    CMouseEventResult onMouseEntered(CPoint&, const long&) override
    {
        ++entered;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint&, const long&) override
    {
        ++exited;
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint&, const float& distance, const long& buttons) override
    {
        // Added before the view answers, so a step it declines still counts in its own sum.
        wheel += distance;
        lastButtons = buttons;
        return takesWheel;
    }
    bool onDrop(CDragContainer* drag, const CPoint&) override
    {
        long size, type;
        const char* first = static_cast<const char*>(drag->first(size, type));
        // The length comes from size, so the data needs no terminating zero; a null first entry
        // leaves the string empty.
        dropped = first ? std::string(first, size_t(size)) : "";
        dropCount = drag->getCount();
        return true;
    }
    void draw(CDrawContext* context) override
    {
        // The product is cut, not rounded: 0.5 gives 127. The value has to stay within 0 to 1 to
        // fit the byte.
        context->setFillColor(MakeCColor(uint8_t(value * 255), 40, 90));
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
    int entered = 0, exited = 0;
    float wheel = 0;
    long lastButtons = 0;
    bool takesWheel = true;
    std::string dropped;
    long dropCount = 0;
};

// Draws the whole frame into a fresh black surface and compares all pixels, alpha included, with
// what the step by step redraws left on the screen. Call it after idle(), because areas still
// waiting to be redrawn would differ.
bool screenEqualsFullRedraw(CFrame& frame)
{
    COffscreenContext full(&frame, frame.getWidth(), frame.getHeight(), kBlackCColor);
    frame.draw(&full);
    const size_t n = size_t(frame.getWidth()) * size_t(frame.getHeight());
    return std::equal(full.getPixels(), full.getPixels() + n, frame.getScreenPixels());
}

}  // namespace

TEST(KitEvents, TextEditTakesKeysWithModifiersCommitsAndCancels)
{
    CFrame frame(CRect(0, 0, 100, 40), nullptr, nullptr);
    guitest::RecordingListener listener;
    CTextEdit* edit = new CTextEdit(CRect(5, 5, 95, 25), &listener, 7, "120.00");
    frame.addView(edit);
    std::vector<CDrawContext::DrawnText> texts;
    CDrawContext::setTextRecorder(&texts);

    EXPECT_EQ(frame.injectKeyDown('x'), -1);  // not editing: nobody takes it
    // The press puts the edit into editing and gives it the focus, which is what lets the keys
    // below reach it.
    EXPECT_EQ(frame.injectMouseDown(CPoint(10, 10), kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(edit->isEditing());
    EXPECT_EQ(frame.getFocusView(), edit);
    // Six backspaces, one for each character of "120.00", leave the edit text empty.
    for (int i = 0; i < 6; ++i)
        frame.injectKeyDown(0, VKEY_BACK);
    frame.injectKeyDown('1', 0, MODIFIER_SHIFT);
    // Modifiers held with a character do not keep it out of the text: both the '1' with shift and
    // this '3' are entered.
    frame.injectKeyDown('3', 0, MODIFIER_ALTERNATE | MODIFIER_COMMAND);
    frame.injectKeyDown('9');
    frame.injectKeyDown(0, VKEY_BACK);
    // The '9' was removed again by the backspace. The edit text runs ahead of the committed text
    // until return or the loss of focus.
    EXPECT_STREQ(edit->getEditText(), "13");
    EXPECT_STREQ(edit->getText(), "120.00");  // not yet committed
    frame.idle();
    ASSERT_FALSE(texts.empty());
    // While editing, the view draws the text being typed and not the committed one.
    EXPECT_EQ(texts.back().text, "13");
    // 1 means that a view took the key, against the -1 of the key sent before editing began.
    EXPECT_EQ(frame.injectKeyDown(0, VKEY_RETURN), 1);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getText(), "13");
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].tag, 7);

    edit->takeFocus();
    frame.injectKeyDown('7');
    frame.injectKeyDown(0, VKEY_ESCAPE);  // cancelled: nothing reported
    EXPECT_STREQ(edit->getText(), "13");
    EXPECT_EQ(listener.calls.size(), 1u);

    edit->takeFocus();
    // Editing starts from the committed "13", and the new character goes to its end, giving "135".
    // The '7' that was cancelled has left no trace.
    frame.injectKeyDown('5');
    edit->looseFocus();  // losing the focus commits
    EXPECT_STREQ(edit->getText(), "135");
    EXPECT_EQ(listener.calls.size(), 2u);
    char buffer[256];
    edit->getText(buffer);
    EXPECT_STREQ(buffer, "135");
    frame.idle();
    // The recorder is set through a static call and points to a local vector, so it has to be
    // taken out before the vector goes, or later drawing would write into freed memory.
    CDrawContext::setTextRecorder(nullptr);
    EXPECT_TRUE(screenEqualsFullRedraw(frame));
}

TEST(KitEvents, MouseOverWheelDropsAndIdle)
{
    CFrame frame(CRect(0, 0, 80, 60), nullptr, nullptr);
    Tracker* a = new Tracker(CRect(0, 0, 40, 30));
    // The two rectangles share the area from (20, 10) to (40, 30), which the moves and wheel steps
    // at (30, 20) rely on.
    Tracker* b = new Tracker(CRect(20, 10, 60, 50));  // over a, added last
    frame.addView(a);
    frame.addView(b);
    frame.injectMouseMoved(CPoint(5, 5), 0);
    frame.injectMouseMoved(CPoint(30, 20), 0);  // the overlap: the topmost view
    // Outside both views, so b is left and no view remains under the mouse. Each view has then
    // been entered and left once.
    frame.injectMouseMoved(CPoint(70, 55), 0);
    EXPECT_EQ(a->entered, 1);
    EXPECT_EQ(a->exited, 1);
    EXPECT_EQ(b->entered, 1);
    EXPECT_EQ(b->exited, 1);
    EXPECT_EQ(frame.getMouseOverView(), nullptr);

    EXPECT_TRUE(frame.injectWheel(CPoint(30, 20), 2.5f, kShift | kControl));
    EXPECT_FLOAT_EQ(b->wheel, 2.5f);
    EXPECT_EQ(b->lastButtons, kShift | kControl);
    b->takesWheel = false;  // declined: the wheel goes on to the view below
    EXPECT_TRUE(frame.injectWheel(CPoint(30, 20), -1.0f, 0));
    EXPECT_FLOAT_EQ(a->wheel, -1.0f);
    // Tracker overrides only the onWheel without an axis, so a horizontal step finds no taker,
    // although a would still accept a vertical one.
    EXPECT_FALSE(frame.injectWheel(CPoint(30, 20), 1.0f, 0, kMouseWheelAxisX));

    CDragContainer drag({"/tmp/one.wav", "/tmp/two.wav"});
    // The point (50, 40) lies in b alone, as a ends at (40, 30).
    EXPECT_TRUE(frame.injectDrop(&drag, CPoint(50, 40)));
    EXPECT_EQ(b->dropped, "/tmp/one.wav");
    EXPECT_EQ(b->dropCount, 2);
    long size, type;
    // onDrop has already read from this container; calling first() again starts from the first
    // file, so that next() gives the second.
    drag.first(size, type);
    EXPECT_STREQ(static_cast<const char*>(drag.next(size, type)), "/tmp/two.wav");
    EXPECT_EQ(type, CDragContainer::kFile);
    EXPECT_EQ(drag.next(size, type), nullptr);

    // The editor's idle steps the frame; values changed since then are redrawn.
    struct Host : AEffGUIEditor {
        using AEffGUIEditor::AEffGUIEditor;
        // Hands the editor the frame under test without opening a window; idle() then works on
        // that frame.
        void attach(CFrame* f) { frame = f; }
    };
    Host host(nullptr);
    host.attach(&frame);
    a->setValue(0.5f);
    b->setValue(1.0f);
    host.idle();
    EXPECT_TRUE(frame.getInvalidRect().isEmpty());
    // The point (5, 5) lies in a alone. Its value 0.5 gives red 127, which is 0x7f, beside the
    // fixed 40 (0x28) and 90 (0x5a).
    EXPECT_EQ(frame.getScreenPixels()[5 * 80 + 5] & 0xffffff, 0x7f285au);
    EXPECT_TRUE(screenEqualsFullRedraw(frame));
    ERect* rect = nullptr;
    EXPECT_TRUE(host.getRect(&rect));
    EXPECT_NE(rect, nullptr);
}
