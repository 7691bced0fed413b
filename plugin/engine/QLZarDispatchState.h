#pragma once
// Engine fields that setParameter derives from parameter values: switch states,
// forwarding guards, quantised and inverse values, display fields for the
// editor, page groups with their layer sets, selector states and their fade
// counters. QLZarOvodiv derives from this struct publicly; the default member
// initialisers are the engine's state right after construction (before the
// DSP set-up re-applies every parameter).
//
// Threads: plain fields, written by setParameter on whatever thread calls it
// and read by the audio callback and the editor without locks.

#include <cstdint>
#include <initializer_list>

#include "plugin/dsp/QLZarFilterState.h"

// A set of editor layers: 128 bits in four 32-bit words, layer i being bit
// (i mod 32) of word i / 32.
struct QLZarLayerSet {
    uint32_t words[4];
};

constexpr QLZarLayerSet qlZarLayers(std::initializer_list<int> layers)
{
    QLZarLayerSet set{{0u, 0u, 0u, 0u}};
    for (int layer : layers)
        set.words[layer / 32] |= 1u << (layer % 32);
    return set;
}

struct QLZarDispatchState : QLZarFilterSelection {
    // --- host parameter switches
    float bypassOn = 0.0f;
    float lfoManTrigOn = 0.0f;
    float lfoTrigOn = 0.0f;
    float seqRandomOn = 0.0f;
    float wblRandomOn = 0.0f;
    float efSourceOn = 0.0f;

    // --- quantised and derived values of the host parameters
    float efAttackInverse = 0.0f;
    float efReleaseQuantized = 0.9989f;
    float efReleaseInverse = 0.0f;
    float efFreqRangeQuantized = 0.0f;
    float wobbleKnobQuantized = 0.0f;
    float wblPhaseQuantized = 0.48f;

    // --- forward guards of the host parameters (last value sent to the partner)
    float efAttackSent = 0.0f;
    float efReleaseSent = 0.0f;
    float efFreqRangeSent = 0.0f;
    float seqDirectionSent = 0.0f;
    float wblPhaseSent = 0.0f;
    float wblSetAllSent = 0.0f;

    // --- guards of the 61 modulation amounts (ids 25..85)
    float cutoffEfAmtSent = 0.0f;
    float cutoffLfoAmtSent = 0.0f;
    float cutoffSeqAmtSent = 0.0f;
    float cutoffWblAmtSent = 0.0f;
    float resoEfAmtSent = 0.0f;
    float resoLfoAmtSent = 0.0f;
    float resoSeqAmtSent = 0.0f;
    float resoWblAmtSent = 0.0f;
    float odEfAmtSent = 0.0f;
    float odLfoAmtSent = 0.0f;
    float odSeqAmtSent = 0.0f;
    float odWblAmtSent = 0.0f;
    float mixEfAmtSent = 0.0f;
    float mixLfoAmtSent = 0.0f;
    float mixSeqAmtSent = 0.0f;
    float mixWblAmtSent = 0.0f;
    float volumeEfAmtSent = 0.0f;
    float volumeLfoAmtSent = 0.0f;
    float volumeSeqAmtSent = 0.0f;
    float volumeWblAmtSent = 0.0f;
    float efAttLfoAmtSent = 0.0f;
    float efAttSeqAmtSent = 0.0f;
    float efAttWblAmtSent = 0.0f;
    float efDecLfoAmtSent = 0.0f;
    float efDecSeqAmtSent = 0.0f;
    float efDecWblAmtSent = 0.0f;
    float efFreqLfoAmtSent = 0.0f;
    float efFreqSeqAmtSent = 0.0f;
    float efFreqWblAmtSent = 0.0f;
    float efGainLfoAmtSent = 0.0f;
    float efGainSeqAmtSent = 0.0f;
    float efGainWblAmtSent = 0.0f;
    float lfoRateEfAmtSent = 0.0f;
    float lfoRateSeqAmtSent = 0.0f;
    float lfoRateWblAmtSent = 0.0f;
    float lfoWaveEfAmtSent = 0.0f;
    float lfoWaveSeqAmtSent = 0.0f;
    float lfoWaveWblAmtSent = 0.0f;
    float lfoTrigEfAmtSent = 0.0f;
    float lfoTrigSeqAmtSent = 0.0f;
    float lfoTrigWblAmtSent = 0.0f;
    float seqTempoEfAmtSent = 0.0f;
    float seqTempoLfoAmtSent = 0.0f;
    float seqTempoWblAmtSent = 0.0f;
    float seqRndEfAmtSent = 0.0f;
    float seqRndLfoAmtSent = 0.0f;
    float seqRndWblAmtSent = 0.0f;
    float wblKnobEfAmtSent = 0.0f;
    float wblKnobLfoAmtSent = 0.0f;
    float wblKnobSeqAmtSent = 0.0f;
    float wblRndEfAmtSent = 0.0f;
    float wblRndLfoAmtSent = 0.0f;
    float wblRndSeqAmtSent = 0.0f;
    float vowelAEfAmtSent = 0.0f;
    float vowelALfoAmtSent = 0.0f;
    float vowelASeqAmtSent = 0.0f;
    float vowelAWblAmtSent = 0.0f;
    float vowelBEfAmtSent = 0.0f;
    float vowelBLfoAmtSent = 0.0f;
    float vowelBSeqAmtSent = 0.0f;
    float vowelBWblAmtSent = 0.0f;

