// Library settings, message boxes, the preferences store, threads and the GUI timer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "QLLib/foundation/QLGuiTimer.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLThreadHelper.h"
#include "platform/macos/CFRunLoop.h"
#include "platform/macos/CFUserNotification.h"
#include "tests/support/TestSupport.h"

namespace {

// Shows boxes to the test instead of standard error, and restores the name.
class Boxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record of shown boxes lives outside the fixture, so it is emptied here; boxes left
        // by an earlier test would otherwise be counted too.
        macos::clearShownBoxes();
        macos::setPrintNotices(false);
        // Copied into a string because the next call changes the name that the returned pointer
        // may refer to.
        savedName_ = QLLIB::getApplicationName();
        QLLIB::setApplicationName("VYR2");
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an ASSERT_ leaves the test early, so a handler that
        // captured a test's locals by reference never stays installed for a later test.
        macos::setNotificationHandler(nullptr);
        macos::clearShownBoxes();
        macos::setPrintNotices(true);
        QLLIB::setApplicationName(savedName_.c_str());
    }
    std::string savedName_;
};

TEST(RandomGenerator, FollowsThe32BitSequence)
{
    // States computed independently from the rule (product wrapped to 32 bits,
    // remainder with the sign of the product).
    QLLIB::setRandStart(1);
    // Wrapping first shows in the third state: 282475249 * 16807 = 4747561509943, which is
    // 1622647863 modulo 2^32. The next product leaves 3095271137, which as a signed int is
    // -1199696159.
    const int expected[] = {16807, 282475249, 1622647863, -1199696159, 1578110407};
    for (int e : expected) {
        float v = QLLIB::getRandValue(0);
        EXPECT_EQ(QLLIB::getRandStart(), e);
        EXPECT_GT(v, 0.0f);
        EXPECT_LT(v, 1.0f);
        // The value is 0.5 + 0.5 * state / 2^31, so a negative state lands below one half:
        // -1199696159 gives about 0.22.
        EXPECT_EQ(v < 0.5f, e < 0);
    }
    QLLIB::setRandStart(1);
    EXPECT_FLOAT_EQ(QLLIB::getRandValue(0), 0.5f + 0.5f * (16807.0f * 4.656613e-10f));

    struct Case {
        // The argument k is added to the state before the multiplication: (200000 + 5) * 16807 =
        // 3361484035, which wraps to -933483261.
        int seed, k, state;
    } cases[] = {{1622650073, 0, -1162552689}, {200000, 5, -933483261}};
    for (const auto& c : cases) {
        QLLIB::setRandStart(c.seed);
        float v = QLLIB::getRandValue(c.k);
        EXPECT_EQ(QLLIB::getRandStart(), c.state);
        EXPECT_LT(v, 0.5f);
    }
    QLLIB::setRandStart(1);
    // The scaled state comes back without the 0.5 + 0.5 mapping, so state 16807 gives about
    // 0.0000078 here and about 0.5000039 from getRandValue.
    EXPECT_FLOAT_EQ(QLLIB::getRandValue1_1(), 16807.0f * 4.656613e-10f);
}

TEST(LibrarySettings, IdsAndColours)
{
    EXPECT_EQ(QLLIB::getApplicationId("Vyr"), 104);
    EXPECT_EQ(QLLIB::getApplicationId("Nettlerod"), 109);
    EXPECT_EQ(QLLIB::getApplicationId("vyr"), 0);
    EXPECT_EQ(QLLIB::getApplicationId(nullptr), 0);

    // Copied by value, because getQLColor returns a pointer and the colour behind it is changed
    // below.
    CColor before = *QLLIB::getQLColor(kQLCol0);
    EXPECT_EQ(before, MakeCColor(150, 150, 150, 50));
    // Where char is signed, 250 is held as -6, yet it must read back as 250. This overload also
    // turns the fourth component, 50 before, into 0.
    QLLIB::setQLColor(kQLCol0, static_cast<char>(1), static_cast<char>(2), static_cast<char>(250));
    EXPECT_EQ(*QLLIB::getQLColor(kQLCol0), MakeCColor(1, 2, 250, 0));
    QLLIB::setQLColor(kQLCol0, before);
    EXPECT_EQ(*QLLIB::getQLColor(kQLCol10), MakeCColor(60, 60, 60, 0));
}

