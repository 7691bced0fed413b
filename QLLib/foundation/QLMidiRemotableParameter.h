#pragma once
// A parameter that one MIDI controller can drive through a QLMidiRemoteManager.
// Binding runs on a user-interface thread and may wait for the manager's audio side;
// it allocates (the controller lists grow), so it is not for the audio thread.
#include "QLLib/foundation/QLParameter.h"

class QLMidiRemoteManager;

class QLMidiRemotableParameter : public QLParameter {
public:
    // Registers with the manager when one is given.
    explicit QLMidiRemotableParameter(QLMidiRemoteManager* manager);
    // Unregisters from the manager, if any.
    ~QLMidiRemotableParameter() override;
    QLMidiRemotableParameter(const QLMidiRemotableParameter&) = delete;
    QLMidiRemotableParameter& operator=(const QLMidiRemotableParameter&) = delete;

    // Makes this parameter the manager's learn target.
    void setLearn();
    // Binds to controller cc (0..127), or unbinds with -1. Needs a manager; without
    // one, or for any other cc, nothing changes.
    void setRemoteCC(int cc);
    // setRemoteCC(-1).
    void clear();
    // Forgets the controller without touching the manager's lists.
    void clearWithNoPropagation();
    // Moves to another manager (or none), keeping the controller binding.
    void setQLMidiManager(QLMidiRemoteManager* newManager);

    QLMidiRemoteManager* manager;
    float minValue;     // 0.0
    float maxValue;     // 1.0
    int controller;     // -1 = none
};
