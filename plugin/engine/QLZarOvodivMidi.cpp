// MIDI intake of the plug-in object: the host's MIDI events become queued event records
// ordered by frame offset (each entry holding its distance to the entry before it), the
// audio callback ages the queue at every control tick, and processEvent turns each due
// record into the MIDI state of the time base: note slots, last note, controllers, pitch
// bend, channel pressure, the sustain pedal, MIDI learn and program changes.
//
// Everything here runs on the host's real-time thread: no lock, no I/O. The queue grows
// past its reserve of 256 entries only when more events are pending, and learning
// appends to an assignment list.
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/macos/Carbon.h"
#include "plugin/engine/ChangeProgramThread.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr int kSustainController = 64;
constexpr int kAllNotesOffController = 123;

bool isMidiByte(int v) { return v >= 0 && v < 128; }

// A learn armed when the message arrives binds the list's controller to its target. The
// UI thread arms and disarms it at any time: the target is read once (read again after a
// disarming it would bind the controller to no parameter, -1), the binding is made before
// the learn is released (a UI thread that sees it done finds it in the list), and only
// the learn that was read is released (a new one armed meanwhile stays armed).
void learn(std::atomic<int>& target, const std::atomic<int>& subIndex, std::vector<intshort>& list)
{
    int armed = target.load();
    if (armed < 0)
        return;
    list.push_back(intshort{(int16_t)armed, (int16_t)subIndex.load()});
    target.compare_exchange_strong(armed, -1);
}

}  // namespace

VstInt32 QLZarOvodiv::processEvents(VstEvents* events)
{
    const VstInt32 count = vstEventCount(events);
    for (VstInt32 i = 0; i < count; ++i) {
        const VstEvent* event = events->events[i];
        if (!event || event->type != kVstMidiType)
            continue;
        const VstMidiEvent* midi = static_cast<const VstMidiEvent*>(event);
        // Bytes are unsigned and data bytes keep their seven bits, so that no message
        // can index a table outside its 128 entries.
        const unsigned status = midi->midiData[0];
        const int data1 = midi->midiData[1] & 0x7F;
        const int data2 = midi->midiData[2] & 0x7F;
        // A frame before the block is due now.
        const int offset = event->deltaFrames > 0 ? event->deltaFrames : 0;

        int type;
        switch (status & 0xF0u) {
        case 0x90:
            type = data2 != 0 ? kEventNoteOn : kEventNoteOff;
            break;
        case 0x80:
            type = kEventNoteOff;
            break;
        case 0xB0:
            if (data1 == kAllNotesOffController && (status & 0x0Fu) == 0) {
                type = kEventAllNotesOff;
            } else {
                if (midiMapBusy.load())
                    continue;
                type = kEventController;
            }
            break;
        case 0xD0:
            if (midiMapBusy.load())
                continue;
            type = kEventChannelPressure;
            break;
        case 0xE0:
            type = kEventPitchBend;
            break;
        case 0xC0:
            if (midiMapBusy.load() == 0 && ignoreProgramChange == 0.0f)
                requestProgram(data1);
            continue;
        default:
            continue;
        }
        queueEvent(offset, type, data1, data2);
    }
    return 1;
}

void QLZarOvodiv::queueEvent(int offset, int type, int data1, int data2)
{
    QLUserEvent record;
    record.type = type;
    record.data1 = data1;
    record.data2 = data2;

    // Behind every entry due at the same time, keeping each entry's distance to the
    // one before it.
    int r = offset;
    size_t at = 0;
    while (at < eventQueue.size() && eventQueue[at].offset <= r) {
        r -= eventQueue[at].offset;
        ++at;
    }
    record.offset = r;
    eventQueue.insert(eventQueue.begin() + (std::ptrdiff_t)at, record);
    if (at + 1 < eventQueue.size())
        eventQueue[at + 1].offset -= r;
}

