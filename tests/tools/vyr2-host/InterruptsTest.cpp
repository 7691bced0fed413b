// The host's signals during a render. Every signal that would end the program removes the
// render's temporary files and keeps the older outputs: an interrupt ends it with 128 plus
// the signal's number, a fault as the signal itself. A signal that lands on a thread other
// than the main one (a plug-in's worker) is acted on by the main thread, so a render's
// outputs are put in place together or not at all. Each case runs in a child process,
// since a handled signal ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/vyr2-host/io/AudioFileWriter.h"
#include "tools/vyr2-host/io/FileAccess.h"
#include "tools/vyr2-host/io/Interrupts.h"

// ThreadSanitizer's own signal handling does not always survive a used-up stack: its build
// leaves that case out.
#if defined(__SANITIZE_THREAD__)
#define VYR2_STACK_OVERFLOW_CASE 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VYR2_STACK_OVERFLOW_CASE 0
#endif
#endif
#ifndef VYR2_STACK_OVERFLOW_CASE
#define VYR2_STACK_OVERFLOW_CASE 1
#endif

using namespace vyr2host;

namespace {

std::string text(const std::string& path)
{
    const std::vector<unsigned char> b = testsupport::readFile(path);
    return std::string(b.begin(), b.end());
}

// The signal a case is about, for the ways of meeting it below.
int gSignal = SIGTERM;

// The ways a render meets a signal, on the thread that runs them.
void raiseOnThisThread() { pthread_kill(pthread_self(), gSignal); }
// A signal sent to the whole process: the system gives it to a thread that lets it through.
void sendToTheProcess() { kill(getpid(), gSignal); }
void callAbort() { std::abort(); }
void storeIntoAReadOnlyPage()
{
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        _exit(3);
    *static_cast<volatile char*>(page) = 1;
}
void readPastAMappedFilesEnd()
{
    std::FILE* empty = std::tmpfile();
    const void* page = empty ? mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(empty), 0) : MAP_FAILED;
    if (page == MAP_FAILED)
        _exit(3);
    (void)*static_cast<const volatile char*>(page);
}
#if VYR2_STACK_OVERFLOW_CASE
volatile int gNeverReached = -1;
int recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    return depth == gNeverReached ? 0 : recurse(depth + 1) + frame[0];
}
void overflowTheStack() { (void)recurse(0); }
#endif
void executeATrap() { __builtin_trap(); }
void hitABreakpoint()
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#elif defined(__aarch64__)
    __asm__ volatile("brk #0");
#else
    raise(SIGTRAP);
#endif
}

// A thread started before the render's end, as a plug-in's worker is, so that it lets the
// signals through while the main thread defers them. Asked to, it runs gWorkerTask and
// says so afterwards: a signal it raised on itself has been handled by then.
int gAsk[2] = {-1, -1};
int gAnswer[2] = {-1, -1};
void (*gWorkerTask)() = raiseOnThisThread;

void startWorker()
{
    if (pipe(gAsk) != 0 || pipe(gAnswer) != 0)
        _exit(1);
    std::thread([] {
        char byte = 0;
        if (read(gAsk[0], &byte, 1) == 1) {
            gWorkerTask();
            (void)!write(gAnswer[1], &byte, 1);
        }
    }).detach();
}

void runOnTheWorker()
{
    char byte = 1;
    if (write(gAsk[1], &byte, 1) != 1 || read(gAnswer[0], &byte, 1) != 1)
        _exit(1);
}

// The child tells the test it is under way, then waits for a signal that the test sends,
// as the host waits for input that does not come.
int gReady[2] = {-1, -1};

void waitForTheTest()
{
    int hold[2];
    char byte = 1;
    if (pipe(hold) != 0 || write(gReady[1], &byte, 1) != 1)
        _exit(1);
    (void)!read(hold[0], &byte, 1);
}

