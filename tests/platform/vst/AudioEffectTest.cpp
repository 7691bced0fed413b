// The effect base as the plug-in object and the host adapter rely on it: the effect
// record, the dispatcher's routing and its bounded text answers, and the requests that
// reach the host callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/vst/AEffEditor.h"
#include "platform/vst/AudioEffectX.h"

namespace {

// What the host callback was last asked, and what it answers.
struct HostCall {
    AEffect* effect = nullptr;
    VstInt32 opcode = -1;
    VstInt32 index = 0;
    VstIntPtr value = 0;
    void* ptr = nullptr;
    float opt = 0.0f;
};

// Shared by all the tests that use recordingHost. Calls are appended in the order they are made,
// so a test can address them by position, and SetUp empties the list.
std::vector<HostCall> g_calls;
// Returned unchanged for every opcode. Depending on the request, the effect reads it as a yes or
// no or as a pointer, which is how the time record is handed over below.
VstIntPtr g_answer = 0;

VstIntPtr recordingHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                        void* ptr, float opt)
{
    g_calls.push_back({effect, opcode, index, value, ptr, opt});
    return g_answer;
}

// Records which operation the dispatcher reached and with what.
class ProbeEffect : public AudioEffectX {
public:
    // The 16 programs and 8 parameters are the counts the record test expects. Passing nullptr
    // gives an effect without a host callback.
    explicit ProbeEffect(audioMasterCallback host = recordingHost) : AudioEffectX(host, 16, 8) {}

    void processReplacing(float**, float** outputs, VstInt32 frames) override
    {
        last = "process";
        lastInt = frames;
        // Marks the first sample, so a test can see that its own output buffer was reached. It
        // needs at least one channel and one frame.
        outputs[0][0] = 0.5f;
    }
    void setParameter(VstInt32 index, float value) override
    {
        last = "setParameter";
        lastInt = index;
        lastFloat = value;
    }
    // Multiples of 0.125 are exact in a float, so results can be compared with EXPECT_EQ: index 4
    // gives 0.5.
    float getParameter(VstInt32 index) override { return index * 0.125f; }
    void suspend() override { last = "suspend"; }
    void resume() override { last = "resume"; }
    void openAbout() override { last = "openAbout"; }
    VstInt32 processEvents(VstEvents* events) override
    {
        last = "processEvents";
        // The count comes from vstEventCount, not from numEvents directly, so an announced 100000
        // is recorded as kVstEventsCapacity.
        lastInt = vstEventCount(events);
        return 1;
    }
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        last = isPreset ? "getChunk program" : "getChunk bank";
        *data = chunk;
        // The size in bytes, 12, is what the dispatcher hands back as its result. The data itself
        // stays in this object, so the pointer is good only as long as the effect lives.
        return sizeof chunk;
    }
    VstInt32 setChunk(void*, VstInt32 size, bool) override
    {
        last = "setChunk";
        lastInt = size;
        // An arbitrary non-zero answer: it tells a forwarded result from the 0 of a call that
        // never got here.
        return 7;
    }
    VstInt32 canDo(char* text) override
    {
        // strcmp needs a real string, so a null text has to be answered before this operation is
        // reached.
        return std::strcmp(text, PlugCanDos::canDoReceiveVstEvents) == 0 ? 1 : -1;
    }
    VstInt32 getPlugCategory() override { return kPlugCategEffect; }
    VstInt32 getVendorVersion() override { return 2100; }

    // Texts of arbitrary length for the bounded answers.
    std::string text = "short";
    // Copies the whole text whatever its length, so the cut to the host's size has to happen in
    // the dispatcher, between this call and the host's buffer.
    void getProgramName(char* name) override { std::strcpy(name, text.c_str()); }
    void getParameterName(VstInt32, char* name) override { std::strcpy(name, text.c_str()); }
    void getParameterDisplay(VstInt32, char* t) override { std::strcpy(t, text.c_str()); }
    int getProgramNameIndexed(VstInt32, VstInt32, char* t) override
    {
        std::strcpy(t, text.c_str());
        return 1;
    }
    // strcpy returns its destination, so the comparison yields true for any text, an empty one
    // included.
    bool getEffectName(char* t) override { return std::strcpy(t, text.c_str()) != nullptr; }
    bool getVendorString(char* t) override { return std::strcpy(t, text.c_str()) != nullptr; }
    bool getProductString(char* t) override { return std::strcpy(t, text.c_str()) != nullptr; }

    float rate() const { return sampleRate; }

    std::string last;
    // The integer argument of the operation named in last: a parameter index, a frame count, an
    // event count or a chunk size. Operations without one leave the old value standing.
    VstInt32 lastInt = 0;
    float lastFloat = 0.0f;
    unsigned char chunk[12] = {};
};

