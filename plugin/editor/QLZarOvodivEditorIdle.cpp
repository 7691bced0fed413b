// The idle pass: the plug-in object's state turned into the floats the displays and images
// read, then one tick of the frame. It only writes floats: no allocation, no file or
// string operation, no drawing of its own.
#include <algorithm>
#include <cmath>

#include "QLLib/foundation/QLSharedValue.h"
#include "QLLib/gui/QLFrame.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// Values the audio thread writes are read as single relaxed loads.
inline float shared(const float& value) { return qlLoadShared(value); }

inline double shared(const double& value) { return qlLoadShared(value); }

// A value the audio thread reads, stored as one relaxed store.
inline void publish(float& target, float value) { qlStoreShared(target, value); }

// A modulation offset for the bars: -1..1 (a NaN shows no bar).
inline float unitOffset(float m)
{
    return m > 1.0f ? 1.0f : (m < -1.0f ? -1.0f : (m == m ? m : 0.0f));
}

// A bar's extent: m x n, kept between the limits that hold it on its track.
inline float barExtent(float m, float n, float low, float high)
{
    const float e = m * n;
    return e > high ? high : (low >= e ? low : e);
}

// A bar whose start the pass computes from the setting's value: start, extent, row.
void pageBar(float value, float m, float n, bool vertical, float& start, float& extent, float& row)
{
    start = value * n;
    extent = barExtent(m, n, -start, n - start);
    row = m >= 0.0f ? (vertical ? 65.0f : 66.0f) : (vertical ? 0.0f : 64.0f);
}

// The LFO wave picture's scroll speed per display row 0..4 and above.
const float kSpeedFactors[5] = {0.25f, 1.0f / 3.0f, 0.5f, 0.75f, 1.0f};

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

// The four modulation-range bars (EF attack, release and frequency range, sequencer
// speed): the current offset the modulation gives, shown clamped to the range the
// setting's handler left. Only the UI thread writes these, at every idle pass and after
// every control change, so a setting moved on the audio thread shows at the next pass.
void QLZarOvodivEditor::showModulationRanges()
{
    QLZarOvodiv& z = *zarPlugin;
    QLZarEditorValues& ev = z.editorValues;
    struct RangeBar {
        float m, n, low, high;
        float &unclamped, &extent, &row;
    };
    const RangeBar rangeBars[3] = {
        {unitOffset(shared(z.efAttackMod)), 76.0f, shared(z.efAttackModMin), shared(z.efAttackModMax),
         z.efAttackModOffset, z.efAttackModShown, ev.efAttackBarRow},
        {unitOffset(shared(z.efReleaseMod)), 76.0f, shared(z.efReleaseModMin), shared(z.efReleaseModMax),
         z.efReleaseModOffset, z.efReleaseModShown, ev.efReleaseBarRow},
        {unitOffset(shared(z.efFreqMod)), 80.0f, shared(z.efFreqRangeModMin), shared(z.efFreqRangeModMax),
         z.efFreqRangeModOffset, z.efFreqRangeModShown, ev.efFreqBarRow},
    };
    for (const RangeBar& b : rangeBars) {
        b.unclamped = b.m * b.n;
        b.extent = barExtent(b.m, b.n, b.low, b.high);
        b.row = b.m >= 0.0f ? 66.0f : 64.0f;
    }
    // 202, the sequencer speed (130 pixels from the fader's position).
    z.seqTempoModOffset = 130.0f * ev.seqTempoModClamped;
    z.seqTempoModShown =
        barExtent(ev.seqTempoModClamped, 130.0f, shared(z.seqTempoModMin), shared(z.seqTempoModMax));
    ev.seqTempoBarRow = ev.seqTempoModClamped >= 0.0f ? 66.0f : 64.0f;
    // The wobble ring: from the knob's rate label to the modulated value, or from below the
    // label up to it for a negative reach.
    z.wobbleModShown = z.wobbleModDepthShown < 0.0f ? z.wobbleKnobShown : z.wobbleModSlot / 11.0f;
    z.wobbleBaseShown = z.wobbleModDepthShown > 0.0f ? z.wobbleKnobShown
                                                     : z.wobbleKnobShown - std::fabs(z.wobbleModDepthShown);
}

