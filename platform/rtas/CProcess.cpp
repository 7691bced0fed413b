/*
 * Stores each control's value beside the control object and carries changes between host and
 * plug-in. A change by the plug-in goes through SetControlValue, which tells the group's listener
 * and then calls the virtual UpdateControlValue; a change by the host reaches UpdateControlValue
 * directly. The listener is found through the group, so AttachToKit has to run before edits can be
 * reported. Texts from a control pass through a local buffer before they are cut to the host's
 * size.
 */
#include "platform/rtas/CProcess.h"

#include <cstdint>
#include <cstring>

#include "platform/rtas/CProcessGroup.h"
#include "platform/rtas/CProcessType.h"

namespace {

// Copies a zero-terminated text of at most `limit` characters into a host buffer.
void copyOut(const char* from, int limit, char* text, int textSize)
{
    size_t n = strnlen(from, static_cast<size_t>(limit));
    // textSize must be at least 1, which both callers check, or textSize - 1 would turn into a
    // huge size. With limit 31 and textSize 8, "Feedback" is copied as "Feedbac" and a zero.
    if (n > static_cast<size_t>(textSize - 1)) n = static_cast<size_t>(textSize - 1);
    std::memcpy(text, from, n);
    text[n] = 0;
}

// Longest text a control is asked for: the kit's own scratch buffers hold this plus a zero.
constexpr int kMaxControlText = 255;

}  // namespace

CProcess::~CProcess() = default;

long CProcess::ClampControlValue(long value)
{
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return value;
}

long CProcess::AddControl(CPluginControl* control)
{
    if (!control) return 0;
    // Each slot has its own allocation because an atomic can be neither copied nor moved, which a
    // vector of plain slots would need when it grows.
    auto slot = std::make_unique<ControlSlot>();
    slot->value.store(ClampControlValue(control->GetDefaultValue()));
    slot->control.reset(control);
    mControls.push_back(std::move(slot));
    return GetNumControls();
}

CPluginControl* CProcess::GetControl(long control) const
{
    return IsValidControl(control) ? mControls[static_cast<size_t>(control - 1)]->control.get()
                                   : nullptr;
}

ComponentResult CProcess::GetControlValue(long control, long* value) const
{
    if (!value || !IsValidControl(control)) return kRTASErrParam;
    *value = mControls[static_cast<size_t>(control - 1)]->value.load();
    return kRTASNoError;
}

ComponentResult CProcess::SetControlValue(long control, long value)
{
    if (!IsValidControl(control)) return kRTASErrParam;
    // Clamped before the listener sees it, so host and process get the same number; where long has
    // 64 bits, 3000000000 becomes 2147483647 for both.
    value = ClampControlValue(value);
    if (mGroup)
        if (RTASHostListener* listener = mGroup->GetHostListener())
            listener->ControlAutomated(this, control, value);
    // Runs even without a group or listener, and through the virtual call, so an override sees the
    // plug-in's own edits too.
    return UpdateControlValue(control, value);
}

ComponentResult CProcess::TouchControl(long control)
{
    if (!IsValidControl(control)) return kRTASErrParam;
    if (mGroup)
        if (RTASHostListener* listener = mGroup->GetHostListener())
            listener->ControlTouched(this, control);
    return kRTASNoError;
}

ComponentResult CProcess::ReleaseControl(long control)
{
    if (!IsValidControl(control)) return kRTASErrParam;
    if (mGroup)
        if (RTASHostListener* listener = mGroup->GetHostListener())
            listener->ControlReleased(this, control);
    return kRTASNoError;
}

ComponentResult CProcess::UpdateControlValue(long control, long value)
{
    if (!IsValidControl(control)) return kRTASErrParam;
    mControls[static_cast<size_t>(control - 1)]->value.store(ClampControlValue(value));
    return kRTASNoError;
}

void CProcess::AttachToKit(CProcessGroup* group, CProcessType* type)
{
    mGroup = group;
    mProcessType = type;
}

OSType CProcess::HostGetTypeID()
{
    return mProcessType ? mProcessType->GetTypeID() : 0;
}

ComponentResult CProcess::HostGetControlInfo(long control, RTASControlInfo* info)
{
    CPluginControl* c = GetControl(control);
    if (!c || !info) return kRTASErrParam;
    info->id = c->GetID();
    info->defaultValue = c->GetDefaultValue();
    info->numSteps = c->GetNumSteps();
    info->priority = c->GetPriority();
    info->orientation = c->GetOrientation();
    info->controlType = c->GetControlType();
    info->automatable = c->IsAutomatable();
    return kRTASNoError;
}

ComponentResult CProcess::HostGetControlName(long control, int length, char* text, int textSize)
{
    CPluginControl* c = GetControl(control);
    if (!c || !text || textSize < 1 || length < 0) return kRTASErrParam;
    if (length > kMaxControlText) length = kMaxControlText;
    char scratch[kMaxControlText + 1] = {};
    c->GetNameOfLength(scratch, length, 0);
    // Ends the text at length whatever the control wrote there; length is at most 255 by now, the
    // last index of scratch.
    scratch[length] = 0;
    copyOut(scratch, length, text, textSize);
    return kRTASNoError;
}

ComponentResult CProcess::HostGetControlValueString(long control, long value, int maxLength,
                                                    char* text, int textSize)
{
    CPluginControl* c = GetControl(control);
    if (!c || !text || textSize < 1 || maxLength < 0) return kRTASErrParam;
    if (maxLength > kMaxControlText) maxLength = kMaxControlText;
    char scratch[kMaxControlText + 1] = {};
    // The text is for the value passed in; the stored value is neither read nor changed here.
    c->GetValueString(scratch, maxLength, ClampControlValue(value));
    scratch[maxLength] = 0;
    copyOut(scratch, maxLength, text, textSize);
    return kRTASNoError;
}

ComponentResult CProcess::HostConvertControlString(long control, const char* text, long* value)
{
    CPluginControl* c = GetControl(control);
    if (!c || !text || !value) return kRTASErrParam;
    *value = ClampControlValue(c->ConvertStringToValue(text));
    return kRTASNoError;
}

ComponentResult CProcess::HostSetControlValue(long control, long value)
{
    if (!IsValidControl(control)) return kRTASErrParam;
    // Skips SetControlValue, so the host's own change is not reported back to it as automation.
    return UpdateControlValue(control, ClampControlValue(value));
}
