#pragma once
// For the adapter's own tests: a plug-in group of the adapter made in this test program
// (not through a bundle), a listener recording what the plug-in asks of the host, and a
// spy that stands between an adapter process and its plug-in object's effect record,
// recording the calls the adapter makes and optionally answering the chunk opcodes itself,
// and a host window that sends the editor mouse events.
#include <atomic>
#include <mutex>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/rtas/QLRTASWrapperGroup.h"
#include "host/rtas/QLRTASWrapperProcess.h"
#include "platform/rtas/RTASHostInterface.h"

namespace adaptertest {

// The bundle's stereo and mono plug-in types and its state chunk.
constexpr OSType kStereo = RTASFourCC("QLSt");
constexpr OSType kMono = RTASFourCC("QLMo");
constexpr OSType kState = RTASFourCC("qlv2");

struct Request {
    char kind;  // 'a' automate, 't' touch, 'r' release
    long control;
    long value;
};

class Listener : public RTASHostListener {
public:
    void ControlAutomated(CProcessInterface*, long control, long value) override
    {
        add({'a', control, value});
    }
    void ControlTouched(CProcessInterface*, long control) override { add({'t', control, 0}); }
    void ControlReleased(CProcessInterface*, long control) override { add({'r', control, 0}); }
    std::vector<Request> requests()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRequests;
    }

private:
    void add(const Request& r)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mRequests.push_back(r);
    }
    std::mutex mLock;
    std::vector<Request> mRequests;
};

struct EventList {
    int count;
    std::vector<std::vector<unsigned char>> messages;
    std::vector<int> offsets;
};

class Spy {
public:
    // Stands between the process and its effect record until destroyed.
    explicit Spy(QLRTASWrapperProcess* process) : mEffect(process->effect)
    {
        current() = this;
        mDispatcher = mEffect->dispatcher;
        mSetParameter = mEffect->setParameter;
        mProcessReplacing = mEffect->processReplacing;
        mEffect->dispatcher = dispatcher;
        mEffect->setParameter = setParameter;
        mEffect->processReplacing = processReplacing;
    }
    ~Spy()
    {
        mEffect->dispatcher = mDispatcher;
        mEffect->setParameter = mSetParameter;
        mEffect->processReplacing = mProcessReplacing;
        current() = nullptr;
    }
    Spy(const Spy&) = delete;
    Spy& operator=(const Spy&) = delete;

    std::vector<std::pair<int, float>> parameters;
    std::vector<EventList> eventLists;
    int processCalls = 0;
    float* lastInputs[2] = {};
    float* lastOutputs[2] = {};
    // When set, the chunk opcodes are answered here: get-chunk hands out `state`,
    // set-chunk records what it was given.
    bool answerChunks = false;
    std::vector<unsigned char> state;
    std::vector<unsigned char> restored;
    VstIntPtr restoredSize = -1;

private:
    static Spy*& current()
    {
        static Spy* spy = nullptr;
        return spy;
    }
    static VstIntPtr dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                void* ptr, float opt)
    {
        Spy* s = current();
        if (opcode == effProcessEvents) {
            auto* list = static_cast<VstEvents*>(ptr);
            EventList copy{list->numEvents, {}, {}};
            for (int i = 0; i < list->numEvents; ++i) {
                auto* m = static_cast<VstMidiEvent*>(list->events[i]);
                copy.messages.push_back({m->midiData[0], m->midiData[1], m->midiData[2]});
                copy.offsets.push_back(m->deltaFrames);
            }
            s->eventLists.push_back(copy);
        }
        if (s->answerChunks && opcode == effGetChunk) {
            *static_cast<void**>(ptr) = s->state.data();
            return static_cast<VstIntPtr>(s->state.size());
        }
        if (s->answerChunks && opcode == effSetChunk) {
            s->restoredSize = value;
            const auto* bytes = static_cast<const unsigned char*>(ptr);
            s->restored.assign(bytes, bytes + value);
            return 0;
        }
        return s->mDispatcher(e, opcode, index, value, ptr, opt);
    }
    static void setParameter(AEffect* e, VstInt32 index, float value)
    {
        Spy* s = current();
        s->parameters.push_back({index, value});
        s->mSetParameter(e, index, value);
    }
    static void processReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
    {
        Spy* s = current();
        ++s->processCalls;
        s->lastInputs[0] = inputs[0];
        s->lastInputs[1] = inputs[1];
        s->lastOutputs[0] = outputs[0];
        s->lastOutputs[1] = outputs[1];
        s->mProcessReplacing(e, inputs, outputs, frames);
    }

    AEffect* mEffect;
    AEffectDispatcherProc mDispatcher;
    AEffectSetParameterProc mSetParameter;
    AEffectProcessProc mProcessReplacing;
};

// The adapter's group made here, with a listener; deleted with the object.
class Group {
public:
    explicit Group(long rate = 44100)
    {
        group = new QLRTASWrapperGroup;
        group->HostSetSampleRate(rate);
        group->HostSetListener(&listener);
        group->Initialize();
    }
    ~Group() { group->Destroy(); }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    // A process of the type as the kit makes it (EffectInit has run).
    QLRTASWrapperProcess* make(OSType type)
    {
        CProcessInterface* p = group->HostCreateProcess(type);
        return p ? dynamic_cast<QLRTASWrapperProcess*>(p) : nullptr;
    }
    void remove(QLRTASWrapperProcess* p) { group->HostDeleteProcess(p); }

    QLRTASWrapperGroup* group;
    Listener listener;
};

// A host window record: content `extra` pixels taller than the editor, port at `portTop`.
struct HostWindow {
    explicit HostWindow(int extra = 22, int16_t portTop = 0)
    {
        const int16_t h = int16_t(560 + extra);
        pixels.assign(size_t(560) * size_t(h), 0xff000000u);
        record.signature = kWindowRecordSignature;
        record.port = &port;
        record.contentBounds = Rect{0, 0, h, 560};
        record.active = 1;
        record.surface = pixels.data();
        record.surfaceWidth = 560;
        record.surfaceHeight = h;
        port.window = &record;
        port.portBounds = Rect{portTop, 0, int16_t(portTop + h), 560};
    }
    OSStatus send(uint32_t kind, int h, int v, uint32_t buttons = 1, uint32_t modifiers = 0)
    {
        OpaqueEventRef e{};
        e.eventClass = kEventClassMouse;
        e.kind = kind;
        e.h = int16_t(h);
        e.v = int16_t(v);
        e.buttons = buttons;
        e.modifiers = modifiers;
        e.clickCount = 1;
        return record.mouseHandler ? record.mouseHandler(nullptr, &e, record.mouseHandlerData) : eventNotHandledErr;
    }
    std::vector<uint32_t> pixels;
    OpaqueWindowPtr record{};
    GrafPort port{};
};

}  // namespace adaptertest
