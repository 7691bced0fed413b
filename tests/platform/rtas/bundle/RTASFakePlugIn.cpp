// A tiny plug-in built on the kit, loaded by the host-side tests through the bundle's entry:
// a gain effect with a stereo and a mono type, a master bypass, a gain control, a "Link"
// switch that makes the plug-in automate its gain itself (with an edit gesture around it),
// MIDI input through a direct-delivery node, the transport, a chunk of its own, and a view.
//
// Its chunk payload (little-endian words) shows what it received: gain control value,
// number of MIDI messages, the last message (status | data1 << 8 | data2 << 16), tempo in
// thousandths, playing flag, and the ticks at the current location.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/rtas/CCustomView.h"
#include "platform/rtas/CEffectGroupMIDI.h"
#include "platform/rtas/CEffectMIDIDirectDeliveryNode.h"
#include "platform/rtas/CEffectMIDITransport.h"
#include "platform/rtas/CEffectProcessMIDI.h"
#include "platform/rtas/CEffectProcessRTAS.h"
#include "platform/rtas/CEffectTypeRTAS.h"
#include "platform/rtas/CPluginControl_OnOff.h"

namespace {

// Serves both as the id of the gain chunk and as the plug-in id given to each effect type below.
constexpr OSType kChunkID = RTASFourCC("fkgn");
// Six reported values and a final word that is written as zero, 28 bytes in all. Changing the
// number alters the size GetChunk demands and the records the host stores.
constexpr int kPayloadWords = 7;

// Shifting gives the same byte order on any machine: 0x01020304 is stored as 04 03 02 01.
void putWord(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t getWord(const unsigned char* p)
{
    // Each byte is widened before its shift. Otherwise it would be promoted to signed int, and a
    // top byte of 0x80 or more shifted by 24 would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Control value (full 32-bit range) to a gain of 0..1.
float gainOf(long value) { return static_cast<float>((static_cast<double>(value) + 2147483648.0) / 4294967295.0); }

// Serves as both the gain and the Link switch, with mSwitch choosing the behaviour. It keeps the
// pointer to the names rather than a copy, so the names must outlive the control; the string
// literals passed in EffectInit do.
class FakeControl : public CPluginControl {
public:
    FakeControl(long id, const char* names, bool isSwitch) : mID(id), mNames(names), mSwitch(isSwitch) {}
    long GetID() override { return mID; }
    // The gain starts at the top of the range, which gainOf maps to (2147483647 + 2147483648) /
    // 4294967295 = 1. The switch starts at 0, which counts as off because on means greater than 0.
    long GetDefaultValue() override { return mSwitch ? 0 : 2147483647L; }
    void SetDefaultValue(long) override {}
    long GetNumSteps() override { return mSwitch ? 2 : -1; }
    long ConvertStringToValue(const char* text) override
    {
        // atof gives 0 for text without a leading number, which becomes the minimum value. The
        // limits below keep numeric input within the 32-bit control range: 0 becomes -2147483648
        // and 1 becomes 2147483647.
        double v = std::atof(text);
        if (v < 0.0) v = 0.0;
        if (v > 1.0) v = 1.0;
        return static_cast<long>(v * 4294967295.0 - 2147483648.0);
    }
    bool IsKeyValid(long) override { return true; }
    void GetNameOfLength(char* text, int length, unsigned long) override
    {
        RTASPickName(mNames, length, text);
    }
    long GetPriority() override { return 0; }
    long GetOrientation() override { return 0; }
    long GetControlType() override { return 1; }
    // maxLength leaves out the terminator, hence the + 1 in the buffer size given to snprintf. A
    // gain value of 0 is the middle of the range and reads "50.00 %".
    void GetValueString(char* text, int maxLength, long value) override
    {
        if (mSwitch)
            std::snprintf(text, static_cast<size_t>(maxLength) + 1, "%s", value > 0 ? "On" : "Off");
        else
            std::snprintf(text, static_cast<size_t>(maxLength) + 1, "%.2f %%", gainOf(value) * 100.0f);
    }
    bool IsAutomatable() override { return true; }

private:
    long mID;
    const char* mNames;
    bool mSwitch;
};

// Counts draws in a counter that belongs to the process, so the view must not be drawn after its
// process is gone.
class FakeView : public CCustomView {
public:
    explicit FakeView(std::atomic<int>* draws) : mDraws(draws) {}
    void Draw(Rect*) override { mDraws->fetch_add(1); }

private:
    std::atomic<int>* mDraws;
};

// Audio, MIDI and control calls leave their results in atomics, and GetChunk collects them without
// a lock. The host can thus see from the chunk what the plug-in received.
class FakeProcess : public CEffectProcessMIDI, public CEffectProcessRTAS {
public:
    explicit FakeProcess(bool stereo) : mStereo(stereo) { AddChunk(kChunkID, "Fake Gain Data", -152); }

    ~FakeProcess() override
    {
        // Whatever the host answers to the log-out, no MIDI callback may reach this object
        // once it is gone: deleting the node detaches it.
        MIDILogOut();
        // Both pointers are still null if EffectInit could not log in to MIDI, and deleting null
        // does nothing.
        delete mNode;
        delete mTransport;
    }

    ComponentResult EffectInit() override
    {
        AddControl(new CPluginControl_OnOff(RTASFourCC("bypa"), "Master Bypass\nMastrByp\nMByp\nByp",
                                            false, true, nullptr, nullptr));
        // The bypass is the first control added, so it has number 1. UpdateControlValue relies on
        // the same numbering, with 2 for the gain and 3 for Link, so the order of the AddControl
        // calls must not change.
        DefineMasterBypassControlIndex(1);
        AddControl(new FakeControl(2, "Gain\nGn", false));
        AddControl(new FakeControl(3, "Link\nLk", true));
        // A refused log-in is not an error: the effect still works, just without a node or
        // transport. Code that uses mTransport therefore has to check for null.
        if (MIDILogIn() != kRTASNoError) return kRTASNoError;
        unsigned char name[64];
        GetProcessType()->GetProcessTypeName(63, name);
        char text[64];
        // Turns the Pascal string into a C string. The length byte is at most the 63 asked for, so
        // the terminator still lands inside the 64-byte buffer.
        std::memcpy(text, name + 1, name[0]);
        text[name[0]] = 0;
        // The object's address travels as the reference number and is cast back in HandleMidi,
        // which needs unsigned long to be wide enough for a pointer.
        mNode = new CEffectMIDIDirectDeliveryNode(GetMIDIWorld(), 0, HandleMidi,
                                                  reinterpret_cast<unsigned long>(this), 0, text);
        mNode->Initialize(1, 0);
        mTransport = new CEffectMIDITransport(GetMIDIWorld());
        return kRTASNoError;
    }

    ComponentResult UpdateControlValue(long control, long value) override
    {
        if (control == 1) mBypass.store(value > 0);
        if (control == 2) mGain.store(gainOf(value));
        // The base class takes the new value before the gesture starts, so Link's own change is
        // finished when the gain begins to move.
        ComponentResult result = CEffectProcessMIDI::UpdateControlValue(control, value);
        if (control == 3 && value > 0) {
            // An editor-like gesture: the plug-in moves its own gain to the minimum.
            TouchControl(2);
            // This comes back into UpdateControlValue for control 2, where the new gain is stored.
            // The nesting ends there, because only control 3 starts a gesture. The minimum is
            // written as a subtraction because 2147483648 does not fit a 32-bit long.
            SetControlValue(2, -2147483647L - 1);
            ReleaseControl(2);
        }
        return result;
    }

    void RenderAudio(float** inputs, float** outputs, long frames) override
    {
        // A mono process fills the second slot of its arrays with the first channel's pointers.
        // The loop below still handles one channel, so the gain is not applied twice to the same
        // buffer.
        if (!mStereo) {
            inputs[1] = inputs[0];
            outputs[1] = outputs[0];
        }
        int channels = mStereo ? 2 : 1;
        // Read once per block, so a control change during the loop takes effect from the next
        // block and all channels get the same gain.
        float gain = mBypass.load() ? 1.0f : mGain.load();
        for (int c = 0; c < channels; ++c)
            for (long i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * gain;
        if (mTransport) {
            double tempo = 0.0;
            bool playing = false;
            int64_t location = 0, ticks = 0;
            mTransport->GetCurrentTempo(&tempo);
            mTransport->IsTransportPlaying(&playing);
            mTransport->GetCurrentRTASSampleLocation(&location);
            mTransport->GetCustomTickPosition(&ticks, location);
            // Kept in thousandths so that an integer word can carry fractions: 120.0 is stored as
            // 120000.
            mTempoMilli.store(static_cast<uint32_t>(tempo * 1000.0));
            mPlaying.store(playing ? 1u : 0u);
            // Only the low 32 bits are kept. At 960000 ticks per beat the word wraps after about
            // 4473 beats.
            mTicks.store(static_cast<uint32_t>(ticks));
        }
    }

    ComponentResult GetChunkSize(unsigned long id, long* size) override
    {
        if (id != kChunkID) return CEffectProcessMIDI::GetChunkSize(id, size);
        *size = kRTASChunkHeaderSize + 4 * kPayloadWords;
        return kRTASNoError;
    }

    ComponentResult GetChunk(unsigned long id, SFicPlugInChunk* chunk) override
    {
        if (id != kChunkID) return CEffectProcessMIDI::GetChunk(id, chunk);
        // On entry fSize is the room in the record, so it has to be checked before any payload is
        // written; further down it is set to the size really used.
        if (chunk->fSize < kRTASChunkHeaderSize + 4 * kPayloadWords) return kRTASErrChunkTooSmall;
        long gain = 0;
        GetControlValue(2, &gain);
        // The count is loaded before the last message, and HandleMidi stores them the other way
        // round, so the message is never older than the count beside it.
        uint32_t words[kPayloadWords] = {static_cast<uint32_t>(gain), static_cast<uint32_t>(mMidiCount.load()),
                                         mLastMessage.load(), mTempoMilli.load(), mPlaying.load(),
                                         mTicks.load(), 0};
        for (int i = 0; i < kPayloadWords; ++i) putWord(chunk->fData + 4 * i, words[i]);
        chunk->fSize = kRTASChunkHeaderSize + 4 * kPayloadWords;
        return kRTASNoError;
    }

    ComponentResult SetChunk(unsigned long id, SFicPlugInChunk* chunk) override
    {
        if (id != kChunkID) return CEffectProcessMIDI::SetChunk(id, chunk);
        // One payload word is enough, because only the gain is restored. The other words report
        // what was received and are ignored here.
        if (chunk->fSize < kRTASChunkHeaderSize + 4) return kRTASErrParam;
        // The cast through int32_t brings back the sign: 0x80000000 becomes -2147483648, a gain of
        // 0, rather than a large positive number. Going through UpdateControlValue sets both mGain
        // and the value the kit holds.
        UpdateControlValue(2, static_cast<int32_t>(getWord(chunk->fData)));
        return kRTASNoError;
    }

    CPlugInView* CreateCPlugInView() override { return new FakeView(&mDraws); }
    void GetViewRect(Rect* rect) override { *rect = {0, 0, 120, 200}; }
    // Steps of 100 keep idle calls apart from draws in the same counter: 2 idles and 3 draws give
    // 203.
    void DoTokenIdle() override { mDraws.fetch_add(100); }

    // Static because the node takes a plain function; the object comes from the reference. Packets
    // of another kind are dropped before their data is read.
    static void HandleMidi(char kind, DirectMidiPacket* packet, unsigned long reference)
    {
        if (kind != kDirectMidiKindMessage) return;
        auto* self = reinterpret_cast<FakeProcess*>(reference);
        // Packs the three bytes with the status lowest: 0x90, 60, 100 becomes 0x643C90.
        self->mLastMessage.store(static_cast<uint32_t>(packet->mData[0]) |
                                 static_cast<uint32_t>(packet->mData[1]) << 8 |
                                 static_cast<uint32_t>(packet->mData[2]) << 16);
        self->mMidiCount.fetch_add(1);
    }

private:
    bool mStereo;
    std::atomic<bool> mBypass{false};
    // Unity gain, matching the gain control's default, so audio passes unchanged until a control
    // update arrives.
    std::atomic<float> mGain{1.0f};
    std::atomic<int> mMidiCount{0};
    std::atomic<uint32_t> mLastMessage{0};
    std::atomic<uint32_t> mTempoMilli{0};
    std::atomic<uint32_t> mPlaying{0};
    std::atomic<uint32_t> mTicks{0};
    std::atomic<int> mDraws{0};
    CEffectMIDIDirectDeliveryNode* mNode = nullptr;
    CEffectMIDITransport* mTransport = nullptr;
};

CEffectProcess* createStereo() { return new FakeProcess(true); }
CEffectProcess* createMono() { return new FakeProcess(false); }
// Stands for a plug-in that runs out of memory while creating a process, so the host side can be
// tested against an exception from a creator.
CEffectProcess* createFailing() { throw std::bad_alloc(); }

class FakeGroup : public CEffectGroupMIDI {
public:
    FakeGroup()
    {
        DefineManufacturerNamesAndID("Fake Audio", RTASFourCC("FkAu"));
        DefinePlugInNamesAndVersion("Fake Gain\nFkGn\nFG", 0x10203);
        AddGestalt(14);
    }

protected:
    void CreateEffectTypes() override
    {
        struct Decl {
            OSType id;
            long format;
            CEffectProcessCreator creator;
        };
        // The third type is declared as fully as the others, so it is listed like a working type
        // and fails only when a process is created from it.
        const Decl decls[] = {{RTASFourCC("FkSt"), kRTASStemStereo, createStereo},
                              {RTASFourCC("FkMo"), kRTASStemMono, createMono},
                              {RTASFourCC("FkEx"), kRTASStemStereo, createFailing}};
        for (const Decl& d : decls) {
            // A new type object for each entry, completely described before AddEffectType passes
            // it to the group.
            auto* type = new CEffectTypeRTAS(d.id, kChunkID, 0x2000);
            type->DefineTypeNames("Fake Gain\nFkGn\nFG");
            type->DefineSampleRateSupport(6);
            type->DefineStemFormats(d.format, d.format, 0);
            type->AddGestalt(8);
            type->AddGestalt(48);
            type->AttachEffectProcessCreator(d.creator, nullptr);
            AddEffectType(type);
        }
    }
};

}  // namespace

// The kit declares this factory and the plug-in defines it. It has to stand outside the unnamed
// namespace, and it is the only way to reach FakeGroup from elsewhere.
CProcessGroupInterface* CProcessGroup::CreateProcessGroup() { return new FakeGroup; }