void QLZarOvodiv::processEvent(QLEvent* event)
{
    if (!event)
        return;
    const int data1 = event->data1;
    const int data2 = event->data2;
    switch (event->type) {
    case kEventNoteOn:
        if (isMidiByte(data1))
            noteOn(data1, data2);
        break;
    case kEventNoteOff:
        if (isMidiByte(data1))
            noteOff(data1);
        break;
    case kEventAllNotesOff:
        if (systemInfo.slotVelocity)
            for (int s = 0; s < (int)systemInfo.blockSize; ++s)
                systemInfo.slotVelocity[s] = 0.0f;
        nextSlot = 0;
        systemInfo.channelPressure = 0.0f;
        systemInfo.lastVelocity = 0.0f;
        break;
    case kEventController: {
        // A controller number outside the 128 lists is no controller.
        if (!isMidiByte(data1))
            break;
        // Raise mine, then test theirs: a rewrite that started before this test is
        // seen here, one that starts after it waits until the walk below is done.
        midiMapReading.store(1);
        if (midiMapBusy.load()) {
            midiMapReading.store(0);
            break;
        }
        const float v = (float)data2 * (1.0f / 127.0f);
        systemInfo.controllerValues[data1] = v;
        learn(learnTarget, learnSubIndex, midiLearnMap[data1]);
        applyLearnt(midiLearnMap[data1], v);
        midiMapReading.store(0);

        if (data1 == kSustainController) {
            if (data2 > 0) {
                sustainOn = 1;
            } else {
                sustainOn = 0;
                for (int word = 0; word < 4; ++word) {
                    while (sustainedNotes[word]) {
                        const int bit = __builtin_ctz(sustainedNotes[word]);
                        sustainedNotes[word] &= ~(1u << bit);
                        QLEvent off;
                        off.type = kEventNoteOff;
                        off.data1 = word * 32 + bit;
                        processEvent(&off);
                    }
                }
            }
        }
        break;
    }
    case kEventPitchBend:
        // The most significant byte alone: 0 is -1, 64 the centre and 127 is +1.
        if (data2 <= 63)
            systemInfo.pitchBend = (float)(data2 - 64) * (1.0f / 64.0f);
        else
            systemInfo.pitchBend = (float)(data2 - 64) * (1.0f / 63.0f);
        break;
    case kEventProgramChange:
        systemInfo.midiProgram = (float)data1;
        requestProgram(data1);
        break;
    case kEventChannelPressure: {
        midiMapReading.store(1);
        if (midiMapBusy.load()) {
            midiMapReading.store(0);
            break;
        }
        const float v = (float)data1 / 127.0f;
        learn(learnTarget, learnSubIndex, pressureLearnMap);
        applyLearnt(pressureLearnMap, v);
        midiMapReading.store(0);
        systemInfo.channelPressure = v;
        break;
    }
    default:
        break;
    }
}

void QLZarOvodiv::applyLearnt(std::vector<intshort>& list, float value)
{
    // By index: a handler may not change the list, but the walk stays within it anyway.
    for (size_t i = 0; i < list.size(); ++i) {
        const intshort pair = list[i];
        currentSubIndex = pair.subIndex;
        setParameter(pair.target, value);
    }
}

void QLZarOvodiv::noteOn(int note, int velocity)
{
    float* slotVelocity = systemInfo.slotVelocity;
    float* slotNote = systemInfo.slotNote;
    float* slotFrequency = systemInfo.slotFrequency;
    const int slots = (int)systemInfo.blockSize;
    if (!slotVelocity || !slotNote || !slotFrequency || slots <= 0)
        return;

    float value = (float)velocity / 128.0f;
    if (velocityOffsetIndex >= 0 && velocityOffsetIndex < 3)
        value = value + velocityOffsets[velocityOffsetIndex];
    velocityOffsetIndex = velocityOffsetIndex >= 3 ? 0 : velocityOffsetIndex + 1;

    int s = nextSlot;
    if (s < 0 || s >= slots)
        s = 0;
    if (slotVelocity[s] != 0.0f) {
        int found = -1;
        for (int i = s + 1; i < slots && found < 0; ++i)
            if (slotVelocity[i] == 0.0f)
                found = i;
        for (int i = 0; i < s && found < 0; ++i)
            if (slotVelocity[i] == 0.0f)
                found = i;
        if (found >= 0)
            s = found;
    }

    int held = 0;
    for (int i = 0; i < slots; ++i)
        held += slotVelocity[i] != 0.0f ? 1 : 0;
    systemInfo.heldNoteCount = (float)held;
    systemInfo.firstNote = held == 0 ? 1.0f : 0.0f;

    const float x = (float)(note + 36);
    const int k = (int)x;
    const QLSystemInfo::NoteFrequency& entry = systemInfo.noteFrequencies[k];
    const float frequency = entry.frequency + (x - (float)k) * entry.delta;

    slotVelocity[s] = value;
    systemInfo.lastVelocity = value;
    slotNote[s] = (float)note;
    systemInfo.lastNote = (float)note;
    slotFrequency[s] = frequency;
    systemInfo.lastNoteFrequency = frequency;

    // The note list holds the slots other than 0 that have taken a note; its last
    // entry follows the latest one once the list has been filled.
    int* list = systemInfo.noteList;
    if (s != 0 && list) {
        bool listed = false;
        for (int i = 1; i < systemInfo.noteListCount && i < slots; ++i)
            if (list[i] == s)
                listed = true;
        if (!listed) {
            int count = systemInfo.noteListCount + 1;
            if (count > 15)
                count = 15;
            if (count > slots - 1)
                count = slots - 1;
            systemInfo.noteListCount = count;
            list[count] = s;
        }
    }
    systemInfo.noteListCount = slots;

    nextSlot = s + 1 < slots ? s + 1 : 0;
}

