// The idle pass: the plug-in object's state turned into the floats the displays and images
// read, then one tick of the frame. It only writes floats: no allocation, no file or
// string operation, no drawing of its own.
#include <algorithm>
#include <cmath>

#include "QLLib/gui/QLFrame.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// Values the audio thread writes are read as single relaxed loads.
inline float shared(const float& value)
{
    float out;
    __atomic_load(&value, &out, __ATOMIC_RELAXED);
    return out;
}

// 0.0 for every lamp, then `lit` for lamp trunc(index) when it lies in the table.
void lightOne(float* const* lamps, int count, float index, float lit)
{
    for (int i = 0; i < count; ++i)
        if (lamps[i])
            *lamps[i] = 0.0f;
    const int k = int(std::trunc(index >= 0.0f && index < float(count) ? index : -1.0f));
    if (k >= 0 && k < count && lamps[k])
        *lamps[k] = lit;
}

// Filter curve row of each filter type.
const float kCurveRows[22] = {0, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 6, 7, 9, 8, 8, 10};

void vowel(float mode, float smoothed, float modulated, float held, float& freeValue, float& display)
{
    float s = mode == 0.0f ? smoothed : modulated;
    freeValue = s;
    if (held != 0.0f)
        s = smoothed;
    display = s;
}

}  // namespace

void QLZarOvodivEditor::idle()
{
    QLZarOvodiv& z = *zarPlugin;
    QLZarEditorValues& ev = z.editorValues;
    if (qlFrame) {
        // Sequencer direction lamps, random lamps.
        lightOne(z.seqDirLampPtrs, 4, float(z.seqDirIndex), 16.0f);
        ev.wblRandomLamp = shared(z.wblRandomLevel) >= 0.5f ? 16.0f : 0.0f;

        // Wobble ring: the modulation's reach around the knob's rate label.
        const float offset = shared(z.wblKnobEfDepth) * shared(z.efOutput) +
                             shared(z.wblKnobLfoDepth) * shared(z.lfoOutput) +
                             shared(z.wblKnobSeqDepth) * shared(z.seqOutput);
        z.wobbleModDepthShown = std::min(12.0f * offset, 11.0f) / 11.0f;
        z.wobbleModSlot = std::min(12.0f * shared(z.wblKnobModulated), 11.0f);
        z.wobbleModShown = z.wobbleModDepthShown < 0.0f ? z.wobbleKnobShown : z.wobbleModSlot / 11.0f;
        z.wobbleBaseShown = z.wobbleModDepthShown > 0.0f ? z.wobbleKnobShown
                                                         : z.wobbleKnobShown - std::fabs(z.wobbleModDepthShown);
        ev.seqRandomLamp = shared(z.seqRandomLevel) >= 0.5f ? 16.0f : 0.0f;
        ev.playMarkerOffset = shared(z.seqCurrentStep) * 16.0f;

        // Step curves: each step's height and the row of the curve to its successor.
        float q[16];
        for (int k = 0; k < 16; ++k)
            q[k] = std::trunc(63.0f * shared(z.seqStepValues[k]));
        for (int k = 0; k < 16; ++k) {
            const float next = q[(k + 1) % 16];
            ev.nextStepRows[k] = next;
            ev.stepSourceRows[k] = q[k] + 129.0f * (next - q[k] + 63.0f);
        }
        ev.triggerMeter = std::min(1.0f, shared(z.triggerLevel));
        // The envelope follower's frequency-range picture.
        ev.efPictureX = 76.0f * (1.0f - shared(z.efFreqPos)) + 3.0f;
        ev.efPictureY = 26.0f * shared(z.efBandOn);

        // Vowel pointers.
        vowel(z.vowelModeShown, shared(z.vowelAGlide), shared(z.vowelAPos), z.vowelAShowGlided, z.vowelADisplayLive,
              z.vowelADisplay);
        vowel(z.vowelModeShown, shared(z.vowelBGlide), shared(z.vowelBPos), z.vowelBShowGlided, z.vowelBDisplayLive,
              z.vowelBDisplay);

        // Left level meter.
        const float m = shared(z.inputMeterLevel) * ev.meterScale;
        ev.meterFrame = m > 38.0f ? ev.meterTopFrame : m;

        // Drive labels: only the current type's label has a width; all show the same frame.
        for (int k = 0; k < QLZarEditorValues::kDriveTypes; ++k)
            ev.driveLabelWidths[k] = z.driveTypeStep == float(k) ? 68.0f : 0.0f;
        ev.driveLabelOffset = std::trunc(z.overdrive * 128.0f) * 68.0f;

        // Filter curve: shifted by the modulated cutoff, on the current type's row.
        ev.curveShift = (1.0f - shared(z.cutoffPos)) * 52.0f;
        const float t = std::trunc(z.filterListPos);
        if (t >= 0.0f && t <= 21.0f) {
            ev.curveRow = kCurveRows[int(t)];
            ev.curveRowOffset = ev.curveRow * 36.0f;
        }

        // Menu highlights.
        lightOne(z.filterTypeLampPtrs, 22, z.filterListPos, 14.0f);
        lightOne(z.driveTypeLampPtrs, 7, z.driveTypeStep, 14.0f);

        // A repaint the audio processing asked for, and one the plug-in object's handlers
        // asked for through update().
        if (__atomic_load_n(&z.seqRefreshRequest, __ATOMIC_RELAXED)) {
            __atomic_store_n(&z.seqRefreshRequest, 0, __ATOMIC_RELAXED);
            qlFrame->setDirty(true);
        }
        if (refreshRequest.exchange(0, std::memory_order_relaxed))
            qlFrame->refreshAll = true;
        syncLayers();
    }
    AEffGUIEditor::idle();
}
