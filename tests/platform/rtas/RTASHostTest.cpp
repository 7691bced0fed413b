// The host-side driver end to end: a small plug-in bundle built on the kit is loaded with
// dlopen and reached only through its entry; its declarations, controls, audio, MIDI,
// transport, chunks, automation requests and view are driven as a host does.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/rtas/RTASHost.h"
#include "platform/rtas/RTASHostInstance.h"

namespace {

// The test bundle is built beside this program.
std::string bundlePath()
{
    char self[4096];
    // readlink adds no terminator, so one byte is held back for the zero written at self[n].
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "librtas_test_bundle.so";
    self[n] = 0;
    std::string dir(self);
    return dir.substr(0, dir.rfind('/')) + "/librtas_test_bundle.so";
}

// Reads a 32-bit word, lowest byte first, from the data after the 56-byte header: index 1 starts
// at byte 60. The caller must make sure the record is long enough. The casts to unsigned come
// before the shifts so that a high top byte cannot reach a sign bit.
uint32_t payloadWord(const std::vector<unsigned char>& record, int index)
{
    const unsigned char* p = record.data() + 56 + 4 * index;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // loaded bundle.
        ASSERT_TRUE(host.load(bundlePath(), &error)) << error;
    }
    // The array reference accepts only literals of four characters plus the terminator, which is
    // what a four-character code needs. A failure is recorded but does not stop the test, so
    // callers assert on the result before using it.
    std::unique_ptr<RTASHostInstance> make(const char (&type)[5])
    {
        std::string error;
        auto instance = host.createInstance(RTASFourCC(type), &error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }
    std::vector<unsigned char> state(RTASHostInstance& instance)
    {
        std::vector<unsigned char> record;
        std::string error;
        EXPECT_TRUE(instance.saveChunk(RTASFourCC("fkgn"), &record, &error)) << error;
        return record;
    }

    // A fixture member, so it outlives the instances that the test bodies hold as locals.
    RTASHost host;
};

TEST(RTASHostLoad, RefusesWhatIsNotABundle)
{
    // The two paths fail at different stages: the first cannot be opened at all, while the second
    // is a real library that lacks the entry.
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/nonexistent/bundle.so", "cannot load"},
        {"libm.so.6", "no entry"},
    };
    for (const Case& c : cases) {
        RTASHost host;
        std::string error;
        EXPECT_FALSE(host.load(c.path, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(host.isLoaded());
        EXPECT_EQ(host.createInstance(RTASFourCC("FkSt"), &error), nullptr);
    }
}

TEST_F(HostTest, ReportsTheDeclarationsInTheOrderMade)
{
    RTASGroupInfo group = host.groupInfo();
    EXPECT_STREQ(group.manufacturerName, "Fake Audio");
    EXPECT_EQ(group.manufacturerID, RTASFourCC("FkAu"));
    EXPECT_STREQ(group.plugInNames, "Fake Gain\nFkGn\nFG");
    EXPECT_EQ(group.version, 0x10203);
    ASSERT_EQ(group.numGestalts, 1);
    EXPECT_EQ(group.gestalts[0], 14);

    std::vector<RTASEffectTypeInfo> types = host.effectTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].typeID, RTASFourCC("FkSt"));
    EXPECT_EQ(types[1].typeID, RTASFourCC("FkMo"));
    // The gestalt step appears twice because each type declares two of them, and repeated
    // declarations are recorded separately.
    const int order[] = {kRTASDeclTypeNames, kRTASDeclSampleRateSupport, kRTASDeclStemFormats,
                         kRTASDeclGestalt,   kRTASDeclGestalt,           kRTASDeclCreator,
                         kRTASDeclAddedToGroup};
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(types[t].plugInID, RTASFourCC("fkgn"));
        EXPECT_EQ(types[t].category, 0x2000);
        EXPECT_EQ(types[t].sampleRateSupport, 6);
        // The first type is stereo and the second mono, so 2 - t gives 2 and then 1 for inputs and
        // outputs alike.
        EXPECT_EQ(types[t].numInputs, 2 - t);
        EXPECT_EQ(types[t].numOutputs, 2 - t);
        ASSERT_EQ(types[t].numGestalts, 2);
        EXPECT_EQ(types[t].gestalts[1], 48);
        ASSERT_EQ(types[t].numDeclarations, 7);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(types[t].declarations[i], order[i]);
    }

    std::string error;
    // The exception must not escape to the caller; it arrives as a null instance with an error
    // text.
    EXPECT_EQ(host.createInstance(RTASFourCC("FkEx"), &error), nullptr);  // its creator throws
    EXPECT_NE(error.find("could not create"), std::string::npos);
    EXPECT_EQ(host.createInstance(RTASFourCC("Nope"), &error), nullptr);
    EXPECT_NE(error.find("'Nope'"), std::string::npos);
}

