/*
 * Runs one repeating run-loop timer and passes its ticks to a receiver. start hands the timer a
 * raw pointer to this object, which fire casts back. The destructor therefore calls stop, and
 * timer_ doubles as the running flag.
 */
#include "QLLib/foundation/QLGuiTimer.h"

QLGuiTimer::QLGuiTimer(QLTimerReceiver* receiver, int intervalMs) : receiver_(receiver), intervalMs_(intervalMs) {}

QLGuiTimer::~QLGuiTimer() { stop(); }

bool QLGuiTimer::start()
{
    if (!timer_) {
        const double period = intervalMs_ * 0.001;
        timer_ = CFRunLoopTimerCreate(CFAbsoluteTimeGetCurrent() + period, period, &QLGuiTimer::fire, this);
        if (timer_)
            CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer_);
    }
    return timer_ != nullptr;
}

bool QLGuiTimer::stop()
{
    if (!timer_)
        return false;
    CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), timer_);
    CFRunLoopTimerInvalidate(timer_);
    CFRunLoopTimerRelease(timer_);
    timer_ = nullptr;
    return true;
}

bool QLGuiTimer::setFireTime(int intervalMs)
{
    if (intervalMs == intervalMs_)
        return false;
    const bool wasRunning = stop();
    // Stored between stop and start because start derives the period from it: 40 becomes 0.04
    // seconds. A stopped timer keeps the value for its next start.
    intervalMs_ = intervalMs;
    if (wasRunning)
        return start();
    return true;
}

void QLGuiTimer::fire(CFRunLoopTimerRef, void* info)
{
    auto* self = static_cast<QLGuiTimer*>(info);
    if (!self->receiver_)
        return;
    try {
        self->receiver_->onTimer();
    } catch (...) {
        // A failing receiver must not stop the timer.
    }
}
