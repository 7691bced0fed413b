/*
 * Checks a host block against the type's channel counts, copies its channel pointers into member
 * arrays and passes those to RenderAudio.
 */
#include "platform/rtas/CEffectProcessRTAS.h"

ComponentResult CEffectProcessRTAS::HostRenderAudio(float** inputs, int numInputs,
                                                    float** outputs, int numOutputs, long frames)
{
    int ins = HostGetNumInputs();
    int outs = HostGetNumOutputs();
    if (frames < 0 || numInputs < ins || numOutputs < outs) return kRTASErrParam;
    if ((ins > 0 && !inputs) || (outs > 0 && !outputs)) return kRTASErrParam;
    // With one input channel, mInputs[0] is the host's pointer and entries 1 to 7 are null. A
    // missing pointer returns before anything is rendered.
    for (int c = 0; c < kRTASMaxChannels; ++c) {
        mInputs[c] = c < ins ? inputs[c] : nullptr;
        mOutputs[c] = c < outs ? outputs[c] : nullptr;
        if ((c < ins && !mInputs[c]) || (c < outs && !mOutputs[c])) return kRTASErrParam;
    }
    RenderAudio(mInputs, mOutputs, frames);
    return kRTASNoError;
}