class ProbeEditor : public AEffEditor {
public:
    explicit ProbeEditor(AudioEffect* e) : AEffEditor(e) {}
    bool open(void* window) override
    {
        // The base has to run as well, because isOpen() is checked afterwards and this class keeps
        // no open state of its own.
        AEffEditor::open(window);
        return true;
    }
    void idle() override { ++idles; }
    bool onKeyDown(VstKeyCode& key) override
    {
        lastKey = key;
        // Only F2 counts as handled, so an answer of 1 also shows that the virtual key code
        // arrived intact.
        return key.virt == VKEY_F2;
    }
    int idles = 0;
    VstKeyCode lastKey;
};

class AudioEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive a test. The fixture's effect is constructed before SetUp runs, so
        // whatever its constructor might ask the host is dropped here too, and counts start at 0.
        g_calls.clear();
        g_answer = 0;
    }
    VstIntPtr dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        // Goes through the function pointer in the record, as a host does, instead of calling the
        // object directly. The entry and the routing behind it are therefore tested together.
        AEffect* e = fx.getAeffect();
        return e->dispatcher(e, op, index, value, ptr, opt);
    }
    ProbeEffect fx;
};

TEST_F(AudioEffectTest, RecordHoldsDefaultsEntriesAndExtension)
{
    AEffect* e = fx.getAeffect();
    EXPECT_EQ(e->magic, VstFourCC('V', 's', 't', 'P'));
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->numParams, 8);
    EXPECT_EQ(e->numInputs, 1);
    EXPECT_EQ(e->numOutputs, 2);
    // Compared for equality, not by mask, so an additional flag set by default would fail here.
    EXPECT_EQ(e->flags, effFlagsCanReplacing);
    EXPECT_EQ(e->uniqueID, VstFourCC('N', 'o', 'E', 'f'));
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->ioRatio, 1.0f);
    // The record stores the address as an AudioEffect pointer. The inner cast is needed because a
    // base part may lie at another address than the whole object, and a void pointer no longer
    // adjusts for that.
    EXPECT_EQ(e->object, static_cast<void*>(static_cast<AudioEffect*>(&fx)));
    EXPECT_EQ(fx.rate(), 44100.0f);
    EXPECT_EQ(fx.getBlockSize(), 1024);

    // Extension: three entries that reach the object, every reserved word 0.
    EXPECT_EQ(e->extensionReserved, 0);
    for (VstIntPtr w : e->extensionReservedTail) EXPECT_EQ(w, 0);
    // ASSERT rather than EXPECT, because these pointers are called next and a null one would crash
    // the whole test program.
    ASSERT_NE(e->openAboutProc, nullptr);
    ASSERT_NE(e->openHelpProc, nullptr);
    ASSERT_NE(e->grabsAllKeysProc, nullptr);
    e->openAboutProc(e);
    EXPECT_EQ(fx.last, "openAbout");
    EXPECT_FALSE(e->grabsAllKeysProc(e));

    // The record's own entries reach the virtual operations.
    e->setParameter(e, 3, 0.75f);
    EXPECT_EQ(fx.last, "setParameter");
    EXPECT_EQ(fx.lastInt, 3);
    EXPECT_EQ(fx.lastFloat, 0.75f);
    EXPECT_EQ(e->getParameter(e, 4), 0.5f);
    float in[4] = {}, out[4] = {};
    // Both channels share one buffer. That is enough here, as the probe writes a single sample and
    // reads none.
    float* ins[2] = {in, in};
    float* outs[2] = {out, out};
    e->processReplacing(e, ins, outs, 4);
    EXPECT_EQ(fx.last, "process");
    EXPECT_EQ(out[0], 0.5f);

    fx.setUniqueID(VstFourCC('q', 'l', 'v', '2'));
    fx.programsAreChunks(true);
    fx.noTail(true);
    // The first character lands in the highest byte: q is 0x71, l is 0x6c, v is 0x76 and 2 is
    // 0x32.
    EXPECT_EQ(e->uniqueID, 0x716c7632);
    // Each setter adds its own bit and must leave the ones already there.
    EXPECT_EQ(e->flags, effFlagsCanReplacing | effFlagsProgramChunks | effFlagsNoSoundInStop);
}