void QLZarOvodiv::noteOff(int note)
{
    if (sustainOn) {
        sustainedNotes[note >> 5] |= 1u << (note & 31);
        return;
    }
    float* slotVelocity = systemInfo.slotVelocity;
    const float* slotNote = systemInfo.slotNote;
    const int slots = (int)systemInfo.blockSize;
    bool freed = false;
    if (slotVelocity && slotNote) {
        for (int i = 0; i < slots && !freed; ++i) {
            if (slotNote[i] == (float)note && slotVelocity[i] != 0.0f) {
                slotVelocity[i] = 0.0f;
                freed = true;
            }
        }
    }
    if (!freed) {
        // Its note-on may still wait in the queue: it will do nothing when due.
        for (QLUserEvent& queued : eventQueue) {
            if (queued.type == kEventNoteOn && queued.data1 == note) {
                queued.type = kEventCancelled;
                break;
            }
        }
        return;
    }
    setLastVoice();
}

void QLZarOvodiv::requestProgram(int program)
{
    QLThreadHelper::setValue(&programRequest, program);
    // One attempt from the value just read: only a resting worker flag is raised.
    int idle = programThreadBusy.load();
    if (idle != 0 || !programThreadBusy.compare_exchange_strong(idle, 1))
        return;
    programWorkers.fetch_add(1);
    if (programWakeReady && startProgramWorker()) {
        // Lock-free and allocation-free: safe on the audio thread.
        sem_post(&programWake);
        return;
    }
    // No worker runs: the flag must not keep the audio callback silent.
    programWorkers.fetch_sub(1);
    programThreadBusy.store(0);
}

void QLZarOvodiv::initProgramWorker()
{
    programWakeReady = sem_init(&programWake, 0, 0) == 0;
    if (programWakeReady)
        startProgramWorker();
}

bool QLZarOvodiv::startProgramWorker()
{
    int idle = 0;
    if (!programWorkerAlive.compare_exchange_strong(idle, 1))
        return true;
    if (!programThread.startThread(programWorkerMain, this)) {
        programWorkerAlive.store(0);
        return false;
    }
    return true;
}

void QLZarOvodiv::programWorkerMain(void* plugin)
{
    QLZarOvodiv* z = static_cast<QLZarOvodiv*>(plugin);
    for (;;) {
        while (sem_wait(&z->programWake) != 0) {
        }
        if (z->programWorkerQuit.load())
            break;
        // Every wake-up belongs to a request that raised the worker flag.
        ChangeProgramThread(z);
    }
    // The thread's last access to the object.
    z->programWorkerAlive.store(0);
}

void QLZarOvodiv::stopProgramWorker()
{
    waitForProgramWorker();
    if (!programWakeReady)
        return;
    if (programWorkerAlive.load()) {
        programWorkerQuit.store(1);
        sem_post(&programWake);
        // The worker wakes at once; yield rather than sleep a whole tick.
        while (programWorkerAlive.load())
            Delay(0, nullptr);
    }
    sem_destroy(&programWake);
    programWakeReady = false;
}

void QLZarOvodiv::waitForProgramWorker()
{
    while (programWorkers.load() > 0)
        Delay(1, nullptr);
}

void QLZarOvodiv::sendmiditovst(int status, char, char data1, char data2, int delayed)
{
    // A negative data byte would be refused here; char is unsigned in this build, so
    // none is, and processEvents keeps seven bits of every data byte anyway.
    VstMidiEvent event;
    event.type = kVstMidiType;
    event.byteSize = 24;
    event.deltaFrames = delayed == 1 ? 1 : 0;
    event.midiData[0] = status == 0x90 ? 0x90 : status == 0x80 ? 0x80 : 0;
    event.midiData[1] = (unsigned char)data1;
    event.midiData[2] = (unsigned char)data2;
    VstEvents list;
    list.numEvents = 1;
    list.events[0] = &event;
    processEvents(&list);
}