// Who meets the signal. A worker may meet it while the main thread defers the signals (as
// it does while it creates a temporary file or commits): a fault there cannot wait.
enum class By { TheTest, TheMainThread, TheWorker, TheWorkerWhileMainDefers };

struct SignalCase {
    const char* what;
    int signal;
    By by;
    void (*act)();        // how the thread meets it; null when the test sends it
    bool betweenRenames;  // during the commit, or midway through the render
    int exitStatus;       // -1: the child ends by the signal itself
};

const SignalCase* gCase = nullptr;

void meetTheSignal()
{
    FileAccess::renamedHook = nullptr;
    switch (gCase->by) {
    case By::TheTest:
        waitForTheTest();
        break;
    case By::TheMainThread:
        gCase->act();
        break;
    case By::TheWorker:
        runOnTheWorker();
        break;
    case By::TheWorkerWhileMainDefers: {
        Interrupts::Deferred deferred;
        runOnTheWorker();
        break;
    }
    }
}

// In the child: a render with part of its audio written and its state file made, both
// still temporary files beside their names, meets the case's signal midway or between
// the renames of its commit. It ends with 0 when the commit completes, 1 when the
// render goes on or fails, or through the signal.
[[noreturn]] void renderInTheChild(const SignalCase& c, const std::string& out, const std::string& state)
{
    // Faults end without a core file in the test's folder.
    prctl(PR_SET_DUMPABLE, 0);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    Interrupts::catchAll("outputs were not written");
    gCase = &c;
    gSignal = c.signal;
    if (c.act)
        gWorkerTask = c.act;
    startWorker();
    std::vector<FileAccess::Output> outputs(2);
    outputs[0].path = out;
    outputs[1].path = state;
    AudioFileWriter writer;
    const std::vector<float> audio(3 * 44100, 0.25f);
    const float* channels[2] = {audio.data(), audio.data()};
    std::string error;
    const bool underWay = writer.open(out, AudioFileType::Wav, AudioSampleFormat::Int24, 2, 44100, &error) &&
                          writer.write(channels, int64_t(audio.size()), &error) &&
                          FileAccess::writeTemporary(state, {'n', 'e', 'w'}, &outputs[1].temporary, &error);
    if (!underWay)
        _exit(1);
    if (!c.betweenRenames) {
        meetTheSignal();
        _exit(1);
    }
    if (!writer.finish(&outputs[0].temporary, &error))
        _exit(1);
    FileAccess::renamedHook = meetTheSignal;
    _exit(FileAccess::commitAll(outputs, &error) ? 0 : 1);
}

