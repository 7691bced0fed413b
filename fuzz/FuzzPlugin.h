#pragma once
// The one plug-in object of a fuzz target's process, built without a host inside the
// sandbox (no preset folder exists, so no start-up preset is read), at 44.1 kHz with a
// block size of 512. freshState() is the state chunk it had then; resetPlugin() puts it
// back so that every input starts from the same object.
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace vyr2fuzz {

struct PluginHolder {
    std::unique_ptr<QLZarOvodiv> plugin;
    std::vector<uint8_t> fresh;
};

inline PluginHolder& pluginHolder()
{
    static PluginHolder h;
    if (!h.plugin) {
        sandbox();
        h.plugin.reset(new QLZarOvodiv(nullptr, false));
        AEffect* e = h.plugin->getAeffect();
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        void* data = nullptr;
        const VstInt32 n = h.plugin->getChunk(&data);
        const uint8_t* b = static_cast<const uint8_t*>(data);
        h.fresh.assign(b, b + (n > 0 ? n : 0));
    }
    return h;
}

inline QLZarOvodiv& plugin() { return *pluginHolder().plugin; }

inline const std::vector<uint8_t>& freshState() { return pluginHolder().fresh; }

inline void resetPlugin()
{
    PluginHolder& h = pluginHolder();
    std::vector<uint8_t> copy = h.fresh;
    h.plugin->setChunk(copy.data(), (VstInt32)copy.size());
    h.plugin->eventQueue.clear();
    h.plugin->learnTarget = -1;
}

}  // namespace vyr2fuzz
