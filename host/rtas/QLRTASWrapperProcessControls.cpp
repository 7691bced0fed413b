// Host controls of an adapter process: the master bypass and one control per plug-in
// parameter, their names, value texts and text entry, control changes, and the value
// conversions between the host's signed 32-bit control values and parameter values 0..1.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/rtas/QLRTASWrapperProcess.h"
#include "platform/rtas/CEffectMIDIDirectDeliveryNode.h"
#include "platform/rtas/CEffectMIDITransport.h"
#include "platform/rtas/CEffectType.h"
#include "platform/rtas/CPluginControl_OnOff.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// The double nearest 1 / (2^32 - 1): one step of the control range in parameter units.
constexpr double kControlStep = 1.0 / 4294967295.0;

// floor(y) as a signed 32-bit value, saturating at the 32-bit limits.
long floorToControl(double y)
{
    const double f = std::floor(y);
    if (!(f > static_cast<double>(INT32_MIN))) return INT32_MIN;  // NaN too
    if (f >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<long>(f);
}

// ratio 0..1 of the range to a control value: floor(ratio * (2^32 - 1) - (2^31 - 0.5)),
// computed as one fused multiply-subtract.
long ratioToControl(double ratio) { return floorToControl(std::fma(ratio, 4294967295.0, -2147483647.5)); }

}  // namespace

// ---- conversions ----

float ConvertToVSTValue(long value)
{
    const float x = static_cast<float>(value);
    return static_cast<float>((static_cast<double>(x) + 2147483648.0) * kControlStep);
}

long ConvertToDigiValue(float value)
{
    if (value > 1.0f || value >= 0.0f) {
        const float c = value < 1.0f ? value : 1.0f;
        return ratioToControl(static_cast<double>(c));
    }
    return floorToControl(-2147483647.5);  // negative or not a number: the minimum
}

double LongToDoubleLinear(long value, double min, double max)
{
    return std::fma(max - min, (static_cast<double>(value) + 2147483648.0) * kControlStep, min);
}

float LongToFloatLinear(long value, float min, float max)
{
    const float t = ConvertToVSTValue(value);
    return std::fmaf(max - min, t, min);
}

long FloatToLongLinear(float value, float min, float max)
{
    const float lo = min < max ? min : max;
    const float hi = min < max ? max : min;
    const float clamped = value < lo ? lo : (value > hi ? hi : value);
    const float offset = clamped - min;
    const float range = max - min;
    // An empty range has only its one value: the minimum.
    if (range == 0.0f) return INT32_MIN;
    const float ratio = offset / range;
    return ratioToControl(static_cast<double>(ratio));
}

long DoubleToLongLinear(double value, double min, double max)
{
    const double lo = min < max ? min : max;
    const double hi = min < max ? max : min;
    const double clamped = value < lo ? lo : (value > hi ? hi : value);
    const double range = max - min;
    if (range == 0.0) return INT32_MIN;
    return ratioToControl((clamped - min) / range);
}

// ---- the parameter control ----

QLRTASWrapperProcess::QLRTASWrapperPluginControl::QLRTASWrapperPluginControl(
    QLRTASWrapperProcess* owner, int index, int switchFlag)
    : process(owner), parameterIndex(index), isSwitch(switchFlag)
{
}

long QLRTASWrapperProcess::QLRTASWrapperPluginControl::ConvertStringToValue(const char* text)
{
    QLZarFloatMode nearest;  // the text's value rounds to nearest, whatever the host's mode
    const float value = static_cast<float>(text ? std::atof(text) : 0.0);
    return ConvertToDigiValue(value);
}

void QLRTASWrapperProcess::QLRTASWrapperPluginControl::GetNameOfLength(char* text, int length,
                                                                        unsigned long)
{
    if (!text) return;
    char buffer[256] = {};
    if (process && process->client) process->client->getParameterName(parameterIndex, buffer);
    buffer[sizeof buffer - 1] = 0;
    if (length < 0) length = 0;
    const size_t n = strnlen(buffer, static_cast<size_t>(length));
    std::memcpy(text, buffer, n);
    text[n] = 0;
}

void QLRTASWrapperProcess::QLRTASWrapperPluginControl::GetValueString(char* text, int maxLength,
                                                                       long value)
{
    if (!text) return;
    if (maxLength < 0) maxLength = 0;
    QLZarFloatMode nearest;  // the same text under any mode the host left set
    const size_t room = static_cast<size_t>(maxLength) + 1;  // the text and its zero
    const float v = ConvertToVSTValue(value);
    if (isSwitch) {
        std::snprintf(text, room, "%s", v == 0.0f ? "Off" : "On");
        return;
    }
    const float percent = v * 100.0f;
    if (maxLength <= 7)
        std::snprintf(text, room, "%d", static_cast<int>(percent));
    else
        std::snprintf(text, room, "%.2f %%", static_cast<double>(percent));
}

// ---- making the controls and delivering their changes ----

ComponentResult QLRTASWrapperProcess::EffectInit()
{
    AddControl(new CPluginControl_OnOff(RTASFourCC("bypa"), "Master Bypass\nMastrByp\nMByp\nByp",
                                        false, true, nullptr, nullptr));
    DefineMasterBypassControlIndex(1);

    const int parameters = effect ? effect->numParams : 0;
    for (int i = 0; i < parameters; ++i) {
        auto* control = new QLRTASWrapperPluginControl(this, i, 0);
        VstParameterProperties properties;
        client->getParameterProperties(i, &properties);
        if (properties.flags & kVstParameterIsSwitch) control->isSwitch = 1;
        AddControl(control);
    }

    if (MIDILogIn() != kRTASNoError) return kRTASNoError;
    auto* type = dynamic_cast<CEffectType*>(GetProcessType());
    if (!type) return kRTASNoError;
    unsigned char pascalName[64] = {};
    type->GetProcessTypeName(63, pascalName);
    char name[64] = {};
    std::memcpy(name, pascalName + 1, pascalName[0] < 63 ? pascalName[0] : 63);

    midiInputNode = new CEffectMIDIDirectDeliveryNode(GetMIDIWorld(), 0, HandleDirectMidiEvent,
                                                      reinterpret_cast<unsigned long>(this), 0, name);
    midiInputNode->Initialize(1, 0);
    midiTransport = new CEffectMIDITransport(GetMIDIWorld());
    return kRTASNoError;
}

ComponentResult QLRTASWrapperProcess::UpdateControlValue(long control, long value)
{
    // The control value's conversion rounds to nearest, whatever mode the host left set.
    QLZarFloatMode nearest;
    if (control == 1) {
        bypass.store(value > 0 ? 1 : 0);
    } else if (effect && control >= 2 && control - 2 < effect->numParams) {
        // Only the plug-in's own controls reach it: a number outside them would address
        // the object's internal ids above its host parameters.
        effect->setParameter(effect, static_cast<VstInt32>(control - 2), ConvertToVSTValue(value));
    }
    return CEffectProcessMIDI::UpdateControlValue(control, value);
}
