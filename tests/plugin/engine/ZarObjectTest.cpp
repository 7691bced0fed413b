// The plug-in object as a host sees it: construction through the effect base, the
// parameter queries, automation, identity, capabilities, host quirks, preferences and
// teardown.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

using zartest::host;
using zartest::hostCallback;

namespace {

// Fixture for the plug-in object tests. SetUp runs before a test body, so a test starts with the
// application name set and a reset host record, and then builds its own object through make(). It
// does not build one itself, because several tests have to prepare the host or the settings store
// first.
class ZarObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any object is built, so the constructor already runs under this name.
        QLLIB::setApplicationName("VYR2");
        // The host record reached through host() is shared by the tests, so calls left by one test
        // would otherwise be counted in the next.
        zartest::resetHost();
    }
    // The caller owns the result. Holding it in a unique_ptr lets a test run construction and
    // teardown in one short block when it only wants their effect on the settings store.
    std::unique_ptr<QLZarOvodiv> make(bool startFlag = false)
    {
        return std::unique_ptr<QLZarOvodiv>(new QLZarOvodiv(hostCallback, startFlag));
    }
    // Goes through the function pointer in the C effect record instead of calling the method
    // directly, so the translation from opcode to method is tested along with the answer.
    VstIntPtr dispatch(QLZarOvodiv& z, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f)
    {
        AEffect* e = z.getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    // A member, so it exists before SetUp and before any plug-in object. The first-use test relies
    // on it to start with an empty settings store.
    testsupport::TempDir temp;
};

TEST_F(ZarObjectTest, EffectRecordAfterConstruction)
{
    auto z = make();
    AEffect* e = z->getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numParams, 86);
    EXPECT_EQ(e->numPrograms, 128);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->uniqueID, VstFourCC('q', 'l', 'v', '2'));
    // Tested bit by bit, so a further flag in the record does not fail the test.
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_TRUE(e->flags & effFlagsProgramChunks);
    EXPECT_TRUE(e->flags & effFlagsNoSoundInStop);
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    // The record keeps an untyped pointer. It has to equal the address of the AudioEffect part,
    // which may differ from the address of the whole object, hence the cast before comparing.
    EXPECT_EQ(e->object, static_cast<AudioEffect*>(z.get()));

    EXPECT_EQ(z->programName, "default");
    EXPECT_EQ(z->programChunkName, "default");
    EXPECT_EQ(z->programRequest.load(), -1);
    EXPECT_EQ(z->programThreadBusy.load(), 0);
    EXPECT_EQ(z->processBusy.load(), 0);
    EXPECT_EQ(z->loadBusy.load(), 0);
    EXPECT_EQ(z->midiMapBusy.load(), 0);
    EXPECT_EQ(z->ignoreProgramChange, 1.0f);
    EXPECT_EQ(z->learnTarget, -1);
    EXPECT_EQ(z->currentSubIndex, -1);
    // Only a lower bound, since a container may reserve more than it was asked for.
    EXPECT_GE(z->eventQueue.capacity(), 256u);
    ASSERT_NE(z->pluginEditor, nullptr);
    // The same editor is held twice, as a typed pointer in the plug-in and as a base pointer in
    // the effect base. Code that swaps the editor has to change both.
    EXPECT_EQ(static_cast<AEffEditor*>(z->pluginEditor), z->getEditor());
    EXPECT_FALSE(z->pluginEditor->isOpen());
    EXPECT_FALSE(z->pluginEditor->timer.isRunning());
    EXPECT_NE(z->bankManager, nullptr);
    EXPECT_EQ(z->systemInfo.controlPeriodInt, 16);
    // The counter starts at the full period of 16, not at zero.
    EXPECT_EQ(z->systemInfo.controlCounter, 16);
    EXPECT_EQ(z->systemInfo.owner, z.get());
}

