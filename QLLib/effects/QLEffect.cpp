/*
 * Keeps an effect's parameters, its wet and dry gains and its entries in the shared registries,
 * and gives the optional hooks neutral answers. A value arrives through setParameter(), passes the
 * index check in storeValue() and stays in the values array. From there setSyncMode() and
 * resetParameter() send it through the virtual setParameter() again, so that a subclass derives
 * its quantities anew. The registries belong to others and are reached through pointers that may
 * be null.
 */
#include "QLLib/effects/QLEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "QLLib/effects/QLEffectGuard.h"
#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLEffect::QLEffect(int idIn, int numParamsIn, QLSystemInfo& info, QLPowerSyncList* lists)
    : id(idIn), numParams(numParamsIn), systemInfo(&info), memoryManager(nullptr), powerSyncList(lists)
{
    setEffectName("QLEffect unspecified");
    if (numParams > 0) {
        defaults = new float[numParams];
        values = new float[numParams];
        paramNames = new char*[numParams]();
        for (int i = 0; i < numParams; ++i) {
            paramNames[i] = new char[32];
            std::strcpy(paramNames[i], "no name set");
            // Default and current value start apart, 0.5 against 0, until a subclass constructor
            // or setParameter() writes the value. setParameter() is not called here, because a
            // virtual call from a base constructor cannot reach the subclass.
            defaults[i] = 0.5f;
            values[i] = 0.0f;
        }
    }
    memoryManager = info.memoryManager;
}

QLEffect::~QLEffect()
{
    if (numParams > 0) {
        for (int i = 0; i < numParams; ++i)
            delete[] paramNames[i];
        delete[] paramNames;
        delete[] defaults;
        delete[] values;
    }
}

void QLEffect::process(float*, float*) {}
void QLEffect::blockprocess(float*, float*, int) {}
// An effect without a wet path of its own leaves the block as it is, but for a sample that
// is no number, which it hands back as silence as every effect's dry path does.
void QLEffect::blockprocessWet(float* left, float* right, int frames) { qlEffectTakeInput(left, right, frames); }

void QLEffect::setParameter(unsigned int index, float value)
{
    storeValue(index, value);
}

void QLEffect::setAttribute(int, int) {}
int QLEffect::getAttribute(int) const { return 0; }
void QLEffect::getAttributeOptions(int, std::vector<std::string>&) {}
bool QLEffect::hasAttribute(int) const { return false; }
void QLEffect::setEffectAttribute(int) {}
int QLEffect::getEffectAttribute() const { return 0; }
bool QLEffect::hasEffectAttribute() const { return false; }

void QLEffect::getParameterName(unsigned int index, char* text)
{
    // The buffer needs room for 32 bytes, since a stored name may have 31 characters and its
    // terminator.
    if (index < (unsigned int)numParams)
        std::strcpy(text, paramNames[index]);
    else
        std::strcpy(text, "unused");
}

void QLEffect::reset() {}
void QLEffect::clock() {}
void QLEffect::update(bool) {}
bool QLEffect::prepare() { return true; }
void QLEffect::unprepare() {}
bool QLEffect::needsClock() const { return false; }
void QLEffect::setNote(unsigned int, unsigned int) {}
void QLEffect::setGate(unsigned int) {}

void QLEffect::setdrywet(float f)
{
    drywet = f;
    // Outside 0..1 one side's share is negative and its square root not a number: that
    // side then takes nothing while the other follows the law. Not a number is the
    // starting mix, and a share past kQLValueReach (an infinity) acts as that reach, so
    // that both gains stay finite.
    const float share = qlClampParam(f, -kQLValueReach, kQLValueReach, 0.5f);
    // The squares of the two gains add up to 1 inside 0..1: a share of 0.25 gives wet 0.5 and dry
    // about 0.866. A share of 1.5 gives wet about 1.225 and dry 0.
    wetGain = share > 0.0f ? sqrtf(share) : 0.0f;
    dryGain = share < 1.0f ? sqrtf(1.0f - share) : 0.0f;
}

