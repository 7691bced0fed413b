#pragma once
// Calls a receiver at a fixed interval from a run-loop timer of the thread
// that starts it. start and stop must be called on that thread.
#include "platform/macos/CFRunLoop.h"

class QLTimerReceiver {
public:
    virtual ~QLTimerReceiver() = default;
    virtual bool onTimer() { return false; }
};

class QLGuiTimer {
public:
    QLGuiTimer(QLTimerReceiver* receiver, int intervalMs);
    virtual ~QLGuiTimer();
    QLGuiTimer(const QLGuiTimer&) = delete;
    QLGuiTimer& operator=(const QLGuiTimer&) = delete;

    // True when a timer runs afterwards (also when one already ran).
    virtual bool start();
    // True when a running timer was stopped.
    virtual bool stop();
    // False (and nothing changed) for the current interval.
    virtual bool setFireTime(int intervalMs);

    bool isRunning() const { return timer_ != nullptr; }
    int getInterval() const { return intervalMs_; }

private:
    static void fire(CFRunLoopTimerRef timer, void* info);

    CFRunLoopTimerRef timer_ = nullptr;
    QLTimerReceiver* receiver_;
    int intervalMs_;
};