TEST_F(Boxes, InitCopiesTheRecordAndReportsMismatches)
{
    QLAppData data{"1.0.0.000", 4, "VYR2"};
    QLLIB::init(data, 2, false);
    EXPECT_STREQ(QLLIB::getVersion(), "1.0.0.000");
    EXPECT_EQ(QLLIB::getPresetVersion(), 4);
    EXPECT_STREQ(QLLIB::getApplicationName(), "VYR2");
    auto shown = macos::shownBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "compiled lib version does not match!");
    EXPECT_EQ(shown[1].message, "vstgui mismatch compiled 1 , init 0  ");
    EXPECT_EQ(shown[1].header, "VYR2");
}

TEST_F(Boxes, NoticesQuestionsAndReentrance)
{
    QLMSGBOX("saving preset to %s failed", "/x/y.vyr");
    auto shown = macos::shownBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].header, "VYR2");
    EXPECT_EQ(shown[0].message, "saving preset to /x/y.vyr failed");
    EXPECT_EQ(shown[0].defaultButton, "OK");

    // One queued answer serves one question: the first call takes it and returns 0, the second
    // finds none and returns 1 for OK.
    macos::pushAlertResponse(kCFUserNotificationAlternateResponse);
    EXPECT_EQ(QLMSGBOXOKAY("delete %d?", 3), 0);
    EXPECT_EQ(QLMSGBOXOKAY("delete %d?", 3), 1);

    // A notice asked for from inside another notice's call is dropped.
    macos::clearShownBoxes();
    int inner = 0;
    macos::setNotificationHandler([&](const macos::ShownBox&) {
        // The counter stops endless recursion should the nested notice get through; the handler
        // would then run twice and inner would end at 2.
        if (inner++ == 0)
            QLMSGBOX("inner");
        return 0;
    });
    QLMSGBOX("outer");
    EXPECT_EQ(inner, 1);
    macos::setNotificationHandler(nullptr);

    // Text the platform cannot take shows nothing; a question counts as OK.
    macos::clearShownBoxes();
    MBREAKT("bad \xff text");
    // The alternate answer is queued so that a result of 1 shows that no answer was taken from it.
    macos::pushAlertResponse(kCFUserNotificationAlternateResponse);
    EXPECT_EQ(MBREAKABORT("bad \xff text"), 1);
    EXPECT_TRUE(macos::shownBoxes().empty());

    // Over-long text is cut to the box's 8 KB.
    std::string big(20000, 'a');
    QLMSGBOX("%s", big.c_str());
    ASSERT_EQ(macos::shownBoxes().size(), 1u);
    // 8192 bytes less one for the terminator.
    EXPECT_EQ(macos::shownBoxes()[0].message.size(), 8191u);
}

