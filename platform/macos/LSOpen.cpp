/*
 * Opens a document by running a helper program on it and keeps a log of the requests. openDocument
 * copies the settings, launches the program if a display is configured, waits for it to end and
 * then records the outcome. The settings and the log share one mutex, which is not held during the
 * launch.
 */
#include "platform/macos/LSOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace {

struct State {
    std::mutex mutex;
    std::string program = "xdg-open";
    bool print = true;
    std::vector<macos::OpenRequest> requests;
};

State& state()
{
    static State s;
    return s;
}

bool hasDisplay()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

// Starts program with the single argument target and waits for it; its exit status,
// or -1 when it could not be started or did not exit normally.
int launch(const std::string& program, const std::string& target)
{
    // The argument array needs writable, terminated characters, hence the copies. No shell is
    // involved, so a target with spaces or quotes stays one argument.
    std::vector<char> prog(program.begin(), program.end());
    prog.push_back('\0');
    std::vector<char> arg(target.begin(), target.end());
    arg.push_back('\0');
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog.data(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so only other errors give up.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child ended by a signal has no exit status and reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

namespace macos {

int openDocument(const std::string& target)
{
    if (target.empty())
        return -1;
    State& s = state();
    OpenRequest request;
    request.target = target;
    std::string program;
    bool print;
    {
        // The helper may run for long; holding the lock only for the copy lets other threads
        // change settings or read the log meanwhile.
        std::lock_guard<std::mutex> lock(s.mutex);
        program = s.program;
        print = s.print;
    }
    if (hasDisplay()) {
        request.launched = true;
        request.status = launch(program, target);
    } else if (print) {
        std::fprintf(stderr, "[open] no display, not opened: %s\n", target.c_str());
    }
    {
        // Requests are logged as they finish, so with several threads the order may differ from
        // the order of the calls. Those skipped for lack of a display are logged too, but empty
        // targets are not.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.requests.push_back(request);
    }
    // Success needs both a launch and exit status 0; a request without a display therefore returns
    // -1.
    return request.launched && request.status == 0 ? 0 : -1;
}

void setOpenProgram(const std::string& program)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // An empty name brings back the default program.
    state().program = program.empty() ? "xdg-open" : program;
}

void setPrintOpenRequests(bool print)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().print = print;
}

std::vector<OpenRequest> openRequests()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().requests;
}

void clearOpenRequests()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().requests.clear();
}

}  // namespace macos
