#pragma once
// Values the editor's idle pass computes from the plug-in object's state and its displays
// and images read through pointers: the level meter's frame the panel's drive labels and
// filter curve, lamps and picture tiles. They live in the plug-in object so that a reopened window shows them
// at once; only the editor's idle writes them (UI thread).

struct QLZarEditorValues {
    static constexpr int kDriveTypes = 7;

    float meterScale = 37.0256f;   // meter level to strip frame
    float meterTopFrame = 39.0f;   // the frame shown above frame 38
    float meterFrame = 0.0f;
    float driveLabelWidths[kDriveTypes] = {};  // 68 for the current drive type, else 0
    float driveLabelOffset = 0.0f;             // strip offset shared by the seven labels
    float curveShift = 0.0f;                   // filter curve: horizontal source offset
    float curveRow = 0.0f;                     // filter curve row of the current type
    float curveRowOffset = 0.0f;               // its vertical source offset
    float seqRandomLamp = 0.0f;                // 16 while the sequencer's random value is high
    float wblRandomLamp = 0.0f;                // 16 while the wobble's random value is high
    float playMarkerOffset = 0.0f;             // play position x 16
    float efPictureX = 0.0f, efPictureY = 0.0f;    // frequency-range picture tile
    float lfoPictureX = 0.0f, lfoPictureY = 0.0f;  // LFO wave picture tile
    float wobbleGraphWidth = 64.0f;            // the wobble graph's width (placed with none)
    float triggerMeter = 0.0f;                 // the LFO trigger level, at most 1
    float nextStepRows[16] = {};               // step curves: the next step's height, per step
    float stepSourceRows[16] = {};             // and the curve's row in the curve pictures
    float stepCount = 16.0f;                   // objects of the two step-curve views
    float stepZeros[16] = {};                  // their rise above the bottom and source column

    // The modulation bars: one object each, a stretch of "MOD.bmp" from column 65 and the
    // bar's source row. The attack, release, frequency-range and speed bars take their start
    // and extent from the plug-in object's range groups; the others keep theirs here.
    float barOne = 1.0f;      // object count and thickness
    float barZero = 0.0f;     // position across the bar
    float barColumn = 65.0f;  // source column
    float efAttackBarRow = 66.0f, efReleaseBarRow = 66.0f, efFreqBarRow = 66.0f;
    float efGainBarStart = 0.0f, efGainBarExtent = 0.0f, efGainBarRow = 65.0f;
    float lfoRateBarStart = 0.0f, lfoRateBarExtent = 0.0f, lfoRateBarRow = 66.0f;
    float lfoWaveBarStart = 0.0f, lfoWaveBarExtent = 0.0f, lfoWaveBarRow = 65.0f;
    float lfoTrigBarStart = 0.0f, lfoTrigBarExtent = 0.0f, lfoTrigBarRow = 66.0f;
    float seqTempoModClamped = 0.0f;  // the speed's modulation offset, limited to -1..1
    float seqTempoBarRow = 66.0f;
};
