// The EF and LFO pages: who opens which pop-up, what each control sends, the idle pass's
// bars and wave picture, corrupt values, and pictures of both pages judged by PIL and numpy
// (tests/tools/vyr2-host/EditorPicture.py) with the audio side's values set by the test.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLPolyObjectView.h"
#include "QLLib/gui/QLRadioMatrix.h"
#include "QLLib/gui/QLScopeView.h"
#include "QLLib/gui/QLViewContainer.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "tests/plugin/editor/EditorTestSupport.h"

using namespace edtest;

namespace {

class EditorPages : public OpenEditorTest {
protected:
    // Shows page 0 (EF) .. 3 (WBL) as the plug-in object does for a preset.
    void showPage(int page)
    {
        z->setParameter(493, 0.25f * float(page));
        ed->idle();
    }
    // Sends a control's value as a user's change of it would.
    void send(int tag, float value)
    {
        QLControl* c = ed->control(tag);
        ASSERT_NE(c, nullptr) << tag;
        c->setValue(value);
        ed->valueChanged(c);
    }
    void drag(CPoint from, CPoint to)
    {
        frame()->injectMouseDown(from, kLButton);
        frame()->injectMouseMoved(to, kLButton);
        frame()->injectMouseUp(to, kLButton);
        ed->idle();
    }
    // Redraws the whole window after the values changed.
    void redraw()
    {
        ed->idle();
        frame()->setDirty(true);
        ed->idle();
    }
    CRect barRect(int tag) { return static_cast<QLPolyObjectView*>(ed->control(tag))->objectRect(0); }
    // A MIDI controller handled as the control tick handles it on the audio thread.
    void controllerOnAudioThread(int number, int value)
    {
        QLZarOvodiv::QLEvent controller;
        controller.type = QLZarOvodiv::kEventController;
        controller.data1 = number;
        controller.data2 = value;
        z->processEvent(&controller);
    }
};

// A right click on each control of the two pages opens its pop-up at the pop-up's own place,
// with the control's tag as the pop-up's identifier.
TEST_F(EditorPages, OwnersOpenTheirPopups)
{
    struct Case {
        int page;
        CPoint where;
        int layer, owner;
        CRect rect;
    };
    const CRect attack(188, 316, 350, 448), release(272, 316, 434, 448), range(368, 316, 530, 448),
        trigger(209, 386, 335, 466);
    const Case cases[] = {
        {0, CPoint(260, 440), QLZarLayer::modPopupEfAttack, 8, attack},
        {0, CPoint(270, 461), QLZarLayer::modPopupEfAttack, 297, attack},
        {0, CPoint(350, 440), QLZarLayer::modPopupEfRelease, 9, release},
        {0, CPoint(350, 461), QLZarLayer::modPopupEfRelease, 298, release},
        {0, CPoint(440, 440), QLZarLayer::modPopupEfFreqRange, 10, range},
        {0, CPoint(450, 461), QLZarLayer::modPopupEfFreqRange, 299, range},
        {0, CPoint(225, 400), QLZarLayer::modPopupEfGain, 11, CRect(144, 262, 306, 394)},
        {0, CPoint(222, 454), QLZarLayer::midiPopupLfoTrigger, 24, trigger},
        {1, CPoint(300, 432), QLZarLayer::modPopupLfoRate, 12, CRect(278, 313, 440, 445)},
        {1, CPoint(225, 400), QLZarLayer::modPopupLfoWave, 13, CRect(144, 262, 306, 394)},
        {1, CPoint(440, 461), QLZarLayer::modPopupLfoTrigSens, 14, CRect(368, 334, 530, 466)},
        {1, CPoint(272, 454), QLZarLayer::midiPopupLfoTrigger, 15, trigger},
        {1, CPoint(360, 454), QLZarLayer::midiPopupLfoTrigOnOff, 16, CRect(297, 386, 423, 466)},
    };
    for (const Case& c : cases) {
        showPage(c.page);
        QLViewContainer* popup = ed->layerContainer(c.layer);
        click(int(c.where.x), int(c.where.y), kRButton);
        EXPECT_TRUE(popup->isVisible()) << c.owner;
        EXPECT_EQ(popup->getAdditionalID(), unsigned(c.owner));
        // The pop-up opens in its own place, not at the click.
        EXPECT_EQ(popup->getViewSize(), c.rect) << c.owner;
        click(10, 540);
        EXPECT_FALSE(popup->isVisible()) << c.owner;
    }
    // With the LFO in mode 0 the trigger panel is hidden: its fader opens nothing there.
    send(95, 0.0f);
    ed->idle();
    click(440, 461, kRButton);
    EXPECT_FALSE(ed->layerContainer(QLZarLayer::modPopupLfoTrigSens)->isVisible());
}

// The controls sit on their layers, and the knobs over the curves take their clicks.
TEST_F(EditorPages, ControlsLieOnTheirLayersInOrder)
{
    struct Case {
        int tag, layer;
        CRect rect;
    };
    const Case cases[] = {
        {101, 3, CRect(233, 376, 488, 424)}, {104, 3, CRect(233, 376, 489, 424)}, {11, 3, CRect(220, 372, 230, 428)},
        {132, 3, CRect(313, 428, 393, 454)}, {142, 3, CRect(232, 453, 308, 454)}, {151, 3, CRect(232, 376, 233, 424)},
        {8, 3, CRect(233, 428, 313, 454)},   {297, 3, CRect(231, 456, 312, 466)}, {10, 3, CRect(408, 428, 488, 454)},
        {24, 3, CRect(214, 446, 230, 462)},  {103, 3, CRect(210, 485, 234, 509)}, {16, 1, CRect(352, 446, 368, 462)},
        {15, 1, CRect(264, 446, 280, 462)},  {93, 1, CRect(408, 448, 488, 450)},  {14, 1, CRect(404, 456, 492, 467)},
        {193, 1, CRect(408, 453, 488, 454)}, {92, 4, CRect(210, 485, 234, 509)},  {95, 4, CRect(337, 366, 417, 378)},
        {100, 4, CRect(233, 376, 489, 424)}, {12, 4, CRect(228, 427, 492, 437)},  {13, 4, CRect(220, 372, 230, 428)},
        {160, 65, CRect(491, 414, 507, 435)}, {161, 4, CRect(232, 424, 488, 425)}, {162, 66, CRect(486, 413, 520, 433)},
        {176, 4, CRect(232, 376, 233, 424)},
    };
    for (const Case& c : cases) {
        QLControl* control = ed->control(c.tag);
        ASSERT_NE(control, nullptr) << c.tag;
        EXPECT_EQ(control->layer, c.layer) << c.tag;
        EXPECT_EQ(control->layerMask, ed->shownLayers()) << c.tag;
        EXPECT_EQ(control->getViewSize(), c.rect) << c.tag;
        EXPECT_TRUE(frame()->isChild(control)) << c.tag;
    }
    // Drawing order: gain fader, then the bars and the release curve, then the curve knobs.
    auto index = [&](int tag) {
        for (long i = 0; i < frame()->getNbViews(); ++i)
            if (frame()->getView(i) == ed->control(tag))
                return i;
        return -1L;
    };
    const int order[] = {16, 15, 92, 93, 95, 100, 101, 103, 104, 11, 123, 132, 133, 142, 151,
                         12, 13, 14, 160, 161, 162, 176, 193, 8, 297, 298, 9, 299, 10, 24};
    for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
        EXPECT_LT(index(order[i - 1]), index(order[i])) << order[i];

    showPage(0);
    EXPECT_EQ(frame()->getViewAt(CPoint(260, 440)), ed->control(8));
    EXPECT_EQ(frame()->getViewAt(CPoint(350, 440)), ed->control(9));
    EXPECT_EQ(frame()->getViewAt(CPoint(450, 440)), ed->control(10));
    EXPECT_EQ(frame()->getViewAt(CPoint(360, 400)), ed->control(104));
    showPage(1);
    EXPECT_EQ(frame()->getViewAt(CPoint(360, 400)), ed->control(100));
}

// What each control of the pages sends, and what the plug-in object then holds.
TEST_F(EditorPages, ControlsSendTheirParameters)
{
    struct Case {
        int tag;
        float value;
        int automated;  // -1: not automated
        float sent;
    };
    const Case cases[] = {
        {8, 0.5f, 8, 0.5f},   {9, 0.7f, 9, 0.7f},     {10, 1.0f, 10, 1.0f},  {11, 0.3f, 11, 0.3f},
        {12, 0.25f, 12, 0.25f}, {13, 0.6f, 13, 0.6f}, {14, 0.9f, 14, 0.9f},  {24, 1.0f, 24, 0.5f},
        {16, 1.0f, 16, 0.5f}, {15, 1.0f, 15, 0.5f},   {15, 0.0f, 15, 0.0f},  {297, 0.25f, -1, 0.0f},
        {298, 0.5f, -1, 0.0f}, {299, 0.7f, -1, 0.0f}, {103, 1.0f, -1, 0.0f}, {92, 1.0f, -1, 0.0f},
        {95, 2.0f, -1, 0.0f},
    };
    for (const Case& c : cases) {
        hostEvents().clear();
        send(c.tag, c.value);
        const auto sent = automation();
        if (c.automated < 0) {
            EXPECT_TRUE(sent.empty()) << c.tag;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.tag;
            EXPECT_EQ(sent[0], std::make_pair(c.automated, c.sent)) << c.tag;
        }
    }
    // The curve and fader pairs settle a thousandth low: 0.25 from the fader ends as 0.249
    // on both sides, 0.5 as 0.498, 0.7 as 0.699.
    EXPECT_EQ(z->efAttack, 0.24900001f);
    EXPECT_EQ(z->efAttackMirror, 0.24900001f);
    EXPECT_EQ(z->efRelease, 0.49800003f);
    EXPECT_EQ(z->efReleaseMirror, z->efRelease);
    EXPECT_EQ(z->efFreqRange, 0.69900006f);
    EXPECT_EQ(z->efFreqRangeMirror, 0.69900006f);
    EXPECT_EQ(z->efReleaseInverse, 1.0f - z->efRelease);
    EXPECT_EQ(z->efSourceOn, 1.0f);
    EXPECT_EQ(z->lfoTrigOn, 1.0f);
    EXPECT_EQ(z->lfoManTrigOn, 0.0f);
    EXPECT_EQ(z->lfoRateDisplay, 6.25f);
    EXPECT_EQ(z->efSourceResetOn, 1.0f);
    EXPECT_EQ(z->lfoRateEfAmt, 0.50001f);  // 57, of the EF Reset
    EXPECT_EQ(z->efFreqLfoAmt, 0.50001f);  // 51, of the LFO Reset
    EXPECT_EQ(z->lfoSyncMenuIndex, 2.0f);
    for (int tag : {103, 92})
        send(tag, 0.0f);
    EXPECT_EQ(z->lfoRateEfAmt, 0.5f);
    EXPECT_EQ(z->efFreqLfoAmt, 0.5f);
    EXPECT_EQ(z->efSourceResetOn, 0.0f);
    EXPECT_EQ(z->lfoSourceResetOn, 0.0f);
}

// Three clicks on the mode button from mode 0 step through modes 1 and 2 back to 0; the
// trigger panel and the rate displays follow, and leave with the page.
TEST_F(EditorPages, ModeButtonStepsTheLfoSubAreas)
{
    showPage(1);
    send(95, 0.0f);
    ed->idle();
    struct Step {
        float mode;
        bool trigger, tempo, number;
    };
    const Step steps[] = {{1.0f, true, true, false}, {2.0f, true, false, true}, {0.0f, false, true, false}};
    for (const Step& s : steps) {
        click(377, 372);
        EXPECT_EQ(z->lfoSyncMenuIndex, s.mode);
        EXPECT_EQ(layerShown(1), s.trigger) << s.mode;
        EXPECT_EQ(layerShown(7), s.trigger) << s.mode;
        EXPECT_EQ(layerShown(6), !s.trigger) << s.mode;
        EXPECT_EQ(layerShown(65), s.tempo) << s.mode;
        EXPECT_EQ(layerShown(66), s.number) << s.mode;
        EXPECT_EQ(ed->control(95)->getValue(), s.mode);
    }
    EXPECT_TRUE(automation().empty());
    click(377, 372);  // mode 1
    showPage(0);
    for (int layer : {1, 4, 6, 7, 65, 66})
        EXPECT_FALSE(layerShown(layer)) << layer;
    showPage(1);
    EXPECT_TRUE(layerShown(1));
    EXPECT_TRUE(layerShown(65));
}

// The pads set two parameters at once, clamped to the pad while dragging, unautomated; the
// frequency-range curve takes a click's position.
TEST_F(EditorPages, PadsSetTwoParameters)
{
    showPage(1);
    click(361, 400);  // the wave pad's middle
    EXPECT_EQ(z->lfoRate, 0.5f);
    EXPECT_EQ(z->lfoWave, 0.5f);
    drag(CPoint(300, 400), CPoint(700, 300));
    EXPECT_EQ(z->lfoRate, 1.0f);
    EXPECT_EQ(z->lfoWave, 1.0f);
    drag(CPoint(300, 400), CPoint(100, 500));
    EXPECT_EQ(z->lfoRate, 0.0f);
    EXPECT_EQ(z->lfoWave, 0.0f);

    showPage(0);
    // The blank frequency-range knob jumps to the click: its middle is 0.5, then 0.498.
    click(448, 440);
    EXPECT_EQ(z->efFreqRange, 0.49800003f);
    EXPECT_EQ(z->efFreqRangeMirror, 0.49800003f);
    ASSERT_FALSE(automation().empty());
    EXPECT_EQ(automation().front(), std::make_pair(10, 0.5f));
    hostEvents().clear();
    drag(CPoint(300, 400), CPoint(0, 0));  // top left: attack 1 and release 1, then 0.999
    EXPECT_EQ(z->efAttack, 0.9990001f);
    EXPECT_EQ(z->efRelease, 0.9990001f);
    EXPECT_EQ(z->efAttackMirror, 0.9990001f);
    drag(CPoint(300, 400), CPoint(600, 500));
    EXPECT_EQ(z->efAttack, 0.0f);
    EXPECT_EQ(z->efRelease, 0.0f);
    EXPECT_EQ(z->efReleaseMirror, 0.0f);
    EXPECT_TRUE(automation().empty());
}

// The idle pass's modulation bars and the LFO wave picture, with the audio side's values.
TEST_F(EditorPages, IdlePassBarsAndWavePicture)
{
    showPage(0);
    send(8, 0.5f);  // settles at 0.498: the bar starts 37 pixels in
    struct Bar {
        float m;
        CRect rect;
        float row;
    };
    const Bar attack[] = {{1.5f, CRect(269, 453, 307, 454), 66.0f},
                          {-1.0f, CRect(232, 453, 269, 454), 64.0f},
                          {0.25f, CRect(269, 453, 288, 454), 66.0f},
                          {std::numeric_limits<float>::quiet_NaN(), CRect(269, 453, 269, 454), 66.0f}};
    for (const Bar& b : attack) {
        z->efAttackMod = b.m;
        redraw();
        EXPECT_EQ(barRect(142), b.rect) << b.m;
        EXPECT_EQ(z->editorValues.efAttackBarRow, b.row) << b.m;
    }
    // The gain bar stands upright: -0.3 at gain 0.5 runs from 24 pixels above the bottom
    // down 14 pixels, drawn from row 0.
    send(11, 0.5f);
    z->efGainMod = -0.3f;
    redraw();
    EXPECT_EQ(barRect(151), CRect(232, 400, 233, 414));
    EXPECT_EQ(z->editorValues.efGainBarRow, 0.0f);

    // Rate 0.25 with -0.5 runs from pixel 0 to 64 of 256, from row 64.
    showPage(1);
    send(12, 0.25f);
    z->lfoRateModulation = -0.5f;
    send(13, 0.25f);
    z->lfoWaveModulation = 0.5f;
    redraw();
    EXPECT_EQ(barRect(161), CRect(232, 424, 296, 425));
    EXPECT_EQ(z->editorValues.lfoRateBarRow, 64.0f);
    EXPECT_EQ(barRect(176), CRect(232, 388, 233, 412));
    EXPECT_EQ(z->editorValues.lfoWaveBarRow, 65.0f);

    // Wave picture: y = 640 trunc(12 w) + 32 trunc(row), x = 512 x phase; the speed factor
    // by the display row scales the display phase's increment.
    struct Tile {
        float mode, waveLevel, row, phase;
        double position;
        float x, y, factor, increment;
    };
    z->halfBarsPerTick = 0.001f;
    z->lfoFreeIncrement = 0.004;
    const float third = 1.0f / 3.0f;
    const double t = 5.3 * 0.5 * double(third);
    const Tile tiles[] = {
        {1.0f, 0.5f, 7.5f, 0.25f, 0.0, 128.0f, 3840.0f + 224.0f, 1.0f, 0.001f},
        {2.0f, 1.0f, 2.2f, 0.5f, 0.0, 256.0f, 7680.0f + 64.0f, 0.5f, float(0.5 * 0.004)},
        {0.0f, 0.0f, 1.9f, 0.9f, 5.3, 512.0f * float(t - std::trunc(t)), 32.0f, third, third * 0.001f},
        // A row outside the factor table keeps the previous factor.
        {1.0f, 0.1f, -1.0f, 0.0f, 0.0, 0.0f, 640.0f - 32.0f, third, third * 0.001f},
    };
    for (const Tile& tile : tiles) {
        z->setParameter(86, tile.mode * 0.5f);
        z->lfoWaveLevel = tile.waveLevel;
        z->lfoRatePosition = tile.row;
        z->lfoDisplayPhase = tile.phase;
        z->barPosition = tile.position;
        ed->idle();
        EXPECT_EQ(z->editorValues.lfoPictureX, tile.x) << tile.row;
        EXPECT_EQ(z->editorValues.lfoPictureY, tile.y) << tile.row;
        EXPECT_EQ(z->lfoDisplayRateFactor, tile.factor) << tile.row;
        EXPECT_EQ(z->lfoDisplayIncrement, tile.increment) << tile.row;
    }
    // The trigger meter shows at most its last frame.
    for (float level : {0.3f, 2.5f}) {
        z->triggerLevelShown = level;
        ed->idle();
        EXPECT_EQ(z->editorValues.triggerMeter, std::min(1.0f, level));
    }
}

// A learnt controller moves the attack on the audio thread: the bar's shown offset is the
// editor's alone (the audio thread leaves it as it was), and the next pass shows the bar
// as it shows it for the same attack set from the editor.
TEST_F(EditorPages, ALearntControllerMovesTheAttackBarAtTheNextPass)
{
    showPage(0);
    z->midiLearnMap[7].push_back({8, 0});
    send(8, 0.0f);  // attack 0: the modulation may run the whole 76 pixels to the right
    z->efAttackMod = 0.5f;
    redraw();
    EXPECT_EQ(z->efAttackModShown, 38.0f);
    const CRect atStart = barRect(142);

    controllerOnAudioThread(7, 127);
    ASSERT_GT(z->getParameter(8), 0.99f);
    EXPECT_EQ(z->efAttackModShown, 38.0f) << "the audio thread wrote the editor's bar";
    redraw();
    const CRect learnt = barRect(142);
    EXPECT_LT(z->efAttackModShown, 1.0f);  // near the end of its travel, under a pixel is left
    EXPECT_NE(learnt, atStart);

    send(8, 0.0f);
    redraw();
    EXPECT_EQ(barRect(142), atStart);
    send(8, 1.0f);
    redraw();
    EXPECT_EQ(barRect(142), learnt);
}

// The wobble ring has one writer too: a learnt controller moves the knob on the audio
// thread, and the ring around it follows at the editor's next pass.
TEST_F(EditorPages, ALearntControllerMovesTheWobbleRingAtTheNextPass)
{
    showPage(3);
    z->midiLearnMap[7].push_back({20, 0});
    z->setParameter(20, 0.0f);
    redraw();
    const float base = z->wobbleBaseShown;

    controllerOnAudioThread(7, 127);
    ASSERT_GT(z->getParameter(20), 0.99f);
    EXPECT_EQ(z->wobbleBaseShown, base) << "the audio thread wrote the editor's ring";
    redraw();
    EXPECT_EQ(z->wobbleBaseShown, z->wobbleKnobShown);  // no modulation: the ring starts at the label
    EXPECT_GT(z->wobbleBaseShown, base);
}


// without reading outside a bitmap or the scope's history (run under the sanitizers);
// the modulation bars take the modulation clamped to -1..1, a NaN as none, on the row of
// its sign.
TEST_F(EditorPages, CorruptValuesDrawSafely)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float wild, unit;
    } cases[] = {{nan, 0.0f}, {inf, 1.0f}, {-inf, -1.0f}, {7.0f, 1.0f}, {-3.0f, -1.0f}, {1e30f, 1.0f}};
    for (const auto& c : cases) {
        const float wild = c.wild;
        for (float* f : {&z->efGain, &z->lfoRate, &z->lfoWave, &z->lfoTrigSens, &z->efAttackKnobOffset,
                         &z->efReleaseModMax, &z->efFreqRangeModMin, &z->efAttackMod, &z->lfoWaveLevel,
                         &z->lfoRatePosition, &z->lfoDisplayPhase, &z->efFreqPos, &z->triggerLevelShown,
                         &z->efReleaseInverse, &z->lfoRateDisplay})
            *f = wild;
        z->barPosition = double(wild);
        for (float& h : z->efScope)
            h = wild;
        z->efScopePos = int(wild == wild && std::fabs(wild) < 1e6f ? wild * 1000.0f : 123456789.0f);
        for (int page : {0, 1}) {
            showPage(page);
            for (float mode : {0.0f, 0.5f, 1.0f}) {
                z->setParameter(86, mode);
                redraw();
            }
        }
        const QLZarEditorValues& ev = z->editorValues;
        EXPECT_EQ(z->efAttackModOffset, 76.0f * c.unit) << wild;
        EXPECT_EQ(ev.efAttackBarRow, c.unit >= 0.0f ? 66.0f : 64.0f) << wild;
        EXPECT_EQ(ev.triggerMeter, std::min(1.0f, wild)) << wild;
    }
}

