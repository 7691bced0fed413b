#pragma once
// The echo reverb with an input switch: the network of RevPelkarEco ("Reverb HQ")
// with a fourth parameter, "Input", that feeds the input into the networks while it is
// above 0.5 (the dry signal passes either way), and an unramped linear cross-fade that
// setdrywet picks from a table of sources. Silent until the first setdrywet. update()
// re-applies the parameters and clears the lines. Needs clock(); allocates only in the
// constructor and update(); clock(), setParameter and blockprocess allocate nothing,
// take no lock and do no I/O.
//
// The mix pointers point into the object: it is neither copied nor moved. When a line
// cannot be allocated the status is 1 and blocks pass unchanged.
#include "QLLib/effects/QLEffect.h"
#include "QLLib/foundation/QLAligned.h"
#include "QLLib/guitar/RevPelkarEcoNetwork.h"

class RevPelkarEcoShot : public QLEffect, public QLAligned {
public:
    RevPelkarEcoShot(int id, QLSystemInfo& info, QLPowerSyncList* syncList);
    ~RevPelkarEcoShot() override;

    void blockprocess(float* left, float* right, int frames) override;
    // 0 "Room Size", 1 "Reverb Time", 2 "Reflectivity" (cut to a multiple of 0.001),
    // stored as given (not a number: the default) and taken by their laws outside 0..1
    // too, as far as those stay finite and inside the lines
    // (RevPelkarEcoNetwork::lawValue); 3 "Input", stored as given (on above 0.5; off
    // otherwise, also when not a number); another index stores nothing.
    void setParameter(unsigned int index, float value) override;
    void reset() override {}
    void clock() override { net.tick(*systemInfo); }
    void update(bool keepState) override;
    void unprepare() override { net.unprepare(); }
    bool needsClock() const override { return true; }
    // 0 dry .. 1 wet, at once from the next block: from 1 up to 2 wet, between -1 and
    // 0 extrapolated beyond the dry signal, further out held just inside (-1, 2) (not a
    // number: the starting 0.5597).
    void setdrywet(float p) override;
    void getParameterValueString(unsigned int index, float value, char* text) override;
    using QLEffect::getParameterValueString;

    struct Source {
        float* left;
        float* right;
    };

    RevPelkarEcoNetwork net;
    float mixDryL = 0.0f, mixDryR = 0.0f;
    float mixWetL = 0.0f, mixWetR = 0.0f;
    Source mixSources[3];
    float* mixFromL;
    float* mixToL;
    float mixFracL = 0.0f;
    float* mixFromR;
    float* mixToR;
    float mixFracR = 0.0f;
    float frameInL = 0.0f, frameInR = 0.0f;

    // What the mix pointers show until the first setdrywet; nothing writes it.
    static float nullfloat;
};
