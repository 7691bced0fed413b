#pragma once
// What a remotable parameter needs of the manager that routes MIDI controllers to
// parameters: per controller 0..127 the list of parameters bound to it, a learn
// target, and the flags that keep the audio side and the editing side apart.
//
// The audio side raises `busy` while it walks the lists; an editor raises `editing`
// while it changes them and waits for `busy` to drop, unless `release` says not to.
// The lists are only changed between those flags, so the audio side never takes a lock.
#include <atomic>
#include <vector>

class QLMidiRemotableParameter;

class QLMidiRemoteManager {
public:
    static constexpr int kNumControllers = 128;

    QLMidiRemoteManager() = default;
    virtual ~QLMidiRemoteManager() {}
    QLMidiRemoteManager(const QLMidiRemoteManager&) = delete;
    QLMidiRemoteManager& operator=(const QLMidiRemoteManager&) = delete;

    // Told when a parameter starts and stops using this manager; an implementation
    // that keeps its own records overrides them.
    virtual void registerParameter(QLMidiRemotableParameter*) {}
    virtual void unregisterParameter(QLMidiRemotableParameter*) {}

    std::vector<QLMidiRemotableParameter*> controllerLists[kNumControllers];
    QLMidiRemotableParameter* learnTarget = nullptr;
    std::atomic<int> editing{0};
    std::atomic<int> busy{0};
    std::atomic<int> release{0};
};
