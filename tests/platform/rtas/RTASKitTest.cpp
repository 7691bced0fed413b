// The RTAS plug-in library stand-in as a plug-in meets it: name lists, the on/off control,
// control numbering and the host's view of control changes, the chunk records handed to a
// process, MIDI delivery and detaching, the transport, rendering arrays and process
// creation by the group.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtas/CEffectGroupMIDI.h"
#include "platform/rtas/CEffectMIDIDirectDeliveryNode.h"
#include "platform/rtas/CEffectMIDITransport.h"
#include "platform/rtas/CEffectProcessMIDI.h"
#include "platform/rtas/CEffectProcessRTAS.h"
#include "platform/rtas/CEffectTypeRTAS.h"
#include "platform/rtas/CPluginControl_OnOff.h"

namespace {

// One log entry, shared by the listener and the probe process. kind is 'A' for automated, 'T' for
// touched, 'R' for released and 'U' for a control update reaching the process. Touch and release
// carry no value, so theirs is stored as 0.
struct Heard {
    char kind;
    long control;
    long value;
};

// Appends notifications in arrival order, so a test can check their sequence as well as their
// content. The process argument is dropped, so events from two processes in one test could not be
// told apart.
class RecordingListener : public RTASHostListener {
public:
    void ControlAutomated(CProcessInterface*, long control, long value) override
    {
        heard.push_back({'A', control, value});
    }
    void ControlTouched(CProcessInterface*, long control) override { heard.push_back({'T', control, 0}); }
    void ControlReleased(CProcessInterface*, long control) override { heard.push_back({'R', control, 0}); }
    std::vector<Heard> heard;
};

// A process that records what the kit hands it.
class ProbeProcess : public CEffectProcessMIDI, public CEffectProcessRTAS {
public:
    // The chunk is registered at construction, before EffectInit runs, and its id is the one the
    // three chunk overrides below compare against.
    ProbeProcess() { AddChunk(RTASFourCC("prob"), "Probe", 0); }

    // The order of these calls fixes the control numbers the tests use: the bypass becomes 1 and
    // the switch, which starts on, becomes 2.
    ComponentResult EffectInit() override
    {
        AddControl(new CPluginControl_OnOff(RTASFourCC("bypa"), "Master Bypass\nByp", false, true));
        AddControl(new CPluginControl_OnOff(RTASFourCC("swch"), "Switch", true, true, "Yes", "No"));
        return kRTASNoError;
    }
    // Logs the update before passing it to the base class, so an update is recorded whatever the
    // base answers.
    ComponentResult UpdateControlValue(long control, long value) override
    {
        updates.push_back({'U', control, value});
        return CEffectProcessMIDI::UpdateControlValue(control, value);
    }
    void RenderAudio(float** inputs, float** outputs, long frames) override
    {
        // Copies all kRTASMaxChannels pointers rather than just the channels in use, so a test can
        // check that an unused slot is null. The arrays passed in must therefore have that many
        // entries even for a mono process.
        seenInputs.assign(inputs, inputs + kRTASMaxChannels);
        seenOutputs.assign(outputs, outputs + kRTASMaxChannels);
        seenFrames = frames;
        inputs[1] = inputs[0];  // a process may change its arrays
    }
    ComponentResult GetChunkSize(unsigned long id, long* size) override
    {
        // Only the probe's own chunk is answered here. Other ids go to the base class, which is
        // how the MIDI chunk gets its answer and an unknown id its error.
        if (id != RTASFourCC("prob")) return CEffectProcessMIDI::GetChunkSize(id, size);
        *size = chunkAnswer;
        return kRTASNoError;
    }
    ComponentResult GetChunk(unsigned long id, SFicPlugInChunk* chunk) override
    {
        if (id != RTASFourCC("prob")) return CEffectProcessMIDI::GetChunk(id, chunk);
        // fSize works in both directions: on entry it holds the room in the record, and on return
        // the size the process claims to have written. Read the room first, since the next line
        // overwrites it.
        capacitySeen = chunk->fSize;
        chunk->fSize = claimedSize;
        return kRTASNoError;
    }
    ComponentResult SetChunk(unsigned long id, SFicPlugInChunk* chunk) override
    {
        if (id != RTASFourCC("prob")) return CEffectProcessMIDI::SetChunk(id, chunk);
        // Keeps the size and one header word as delivered, so a test can tell what was passed on
        // from what was in the stored record.
        restoredSize = chunk->fSize;
        restoredHeaderWord = chunk->fChunkID;
        return kRTASNoError;
    }

