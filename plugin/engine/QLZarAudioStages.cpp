// The filter bank and drive stages of the audio callback: per-sample steps and their
// control-tick coefficient steps. Until the filter and drive types are part of the
// object, every stage passes its signal through unchanged and every coefficient step
// does nothing.
//
// Real time: audio thread only; no allocation, no lock.
#include "plugin/engine/QLZarOvodiv.h"

void QLZarOvodiv::filterStage()
{
    normalFilterOutL = filterInL;
    normalFilterOutR = filterInR;
    filterOutL = filterInL;
    filterOutR = filterInR;
}

void QLZarOvodiv::driveStage()
{
    if (drivePost == 1) {
        driveInL = filterOutL;
        driveInR = filterOutR;
    }
    driveOutL = driveInL;
    driveOutR = driveInR;
}

void QLZarOvodiv::driveOutputSection()
{
    driveStageOutL = driveOutL;
    driveStageOutR = driveOutR;
}

void QLZarOvodiv::driveTick() {}

void QLZarOvodiv::cutoffCoefficients() {}

void QLZarOvodiv::resonanceCoefficients() {}

void QLZarOvodiv::normalBankTick() {}

void QLZarOvodiv::vowelBankTick() {}
