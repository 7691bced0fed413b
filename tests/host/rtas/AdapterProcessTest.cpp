// An adapter process as the kit drives it, made by the adapter's group in this program,
// with a spy between the process and its plug-in object: controls and their texts, control
// changes, audio blocks, MIDI intake, the host callback and transport, the project chunk,
// the registry, teardown and the view.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtas/CEffectMIDITransport.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/host/rtas/AdapterSpy.h"
#include "tests/support/TestSupport.h"

using adaptertest::Group;
using adaptertest::Spy;

namespace {

using adaptertest::kMono;
using adaptertest::kState;
using adaptertest::kStereo;

// A refused request gives "?", so the comparison fails with a readable text instead of reading a
// buffer nobody filled. length limits the name itself, apart from the size of the buffer.
std::string controlName(QLRTASWrapperProcess* p, long control, int length = 255)
{
    char text[256];
    if (p->HostGetControlName(control, length, text, sizeof text) != kRTASNoError) return "?";
    return text;
}

std::string valueText(QLRTASWrapperProcess* p, long control, long value, int maxLength)
{
    char text[256];
    if (p->HostGetControlValueString(control, value, maxLength, text, sizeof text) != kRTASNoError)
        return "?";
    return text;
}

// Calls the static callback the way a plug-in object would, with nothing but its effect record.
// The process is found through the registry, so p must still be registered. The value argument is
// fixed at 0.
VstIntPtr callback(QLRTASWrapperProcess* p, VstInt32 opcode, VstInt32 index = 0, void* ptr = nullptr,
                   float opt = 0.0f)
{
    return QLRTASWrapperProcess::ZarOvodivCallback(p->effect, opcode, index, 0, ptr, opt);
}

class AdapterProcess : public ::testing::Test {
protected:
    testsupport::TempDir home;
};

// Control 1 is the bypass and control i + 2 stands for parameter i, so 86 parameters take 2 to 87.
// Names and switch flags come from the plug-in object and are compared with what the process tells
// the host.
TEST_F(AdapterProcess, ControlsStandForTheParametersWithTheirNamesAndTexts)
{
    Group g;
    QLRTASWrapperProcess* p = g.make(kStereo);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->HostGetNumControls(), 87);
    EXPECT_EQ(p->HostGetMasterBypassControl(), 1);

    RTASControlInfo info;
    ASSERT_EQ(p->HostGetControlInfo(1, &info), kRTASNoError);
    EXPECT_EQ(info.id, static_cast<long>(RTASFourCC("bypa")));
    EXPECT_EQ(info.defaultValue, 0);
    EXPECT_TRUE(info.automatable);
    // The bypass has names of its own for the short limits, "MastrByp" for 8 and "MByp" for 4,
    // whereas the parameters' names below are cut to their first characters.
    const struct {
        int length;
        const char* name;
    } bypassNames[] = {{255, "Master Bypass"}, {8, "MastrByp"}, {4, "MByp"}, {3, "Byp"}};
    for (const auto& n : bypassNames) EXPECT_EQ(controlName(p, 1, n.length), n.name);
    EXPECT_EQ(valueText(p, 1, 1, 31), "On");
    EXPECT_EQ(valueText(p, 1, 0, 31), "Off");

    // The loop leaves the last control of each kind here for the text checks. 0 is no control
    // number, so the assertions after the loop notice a kind that never came up.
    long switchControl = 0, plainControl = 0;
    for (int i = 0; i < 86; ++i) {
        const long c = i + 2;
        char name[256] = {};
        p->client->getParameterName(i, name);
        VstParameterProperties properties;
        p->client->getParameterProperties(i, &properties);
        const bool isSwitch = (properties.flags & kVstParameterIsSwitch) != 0;
        ASSERT_EQ(p->HostGetControlInfo(c, &info), kRTASNoError);
        EXPECT_EQ(info.id, c);
        EXPECT_EQ(info.defaultValue, 0);
        EXPECT_EQ(info.numSteps, isSwitch ? 2 : -1) << name;
        EXPECT_EQ(info.controlType, 1);
        EXPECT_EQ(info.priority, 0);
        EXPECT_EQ(info.orientation, 0);
        EXPECT_TRUE(info.automatable);
        EXPECT_EQ(controlName(p, c), name);
        EXPECT_EQ(controlName(p, c, 4), std::string(name).substr(0, 4));
        (isSwitch ? switchControl : plainControl) = c;
    }
    ASSERT_NE(plainControl, 0);
    ASSERT_NE(switchControl, 0);

