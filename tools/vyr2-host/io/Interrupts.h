#pragma once
// The signals that end the host program (SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM,
// SIGTERM, SIGUSR1, SIGUSR2, SIGXFSZ): each one removes the temporary files of the outputs not yet
// complete (FileAccess), so the older outputs stay as they were, says so on standard error
// and ends the program at once with 128 plus the signal's number, even while it waits for
// input that does not come. The handler does its work on the main thread only: a signal that
// lands on another thread (the plug-in's workers) is passed on to it, so that the main
// thread can defer the signals while it changes the list of temporary files or puts the
// outputs in place.
#include <signal.h>

#include <string>

namespace vyr2host {

class Interrupts {
public:
    // Installs the handlers; called on the main thread. `unwritten` ends the message when a
    // signal removed temporary files ("OUT was not written").
    static void catchAll(const std::string& unwritten);
    // Defers those signals on the calling thread for its lifetime; a deferred signal arrives
    // when they are let through again, or never when the program ends first (keep()).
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
    // The name of a signal the host catches ("SIGINT"), or null.
    static const char* name(int signal);
};

}  // namespace vyr2host