    std::vector<Heard> updates;
    std::vector<float*> seenInputs, seenOutputs;
    // Starting at -1 lets a test tell a render call with 0 frames from no render call at all.
    long seenFrames = -1;
    // What GetChunkSize reports. A test lowers it to stand for a process that gives a wrong size,
    // separately from claimedSize, which is what GetChunk writes back.
    long chunkAnswer = 60;
    int32_t claimedSize = 60;
    int32_t capacitySeen = 0;
    // -1 means SetChunk was not reached, which is how the restore test shows that a bad record was
    // stopped before the process saw it.
    int32_t restoredSize = -1;
    // Starts at a nonzero value so that a delivered zero header can be told from no delivery.
    OSType restoredHeaderWord = 1;
};

CEffectProcess* makeProbe() { return new ProbeProcess; }
// This creator and the next give the group its two failure cases: one returns null, the other
// throws.
CEffectProcess* makeNothing() { return nullptr; }
CEffectProcess* makeThrowing() { throw std::runtime_error("no room"); }

class ProbeGroup : public CEffectGroupMIDI {
protected:
    void CreateEffectTypes() override
    {
        // Both working types share one creator; they differ only in id and stem format, so mono or
        // stereo handling has to come from the type, not from the process.
        add(RTASFourCC("PrSt"), kRTASStemStereo, makeProbe);
        add(RTASFourCC("PrMo"), kRTASStemMono, makeProbe);
        add(RTASFourCC("Null"), kRTASStemStereo, makeNothing);
        add(RTASFourCC("Thrw"), kRTASStemStereo, makeThrowing);
    }

private:
    void add(OSType id, long format, CEffectProcessCreator creator)
    {
        // The type is fully described before AddEffectType hands it to the group, and no pointer
        // to it is kept here.
        auto* type = new CEffectTypeRTAS(id, RTASFourCC("prob"), 0x2000);
        type->DefineTypeNames("Probe Plug-In\nProbe");
        type->DefineStemFormats(format, format, 0);
        type->AttachEffectProcessCreator(creator, nullptr);
        AddEffectType(type);
    }
};

// A group made and initialised for one test, with a listener.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        group = new ProbeGroup;
        // Constructing the group is expected to publish it in gProcessGroup, even before
        // Initialize.
        ASSERT_EQ(gProcessGroup, group);
        group->Initialize();
        // The listener is a member of the fixture, so it is still alive when TearDown destroys the
        // group.
        group->HostSetListener(&listener);
    }
    void TearDown() override
    {
        // The group is ended through Destroy, which is also expected to clear the global so the
        // next test can construct its own. Tests that never delete their process rely on this call
        // to end its use.
        group->Destroy();
        EXPECT_EQ(gProcessGroup, nullptr);
    }
    // The array reference accepts exactly four characters plus the terminator, so a type code of
    // the wrong length does not compile. A refused creation gives null, which callers must check
    // before using the process.
    ProbeProcess* create(const char (&type)[5])
    {
        CProcessInterface* p = group->HostCreateProcess(RTASFourCC(type));
        return p ? dynamic_cast<ProbeProcess*>(p) : nullptr;
    }

    ProbeGroup* group = nullptr;
    RecordingListener listener;
};

