// Every control of the set with empty (0 x 0) bitmaps, NaN and infinite sources and
// values, and far-off points: drawing, ticks, mouse and wheel stay inside memory and
// convert safely (the sanitized build checks both).
#include <limits>

#include "QLLib/gui/QLBtnLineView.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLLevelMeter.h"
#include "QLLib/gui/QLListView.h"
#include "QLLib/gui/QLMinMaxControl.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLPolyObjectView.h"
#include "QLLib/gui/QLRadioMatrix.h"
#include "QLLib/gui/QLScrollbar.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

// The fixture only drives the controls and makes no expectations: a test built on it passes when
// the calls return and the sanitizers stay quiet.
class HostileInput : public Fixture {
protected:
    // Every value passes through set, tick and both drawing entry points, and then through a full
    // press, move, release and wheel at three points. The first point lies one pixel inside the
    // control's top left corner, the other two far outside it. The same value is also the wheel
    // distance, so NaN and the infinities reach onWheel() as well as setValue().
    void exercise(QLControl* c)
    {
        for (float v : values) {
            c->setValue(v);
            c->update(nullptr);
            c->draw(screen());
            c->drawRect(screen(), CRect(0, 0, 560, 560));
            // The last point still fits in 32 bits, but doubling 2000000000 would not, as the
            // limit is 2147483647.
            for (CPoint p : {CPoint(c->getViewSize().left + 1, c->getViewSize().top + 1), CPoint(-100000, 100000),
                             CPoint(2000000000, -2000000000)}) {
                c->onMouseDown(p, kLButton);
                c->onMouseMoved(p, kLButton);
                c->onMouseUp(p, 0);
                c->onWheel(p, v, 0);
            }
        }
    }
    // nan and inf must stay declared above values, because members are initialized in declaration
    // order and the list reads both.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 3e9 is finite but beyond the 32-bit integer range, so it tests conversions that would only
    // look for NaN and infinity.
    const std::vector<float> values = {0.5f, nan, inf, -inf, 3e9f, -3e9f};
};

