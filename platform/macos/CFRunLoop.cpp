/*
 * Timers fire on a simulated clock that moves only inside pumpRunLoop. A timer is created loose,
 * added to a loop, and then picked by the pump whenever its fire date is within the pumped span.
 * Removal, invalidation and the end of a one-shot all go through detach, which is also where a
 * timer its creator has already released gets freed. The loops are per thread and take no lock, so
 * a loop and its timers belong on one thread.
 */
#include "platform/macos/CFRunLoop.h"

#include <algorithm>
#include <vector>

struct QLRunLoopTimerRecord {
    CFAbsoluteTime fireDate = 0.0;
    CFTimeInterval interval = 0.0;
    CFRunLoopTimerCallBack callback = nullptr;
    void* info = nullptr;
    bool valid = true;
    bool released = false;
    QLRunLoopRecord* loop = nullptr;
};

struct QLRunLoopRecord {
    CFAbsoluteTime now = 0.0;
    std::vector<QLRunLoopTimerRecord*> timers;
};

namespace {

QLRunLoopRecord& currentLoop()
{
    thread_local QLRunLoopRecord loop;
    return loop;
}

void detach(QLRunLoopTimerRecord* t)
{
    if (!t->loop)
        return;
    // Clearing loop before the delete keeps the rule that a timer with a null loop is in no list,
    // which is what CFRunLoopTimerRelease relies on to free it at once.
    auto& v = t->loop->timers;
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
    t->loop = nullptr;
    if (t->released)
        delete t;
}

}  // namespace

CFRunLoopRef CFRunLoopGetCurrent() { return &currentLoop(); }

CFAbsoluteTime CFAbsoluteTimeGetCurrent() { return currentLoop().now; }

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFRunLoopTimerCallBack callback, void* info)
{
    auto* t = new QLRunLoopTimerRecord;
    t->fireDate = fireDate;
    t->interval = interval;
    t->callback = callback;
    t->info = info;
    return t;
}

void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer)
{
    // A timer is in at most one loop, and once; an invalidated or already fired one-shot timer
    // cannot be added again.
    if (!loop || !timer || !timer->valid || timer->loop)
        return;
    timer->loop = loop;
    loop->timers.push_back(timer);
}

void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer)
{
    if (timer && timer->loop == loop)
        detach(timer);
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer)
{
    if (!timer)
        return;
    timer->valid = false;
    detach(timer);
}

bool CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) { return timer && timer->valid; }

void CFRunLoopTimerRelease(CFRunLoopTimerRef timer)
{
    if (!timer)
        return;
    if (timer->loop)
        timer->released = true;
    else
        delete timer;
}

namespace macos {

int pumpRunLoop(double seconds)
{
    QLRunLoopRecord& loop = currentLoop();
    const CFAbsoluteTime target = loop.now + seconds;
    int fires = 0;
    for (;;) {
        QLRunLoopTimerRecord* next = nullptr;
        // The scan restarts after every fire because a callback may add or remove timers. The
        // strict comparison gives equal fire dates to the timer added first.
        for (auto* t : loop.timers)
            if (t->valid && t->fireDate <= target && (!next || t->fireDate < next->fireDate))
                next = t;
        if (!next)
            break;
        // A fire date already in the past must not turn the clock back, hence the maximum.
        loop.now = std::max(loop.now, next->fireDate);
        // The timer is rescheduled or retired before its callback, which may free it. From clock
        // 0, a timer with fire date 1 and interval 1 pumped by 3 fires at 1, 2 and 3, since the
        // target itself counts.
        if (next->interval > 0.0)
            next->fireDate += next->interval;
        else
            next->valid = false;
        ++fires;
        if (next->callback)
            next->callback(next, next->info);
        // The callback may have removed (and so freed) the timer: only touch it while the
        // loop still holds it. A one-shot timer leaves the loop once it has fired.
        if (std::find(loop.timers.begin(), loop.timers.end(), next) != loop.timers.end() && !next->valid)
            detach(next);
    }
    loop.now = target;
    return fires;
}

int runLoopTimerCount() { return static_cast<int>(currentLoop().timers.size()); }

}  // namespace macos