TEST_F(AudioEffectTest, DispatcherRoutesOpcodesToOperations)
{
    // The rate travels in the float argument; index and value are not used for it.
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(fx.rate(), 48000.0f);

    dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(fx.last, "resume");
    dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(fx.last, "suspend");

    dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(dispatch(effGetProgram), 5);

    VstMidiEvent a, b;
    VstEvents list;
    list.numEvents = 2;
    list.events[0] = &a;
    list.events[1] = &b;
    EXPECT_EQ(dispatch(effProcessEvents, 0, 0, &list), 1);
    EXPECT_EQ(fx.last, "processEvents");
    EXPECT_EQ(fx.lastInt, 2);
    list.numEvents = 100000;  // a count beyond the list's room is read as the room
    dispatch(effProcessEvents, 0, 0, &list);
    EXPECT_EQ(fx.lastInt, kVstEventsCapacity);

    void* data = nullptr;
    // Index 0 asks for the bank, which the probe sees as isPreset being false. The pointer
    // argument is the address where the chunk's address is to be written.
    EXPECT_EQ(dispatch(effGetChunk, 0, 0, &data), 12);
    EXPECT_EQ(fx.last, "getChunk bank");
    EXPECT_EQ(data, static_cast<void*>(fx.chunk));
    EXPECT_EQ(dispatch(effSetChunk, 0, 12, fx.chunk), 7);
    EXPECT_EQ(fx.lastInt, 12);
    // Emptied so that the check below can show that neither refused call, the negative size nor
    // the null pointer, reached the probe.
    fx.last.clear();
    EXPECT_EQ(dispatch(effSetChunk, 0, -1, fx.chunk), 0);
    EXPECT_EQ(dispatch(effGetChunk, 0, 0, nullptr), 0);
    EXPECT_EQ(fx.last, "");

    char yes[] = "receiveVstEvents";
    char no[] = "sendVstEvent";
    EXPECT_EQ(dispatch(effCanDo, 0, 0, yes), 1);
    EXPECT_EQ(dispatch(effCanDo, 0, 0, no), -1);
    // The probe answers only 1 or -1, so 0 shows that the missing text was dealt with before it.
    EXPECT_EQ(dispatch(effCanDo), 0);
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(dispatch(effGetVendorVersion), 2100);
    EXPECT_EQ(dispatch(effGetVstVersion), kVstVersion);
    EXPECT_EQ(dispatch(9999), 0);

    // Editor opcodes do nothing without an editor, then reach it; the effect deletes it.
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, this), 0);
    auto* editor = new ProbeEditor(&fx);
    fx.setEditor(editor);
    EXPECT_TRUE(fx.getAeffect()->flags & effFlagsHasEditor);
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, this), 1);
    EXPECT_TRUE(editor->isOpen());
    dispatch(effEditIdle);
    EXPECT_EQ(editor->idles, 1);
    // The three parts of a key arrive in different arguments: the character in index, the virtual
    // key in value and the modifiers as a float in opt.
    EXPECT_EQ(dispatch(effEditKeyDown, 'x', VKEY_F2, nullptr, float(MODIFIER_SHIFT)), 1);
    EXPECT_EQ(editor->lastKey.character, 'x');
    EXPECT_EQ(editor->lastKey.modifier, MODIFIER_SHIFT);
    dispatch(effEditClose);
    EXPECT_FALSE(editor->isOpen());
}

