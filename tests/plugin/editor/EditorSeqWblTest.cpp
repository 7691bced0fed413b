// The SEQ and WBL pages and the modulation strip in an open window: who opens which pop-up,
// what each control sends, the idle pass's values for the two pages (the worked examples),
// the speed bar as a picture, and values outside 0..1 drawn without a fault.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLViewContainer.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "tests/plugin/editor/EditorTestSupport.h"

using namespace edtest;

namespace {

class EditorSeqWbl : public OpenEditorTest {
protected:
    // Shows page 0..3 (EF, LFO, SEQ, WBL) as the tab strip would.
    void showPage(int page)
    {
        z->setParameter(493, float(page) * 0.25f);
        ed->idle();
    }
    // One block of silence through the plug-in object, as the host's audio runs.
    void audioBlock()
    {
        float silence[2][64] = {};
        float out[2][64];
        float* in[2] = {silence[0], silence[1]};
        float* outs[2] = {out[0], out[1]};
        z->processReplacing(in, outs, 64);
    }
    // Press, a block of audio, release, a block of audio: the host's audio runs between the
    // mouse events.
    void clickWithAudio(int x, int y)
    {
        frame()->injectMouseDown(CPoint(x, y), kLButton);
        audioBlock();
        frame()->injectMouseUp(CPoint(x, y), kLButton);
        audioBlock();
        ed->idle();
    }
    float amount(int id) { return z->getParameter(id); }
};

// Right clicks on the pages' owners open their pop-ups at the pop-ups' own rectangles, with
// the owner's tag as identifier; the next click closes them.
TEST_F(EditorSeqWbl, OwnersOpenTheirPopups)
{
    struct Case {
        int page;
        CPoint where;
        int layer, owner;
        CRect rect;
    };
    const Case cases[] = {
        {2, CPoint(240, 454), QLZarLayer::modPopupSeqRandom, 17, CRect(137, 305, 299, 437)},
        {2, CPoint(329, 461), QLZarLayer::modPopupSeqTempo, 18, CRect(278, 342, 440, 474)},
        {3, CPoint(360, 440), QLZarLayer::modPopupWobble, 20, CRect(278, 254, 440, 386)},
        {3, CPoint(470, 393), QLZarLayer::midiPopupWblPhase, 21, CRect(409, 320, 535, 400)},
        {3, CPoint(248, 455), QLZarLayer::modPopupWblRandom, 22, CRect(167, 330, 329, 462)},
        {3, CPoint(248, 405), QLZarLayer::midiPopupWblSetAll, 23, CRect(184, 331, 310, 411)},
        {3, CPoint(470, 413), QLZarLayer::midiPopupWblPhase, 274, CRect(409, 320, 535, 400)},
    };
    for (const Case& c : cases) {
        showPage(c.page);
        click(int(c.where.x), int(c.where.y), kRButton);
        QLViewContainer* popup = ed->layerContainer(c.layer);
        EXPECT_TRUE(popup->isVisible()) << c.owner;
        EXPECT_EQ(popup->getAdditionalID(), c.owner);
        EXPECT_EQ(popup->getViewSize(), c.rect) << c.owner;
        click(10, 540);
        EXPECT_FALSE(popup->isVisible()) << c.owner;
    }
    // A hidden page's owner opens nothing.
    showPage(2);
    click(360, 440, kRButton);
    EXPECT_FALSE(ed->layerContainer(QLZarLayer::modPopupWobble)->isVisible());
}

// What the pages' controls send, through the mouse.
TEST_F(EditorSeqWbl, SeqControlsSendTheirValues)
{
    showPage(2);
    // The direction selector: four zones, automated as parameter 19; the lamp follows on
    // the next idle pass.
    const struct {
        int x;
        int direction;
    } zones[] = {{492, 3}, {407, 0}, {430, 1}, {470, 2}};
    for (const auto& zone : zones) {
        hostEvents().clear();
        click(zone.x, 455);
        EXPECT_EQ(z->seqDirIndex, zone.direction) << zone.x;
        ASSERT_FALSE(automation().empty());
        EXPECT_EQ(automation().back().first, 19);
        EXPECT_EQ(automation().back().second, float(zone.x - 407) / 85.0f);
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(z->seqDirLamps[d], d == zone.direction ? 16.0f : 0.0f) << zone.x;
    }

    // The speed fader jumps to the pointer: 0 at x 260, 1 from 398 on, wherever it was.
    hostEvents().clear();
    frame()->injectMouseDown(CPoint(260, 461), kLButton);
    EXPECT_EQ(z->seqTempo, 0.0f);
    frame()->injectMouseMoved(CPoint(329, 461), kLButton);
    EXPECT_EQ(z->seqTempo, 69.0f / 138.0f);
    frame()->injectMouseMoved(CPoint(420, 461), kLButton);
    frame()->injectMouseUp(CPoint(420, 461), kLButton);
    EXPECT_EQ(z->seqTempo, 1.0f);
    EXPECT_EQ(automation().front(), (std::pair<int, float>{18, 0.0f}));
    EXPECT_EQ(automation().back(), (std::pair<int, float>{18, 1.0f}));
    EXPECT_EQ(z->seqTempoDisplay, 19.0f);
    // A command-click restores 0.58; a double click does not.
    click(300, 461, kLButton | kApple);
    EXPECT_EQ(z->seqTempo, 0.58f);
    click(329, 461, kLButton | kDoubleClick);
    EXPECT_EQ(z->seqTempo, 69.0f / 138.0f);

    // Random: half the button's value, automated, while it is held.
    hostEvents().clear();
    click(240, 454);
    EXPECT_EQ(automation(), (std::vector<std::pair<int, float>>{{17, 0.5f}, {17, 0.0f}}));

    // Glide switches: a click toggles the step and rebuilds the two width arrays.
    click(233 + 16 * 5 + 8, 368);
    EXPECT_EQ(z->stepButtons.layers[z->stepButtons.editLayer][5], 1.0f);
    EXPECT_EQ(z->glideMarksOn[5], 16.0f);
    EXPECT_EQ(z->glideMarksOff[5], 0.0f);
    EXPECT_EQ(z->glideMarksOff[6], 16.0f);
    click(233 + 16 * 5 + 8, 368);
    EXPECT_EQ(z->glideMarksOn[5], 0.0f);
    EXPECT_EQ(z->glideMarksOff[5], 16.0f);
}

// The step editor: the top edge is 1.0, the bottom edge (y 441) 0.0, x 489 the last step;
// the curve's rows follow on the idle pass after the audio took the edit.
TEST_F(EditorSeqWbl, StepEditorWritesTheStepUnderThePointer)
{
    showPage(2);
    z->resume();
    clickWithAudio(233, 376);
    EXPECT_EQ(z->seqStepValues[0], 1.0f);
    clickWithAudio(489, 441);
    EXPECT_EQ(z->seqStepValues[15], 0.0f);
    clickWithAudio(233 + 16 * 7 + 3, 376 + 13);
    EXPECT_EQ(z->seqStepValues[7], 1.0f - 13.0f / 65.0f);
    const float q7 = std::trunc(63.0f * (1.0f - 13.0f / 65.0f));
    const float q8 = std::trunc(63.0f * z->seqStepValues[8]);
    EXPECT_EQ(z->editorValues.stepSourceRows[7], q7 + 129.0f * (q8 - q7 + 63.0f));
    EXPECT_EQ(z->editorValues.nextStepRows[6], q7);
    // Step 15 at 0 joins step 0 at 1: the steepest rise, frame 126.
    EXPECT_EQ(z->editorValues.stepSourceRows[15], 0.0f + 129.0f * 126.0f);
    EXPECT_EQ(z->editorValues.nextStepRows[15], 63.0f);
}

// Reopening the window writes no step, and the session's first drag writes only the steps
// it passed, not the step the editor's area held before (step 0, at the top).
TEST_F(EditorSeqWbl, StepEditorWritesOnlyWhatWasDrawn)
{
    showPage(2);
    z->resume();
    audioBlock();
    float before[16];
    z->stepTable.getYData(before);
    EXPECT_EQ(before[0], 0.878504f);
    ed->close();
    openWindow();
    showPage(2);
    audioBlock();
    float values[16];
    z->stepTable.getYData(values);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(values[k], before[k]) << k;

    frame()->injectMouseDown(CPoint(233 + 16 * 5 + 8, 376 + 13), kLButton);
    audioBlock();
    frame()->injectMouseMoved(CPoint(233 + 16 * 6 + 8, 376 + 26), kLButton);
    audioBlock();
    frame()->injectMouseUp(CPoint(233 + 16 * 6 + 8, 376 + 26), kLButton);
    audioBlock();
    before[5] = 1.0f - 13.0f / 65.0f;
    before[6] = 1.0f - 26.0f / 65.0f;
    z->stepTable.getYData(values);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(values[k], before[k]) << k;
}

// The Resets of the two pages: 0.50001 on the press and 0.5 on the release to every amount
// of their source, each time.
TEST_F(EditorSeqWbl, ResetsSendToEveryAmountOfTheirSource)
{
    const struct {
        int page;
        int tag;
        std::vector<int> ids;
    } resets[] = {
        {2, 106, {52, 49, 46, 55, 58, 61, 64, 74, 27, 31, 35, 39, 43, 80, 84, 77}},
        {3, 252, {53, 50, 47, 56, 59, 62, 65, 68, 71, 28, 32, 36, 40, 44, 81, 85}},
    };
    for (const auto& r : resets) {
        showPage(r.page);
        for (int id : r.ids)
            z->setParameter(id, 0.9f);
        for (int round = 0; round < 2; ++round) {
            frame()->injectMouseDown(CPoint(222, 497), kLButton);
            // (The resonance amounts 31 and 32 may come back as whole hundredths from their
            // pop-up partners.)
            for (int id : r.ids) {
                if (id != 31 && id != 32) {
                    EXPECT_EQ(amount(id), 0.50001f) << id;
                }
            }
            ed->idle();
            EXPECT_EQ(static_cast<QLButton*>(ed->control(r.tag))->getValue(), 1.0f);
            frame()->injectMouseUp(CPoint(222, 497), kLButton);
            for (int id : r.ids)
                EXPECT_EQ(amount(id), 0.5f) << id;
        }
        EXPECT_EQ(amount(25), 0.5f);  // the EF's amounts are not the SEQ's or WBL's
    }
}

TEST_F(EditorSeqWbl, WblControlsSendTheirValues)
{
    showPage(3);
    // Phase knob and fader mirror each other through the hundredths.
    hostEvents().clear();
    click(428 + 22, 413);  // fader 274 at 22 / 88
    EXPECT_EQ(z->wblPhase2, std::trunc(100.0f * (22.0f / 88.0f)) * 0.01f);
    EXPECT_EQ(z->wblPhase, z->wblPhase2);
    EXPECT_TRUE(automation().empty());  // 274 is the editor's own
    click(428 + 44, 393);  // knob 21 at 44 / 88
    EXPECT_EQ(z->wblPhase, 0.5f);
    EXPECT_EQ(automation().back(), (std::pair<int, float>{21, 0.5f}));
    EXPECT_EQ(z->wblPhase2, 0.5f);
    // Phase 0.004: hundredths 0, so the curve and the picture scroll their full widths.
    z->setParameter(21, 0.004f);
    EXPECT_EQ(z->wblPhaseKnobOffset, 80.0f);
    EXPECT_EQ(z->wblPhaseStepOffset, 64.0f);
    // The phase curve reads the 80-pixel offset, the wobble picture the 64-pixel one.
    EXPECT_EQ(static_cast<QLImage*>(ed->control(254))->sourceX, &z->wblPhaseKnobOffset);
    EXPECT_EQ(static_cast<QLImage*>(ed->control(213))->sourceX, &z->wblPhaseStepOffset);

    // A wave selector dragged up 20 pixels moves 0.1 and reports a plain value; a
    // double click restores 1.0 (wave 15).
    hostEvents().clear();
    frame()->injectMouseDown(CPoint(370, 380), kLButton);
    frame()->injectMouseMoved(CPoint(370, 360), kLButton);
    frame()->injectMouseUp(CPoint(370, 360), kLButton);
    EXPECT_FLOAT_EQ(z->wblWave7, 0.9f);
    EXPECT_EQ(z->wblWave7Index, 14.0f);
    click(370, 380, kLButton | kDoubleClick);
    EXPECT_EQ(z->wblWave7, 1.0f);
    EXPECT_EQ(z->wblWave7Index, 15.0f);
    EXPECT_TRUE(automation().empty());
    ed->idle();
    QLKnob* selector = static_cast<QLKnob*>(ed->control(225));
    EXPECT_EQ(selector->frameIndex(selector->displayFraction()), 15);

    // Random: half the value, automated.
    hostEvents().clear();
    click(248, 455);
    EXPECT_EQ(automation(), (std::vector<std::pair<int, float>>{{22, 0.5f}, {22, 0.0f}}));

    // Set-all at 1.0: number 16, every wave at 1.0 (wave 15); 0.95 lies in the same
    // sixteenth and sends nothing, so a wave moved since keeps its value.
    QLControl* setAll = ed->control(23);
    setAll->setValue(1.0f);
    ed->valueChanged(setAll);
    EXPECT_EQ(z->wblSetAllDisplay, 16.0f);
    EXPECT_EQ(z->wblWave1, 1.0f);
    EXPECT_EQ(z->wblWave12Index, 15.0f);
    z->setParameter(219, 0.3f);
    setAll->setValue(0.95f);
    ed->valueChanged(setAll);
    EXPECT_EQ(z->wblSetAllDisplay, 16.0f);
    EXPECT_EQ(z->wblWave1, 0.3f);
    EXPECT_EQ(automation().back(), (std::pair<int, float>{23, 0.95f}));
}

// Resting on a wave selector shows its hover display after the show delay; leaving it
// hides the display after the hide delay. The displays stand beside the frame.
TEST_F(EditorSeqWbl, WaveSelectorsShowTheirHoverDisplays)
{
    showPage(3);
    QLControl* display = ed->control(239);  // the seventh wave's
    EXPECT_FALSE(display->isVisible());
    frame()->injectMouseMoved(CPoint(370, 380), 0);
    for (int tick = 0; tick < 4; ++tick)
        ed->idle();
    EXPECT_TRUE(display->isVisible());
    EXPECT_EQ(display->getViewSize(), CRect(610, 18, 700, 30));
    frame()->injectMouseMoved(CPoint(20, 540), 0);
    for (int tick = 0; tick < 8; ++tick)
        ed->idle();
    EXPECT_FALSE(display->isVisible());
}

// The idle pass's values of the two pages, from values the audio side would have written.
TEST_F(EditorSeqWbl, IdleExamples)
{
    QLZarEditorValues& ev = z->editorValues;
    // All steps at 1.0: every row 63 + 129 x 63.
    for (float& v : z->seqStepValues)
        v = 1.0f;
    z->seqCurrentStep = 7.0f;
    z->seqRandomLevel = 0.5f;
    z->wblRandomLevel = 0.49f;
    z->setParameter(296, 0.6f);  // back and forth
    ed->idle();
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(ev.stepSourceRows[k], 8190.0f) << k;
    EXPECT_EQ(ev.playMarkerOffset, 112.0f);
    EXPECT_EQ(ev.seqRandomLamp, 16.0f);
    EXPECT_EQ(ev.wblRandomLamp, 0.0f);
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(z->seqDirLamps[d], d == 2 ? 16.0f : 0.0f);

    // The speed bar: 130 m from 130 v, held on its track, row 66 for a rise, 64 for a fall.
    struct Bar {
        float speed, modulation, start, extent, row;
    };
    const Bar bars[] = {
        {0.5f, 0.8f, 65.0f, 65.0f, 66.0f},   {0.5f, 0.3f, 65.0f, 39.0f, 66.0f},
        {0.5f, -2.0f, 65.0f, -65.0f, 64.0f}, {1.0f, 0.5f, 130.0f, 0.0f, 66.0f},
        {0.0f, -0.5f, 0.0f, 0.0f, 64.0f},    {0.2f, std::numeric_limits<float>::quiet_NaN(), 26.0f, 0.0f, 66.0f},
    };
    for (const Bar& b : bars) {
        z->setParameter(18, b.speed);
        z->seqRateModulation = b.modulation;
        ed->idle();
        EXPECT_EQ(z->seqTempoKnobOffset, b.start) << b.modulation;
        EXPECT_FLOAT_EQ(z->seqTempoModShown, b.extent) << b.speed << " " << b.modulation;
        EXPECT_EQ(ev.seqTempoBarRow, b.row) << b.modulation;
    }

    // The wobble knob at 1.0 shows the twelfth rate label, not a thirteenth; without
    // modulation the ring ends where the knob stands.
    z->setParameter(20, 1.0f);
    z->wblKnobModulated = 1.0f;
    ed->idle();
    EXPECT_EQ(z->wobbleKnobShown, 11.0f * 0.09090909f);
    EXPECT_EQ(std::trunc(11.0f * z->wobbleKnobShown), 11.0f);
    EXPECT_EQ(z->wobbleModShown, 1.0f);
    EXPECT_EQ(z->wobbleBaseShown, z->wobbleKnobShown);
}

// The speed bar drawn: a picture of the window judged by numpy (EditorPicture.py).
TEST_F(EditorSeqWbl, SpeedBarPicture)
{
    const std::string python = testsupport::systemPython();
    if (python.empty() || testsupport::runCommand({python, "-c", "import PIL"}) != 0)
        GTEST_FAIL() << "python3 with numpy and PIL is not installed (the test command installs it)";
    showPage(2);
    std::vector<std::string> args = {python, std::string(std::getenv("VYR2_SOURCE_DIR") ?: ".") +
                                                 "/tests/tools/vyr2-host/EditorPicture.py",
                                     QLBitmapFactory::resourceFolder()};
    const struct {
        float speed, modulation;
    } cases[] = {{0.5f, 0.3f}, {0.25f, -0.2f}, {0.5f, 0.8f}, {0.75f, -1.5f}};
    int n = 0;
    for (const auto& c : cases) {
        z->setParameter(18, c.speed);
        z->seqRateModulation = c.modulation;
        ed->update();
        ed->idle();
        const std::string png = temp.file("bar" + std::to_string(n++) + ".png");
        ASSERT_TRUE(frame()->writePNG(png));
        args.insert(args.end(), {"seq-bar", png, std::to_string(c.speed), std::to_string(c.modulation), "--"});
    }
    args.pop_back();
    std::string out;
    EXPECT_EQ(testsupport::runCommand(args, &out), 0) << out;
}

// A corrupt state's values outside 0..1 reach the pages' views and images; drawing them
// reads nothing outside a bitmap (the sanitized build checks).
TEST_F(EditorSeqWbl, ValuesOutsideTheirRangeDrawWithoutAFault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] = {100.0f, -5.0f, nan, inf, -inf, 1e30f, -1e30f, 2.5f};
    for (int round = 0; round < 8; ++round) {
        const float v = odd[round];
        for (int k = 0; k < 16; ++k)
            z->seqStepValues[k] = odd[(k + round) % 8];
        z->seqCurrentStep = v;
        z->seqRandomLevel = v;
        z->wblRandomLevel = v;
        z->seqRateModulation = v;
        z->seqTempo = v;
        z->seqTempoKnobOffset = 130.0f * v;
        z->seqTempoModMin = -130.0f * v;
        z->seqTempoModMax = 130.0f - 130.0f * v;
        z->seqTempoDisplay = 19.0f * v;
        z->wobbleKnobQuantized = v;
        z->wblKnobModulated = v;
        z->wobbleKnobShown = v;
        z->wblPhaseKnobOffset = 80.0f * v;
        z->wblPhaseStepOffset = 64.0f * v;
        z->wblSetAll = v;
        z->wblWave3 = v;
        z->wblPhase2 = v;
        z->glideMarksOn[round] = 16.0f;
        z->glideMarksOff[round] = 0.0f;
        for (int page : {2, 3}) {
            showPage(page);
            ed->update();
            ed->idle();
        }
        // The speed's modulation bar takes the modulation clamped to -1..1 (a NaN as none),
        // on the row of its sign.
        const float unit = v != v ? 0.0f : std::max(-1.0f, std::min(1.0f, v));
        EXPECT_EQ(z->editorValues.seqTempoModClamped, unit) << v;
        EXPECT_EQ(z->seqTempoModOffset, 130.0f * unit) << v;
        EXPECT_EQ(z->editorValues.seqTempoBarRow, unit >= 0.0f ? 66.0f : 64.0f) << v;
    }
}