    // The signed 32-bit range maps linearly to 0 to 100 %: -1073741824 is a quarter up from -2^31,
    // and 0 is the middle. The long form needs a limit of 8 although "25.00 %" has seven
    // characters; at 7 only the whole number is left.
    const struct {
        long value;
        int maxLength;
        const char* text;
    } plainTexts[] = {
        {-1073741824, 8, "25.00 %"}, {-1073741824, 7, "25"}, {0, 8, "50.00 %"},
        {0, 7, "50"},                {INT32_MAX, 31, "100.00 %"}, {INT32_MIN, 31, "0.00 %"},
    };
    for (const auto& t : plainTexts)
        EXPECT_EQ(valueText(p, plainControl, t.value, t.maxLength), t.text) << t.value;
    // The limit between 64 and 65 agrees with rounding to a 32-bit float. Near -2^31 floats are
    // 128 apart: INT32_MIN + 64 is a tie that rounds to INT32_MIN, while INT32_MIN + 65 rounds to
    // INT32_MIN + 128, which is above the bottom and so On.
    const struct {
        long value;
        const char* text;
    } switchTexts[] = {{INT32_MIN, "Off"}, {INT32_MIN + 64, "Off"}, {INT32_MIN + 65, "On"},
                       {0, "On"},          {INT32_MAX, "On"}};
    for (const auto& t : switchTexts)
        EXPECT_EQ(valueText(p, switchControl, t.value, 31), t.text) << t.value;

    // Entered text is read as a fraction from 0 to 1, not as the percentage shown: "0.5" gives the
    // middle value 0, while "50" ends at the top. "-3" ends at the bottom, and so do words such as
    // "On" on a plain control.
    const struct {
        const char* text;
        long value;
    } entries[] = {{"0.5", 0}, {"50", INT32_MAX}, {"1", INT32_MAX}, {"0", INT32_MIN},
                   {"On", INT32_MIN}, {"Off", INT32_MIN}, {"-3", INT32_MIN}};
    for (const auto& e : entries) {
        long value = 12345;
        ASSERT_EQ(p->HostConvertControlString(plainControl, e.text, &value), kRTASNoError);
        EXPECT_EQ(value, e.value) << e.text;
    }
}

TEST_F(AdapterProcess, ControlChangesReachThePluginObjectOnlyForItsControls)
{
    Group g;
    QLRTASWrapperProcess* p = g.make(kStereo);
    ASSERT_NE(p, nullptr);
    Spy spy(p);

    // Control 7 is parameter 7 - 2 = 5, and the middle value 0 becomes (0 + 2^31) / 2^32 = 0.5.
    EXPECT_EQ(p->HostSetControlValue(7, 0), kRTASNoError);
    ASSERT_EQ(spy.parameters.size(), 1u);
    EXPECT_EQ(spy.parameters[0].first, 5);
    EXPECT_EQ(spy.parameters[0].second, 0.5f);
    EXPECT_EQ(p->HostSetControlValue(87, INT32_MAX), kRTASNoError);
    ASSERT_EQ(spy.parameters.size(), 2u);
    EXPECT_EQ(spy.parameters[1].first, 85);
    // INT32_MAX gives 1 - 2^-32, which rounds to exactly 1 in a float.
    EXPECT_EQ(spy.parameters[1].second, 1.0f);
    long stored = 0;
    ASSERT_EQ(p->HostGetControlValue(87, &stored), kRTASNoError);
    EXPECT_EQ(stored, INT32_MAX);

    // Unlike the other controls the bypass goes by sign: values above 0 switch it on, 0 and below
    // switch it off.
    const struct {
        long value;
        int bypass;
    } bypassCases[] = {{1, 1}, {0, 0}, {5, 1}, {-1, 0}, {INT32_MAX, 1}, {INT32_MIN, 0}};
    for (const auto& b : bypassCases) {
        p->HostSetControlValue(1, b.value);
        EXPECT_EQ(p->bypass.load(), b.bypass) << b.value;
    }
    // Numbers outside the plug-in's controls never reach it, also when they reach the
    // process directly rather than through the kit.
    EXPECT_EQ(p->HostSetControlValue(88, 0), kRTASErrParam);
    EXPECT_NE(p->UpdateControlValue(88, 0), kRTASNoError);
    EXPECT_NE(p->UpdateControlValue(300, 0), kRTASNoError);
    EXPECT_NE(p->UpdateControlValue(0, 0), kRTASNoError);
    EXPECT_NE(p->UpdateControlValue(-5, 0), kRTASNoError);
    EXPECT_EQ(spy.parameters.size(), 2u);
}