TEST_F(HostTest, ControlsRenderAndBypass)
{
    auto fx = make("FkSt");
    ASSERT_TRUE(fx);
    // Controls are numbered from 1, which leaves 0 free as the answer of findControl for an
    // unknown name. Number 4 is therefore the first one out of range.
    EXPECT_EQ(fx->numControls(), 3);
    EXPECT_EQ(fx->bypassControl(), 1);
    EXPECT_EQ(fx->controlName(1), "Master Bypass");
    EXPECT_EQ(fx->controlName(1, 4), "MByp");
    EXPECT_EQ(fx->findControl("Gain"), 2);
    EXPECT_EQ(fx->findControl("Volume"), 0);
    // Control value 0 is the middle of the signed range, hence 50 percent.
    EXPECT_EQ(fx->valueString(2, 0, 31), "50.00 %");
    EXPECT_FALSE(fx->setControl(4, 0));
    EXPECT_EQ(fx->controlName(4), "");

    const long frames = 64;
    std::vector<float> l(frames), r(frames), ol(frames), or_(frames);
    for (long i = 0; i < frames; ++i) {
        l[i] = 0.01f * static_cast<float>(i);
        // The right channel is the negated left one, so swapped channels would be noticed.
        r[i] = -l[i];
    }
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), or_.data()};
    ASSERT_TRUE(fx->setControl(2, 0));  // half gain
    ASSERT_TRUE(fx->render(ins, outs, frames));
    // Sample 10 is 0.1 at the input and half gain makes it 0.05.
    EXPECT_NEAR(ol[10], 0.05f, 1e-6f);
    EXPECT_NEAR(or_[10], -0.05f, 1e-6f);
    ASSERT_TRUE(fx->setControl(fx->bypassControl(), 1));
    ASSERT_TRUE(fx->render(ins, outs, frames));
    // Compared exactly, although the gain is still at half: bypass has to pass the samples through
    // untouched.
    EXPECT_EQ(ol, l);
    EXPECT_EQ(or_, r);

    auto mono = make("FkMo");
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->numInputs(), 1);
    float* monoIn[1] = {l.data()};
    float* monoOut[1] = {ol.data()};
    ASSERT_TRUE(mono->render(monoIn, monoOut, frames));
    EXPECT_EQ(ol, l);
}

TEST_F(HostTest, MidiAndTransportReachTheProcess)
{
    auto fx = make("FkSt");
    ASSERT_TRUE(fx);
    const unsigned char noteOn[3] = {0x90, 64, 127};
    EXPECT_EQ(fx->deliverMIDI(noteOn, 3), 1);
    EXPECT_EQ(fx->deliverMIDI(noteOn, 3, kDirectMidiKindConnection), 1);  // ignored by the plug-in
    RTASTransportState transport;
    transport.tempo = 90.0;
    transport.playing = true;
    transport.sampleLocation = 44100;
    host.setTransport(transport);
    float buffer[8] = {};
    float* ch[2] = {buffer, buffer};
    ASSERT_TRUE(fx->render(ch, ch, 8));
    std::vector<unsigned char> record = state(*fx);
    EXPECT_EQ(payloadWord(record, 1), 1u);
    // The message is packed with its first byte lowest: 0x90, then 64 as 0x40, then 127 as 0x7F.
    // The count of 1 before it shows that the second delivery was not taken up.
    EXPECT_EQ(payloadWord(record, 2), 0x7F4090u);
    // The tempo is stored in thousandths, so 90.0 becomes 90000.
    EXPECT_EQ(payloadWord(record, 3), 90000u);
    EXPECT_EQ(payloadWord(record, 4), 1u);
    // 44100 samples are one second at a rate of 44100, which is 1.5 quarter notes at tempo 90;
    // with 960000 units to a quarter note that makes 1440000.
    EXPECT_EQ(payloadWord(record, 5), 1440000u);  // 1.5 quarter notes
}

