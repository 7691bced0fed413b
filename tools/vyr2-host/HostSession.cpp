#include "tools/vyr2-host/HostSession.h"

#include <cstdio>

namespace vyr2host {

namespace {

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool HostSession::open(const std::string& bundlePath, long sampleRate, bool mono, std::string* error)
{
    host_.setSampleRate(sampleRate);
    if (!host_.load(bundlePath, error))
        return false;
    instance_ = host_.createInstance(mono ? kMonoType : kStereoType, error);
    if (!instance_)
        return false;
    if (parameterCount() <= 0)
        return fail(error, "the plug-in shows the host no parameters");
    return true;
}

int HostSession::parameterCount() const
{
    const long n = instance_->numControls() - (kFirstParameterControl - 1);
    return n > 0 ? static_cast<int>(n) : 0;
}

std::vector<std::string> HostSession::parameterNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < parameterCount(); ++i)
        names.push_back(instance_->controlName(kFirstParameterControl + i));
    return names;
}

bool HostSession::setParameter(int index, float value, std::string* error)
{
    // The control's own text entry reads a parameter value of 0..1, so the plug-in makes
    // the control value exactly as it does for a value typed by the user.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    const long control = kFirstParameterControl + index;
    long controlValue = 0;
    if (!instance_->convertText(control, text, &controlValue) || !instance_->setControl(control, controlValue))
        return fail(error, "the plug-in refused a value for parameter '" + instance_->controlName(control) + "'");
    return true;
}

float HostSession::toParameterValue(long controlValue)
{
    // The mapping of the plug-in's controls: the 32-bit range onto 0..1 through a float.
    const float x = static_cast<float>(controlValue);
    return static_cast<float>((static_cast<double>(x) + 2147483648.0) * (1.0 / 4294967295.0));
}

float HostSession::parameterValue(int index) const
{
    long value = 0;
    instance_->controlValue(kFirstParameterControl + index, &value);
    return toParameterValue(value);
}

std::string HostSession::parameterText(int index) const
{
    long value = 0;
    instance_->controlValue(kFirstParameterControl + index, &value);
    return instance_->valueString(kFirstParameterControl + index, value);
}

PluginStateFile::RecordIds HostSession::recordIds() const
{
    PluginStateFile::RecordIds ids;
    ids.chunkID = kProjectChunk;
    ids.manufacturerID = host_.groupInfo().manufacturerID;
    for (const RTASEffectTypeInfo& type : host_.effectTypes())
        if (type.typeID == instance_->typeID())
            ids.plugInID = type.plugInID;
    return ids;
}

bool HostSession::saveState(std::vector<uint8_t>* record, std::string* error) const
{
    return instance_->saveChunk(kProjectChunk, record, error);
}

bool HostSession::restoreState(const std::vector<uint8_t>& record, std::string* error)
{
    return instance_->restoreChunk(kProjectChunk, record, error);
}

bool HostSession::currentState(PluginStateSummary* summary, std::string* error) const
{
    std::vector<uint8_t> record;
    if (!saveState(&record, error))
        return false;
    std::string why;
    if (!PluginStateFile::check(PluginStateFile::recordState(record), summary, &why))
        return fail(error, "the plug-in's own state cannot be read: " + why);
    return true;
}

bool HostSession::settleProgramChange(std::string* error)
{
    // Channel pointers the empty block may not use, but must be given.
    float unused[2][1] = {};
    float* inputs[2] = {unused[0], unused[1]};
    float* outputs[2] = {unused[0], unused[1]};
    if (!instance_->render(inputs, outputs, 0))
        return fail(error, "the plug-in refused to render a block");
    std::vector<uint8_t> record;
    return saveState(&record, error);
}

bool HostSession::loadPreset(const std::string& path, std::string* error)
{
    // The kit offers the host no preset call; a preset file is the plug-in's state chunk
    // itself, so it reaches the plug-in as a project chunk, prepared to load as a preset.
    std::vector<uint8_t> model;
    PluginStateSummary current;
    std::vector<uint8_t> state;
    if (!saveState(&model, error) || !currentState(&current, error) ||
        !PluginStateFile::readPreset(path, current, state, error))
        return false;
    return restoreState(PluginStateFile::makeRecord(model, state), error);
}

}  // namespace vyr2host