    // --- display fields of the host parameters
    float cutoffDisplayFrame = 0.0f;
    float vowelADisplay = 0.0f;
    float vowelADisplayLive = 0.0f;
    float vowelAShowGlided = 0.0f;
    float vowelBDisplay = 0.0f;
    float vowelBDisplayLive = 0.0f;
    float vowelBShowGlided = 0.0f;
    float lfoRateDisplay = 0.0f;
    float seqTempoDisplay = 0.0f;
    float wblSetAllDisplay = 0.0f;
    float wblPhaseKnobOffset = 0.0f;
    float wblPhaseStepOffset = 0.0f;
    // wobble knob display group; the editor's idle writes the modulation depth and slot
    float wobbleSlotMax = 11.0f;
    float wobbleModDepthShown = 0.0f;
    float wobbleKnobShown = 0.0f;
    float wobbleModSlot = 0.0f;
    float wobbleModShown = 0.0f;
    float wobbleBaseShown = 0.0f;
    // modulation-range groups: knob offset, largest, smallest, current (editor idle), shown
    float efAttackKnobOffset = 0.0f;
    float efAttackModMax = 0.0f;
    float efAttackModMin = 0.0f;
    float efAttackModOffset = 0.0f;
    float efAttackModShown = 0.0f;
    float efReleaseKnobOffset = 0.0f;
    float efReleaseModMax = 0.0f;
    float efReleaseModMin = 0.0f;
    float efReleaseModOffset = 0.0f;
    float efReleaseModShown = 0.0f;
    float efFreqRangeKnobOffset = 0.0f;
    float efFreqRangeModMax = 0.0f;
    float efFreqRangeModMin = 0.0f;
    float efFreqRangeModOffset = 0.0f;
    float efFreqRangeModShown = 0.0f;
    float seqTempoKnobOffset = 0.0f;
    float seqTempoModMax = 0.0f;
    float seqTempoModMin = 0.0f;
    float seqTempoModOffset = 0.0f;
    float seqTempoModShown = 0.0f;

    // --- Seq_Direction (id 19): the raw value and the six floats of the
    // mouse-area record `seqDirection`, the third being the parameter's value
    float seqDirectionRaw = 0.0f;
    float seqDirectionFloat0 = 0.0f;
    float seqDirectionFloat1 = 0.0f;
    float seqDirectionAreaValue = 0.0f;
    float seqDirectionFloat3 = 0.0f;
    float seqDirectionFloat4 = 0.0f;
    float seqDirectionFloat5 = 0.0f;