TEST(RTASKitNames, PicksTheLongestNameThatFits)
{
    struct Case {
        const char* names;
        // The length counts characters without the terminator. "MastrByp" has 8, so it fits a
        // length of 8, while 7 falls through to "MByp".
        int length;
        const char* expected;
    } cases[] = {
        {"Master Bypass\nMastrByp\nMByp\nByp", 100, "Master Bypass"},
        {"Master Bypass\nMastrByp\nMByp\nByp", 8, "MastrByp"},
        {"Master Bypass\nMastrByp\nMByp\nByp", 7, "MByp"},
        {"Master Bypass\nMastrByp\nMByp\nByp", 3, "Byp"},
        {"Master Bypass\nMastrByp\nMByp\nByp", 2, "By"},  // none fits: the last, cut
        {"VYR2\nVYR2\nVYR2", 31, "VYR2"},
        {"", 5, ""},
        {nullptr, 5, ""},
        {"Gain", 0, ""},
    };
    for (const Case& c : cases) {
        char out[128];
        // Filling the buffer beforehand means a name written without its terminator, or an empty
        // result that was never written, fails the comparison.
        std::memset(out, 'x', sizeof out);
        int n = RTASPickName(c.names, c.length, out);
        EXPECT_STREQ(out, c.expected) << c.length;
        // The return value is the length of the text actually written, so the cut name "By" gives
        // 2, not the 3 of "Byp".
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }

    CEffectTypeRTAS type(RTASFourCC("QLSt"), RTASFourCC("qlv2"), 0x2000);
    type.DefineTypeNames("VYR2\nVYR2\nVYR2");
    unsigned char pascal[64];
    // The result is a Pascal string: a length byte followed by the characters, with no terminator
    // promised. A maximum of 63 plus the length byte fills the 64-byte buffer exactly.
    type.GetProcessTypeName(63, pascal);
    EXPECT_EQ(pascal[0], 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), 4), "VYR2");
}

TEST(RTASKitControls, OnOffControlAnswersWithTheKitTexts)
{
    CPluginControl_OnOff bypass(RTASFourCC("bypa"), "Master Bypass\nMastrByp\nMByp\nByp", false, true);
    EXPECT_EQ(bypass.GetID(), static_cast<long>(RTASFourCC("bypa")));
    EXPECT_EQ(bypass.GetDefaultValue(), 0);
    EXPECT_EQ(bypass.GetNumSteps(), 2);
    EXPECT_TRUE(bypass.IsAutomatable());
    char text[16];
    bypass.GetValueString(text, 15, 1);
    EXPECT_STREQ(text, "On");
    bypass.GetValueString(text, 15, 0);
    EXPECT_STREQ(text, "Off");
    // The limit leaves out the terminator and cuts the text rather than refusing it: 2 turns "Off"
    // into "Of".
    bypass.GetValueString(text, 2, 0);
    EXPECT_STREQ(text, "Of");
    bypass.GetNameOfLength(text, 4, 0);
    EXPECT_STREQ(text, "MByp");
    // The lower-case spelling still has to match the text "On".
    EXPECT_EQ(bypass.ConvertStringToValue("on"), 1);
    EXPECT_EQ(bypass.ConvertStringToValue("Off"), 0);
}

TEST_F(KitTest, ControlsAreNumberedFromOneAndUnknownNumbersReachNobody)
{
    ProbeProcess* p = create("PrSt");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNumControls(), 2);
    long value = -1;
    // Nothing has set this control yet, so the value read is the one it was created with.
    ASSERT_EQ(p->HostGetControlValue(2, &value), kRTASNoError);
    EXPECT_EQ(value, 1);  // the switch's default
    char text[32];
    ASSERT_EQ(p->HostGetControlValueString(2, 1, 31, text, sizeof text), kRTASNoError);
    EXPECT_STREQ(text, "Yes");
    ASSERT_EQ(p->HostGetControlName(1, 3, text, sizeof text), kRTASNoError);
    EXPECT_STREQ(text, "Byp");

    // With two controls the valid numbers are 1 and 2, so 0 and 3 test the values just outside
    // each end.
    for (long bad : {0L, 3L, -1L, 1000L}) {
        EXPECT_EQ(p->HostSetControlValue(bad, 1), kRTASErrParam);
        EXPECT_EQ(p->SetControlValue(bad, 1), kRTASErrParam);
        EXPECT_EQ(p->TouchControl(bad), kRTASErrParam);
        EXPECT_EQ(p->HostGetControlName(bad, 10, text, sizeof text), kRTASErrParam);
    }
    // A refused number must reach neither side. The empty log also shows that giving the controls
    // their starting values does not go through UpdateControlValue.
    EXPECT_TRUE(p->updates.empty());
    EXPECT_TRUE(listener.heard.empty());

    // Values live in 32 bits whatever a caller passes.
    ASSERT_EQ(p->HostSetControlValue(1, 1L << 40), kRTASNoError);
    // 1L << 40 has only zeros in its low 32 bits, so plain truncation would store 0. The expected
    // INT32_MAX shows that the value is limited instead.
    p->GetControlValue(1, &value);
    EXPECT_EQ(value, INT32_MAX);
}

