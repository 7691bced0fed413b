#pragma once
// The kit's base of an effect process that renders on the host's processor. It turns the
// host's block into a RenderAudio call with the kit's own channel-pointer arrays: one entry
// per channel of the type's stem formats, the rest null, refilled for every block, so a
// process may change entries (a mono process pointing its second channel at its first)
// without touching the host's arrays. Real-time safe: no allocation, no lock.
#include "platform/rtas/CEffectProcess.h"

class CEffectProcessRTAS : public virtual CEffectProcess {
public:
    CEffectProcessRTAS() = default;

    // Refuses null arrays or channel pointers, too few channels and negative frame counts.
    ComponentResult HostRenderAudio(float** inputs, int numInputs, float** outputs,
                                    int numOutputs, long frames) override;

private:
    float* mInputs[kRTASMaxChannels] = {};
    float* mOutputs[kRTASMaxChannels] = {};
};
