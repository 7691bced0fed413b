#include "tools/vyr2-host/io/Interrupts.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>

#include "tools/vyr2-host/io/FileAccess.h"

namespace vyr2host {

namespace {

struct Caught {
    int signal;
    const char* name;
};
// The signals that end the process by default on Linux and can be caught, apart from the
// faults below and the real-time signals (whose numbers are known at run time only).
constexpr Caught kInterrupts[] = {
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},     {SIGPIPE, "SIGPIPE"},
    {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"}, {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
    {SIGXFSZ, "SIGXFSZ"},     {SIGXCPU, "SIGXCPU"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
#ifdef SIGIO
    {SIGIO, "SIGIO"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};
// The signals that say the program cannot go on; they end it as themselves.
constexpr Caught kFaults[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"},
                              {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"}, {SIGABRT, "SIGABRT"}};

pthread_t gMainThread;
// Where the main thread's handler runs when its own stack is used up (a runaway recursion
// ends in SIGSEGV with no room left to handle it).
alignas(16) char gSignalStack[1 << 16];
// The message's tail ("OUT was not written"), made before any handler can run; the
// handler only reads it.
std::string gOutputs;

bool isFault(int signal)
{
    for (const Caught& c : kFaults)
        if (c.signal == signal)
            return true;
    return false;
}

sigset_t caughtSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const Caught& c : kInterrupts)
        sigaddset(&set, c.signal);
    for (const Caught& c : kFaults)
        sigaddset(&set, c.signal);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        sigaddset(&set, s);
    return set;
}

void say(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(2, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

void sayName(int signal)
{
    if (const char* name = Interrupts::name(signal)) {
        say(name);
        return;
    }
    // A real-time signal, counted from the first.
    char text[] = "SIGRTMIN+00";
    const int n = signal - SIGRTMIN;
    char* digits = text + 9;
    if (n >= 10)
        *digits++ = char('0' + n / 10);
    *digits++ = char('0' + n % 10);
    *digits = '\0';
    say(n == 0 ? "SIGRTMIN" : text);
}

// True when this process raised the signal on the thread that has it: a fault of the
// instruction it runs, or its own raise() or abort(). Such a thread cannot be left to go
// on: the instruction would fault again, abort() would end the process unhandled. A fault
// sent by another process (kill -ABRT) is passed on like any other signal.
bool raisedByThisThread(const siginfo_t* info)
{
    return info->si_code > 0 || (info->si_code == SI_TKILL && info->si_pid == getpid());
}

// Only async-signal-safe calls from here on.
void onSignal(int signal, siginfo_t* info, void*)
{
    const bool fault = isFault(signal);
    if (!pthread_equal(pthread_self(), gMainThread) && !(fault && raisedByThisThread(info))) {
        pthread_kill(gMainThread, signal);
        return;
    }
    const int removed = FileAccess::removeTemporaries();
    say(fault ? "vyr2-host: ended by " : "vyr2-host: interrupted by ");
    sayName(signal);
    if (removed > 0 && !gOutputs.empty()) {
        say("; ");
        say(gOutputs.c_str());
    }
    say("\n");
    if (!fault)
        _exit(128 + signal);
    // The signal again with its default action, let through at once: the process ends as
    // it would have without the handler (a core file, "Aborted" in the shell). A second
    // fault in here meets a blocked signal, which the system turns into the default action
    // too: nothing loops.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal);
    pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace

void Interrupts::catchAll(const std::string& unwritten)
{
    gMainThread = pthread_self();
    gOutputs = unwritten;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t own;
        own.ss_sp = gSignalStack;
        own.ss_size = sizeof gSignalStack;
        own.ss_flags = 0;
        sigaltstack(&own, nullptr);
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onSignal;
    // Every caught signal waits while the handler runs: it ends the program anyway (and a
    // fault in the handler itself gets the default action).
    action.sa_mask = caughtSet();
    // No SA_RESTART: the handler ends the program, a read that waits must not go on. No
    // SA_RESETHAND either: a signal passed on to the main thread must find the handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&action.sa_mask, s) == 1)
            sigaction(s, &action, nullptr);
}

const char* Interrupts::name(int signal)
{
    for (const Caught& c : kInterrupts)
        if (c.signal == signal)
            return c.name;
    for (const Caught& c : kFaults)
        if (c.signal == signal)
            return c.name;
    return nullptr;
}

Interrupts::Deferred::Deferred()
{
    const sigset_t set = caughtSet();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

Interrupts::Deferred::~Deferred()
{
    if (!keep_)
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace vyr2host