TEST_F(KitTest, PlugInAutomationTellsTheHostThenComesBackAsAnUpdate)
{
    ProbeProcess* p = create("PrSt");
    ASSERT_NE(p, nullptr);
    p->TouchControl(1);
    p->SetControlValue(1, 1);
    p->ReleaseControl(1);
    // The size is asserted first because the checks below index the vector. SetControlValue
    // announces the change to the host, and the same call must also bring exactly one update back
    // to the process.
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_EQ(listener.heard[0].kind, 'T');
    EXPECT_EQ(listener.heard[1].kind, 'A');
    EXPECT_EQ(listener.heard[1].control, 1);
    EXPECT_EQ(listener.heard[1].value, 1);
    EXPECT_EQ(listener.heard[2].kind, 'R');
    ASSERT_EQ(p->updates.size(), 1u);
    EXPECT_EQ(p->updates[0].control, 1);
    EXPECT_EQ(p->updates[0].value, 1);
}

TEST_F(KitTest, ChunkRecordsTellTheirRoomAndTheirTrueSize)
{
    ProbeProcess* p = create("PrSt");
    ASSERT_NE(p, nullptr);
    long size = 0;
    ASSERT_EQ(p->HostGetChunkSize(RTASFourCC("prob"), &size), kRTASNoError);
    EXPECT_EQ(size, 60);
    // Storage made of 32-bit words gives the record suitable alignment, and its 128 bytes leave
    // space beyond the 60 the host declares, so the declared size is what limits the process.
    std::vector<uint32_t> storage(32, 0);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(storage.data());
    ASSERT_EQ(p->HostGetChunk(RTASFourCC("prob"), chunk, size), kRTASNoError);
    EXPECT_EQ(p->capacitySeen, 60);  // the process learns the record's room
    EXPECT_EQ(chunk->fChunkID, RTASFourCC("prob"));
    EXPECT_EQ(chunk->fProductID, RTASFourCC("PrSt"));

    // A process that claims more than the room is reported, not believed.
    p->claimedSize = 64;
    // The process now claims 64 bytes in a record with room for 60.
    EXPECT_EQ(p->HostGetChunk(RTASFourCC("prob"), chunk, size), kRTASErrChunkTooSmall);
    // Sizes a host or process could get wrong.
    p->chunkAnswer = 40;
    // 40 bytes is less than the 56-byte header, so it is refused both as the process's answer and
    // as the host's room.
    EXPECT_EQ(p->HostGetChunkSize(RTASFourCC("prob"), &size), kRTASErrParam);
    EXPECT_EQ(p->HostGetChunk(RTASFourCC("prob"), chunk, 40), kRTASErrParam);
    EXPECT_EQ(p->HostGetChunkSize(RTASFourCC("none"), &size), kRTASErrUnknownChunk);

    // Restoring: the size word must match the stored bytes; a short record reaches the
    // process with its true size and a zero header.
    std::vector<unsigned char> record(20, 0xEE);
    int32_t word = 20;
    // The record opens with its own size as a 32-bit word in native byte order. The 0xEE filler in
    // the other bytes makes a header copied from the record look different from the zero header
    // expected below.
    std::memcpy(record.data(), &word, 4);
    ASSERT_EQ(p->HostSetChunk(RTASFourCC("prob"), record.data(), 20), kRTASNoError);
    EXPECT_EQ(p->restoredSize, 20);
    EXPECT_EQ(p->restoredHeaderWord, 0u);
    // Reset so the final check can show that none of the three refused records reached SetChunk.
    p->restoredSize = -1;
    // The record says 20 bytes but 19 are passed. The next case passes 3, too few to hold even the
    // size word.
    EXPECT_EQ(p->HostSetChunk(RTASFourCC("prob"), record.data(), 19), kRTASErrParam);
    EXPECT_EQ(p->HostSetChunk(RTASFourCC("prob"), record.data(), 3), kRTASErrParam);
    EXPECT_EQ(p->HostSetChunk(RTASFourCC("none"), record.data(), 20), kRTASErrUnknownChunk);
    EXPECT_EQ(p->restoredSize, -1);
}

