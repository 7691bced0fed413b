// What the host asks about the 86 automatable parameters: values, names, display texts
// and properties; automation and edit gestures; and randomize. Every id outside 0..85
// is no parameter: texts answer "empty", values 0, and nothing is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin/engine/QLZarOvodiv.h"

namespace {

constexpr char kEmpty[] = "empty";

}  // namespace

QLParameterObject* QLZarOvodiv::hostParameter(int id) const
{
    if (id < 0 || id >= kNumParams)
        return nullptr;
    return parameterLookup[id];
}

float QLZarOvodiv::getParameter(VstInt32 index)
{
    const QLParameterObject* p = hostParameter(index);
    return p ? p->readValue(index) : 0.0f;
}

void QLZarOvodiv::getParameterName(VstInt32 index, char* text)
{
    const QLParameterObject* p = hostParameter(index);
    std::strcpy(text, p ? p->name.c_str() : kEmpty);
}

void QLZarOvodiv::getParameterLabel(VstInt32 index, char* text)
{
    // The label slot shows the name: every parameter's unit label is empty.
    getParameterName(index, text);
}

void QLZarOvodiv::getParameterDisplay(VstInt32 index, char* text)
{
    const QLParameterObject* p = hostParameter(index);
    if (!p) {
        std::strcpy(text, kEmpty);
        return;
    }
    // Callers provide at least kVstMaxParamStrLen bytes; a value far outside 0..1 (a
    // damaged state) must not write past them.
    std::snprintf(text, kVstMaxParamStrLen, "%f %s", p->readValue(index), p->label.c_str());
}

void QLZarOvodiv::getParameterDisplayByValue(VstInt32 index, float value, char* text)
{
    const QLParameterObject* p = hostParameter(index);
    if (!p) {
        std::strcpy(text, kEmpty);
        return;
    }
    std::snprintf(text, kVstMaxParamStrLen, "%f %s", value, p->label.c_str());
}

bool QLZarOvodiv::getParameterProperties(VstInt32 index, VstParameterProperties* properties)
{
    const QLParameterObject* p = hostParameter(index);
    properties->flags = 0;
    if (!p) {
        std::strcpy(properties->label, kEmpty);
        return false;
    }
    std::strncpy(properties->label, p->name.c_str(), kVstMaxLabelLen - 1);
    properties->label[kVstMaxLabelLen - 1] = 0;
    if (p->isSwitch())
        properties->flags |= kVstParameterIsSwitch;
    if (hostExtensions && p->propertyMarker)
        properties->reserved = 3;
    return true;
}

bool QLZarOvodiv::isButton(unsigned int index)
{
    const QLParameterObject* p = index < (unsigned)kNumParams ? parameterLookup[index] : nullptr;
    return p && p->isSwitch();
}

void QLZarOvodiv::setParameterAutomated(VstInt32 index, float value)
{
    if (!hostParameter(index))
        return;
    AudioEffect::setParameterAutomated(index, value);
}

bool QLZarOvodiv::beginEdit(VstInt32 index)
{
    return hostParameter(index) ? AudioEffectX::beginEdit(index) : false;
}

bool QLZarOvodiv::endEdit(VstInt32 index)
{
    return hostParameter(index) ? AudioEffectX::endEdit(index) : false;
}

void QLZarOvodiv::randomize()
{
    for (int i = 0; i < kNumParams; ++i) {
        QLParameterObject* p = parameterLookup[i];
        if (!p)
            continue;
        const int r = std::rand();
        float v = p->readValue(p->parameterId);
        v = v + ((float)r * 9.31322575e-10f - 1.0f) * p->randomAmount;
        if (v > 1.0f)
            v = 1.0f;
        if (v < 0.0f)
            v = 0.0f;
        setParameter(p->parameterId, v);
    }
}