// The strip's lists start at their own entries whenever the window opens: on the SEQ page
// next gives the main group whatever group the strip showed; a release outside the button
// still steps.
TEST_F(EditorSeqWbl, StripListsStartAtTheirOwnEntries)
{
    showPage(2);
    z->setParameter(289, 2.0f * 0.20001f);  // the SEQ page's LFO group, as a preset sets it
    ed->idle();
    EXPECT_TRUE(layerShown(31));
    EXPECT_EQ(z->modListSlotOffset, 80.0f);
    EXPECT_EQ(ed->control(289)->getValue(), 4.0f);
    frame()->injectMouseDown(CPoint(510, 497), kLButton);
    frame()->injectMouseUp(CPoint(540, 540), kLButton);
    ed->idle();
    EXPECT_EQ(ed->control(289)->getValue(), 0.0f);
    EXPECT_TRUE(layerShown(12));
    EXPECT_FALSE(layerShown(31));
    EXPECT_EQ(z->modListSlotOffset, 0.0f);
    // Reopened, the list is back at entry 4 while the plug-in object keeps the main group.
    ed->close();
    openWindow();
    EXPECT_EQ(ed->control(289)->getValue(), 4.0f);
    EXPECT_TRUE(layerShown(12));
    click(485, 497);  // previous: entry 3, the WBL group
    EXPECT_TRUE(layerShown(52));
    EXPECT_EQ(z->modListSlotOffset, 160.0f);
}

}  // namespace
