#include "QLLib/guitar/RevPelkarEcoShot.h"

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"
#include "QLLib/guitar/RevPelkarEco.h"

float RevPelkarEcoShot::nullfloat = 0.0f;

namespace {

// The mixes nearest -1 and 2 that still pick sources inside the table.
constexpr float kLowestMix = -0.99999994f;
constexpr float kHighestMix = 1.99999988f;

}  // namespace

RevPelkarEcoShot::RevPelkarEcoShot(int idIn, QLSystemInfo& info, QLPowerSyncList* syncList)
    : QLEffect(idIn, 4, info, syncList),
      net(info, info.memoryManager),
      mixSources{{&mixDryL, &mixDryR}, {&mixWetL, &mixWetR}, {&mixWetL, &mixWetR}},
      mixFromL(&nullfloat),
      mixToL(&nullfloat),
      mixFromR(&nullfloat),
      mixToR(&nullfloat)
{
    setEffectName("Reverb HQ");
    RevPelkarEcoShot::update(false);
    net.unprepare();
    const char* names[] = {"Room Size", "Reverb Time", "Reflectivity", "Input"};
    const float defs[] = {0.61f, 0.5f, 0.5489f, 1.0f};
    for (unsigned int i = 0; i < 4; ++i) {
        setParamName(i, names[i]);
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
}

RevPelkarEcoShot::~RevPelkarEcoShot() = default;

void RevPelkarEcoShot::update(bool)
{
    status = net.update(*systemInfo) ? kStatusReady : kStatusAllocFailed;
    for (unsigned int i = 0; i < 4; ++i)
        setParameter(i, values[i]);
    net.unprepare();
}

void RevPelkarEcoShot::setParameter(unsigned int index, float v)
{
    // The value is stored as given (not a number: the default). Each law takes values
    // outside 0..1 as far as it stays finite and inside the lines. "Input" is a switch,
    // stored as given: on above 0.5, off otherwise (also when it is not a number).
    if (index < 3 && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    if (index < 3)
        v = RevPelkarEcoNetwork::lawValue(index, v, v, true);
    net.setParameter(*systemInfo, index, v, true);
}

void RevPelkarEcoShot::setdrywet(float p)
{
    // From 1 up to 2 the cross-fade stays on the wet value, between -1 and 0 it
    // extrapolates beyond the dry one; further out it would pick sources outside its
    // table, so a mix is held just inside (-1, 2). Not a number: the starting mix.
    p = qlClampParam(p, kLowestMix, kHighestMix, RevPelkarEcoNetwork::kStartingMix);
    net.drywetValue = p;
    const unsigned int u = (unsigned int)qlTruncInt(p);
    mixFromL = mixSources[u].left;
    mixToL = mixSources[u + 1].left;
    mixFracL = p - (float)u;
    mixFromR = mixSources[u].right;
    mixToR = mixSources[u + 1].right;
    mixFracR = p - (float)u;
}

namespace {

// Which of the three values a mix pointer shows: 0 nothing, 1 dry, 2 wet.
inline int sourceIndex(const float* p, const float* dry, const float* wet)
{
    return p == dry ? 1 : (p == wet ? 2 : 0);
}

}  // namespace

void RevPelkarEcoShot::blockprocess(float* left, float* right, int frames)
{
    const float inputGate = values[3] > 0.5f ? 1.0f : 0.0f;
    // A sample that is not finite is silence before it reaches a line (from a mix of 1 up
    // the output is the wet value alone, so it would not even show in the block).
    qlEffectTakeInput(left, right, frames);
    if (frames <= 0 || status == kStatusAllocFailed)
        return;
    const int fromL = sourceIndex(mixFromL, &mixDryL, &mixWetL);
    const int toL = sourceIndex(mixToL, &mixDryL, &mixWetL);
    const int fromR = sourceIndex(mixFromR, &mixDryR, &mixWetR);
    const int toR = sourceIndex(mixToR, &mixDryR, &mixWetR);
    float vl[3] = {0.0f, mixDryL, mixWetL};
    float vr[3] = {0.0f, mixDryR, mixWetR};
    net.process(left, right, frames, inputGate, [&](int i, float wetL, float wetR) {
        vl[1] = left[i];
        vr[1] = right[i];
        vl[2] = wetL;
        vr[2] = wetR;
        left[i] = (vl[toL] - vl[fromL]) * mixFracL + vl[fromL];
        right[i] = (vr[toR] - vr[fromR]) * mixFracR + vr[fromR];
    });
    frameInL = mixDryL = vl[1];
    frameInR = mixDryR = vr[1];
    mixWetL = vl[2];
    mixWetR = vr[2];
    const bool finite = qlEffectHandOut(left, right, frames);
    net.keepFinite(finite);
    if (!finite || !qlEffectScalarsFinite(frameInL, frameInR, mixWetL, mixWetR))
        frameInL = frameInR = mixDryL = mixDryR = mixWetL = mixWetR = 0.0f;
}

void RevPelkarEcoShot::getParameterValueString(unsigned int index, float value, char* text)
{
    revPelkarEcoValueString(index, value, text);
}