    // --- assignment knobs: bipolar depth 2q - 1 read by the modulation sums
    float cutoffEfDepth = 0.0f;
    float cutoffLfoDepth = 0.0f;
    float cutoffSeqDepth = 0.0f;
    float cutoffWblDepth = 0.0f;
    float resoEfDepth = 0.0f;
    float resoLfoDepth = 0.0f;
    float resoSeqDepth = 0.0f;
    float resoWblDepth = 0.0f;
    float odEfDepth = 0.0f;
    float odLfoDepth = 0.0f;
    float odSeqDepth = 0.0f;
    float odWblDepth = 0.0f;
    float mixEfDepth = 0.0f;
    float mixLfoDepth = 0.0f;
    float mixSeqDepth = 0.0f;
    float mixWblDepth = 0.0f;
    float volumeEfDepth = 0.0f;
    float volumeLfoDepth = 0.0f;
    float volumeSeqDepth = 0.0f;
    float volumeWblDepth = 0.0f;
    float efAttLfoDepth = 0.0f;
    float efAttSeqDepth = 0.0f;
    float efAttWblDepth = 0.0f;
    float efDecLfoDepth = 0.0f;
    float efDecSeqDepth = 0.0f;
    float efDecWblDepth = 0.0f;
    float efFreqLfoDepth = 0.0f;
    float efFreqSeqDepth = 0.0f;
    float efFreqWblDepth = 0.0f;
    float efGainLfoDepth = 0.0f;
    float efGainSeqDepth = 0.0f;
    float efGainWblDepth = 0.0f;
    float lfoRateEfDepth = 0.0f;
    float lfoRateSeqDepth = 0.0f;
    float lfoRateWblDepth = 0.0f;
    float lfoWaveEfDepth = 0.0f;
    float lfoWaveSeqDepth = 0.0f;
    float lfoWaveWblDepth = 0.0f;
    float lfoTrigEfDepth = 0.0f;
    float lfoTrigSeqDepth = 0.0f;
    float lfoTrigWblDepth = 0.0f;
    float seqTempoEfDepth = 0.0f;
    float seqTempoLfoDepth = 0.0f;
    float seqTempoWblDepth = 0.0f;
    float seqRndEfDepth = 0.0f;
    float seqRndLfoDepth = 0.0f;
    float seqRndWblDepth = 0.0f;
    float wblKnobEfDepth = 0.0f;
    float wblKnobLfoDepth = 0.0f;
    float wblKnobSeqDepth = 0.0f;
    float wblRndEfDepth = 0.0f;
    float wblRndLfoDepth = 0.0f;
    float wblRndSeqDepth = 0.0f;
    float vowelAEfDepth = 0.0f;
    float vowelALfoDepth = 0.0f;
    float vowelASeqDepth = 0.0f;
    float vowelAWblDepth = 0.0f;
    float vowelBEfDepth = 0.0f;
    float vowelBLfoDepth = 0.0f;
    float vowelBSeqDepth = 0.0f;
    float vowelBWblDepth = 0.0f;
    // SEQ terms: depth times the sequencer output
    float cutoffSeqTerm = 0.0f;
    float resoSeqTerm = 0.0f;
    float odSeqTerm = 0.0f;
    float mixSeqTerm = 0.0f;
    float efAttSeqTerm = 0.0f;
    float efDecSeqTerm = 0.0f;
    float efFreqSeqTerm = 0.0f;
    float efGainSeqTerm = 0.0f;
    float lfoRateSeqTerm = 0.0f;
    float lfoWaveSeqTerm = 0.0f;
    float lfoTrigSeqTerm = 0.0f;
    float vowelASeqTerm = 0.0f;
    float vowelBSeqTerm = 0.0f;
    // guards of the knobs (last value forwarded to the host amount)
    float cutoffAssignEfSent = 0.0f;
    float cutoffAssignLfoSent = 0.0f;
    float cutoffAssignSeqSent = 0.0f;
    float cutoffAssignWblSent = 0.0f;
    float resoAssignEfSent = 0.0f;
    float resoAssignLfoSent = 0.0f;
    float resoAssignSeqSent = 0.0f;
    float resoAssignWblSent = 0.0f;
    float odAssignEfSent = 0.0f;
    float odAssignLfoSent = 0.0f;
    float odAssignSeqSent = 0.0f;
    float odAssignWblSent = 0.0f;
    float mixAssignEfSent = 0.0f;
    float mixAssignLfoSent = 0.0f;
    float mixAssignSeqSent = 0.0f;
    float mixAssignWblSent = 0.0f;
    float volumeAssignEfSent = 0.0f;
    float volumeAssignLfoSent = 0.0f;
    float volumeAssignSeqSent = 0.0f;
    float volumeAssignWblSent = 0.0f;
    float efAttAssignLfoSent = 0.0f;
    float efAttAssignSeqSent = 0.0f;
    float efAttAssignWblSent = 0.0f;
    float efRelAssignLfoSent = 0.0f;
    float efRelAssignSeqSent = 0.0f;
    float efRelAssignWblSent = 0.0f;
    float efFreqAssignLfoSent = 0.0f;
    float efFreqAssignSeqSent = 0.0f;
    float efFreqAssignWblSent = 0.0f;
    float efGainAssignLfoSent = 0.0f;
    float efGainAssignSeqSent = 0.0f;
    float efGainAssignWblSent = 0.0f;
    float lfoRateAssignEfSent = 0.0f;
    float lfoRateAssignSeqSent = 0.0f;
    float lfoRateAssignWblSent = 0.0f;
    float lfoWaveAssignEfSent = 0.0f;
    float lfoWaveAssignSeqSent = 0.0f;
    float lfoWaveAssignWblSent = 0.0f;
    float lfoTrigAssignEfSent = 0.0f;
    float lfoTrigAssignSeqSent = 0.0f;
    float lfoTrigAssignWblSent = 0.0f;
    float seqTempoAssignEfSent = 0.0f;
    float seqTempoAssignLfoSent = 0.0f;
    float seqTempoAssignWblSent = 0.0f;
    float seqRndAssignEfSent = 0.0f;
    float seqRndAssignLfoSent = 0.0f;
    float seqRndAssignWblSent = 0.0f;
    float wblKnobAssignEfSent = 0.0f;
    float wblKnobAssignLfoSent = 0.0f;
    float wblKnobAssignSeqSent = 0.0f;
    float wblRndAssignEfSent = 0.0f;
    float wblRndAssignLfoSent = 0.0f;
    float wblRndAssignSeqSent = 0.0f;
    float vowelAAssignEfSent = 0.0f;
    float vowelAAssignLfoSent = 0.0f;
    float vowelAAssignSeqSent = 0.0f;
    float vowelAAssignWblSent = 0.0f;
    float vowelBAssignEfSent = 0.0f;
    float vowelBAssignLfoSent = 0.0f;
    float vowelBAssignSeqSent = 0.0f;
    float vowelBAssignWblSent = 0.0f;

