// The host's signals when they land on a thread other than the main one (a plug-in's
// worker): the main thread alone acts on them, so a render's outputs are put in place
// together or not at all. Each case runs in a child process, since a handled signal ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/vyr2-host/io/FileAccess.h"
#include "tools/vyr2-host/io/Interrupts.h"

using namespace vyr2host;

namespace {

std::string text(const std::string& path)
{
    const std::vector<unsigned char> b = testsupport::readFile(path);
    return std::string(b.begin(), b.end());
}

// A thread started before the render's end, as a plug-in's worker is, so that it lets the
// signals through while the main thread defers them. Asked to, it raises SIGTERM on
// itself and says so afterwards: the handler has run on it by then.
int gAsk[2] = {-1, -1};
int gAnswer[2] = {-1, -1};

void startWorker()
{
    if (pipe(gAsk) != 0 || pipe(gAnswer) != 0)
        _exit(1);
    std::thread([] {
        char byte = 0;
        if (read(gAsk[0], &byte, 1) == 1) {
            pthread_kill(pthread_self(), SIGTERM);
            (void)!write(gAnswer[1], &byte, 1);
        }
    }).detach();
}

void raiseOnTheWorker()
{
    char byte = 1;
    if (write(gAsk[1], &byte, 1) != 1 || read(gAnswer[0], &byte, 1) != 1)
        _exit(1);
}

void raiseAfterTheFirstRename()
{
    FileAccess::renamedHook = nullptr;
    raiseOnTheWorker();
}

TEST(Interrupts, ASignalOnAnotherThreadLeavesBothOutputsNewOrBothOld)
{
    const struct {
        const char* when;
        bool duringCommit;
        int exitStatus;
        bool outputsNew;
    } cases[] = {
        // Before the commit the main thread ends the program at once; the outputs stay old.
        {"before the commit", false, 128 + SIGTERM, false},
        // Between the renames the main thread defers it: the commit completes.
        {"between the renames", true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        testsupport::TempDir dir(false);
        const std::string out = dir.file("out.wav"), state = dir.file("s.qlv2");
        testsupport::writeFile(out, std::string("the old render"));
        testsupport::writeFile(state, std::string("the old state"));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            Interrupts::catchAll("outputs were not written");
            startWorker();
            std::vector<FileAccess::Output> outputs(2);
            outputs[0].path = out;
            outputs[1].path = state;
            std::string error;
            const bool written =
                FileAccess::writeTemporary(out, {'n', 'e', 'w'}, &outputs[0].temporary, &error) &&
                FileAccess::writeTemporary(state, {'n', 'e', 'w'}, &outputs[1].temporary, &error);
            if (!written)
                _exit(1);
            if (c.duringCommit)
                FileAccess::renamedHook = raiseAfterTheFirstRename;
            else
                raiseOnTheWorker();
            _exit(FileAccess::commitAll(outputs, &error) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
        EXPECT_EQ(text(out), c.outputsNew ? "new" : "the old render");
        EXPECT_EQ(text(state), c.outputsNew ? "new" : "the old state");
        const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
        EXPECT_EQ(entries, 2) << "a temporary file is left";
    }
}

}  // namespace