float QLEffect::getDefaultValue(int index) const
{
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so one comparison
    // rejects both ends.
    if ((unsigned int)index < (unsigned int)numParams)
        return defaults[index];
    return 0.0f;
}

// The chunk is left alone in both directions, so read() reports success having consumed nothing.
bool QLEffect::read(QLChunk&, bool) { return true; }
void QLEffect::write(QLChunk&) {}

void QLEffect::setMemReset(QLMemoryManager* manager)
{
    memoryManager = manager;
}

void QLEffect::getParameterValueString(unsigned int, float value, char* text)
{
    std::snprintf(text, kQLEffectTextSize, "%f", (double)value);
}

bool QLEffect::getBipolarDisplay(unsigned int) { return false; }

void QLEffect::setSyncMode(QLSyncFilter mode)
{
    // Stored before the parameters are re-applied, so that a setParameter() that reads the mode
    // sees the new one.
    syncMode = mode;
    resetParameter();
}

void QLEffect::fillParamMenu(unsigned int, std::vector<std::string>&) const {}
float QLEffect::getNumSteps(unsigned int) const { return 0.0f; }

void QLEffect::getParameterValueString(unsigned int index, char* text)
{
    // An index out of range leaves the text untouched; a valid one goes to the virtual overload,
    // and so to the subclass's format.
    if (index < (unsigned int)numParams)
        getParameterValueString(index, values[index], text);
}

void QLEffect::resetParameter()
{
    for (int i = 0; i < numParams; ++i)
        setParameter((unsigned int)i, values[i]);
}

bool QLEffect::storeValue(unsigned int index, float value)
{
    if (index >= (unsigned int)numParams)
        return false;
    // Kept as given, without limiting; a law that needs a range applies it to its own copy, as the
    // flanger's does.
    values[index] = value;
    return true;
}

void QLEffect::setParamName(unsigned int index, const char* name)
{
    if (index >= (unsigned int)numParams)
        return;
    std::strncpy(paramNames[index], name, 31);
    // strncpy writes no terminator when the name has 31 characters or more.
    paramNames[index][31] = 0;
}

void QLEffect::setEffectName(const char* name)
{
    std::strncpy(effectName, name, 31);
    effectName[31] = 0;
}

void QLEffect::registerBlock(void* block, int bytes)
{
    // Appending may allocate, so this belongs in construction or update(), not in processing.
    if (memoryManager && block)
        memoryManager->entries.push_back(QLMemoryManager::QLMemoryEntry{block, bytes});
}

void QLEffect::unregisterBlock(void* block)
{
    if (memoryManager && block && !memoryManager->entries.empty())
        memoryManager->removeResetMemory(block);
}

void QLEffect::addTempoListener(QLBPMChangeInterface* listener)
{
    if (systemInfo->tempoListeners)
        systemInfo->tempoListeners->listeners.push_back(listener);
}

void QLEffect::removeTempoListener(QLBPMChangeInterface* listener)
{
    QLBPMChangeManager* registry = systemInfo->tempoListeners;
    if (!registry || registry->listeners.empty())
        return;
    auto it = std::find(registry->listeners.begin(), registry->listeners.end(), listener);
    // Removes one entry only: a listener added twice stays registered once. The check matters
    // because erasing end() is undefined.
    if (it != registry->listeners.end())
        registry->listeners.erase(it);
}

bool QLEffect::tempoUsable() const
{
    const float spb = systemInfo->samplesPerBeat;
    return std::isfinite(spb) && spb > 0.0f;
}

float QLEffect::lengthSamplesPerBeat() const
{
    const float spb = systemInfo->samplesPerBeat;
    // At 48000 Hz the limit is 48000 * 3 = 144000 samples: 120 bpm (24000) passes, 10 bpm (288000)
    // is cut to it.
    const float longest = (float)((double)systemInfo->sampleRate * (60.0 / kLowestTempo));
    return spb > longest ? longest : spb;
}
