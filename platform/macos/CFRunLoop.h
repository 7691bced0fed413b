#pragma once
// Stand-in for the platform's run loops and repeating run-loop timers.
//
// Each thread has its own run loop with its own clock, which only moves when
// the thread pumps it with an explicit amount of time: timers fire inside the
// pump, on the pumping thread, in order of their fire dates. Nothing depends
// on the wall clock, so tests are repeatable.

typedef double CFAbsoluteTime;  // seconds
typedef double CFTimeInterval;  // seconds

struct QLRunLoopTimerRecord;
struct QLRunLoopRecord;
typedef QLRunLoopTimerRecord* CFRunLoopTimerRef;
typedef QLRunLoopRecord* CFRunLoopRef;
typedef void (*CFRunLoopTimerCallBack)(CFRunLoopTimerRef timer, void* info);

// The current thread's run loop.
CFRunLoopRef CFRunLoopGetCurrent();
// The current thread's run-loop clock.
CFAbsoluteTime CFAbsoluteTimeGetCurrent();

// A timer that first fires at fireDate and then every interval seconds (once when interval <= 0).
CFRunLoopTimerRef CFRunLoopTimerCreate(CFAbsoluteTime fireDate, CFTimeInterval interval,
                                       CFRunLoopTimerCallBack callback, void* info);
void CFRunLoopAddTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer);
void CFRunLoopRemoveTimer(CFRunLoopRef loop, CFRunLoopTimerRef timer);
// Stops the timer for good and takes it out of any run loop.
void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
bool CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
// Releases the creator's reference; the timer is freed once no run loop holds it.
void CFRunLoopTimerRelease(CFRunLoopTimerRef timer);

namespace macos {
// Moves the current thread's run-loop clock forward by seconds, firing every
// timer that falls due on the way. Returns the number of fires.
int pumpRunLoop(double seconds);
// The number of timers in the current thread's run loop.
int runLoopTimerCount();
}  // namespace macos
