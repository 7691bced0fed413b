// The platform stand-ins seen through their own interfaces: preferences that
// outlive a process, message boxes seen by a test handler, pumped timers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/macos/CFPreferences.h"
#include "platform/macos/CFRunLoop.h"
#include "platform/macos/CFString.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/macos/Carbon.h"
#include "tests/support/TestSupport.h"

namespace {

// Exercises preferences, message boxes, UTF-8 checks, run-loop timers and folder paths through
// their public calls. The preference tests write values under this application ID, synchronise
// them to a store file and read them back, using forked children where a second process or another
// account is needed. Boxes, scripted answers and timers are state shared by the whole process, so
// the tests that touch them clean up before they end. The folder and preference paths depend on
// environment variables, which a temporary directory or a scoped override controls for one test at
// a time.
const std::string kApp = "com.test.standin";

TEST(Preferences, WrittenByOneProcessAreReadByTheNext)
{
    // Must exist before the fork, so that parent and child work on the same store.
    testsupport::TempDir tmp;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The value contains an equals sign and a newline, which the store's own key=value lines
        // use as separators; both have to survive the round trip.
        CFPreferencesSetAppValue("folder", "/a b/c=d\nnext", kApp);
        CFPreferencesSetAppValue("count", "42", kApp);
        // _exit skips destructors and exit handlers, so the child neither runs the parent's
        // cleanup nor carries on with the test program. The exit code reports whether the write
        // succeeded.
        _exit(CFPreferencesAppSynchronize(kApp) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string text;
    ASSERT_TRUE(CFPreferencesCopyAppValue("folder", kApp, text));
    EXPECT_EQ(text, "/a b/c=d\nnext");
    bool valid = false;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue("count", kApp, &valid), 42);
    EXPECT_TRUE(valid);
    EXPECT_FALSE(CFPreferencesCopyAppValue("folder", "com.test.other", text));
}

TEST(Preferences, UnsynchronisedWritesAreLostAtACrash)
{
    testsupport::TempDir tmp;
    CFPreferencesSetAppValue("kept", "1", kApp);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
    CFPreferencesSetAppValue("lost", "2", kApp);
    std::string text;
    EXPECT_TRUE(CFPreferencesCopyAppValue("lost", kApp, text));  // this process sees its own write
    // Plays the part of the crash: values not yet synchronised are dropped, and the reads after it
    // find only what reached the file.
    macos::discardPendingPreferences();
    EXPECT_FALSE(CFPreferencesCopyAppValue("lost", kApp, text));
    EXPECT_TRUE(CFPreferencesCopyAppValue("kept", kApp, text));
    // No temporary file is left beside the store.
    auto folder = std::string(std::getenv("XDG_CONFIG_HOME"));
    std::string out;
    // The -A option lists dot files too, so a single name in the output proves that nothing else
    // is left in the folder.
    testsupport::runCommand({"ls", "-A", folder}, &out);
    EXPECT_EQ(out, "com.test.standin.prefs\n");
}

// Sets or removes an environment variable for the scope of a test.
class EnvironmentValue {
public:
    // Records whether the variable existed as well as its text, because unset and empty are
    // different states to restore. The text is copied at once, since a later setenv may invalidate
    // the pointer from getenv. A null value means unset.
    EnvironmentValue(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = old ? old : "";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentValue()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::string old_;
    bool had_;
};

TEST(Preferences, WithoutHomeTheAccountsHomeFromThePasswordDatabaseHoldsThem)
{
    testsupport::TempDir tmp;
    std::string entry;
    ASSERT_EQ(testsupport::runCommand({"getent", "passwd", std::to_string(getuid())}, &entry), 0);
    std::vector<std::string> fields;
    // Splits at colons and newlines and keeps empty fields, so an empty comment field does not
    // shift the home directory from index 5. At the end of the text colon becomes entry.size(),
    // and the next start lies one past it and ends the loop.
    for (size_t start = 0, colon; start <= entry.size(); start = colon + 1) {
        colon = entry.find_first_of(":\n", start);
        if (colon == std::string::npos)
            colon = entry.size();
        fields.push_back(entry.substr(start, colon - start));
    }
    ASSERT_GE(fields.size(), 6u);
    // This variable would otherwise decide where the store lies and hide the fallback under test.
    EnvironmentValue xdg("XDG_CONFIG_HOME", nullptr);
    // An unset HOME and an empty one must lead to the same fallback, so both go through the same
    // checks.
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        EnvironmentValue unset("HOME", home);
        EXPECT_EQ(macos::preferencesFile(kApp), fields[5] + "/.config/" + kApp + ".prefs");
        // The user folders follow the same home, never a shared folder.
        EXPECT_EQ(macos::folderPath(macos::Folder::Documents), fields[5] + "/Documents");
        EXPECT_EQ(macos::systemPath("~/Documents/x"), fields[5] + "/Documents/x");
    }
}

TEST(Preferences, WithNoHomeAtAllTheyAreKeptInMemoryAndThatIsSaidOnce)
{
    // An account the password database does not know, with HOME unset: nothing is written
    // anywhere (not under /tmp either), the values last the run, one notice says so.
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run as an account without a home";
    // Any number will do as long as the password database has no entry for it, so the search moves
    // upward until the lookup fails.
    uid_t stranger = 54321;
    while (getpwuid(stranger))
        ++stranger;
    testsupport::TempDir tmp(false);
    // The process number keeps files of an earlier run from being mistaken for ones written by
    // this test.
    const std::string app = "com.test.standin.nohome" + std::to_string(getpid());
    const std::string errors = tmp.file("stderr.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Opened while still root, because the descriptor stays usable after the change of
        // account, whereas the new account might not be allowed to create the file. Descriptor 2
        // then points at it, so the parent can read the notice.
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(fd, 2);
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        // The group has to change first: once setuid has given up root, setgid to another group
        // would be refused. Exit code 3 keeps a failed setup apart from a failed check, which
        // exits with 1.
        if (chdir("/") != 0 || setgid(stranger) != 0 || setuid(stranger) != 0)
            _exit(3);
        CFPreferencesSetAppValue("a", "1", app);
        bool ok = CFPreferencesAppSynchronize(app);
        // A second write and synchronise gives the notice a chance to appear twice, which the
        // parent then rules out.
        CFPreferencesSetAppValue("b", "2", app);
        ok = ok && CFPreferencesAppSynchronize(app);
        std::string a, b;
        ok = ok && CFPreferencesCopyAppValue("a", app, a) && a == "1" && CFPreferencesCopyAppValue("b", app, b) &&
             b == "2" && macos::preferencesFile(app).empty();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not become another account";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto text = testsupport::readFile(errors);
    const std::string said(text.begin(), text.end());
    EXPECT_NE(said.find("kept in memory"), std::string::npos) << said;
    // The first and last occurrence are at the same place only if the text occurs once; the check
    // before it rules out that it is absent.
    EXPECT_EQ(said.find("kept in memory"), said.rfind("kept in memory")) << said;
    for (const std::string& folder : {std::string("/tmp/.config"), std::string("/.config")})
        EXPECT_NE(access((folder + "/" + app + ".prefs").c_str(), F_OK), 0) << folder;
}

TEST(Preferences, SynchroniseNeverWritesThroughALinkAtItsTemporaryName)
{
    testsupport::TempDir tmp;
    const std::string store = macos::preferencesFile(kApp);
    const std::string victim = tmp.file("victim.txt");
    testsupport::writeFile(victim, std::string("not the preferences"));
    // No synchronise has run yet to create the folder, and the link cannot be made without it.
    testsupport::makeDirs(std::string(std::getenv("XDG_CONFIG_HOME")));
    const std::string planted = store + ".tmp" + std::to_string(getpid());
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    CFPreferencesSetAppValue("k", "v", kApp);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kApp));
    const auto kept = testsupport::readFile(victim);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "not the preferences");
    struct stat st;
    // lstat does not follow links, so this fails if the planted link itself was moved to the
    // store's name.
    ASSERT_EQ(lstat(store.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    const auto written = testsupport::readFile(store);
    EXPECT_EQ(std::string(written.begin(), written.end()), "k=v\n");
    EXPECT_EQ(lstat(planted.c_str(), &st), 0);  // someone else's file: left alone
}

TEST(Preferences, IntegerReads)
{
    testsupport::TempDir tmp;
    struct Case {
        const char* text;
        bool valid;
        int value;
    } cases[] = {
        {"42", true, 42},   {"-7", true, -7},     {"+3", true, 3},          {"12abc", false, 0},
        {"", false, 0},     {" 5", false, 0},     {"5 ", false, 0},         {"99999999999", false, 0},
        {"0x10", false, 0}, {"2147483647", true, 2147483647},
    };
    for (const auto& c : cases) {
        CFPreferencesSetAppValue("k", c.text, kApp);
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails the check.
        bool valid = !c.valid;
        int v = CFPreferencesGetAppIntegerValue("k", kApp, &valid);
        EXPECT_EQ(valid, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    bool valid = true;
    CFPreferencesGetAppIntegerValue("missing", kApp, &valid);
    EXPECT_FALSE(valid);
}

TEST(Notifications, HandlerSeesBoxesAndScriptsAnswers)
{
    macos::clearShownBoxes();
    macos::setPrintNotices(false);
    CFUserNotificationDisplayNotice("App", "hello", "OK");
    // A queued answer serves one alert: the next call gets the alternate response, and the one
    // after it falls back to the default.
    macos::pushAlertResponse(kCFUserNotificationAlternateResponse);
    EXPECT_EQ(CFUserNotificationDisplayAlert("App", "sure?", "OK", "Cancel"), kCFUserNotificationAlternateResponse);
    EXPECT_EQ(CFUserNotificationDisplayAlert("App", "again?", "OK", "Cancel"), kCFUserNotificationDefaultResponse);
    auto shown = macos::shownBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[0].alert);
    EXPECT_EQ(shown[0].message, "hello");
    EXPECT_TRUE(shown[1].alert);
    EXPECT_EQ(shown[1].alternateButton, "Cancel");

    std::string seen;
    macos::setNotificationHandler([&](const macos::ShownBox& b) {
        seen = b.header + ":" + b.message;
        return kCFUserNotificationAlternateResponse;
    });
    EXPECT_EQ(CFUserNotificationDisplayAlert("H", "m", "OK", "Cancel"), kCFUserNotificationAlternateResponse);
    EXPECT_EQ(seen, "H:m");
    // The handler captures a local variable by reference, so it must be removed before the test
    // returns.
    macos::setNotificationHandler(nullptr);
    macos::clearShownBoxes();
    macos::setPrintNotices(true);
}

TEST(Utf8, AcceptsWellFormedTextOnly)
{
    EXPECT_TRUE(macos::isValidUTF8("plain"));
    // Covers sequences of two, three and four bytes.
    EXPECT_TRUE(macos::isValidUTF8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"));
    EXPECT_FALSE(macos::isValidUTF8("\xff"));
    EXPECT_FALSE(macos::isValidUTF8("\xc3"));          // cut short
    EXPECT_FALSE(macos::isValidUTF8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(macos::isValidUTF8("\xed\xa0\x80"));  // surrogate
}

struct Counter {
    int fires = 0;
    CFRunLoopTimerRef removeSelfAfter = nullptr;
    // Zero means no limit; otherwise the timer is invalidated from inside the callback at this
    // number of fires.
    int limit = 0;
};

void countFire(CFRunLoopTimerRef t, void* info)
{
    auto* c = static_cast<Counter*>(info);
    ++c->fires;
    if (c->limit && c->fires == c->limit)
        CFRunLoopTimerInvalidate(t);
}

TEST(RunLoop, TimersFireForPumpedTimeOnly)
{
    Counter c;
    // The first fire is due after 0.025 seconds and the interval is the same, so pumping 0.024
    // leaves it one millisecond short.
    CFRunLoopTimerRef t = CFRunLoopTimerCreate(CFAbsoluteTimeGetCurrent() + 0.025, 0.025, countFire, &c);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), t);
    macos::pumpRunLoop(0.024);
    EXPECT_EQ(c.fires, 0);
    macos::pumpRunLoop(0.001);
    EXPECT_EQ(c.fires, 1);
    macos::pumpRunLoop(0.1);  // 0.05, 0.075, 0.1, 0.125
    EXPECT_EQ(c.fires, 5);
    CFRunLoopRemoveTimer(CFRunLoopGetCurrent(), t);
    macos::pumpRunLoop(1.0);
    EXPECT_EQ(c.fires, 5);
    CFRunLoopTimerInvalidate(t);
    CFRunLoopTimerRelease(t);
    EXPECT_EQ(macos::runLoopTimerCount(), 0);

    Counter d;
    d.limit = 3;  // the callback invalidates its own timer
    CFRunLoopTimerRef u = CFRunLoopTimerCreate(CFAbsoluteTimeGetCurrent() + 0.01, 0.01, countFire, &d);
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), u);
    CFRunLoopTimerRelease(u);  // the loop keeps it alive until it leaves
    // One second has room for about a hundred fires at this interval, so a count of 3 shows that
    // invalidation took effect at once.
    macos::pumpRunLoop(1.0);
    EXPECT_EQ(d.fires, 3);
    EXPECT_EQ(macos::runLoopTimerCount(), 0);
}

TEST(Folders, FollowHomeAndTheRedirectableRoot)
{
    testsupport::TempDir tmp;
    EXPECT_EQ(macos::folderPath(macos::Folder::Home), tmp.path() + "/home");
    EXPECT_EQ(macos::folderPath(macos::Folder::Desktop), tmp.path() + "/home/Desktop");
    EXPECT_EQ(macos::folderPath(macos::Folder::Documents), tmp.path() + "/home/Documents");
    // Absolute paths are placed under the test's root, a leading tilde is replaced by the home
    // folder, and relative paths pass through unchanged.
    EXPECT_EQ(macos::systemPath("/Applications/VYR2/Manual"), tmp.path() + "/root/Applications/VYR2/Manual");
    EXPECT_EQ(macos::systemPath("~/Documents/x"), tmp.path() + "/home/Documents/x");
    EXPECT_EQ(macos::systemPath("relative"), "relative");
}

}  // namespace