// Runs the case in a child; its outputs must be both new (the commit completed) or both
// old, byte for byte, with no temporary file left beside them.
void checkARenderMeeting(const SignalCase& c)
{
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir(false);
    const std::string out = dir.file("out.wav"), state = dir.file("s.qlv2");
    testsupport::writeFile(out, std::string("the old render"));
    testsupport::writeFile(state, std::string("the old state"));
    ASSERT_EQ(pipe(gReady), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        renderInTheChild(c, out, state);
    close(gReady[1]);
    char byte = 0;
    if (c.by == By::TheTest && read(gReady[0], &byte, 1) == 1)
        kill(pid, c.signal);
    close(gReady[0]);
    // A child that goes on waiting has lost the signal; it is ended after a while so that
    // the test reports it instead of hanging.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 30000 && !ended; ++i)
        if (!(ended = waitpid(pid, &status, WNOHANG) == pid))
            usleep(1000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the child went on waiting";
    if (c.exitStatus >= 0) {
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    if (c.betweenRenames) {
        EXPECT_EQ(text(out).substr(0, 4), "RIFF");
        EXPECT_EQ(text(state), "new");
    } else {
        EXPECT_EQ(text(out), "the old render");
        EXPECT_EQ(text(state), "the old state");
    }
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(entries, 2) << "a temporary file is left";
}

TEST(Interrupts, ASignalOnAnotherThreadLeavesBothOutputsNewOrBothOld)
{
    const SignalCase cases[] = {
        // Before the commit the main thread ends the program at once; the outputs stay old.
        {"before the commit", SIGTERM, By::TheWorker, raiseOnThisThread, false, 128 + SIGTERM},
        // Between the renames the main thread defers it: the commit completes.
        {"between the renames", SIGTERM, By::TheWorker, raiseOnThisThread, true, 0},
    };
    for (const SignalCase& c : cases)
        checkARenderMeeting(c);
}

TEST(Interrupts, EverySignalThatWouldEndARenderKeepsTheOldOutputs)
{
    const SignalCase cases[] = {
        // The other interrupts end it as SIGTERM does, from wherever they come.
        {"SIGVTALRM sent by another process", SIGVTALRM, By::TheTest, nullptr, false, 128 + SIGVTALRM},
        {"SIGPROF raised on a worker", SIGPROF, By::TheWorker, raiseOnThisThread, false, 128 + SIGPROF},
        {"SIGPROF raised on a worker while the main thread defers", SIGPROF, By::TheWorkerWhileMainDefers,
         raiseOnThisThread, false, 128 + SIGPROF},
        {"SIGXCPU sent by another process", SIGXCPU, By::TheTest, nullptr, false, 128 + SIGXCPU},
        {"SIGIO sent to the process by a worker", SIGIO, By::TheWorker, sendToTheProcess, false, 128 + SIGIO},
        {"SIGPWR raised on the main thread", SIGPWR, By::TheMainThread, raiseOnThisThread, false, 128 + SIGPWR},
        {"SIGSTKFLT sent by another process", SIGSTKFLT, By::TheTest, nullptr, false, 128 + SIGSTKFLT},
        {"SIGRTMIN sent by another process", SIGRTMIN, By::TheTest, nullptr, false, 128 + SIGRTMIN},
        {"SIGRTMAX raised on a worker", SIGRTMAX, By::TheWorker, raiseOnThisThread, false, 128 + SIGRTMAX},
        // Faults end it as themselves: sent, raised by abort(), or by the instruction that
        // faults, on the main thread or on a worker that cannot wait for it.
        {"SIGSYS sent by another process", SIGSYS, By::TheTest, nullptr, false, -1},
        {"SIGTRAP sent by another process", SIGTRAP, By::TheTest, nullptr, false, -1},
        {"SIGABRT sent to the process by a worker", SIGABRT, By::TheWorker, sendToTheProcess, false, -1},
        {"abort() on the main thread", SIGABRT, By::TheMainThread, callAbort, false, -1},
        {"abort() on a worker", SIGABRT, By::TheWorker, callAbort, false, -1},
        {"abort() on a worker while the main thread defers", SIGABRT, By::TheWorkerWhileMainDefers, callAbort, false,
         -1},
        {"a store into a read-only page", SIGSEGV, By::TheMainThread, storeIntoAReadOnlyPage, false, -1},
        {"a store into a read-only page on a worker while the main thread defers", SIGSEGV,
         By::TheWorkerWhileMainDefers, storeIntoAReadOnlyPage, false, -1},
#if VYR2_STACK_OVERFLOW_CASE
        {"a stack overflow", SIGSEGV, By::TheMainThread, overflowTheStack, false, -1},
#endif
        {"a read past a mapped file's end", SIGBUS, By::TheMainThread, readPastAMappedFilesEnd, false, -1},
        {"a trap instruction", SIGILL, By::TheMainThread, executeATrap, false, -1},
        {"a breakpoint on a worker", SIGTRAP, By::TheWorker, hitABreakpoint, false, -1},
        // Sent while the outputs are put in place, they wait as SIGTERM does: both are new.
        {"SIGVTALRM between the renames", SIGVTALRM, By::TheWorker, sendToTheProcess, true, 0},
        {"SIGABRT between the renames", SIGABRT, By::TheWorker, sendToTheProcess, true, 0},
    };
    for (const SignalCase& c : cases)
        checkARenderMeeting(c);
}

}  // namespace