TEST_F(KitTest, KitAnswersItsOwnMidiChunk)
{
    ProbeProcess* p = create("PrSt");
    ASSERT_NE(p, nullptr);
    // The node is never initialised, yet its name still appears in the MIDI chunk. As a local it
    // is destroyed at the end of the test, before TearDown ends the process whose MIDI world it
    // uses.
    CEffectMIDIDirectDeliveryNode node(p->GetMIDIWorld(), 0, [](char, DirectMidiPacket*, unsigned long) {}, 0, 0, "Probe");
    long size = 0;
    ASSERT_EQ(p->HostGetChunkSize(kRTASMIDIChunkID, &size), kRTASNoError);
    // 56 header bytes, a four-byte word, a four-byte name length and the five letters of "Probe"
    // make 69. The name therefore starts at offset 8 of fData, and the total is not padded to a
    // whole word.
    EXPECT_EQ(size, 56 + 4 + 4 + 5);
    std::vector<uint32_t> storage(32, 0);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(storage.data());
    ASSERT_EQ(p->HostGetChunk(kRTASMIDIChunkID, chunk, size), kRTASNoError);
    EXPECT_EQ(chunk->fSize, size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(chunk->fData) + 8, 5), "Probe");
    EXPECT_EQ(p->HostSetChunk(kRTASMIDIChunkID, chunk, size), kRTASNoError);
    chunk->fData[4] = 200;  // a name length past the record
    EXPECT_EQ(p->HostSetChunk(kRTASMIDIChunkID, chunk, size), kRTASErrParam);
}

// Target for a node's callback. The node carries the sink's address as its reference number, so
// the sink must outlive delivery to that node. The counters are atomic because one test runs the
// callback on a second thread.
struct MidiSink {
    std::atomic<int> calls{0};
    std::atomic<int> lastKind{-1};
    unsigned char bytes[4] = {};
    std::atomic<bool> gone{false};
    std::atomic<int> callsAfterGone{0};
    static void callback(char kind, DirectMidiPacket* packet, unsigned long reference)
    {
        auto* self = reinterpret_cast<MidiSink*>(reference);
        // Checked on entry, so any callback that starts after the test has raised the flag is
        // counted.
        if (self->gone.load()) self->callsAfterGone.fetch_add(1);
        // The message starts at byte 8 of the packet. Three bytes are copied whatever the message
        // length, so after a shorter message the trailing ones mean nothing.
        std::memcpy(self->bytes, reinterpret_cast<unsigned char*>(packet) + 8, 3);
        self->lastKind.store(kind);
        // The count goes up last, so a thread that sees the new count also sees the kind and bytes
        // stored before it.
        self->calls.fetch_add(1);
    }
};

TEST_F(KitTest, MidiReachesInitialisedNodesWithTheMessageAtByteEight)
{
    ProbeProcess* p = create("PrSt");
    ASSERT_NE(p, nullptr);
    MidiSink sink;
    auto* node = new CEffectMIDIDirectDeliveryNode(p->GetMIDIWorld(), 0, MidiSink::callback,
                                                   reinterpret_cast<unsigned long>(&sink), 0, "in");
    const unsigned char noteOn[3] = {0x90, 60, 100};
    // The return value is the number of nodes reached, so 0 here means that the node exists but
    // takes nothing until Initialize.
    EXPECT_EQ(p->HostDeliverMIDI(0, noteOn, 3), 0);  // not yet initialised
    ASSERT_EQ(node->Initialize(1, 0), kRTASNoError);
    EXPECT_EQ(p->HostDeliverMIDI(0, noteOn, 3), 1);
    EXPECT_EQ(sink.bytes[0], 0x90);
    EXPECT_EQ(sink.bytes[1], 60);
    EXPECT_EQ(sink.bytes[2], 100);
    // The first argument comes out as the callback's kind, and a two-byte message is accepted.
    EXPECT_EQ(p->HostDeliverMIDI(1, noteOn, 2), 1);
    EXPECT_EQ(sink.lastKind.load(), 1);
    // Message lengths run from 1 to 3, so 0 and 4 are both dropped without a callback.
    EXPECT_EQ(p->HostDeliverMIDI(0, noteOn, 0), 0);
    EXPECT_EQ(p->HostDeliverMIDI(0, noteOn, 4), 0);
    delete node;
    EXPECT_EQ(p->HostDeliverMIDI(0, noteOn, 3), 0);
    // Only the two deliveries that returned 1 ran the callback: the three-byte one and the
    // two-byte one.
    EXPECT_EQ(sink.calls.load(), 2);
}

