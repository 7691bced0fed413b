// The platform stand-ins seen through their own interfaces: preferences that
// outlive a process, message boxes seen by a test handler, pumped timers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/macos/CFPreferences.h"
#include "platform/macos/CFRunLoop.h"
#include "platform/macos/CFString.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/macos/Carbon.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kApp = "com.test.standin";

TEST(Preferences, WrittenByOneProcessAreReadByTheNext)
{
    testsupport::TempDir tmp;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CFPreferencesSetAppValue("folder", "/a b/c=d\nnext", kApp);
        CFPreferencesSetAppValue("count", "42", kApp);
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
    macos::discardPendingPreferences();
    EXPECT_FALSE(CFPreferencesCopyAppValue("lost", kApp, text));
    EXPECT_TRUE(CFPreferencesCopyAppValue("kept", kApp, text));
    // No temporary file is left beside the store.
    auto folder = std::string(std::getenv("XDG_CONFIG_HOME"));
    std::string out;
    testsupport::runCommand({"ls", "-A", folder}, &out);
    EXPECT_EQ(out, "com.test.standin.prefs\n");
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
    macos::setNotificationHandler(nullptr);
    macos::clearShownBoxes();
    macos::setPrintNotices(true);
}

TEST(Utf8, AcceptsWellFormedTextOnly)
{
    EXPECT_TRUE(macos::isValidUTF8("plain"));
    EXPECT_TRUE(macos::isValidUTF8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"));
    EXPECT_FALSE(macos::isValidUTF8("\xff"));
    EXPECT_FALSE(macos::isValidUTF8("\xc3"));          // cut short
    EXPECT_FALSE(macos::isValidUTF8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(macos::isValidUTF8("\xed\xa0\x80"));  // surrogate
}

struct Counter {
    int fires = 0;
    CFRunLoopTimerRef removeSelfAfter = nullptr;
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
    EXPECT_EQ(macos::systemPath("/Applications/VYR2/Manual"), tmp.path() + "/root/Applications/VYR2/Manual");
    EXPECT_EQ(macos::systemPath("~/Documents/x"), tmp.path() + "/home/Documents/x");
    EXPECT_EQ(macos::systemPath("relative"), "relative");
}

}  // namespace