// Two channels of input and output for a render call. The outputs start at 9, far outside the
// inputs' range of -0.25 to 0.25, so samples that were not written stand out.
struct Block {
    explicit Block(long frames)
        : in{std::vector<float>(frames), std::vector<float>(frames)},
          out{std::vector<float>(frames, 9.0f), std::vector<float>(frames, 9.0f)}
    {
        for (long i = 0; i < frames; ++i) {
            // (i * 37) % 19 - 9 runs through -9 to 9 in mixed order: i = 0 gives -9 and the sample
            // -0.25, i = 1 gives 18 - 9 = 9 and the sample 0.25.
            in[0][i] = 0.25f * static_cast<float>((i * 37) % 19 - 9) / 9.0f;
            // Differs from the first channel in every frame (0.135 against -0.25 at i = 0), so
            // swapped or doubled channels are noticed.
            in[1][i] = -0.5f * in[0][i] + 0.01f;
        }
    }
    bool render(QLRTASWrapperProcess* p, int channels) { return render(p, channels, static_cast<long>(in[0].size())); }
    bool render(QLRTASWrapperProcess* p, int channels, long frames)
    {
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        return p->HostRenderAudio(ins, channels, outs, channels, frames) == kRTASNoError;
    }
    std::vector<float> in[2];
    std::vector<float> out[2];
};

// Sends count note-ons and returns the sum of the nodes reached: count when one node listens, 0
// when none does. Note numbers wrap at 128; velocities run from 1 to 100, because a note-on with
// velocity 0 means note-off.
int deliver(QLRTASWrapperProcess* p, int count, int first = 0)
{
    int reached = 0;
    for (int i = first; i < first + count; ++i) {
        const unsigned char m[3] = {0x90, static_cast<unsigned char>(i & 0x7f),
                                    static_cast<unsigned char>(1 + i % 100)};
        reached += p->HostDeliverMIDI(kDirectMidiKindMessage, m, 3);
    }
    return reached;
}

TEST_F(AdapterProcess, BlocksHandOverMidiAndHonourBypassAndMono)
{
    Group g;
    QLRTASWrapperProcess* stereo = g.make(kStereo);
    ASSERT_NE(stereo, nullptr);
    {
        Spy spy(stereo);
        Block block(64);
        EXPECT_EQ(deliver(stereo, 300), 300);  // one node reached per message
        // Another kind than a message is ignored.
        const unsigned char m[3] = {0xB0, 1, 2};
        stereo->HostDeliverMIDI(kDirectMidiKindConnection, m, 3);
        ASSERT_TRUE(block.render(stereo, 2));
        ASSERT_EQ(spy.eventLists.size(), 1u);
        // One hand-over holds at most 256 events. Of the 300 messages the first 256 arrive, as the
        // note numbers starting at 0 show (the last 256 would start at 44); the other 44 do not
        // come with the next block either.
        EXPECT_EQ(spy.eventLists[0].count, 256);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(spy.eventLists[0].offsets[i], 0);
            EXPECT_EQ(spy.eventLists[0].messages[i][1], i & 0x7f);
        }
        EXPECT_EQ(spy.processCalls, 1);
        EXPECT_NE(spy.lastInputs[1], spy.lastInputs[0]);

        ASSERT_TRUE(block.render(stereo, 2));  // no new events: no hand-over
        EXPECT_EQ(spy.eventLists.size(), 1u);

        stereo->HostSetControlValue(1, 1);
        deliver(stereo, 2);
        Block bypassed(100);
        ASSERT_TRUE(bypassed.render(stereo, 2));
        EXPECT_EQ(bypassed.out[0], bypassed.in[0]);
        EXPECT_EQ(bypassed.out[1], bypassed.in[1]);
        EXPECT_EQ(spy.processCalls, 2);         // the plug-in object did not process
        ASSERT_EQ(spy.eventLists.size(), 2u);   // but took the events
        EXPECT_EQ(spy.eventLists[1].count, 2);

        Block empty(4);
        EXPECT_TRUE(empty.render(stereo, 2, 0));  // no frames: nothing copied
        EXPECT_EQ(empty.out[0], std::vector<float>(4, 9.0f));
        EXPECT_EQ(spy.processCalls, 2);
    }

    QLRTASWrapperProcess* mono = g.make(kMono);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->HostGetNumInputs(), 1);
    EXPECT_EQ(mono->isStereo, 0);
    EXPECT_EQ(stereo->isStereo, 1);
    Spy spy(mono);
    Block block(32);
    ASSERT_TRUE(block.render(mono, 1));
    EXPECT_EQ(spy.processCalls, 1);
    // The plug-in object works on two channels, so a mono process passes its one input twice and
    // its one output twice.
    EXPECT_EQ(spy.lastInputs[1], spy.lastInputs[0]);
    EXPECT_EQ(spy.lastOutputs[1], spy.lastOutputs[0]);
    EXPECT_EQ(spy.lastInputs[0], block.in[0].data());
    mono->HostSetControlValue(1, 1);
    Block bypassed(32);
    ASSERT_TRUE(bypassed.render(mono, 1));
    EXPECT_EQ(bypassed.out[0], bypassed.in[0]);
}

