// Audio blocks and MIDI intake of an adapter process, and the host callback the plug-in
// object talks to: automation, edit gestures, time information, sample rate, identity and
// capabilities.
#include <cstring>

#include "host/rtas/QLRTASWrapperProcess.h"
#include "platform/rtas/CEffectMIDITransport.h"
#include "platform/rtas/CProcessGroup.h"

// ---- rendering and MIDI ----

void QLRTASWrapperProcess::RenderAudio(float** inputs, float** outputs, long frames)
{
    if (!effect) return;

    // Hand the plug-in object the events of the half just filled; nothing while an append
    // is under way (they go with a later block).
    if (VstEvents* events = eventBuffers.handOver())
        effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f);

    // A mono insert looks like a stereo one whose two channels share one buffer.
    if (!isStereo) {
        inputs[1] = inputs[0];
        outputs[1] = outputs[0];
    }

    if (bypass.load()) {
        if (frames > 0) {
            const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
            // The host may render in place: input and output may be one buffer.
            std::memmove(outputs[0], inputs[0], bytes);
            std::memmove(outputs[1], inputs[1], bytes);
        }
        return;
    }

    effect->processReplacing(effect, inputs, outputs, static_cast<VstInt32>(frames));
}

void QLRTASWrapperProcess::HandleDirectMidiEvent(char kind, DirectMidiPacket* packet,
                                                 unsigned long reference)
{
    if (kind != kDirectMidiKindMessage || !packet) return;
    auto* process = reinterpret_cast<QLRTASWrapperProcess*>(reference);
    if (!process) return;
    QLRTASEventDoubleBuffer::Writer writer(process->eventBuffers);
    writer.put(packet->mData);  // a full half drops the message
}

// ---- the host callback ----

VstIntPtr QLRTASWrapperProcess::ZarOvodivCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                  VstIntPtr, void* ptr, float opt)
{
    QLRTASWrapperProcess* process = findRegistered(effect);
    if (!process) return 0;
    // Negative opcodes and the maker's own vendor opcode are above the table too.
    if (static_cast<uint32_t>(opcode) > 44u) return 0;

    const long control = static_cast<long>(index) + 2;
    switch (opcode) {
    case audioMasterAutomate:
        process->SetControlValue(control, ConvertToDigiValue(opt));
        return 0;
    case audioMasterVersion:
        return 2;
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(process->getTimeInfo());
    case audioMasterProcessEvents:
        return process->processEvents(static_cast<VstEvents*>(ptr));
    case audioMasterGetSampleRate:
        return gProcessGroup ? static_cast<VstIntPtr>(gProcessGroup->GetSampleRate()) : 0;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (!ptr) return 0;
        std::memcpy(ptr, "QLRTAS", 7);
        return 1;
    case audioMasterCanDo: {
        if (!ptr) return 0;
        const char* text = static_cast<const char*>(ptr);
        for (const char* can : {"sendVstMidiEvent", "receiveVstMidiEvent", "sizeWindow"})
            if (std::strcmp(text, can) == 0) return 1;
        return 0;
    }
    case audioMasterBeginEdit:
        process->TouchControl(control);
        return 0;
    case audioMasterEndEdit:
        process->ReleaseControl(control);
        return 0;
    default:
        return 0;
    }
}

VstTimeInfo* QLRTASWrapperProcess::getTimeInfo()
{
    if (!midiTransport) {
        timeInfo.timeSigNumerator = 4;
        timeInfo.timeSigDenominator = 4;
        timeInfo.tempo = 120.0;
        timeInfo.flags &= ~kVstTransportPlaying;
        timeInfo.ppqPos = 0.0;
        return &timeInfo;
    }
    double tempo = 120.0;
    bool playing = false;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int64_t location = 0;
    int64_t ticks = 0;
    midiTransport->GetCurrentTempo(&tempo);
    midiTransport->IsTransportPlaying(&playing);
    midiTransport->GetCurrentMeter(&numerator, &denominator);
    if (playing)
        midiTransport->GetCurrentRTASSampleLocation(&location);
    else
        midiTransport->GetCurrentTDMSampleLocation(&location);
    midiTransport->GetCustomTickPosition(&ticks, location);

    timeInfo.timeSigNumerator = numerator;
    timeInfo.timeSigDenominator = denominator;
    timeInfo.tempo = tempo;
    if (playing)
        timeInfo.flags |= kVstTransportPlaying;
    else
        timeInfo.flags &= ~kVstTransportPlaying;
    // 960000 ticks per quarter note.
    timeInfo.ppqPos = location > 0 ? static_cast<double>(ticks) * (1.0 / 960000.0) : 0.0;
    return &timeInfo;
}

int QLRTASWrapperProcess::processEvents(VstEvents*)
{
    // No MIDI output node exists in this build: what the plug-in object sends is dropped.
    return 0;
}