// Names, labels, values and display texts through the dispatcher, as a host reads them.
TEST_F(ZarObjectTest, HostParameterQueries)
{
    auto z = make();
    struct Case {
        int id;
        const char* name;
        float value;
        const char* display;
    } cases[] = {
        {0, "Bypass", 0.0f, "0.000000 "},
        {2, "Resonance", 0.69f, "0.690000 "},
        {4, "Mix_Dry_Wet", 0.5198f, "0.519800 "},
        {7, "Vowel_B", 1.0f, "1.000000 "},
        {19, "Seq_Direction", 0.0f, "0.000000 "},
        {23, "WBL_Set_All", 0.8f, "0.800000 "},
        {58, "LFO_Rate_SEQ_Amt_", 0.5f, "0.500000 "},
        {85, "Vowel_B_WBL_Amt", 0.5f, "0.500000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        char text[kVstMaxParamStrLen] = {};
        dispatch(*z, effGetParamName, c.id, 0, text);
        EXPECT_STREQ(text, c.name);
        // The label query answers with the parameter's name, not a unit, so the same expected text
        // serves both queries.
        dispatch(*z, effGetParamLabel, c.id, 0, text);
        EXPECT_STREQ(text, c.name);
        // The display text is the plain value with six decimals and one trailing space: 0.69 gives
        // "0.690000 ". Changing the format or dropping the space fails here.
        dispatch(*z, effGetParamDisplay, c.id, 0, text);
        EXPECT_STREQ(text, c.display);
        // Exact float comparison is right here because the stored value is returned without any
        // arithmetic.
        EXPECT_EQ(z->getAeffect()->getParameter(z->getAeffect(), c.id), c.value);
    }
    // Every host parameter has a name of its own slot.
    for (int id = 0; id < 86; ++id) {
        char text[kVstMaxParamStrLen] = {};
        z->getParameterName(id, text);
        EXPECT_STRNE(text, "empty") << id;
    }
    // Ids on both sides of the valid range 0 to 85. 86 is the first one past the end, and 493 is
    // an editor-only id, which the host queries must treat like an unknown one: "empty" for the
    // texts and 0 for the value.
    for (int id : {-1, 86, 493, 1000}) {
        char text[kVstMaxParamStrLen] = {};
        z->getParameterName(id, text);
        EXPECT_STREQ(text, "empty");
        z->getParameterDisplay(id, text);
        EXPECT_STREQ(text, "empty");
        EXPECT_EQ(z->getParameter(id), 0.0f);
    }
}

TEST_F(ZarObjectTest, ParameterProperties)
{
    // Runs with both start flags because the reserved field checked below depends on the flag.
    for (bool startFlag : {false, true}) {
        auto z = make(startFlag);
        VstParameterProperties p;
        EXPECT_EQ(dispatch(*z, effGetParameterProperties, 0, 0, &p), 1);
        EXPECT_EQ(p.flags & kVstParameterIsSwitch, kVstParameterIsSwitch);
        EXPECT_STREQ(p.label, "Bypass");

        VstParameterProperties q;
        // Filled with a stray bit beforehand, so a result of 0 proves that the method writes the
        // flags and does not just leave them alone.
        q.flags = 0x40;
        EXPECT_TRUE(z->getParameterProperties(1, &q));
        EXPECT_EQ(q.flags, 0);

        VstParameterProperties r;
        // An id past the host range is refused, yet the label is still filled in, so a caller that
        // ignores the result reads "empty".
        EXPECT_FALSE(z->getParameterProperties(90, &r));
        EXPECT_STREQ(r.label, "empty");

        VstParameterProperties w;
        EXPECT_TRUE(z->getParameterProperties(23, &w));
        // Parameter 23 is the one whose propertyMarker is 1. The start flag turns that into 3 in
        // the reserved field; without the flag the field has to be 0.
        EXPECT_EQ(w.reserved, startFlag ? 3 : 0);

        EXPECT_TRUE(z->isButton(0));
        EXPECT_FALSE(z->isButton(1));
        // 411 belongs to a stored setting and lies outside the host's 86 parameters, so the answer
        // is false whatever kind of control it is.
        EXPECT_FALSE(z->isButton(411));
    }
}

TEST_F(ZarObjectTest, AutomationReachesTheHost)
{
    auto z = make();
    // Building the object may already have called the host, so the record is emptied before
    // anything is counted.
    host().calls.clear();
    z->setParameterAutomated(2, 0.25f);
    EXPECT_EQ(z->getParameter(2), 0.25f);
    ASSERT_EQ(host().count(audioMasterAutomate), 1);
    // Other opcodes may be recorded as well, so the index and value are checked on the automation
    // call alone.
    for (const zartest::HostCall& c : host().calls)
        if (c.opcode == audioMasterAutomate) {
            EXPECT_EQ(c.index, 2);
            EXPECT_EQ(c.opt, 0.25f);
        }

    // Editor-only ids are not automated and change nothing.
    host().calls.clear();
    // modChoice starts at 0.75, so the 0.0 sent below would show as a change if it got through.
    const float before = z->modChoice;
    z->setParameterAutomated(493, 0.0f);
    EXPECT_EQ(z->modChoice, before);
    EXPECT_TRUE(host().calls.empty());

    host().calls.clear();
    z->beginEdit(5);
    z->endEdit(5);
    // 86 is one past the last host parameter. It must be refused without a host call, which is why
    // the count below stays at 1.
    EXPECT_FALSE(z->beginEdit(86));
    EXPECT_EQ(host().count(audioMasterBeginEdit), 1);
    EXPECT_EQ(host().count(audioMasterEndEdit), 1);
}

TEST_F(ZarObjectTest, RandomizeMovesOnlyWblSetAll)
{
    auto z = make();
    float before[86];
    for (int id = 0; id < 86; ++id)
        before[id] = z->getParameter(id);
    // Repeated because a single random draw could leave a value unchanged by chance.
    for (int round = 0; round < 20; ++round) {
        z->randomize();
        for (int id = 0; id < 86; ++id) {
            // Parameter 23 is the one id in the host range with a random amount above zero. Ids
            // 219 to 230 have one too, but they lie outside the range compared here.
            if (id == 23)
                continue;
            EXPECT_EQ(z->getParameter(id), before[id]) << id;
        }
        EXPECT_GE(z->wblSetAll, 0.0f);
        EXPECT_LE(z->wblSetAll, 1.0f);
    }
}

TEST_F(ZarObjectTest, IdentityAnswers)
{
    auto z = make();
    char text[80];
    // The filler shows how far the method writes. "Quarnelight" takes 11 characters and a
    // terminator, so bytes 0 to 11 change and byte 12 must still be 'x'.
    std::memset(text, 'x', sizeof(text));
    EXPECT_TRUE(z->getVendorString(text));
    EXPECT_EQ(std::memcmp(text, "Quarnelight\0", 12), 0);
    EXPECT_EQ(text[12], 'x');
    std::memset(text, 'x', sizeof(text));
    EXPECT_TRUE(z->getEffectName(text));
    // Comparing five bytes takes in the terminator, which a comparison of the four letters would
    // miss.
    EXPECT_EQ(std::memcmp(text, "VYR2\0", 5), 0);
    EXPECT_EQ(text[5], 'x');
    std::memset(text, 'x', sizeof(text));
    EXPECT_TRUE(z->getProductString(text));
    EXPECT_EQ(std::memcmp(text, "VYR2\0", 5), 0);

    EXPECT_EQ(dispatch(*z, effGetVendorVersion), 2100);
    EXPECT_EQ(dispatch(*z, effGetPlugCategory), 1);
    EXPECT_EQ(dispatch(*z, effGetTailSize), 0);
    EXPECT_EQ(dispatch(*z, effGetNumMidiInputChannels), 1);
    EXPECT_EQ(dispatch(*z, effIdle), 1);

    // Three kinds of answer: 1 for a supported feature, 0 for a known but unsupported one, -1 for
    // text that is not recognised. The match is exact, so a missing final "s" or a capital first
    // letter already gives -1.
    struct {
        const char* text;
        VstIntPtr answer;
    } canDos[] = {{"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1},
                  {"sendVstMidiEvent", 0}, {"sendVstEvent", 0},        {"hasAboutScreen", 0},
                  {"", -1},                {"receiveVstEvent", -1},    {"ReceiveVstEvents", -1}};
    for (auto& c : canDos) {
        char buffer[64];
        // Copied because the dispatcher takes a writable pointer and a string literal is constant.
        std::strcpy(buffer, c.text);
        EXPECT_EQ(dispatch(*z, effCanDo, 0, 0, buffer), c.answer) << c.text;
    }

    // The MIDI driver menu's callback answers 1 and touches nothing it is given.
    unsigned char user[16];
    std::memset(user, 0x5a, sizeof(user));
    EXPECT_EQ(auMidiDriverSelect(nullptr, nullptr), 1);
    EXPECT_EQ(auMidiDriverSelect(nullptr, user), 1);
    for (unsigned char b : user)
        EXPECT_EQ(b, 0x5a);
}

TEST_F(ZarObjectTest, KnobsFindTheOverlayGateInTheTimeBase)
{
    // A knob only holds the effect base; the gate must be reachable from there and be
    // the time base's float, which starts closed.
    auto z = make();
    AudioEffect* base = z.get();
    // A cast from one base class to another of the same object. It needs the run-time type, so a
    // static_cast would not do, and it gives null if the plug-in stops deriving from the gate
    // interface.
    auto* source = dynamic_cast<QLOverlayGateSource*>(base);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getOverlayGate(), &z->systemInfo.overlayGate);
    EXPECT_EQ(*source->getOverlayGate(), 1.0f);
}

TEST_F(ZarObjectTest, HostQuirks)
{
    // The product name has to match as a whole: "Sony ACID Pro 2" begins with the recognised name
    // but must leave acidHost at 0.
    struct {
        const char* vendor;
        const char* product;
        int maker;
        int acid;
    } cases[] = {{"Test Host Vendor", "Test Host", 0, 0},
                 {"Quarnelight", "Test Host", 1, 0},
                 {"Sony", "Sony ACID Pro", 0, 1},
                 {"Sony", "Sony ACID Pro 2", 0, 0}};
    for (auto& c : cases) {
        // Has to come before make(), because both host flags are settled by the time construction
        // ends.
        zartest::resetHost(c.vendor, c.product);
        auto z = make();
        EXPECT_EQ(z->makerHost, c.maker) << c.vendor;
        EXPECT_EQ(z->acidHost, c.acid) << c.product;
        VstPinProperties pin;
        // Starts with a bit the method does not set. It adds bits 1 and 2 and keeps the rest, so 4
        // becomes 7, and it does so even on hosts where the returned answer is 0.
        pin.flags = 4;
        EXPECT_EQ(dispatch(*z, effGetOutputProperties, 0, 0, &pin), c.acid);
        EXPECT_EQ(pin.flags, 7);
    }
    // Without a host callback the object still builds.
    QLZarOvodiv alone(nullptr, false);
    EXPECT_EQ(alone.acidHost, 0);
    // resume() normally asks the host for MIDI, so calling it here exercises that path with a null
    // callback.
    alone.resume();
}

TEST_F(ZarObjectTest, ResumeAsksForMidiAndClearsTheDcBlocker)
{
    auto z = make();
    // Non-zero on purpose, since cleared filter state could not be told from state that was never
    // touched.
    z->dcBlockerInL = z->dcBlockerOutL = z->dcBlockerInR = z->dcBlockerOutR = 0.3f;
    host().calls.clear();
    // A value of 1 with this opcode switches the effect on, which leads to resume().
    dispatch(*z, effMainsChanged, 0, 1);
    EXPECT_EQ(host().count(audioMasterWantMidi), 1);
    EXPECT_EQ(z->dcBlockerInL, 0.0f);
    EXPECT_EQ(z->dcBlockerOutR, 0.0f);
}

TEST_F(ZarObjectTest, UpdateParameterNamesOnlyWithTheStartFlag)
{
    auto plain = make(false);
    host().calls.clear();
    plain->updateParameterNames();
    EXPECT_EQ(host().count(audioMasterUpdateParameterNames), 0);

    auto extended = make(true);
    // The start flag also starts the editor's timer during construction; without the flag it stays
    // stopped.
    EXPECT_TRUE(extended->pluginEditor->timer.isRunning());
    host().calls.clear();
    extended->updateParameterNames();
    EXPECT_EQ(host().count(audioMasterUpdateParameterNames), 1);
    extended->updateDisplay();
    // Must be back at 0 once the call has returned.
    EXPECT_EQ(extended->updatingDisplay, 0);
    EXPECT_EQ(host().count(audioMasterUpdateDisplay), 1);
}

// An editor that records the requests the plug-in object forwards to it.
struct ForwardedToEditor : QLZarOvodivEditor {
    using QLZarOvodivEditor::QLZarOvodivEditor;
    // Neither override calls the base class, so no real window opens and the counters show just
    // the forwarded requests.
    void openAbout() override { ++abouts; }
    void openHelp() override { ++helps; }
    int abouts = 0, helps = 0;
};

TEST_F(ZarObjectTest, EditorForwardersThroughTheRecordExtension)
{
    auto z = make();
    AEffect* e = z->getAeffect();
    EXPECT_FALSE(e->grabsAllKeysProc(e));
    // Set on the editor itself and read back through the record and the object, so neither of them
    // may keep a copy of its own.
    z->pluginEditor->grabKeys = 1;
    EXPECT_TRUE(e->grabsAllKeysProc(e));
    EXPECT_TRUE(z->grabsAllKeys());

    // The record's about and help entries reach the editor, once each, in that order.
    auto* spy = new ForwardedToEditor(z.get(), false);
    QLZarOvodivEditor* own = z->pluginEditor;
    z->setEditor(spy);  // the plug-in object owns it from here
    z->pluginEditor = spy;
    // The old editor goes last, once both pointers have moved to the new one. Deleting it earlier
    // would leave the object pointing at a dead editor.
    delete own;
    e->openAboutProc(e);
    EXPECT_EQ(spy->abouts, 1);
    EXPECT_EQ(spy->helps, 0);
    e->openHelpProc(e);
    EXPECT_EQ(spy->abouts, 1);
    EXPECT_EQ(spy->helps, 1);
}

TEST_F(ZarObjectTest, FirstUseWritesThePreferenceDefaults)
{
    {
        // The inner block destroys this first instance before the store is read, so the checks see
        // what remains after teardown.
        auto z = make();
        EXPECT_EQ(z->ignoreProgramChange, 1.0f);
        EXPECT_EQ(z->ccMapRecallIsolate, 0.0f);
    }
    QLRegistry registry("VYR2");
    char text[512];
    const std::string home = temp.path();
    // An assertion rather than an expectation, because text is uninitialised until a lookup
    // succeeds.
    ASSERT_TRUE(registry.getkeyvalue("installpath", text));
    EXPECT_STREQ(text, "/Applications/Quarnelight/VYR2/");
    int first = 0;
    EXPECT_TRUE(registry.getkeyvalue("firstuse", &first));
    EXPECT_EQ(first, 1);
    ASSERT_TRUE(registry.getkeyvalue("contentpath", text));
    const std::string content = std::string(text);
    // Only the end is compared, as the start depends on the user's home folder.
    EXPECT_EQ(content.substr(content.size() - std::strlen("/Documents/Quarnelight/VYR2/")),
              "/Documents/Quarnelight/VYR2/");
    ASSERT_TRUE(registry.getkeyvalue("presetpath0", text));
    EXPECT_EQ(std::string(text), content + "Presets/");
    ASSERT_TRUE(registry.getkeyvalue("presetsavepath0", text));
    EXPECT_EQ(std::string(text), content + "Presets/User/");
    ASSERT_TRUE(registry.getkeyvalue("audiofilepath", text));
    // Unlike the folder paths above, this default has no trailing slash.
    EXPECT_EQ(std::string(text), content + "Samples/Factory");
    // Neither expected value is -1, so a lookup that leaves v alone cannot pass.
    int v = -1;
    EXPECT_TRUE(registry.getkeyvalue("ignorePrgChange", &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(registry.getkeyvalue("CC Map Recall isolate", &v));
    EXPECT_EQ(v, 0);

    // A later instance reads the settings and writes no first-use key again.
    registry.setkeyvalue("ignorePrgChange", 0);
    registry.setkeyvalue("CC Map Recall isolate", 1);
    registry.setkeyvalue("contentpath", "kept");
    auto second = make();
    EXPECT_EQ(second->ignoreProgramChange, 0.0f);
    EXPECT_EQ(second->ccMapRecallIsolate, 1.0f);
    EXPECT_EQ(second->prefCcMapRecallIsolate, 1.0f);
    ASSERT_TRUE(registry.getkeyvalue("contentpath", text));
    EXPECT_STREQ(text, "kept");
}

TEST_F(ZarObjectTest, PresetPathFallsBackToTheOldKeyThenTheInstallFolder)
{
    char text[512];
    // The trailing slash is part of the stored path and must come through the fallback unchanged.
    const std::string folder = temp.file("old") + "/";
    testsupport::makeDirs(folder);
    // A store of an earlier version: first use done, only the old preset key.
    testsupport::TempDir fresh;
    // Opened after the new TempDir, because the test counts on each TempDir giving an empty store.
    // A presetpath0 left from an earlier one would hide the fallback.
    QLRegistry again("VYR2");
    again.setkeyvalue("firstuse", 1);
    again.setkeyvalue("presetpath", folder.c_str());
    { auto z = make(); }
    ASSERT_TRUE(again.getkeyvalue("presetpath0", text));
    EXPECT_EQ(std::string(text), folder);

    testsupport::TempDir empty;
    QLRegistry third("VYR2");
    // With first use marked as done and neither preset key present, the install folder is taken,
    // not the Presets folder that a real first use would write.
    third.setkeyvalue("firstuse", 1);
    { auto z = make(); }
    ASSERT_TRUE(third.getkeyvalue("presetpath0", text));
    EXPECT_STREQ(text, "/Applications/Quarnelight/VYR2/");
}

TEST_F(ZarObjectTest, SettingsSwitches)
{
    auto z = make();
    QLRegistry registry("VYR2");
    int v = -1;
    // The arguments are the setting's entry number, its new value and whether to store it. Entry 1
    // is the CC map setting and entry 0 the program change one.
    z->setRegEntryValue(1, 1, true);
    EXPECT_EQ(z->ccMapRecallIsolate, 1.0f);
    EXPECT_EQ(z->prefCcMapRecallIsolate, 1.0f);
    EXPECT_TRUE(registry.getkeyvalue("CC Map Recall isolate", &v));
    EXPECT_EQ(v, 1);

    z->setRegEntryValue(0, 0, false);
    EXPECT_EQ(z->ignoreProgramChange, 0.0f);
    EXPECT_EQ(z->prefIgnorePrgChange, 0.0f);
    EXPECT_TRUE(registry.getkeyvalue("ignorePrgChange", &v));
    // The live values changed to 0, but without the store argument the saved setting keeps the 1
    // written at first use.
    EXPECT_EQ(v, 1);

    // There is no entry 2, so the call must change nothing. Applying its 0 to the neighbouring
    // entry would clear ccMapRecallIsolate.
    z->setRegEntryValue(2, 0, true);
    EXPECT_EQ(z->ignoreProgramChange, 0.0f);
    EXPECT_EQ(z->ccMapRecallIsolate, 1.0f);
}

TEST_F(ZarObjectTest, SetLastVoice)
{
    auto z = make();
    QLSystemInfo& si = z->systemInfo;
    si.channelPressure = 0.4f;
    si.lastVelocity = 0.9f;
    // No slot has a velocity yet, so there is no voice to fall back on and both values drop to
    // zero.
    z->setLastVoice();
    EXPECT_EQ(si.channelPressure, 0.0f);
    EXPECT_EQ(si.lastVelocity, 0.0f);

    si.slotVelocity[2] = 0.5f;
    si.slotNote[2] = 60.0f;
    si.slotVelocity[9] = 0.7f;
    si.slotNote[9] = 64.0f;
    // The search runs down through slots 4 and 3 and stops at 2. Slot 9 is louder, but position
    // decides, not velocity.
    z->nextSlot = 5;  // below the next slot first: slot 2
    z->setLastVoice();
    EXPECT_EQ(si.lastNote, 60.0f);
    EXPECT_EQ(si.lastVelocity, 0.5f);
    // Slots 1 and 0 are empty, so the search goes on from the top and meets slot 9 first.
    z->nextSlot = 2;  // nothing below: from the top down to the next slot
    z->setLastVoice();
    EXPECT_EQ(si.lastNote, 64.0f);
    EXPECT_EQ(si.lastVelocity, 0.7f);
}

TEST_F(ZarObjectTest, DeletedThroughTheAlignedAllocator)
{
    AudioEffect* effect = new QLZarOvodiv(hostCallback, false);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(effect) % 16, 0u);
    // The whole object needs 32-byte alignment, while its AudioEffect part is only held to 16. The
    // two addresses may differ, so the cast must be made before checking.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(static_cast<QLZarOvodiv*>(effect)) % 32, 0u);
    delete static_cast<QLZarOvodiv*>(effect);
}

}  // namespace