TEST_F(AdapterProcess, HostCallbackAnswersItsOpcodes)
{
    Group g(48000);
    QLRTASWrapperProcess* p = g.make(kStereo);
    ASSERT_NE(p, nullptr);

    EXPECT_EQ(callback(p, audioMasterVersion), 2);
    for (VstInt32 opcode : {45, -1, 1234567, 2, 6, 15, 42})
        EXPECT_EQ(callback(p, opcode), 0) << opcode;
    char text[64];
    for (VstInt32 opcode : {audioMasterGetVendorString, audioMasterGetProductString}) {
        // Filled without a terminator, so the text compares equal only if the callback writes its
        // own.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(callback(p, opcode, 0, text), 1);
        EXPECT_STREQ(text, "QLRTAS");
    }
    const struct {
        const char* what;
        VstIntPtr answer;
    } canDo[] = {{"sendVstMidiEvent", 1}, {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},
                 {"receiveVstTimeInfo", 0}, {"", 0}};
    for (const auto& c : canDo)
        EXPECT_EQ(callback(p, audioMasterCanDo, 0, const_cast<char*>(c.what)), c.answer) << c.what;

    // The sample rate follows the group; the time record keeps the rate of construction.
    EXPECT_EQ(callback(p, audioMasterGetSampleRate), 48000);
    g.group->HostSetSampleRate(96000);
    EXPECT_EQ(callback(p, audioMasterGetSampleRate), 96000);

    // An effect record that is not registered gets nothing.
    AEffect stranger;
    // A registered effect gets 2 for the same opcode, so 0 shows that no process was found, here
    // for an unknown address and below for null.
    EXPECT_EQ(QLRTASWrapperProcess::ZarOvodivCallback(&stranger, audioMasterVersion, 0, 0, nullptr, 0),
              0);
    EXPECT_EQ(QLRTASWrapperProcess::ZarOvodivCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0), 0);

    // Automation and edit gestures become the controls' host requests; the automated
    // value comes back to the plug-in object converted.
    Spy spy(p);
    // Parameter 85 is control 87: the numbering is the same i + 2 on the way out. The kinds
    // recorded below are 't' for the begin, 'a' for the automated value and 'r' for the end.
    EXPECT_EQ(callback(p, audioMasterBeginEdit, 85), 0);
    EXPECT_EQ(callback(p, audioMasterAutomate, 0, nullptr, 0.25f), 0);
    EXPECT_EQ(callback(p, audioMasterEndEdit, 85), 0);
    EXPECT_EQ(callback(p, audioMasterAutomate, 200, nullptr, 0.25f), 0);  // no such control
    auto r = g.listener.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, 't');
    EXPECT_EQ(r[0].control, 87);
    EXPECT_EQ(r[1].kind, 'a');
    EXPECT_EQ(r[1].control, 2);
    // The conversion run backwards: 0.25 * 2^32 - 2^31 = -1073741824.
    EXPECT_EQ(r[1].value, -1073741824);
    EXPECT_EQ(r[2].kind, 'r');
    EXPECT_EQ(r[2].control, 87);
    ASSERT_EQ(spy.parameters.size(), 1u);
    EXPECT_EQ(spy.parameters[0].first, 0);
    EXPECT_EQ(spy.parameters[0].second, 0.25f);
}

