/*
 * Gives an engine do-nothing defaults, with rate and tempo changes both routed to init().
 */
#include "plugin/engine/QLUniEngine.h"

QLUniEngine::QLUniEngine() : systemInfo(4, nullptr, nullptr) {}

QLUniEngine::~QLUniEngine() = default;

void QLUniEngine::blockprocess(float*, float*, int) {}
void QLUniEngine::setparameter(int, float) {}
void QLUniEngine::init() {}
// The call is virtual, so a derived engine's init() must tolerate being run repeatedly.
void QLUniEngine::onSRateChanged() { init(); }
void QLUniEngine::onBPMChanged() { init(); }
void QLUniEngine::clock() {}
void QLUniEngine::setParameter(int, float) {}
float QLUniEngine::getParameter(int) { return 0.0f; }
// The text buffer is left untouched, not even terminated.
void QLUniEngine::getParameterLabel(int, char*) {}
void QLUniEngine::getParameterDisplay(int, char*) {}
void QLUniEngine::getParameterName(int, char*) {}
void QLUniEngine::load(QLChunk&, int) {}
void QLUniEngine::save(QLChunk&, int) {}
