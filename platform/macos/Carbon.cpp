/*
 * Supplies tick-based waiting and the lookup of user and product folders. Delay and TickCount both
 * work in sixtieths of a second, with an optional observer called before a real sleep. The folder
 * functions build on home, which prefers HOME and falls back to accountHome; systemPath then maps
 * product paths under systemRoot or the home folder.
 */
#include "platform/macos/Carbon.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <pwd.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<macos::DelayObserver> delayObserver{nullptr};
}

void macos::setDelayObserver(DelayObserver observer) { delayObserver.store(observer); }

void Delay(unsigned long numTicks, unsigned long* finalTicks)
{
    if (numTicks > 0)
        if (macos::DelayObserver observer = delayObserver.load())
            observer(numTicks);
    // Multiplying before dividing keeps the precision: 1 tick sleeps 16666 microseconds and 60
    // ticks exactly 1000000.
    if (numTicks == 0)
        sched_yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(numTicks * 1000000UL / 60UL));
    if (finalTicks)
        *finalTicks = TickCount();
}

unsigned long TickCount()
{
    using namespace std::chrono;
    // The steady clock is unaffected by changes to the system time; 1500000 microseconds give 90
    // ticks.
    return static_cast<unsigned long>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count() *
                                      60 / 1000000);
}

namespace macos {

std::string accountHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 when there is no fixed limit, and then 16384 bytes are the first try.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd entry;
    struct passwd* found = nullptr;
    int status;
    // ERANGE means the entry did not fit, so the buffer doubles until it has reached 1 MiB; a
    // failure at that size yields an empty result.
    while ((status = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (status != 0 || !found || !found->pw_dir)
        return std::string();
    // pw_dir points into buffer, so the text must be copied into the returned string before buffer
    // goes away.
    return found->pw_dir;
}

namespace {
// Never a shared folder such as /tmp: others could read or plant presets there.
std::string home()
{
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    return accountHome();
}
}  // namespace

std::string folderPath(Folder which)
{
    switch (which) {
    case Folder::Home: return home();
    case Folder::Desktop: return home() + "/Desktop";
    case Folder::Documents: return home() + "/Documents";
    case Folder::Temporary: return std::filesystem::temp_directory_path().string();
    }
    return home();
}

std::string systemRoot()
{
    if (const char* r = std::getenv("VYR2_ROOT"); r && *r)
        return r;
    return home() + "/.local/share/vyr2-root";
}

std::string systemPath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return systemRoot() + path;
    // Only the tilde is cut, so "~/a" becomes the home folder plus "/a"; "~" alone or "~name/a"
    // falls through unchanged.
    if (path.size() >= 2 && path[0] == '~' && path[1] == '/')
        return home() + path.substr(1);
    return path;
}

}  // namespace macos
