#pragma once
// Base of an engine object with empty operations and a time base of its own. The
// product never instantiates one; derived engines override what they need.
#include "QLLib/foundation/QLSystemInfo.h"

class QLChunk;

class QLUniEngine {
public:
    QLUniEngine();
    virtual ~QLUniEngine();
    QLUniEngine(const QLUniEngine&) = delete;
    QLUniEngine& operator=(const QLUniEngine&) = delete;

    virtual void blockprocess(float* in, float* out, int frames);
    virtual void setparameter(int id, float value);
    virtual void init();
    // Both re-run init().
    virtual void onSRateChanged();
    virtual void onBPMChanged();
    virtual void clock();
    virtual void setParameter(int id, float value);
    virtual float getParameter(int id);
    virtual void getParameterLabel(int id, char* text);
    virtual void getParameterDisplay(int id, char* text);
    virtual void getParameterName(int id, char* text);
    virtual void load(QLChunk& chunk, int layer);
    virtual void save(QLChunk& chunk, int layer);

    QLSystemInfo systemInfo;
};