    // --- row resets, learn and clear switches of the assignment rows
    float cutoffAssignResetOn = 0.0f;
    float cutoffAssignResetSent = 0.0f;
    float cutoffAssignLearnOn = 0.0f;
    float cutoffAssignClearOn = 0.0f;
    float resoAssignResetOn = 0.0f;
    float resoAssignResetSent = 0.0f;
    float resoAssignLearnOn = 0.0f;
    float resoAssignClearOn = 0.0f;
    float odAssignResetOn = 0.0f;
    float odAssignResetSent = 0.0f;
    float odAssignLearnOn = 0.0f;
    float odAssignClearOn = 0.0f;
    float mixAssignResetOn = 0.0f;
    float mixAssignResetSent = 0.0f;
    float mixAssignLearnOn = 0.0f;
    float mixAssignClearOn = 0.0f;
    float volumeAssignResetOn = 0.0f;
    float volumeAssignResetSent = 0.0f;
    float volumeAssignLearnOn = 0.0f;
    float volumeAssignClearOn = 0.0f;
    float efAttAssignResetOn = 0.0f;
    float efAttAssignResetSent = 0.0f;
    float efAttAssignLearnOn = 0.0f;
    float efAttAssignClearOn = 0.0f;
    float efRelAssignResetOn = 0.0f;
    float efRelAssignResetSent = 0.0f;
    float efRelAssignLearnOn = 0.0f;
    float efRelAssignClearOn = 0.0f;
    float efFreqAssignResetOn = 0.0f;
    float efFreqAssignResetSent = 0.0f;
    float efFreqAssignLearnOn = 0.0f;
    float efFreqAssignClearOn = 0.0f;
    float efGainAssignResetOn = 0.0f;
    float efGainAssignResetSent = 0.0f;
    float efGainAssignLearnOn = 0.0f;
    float efGainAssignClearOn = 0.0f;
    float lfoRateAssignResetOn = 0.0f;
    float lfoRateAssignResetSent = 0.0f;
    float lfoRateAssignLearnOn = 0.0f;
    float lfoRateAssignClearOn = 0.0f;
    float lfoWaveAssignResetOn = 0.0f;
    float lfoWaveAssignResetSent = 0.0f;
    float lfoWaveAssignLearnOn = 0.0f;
    float lfoWaveAssignClearOn = 0.0f;
    float lfoTrigAssignResetOn = 0.0f;
    float lfoTrigAssignResetSent = 0.0f;
    float lfoTrigAssignLearnOn = 0.0f;
    float lfoTrigAssignClearOn = 0.0f;
    float seqTempoAssignResetOn = 0.0f;
    float seqTempoAssignResetSent = 0.0f;
    float seqTempoAssignLearnOn = 0.0f;
    float seqTempoAssignClearOn = 0.0f;
    float seqRndAssignResetOn = 0.0f;
    float seqRndAssignResetSent = 0.0f;
    float seqRndAssignLearnOn = 0.0f;
    float seqRndAssignClearOn = 0.0f;
    float wblKnobAssignResetOn = 0.0f;
    float wblKnobAssignResetSent = 0.0f;
    float wblKnobAssignLearnOn = 0.0f;
    float wblKnobAssignClearOn = 0.0f;
    float wblRndAssignResetOn = 0.0f;
    float wblRndAssignResetSent = 0.0f;
    float wblRndAssignLearnOn = 0.0f;
    float wblRndAssignClearOn = 0.0f;
    float vowelAAssignResetOn = 0.0f;
    float vowelAAssignResetSent = 0.0f;
    float vowelAAssignLearnOn = 0.0f;
    float vowelAAssignClearOn = 0.0f;
    float vowelBAssignResetOn = 0.0f;
    float vowelBAssignResetSent = 0.0f;
    float vowelBAssignLearnOn = 0.0f;
    float vowelBAssignClearOn = 0.0f;
    // source resets
    float efSourceResetOn = 0.0f;
    float efSourceResetSent = 0.0f;
    float lfoSourceResetOn = 0.0f;
    float lfoSourceResetSent = 0.0f;
    float seqSourceResetOn = 0.0f;
    float seqSourceResetSent = 0.0f;
    float wblSourceResetOn = 0.0f;
    float wblSourceResetSent = 0.0f;

