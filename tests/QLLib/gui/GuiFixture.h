/*
 * Puts a frame of 560 x 560 on an editor that counts mouse hooks, so that GUI tests can send it
 * events and read its screen pixels. Probes placed in the frame count what reaches them, and most
 * of their overrides still pass the call to the base control, so its behaviour stays in play.
 * Editor and frame point at each other: the frame gets the editor when it is built, and the editor
 * gets the frame straight afterwards.
 */
#pragma once
// A library frame on an editor base, as the plug-in editor builds it, with helpers to
// drive it.
#include "QLLib/gui/QLControl.h"
#include "QLLib/gui/QLEditorBase.h"
#include "QLLib/gui/QLFrame.h"
#include "tests/QLLib/gui/GuiTestSupport.h"

namespace guitest {

struct CountingEditor : QLEditorBase {
    CountingEditor() : QLEditorBase(nullptr) {}
    void preMouseDown() override { ++mouseDowns; }
    void preMouseMove() override { ++mouseMoves; }
    int mouseDowns = 0;
    int mouseMoves = 0;
};

// A control that fills its rectangle and counts its ticks and presses.
struct Probe : QLControl {
    Probe(const CRect& r, QLFrame* f, int tag = 0, CColor c = kRedCColor)
        : QLControl(r, nullptr, tag, f, nullptr), colour(c)
    {
    }
    void draw(CDrawContext* context) override
    {
        // An invisible probe returns before setDirty(false), so a pending redraw stays pending
        // until it is shown and drawn.
        if (!isVisible())
            return;
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
        QLControl::draw(context);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override
    {
        ++presses;
        lastPress = where;
        // A non-zero answer replaces the base call altogether, so QLControl::onMouseDown does not
        // run for that press.
        CMouseEventResult r = answer ? CMouseEventResult(answer) : QLControl::onMouseDown(where, buttons);
        return r;
    }
    CMouseEventResult onMouseUp(CPoint&, const long&) override
    {
        ++releases;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint&, const long&) override
    {
        ++moves;
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint&, const float& d, const long&) override
    {
        wheel += d;
        return true;
    }
    long onKeyDown(VstKeyCode& key) override { return key.character == keyTaken ? 1 : -1; }
    void update(CDrawContext* context) override
    {
        ++ticks;
        QLControl::update(context);
    }
    CMouseEventResult onMouseEntered(CPoint& w, const long& b) override
    {
        ++entered;
        return QLControl::onMouseEntered(w, b);
    }
    CMouseEventResult onMouseExited(CPoint& w, const long& b) override
    {
        ++exited;
        return QLControl::onMouseExited(w, b);
    }
    CColor colour;
    int presses = 0, releases = 0, moves = 0, ticks = 0, entered = 0, exited = 0;
    int answer = 0;  // 0: the base's answer
    float wheel = 0;
    // No ordinary character code is negative, so a probe refuses such keys with -1 until a test
    // sets this.
    VstInt32 keyTaken = -2;
    CPoint lastPress;
};

struct GuiFixture : ::testing::Test {
    CountingEditor editor;
    QLFrame* frame = nullptr;
    void SetUp() override
    {
        frame = new QLFrame(CRect(0, 0, 560, 560), nullptr, &editor);
        editor.qlFrame = frame;
    }
    void TearDown() override { delete frame; }
    // The picture after one idle must equal a full redraw.
    bool screenEqualsFullRedraw()
    {
        // Starts black and compares whole pixel words, so a difference in the top byte alone also
        // fails.
        COffscreenContext full(frame, frame->getWidth(), frame->getHeight(), kBlackCColor);
        frame->draw(&full);
        const size_t n = size_t(frame->getWidth()) * size_t(frame->getHeight());
        return std::equal(full.getPixels(), full.getPixels() + n, frame->getScreenPixels());
    }
    // Rows follow each other without a gap, and the mask drops the top byte so that tests compare
    // colour alone.
    uint32_t screen(int x, int y) const { return frame->getScreenPixels()[y * frame->getWidth() + x] & 0xffffff; }
};

}  // namespace guitest
