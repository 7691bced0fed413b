#pragma once
// The editor's 34 layer containers (pop-ups, the two type menus and the about screen), by
// their index in construction order. Each carries a tag of its own above 100,000,000.

namespace QLZarLayer {

constexpr int kFirstTag = 100000001;

enum Index {
    midiPopupLfoTrigger,
    midiPopupLfoTrigOnOff,
    modPopupEfFreqRange,
    modPopupEfRelease,
    modPopupEfAttack,
    modPopupEfGain,
    modPopupLfoRate,
    midiPopupLfoRateAmts,
    modPopupLfoWave,
    midiPopupLfoWaveAmts,
    modPopupLfoTrigSens,
    midiPopupLfoTrigAmts,
    modPopupSeqTempo,
    modPopupSeqRandom,
    midiPopupWblSetAll,
    modPopupWblRandom,
    modPopupWobble,
    midiPopupWblKnobAmts,
    midiPopupWblPhase,
    modPopupCutoff,
    midiPopupCutoffAmts,
    modPopupResonance,
    midiPopupResoAmts,
    modPopupDrive,
    midiPopupDriveAmts,
    modPopupMix,
    midiPopupMixAmts,
    modPopupVowelA,
    modPopupVowelB,
    aboutLayer,
    modPopupVolume,
    midiPopupVolumeAmts,
    filterMenuLayer,
    driveMenuLayer,
};

}  // namespace QLZarLayer
