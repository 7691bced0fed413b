// The pop-ups and the modulation strip: what each pop-up holds, who opens it, the amount
// pairs, Reset, MIDI learn and forget with the audio thread running, the strip's lists and
// the about screen's settings and controller maps.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLViewContainer.h"
#include "platform/macos/Carbon.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "plugin/editor/QLZarEditorPopups.h"
#include "tests/plugin/editor/EditorTestSupport.h"

using namespace edtest;

namespace {

class EditorPopups : public OpenEditorTest {
protected:
    QLViewContainer* layer(int index) { return ed->layerContainer(index); }
    // A pixel of a layer, in window coordinates.
    CPoint in(int index, int x, int y)
    {
        const CRect r = layer(index)->getViewSize();
        return CPoint(int(r.left) + x, int(r.top) + y);
    }
    void clickAt(CPoint p, long buttons = kLButton) { click(int(p.x), int(p.y), buttons); }
    std::vector<long> childTags(int index)
    {
        std::vector<long> tags;
        for (const QLCtrlPos* child : layer(index)->children)
            tags.push_back(child->control->getTag());
        return tags;
    }
    bool boundTo(int controller, int id)
    {
        for (const intshort& a : z->midiLearnMap[controller])
            if (a.target == id)
                return true;
        return false;
    }
};

// Every pop-up holds its knobs, Reset, learn and forget in the order that decides who
// takes a click where their margins overlap.
TEST_F(EditorPopups, EachPopupHoldsItsControlsInOrder)
{
    for (const QLZarPopups::Popup& p : QLZarPopups::kPopups) {
        std::vector<long> expected;
        switch (p.kind) {
        case QLZarPopups::kThree:
            expected = {p.knobs[0], p.knobs[1], p.reset, p.learn, p.forget, p.knobs[2]};
            break;
        case QLZarPopups::kFourRaised:
        case QLZarPopups::kFourLowered:
            expected = {p.knobs[0], p.knobs[1], p.knobs[2], p.reset, p.learn, p.forget, p.knobs[3]};
            break;
        case QLZarPopups::kMidi:
            expected = {p.learn, p.forget};
            break;
        }
        EXPECT_EQ(childTags(p.layer), expected) << p.layer;
        for (long tag : expected) {
            QLControl* c = ed->control(int(tag));
            ASSERT_NE(c, nullptr) << tag;
            if (QLKnob* knob = dynamic_cast<QLKnob*>(c)) {
                EXPECT_EQ(knob->getDefaultValue(), 0.5f);
            }
        }
    }
    // The strip's 61 amount knobs lie on the frame, not in a pop-up.
    for (int id = 25; id <= 85; ++id) {
        QLKnob* knob = dynamic_cast<QLKnob*>(ed->control(id));
        ASSERT_NE(knob, nullptr) << id;
        EXPECT_TRUE(frame()->isChild(knob)) << id;
        EXPECT_EQ(knob->getViewSize().top, 482) << id;
    }
}

// A right click on an owner opens its pop-up, with the owner's tag as its identifier.
TEST_F(EditorPopups, OwnersOpenTheirPopups)
{
    struct Case {
        CPoint where;
        int layer, owner;
    };
    const Case cases[] = {
        {CPoint(300, 150), QLZarLayer::modPopupCutoff, 1},  {CPoint(463, 307), QLZarLayer::modPopupResonance, 2},
        {CPoint(258, 308), QLZarLayer::modPopupDrive, 3},   {CPoint(255, 95), QLZarLayer::modPopupMix, 4},
        {CPoint(465, 95), QLZarLayer::modPopupVolume, 5},   {CPoint(318, 300), QLZarLayer::modPopupVowelA, 6},
        {CPoint(402, 300), QLZarLayer::modPopupVowelB, 7},
        // The fresh window shows the WBL page's main row: 28, 32, 36, 40, 44.
        {CPoint(264, 497), QLZarLayer::midiPopupCutoffAmts, 28}, {CPoint(312, 497), QLZarLayer::midiPopupResoAmts, 32},
        {CPoint(360, 497), QLZarLayer::midiPopupDriveAmts, 36},  {CPoint(408, 497), QLZarLayer::midiPopupMixAmts, 40},
        {CPoint(456, 497), QLZarLayer::midiPopupVolumeAmts, 44},
    };
    for (const Case& c : cases) {
        clickAt(c.where, kRButton);
        EXPECT_TRUE(layer(c.layer)->isVisible()) << c.owner;
        EXPECT_EQ(layer(c.layer)->getAdditionalID(), c.owner);
        click(10, 540);
        EXPECT_FALSE(layer(c.layer)->isVisible()) << c.owner;
    }
}

TEST_F(EditorPopups, AmountPairsAndReset)
{
    // A pop-up knob moves its strip knob without automation.
    ed->control(300)->setValue(0.8f);
    ed->valueChanged(ed->control(300));
    EXPECT_EQ(z->cutoffEfAmt, 0.8f);
    EXPECT_TRUE(automation().empty());

    // A strip knob is automated and shown by the pop-up knob from its first update.
    ed->control(28)->setValue(0.3f);
    ed->valueChanged(ed->control(28));
    EXPECT_EQ(automation(), (std::vector<std::pair<int, float>>{{28, 0.3f}}));
    EXPECT_EQ(z->cutoffAssignWbl, 0.3f);
    clickAt(CPoint(300, 150), kRButton);
    ed->idle();
    EXPECT_EQ(ed->control(308)->getValue(), 0.3f);
    click(10, 540);

    // Resonance amounts pass on whole hundredths only.
    ed->control(315)->setValue(0.52f);
    ed->valueChanged(ed->control(315));
    const float strip = z->resoEfAmt;
    ed->control(315)->setValue(0.525f);
    ed->valueChanged(ed->control(315));
    EXPECT_EQ(z->resoEfAmt, strip);
    EXPECT_GT(z->resoAssignEf, z->resoEfAmt);

    // Reset: 0.50001 on the press, 0.5 on the release, every time.
    QLControl* reset = ed->control(303);
    for (int round = 0; round < 2; ++round) {
        reset->setValue(1.0f);
        ed->valueChanged(reset);
        for (int id : {300, 301, 302, 308})
            EXPECT_EQ(*static_cast<QLKnob*>(ed->control(id))->valueSource, 0.50001f) << id;
        EXPECT_EQ(z->cutoffEfAmt, 0.50001f);
        EXPECT_EQ(z->cutoffAssignResetOn, 1.0f);
        reset->setValue(0.0f);
        ed->valueChanged(reset);
        for (float v : {z->cutoffEfAmt, z->cutoffLfoAmt, z->cutoffSeqAmt, z->cutoffWblAmt})
            EXPECT_EQ(v, 0.5f);
        EXPECT_EQ(z->cutoffAssignResetOn, 0.0f);
    }
    EXPECT_EQ(z->resoEfAmt, strip);  // another pop-up's amounts stay
}

TEST_F(EditorPopups, StripListsStepTheRowOfTheShownPage)
{
    QLOptionMenu* wbl = dynamic_cast<QLOptionMenu*>(ed->control(288));
    ASSERT_NE(wbl, nullptr);
    EXPECT_FALSE(wbl->isVisible() && ed->control(288)->layer != 9);
    EXPECT_EQ(dynamic_cast<QLOptionMenu*>(ed->control(289))->getValue(), 4.0f);
    // WBL page shown: next (284) on release moves 288 to entry 1, row 16 (layer 22).
    click(510, 497);
    EXPECT_EQ(wbl->getValue(), 1.0f);
    EXPECT_TRUE(layerShown(22));
    EXPECT_FALSE(layerShown(13));
    // Previous twice wraps to entry 4, the vowel row (layer 58).
    click(485, 497);
    click(485, 497);
    EXPECT_EQ(wbl->getValue(), 4.0f);
    EXPECT_TRUE(layerShown(58));
}

// Learn and forget with the audio thread rendering and taking the controller messages.
TEST_F(EditorPopups, MidiLearnWhileRendering)
{
    z->resume();
    std::atomic<bool> stop{false};
    std::atomic<int> sendController{-1};
    // A removal gives up when the callback stays in its block too long; the clicks that
    // remove bindings are made between blocks, as they are at a host's audio pace.
    std::atomic<bool> pause{false}, parked{false};
    std::thread render([&] {
        std::vector<float> inL(64, 0.1f), inR(64, -0.1f), outL(64), outR(64);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        while (!stop.load()) {
            parked = pause.load();
            if (parked) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const int value = sendController.exchange(-1);
            if (value >= 0) {
                VstMidiEvent e;
                e.type = kVstMidiType;
                e.byteSize = 24;
                e.deltaFrames = 0;
                e.midiData[0] = 0xB0;
                e.midiData[1] = 7;
                e.midiData[2] = (unsigned char)value;
                VstEvents list;
                list.numEvents = 1;
                list.events[0] = &e;
                z->processEvents(&list);
            }
            z->processReplacing(in, out, 64);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    auto waitLearnt = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (z->learnTarget.load() != -1 && std::chrono::steady_clock::now() < until) {
            sendController = 100;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    auto betweenBlocks = [&](auto&& action) {
        pause = true;
        while (!parked.load())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        action();
        pause = false;
    };

    // An old binding of the cutoff goes when its learn is armed.
    z->midiLearnMap[9].push_back({1, 0});
    z->pressureLearnMap.push_back({1, 0});
    clickAt(CPoint(300, 150), kRButton);
    betweenBlocks([&] { clickAt(in(QLZarLayer::modPopupCutoff, 116, 91)); });  // learn
    QLButton* learn = dynamic_cast<QLButton*>(ed->control(304));
    ASSERT_NE(learn, nullptr);
    EXPECT_EQ(learn->getValue(), 1.0f);
    EXPECT_FALSE(boundTo(9, 1));
    EXPECT_EQ(z->pressureLearnMap.size(), 1u);
    waitLearnt();
    EXPECT_EQ(z->learnTarget.load(), -1);
    EXPECT_TRUE(boundTo(7, 1));
    ASSERT_NE(learn->condition, nullptr);
    EXPECT_FALSE(learn->condition->isTrue());  // the button goes dark
    click(10, 540);

    // A second parameter on the same controller.
    clickAt(CPoint(463, 307), kRButton);
    betweenBlocks([&] { clickAt(in(QLZarLayer::modPopupResonance, 116, 85)); });
    EXPECT_EQ(z->learnTarget.load(), 2);
    waitLearnt();
    EXPECT_TRUE(boundTo(7, 1));
    EXPECT_TRUE(boundTo(7, 2));

    // Forget acts on the release only, and only on the pop-up's parameter.
    const CPoint forget = in(QLZarLayer::modPopupResonance, 152, 85);
    frame()->injectMouseDown(forget, kLButton);
    EXPECT_TRUE(boundTo(7, 2));
    betweenBlocks([&] { frame()->injectMouseUp(forget, kLButton); });
    EXPECT_FALSE(boundTo(7, 2));
    EXPECT_TRUE(boundTo(7, 1));
    EXPECT_EQ(z->pressureLearnMap.size(), 1u);
    click(10, 540);

    // The envelope page's attack pop-up, opened last by its fader (297): the learn binds the
    // fader's parameter, not the knob's (8) that shares the pop-up.
    z->setParameter(493, 0.0f);
    ed->idle();
    click(270, 461, kRButton);
    ASSERT_EQ(layer(QLZarLayer::modPopupEfAttack)->getAdditionalID(), 297);
    const CPoint learnAt = in(QLZarLayer::modPopupEfAttack, 80, 85);
    betweenBlocks([&] { clickAt(learnAt); });
    EXPECT_EQ(z->learnTarget.load(), 297);
    waitLearnt();
    EXPECT_TRUE(boundTo(7, 297));
    EXPECT_FALSE(boundTo(7, 8));
    click(10, 540);

    stop = true;
    render.join();
}

// Learn and removal while the render thread keeps running (never parked between blocks)
// and a controller message reaches it with every block: a learn binds the controller once,
// a removal takes the binding away at once, and a learn armed and disarmed while messages
// arrive binds the parameter at most once and never binds the controller to no parameter.
TEST_F(EditorPopups, MidiLearnAndRemovalWhileTheRenderThreadRuns)
{
    z->resume();
    RenderThread render(*z, 64, [&](int n) { sendMidi(*z, 0xB0, 7, (unsigned char)(n % 128), n % 64); },
                        std::chrono::microseconds(100));
    // Until the render thread has finished the blocks it may be in.
    auto twoBlocks = [&] {
        const int from = render.blocks();
        while (render.blocks() < from + 2)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    auto bindings = [&](int id) {
        int n = 0;
        for (const std::vector<intshort>& list : z->midiLearnMap)
            for (const intshort& a : list)
                n += a.target == id ? 1 : 0;
        return n;
    };
    auto noneUnbound = [&] {
        for (const std::vector<intshort>& list : z->midiLearnMap)
            for (const intshort& a : list)
                if (a.target < 0)
                    return false;
        return true;
    };

    clickAt(CPoint(300, 150), kRButton);  // the cutoff's pop-up
    const CPoint learn = in(QLZarLayer::modPopupCutoff, 116, 91);
    const CPoint forget = in(QLZarLayer::modPopupCutoff, 152, 91);
    // Until no learn is armed (learnt or disarmed).
    auto settled = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (z->learnTarget.load() != -1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        twoBlocks();
        return z->learnTarget.load() == -1;
    };
    for (int round = 0; round < 12; ++round) {
        clickAt(learn);
        ASSERT_TRUE(settled()) << round;
        EXPECT_TRUE(boundTo(7, 1)) << round;
        EXPECT_EQ(bindings(1), 1) << round;
        clickAt(forget);
        EXPECT_EQ(bindings(1), 0) << round << ": the removal is made while the blocks run";

        // Armed and disarmed while the messages arrive (or armed again, when the first
        // learn was made before the second click).
        clickAt(learn);
        clickAt(learn);
        ASSERT_TRUE(settled()) << round;
        EXPECT_TRUE(noneUnbound()) << round;
        clickAt(forget);
        EXPECT_EQ(bindings(1), 0) << round;
    }
    render.stop();
}

// The learn is released only once its binding is in the list: the editor, which takes a
// learn target of -1 as "learnt", looks at the list the moment it reads -1, while the
// render thread goes on with its blocks. Every controller's list starts without storage,
// so the binding is not in the list until its storage is made.
TEST_F(EditorPopups, ALearntBindingIsInTheListTheMomentTheLearnIsReleased)
{
    z->resume();
    std::atomic<int> controller{-1};
    RenderThread render(*z, 64, [&](int) {
        const int c = controller.load();
        if (c >= 0)
            sendMidi(*z, 0xB0, (unsigned char)c, 64);
    });
    for (int c = 0; c < 120; ++c) {
        if (c == 64)  // the sustain pedal is learnt too, but also holds notes
            continue;
        ASSERT_TRUE(z->midiLearnMap[c].empty());
        // Armed once every message of the controller before has been taken.
        controller = c;
        const int from = render.blocks();
        while (render.blocks() < from + 2)
            std::this_thread::yield();
        z->learnSubIndex = 0;
        z->learnTarget = 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool released = false;
        while (!(released = z->learnTarget.load() == -1) && std::chrono::steady_clock::now() < until) {
        }
        const bool bound = boundTo(c, 1);
        controller = -1;
        ASSERT_TRUE(released) << c;
        EXPECT_TRUE(bound) << "controller " << c << ": released before its binding was in the list";
    }
    render.stop();
}

// A removal clicked while an audio block is held up (a loaded machine, a large block) waits
// for the block: here the block ends after 100 ms of the removal's waiting (six sixtieths),
// and the binding is gone. A block that never ends is given up on (LearnMenuAndAboutScreen).
TEST_F(EditorPopups, ARemovalWaitsForAnAudioBlockHeldUp100Ms)
{
    static QLZarOvodiv* held;
    static unsigned long waited;
    held = z.get();
    waited = 0;
    z->midiLearnMap[7].push_back({1, 0});
    clickAt(CPoint(300, 150), kRButton);  // the cutoff's pop-up
    const CPoint forget = in(QLZarLayer::modPopupCutoff, 152, 91);
    z->processBusy = 1;  // the block the removal finds running
    macos::setDelayObserver([](unsigned long ticks) {
        waited += ticks;
        if (waited >= 6)
            held->processBusy = 0;
    });
    clickAt(forget);
    macos::setDelayObserver(nullptr);
    const bool ended = z->processBusy.exchange(0) == 0;
    EXPECT_TRUE(ended) << "the removal gave up before the block ended";
    EXPECT_FALSE(boundTo(7, 1));
    EXPECT_EQ(z->loadBusy.load(), 0);
    EXPECT_EQ(z->midiMapBusy.load(), 0);
}

TEST_F(EditorPopups, LearnMenuAndAboutScreen)
{
    // The learn menu arms its identifier, keeping its bindings; "clear" removes them.
    QLOptionMenu* menu = dynamic_cast<QLOptionMenu*>(frame()->getView(0));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getTag(), QLZarOvodivEditor::kLearnMenuTag);
    menu->setAdditionalID(5);
    z->midiLearnMap[3].push_back({5, 2});
    z->learnSubIndex = 7;
    menu->setValue(0.0f);
    ed->valueChanged(menu);
    EXPECT_EQ(z->learnTarget.load(), 5);
    EXPECT_EQ(z->learnSubIndex.load(), 0);
    EXPECT_TRUE(boundTo(3, 5));
    // While the audio callback does not leave its block, nothing is removed.
    z->processBusy = 1;
    menu->setValue(1.0f);
    ed->valueChanged(menu);
    EXPECT_TRUE(boundTo(3, 5));
    EXPECT_EQ(z->midiMapBusy.load(), 0);
    EXPECT_EQ(z->loadBusy.load(), 0);
    z->processBusy = 0;
    ed->valueChanged(menu);
    EXPECT_FALSE(boundTo(3, 5));

    // The about screen's switches write the two settings.
    ed->openAbout();
    const CRect about = layer(QLZarLayer::aboutLayer)->getViewSize();
    const int ax = int(about.left), ay = int(about.top);
    EXPECT_EQ(ed->control(414)->getValue(), 1.0f);
    click(ax + 44, ay + 360);  // 411 on
    int stored = -1;
    ASSERT_TRUE(QLRegistry("VYR2").getkeyvalue("ignorePrgChange", &stored));
    EXPECT_EQ(stored, 1);
    click(ax + 44, ay + 360);  // 411 off
    ASSERT_TRUE(QLRegistry("VYR2").getkeyvalue("ignorePrgChange", &stored));
    EXPECT_EQ(stored, 0);
    click(ax + 44, ay + 390);  // 414 off
    ASSERT_TRUE(QLRegistry("VYR2").getkeyvalue("CC Map Recall isolate", &stored));
    EXPECT_EQ(stored, 0);
    EXPECT_TRUE(layer(QLZarLayer::aboutLayer)->isVisible());

    // Export and import the map through the dialogs; a cancel changes nothing.
    z->midiLearnMap[20] = {{1, 0}};
    const std::string path = temp.file("map.qlm");
    CNewFileSelector::pushAnswer(path);
    click(ax + 288, ay + 392);  // 417
    z->midiLearnMap[20].clear();
    CNewFileSelector::pushCancel();
    click(ax + 240, ay + 392);  // 416, cancelled
    EXPECT_TRUE(z->midiLearnMap[20].empty());
    CNewFileSelector::pushAnswer(path);
    click(ax + 240, ay + 392);  // 416
    EXPECT_TRUE(boundTo(20, 1));
}

}  // namespace

namespace {

// The controller-menu slot path, with a slot filled by the test (the window fills none).
TEST_F(EditorPopups, ControllerMenuSlot)
{
    for (QLOptionMenu* m : ed->controllerMenus)
        EXPECT_EQ(m, nullptr);
    QLOptionMenu menu(CRect(0, 0, 40, 20), ed, 7777, frame(), "", 0);
    ed->controllerMenus[0] = &menu;
    menu.setAdditionalID(3);
    menu.setAdditionalIDOffset(2);
    z->midiLearnMap[9].push_back({3, 2});
    z->midiLearnMap[4].push_back({3, 2});
    z->midiLearnMap[4].push_back({3, 1});
    QLZarOvodivEditor::MonsterMenuPrepare(&menu, ed);
    ASSERT_EQ(menu.getNbEntries(), 2);
    EXPECT_STREQ(menu.entryText(0), "Midi Learn");
    EXPECT_STREQ(menu.entryText(1), "Clear (CC:5)");

    // "Midi Learn" arms (3, 2) and drops exactly that pair's bindings.
    menu.setValue(0.0f);
    ed->valueChanged(&menu);
    EXPECT_EQ(z->learnTarget.load(), 3);
    EXPECT_EQ(z->learnSubIndex.load(), 2);
    EXPECT_TRUE(z->midiLearnMap[9].empty());
    ASSERT_EQ(z->midiLearnMap[4].size(), 1u);
    QLZarOvodivEditor::MonsterMenuPrepare(&menu, ed);
    EXPECT_STREQ(menu.entryText(1), "Clear");
    // "Clear" forgets every binding of 3.
    menu.setValue(1.0f);
    ed->valueChanged(&menu);
    EXPECT_TRUE(z->midiLearnMap[4].empty());
    EXPECT_EQ(ed->rescanSnapLayer(0, const_cast<char*>("vyr")), 0);
    ed->controllerMenus[0] = nullptr;
}

}  // namespace