// Pictures of both pages with values of the parameters and of the audio side, judged
// outside: curve frames, handles, bars, the scope from a known history, the wave tile,
// the rate displays of each mode and the trigger panel.
TEST_F(EditorPages, PicturesOfBothPages)
{
    const std::string python = testsupport::systemPython();
    if (python.empty() || testsupport::runCommand({python, "-c", "import PIL"}) != 0)
        GTEST_FAIL() << "python3 with numpy and PIL is not installed (the test command installs it)";
    std::vector<std::string> args = {python, std::string(std::getenv("VYR2_SOURCE_DIR") ? std::getenv("VYR2_SOURCE_DIR")
                                                                                         : ".") +
                                                 "/tests/tools/vyr2-host/EditorPicture.py",
                                     QLBitmapFactory::resourceFolder()};
    auto shoot = [&](const std::string& name, const std::string& check, std::vector<std::string> values) {
        redraw();
        const std::string png = temp.file(name);
        ASSERT_TRUE(frame()->writePNG(png));
        args.insert(args.end(), {check, png});
        args.insert(args.end(), values.begin(), values.end());
        args.push_back("--");
    };

    // The envelope history: blocks of levels, some outside 0..1, a NaN among them.
    std::vector<float> history(QLZarEngineState::kScopeLength);
    for (size_t i = 0; i < history.size(); ++i) {
        const float levels[8] = {0.1f, 0.9f, 0.5f, 7.0f, 0.25f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
        history[i] = levels[(i / 400) % 8];
    }
    const std::string ring = temp.file("history.f32");
    FILE* f = std::fopen(ring.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(history.data(), sizeof(float), history.size(), f), history.size());
    std::fclose(f);
    std::copy(history.begin(), history.end(), z->efScope);

    showPage(0);
    send(8, 0.3005f);
    send(298, 0.6205f);
    send(10, 0.4505f);
    send(11, 0.8f);
    send(24, 1.0f);
    z->efAttackMod = 0.3f;
    z->efReleaseMod = -2.0f;
    z->efFreqMod = 0.9f;
    z->efGainMod = -0.4f;
    z->efFreqPos = 0.42f;
    z->efBandOn = 1.0f;
    for (int position : {1234, 70001}) {
        z->efScopePos = position;
        shoot("ef" + std::to_string(position) + ".png", "ef-page",
              {"attack=0.3005", "release=0.6205", "range=0.4505", "gain=0.8", "source=1", "attackMod=0.3",
               "releaseMod=-2", "rangeMod=0.9", "gainMod=-0.4", "rangePos=0.42", "rangeRow=1", "history=" + ring,
               "position=" + std::to_string(position)});
    }

    showPage(1);
    send(12, 0.5f);
    send(13, 0.3f);
    send(14, 0.7f);
    send(16, 1.0f);
    z->lfoRateModulation = 0.75f;
    z->lfoWaveModulation = -0.2f;
    z->lfoTrigModulation = -1.0f;
    z->lfoWaveLevel = 0.6f;
    z->lfoRatePosition = 9.5f;
    z->lfoDisplayPhase = 0.3f;
    z->triggerLevelShown = 0.55f;
    for (int mode : {0, 1, 2}) {
        send(95, float(mode));
        if (mode == 0)
            z->barPosition = 0.0;  // the song position's phase: 0 at the bar's start
        shoot("lfo" + std::to_string(mode) + ".png", "lfo-page",
              {"mode=" + std::to_string(mode), "rate=0.5", "wave=0.3", "sens=0.7", "audioTrigger=1", "level=0.55",
               "rateMod=0.75", "waveMod=-0.2", "sensMod=-1", "waveLevel=0.6", "row=9.5",
               mode == 0 ? "phase=0" : "phase=0.3", "bars=1"});
    }
    args.pop_back();
    std::string out;
    EXPECT_EQ(testsupport::runCommand(args, &out), 0) << out;
}

}  // namespace
