#pragma once
// The library's stereo echo reverb "Reverb HQ": two coupled four-line networks on
// prime lengths (RevPelkarEcoNetwork), "Room Size" glided over 35 ms, "Reverb Time"
// and "Reflectivity", and a linear dry/wet cross-fade ramped in double precision over
// each control period. Needs clock() once per control period, then at most one
// period's frames. Allocates only in the constructor and update(); clock(),
// setParameter and blockprocess allocate nothing, take no lock and do no I/O.
//
// When a line cannot be allocated the status is 1 and blocks pass unchanged.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLAligned.h"
#include "QLLib/guitar/RevPelkarEcoNetwork.h"

class RevPelkarEco : public QLEffect, public QLAligned {
public:
    RevPelkarEco(int id, QLSystemInfo& info, QLPowerSyncList* syncList);
    ~RevPelkarEco() override;

    void blockprocess(float* left, float* right, int frames) override;
    // 0 "Room Size", 1 "Reverb Time", 2 "Reflectivity", stored as given (not a number:
    // the default) and taken by their laws outside 0..1 too, as far as those stay finite
    // and inside the lines (RevPelkarEcoNetwork::lawValue); another index stores nothing.
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override;
    void update(bool keepState) override;
    void unprepare() override { net.unprepare(); }
    bool needsClock() const override { return true; }
    // 0 dry .. 1 wet, extrapolated outside 0..1 within +-1e30 (not a number: the
    // starting 0.5597); the next clock() ramps the mix there over one control period.
    void setdrywet(float f) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    RevPelkarEcoNetwork net;
    double mixTarget = 0.0;
    double mixPosition = 0.0;
    double mixStep = 0.0;
};

// The value text of the echo reverbs: parameters 0..2 as value x 100 in "%8.2f".
void revPelkarEcoValueString(unsigned int index, float value, char* text);
