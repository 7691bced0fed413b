// Parameter wiring and the engine's initial state: binds every parameter object to its
// value float or owner, fills the lists and the host lookup, gives the values their
// initial state, prepares the step table and the step buttons, allocates the comb
// filter's delay lines and records the preset layer. Runs once, from the constructor.
#include "plugin/engine/QLZarOvodiv.h"

#include <cstring>

namespace {

// The step sequencer's pattern after construction.
constexpr float kDefaultPattern[16] = {0.878504f, 0.0f, 0.561773f, 0.288572f, 0.953846f, 0.307692f,
                                       0.695687f, 0.0f, 0.902756f, 0.430769f, 0.230769f, 0.861538f,
                                       0.184285f, 0.723164f, 0.923077f, 0.450642f};

constexpr unsigned int kStepTableFlags = 0x220200u;

}  // namespace

void QLZarOvodiv::init()
{
    for (int16_t& index : parameterIndexById)
        index = -1;

    // Registration and binding, in member order.
    for (int i = 0; i < kZarParameterCount; ++i) {
        const QLZarParameterInfo& info = kZarParameterTable[i];
        QLParameterObject& p = parameterObjects[i];
        parameterIndexById[info.id] = (int16_t)i;

        switch (info.id) {
        case 19: p.owner = &sequencerArea; break;
        case 105: p.owner = &stepTable; break;
        case 109: p.owner = &stepButtons; break;
        case 481: p.owner = &mouseArea; break;
        default:
            p.value = &(static_cast<QLZarParameterValues&>(*this).*info.field);
            *p.value = info.initial;
            break;
        }
        p.count = 1;
        p.flags = info.flags;
        p.randomAmount = info.randomAmount;

        parameterLists[1].push_back(&p);
        if (p.saveId != -1)
            parameterLists[4].push_back(&p);
        if (info.inList3)
            parameterLists[3].push_back(&p);
        if (info.id < kNumParams)
            parameterLookup[info.id] = &p;

        if (info.id == 23)
            p.propertyMarker = 1;
        if (info.id == 24) {
            p.auxValue = 1.0f;
            p.layer = 0;
            parameterLists[2].push_back(&p);
        }
        if (info.id == 411 || info.id == 414) {
            p.regEntry = info.id == 411 ? 0 : 1;
            regEntryParameters.push_back(&p);
        }
    }

    // The two mouse-area records point at their six floats; the third is the value.
    float* sequencerFloats[6] = {&seqDirectionFloat0, &seqDirectionFloat1, &seqDirectionAreaValue,
                                 &seqDirectionFloat3, &seqDirectionFloat4, &seqDirectionFloat5};
    float* mouseFloats[6] = {&mouseAreaFloat0, &mouseAreaFloat1, &mouseAreaValue,
                             &mouseAreaFloat3, &mouseAreaFloat4, &mouseAreaFloat5};
    for (int i = 0; i < QLMouseAreaChunk::kSlots; ++i) {
        sequencerArea.values[i] = sequencerFloats[i];
        *sequencerFloats[i] = 0.0f;
        mouseArea.values[i] = mouseFloats[i];
        *mouseFloats[i] = 0.0f;
    }

    // Wobble slots: shapes by the twelve wave indices (the last twice), speeds from the
    // rate table (0.5 .. 48 cycles per bar, 48 twice).
    float* waveIndices[12] = {&wblWave1Index, &wblWave2Index, &wblWave3Index, &wblWave4Index,
                              &wblWave5Index, &wblWave6Index, &wblWave7Index, &wblWave8Index,
                              &wblWave9Index, &wblWave10Index, &wblWave11Index, &wblWave12Index};
    for (int i = 0; i < 12; ++i)
        wblShapePtrs[i] = waveIndices[i];
    wblShapePtrs[12] = waveIndices[11];
    for (int i = 0; i < 12; ++i)
        wblRatePtrs[i] = &rateTable[i == 0 ? 2 : (i == 1 ? 4 : 4 + i)];
    wblRatePtrs[12] = &rateTable[15];

    for (int i = 0; i < kSteps; ++i) {
        glideMarkPtrs[i] = &glideMarksOff[i];
        glideMarkPtrs[kSteps + i] = &glideMarksOn[i];
    }
    for (int i = 0; i < 4; ++i)
        seqDirLampPtrs[i] = &seqDirLamps[i];
    for (int i = 0; i < 22; ++i)
        filterTypeLampPtrs[i] = &filterTypeLamps[i];
    for (int i = 0; i < 7; ++i)
        driveTypeLampPtrs[i] = &driveTypeLamps[i];

    // Output taps of the oversampled filter types: 0 direct, 1 decimated. The selected
    // tap reads silence until the tap switch's handler chooses one.
    struct TapSet {
        float** taps;
        QLLaneVector* direct;
        QLLaneVector* decimated;
        float** selected;
    };
    const TapSet tapSets[12] = {
        {outTapsC1, &outDirectC1, &outDecimatedC1, &outSelect1},
        {outTapsC3, &outDirectC3, &outDecimatedC3, &outSelect3},
        {outTapsC6, &outDirectC6, &outDecimatedC6, &outSelect6},
        {outTapsC9, &outDirectC9, &outDecimatedC9, &outSelect9},
        {outTapsC12, &outDirectC12, &outDecimatedC12, &outSelect12},
        {outTapsC14, &outDirectC14, &outDecimatedC14, &outSelect14},
        {outTapsD1, &outDirectD1, &outDecimatedD1, &vowelOutSelect1},
        {outTapsD3, &outDirectD3, &outDecimatedD3, &vowelOutSelect3},
        {outTapsD6, &outDirectD6, &outDecimatedD6, &vowelOutSelect6},
        {outTapsD9, &outDirectD9, &outDecimatedD9, &vowelOutSelect9},
        {outTapsD12, &outDirectD12, &outDecimatedD12, &vowelOutSelect12},
        {outTapsD14, &outDirectD14, &outDecimatedD14, &vowelOutSelect14}};
    for (const TapSet& set : tapSets) {
        set.taps[0] = set.direct->lane;
        set.taps[1] = set.decimated->lane;
        *set.selected = silentValue.lane;
    }
    // The filter banks work on these fields and taps from now on.
    filterBank.attach(this, this, &systemInfo);

    // Vowel tables: per vowel index the two formant frequencies (index 9 repeats 8).
    float* const formant1[10] = {&formantFreqs[0], &formantFreqs[1], &formantFreqs[2], &formantFreqs[3],
                                 &formantFreqs[4], &formantFreqs[5], &formantFreqs[6], &formantFreqs[7],
                                 &formantFreqs[8], &formantFreqs[8]};
    float* const formant2[10] = {&formantFreqs2[0], &formantFreqs[3], &formantFreqs2[1], &formantFreqs2[2],
                                 &formantFreqs[1], &formantFreqs[0], &formantFreqs[2], &formantFreqs[1],
                                 &formantFreqs[0], &formantFreqs[0]};
    for (int i = 0; i < 10; ++i) {
        vowelTableA1[i] = formant1[i];
        vowelTableB1[i] = formant1[i];
        vowelTableA2[i] = formant2[i];
        vowelTableB2[i] = formant2[i];
    }

    // Step table: 0..1, the table view's display options, two rows, the default
    // pattern in row 0, row 0 current.
    stepTable.minimum = 0.0f;
    stepTable.maximum = 1.0f;
    stepTable.setting1 = 10;
    stepTable.setting2 = 1;
    stepTable.copyGroupId = -1;
    stepTable.dimensionalCopyId = 520;
    stepTable.flags.store((int)kStepTableFlags);
    for (uint32_t r = 0; r < stepTable.rowCount; ++r)
        if (stepTable.rows[r]) {
            stepTable.rows[r]->flags.store((int)kStepTableFlags);
            stepTable.rows[r]->minimum = 0.0f;
            stepTable.rows[r]->maximum = 1.0f;
            stepTable.rows[r]->setting1 = 10;
            stepTable.rows[r]->setting2 = 1;
        }
    stepTable.setSizeY(2);
    if (stepTable.rowCount > 0 && stepTable.rows[0] && stepTable.rows[0]->values && stepTable.rows[0]->count >= 16)
        for (int i = 0; i < 16; ++i)
            stepTable.rows[0]->values[i] = kDefaultPattern[i];
    stepTable.setPosY(0);

    // Step buttons: all off; the plug-in's randomize of its data models covers them.
    stepButtons.defaultize();
    stepButtons.initLayer = 1;
    stepButtons.copyGroupId = 0;
    stepButtons.dimensionalCopyId = 401;
    stepButtons.maximum = 1.0f;
    stepButtons.randomZeroChance = 0.25f;
    // The engine reads exactly 16 steps of one layer: a stored line of another shape is not applied.
    stepButtons.fixedDimensions = 1;

    // Delay lines of the comb filter: 22050 zeroed floats each, registered.
    combLengthA = kInitialCombLength;
    for (QLRegisteredBuffer& line : combLinesA) {
        line.manager = &memoryManager;
        line.registered = 1;
        line.aligned = 1;
        line.release();
        line.resize(kInitialCombLength, false);
    }
    combLengthB = kInitialCombLength;
    for (QLRegisteredBuffer& line : combLinesB) {
        line.manager = &memoryManager;
        line.registered = 1;
        line.aligned = 1;
        line.release();
        line.resize(kInitialCombLength, false);
    }

    // The single preset layer.
    QLSnapLayerInfo layerInfo;
    layerInfo.keyName = "";
    layerInfo.folderName = "Presets";
    layerInfo.fileTypeName = "Preset File";
    layerInfo.layer = 0;
    layerInfo.namedKeys = 0;
    layerInfo.keepExisting = 0;
    layerInfo.userSubfolder = 1;
    layerInfo.reserved = 0;
    snapLayers.push_back(layerInfo);

    std::memset(filterListValue, 0, sizeof(filterListValue));
}