TEST_F(KitTest, NoCallbackRunsOnceANodeIsDeletedOrMidiReleased)
{
    for (int way = 0; way < 3; ++way) {  // delete the node, ReleaseMIDI, MIDILogOut
        ProbeProcess* p = create("PrSt");
        ASSERT_NE(p, nullptr);
        MidiSink sink;
        auto* node = new CEffectMIDIDirectDeliveryNode(p->GetMIDIWorld(), 0, MidiSink::callback,
                                                       reinterpret_cast<unsigned long>(&sink), 0, "in");
        node->Initialize(1, 0);
        std::atomic<bool> stop{false};
        // The sender uses p, sink and stop by reference, so it must be joined before any of them
        // goes away.
        std::thread sender([&] {
            const unsigned char cc[3] = {0xB0, 1, 64};
            while (!stop.load()) p->HostDeliverMIDI(0, cc, 3);
        });
        while (sink.calls.load() < 100) std::this_thread::yield();
        // By now 100 callbacks have run, so the detaching call meets a sender in full flow rather
        // than one that has not started.
        if (way == 0) {
            delete node;
            node = nullptr;
        } else if (way == 1) {
            p->ReleaseMIDI();
        } else {
            ASSERT_EQ(p->MIDILogOut(), kRTASNoError);
        }
        // Raised only after the detaching call has returned. The check therefore covers callbacks
        // that start later, while the sender keeps delivering during the yields below.
        sink.gone.store(true);
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
        stop.store(true);
        sender.join();
        EXPECT_EQ(sink.callsAfterGone.load(), 0) << way;
        // In the first way the pointer is already null and this does nothing. In the other two the
        // node still exists and has to go before the process it is attached to.
        delete node;
        group->HostDeleteProcess(p);
    }
}

TEST_F(KitTest, HostMidiConditionsDecideLogInAndLogOut)
{
    ProbeProcess* p = create("PrSt");
    ASSERT_NE(p, nullptr);
    group->HostSetMIDIConditions(false, false);
    EXPECT_EQ(p->MIDILogIn(), kRTASErrMIDIUnavailable);
    MidiSink sink;
    // Declared after the sink, so it is destroyed first and cannot call into a sink that is gone.
    CEffectMIDIDirectDeliveryNode node(p->GetMIDIWorld(), 0, MidiSink::callback,
                                       reinterpret_cast<unsigned long>(&sink), 0, "in");
    node.Initialize(1, 0);
    EXPECT_EQ(p->MIDILogOut(), kRTASErrMIDIUnavailable);
    const unsigned char msg[1] = {0xF8};
    EXPECT_EQ(p->HostDeliverMIDI(0, msg, 1), 1);  // a failed log-out leaves the node attached
    // ReleaseMIDI detaches the node even though the host has just refused the log-out, which is
    // the difference between the two calls.
    p->ReleaseMIDI();
    EXPECT_EQ(p->HostDeliverMIDI(0, msg, 1), 0);
    group->HostSetMIDIConditions(true, true);
    EXPECT_EQ(p->MIDILogIn(), kRTASNoError);
}