TEST_F(AudioEffectTest, TextAnswersAreCutToHostBuffers)
{
    struct Case {
        VstInt32 opcode;
        // Counts the terminating zero, so at most hostSize - 1 characters of text fit.
        int hostSize;
    };
    const Case cases[] = {
        {effGetProgramName, kVstMaxProgNameLen},
        {effGetProgramNameIndexed, kVstMaxProgNameLen},
        {effGetParamName, kVstMaxParamStrLen},
        {effGetParamDisplay, kVstMaxParamStrLen},
        {effGetEffectName, kVstMaxEffectNameLen},
        {effGetVendorString, kVstMaxVendorStrLen},
        {effGetProductString, kVstMaxProductStrLen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        char host[128];

        // 100 characters must be at least hostSize - 1 for each case, or the length check below
        // would no longer show a cut.
        fx.text = std::string(100, 'n');
        // A non-zero filler: strlen can stop only at a terminator that was really written, and any
        // byte touched past the limit shows.
        std::memset(host, 0x7f, sizeof host);
        dispatch(c.opcode, 0, 0, host);
        EXPECT_EQ(std::strlen(host), size_t(c.hostSize - 1));
        for (int i = c.hostSize; i < int(sizeof host); ++i) ASSERT_EQ(host[i], 0x7f) << i;

        fx.text = "VYR2";
        std::memset(host, 0x7f, sizeof host);
        dispatch(c.opcode, 0, 0, host);
        EXPECT_STREQ(host, "VYR2");
        // Four characters and the zero fill bytes 0 to 4. Byte 5 must keep the filler, so a short
        // answer is not padded.
        EXPECT_EQ(host[5], 0x7f);

        EXPECT_EQ(dispatch(c.opcode, 0, 0, nullptr), 0);
    }
}

TEST_F(AudioEffectTest, HostRequestsReachTheCallback)
{
    AEffect* e = fx.getAeffect();

    // One call does two things: it sets the value on the effect itself and reports index and value
    // to the host.
    fx.setParameterAutomated(5, 0.25f);
    EXPECT_EQ(fx.last, "setParameter");
    EXPECT_EQ(fx.lastFloat, 0.25f);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].effect, e);
    EXPECT_EQ(g_calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(g_calls[0].index, 5);
    EXPECT_EQ(g_calls[0].value, 0);
    EXPECT_EQ(g_calls[0].ptr, nullptr);
    EXPECT_EQ(g_calls[0].opt, 0.25f);

    g_answer = 1;
    // The index goes to the host as given, even though 85 lies past the record's 8 parameters.
    EXPECT_TRUE(fx.beginEdit(85));
    EXPECT_TRUE(fx.endEdit(85));
    EXPECT_TRUE(fx.updateDisplay());
    // One automation call and the three requests above. The ASSERT guards the indexing that
    // follows.
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[1].opcode, audioMasterBeginEdit);
    EXPECT_EQ(g_calls[1].index, 85);
    EXPECT_EQ(g_calls[2].opcode, audioMasterEndEdit);
    EXPECT_EQ(g_calls[3].opcode, audioMasterUpdateDisplay);

    // A host without a record answers 0: empty identity, no time information.
    g_answer = 0;
    char vendor[kVstMaxVendorStrLen];
    // Filled with non-zero bytes, so the empty string found below must have been written by the
    // call.
    std::memset(vendor, 'x', sizeof vendor);
    EXPECT_FALSE(fx.getHostVendorString(vendor));
    EXPECT_EQ(g_calls.back().opcode, audioMasterGetVendorString);
    EXPECT_STREQ(vendor, "");
    EXPECT_EQ(fx.getTimeInfo(0x1e02), nullptr);

    VstTimeInfo record;
    record.tempo = 133.0;
    record.flags = kVstTransportPlaying;
    // The pointer passes through the integer answer, and the effect returns that same address
    // instead of a copy. The record must therefore stay alive while it is used.
    g_answer = reinterpret_cast<VstIntPtr>(&record);
    EXPECT_EQ(fx.getTimeInfo(0x1e02), &record);
    EXPECT_EQ(g_calls.back().opcode, audioMasterGetTime);
    EXPECT_EQ(g_calls.back().value, 0x1e02);
    EXPECT_EQ(g_calls.back().effect, e);
}

TEST(AudioEffectWithoutHost, RequestsAnswerNothing)
{
    // With no callback at all, each request has to notice the null pointer before calling through
    // it.
    ProbeEffect fx(nullptr);
    fx.setParameterAutomated(2, 0.5f);
    EXPECT_EQ(fx.lastInt, 2);  // the value is still applied
    EXPECT_EQ(fx.getTimeInfo(0x1e02), nullptr);
    EXPECT_FALSE(fx.beginEdit(0));
    EXPECT_FALSE(fx.updateDisplay());
    // Old content must not survive a failed request: the buffer becomes empty although the answer
    // is false.
    char product[kVstMaxProductStrLen] = "stale";
    EXPECT_FALSE(fx.getHostProductString(product));
    EXPECT_STREQ(product, "");
}

}  // namespace
