#pragma once
// A host control of a process: what the host shows and automates. The kit keeps the
// control's current value (a signed 32-bit number) in the process; the control itself
// answers its id, its names, its value texts and the conversions. A process adds its
// controls in EffectInit; the kit numbers them from 1 in that order and owns them.
//
// Text buffers: GetNameOfLength writes at most `length` characters and a zero into a buffer
// of length + 1 bytes; GetValueString at most maxLength characters and a zero into a buffer
// of maxLength + 1 bytes.
#include "platform/rtas/RTASTypes.h"

class CPluginControl {
public:
    CPluginControl() = default;
    virtual ~CPluginControl() = default;
    CPluginControl(const CPluginControl&) = delete;
    CPluginControl& operator=(const CPluginControl&) = delete;

    virtual long GetID() = 0;
    virtual long GetDefaultValue() = 0;
    virtual void SetDefaultValue(long value) = 0;
    // 2 for an on/off control, -1 for a continuous one.
    virtual long GetNumSteps() = 0;
    virtual long ConvertStringToValue(const char* text) = 0;
    virtual bool IsKeyValid(long key) = 0;
    virtual void GetNameOfLength(char* text, int length, unsigned long controlNameTag) = 0;
    virtual long GetPriority() = 0;
    virtual long GetOrientation() = 0;
    virtual long GetControlType() = 0;
    virtual void GetValueString(char* text, int maxLength, long value) = 0;
    virtual bool IsAutomatable() = 0;
};