TEST_F(KitTest, TransportReportsTheHostStateAndTicks)
{
    ProbeProcess* p = create("PrSt");
    ASSERT_NE(p, nullptr);
    CEffectMIDITransport transport(p->GetMIDIWorld());
    // The variables start at values other than the expected defaults, so each check proves that
    // the getter wrote its result.
    double tempo = 0.0;
    bool playing = true;
    int32_t num = 0, den = 0;
    int64_t location = -1, ticks = -1;
    transport.GetCurrentTempo(&tempo);
    transport.IsTransportPlaying(&playing);
    transport.GetCurrentMeter(&num, &den);
    EXPECT_EQ(tempo, 120.0);
    EXPECT_FALSE(playing);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 4);

    // The rate turns samples into time for the tick check: 96000 samples at 48000 per second are 2
    // seconds, which at 90 beats per minute are 3 beats of 960000 ticks each.
    group->HostSetSampleRate(48000);
    RTASTransportState s;
    s.tempo = 90.0;
    s.numerator = 7;
    s.denominator = 8;
    s.playing = true;
    s.sampleLocation = 96000;
    group->HostSetTransport(s);
    transport.GetCurrentTempo(&tempo);
    transport.IsTransportPlaying(&playing);
    transport.GetCurrentMeter(&num, &den);
    transport.GetCurrentRTASSampleLocation(&location);
    transport.GetCustomTickPosition(&ticks, location);
    EXPECT_EQ(tempo, 90.0);
    EXPECT_TRUE(playing);
    EXPECT_EQ(num, 7);
    EXPECT_EQ(den, 8);
    EXPECT_EQ(location, 96000);
    EXPECT_EQ(ticks, 3 * 960000);  // two seconds at 90 beats per minute
    EXPECT_EQ(transport.GetCurrentTempo(nullptr), kRTASErrParam);

    CEffectMIDITransport orphan(nullptr);
    // A transport without a MIDI world falls back to the default tempo. The variable still held 90
    // from above, so 120 has to have been written by this call.
    orphan.GetCurrentTempo(&tempo);
    EXPECT_EQ(tempo, 120.0);
}

TEST_F(KitTest, RenderGivesTheProcessItsOwnChannelArrays)
{
    ProbeProcess* mono = create("PrMo");
    ASSERT_NE(mono, nullptr);
    float a[4] = {}, b[4] = {};
    float* ins[2] = {a, nullptr};
    float* outs[2] = {b, nullptr};
    // The host passes one channel each way, while the process reads kRTASMaxChannels entries, so
    // the kit must hand it wider arrays with the unused slots null.
    ASSERT_EQ(mono->HostRenderAudio(ins, 1, outs, 1, 4), kRTASNoError);
    EXPECT_EQ(mono->seenInputs[0], a);
    EXPECT_EQ(mono->seenInputs[1], nullptr);
    EXPECT_EQ(mono->seenOutputs[0], b);
    EXPECT_EQ(mono->seenFrames, 4);
    EXPECT_EQ(ins[1], nullptr);  // the process's change stays in the kit's array

    ProbeProcess* stereo = create("PrSt");
    ASSERT_NE(stereo, nullptr);
    // A stereo process needs two inputs, and only one is offered.
    EXPECT_EQ(stereo->HostRenderAudio(ins, 1, outs, 2, 4), kRTASErrParam);  // too few channels
    float* twoIns[2] = {a, nullptr};
    float* twoOuts[2] = {b, b};
    EXPECT_EQ(stereo->HostRenderAudio(twoIns, 2, twoOuts, 2, 4), kRTASErrParam);  // null channel
    twoIns[1] = a;
    EXPECT_EQ(stereo->HostRenderAudio(twoIns, 2, twoOuts, 2, -1), kRTASErrParam);
    // Zero frames is a valid, empty request; only a negative count is refused.
    EXPECT_EQ(stereo->HostRenderAudio(twoIns, 2, twoOuts, 2, 0), kRTASNoError);
}

TEST_F(KitTest, GroupCreatesKnownTypesAndSurvivesFailingCreators)
{
    // Three different failures look the same to the host: a type nobody declared, a creator that
    // returns null, and one that throws. In the last case the exception must not leave the call.
    EXPECT_EQ(group->HostCreateProcess(RTASFourCC("none")), nullptr);
    EXPECT_EQ(group->HostCreateProcess(RTASFourCC("Null")), nullptr);
    EXPECT_EQ(group->HostCreateProcess(RTASFourCC("Thrw")), nullptr);
    ProbeProcess* p = create("PrMo");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->HostGetTypeID(), RTASFourCC("PrMo"));
    EXPECT_EQ(p->HostGetNumInputs(), 1);
    EXPECT_EQ(dynamic_cast<CEffectType*>(p->GetProcessType())->GetPlugInID(), RTASFourCC("prob"));
    // A process on the stack, never made by the group. Deleting it through the group would destroy
    // an object that this scope destroys again, so the group has to recognise its own processes.
    ProbeProcess stranger;
    group->HostDeleteProcess(&stranger);  // not the group's: ignored
    group->HostDeleteProcess(p);
}

}  // namespace