TEST_F(HostTest, ChunkRoundTripThroughTheHost)
{
    auto a = make("FkSt");
    ASSERT_TRUE(a);
    // An odd number this large has no exact single-precision form, so a round trip through float
    // would change it.
    ASSERT_TRUE(a->setControl(2, -123456789));
    std::vector<unsigned char> record = state(*a);
    // The data after the header is seven 32-bit words. The first word of the header gives the size
    // of the whole record, 56 + 28 = 84, not of the data alone.
    ASSERT_EQ(record.size(), 56u + 28u);
    int32_t sizeWord;
    std::memcpy(&sizeWord, record.data(), 4);
    EXPECT_EQ(sizeWord, 84);
    SFicPlugInChunk header;
    std::memcpy(&header, record.data(), 56);
    EXPECT_EQ(header.fManufacturerID, RTASFourCC("FkAu"));
    EXPECT_EQ(header.fProductID, RTASFourCC("FkSt"));
    EXPECT_EQ(header.fPlugInID, RTASFourCC("fkgn"));
    EXPECT_EQ(header.fChunkID, RTASFourCC("fkgn"));
    EXPECT_STREQ(reinterpret_cast<const char*>(header.fName), "Fake Gain Data");
    EXPECT_EQ(a->chunkDescription(RTASFourCC("fkgn")), "Fake Gain Data");

    auto b = make("FkMo");
    ASSERT_TRUE(b);
    std::string error;
    // The record names FkSt as its product, yet an FkMo instance accepts it, so settings can move
    // between the stereo and mono types.
    ASSERT_TRUE(b->restoreChunk(RTASFourCC("fkgn"), record, &error)) << error;
    long value = 0;
    ASSERT_TRUE(b->controlValue(2, &value));
    EXPECT_EQ(value, -123456789);

    // One byte short: the size word still says 84 while only 83 bytes are there, and the restore
    // must refuse it.
    std::vector<unsigned char> cut(record.begin(), record.end() - 1);
    EXPECT_FALSE(b->restoreChunk(RTASFourCC("fkgn"), cut, &error));
    EXPECT_FALSE(b->restoreChunk(RTASFourCC("fkgn"), {}, &error));

    std::vector<OSType> ids = a->chunkIDs();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], kRTASMIDIChunkID);  // the kit's own, answered by the kit
    std::vector<unsigned char> midi;
    EXPECT_TRUE(a->saveChunk(kRTASMIDIChunkID, &midi, &error)) << error;
}

TEST_F(HostTest, ReportsAutomationAndGesturesOfThePlugIn)
{
    auto fx = make("FkSt");
    ASSERT_TRUE(fx);
    ASSERT_TRUE(fx->setControl(3, 1));  // the plug-in answers by moving its gain itself
    std::vector<RTASHostRequest> requests = host.requests();
    // The order matters: the touch opens the gesture, the value follows and the release closes it.
    // The request names control 2, the one that the plug-in moved, not control 3, which the host
    // set.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, RTASHostRequest::Touch);
    EXPECT_EQ(requests[1].kind, RTASHostRequest::Automate);
    EXPECT_EQ(requests[1].control, 2);
    EXPECT_EQ(requests[1].value, INT32_MIN);
    EXPECT_EQ(requests[2].kind, RTASHostRequest::Release);
    // Requests from all instances of a host share one list, and the process pointer tells which
    // instance made them.
    for (const RTASHostRequest& r : requests) EXPECT_EQ(r.process, fx->process());
    long value = 0;
    fx->controlValue(2, &value);
    EXPECT_EQ(value, INT32_MIN);
    host.clearRequests();
    EXPECT_TRUE(host.requests().empty());
}

