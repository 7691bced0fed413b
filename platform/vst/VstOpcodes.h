#pragma once
// Every opcode spoken between an effect and its host, numbered once for both sides:
// host-callback opcodes (the effect asks its host) and dispatcher opcodes (the host asks
// the effect). Unscoped so that they compare and pass as plain 32-bit integers.

// Host callback: audioMasterCallback(effect, opcode, index, value, ptr, opt).
enum AudioMasterOpcodes {
    audioMasterAutomate = 0,            // index parameter, opt new value
    audioMasterVersion = 1,             // result: host's interface version
    audioMasterWantMidi = 6,            // the effect wants MIDI events
    audioMasterGetTime = 7,             // value request flags; result: VstTimeInfo* or 0
    audioMasterProcessEvents = 8,       // ptr VstEvents* sent by the effect
    audioMasterSizeWindow = 15,         // index width, value height
    audioMasterGetSampleRate = 16,      // result: host sample rate
    audioMasterGetVendorString = 32,    // ptr buffer of kVstMaxVendorStrLen bytes
    audioMasterGetProductString = 33,   // ptr buffer of kVstMaxProductStrLen bytes
    audioMasterCanDo = 37,              // ptr capability text; result 1 yes, 0 don't know
    audioMasterUpdateDisplay = 42,      // the effect's names or programs changed
    audioMasterBeginEdit = 43,          // index parameter: a user gesture starts
    audioMasterEndEdit = 44,            // index parameter: the gesture ends

    // The maker's own request: read the parameter names again.
    audioMasterUpdateParameterNames = 1234567
};

// Effect dispatcher: dispatcher(effect, opcode, index, value, ptr, opt).
enum AEffectOpcodes {
    effOpen = 0,
    effClose = 1,                    // the effect's close(); the owner deletes the object
    effSetProgram = 2,               // value program
    effGetProgram = 3,
    effSetProgramName = 4,           // ptr text
    effGetProgramName = 5,           // ptr buffer of kVstMaxProgNameLen bytes
    effGetParamLabel = 6,            // index, ptr buffer of kVstMaxParamStrLen bytes
    effGetParamDisplay = 7,          // index, ptr buffer of kVstMaxParamStrLen bytes
    effGetParamName = 8,             // index, ptr buffer of kVstMaxParamStrLen bytes
    effSetSampleRate = 10,           // opt rate
    effSetBlockSize = 11,            // value frames
    effMainsChanged = 12,            // value 0 suspend, else resume
    effEditGetRect = 13,             // ptr ERect**
    effEditOpen = 14,                // ptr system window
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,                // index 0 bank / 1 program, ptr void**; result size
    effSetChunk = 24,                // index 0 bank / 1 program, value size, ptr data
    effProcessEvents = 25,           // ptr VstEvents*
    effGetProgramNameIndexed = 29,   // index program, value category, ptr buffer (24 bytes)
    effGetInputProperties = 33,      // index pin, ptr VstPinProperties*
    effGetOutputProperties = 34,     // index pin, ptr VstPinProperties*
    effGetPlugCategory = 35,
    effGetEffectName = 45,           // ptr buffer of kVstMaxEffectNameLen bytes
    effGetVendorString = 47,         // ptr buffer of kVstMaxVendorStrLen bytes
    effGetProductString = 48,        // ptr buffer of kVstMaxProductStrLen bytes
    effGetVendorVersion = 49,
    effCanDo = 51,                   // ptr capability text; result 1, 0 or -1
    effGetTailSize = 52,
    effIdle = 53,
    effGetParameterProperties = 56,  // index, ptr VstParameterProperties*
    effGetVstVersion = 58,
    effEditKeyDown = 59,             // index character, value virtual key, opt modifiers
    effEditKeyUp = 60,               // as effEditKeyDown
    effSetEditKnobMode = 61,         // value mode
    effGetNumMidiInputChannels = 78
};
