#include "QLLib/delays/QLDelay16.h"

#include <cmath>
#include <cstring>

#include "QLLib/delays/QLDelayGlide.h"
#include "QLLib/delays/QLDelayGuard.h"
#include "QLLib/delays/QLDelayRead.h"
#include "QLLib/delays/QLDelaySetup.h"
#include "QLLib/delays/QLHostValue.h"
#include "QLLib/foundation/QLSystemInfo.h"

QLDelay16::QLDelay16(int idIn, QLSystemInfo& info, QLPowerSyncList* list) : QLEffect(idIn, 3, info, list)
{
    setEffectName("Delay16");
    const float spb = tempoUsable() ? lengthSamplesPerBeat() : 0.0f;
    lineLength = qlTruncUnsigned(spb * 4.0f + 4.0f);
    lineL.create(info.memoryManager, lineLength + 1, 1, 1);
    lineR.create(info.memoryManager, lineLength + 1, 1, 1);
    doUpdate();
    const char* names[] = {"Delay_Left", "Delay_Right", "Feedback"};
    const float start[] = {0.5f, 0.5f, 0.78f};
    qlNameAndApply(*this, names, start, 3, true);
    addTempoListener(this);
}

QLDelay16::~QLDelay16()
{
    removeTempoListener(this);
    lineR.release();
    lineL.release();
}

double QLDelay16::sixteenths(float value) const
{
    // Values outside 0..1 keep to the 1..16 sixteenths the lines are built for.
    float n = truncf(value * 15.0f + 0.5f);
    if (!(n >= 0.0f))
        n = 0.0f;
    if (n > 15.0f)
        n = 15.0f;
    return (double)((n + 1.0f) * 0.25f * lengthSamplesPerBeat());
}

void QLDelay16::setParameter(unsigned int index, float value)
{
    const float given = value;
    // Every law takes any value within reach (the times keep to 1..16 sixteenths).
    value = qlHostValue(value, getDefaultValue((int)index));
    if (!storeValue(index, qlStoredValue(given, value)))
        return;
    switch (index) {
    case 0:
        if (tempoUsable())
            delayTimeTargetL = sixteenths(value);
        break;
    case 1:
        if (tempoUsable())
            delayTimeTargetR = sixteenths(value);
        break;
    case 2:
        // The line saturates (x (1 - |x| / 4)) and stays within +-1 while what is written
        // stays within +-4: with a full-scale input that leaves a gain of 3.
        feedbackGain = qlLimitGain(value * 0.99f, 3.0f);
        break;
    default:
        break;
    }
}

void QLDelay16::clock()
{
    const float r = systemInfo->invControlPeriod;
    glideStep[0] = (mixTarget - glideValue[0]) * r;
    if (glideStep[0] > -1e-7f && glideStep[0] < 1e-7f) {
        glideStep[0] = 0.0f;
        glideValue[0] = mixTarget;
    }
    const double targets[2] = {delayTimeTargetL, delayTimeTargetR};
    for (int lane = 1; lane <= 2; ++lane) {
        const float step = (float)((targets[lane - 1] - (double)glideValue[lane]) * (double)r);
        glideStep[lane] = step;
        if (step > -1e-7f && step < 1e-7f) {
            glideStep[lane] = 0.0f;
            glideValue[lane] = (float)targets[lane - 1];
        }
    }
    rampFramesLeft = systemInfo->controlPeriodInt;
}

void QLDelay16::update(bool)
{
    doUpdate();
}

void QLDelay16::doUpdate()
{
    // A tempo that gives no length leaves the ring and the times as they were.
    if (!tempoUsable())
        return;
    lineLength = qlTruncUnsigned(lengthSamplesPerBeat() * 4.0f + 4.0f);
    lineL.setSize(lineLength);
    lineR.setSize(lineLength);
    setParameter(0, values[0]);
    setParameter(1, values[1]);
    if (!((float)lineLength > glideValue[1]))
        glideValue[1] = (float)delayTimeTargetL;
    if (!((float)lineLength > glideValue[2]))
        glideValue[2] = (float)delayTimeTargetR;
    if (writePos >= lineLength)
        writePos = 0;
}

void QLDelay16::setdrywet(float value)
{
    // Any share within reach is used as given (the mix is linear); not a number gives the
    // starting share.
    mixTarget = qlHostValue(value, 0.0f);
}

void QLDelay16::getParameterValueString(unsigned int, float, char* text)
{
    std::strcpy(text, "todo");
}


void QLDelay16::blockprocess(float* left, float* right, int frames)
{
    const unsigned int n = lineLength;
    float* dl = lineL.getData();
    float* dr = lineR.getData();
    if (frames <= 0 || n == 0 || !dl || !dr) {
        // Without its lines the input passes as it came, but for samples that are no number.
        qlEffectTakeInput(left, right, frames);
        return;
    }
    // The lines saturate whatever is written to them (an input that is no number is written
    // as silence), so only the output is checked, once as it leaves.
    const float nf = (float)n;
    float m = glideValue[0], tL = glideValue[1], tR = glideValue[2];
    float sm = glideStep[0], sL = glideStep[1], sR = glideStep[2];
    const float fb = feedbackGain;
    float yL = lastDelayedL, yR = lastDelayedR;
    unsigned int w = writePos;
    // The steps apply for the frames the last tick armed; the rest of a longer call holds.
    const int ramped = rampFrames(rampFramesLeft, frames);
    for (int k = 0; k < frames; ++k) {
        if (k == ramped)
            sm = sL = sR = 0.0f;
        m += sm;
        tL += sL;
        tR += sR;
        const float dry = 1.0f - m;
        dl[w] = qlSaturateLineInput(fb * yL + left[k]);
        float r = (float)w - tL;
        if (r < 0.0f)
            r += nf;
        yL = qlReadLaterWeighted(dl, qlIntoLine(r, nf), n);
        left[k] = dry * left[k] + m * yL;
        dr[w] = qlSaturateLineInput(fb * yR + right[k]);
        r = (float)w - tR;
        if (r < 0.0f)
            r += nf;
        yR = qlReadLaterWeighted(dr, qlIntoLine(r, nf), n);
        right[k] = dry * right[k] + m * yR;
        if (++w >= n)
            w = 0;
    }
    glideValue[0] = m;
    glideValue[1] = tL;
    glideValue[2] = tR;
    lastDelayedL = yL;
    lastDelayedR = yR;
    writePos = w;
    qlEffectHandOut(left, right, frames);
}