TEST_F(AdapterProcess, TimeInformationFollowsTheTransport)
{
    Group g(48000);
    QLRTASWrapperProcess* p = g.make(kStereo);
    ASSERT_NE(p, nullptr);
    auto time = [&] { return reinterpret_cast<VstTimeInfo*>(callback(p, audioMasterGetTime)); };
    // The answer is the address of the process's own record, which each call refreshes, so a
    // pointer from an earlier call shows the newest values.
    ASSERT_EQ(time(), &p->timeInfo);
    EXPECT_EQ(p->timeInfo.sampleRate, 48000.0);
    EXPECT_EQ(p->timeInfo.barStartPos, 0.0);

    // position is in quarter notes: 48000 samples at 48000 Hz are one second, or 2 quarters at
    // tempo 120; 24000 samples give 1, also while stopped. Locations of 0 and below give 0.
    struct Case {
        double tempo;
        int32_t numerator, denominator;
        bool playing;
        int64_t location;
        double position;
    } cases[] = {
        {120.0, 4, 4, true, 48000, 2.0},  // 1920000 ticks
        {90.0, 7, 8, true, 0, 0.0},       // no position at location 0
        {120.0, 3, 4, false, 24000, 1.0},
        {140.0, 4, 4, true, -100, 0.0},
    };
    for (const Case& c : cases) {
        RTASTransportState s;
        s.tempo = c.tempo;
        s.numerator = c.numerator;
        s.denominator = c.denominator;
        s.playing = c.playing;
        s.sampleLocation = c.location;
        g.group->HostSetTransport(s);
        VstTimeInfo* t = time();
        EXPECT_EQ(t->tempo, c.tempo);
        EXPECT_EQ(t->timeSigNumerator, c.numerator);
        EXPECT_EQ(t->timeSigDenominator, c.denominator);
        EXPECT_EQ(t->flags, c.playing ? kVstTransportPlaying : 0);
        EXPECT_EQ(t->ppqPos, c.position) << c.location;
        EXPECT_EQ(t->sampleRate, 48000.0);
        // The sample location reaches the plug-in object only as ppqPos; this field stays 0.
        EXPECT_EQ(t->samplePos, 0.0);
    }

    // Without MIDI there is no transport: 4/4 at 120, stopped at 0.
    g.group->HostSetMIDIConditions(false, true);
    QLRTASWrapperProcess* q = g.make(kStereo);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->midiTransport, nullptr);
    EXPECT_EQ(q->HostDeliverMIDI(kDirectMidiKindMessage, reinterpret_cast<const unsigned char*>("\x90\x40\x40"), 3), 0);
    // A process without a transport still answers with a record of defaults rather than null.
    auto* t = reinterpret_cast<VstTimeInfo*>(callback(q, audioMasterGetTime));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tempo, 120.0);
    EXPECT_EQ(t->timeSigNumerator, 4);
    EXPECT_EQ(t->timeSigDenominator, 4);
    EXPECT_EQ(t->flags, 0);
    EXPECT_EQ(t->ppqPos, 0.0);
    EXPECT_EQ(p->HostGetNumControls(), q->HostGetNumControls());  // controls all the same
}

