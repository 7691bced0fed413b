#pragma once
// The kit's base of every process: its host controls and their current values, and the
// control side of the host interface. Effect processes derive from it (virtually) through
// CEffectProcess.
//
// Controls are added in EffectInit, before the host drives the process, and live until the
// process is deleted; the kit numbers them from 1 in the order added and owns them. A
// control's value is a signed 32-bit number kept here; the host and the plug-in may read and
// write it from different threads (atomic words, no lock). A control number outside
// 1..GetNumControls() is refused everywhere with kRTASErrParam and reaches nobody.
#include <atomic>
#include <memory>
#include <vector>

#include "platform/rtas/CPluginControl.h"
#include "platform/rtas/RTASHostInterface.h"

class CProcessGroup;
class CProcessType;

class CProcess : public CProcessInterface {
public:
    CProcess() = default;
    virtual ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Adds a control (the kit owns it from now on) and answers its number; a null control
    // answers 0 and adds nothing. Only while the process is being set up (EffectInit).
    long AddControl(CPluginControl* control);
    long GetNumControls() const { return static_cast<long>(mControls.size()); }
    bool IsValidControl(long control) const { return control >= 1 && control <= GetNumControls(); }
    // The control with this number, or null.
    CPluginControl* GetControl(long control) const;
    ComponentResult GetControlValue(long control, long* value) const;

    // The plug-in changes a control itself (automation): the host is told, then the value
    // comes back to the process as UpdateControlValue, whose result is answered.
    ComponentResult SetControlValue(long control, long value);
    // The plug-in begins / ends an edit gesture on a control; the host is told.
    ComponentResult TouchControl(long control);
    ComponentResult ReleaseControl(long control);

    // A control's value changed (host, automation, or the plug-in through SetControlValue).
    // The kit's part stores the value; a process that overrides it calls it.
    virtual ComponentResult UpdateControlValue(long control, long value);

    // The type this process was created from (null until the kit attaches it).
    CProcessType* GetProcessType() const { return mProcessType; }
    CProcessGroup* GetProcessGroup() const { return mGroup; }

    // Kit: ties a newly created process to its group and type.
    void AttachToKit(CProcessGroup* group, CProcessType* type);

    // CProcessInterface: controls.
    OSType HostGetTypeID() override;
    long HostGetNumControls() override { return GetNumControls(); }
    ComponentResult HostGetControlInfo(long control, RTASControlInfo* info) override;
    ComponentResult HostGetControlName(long control, int length, char* text,
                                       int textSize) override;
    ComponentResult HostGetControlValueString(long control, long value, int maxLength,
                                              char* text, int textSize) override;
    ComponentResult HostConvertControlString(long control, const char* text,
                                             long* value) override;
    ComponentResult HostGetControlValue(long control, long* value) override
    {
        return GetControlValue(control, value);
    }
    ComponentResult HostSetControlValue(long control, long value) override;

    // Clamps a value into the signed 32-bit range every control value lives in.
    static long ClampControlValue(long value);

private:
    struct ControlSlot {
        std::unique_ptr<CPluginControl> control;
        std::atomic<long> value{0};
    };
    std::vector<std::unique_ptr<ControlSlot>> mControls;
    CProcessType* mProcessType = nullptr;
    CProcessGroup* mGroup = nullptr;
};
