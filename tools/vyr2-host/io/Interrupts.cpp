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
constexpr Caught kCaught[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                              {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
                              {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGXFSZ, "SIGXFSZ"}};

pthread_t gMainThread;
// The message's tail ("OUT was not written"), made before any handler can run; the
// handler only reads it.
std::string gOutputs;

sigset_t caughtSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const Caught& c : kCaught)
        sigaddset(&set, c.signal);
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

// Only async-signal-safe calls from here on.
void onSignal(int signal)
{
    if (!pthread_equal(pthread_self(), gMainThread)) {
        pthread_kill(gMainThread, signal);
        return;
    }
    const int removed = FileAccess::removeTemporaries();
    const char* name = Interrupts::name(signal);
    say("vyr2-host: interrupted by ");
    say(name ? name : "a signal");
    if (removed > 0 && !gOutputs.empty()) {
        say("; ");
        say(gOutputs.c_str());
    }
    say("\n");
    _exit(128 + signal);
}

}  // namespace

void Interrupts::catchAll(const std::string& unwritten)
{
    gMainThread = pthread_self();
    gOutputs = unwritten;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    // Every caught signal waits while the handler runs: it ends the program anyway.
    action.sa_mask = caughtSet();
    // No SA_RESTART: the handler ends the program, a read that waits must not go on.
    action.sa_flags = 0;
    for (const Caught& c : kCaught)
        sigaction(c.signal, &action, nullptr);
}

const char* Interrupts::name(int signal)
{
    for (const Caught& c : kCaught)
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