TEST_F(AdapterProcess, ProjectChunkWrapsTheStateBehindTheHeader)
{
    Group g;
    QLRTASWrapperProcess* p = g.make(kStereo);
    ASSERT_NE(p, nullptr);
    Spy spy(p);
    spy.answerChunks = true;
    spy.state.resize(1000);
    for (size_t i = 0; i < spy.state.size(); ++i) spy.state[i] = static_cast<unsigned char>(i * 7);

    long size = 0;
    ASSERT_EQ(p->HostGetChunkSize(kState, &size), kRTASNoError);
    EXPECT_EQ(size, 1056);
    // The record is followed by guard bytes that must stay untouched.
    std::vector<uint32_t> storage(1100 / 4, 0xA5A5A5A5u);
    // The storage is a vector of words to give the record its alignment; 275 words are 1100 bytes,
    // which leaves 44 guard bytes behind the 1056.
    auto* record = reinterpret_cast<SFicPlugInChunk*>(storage.data());
    ASSERT_EQ(p->HostGetChunk(kState, record, size), kRTASNoError);
    EXPECT_EQ(record->fSize, 1056);
    EXPECT_EQ(record->fChunkID, kState);
    EXPECT_EQ(std::memcmp(record->fData, spy.state.data(), 1000), 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());
    for (size_t i = 1056; i < 1100; ++i) ASSERT_EQ(bytes[i], 0xA5) << i;

    // A state that grew after the size was given is refused, not written past the record.
    spy.state.resize(1040, 0x11);
    // A record with 1040 bytes of state would take 1096 bytes and still fit the storage, so a
    // write past the given size would show in the pattern rather than as a memory error.
    std::fill(storage.begin(), storage.end(), 0xA5A5A5A5u);
    EXPECT_NE(p->HostGetChunk(kState, record, size), kRTASNoError);
    for (size_t i = 56; i < 1100; ++i) ASSERT_EQ(bytes[i], 0xA5) << i;
    spy.state.resize(1000);

    // Restoring hands over exactly the payload.
    std::vector<unsigned char> stored(bytes, bytes + 1056);
    std::vector<uint32_t> again(1100 / 4, 0);
    auto* fresh = reinterpret_cast<SFicPlugInChunk*>(again.data());
    ASSERT_EQ(p->HostGetChunk(kState, fresh, 1056), kRTASNoError);
    std::memcpy(stored.data(), again.data(), 1056);
    ASSERT_EQ(p->HostSetChunk(kState, stored.data(), 1056), kRTASNoError);
    EXPECT_EQ(spy.restoredSize, 1000);
    EXPECT_EQ(spy.restored, spy.state);

    // A header alone restores nothing; a record shorter than the header is refused.
    spy.restoredSize = -1;
    std::vector<unsigned char> header(56, 0);
    int32_t word = 56;
    std::memcpy(header.data(), &word, 4);
    EXPECT_EQ(p->HostSetChunk(kState, header.data(), 56), kRTASNoError);
    std::vector<unsigned char> shortRecord(40, 0);
    word = 40;
    std::memcpy(shortRecord.data(), &word, 4);
    EXPECT_NE(p->HostSetChunk(kState, shortRecord.data(), 40), kRTASNoError);
    word = 4;
    EXPECT_NE(p->HostSetChunk(kState, &word, 4), kRTASNoError);
    EXPECT_EQ(spy.restoredSize, -1);

    // The kit's own MIDI chunk is the kit's.
    long midiSize = 0;
    ASSERT_EQ(p->HostGetChunkSize(kRTASMIDIChunkID, &midiSize), kRTASNoError);
    // Rounds up to whole words, so a size that is not a multiple of 4 still fits: 57 bytes would
    // take 15 words.
    std::vector<uint32_t> midi(static_cast<size_t>(midiSize + 3) / 4, 0);
    ASSERT_EQ(p->HostGetChunk(kRTASMIDIChunkID, reinterpret_cast<SFicPlugInChunk*>(midi.data()), midiSize),
              kRTASNoError);
    EXPECT_EQ(spy.restoredSize, -1);

    // A plug-in object without a state leaves the request to the kit.
    spy.state.clear();
    ASSERT_EQ(p->HostGetChunkSize(kState, &size), kRTASNoError);
    // The header alone. Saving then ends with the kit's unknown-chunk error even though the record
    // has room for 1056 bytes.
    EXPECT_EQ(size, 56);
    EXPECT_EQ(p->HostGetChunk(kState, record, 1056), kRTASErrUnknownChunk);
}