    // --- modulation page (id 493) and tab (id 492)
    int modChoiceIndex = 3;
    float modChoicePage = 0.0f;
    QLZarLayerSet modChoiceLayerMask = qlZarLayers({3, 4, 5, 8});
    QLZarLayerSet modChoicePageLayers[4] = {
        qlZarLayers({3}), qlZarLayers({4}), qlZarLayers({5}), qlZarLayers({8})};
    float modChoiceMarks[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float* modChoiceMarkPtrs[4] = {&modChoiceMarks[0], &modChoiceMarks[1],
                                   &modChoiceMarks[2], &modChoiceMarks[3]};
    float modTabValue = 0.0f;
    float modTabCopy = 0.0f;
    float modTabSent = 0.0f;

    // --- LFO sync mode (id 86) and sync menu (id 95)
    float lfoSyncModeValue = 1.0f / 3.0f;
    int lfoSyncModeIndex = 1;
    float lfoSyncMode = 0.0f;  // 0 song-position lock, 1 tempo rate free phase, 2 free rate
    QLZarLayerSet lfoSyncLayerMask = qlZarLayers({1, 6, 7, 65, 66});
    QLZarLayerSet lfoSyncPageLayers[3] = {
        qlZarLayers({6, 65}), qlZarLayers({1, 7, 65}), qlZarLayers({1, 7, 66})};
    float lfoDisplayRateFactor = 0.0f;  // written by the editor's idle
    float lfoDisplayIncrement = 0.0f;
    float lfoSyncMenuIndex = 1.0f;
    float lfoSyncMenuSent = 0.0f;

    // --- target list page (id 278) and the four target lists
    float modListPageValue = 0.75f;
    int modListPageIndex = 15;
    float modListPage = 0.0f;
    QLZarLayerSet modListLayerMask = qlZarLayers({9, 10, 11, 12, 13, 14, 20, 21, 22, 23, 30, 31, 32, 33,
                                                  40, 41, 42, 43, 50, 51, 52, 53, 55, 56, 57, 58});
    QLZarLayerSet modListPageLayers[20] = {
        qlZarLayers({10}), qlZarLayers({30}), qlZarLayers({40}), qlZarLayers({50}), qlZarLayers({55}),
        qlZarLayers({11}), qlZarLayers({20}), qlZarLayers({41}), qlZarLayers({51}), qlZarLayers({56}),
        qlZarLayers({12}), qlZarLayers({21}), qlZarLayers({31}), qlZarLayers({52}), qlZarLayers({57}),
        qlZarLayers({13}), qlZarLayers({22}), qlZarLayers({32}), qlZarLayers({42}), qlZarLayers({58})};
    float modList1Index = 0.0f;
    float modList1Page = 0.0f;
    float modList1Slot = 0.0f;
    float modList2Index = 0.0f;
    float modList2Page = 0.0f;
    float modList2Slot = 0.0f;
    float modList3Index = 4.0f;
    float modList3Page = 0.0f;
    float modList3Slot = 0.0f;
    float modList4Index = 0.0f;
    float modList4Page = 0.0f;
    float modList4Slot = 0.0f;
    float modListCurrentPage = 0.0f;
    float modListPageSent = 0.0f;
    float modListCurrentSlot = 0.0f;
    float modListSlotOffset = 0.0f;

    // --- filter type selectors of both banks (ids 381, 373)
    float normalFilterTypeValue = 1.0f / 22.0f;
    int normalFilterType = 1;
    float vowelFilterTypeValue = 0.0f;
    int vowelFilterType = 0;

    // --- vowel mode (id 380), routing switches (ids 362..364), drive type (id 314)
    int vowelModeIndex = 0;
    float vowelModeStep = 0.0f;
    float vowelModeShown = 0.0f;
    float drivePostValue = 0.0f;
    int drivePost = 0;
    float drivePostStep = 0.0f;
    float filterInputSourceValue = 0.0f;
    int filterInputSource = 0;
    float outputSourceValue = 0.0f;
    int outputSource = 0;
    int driveTypeIndex = 0;
    float driveTypeStep = 0.0f;
    float drivePostShift1 = 0.0f;
    float drivePostShift2 = 0.0f;

    // --- 1 ms switch fades: held pair and remaining sample count
    // (the fades of the filter types and the bank are in QLZarFilterSelection)
    float driveInHeldL = 0.0f;
    float driveInHeldR = 0.0f;
    int driveInFadeCount = 0;
    float filterInHeldL = 0.0f;
    float filterInHeldR = 0.0f;
    int filterInFadeCount = 0;
    float outputFadeHeldL = 0.0f;
    float outputFadeHeldR = 0.0f;
    int outputFadeCount = 0;

    // --- output-tap switches of the oversampled types 1, 3, 6, 9, 12, 14 (C normal, D vowel
    // bank): their values here, the switch states in QLZarFilterSelection
    float outSwitchC1Value = 0.5f;
    float outSwitchC3Value = 0.5f;
    float outSwitchC6Value = 0.5f;
    float outSwitchC9Value = 0.5f;
    float outSwitchC12Value = 0.5f;
    float outSwitchC14Value = 0.5f;
    float outSwitchD1Value = 0.5f;
    float outSwitchD3Value = 0.5f;
    float outSwitchD6Value = 0.5f;
    float outSwitchD9Value = 0.5f;
    float outSwitchD12Value = 0.5f;
    float outSwitchD14Value = 0.5f;

    // --- filter list (id 442) and filter grid (id 447)
    float filterListPos = 0.0f;
    int filterListIndex = 0;
    float filterListSent = -1.0f;  // no list position sends a negative value: the first one always goes out
    float filterGridValue = 0.0f;
    float filterGridRow = 0.0f;
    float filterGridX = 0.0f;        // written by the editor's grid before it calls
    float filterGridPressed = 0.0f;  // written by the editor's grid before it calls
    float filterGridPressedLast = 0.0f;
    float filterGridNudge = 0.001f;
    float filterGridSent = 0.0f;

    // --- drive menu (id 473)
    float driveMenuValue = 0.0f;
    float driveMenuChoice = 0.0f;  // written by the editor's drive menu before it calls
    float driveMenuSent = 0.0f;

    // --- drive pre/post area (id 481): raw value and the six floats of the
    // mouse-area record `mouseArea`, the third being the parameter's value
    float mouseAreaRaw = 0.0f;
    float mouseAreaFloat0 = 0.0f;
    float mouseAreaFloat1 = 0.0f;
    float mouseAreaValue = 0.0f;
    float mouseAreaFloat3 = 0.0f;
    float mouseAreaFloat4 = 0.0f;
    float mouseAreaFloat5 = 0.0f;
    float mouseAreaSent = 0.0f;
    float constOne = 1.0f;

    // --- sequencer direction (id 296)
    float seqDirStep = 0.0f;
    int seqDirIndex = 0;
    float* seqStepSource = nullptr;  // one of the sequencer's four step indices

    // --- step drawing (id 111)
    float stepDrawValue = 0.0f;
    float stepDrawX = 0.0f;
    float stepDrawStep = 0.0f;
    float stepDrawLevel = 0.0f;
    float stepDrawOffset = 0.0f;
    float stepDrawPressed = 0.0f;  // written by the editor's drawing area before it calls
    float stepDrawY = 0.0f;        // written by the editor's drawing area before it calls
    float seqWriteMarker = -1.0f;  // shared with the sequencer's control tick
    // 1 when the last drawing call came with the button held: only such a point is a
    // step the user drew. Shared with the control tick (qlLoadShared, qlStoreShared).
    int stepDrawHeld = 0;

    // --- wobble wave indices 0..15 of the twelve slots (ids 219..230)
    float wblWave1Index = 12.0f;
    float wblWave2Index = 12.0f;
    float wblWave3Index = 12.0f;
    float wblWave4Index = 12.0f;
    float wblWave5Index = 12.0f;
    float wblWave6Index = 12.0f;
    float wblWave7Index = 12.0f;
    float wblWave8Index = 12.0f;
    float wblWave9Index = 12.0f;
    float wblWave10Index = 12.0f;
    float wblWave11Index = 12.0f;
    float wblWave12Index = 12.0f;

    // --- second knobs of host parameters (ids 274, 297, 298, 299)
    float wblPhase2Sent = 0.0f;
    float efAttackMirrorSent = 0.0f;
    float efReleaseMirrorSent = 0.0f;
    float efFreqRangeMirrorSent = 0.0f;

    // --- LFO pad (id 100) and EF pad (id 104); the editor writes x and y before it calls
    float lfoPadValue = 0.0f;
    float lfoPadX = 0.0f;
    float lfoPadY = 0.0f;
    float lfoPadRateSent = 0.0f;
    float lfoPadWaveSent = 0.0f;
    float efPadValue = 0.0f;
    float efPadX = 0.0f;
    float efPadY = 0.0f;
    float efPadAttackSent = 0.0f;
    float efPadReleaseSent = 0.0f;

    // --- switch states of the plain buttons
    float midiLearn1On = 0.0f;
    float midiForget1On = 0.0f;
    float midiLearn2On = 0.0f;
    float midiForget2On = 0.0f;
    float midiLearn3On = 0.0f;
    float midiForget3On = 0.0f;
    float midiLearn4On = 0.0f;
    float midiForget4On = 0.0f;
    float midiLearn5On = 0.0f;
    float midiForget5On = 0.0f;
    float midiLearn6On = 0.0f;
    float midiForget6On = 0.0f;
    float midiLearn7On = 0.0f;
    float midiForget7On = 0.0f;
    float midiLearn8On = 0.0f;
    float midiForget8On = 0.0f;
    float midiLearn9On = 0.0f;
    float midiForget9On = 0.0f;
    float midiLearn10On = 0.0f;
    float midiForget10On = 0.0f;
    float midiLearn11On = 0.0f;
    float midiForget11On = 0.0f;
    float midiLearn12On = 0.0f;
    float midiForget12On = 0.0f;
    float midiLearn13On = 0.0f;
    float midiForget13On = 0.0f;
    float modList1NextOn = 0.0f;
    float modList1PrevOn = 0.0f;
    float modList2NextOn = 0.0f;
    float modList2PrevOn = 0.0f;
    float modList3NextOn = 0.0f;
    float modList3PrevOn = 0.0f;
    float modList4NextOn = 0.0f;
    float modList4PrevOn = 0.0f;
    float filterNextOn = 0.0f;
    float filterPrevOn = 0.0f;
    float prefIgnorePrgChangeOn = 0.0f;
    float prefCcMapRecallIsolateOn = 1.0f;
    float hiddenButton1On = 0.0f;
    float hiddenButton2On = 0.0f;
    float hiddenButton3On = 0.0f;
    float aboutButtonOn = 0.0f;
    float driveButtonOn = 0.0f;

};