TEST_F(HostileInput, EmptyBitmapsAndNonFiniteSources)
{
    // One empty bitmap serves all the controls here. The test holds its own reference until
    // forget() on the last line, so the bitmap outlives every exercise() call.
    CBitmap* empty = new CBitmap();
    float source = nan;
    float big = 1e30f;

    auto* knob = add(new QLKnob(CRect(0, 0, 30, 30), nullptr, 0, frame, empty, 0, 0, 1.0f));
    knob->valueSource = &source;
    knob->overlayBitmap = empty;
    knob->overlaySource = &big;
    knob->orientation = 3;
    knob->backgroundBitmap = empty;
    effect.gate = 0.0f;
    exercise(knob);
    // The second run repeats the same bad sources and empty bitmaps with another mode and
    // orientation.
    knob->mode = 2;
    knob->orientation = 1;
    exercise(knob);

    auto* button = add(new QLButton(CRect(40, 0, 60, 20), nullptr, 0, frame, nullptr, false, 1));
    button->setBackground(empty);
    button->valueSource = &source;
    button->frameLayout = 3;
    exercise(button);

    auto* display = add(new QLDisplay(CRect(70, 0, 130, 20), nullptr, 0, frame));
    display->stripBitmap = empty;
    display->valueSource = &source;
    display->numFrames = 0;
    // The width matters for NaN and the infinities, which printf pads but gives no decimals. The
    // precision matters for finite values: 400 characters of prefix, 300 decimals and 400 of unit
    // call for a text of more than 1100 characters.
    display->width = 300;
    display->precision = 300;
    display->prefix = std::string(400, 'p');
    display->unit = std::string(400, 'u');
    exercise(display);
    // With integerFrames the source is taken as the frame number itself instead of being scaled by
    // the frame count, so the bad source goes through the other conversion too.
    display->integerFrames = 1;
    exercise(display);

    float lower = nan, upper = inf;
    auto* range = add(new QLMinMaxControl(CRect(0, 40, 100, 50), nullptr, 0, 1, frame));
    range->lowerSource = &lower;
    range->upperSource = &upper;
    range->markerSource = &source;
    range->lowerHandleBitmap = empty;
    range->rangeBitmap = empty;
    range->steps = 3;
    exercise(range);

    auto* matrix = add(new QLRadioMatrix(CRect(0, 60, 40, 80), nullptr, 0, frame));
    matrix->setBackground(empty);
    matrix->selectedBitmap = empty;
    matrix->selectionSource = &source;
    exercise(matrix);

    auto* meter = add(new QLLevelMeterPic(CRect(0, 90, 10, 100), nullptr, 0, frame, empty, 0, &big));
    exercise(meter);
    CRect bar(20, 90, 30, 100);
    auto* gradient = add(new QLLevelMeter(bar, nullptr, 0, frame, &source, false));
    exercise(gradient);

    // Top and bottom are both 110, so the view has no height. With an entry height of 0 as well,
    // any row computed by dividing by it would divide by zero.
    auto* list = add(new QLListView(CRect(0, 110, 100, 110), nullptr, 0, frame, false));
    list->detail->setEntryHeight(0);
    list->detail->entries.assign(3, std::string(2000, 'e'));
    list->setupScrollBar(30, empty, empty, empty);
    list->checkScrollbarVisibility();
    exercise(list);

    // The addresses are handed over while count is 1e9, but count is 1 by the time saveLocal() and
    // exercise() run, so those work on one object with NaN and infinite inputs.
    float count = 1e9f, x = nan, y = inf;
    auto* poly = add(new QLPolyObjectView(CRect(0, 120, 0, 120), nullptr, 0, frame));
    poly->objectBitmap = empty;
    poly->setObjectSources(&count, &x, &y, &x, &y, &x, &x, &y, &x, &x, &x);
    count = 1.0f;
    poly->saveLocal();
    exercise(poly);
    poly->setupSuperBlit();
    exercise(poly);

    auto* line = add(new QLBtnLineView(CRect(0, 130, 0, 130), nullptr, 0, frame));
    line->stepBitmap = empty;
    exercise(line);  // no model

    float zoom = nan, position = inf;
    // The first run has no scrolled view. The second is attached to the list's detail view, whose
    // entry height is 0.
    auto* scroll = add(new QLScrollbarX(CRect(0, 140, 10, 150), nullptr, 0, frame, zoom, position));
    exercise(scroll);
    scroll->scrolledView = list->detail;
    exercise(scroll);
    auto* menu = add(new QLOptionMenu(CRect(300, 300, 400, 320), nullptr, 0, frame, nullptr, 2 | 0x2000));
    menu->addEntry(std::string(3000, 'm').c_str());
    menu->addEntry("-");
    menu->setBackground(empty);
    menu->closedStripBitmap = empty;
    menu->subMenuArrowBitmap = empty;
    menu->closedArrowBitmap = empty;
    menu->externalIndex = &source;
    exercise(menu);
    CPoint at(300, 300);
    // The helper view is drawn by hand between open() and close(), so the long entry, the "-"
    // entry and the empty bitmaps are also met in the opened menu.
    menu->open(nullptr, at, nullptr);
    menu->menuHelper->draw(screen());
    menu->close(nullptr);
    empty->forget();
}

// A knob fed from a source that went bad shows a frame its rules give, not whatever the
// conversion happens to leave: NaN is frame 0; with even frames every value beyond the
// travel takes the last frame; without them a frame past the strip draws nothing.
TEST_F(HostileInput, KnobFromABadSourceShowsAKnownFrame)
{
    // Sixteen frames of 12 x 10 pixels, each filled with its own word, so one pixel tells which
    // frame was drawn.
    CBitmap* strip = controltest::indexedStrip(12, 10, 16);
    float source = 0.0f;
    auto* knob = add(new QLKnob(CRect(0, 0, 12, 10), nullptr, 0, frame, strip, 10, 16, 1.0f));
    knob->valueSource = &source;
    // Black is what a cleared screen keeps when nothing is drawn. It differs even from frame 0,
    // whose word is not black.
    const uint32_t nothing = 0xFF000000u;
    const struct {
        float v;
        uint32_t even, plain;
    } cases[] = {
        {nan, controltest::frameWord(0), controltest::frameWord(0)},
        {inf, controltest::frameWord(15), nothing},
        {-inf, controltest::frameWord(15), nothing},
        {3e9f, controltest::frameWord(15), nothing},
        {-3e9f, controltest::frameWord(15), nothing},
    };
    for (const auto& c : cases) {
        // With even frames the negative values also end on frame 15, not on frame 0. Only NaN
        // gives frame 0, and it does so in both settings.
        for (int even = 0; even < 2; ++even) {
            knob->evenFrames = even;
            source = c.v;
            // Without clearing, a case that should draw nothing would still show the frame of the
            // round before.
            clearScreen();
            knob->setValue(c.v);
            knob->update(nullptr);
            knob->draw(screen());
            EXPECT_EQ(pixel(5, 5), even ? c.even : c.plain) << c.v << (even ? " even" : " plain");
        }
    }
    strip->forget();
}

}  // namespace
