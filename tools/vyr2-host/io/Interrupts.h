#pragma once
// The signals that end the host program when nothing catches them. Each one removes the
// temporary files of the outputs not yet complete (FileAccess), so the older outputs stay
// as they were, says so on standard error and ends the program at once, even while it
// waits for input that does not come.
//
// Interrupts (SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXFSZ,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals) end it
// with 128 plus the signal's number. Faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS, SIGABRT) end it as the signal itself would, so that a crash or an abort still
// shows as one (its status, its core file).
//
// The handler does its work on the main thread: a signal that lands on another thread (the
// plug-in's workers) is passed on to it, so that the main thread can defer the signals
// while it changes the list of temporary files or puts the outputs in place. A thread that
// raised a fault itself (a bad access, a trap, abort()) cannot wait for that and acts at
// once: it would only fault again.
#include <signal.h>

#include <string>

namespace vyr2host {

class Interrupts {
public:
    // Installs the handlers; called on the main thread. `unwritten` ends the message when a
    // signal removed temporary files ("OUT was not written").
    static void catchAll(const std::string& unwritten);
    // Defers those signals on the calling thread for its lifetime; a deferred signal arrives
    // when they are let through again, or never when the program ends first (keep()). A
    // fault of the thread's own instructions meanwhile ends the program at once, unhandled
    // (the system does not hold such a fault back); abort() still reaches the handler.
    class Deferred {
    public:
        Deferred();
        ~Deferred();
        Deferred(const Deferred&) = delete;
        Deferred& operator=(const Deferred&) = delete;
        // Leaves them deferred after this object: the program's work is done.
        void keep() { keep_ = true; }

    private:
        sigset_t previous_;
        bool keep_ = false;
    };
    // The name of a signal the host catches ("SIGINT"), or null; the real-time signals have
    // no name of their own (SIGRTMIN+n).
    static const char* name(int signal);
};

}  // namespace vyr2host
