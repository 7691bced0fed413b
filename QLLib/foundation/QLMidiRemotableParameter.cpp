/*
 * Keeps a parameter's controller number in step with the manager's lists. setRemoteCC does the
 * list work for clear and setQLMidiManager as well: it raises editing, waits for the audio side,
 * moves the parameter between lists and lowers the flag.
 */
#include "QLLib/foundation/QLMidiRemotableParameter.h"

#include <algorithm>
#include <thread>

#include "QLLib/foundation/QLMidiRemoteManager.h"

QLMidiRemotableParameter::QLMidiRemotableParameter(QLMidiRemoteManager* m)
    : manager(m), minValue(0.0f), maxValue(1.0f), controller(-1)
{
    if (manager)
        manager->registerParameter(this);
}

QLMidiRemotableParameter::~QLMidiRemotableParameter()
{
    if (manager)
        manager->unregisterParameter(this);
}

void QLMidiRemotableParameter::setLearn()
{
    if (manager)
        manager->learnTarget = this;
}

void QLMidiRemotableParameter::setRemoteCC(int cc)
{
    // A controller number outside the lists, or no lists at all, would write outside
    // or through nothing.
    if (!manager || cc < -1 || cc >= QLMidiRemoteManager::kNumControllers)
        return;

    manager->editing = 1;
    // Let the audio side finish its pass over the lists first.
    while (manager->busy != 0 && manager->release == 0)
        std::this_thread::yield();

    if (controller >= 0 && controller < QLMidiRemoteManager::kNumControllers) {
        auto& list = manager->controllerLists[controller];
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end())
            list.erase(it);
    }
    // Rebinding to the same controller moves the parameter to the end of that list.
    if (cc != -1)
        manager->controllerLists[cc].push_back(this);
    controller = cc;
    manager->editing = 0;
}

void QLMidiRemotableParameter::clear() { setRemoteCC(-1); }

void QLMidiRemotableParameter::clearWithNoPropagation() { controller = -1; }

void QLMidiRemotableParameter::setQLMidiManager(QLMidiRemoteManager* newManager)
{
    if (newManager == manager)
        return;
    if (manager)
        manager->unregisterParameter(this);
    manager = newManager;
    if (manager)
        manager->registerParameter(this);
    // The number survives the move. If it is 7 and the new manager's list 7 lacks this parameter,
    // the erase step finds nothing and the parameter is appended. Without a manager the call
    // returns early and the number is kept.
    if (controller != -1)
        setRemoteCC(controller);
}