TEST_F(HostTest, ViewOpensDrawsIdlesAndCloses)
{
    auto fx = make("FkSt");
    ASSERT_TRUE(fx);
    // The port has no window, and its area is 200 high and 300 wide. The view still reports its
    // own 120 by 200, so the size does not come from the port.
    GrafPort port = {nullptr, {0, 0, 200, 300}};
    EXPECT_TRUE(fx->openView(&port));
    Rect rect = {1, 1, 1, 1};
    ASSERT_TRUE(fx->viewRect(&rect));
    EXPECT_EQ(rect.bottom, 120);
    EXPECT_EQ(rect.right, 200);
    EXPECT_TRUE(fx->drawView(nullptr));
    fx->idle();
    fx->closeView();
    EXPECT_FALSE(fx->drawView(nullptr));  // no view after closing
}

TEST_F(HostTest, TeardownWithRefusedMidiLogOut)
{
    // Log-in is allowed and log-out refused, so the instance receives MIDI but cannot detach in
    // the normal way when it is destroyed.
    host.setMIDIConditions(true, false);
    auto fx = make("FkSt");
    ASSERT_TRUE(fx);
    const unsigned char clock[1] = {0xF8};
    EXPECT_EQ(fx->deliverMIDI(clock, 1), 1);
    fx.reset();  // must neither leak nor leave a callback into the freed process
    host.setMIDIConditions(false, true);
    auto noMidi = make("FkSt");
    ASSERT_TRUE(noMidi);
    EXPECT_EQ(noMidi->deliverMIDI(clock, 1), 0);  // no MIDI input without log-in
}

TEST_F(HostTest, StereoAndMonoInstancesRenderOnTheirOwnThreads)
{
    auto stereo = make("FkSt");
    auto mono = make("FkMo");
    ASSERT_TRUE(stereo && mono);
    // Set before the threads start: half gain turns 0.5 into 0.25, while the mono instance keeps
    // its gain and should return 0.5.
    stereo->setControl(2, 0);
    std::atomic<bool> ok{true};
    // Each thread has its own buffers and shares only the atomic flag, which the main thread
    // checks after joining. The two channel pointers refer to one buffer, so the same function
    // serves the stereo and the mono instance.
    auto run = [&ok](RTASHostInstance* fx, float expected) {
        std::vector<float> in(256, 0.5f), out(256, 0.0f);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {out.data(), out.data()};
        for (int block = 0; block < 400; ++block) {
            if (!fx->render(ins, outs, 256)) ok = false;
            if (std::abs(out[255] - expected) > 1e-6f) ok = false;
        }
    };
    std::thread a(run, stereo.get(), 0.25f);
    std::thread b(run, mono.get(), 0.5f);
    const unsigned char cc[3] = {0xB0, 7, 100};
    RTASTransportState transport;
    // Deliveries and transport changes run on the main thread while both instances render, so the
    // three activities overlap.
    for (int i = 0; i < 400; ++i) {
        stereo->deliverMIDI(cc, 3);
        mono->deliverMIDI(cc, 3);
        transport.sampleLocation = i * 256;
        transport.playing = true;
        host.setTransport(transport);
    }
    a.join();
    b.join();
    EXPECT_TRUE(ok.load());
    // Word 1 counts the messages an instance received. Exactly 400 in each means that none was
    // lost, doubled or sent to the other instance.
    EXPECT_EQ(payloadWord(state(*stereo), 1), 400u);
    EXPECT_EQ(payloadWord(state(*mono), 1), 400u);
}

}  // namespace