TEST(PreferencesStore, RoundTripsAcrossInstances)
{
    testsupport::TempDir tmp;
    const std::string saved = QLLIB::getApplicationName();
    QLLIB::setApplicationName("VYR2");
    EXPECT_EQ(setkeyvalue("n", 42), 1);
    int i = -1;
    EXPECT_EQ(getkeyvalue("n", &i), 1);
    EXPECT_EQ(i, 42);
    char text[512] = "untouched";
    EXPECT_EQ(getkeyvalue("n", text), 1);
    EXPECT_STREQ(text, "42");

    // Another handle on the same application sees the value; nothing is cached.
    QLRegistry other("VYR2");
    EXPECT_EQ(other.getkeyvalue("n", &i), 1);
    // A number followed by other text does not count as a number: the int read fails and leaves i
    // at 7. The one-argument form then returns 0, which a caller cannot tell from a stored 0.
    other.setkeyvalue("n", "12abc");
    i = 7;
    EXPECT_EQ(getkeyvalue("n", &i), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(getkeyvalue("n"), 0);

    EXPECT_EQ(regkeyToPath("missing"), "error");
    setkeyvalue("presetpath0", "/Users/x/Presets/");
    EXPECT_EQ(regkeyToPath("presetpath0"), "/Users/x/Presets/");

    strcpy(text, "untouched");
    // 600 characters exceed the 512 bytes of text; the read must fail and leave the buffer alone,
    // not deliver a cut value.
    setkeyvalue("long", std::string(600, 'x').c_str());
    EXPECT_EQ(getkeyvalue("long", text), 0);
    EXPECT_EQ(getkeyvalue("missing", text), 0);
    EXPECT_STREQ(text, "untouched");

    // Before initialisation the values belong to another application.
    QLLIB::setApplicationName("undefined");
    EXPECT_EQ(getkeyvalue("presetpath0", text), 0);
    EXPECT_EQ(QLRegistry("undefined").identifier().substr(QLRegistry("undefined").identifier().size() - 10),
              ".undefined");
    QLLIB::setApplicationName(saved.c_str());
}

void raiseFlag(void* p) { static_cast<std::atomic<int>*>(p)->store(1); }

TEST(ThreadHelper, StartsWorkersAndSwapsOnce)
{
    // Declared before helper and so destroyed after it, because the worker writes through this
    // address.
    std::atomic<int> ran{0};
    QLThreadHelper helper;
    ASSERT_TRUE(helper.startThread(raiseFlag, &ran));
    // Gives up after 1000 sleeps of 1 ms, so a worker that never runs fails the next check instead
    // of hanging the test.
    for (int i = 0; i < 1000 && !ran; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran.load(), 1);

    QLThreadHelper::failNextStart();
    EXPECT_FALSE(helper.startThread(raiseFlag, &ran));

    std::atomic<int> word{0};
    EXPECT_TRUE(QLThreadHelper::setValue(&word, 1));
    EXPECT_EQ(word.load(), 1);
}

struct Receiver : QLTimerReceiver {
    int calls = 0;
    bool throwing = false;
    bool onTimer() override
    {
        // Counted before the throw, so calls that end in an exception still show in the totals.
        ++calls;
        if (throwing)
            throw 1;
        return true;
    }
};

TEST(GuiTimer, FiresForPumpedTimeAndSurvivesAThrowingReceiver)
{
    Receiver r;
    r.throwing = true;
    {
        QLGuiTimer timer(&r, 25);
        EXPECT_FALSE(timer.stop());
        // 25 is already the period, so nothing changes and the result is false.
        EXPECT_FALSE(timer.setFireTime(25));
        EXPECT_TRUE(timer.setFireTime(50));  // stopped: not started by it
        EXPECT_FALSE(timer.isRunning());
        EXPECT_TRUE(timer.start());
        // Starting a running timer also returns true but must not add a second one: two timers
        // would make 8 calls in the next 200 ms, not 4.
        EXPECT_TRUE(timer.start());
        macos::pumpRunLoop(0.2);  // 50 ms period
        EXPECT_EQ(r.calls, 4);
        // The new period applies to the running timer without another start: 100 ms at 25 ms adds
        // 4 calls to the 4 already counted.
        EXPECT_TRUE(timer.setFireTime(25));
        macos::pumpRunLoop(0.1);
        EXPECT_EQ(r.calls, 8);
        EXPECT_TRUE(timer.stop());
        macos::pumpRunLoop(0.1);
        EXPECT_EQ(r.calls, 8);
        // Left running so that the destructor has a timer to remove from the run loop.
        timer.start();
    }  // destruction stops a running timer
    EXPECT_EQ(macos::runLoopTimerCount(), 0);
}

}  // namespace
