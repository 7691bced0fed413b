#include "QLLib/guitar/RevPelkarEco.h"

#include <cstdio>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/guitar/QLGuitarMath.h"

RevPelkarEco::RevPelkarEco(int idIn, QLSystemInfo& info, QLPowerSyncList* syncList)
    : QLEffect(idIn, 3, info, syncList), net(info, info.memoryManager)
{
    setEffectName("Reverb HQ");
    RevPelkarEco::update(false);
    net.unprepare();
    const char* names[] = {"Room Size", "Reverb Time", "Reflectivity"};
    const float defs[] = {0.61f, 0.5f, 0.5489f};
    for (unsigned int i = 0; i < 3; ++i) {
        setParamName(i, names[i]);
        defaults[i] = defs[i];
        setParameter(i, defs[i]);
    }
}

RevPelkarEco::~RevPelkarEco() = default;

void RevPelkarEco::update(bool)
{
    status = net.update(*systemInfo) ? kStatusReady : kStatusAllocFailed;
}

void RevPelkarEco::setParameter(unsigned int index, float v)
{
    // The value is stored as given (not a number: the default). Each law takes values
    // outside 0..1 as far as it stays finite and inside the lines.
    if (index < (unsigned int)numParams && v != v)
        v = defaults[index];
    if (!storeValue(index, v))
        return;
    v = RevPelkarEcoNetwork::lawValue(index, v, v, false);
    net.setParameter(*systemInfo, index, v, false);
}

void RevPelkarEco::clock()
{
    mixStep = (mixTarget - mixPosition) * (double)systemInfo->invControlPeriod;
    if (mixStep > -(double)1e-8f && mixStep < (double)1e-8f) {
        mixPosition = mixTarget;
        mixStep = 0.0;
    }
    net.tick(*systemInfo);
}

void RevPelkarEco::setdrywet(float f)
{
    // The cross-fade extrapolates outside 0..1; not a number takes the starting mix.
    f = qlguitar::mixValue(f, RevPelkarEcoNetwork::kStartingMix);
    net.drywetValue = f;
    mixTarget = (double)f;
}

void RevPelkarEco::blockprocess(float* left, float* right, int frames)
{
    // A sample that is not finite is silence before it reaches a line.
    qlEffectTakeInput(left, right, frames);
    if (frames <= 0 || status == kStatusAllocFailed)
        return;
    double position = mixPosition;
    double step = mixStep;
    float* l = left;
    float* r = right;
    const auto mix = [&](int i, float wetL, float wetR) {
        position += step;
        const float m = (float)position;
        const float inL = l[i], inR = r[i];
        l[i] = inL + m * (wetL - inL);
        r[i] = inR + m * (wetR - inR);
    };
    // The mix ramps with the network's offsets, for the rest of the control period
    // only; the frames of a longer call find it resting on its target.
    const int ramped = frames < net.rampFramesLeft ? frames : net.rampFramesLeft;
    net.process(l, r, ramped, 1.0f, mix);
    step = 0.0;
    l += ramped;
    r += ramped;
    net.process(l, r, frames - ramped, 1.0f, mix);
    mixPosition = position;
    net.keepFinite(qlEffectHandOut(left, right, frames));
    if (!std::isfinite(mixPosition) || !std::isfinite(mixStep)) {
        mixPosition = mixTarget;
        mixStep = 0.0;
    }
}

void revPelkarEcoValueString(unsigned int index, float value, char* text)
{
    if (index <= 2)
        std::snprintf(text, 9, "%8.2f", (double)(value * 100.0f));
}

void RevPelkarEco::getParameterValueString(unsigned int index, float value, char* text)
{
    revPelkarEcoValueString(index, value, text);
}