TEST_F(AdapterProcess, RegistryServesTheCallbackWhileProcessesComeAndGo)
{
    Group g;
    // The registry is shared by the whole program, so the counts below are taken relative to this
    // one.
    const int before = QLRTASWrapperProcess::registeredCount();
    QLRTASWrapperProcess* a = g.make(kStereo);
    QLRTASWrapperProcess* b = g.make(kMono);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(QLRTASWrapperProcess::registeredCount(), before + 2);
    EXPECT_EQ(QLRTASWrapperProcess::findRegistered(a->effect), a);
    EXPECT_EQ(QLRTASWrapperProcess::findRegistered(b->effect), b);

    std::atomic<bool> stop{false};
    std::atomic<long> wrong{0}, asked{0};
    // The reader asks only through b, which stays until the thread is joined. It counts wrong
    // answers instead of asserting, and the count is checked after the join.
    std::thread reader([&] {
        char vendor[64];
        while (!stop.load()) {
            wrong.fetch_add(callback(b, audioMasterVersion) == 2 ? 0 : 1);
            wrong.fetch_add(callback(b, audioMasterGetVendorString, 0, vendor) == 1 ? 0 : 1);
            asked.fetch_add(1);
        }
    });
    for (int round = 0; round < 4; ++round) {
        QLRTASWrapperProcess* c = g.make(round % 2 ? kMono : kStereo);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(QLRTASWrapperProcess::findRegistered(c->effect), c);
        if (round == 1) {
            g.remove(a);  // the first one goes; the others stay found
            a = nullptr;
        }
        g.remove(c);
    }
    while (asked.load() < 100) std::this_thread::yield();
    // At least 100 rounds of questions have been asked by now, so the test cannot pass with a
    // reader that never ran.
    stop.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(QLRTASWrapperProcess::findRegistered(b->effect), b);
    EXPECT_EQ(QLRTASWrapperProcess::registeredCount(), before + 1);
    // Read before the removal, as b must not be used after it; the old address serves only as a
    // key to look up.
    AEffect* gone = b->effect;
    g.remove(b);
    EXPECT_EQ(QLRTASWrapperProcess::findRegistered(gone), nullptr);
    EXPECT_EQ(QLRTASWrapperProcess::registeredCount(), before);
}

TEST_F(AdapterProcess, TeardownLeavesNoMidiCallbackWhenTheLogOutIsRefused)
{
    Group g;
    // The first argument says that there is MIDI, the second that the log-out is refused. Both are
    // set before the process is made, because its input node exists as soon as make returns.
    g.group->HostSetMIDIConditions(true, false);
    QLRTASWrapperProcess* p = g.make(kStereo);
    ASSERT_NE(p, nullptr);
    CMIDIWorld* world = p->GetMIDIWorld();
    // MIDI comes in through the input node; there is no output node to free.
    EXPECT_NE(p->midiInputNode, nullptr);
    EXPECT_EQ(p->midiOutputNode, nullptr);
    EXPECT_EQ(deliver(p, 3), 3);
    DirectMidiPacket packet = {};
    packet.mData[0] = 0x90;
    // Delivered through the world instead of the process: exactly one node listens, and it is the
    // one that must be gone after the removal.
    EXPECT_EQ(world->Deliver(kDirectMidiKindMessage, packet), 1);
    // The process goes although the host refuses the log-out; under the address sanitizer
    // a node left behind (leaked, or calling into the freed buffers) would be reported.
    g.remove(p);
}

TEST_F(AdapterProcess, ViewFollowsTheHostWindow)
{
    Group g;
    QLRTASWrapperProcess* p = g.make(kStereo);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->client->pluginEditor, nullptr);
    // Opening on a port without a window succeeds but leaves the editor closed. The address of
    // this port serves as the window reference further down.
    GrafPort noWindow = {nullptr, {0, 0, 600, 600}};
    EXPECT_EQ(p->HostOpenView(&noWindow), kRTASNoError);
    EXPECT_EQ(p->hostWindow, nullptr);
    EXPECT_FALSE(p->client->pluginEditor->isOpen());

    auto* window = reinterpret_cast<WindowRef>(&noWindow);  // any non-null window reference
    GrafPort port = {window, {0, 0, 582, 560}};
    EXPECT_EQ(p->HostOpenView(&port), kRTASNoError);
    EXPECT_EQ(p->hostWindow, window);
    EXPECT_TRUE(p->client->pluginEditor->isOpen());
    EXPECT_EQ(p->HostIdle(), kRTASNoError);
    EXPECT_EQ(p->HostDrawView(nullptr), kRTASNoError);
    Rect part = {10, 10, 20, 20};
    EXPECT_EQ(p->HostDrawView(&part), kRTASNoError);

    EXPECT_EQ(p->HostCloseView(), kRTASNoError);
    EXPECT_FALSE(p->client->pluginEditor->isOpen());
    // Closing ends the editor but keeps the window reference, so hostWindow does not tell whether
    // the view is open.
    EXPECT_EQ(p->hostWindow, window);
    g.remove(p);
}

}  // namespace
