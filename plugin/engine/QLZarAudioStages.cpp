// Control-tick steps of the filter banks and the drive: the normal bank's coefficient
// stages while the cutoff or the resonance moves, the per-tick housekeeping of the active
// bank, and the drive's ramps, amount and wet ramp. The per-sample stages are inline in
// the block loop (QLZarOvodivAudio.cpp).
//
// Real time: audio thread only; no allocation, no lock. The output-switch sync of an
// oversampled type goes through setParameter, like the editor's switch does.
#include "plugin/engine/QLZarOvodiv.h"

QLZAR_AUDIO_CLONES void QLZarOvodiv::driveTick()
{
    const QLZarDriveModulation m{overdrive, odSeqTerm, odEfDepth, odLfoDepth, odWblDepth, efOutput, lfoOutput, wblOutput};
    drive.tick(driveTypeIndex, m, systemInfo.controlTicksPerMs);
}

namespace {

// The stages compute the normal bank's records of the type that is heard (none in vowel
// mode); a type selected later is brought up to date before it is heard (normalTick,
// beginRun).
int heardNormalType(const QLZarOvodiv& z)
{
    return z.vowelModeIndex == 0 ? z.normalFilterType : QLZarFilterBank::kNoType;
}

}  // namespace

void QLZarOvodiv::cutoffCoefficients() { filterBank.cutoffStage(heardNormalType(*this)); }

void QLZarOvodiv::resonanceCoefficients() { filterBank.resonanceStage(heardNormalType(*this)); }

void QLZarOvodiv::normalBankTick()
{
    if (vowelModeIndex != 0)
        return;
    const int id = filterBank.normalTick(normalFilterType);
    if (id >= 0)
        setParameter(id, oversampleOn);
}

void QLZarOvodiv::vowelBankTick()
{
    const int id = filterBank.vowelTick(vowelFilterType);
    if (id >= 0)
        setParameter(id, oversampleOn);
}