void QLZarOvodivEditor::idle()
{
    const WorkerHold hold(zarPlugin);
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
        ev.seqRandomLamp = shared(z.seqRandomLevel) >= 0.5f ? 16.0f : 0.0f;
        // The sequencer speed's modulation, limited to -1..1 for its bar.
        ev.seqTempoModClamped = unitOffset(shared(z.seqRateModulation));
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
        // The modulation the other sources apply to the EF and LFO settings, clamped for
        // the bars; the LFO trigger meter.
        const float efGainMod = unitOffset(shared(z.efGainMod));
        const float lfoRateMod = unitOffset(shared(z.lfoRateModulation));
        const float lfoWaveMod = unitOffset(shared(z.lfoWaveModulation));
        const float lfoTrigMod = unitOffset(shared(z.lfoTrigModulation));
        ev.triggerMeter = std::min(1.0f, shared(z.triggerLevelShown));

        // Vowel pointers.
        vowel(z.vowelModeShown, shared(z.vowelAGlide), shared(z.vowelAPos), z.vowelAShowGlided, z.vowelADisplayLive,
              z.vowelADisplay);
        vowel(z.vowelModeShown, shared(z.vowelBGlide), shared(z.vowelBPos), z.vowelBShowGlided, z.vowelBDisplayLive,
              z.vowelBDisplay);

        // Left level meter.
        const float m = shared(z.inputMeterShown) * ev.meterScale;
        ev.meterFrame = m > 38.0f ? ev.meterTopFrame : m;

        // The LFO wave picture: the tile of the wave step and display row, scrolled by the
        // display phase, which the audio callback advances by the increment stored here.
        const float row = shared(z.lfoRatePosition);
        const float speed = std::trunc(std::min(4.0f, row));
        if (speed >= 0.0f && speed <= 4.0f)
            publish(z.lfoDisplayRateFactor, kSpeedFactors[int(speed)]);
        const float factor = z.lfoDisplayRateFactor;
        const float lfoMode = shared(z.lfoSyncMode);
        float phase;
        if (lfoMode == 0.0f) {
            const double t = shared(z.barPosition) * 0.5 * double(factor);
            phase = float(t - std::trunc(t));
        } else {
            phase = shared(z.lfoDisplayPhase);
        }
        ev.lfoPictureX = 512.0f * phase;
        ev.lfoPictureY = 640.0f * std::trunc(12.0f * shared(z.lfoWaveLevel)) + 32.0f * std::trunc(row);
        publish(z.lfoDisplayIncrement, lfoMode == 2.0f ? float(double(factor) * shared(z.lfoFreeIncrement))
                                                       : factor * shared(z.halfBarsPerTick));
        // The envelope follower's frequency-range picture.
        ev.efPictureX = 76.0f * (1.0f - shared(z.efFreqPos)) + 3.0f;
        ev.efPictureY = 26.0f * shared(z.efBandOn);

        // Modulation bars of the EF and LFO pages.
        showModulationRanges();
        pageBar(shared(z.efGain), efGainMod, 48.0f, true, ev.efGainBarStart, ev.efGainBarExtent, ev.efGainBarRow);
        pageBar(shared(z.lfoRate), lfoRateMod, 256.0f, false, ev.lfoRateBarStart, ev.lfoRateBarExtent,
                ev.lfoRateBarRow);
        pageBar(shared(z.lfoWave), lfoWaveMod, 48.0f, true, ev.lfoWaveBarStart, ev.lfoWaveBarExtent,
                ev.lfoWaveBarRow);
        pageBar(shared(z.lfoTrigSens), lfoTrigMod, 80.0f, false, ev.lfoTrigBarStart, ev.lfoTrigBarExtent,
                ev.lfoTrigBarRow);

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
        if (qlLoadShared(z.seqRefreshRequest)) {
            qlStoreShared(z.seqRefreshRequest, 0);
            qlFrame->setDirty(true);
        }
        if (refreshRequest.exchange(0, std::memory_order_relaxed))
            qlFrame->refreshAll = true;
        syncLayers();
    }
    AEffGUIEditor::idle();
}
